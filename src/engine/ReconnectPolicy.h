#pragma once
// When an account signs in again by itself, and after how long. Pure: it
// keeps the attempt count and the due time, reads the time from the clock
// it is given and draws the spread of each wait from the jitter it is
// given; the engine runs the attempts it plans.
//
// The rules:
// - Only an account that was signed in, or one already on its way back
//   (an attempt failed), is signed in again; a first sign-in that fails
//   is not retried.
// - The waits are 2, 4, 8 ... seconds, doubling up to 120, each spread by
//   the jitter (+-10% by default).
// - The waits start again from the shortest only once the account has
//   stayed signed in for kStableSeconds: a server that signs us in and
//   drops us at once is not asked again every 2 seconds.
// - A Passport server that gives no answer about the password (time-out,
//   TLS failure, another HTTP status, a proxy's refusal) is a failure to
//   connect like any other.
// - A refused password ends reconnecting, as does signing in at another
//   place (the server's "OUT OTH"), the user's sign-out, a cancel and
//   switching reconnecting off. A server going down ("OUT SSD") is waited
//   out like a broken connection.
// - While an attempt waits, another failure plans nothing more.
//
// Thread: owner thread only.
#include <cstdint>
#include <functional>

class ReconnectPolicy
{
public:
    enum class Failure {
        ConnectFailed,       // the transport could not connect
        PassportUnreachable, // no answer about the password from Passport
        ConnectionBroken,    // an established connection broke
        ServerGoingDown,     // the server ended the session to go down
        LoginFailed,         // the password was refused
        SignedInElsewhere,   // the account signed in at another place
    };
    // What to do after a failure.
    enum class Decision {
        None,  // nothing: no attempt follows, and nothing ends
        Retry, // wait, then sign in again (GetWaitMilliseconds)
        End,   // reconnecting is over: forget what it needed
    };

    // Milliseconds on a clock that never goes back.
    using Clock = std::function<int64_t()>;
    // The wait to use for a base wait, both in milliseconds.
    using Jitter = std::function<int64_t(int64_t base)>;

    static constexpr int kMaxSeconds = 120;
    // How long an account must stay signed in before the waits start again
    // from the shortest.
    static constexpr int kStableSeconds = 60;

    explicit ReconnectPolicy(Clock clock, Jitter jitter = SpreadTenPercent);

    // On by default. Switching it off ends reconnecting.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }

    // The user signed in (with what reconnecting needs): a later break may
    // be retried. Starts from the shortest wait.
    void Start();
    // The user signed out or cancelled, or the engine goes.
    void Stop();
    // Signed in (again): a break kStableSeconds or more from now starts
    // from the shortest wait.
    void OnSignedIn();
    // A failure; with `wasSignedIn` the account was signed in when it came.
    Decision OnFailure(Failure failure, bool wasSignedIn);
    // The planned attempt starts now.
    void OnAttemptStarted() { m_waiting = false; }

    // The wait planned by the last Retry.
    int GetWaitMilliseconds() const { return m_wait; }
    bool IsWaiting() const { return m_waiting; }
    // The seconds until the waiting attempt starts, rounded, at least 1
    // while one waits; 0 when none does.
    int SecondsLeft() const;

    // The wait before attempt `attempt` (0 for the first) without jitter.
    static int BaseSeconds(int attempt);
    // The default jitter: a random wait within +-10% of the base.
    static int64_t SpreadTenPercent(int64_t base);

private:
    Clock m_clock;
    Jitter m_jitter;
    bool m_enabled = true;
    bool m_started = false;
    bool m_waiting = false;
    int m_attempt = 0;
    int m_wait = 0;
    int64_t m_due = 0;
    int64_t m_signedInAt = 0;
};
