/*
 * Plans sign-in retries. OnFailure decides, computes the jittered wait from BaseSeconds and the
 * attempt count, and marks a wait pending until OnAttemptStarted clears it. SetEnabled, Start and
 * Stop control whether anything is planned.
 */
#include "engine/ReconnectPolicy.h"

#include "util/Random.h"

ReconnectPolicy::ReconnectPolicy(Clock clock, Jitter jitter)
    : m_clock(std::move(clock))
    , m_jitter(std::move(jitter))
{
}

void ReconnectPolicy::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        Stop();
}

void ReconnectPolicy::Start()
{
    Stop();
    // A disabled policy stays unstarted, so OnFailure plans nothing until it is enabled and
    // started again.
    m_started = m_enabled;
}

void ReconnectPolicy::Stop()
{
    m_started = false;
    m_waiting = false;
    m_attempt = 0;
}

void ReconnectPolicy::OnSignedIn()
{
    m_signedInAt = m_clock();
}

ReconnectPolicy::Decision ReconnectPolicy::OnFailure(Failure failure, bool wasSignedIn)
{
    // These end reconnecting even when it is disabled or already waiting.
    if (failure == Failure::LoginFailed || failure == Failure::SignedInElsewhere) {
        Stop();
        return Decision::End;
    }
    if (!m_enabled || !m_started || m_waiting)
        return Decision::None;
    // Example: signed in at 10000 and broken at 75000. The 65000 ms is at least 60000, so the next
    // wait is the 2-second one again.
    if (wasSignedIn && m_clock() - m_signedInAt >= int64_t(kStableSeconds) * 1000)
        m_attempt = 0;
    if (!wasSignedIn && m_attempt == 0)
        return Decision::None;
    m_wait = static_cast<int>(m_jitter(int64_t(BaseSeconds(m_attempt)) * 1000));
    ++m_attempt;
    m_due = m_clock() + m_wait;
    m_waiting = true;
    return Decision::Retry;
}

int ReconnectPolicy::SecondsLeft() const
{
    if (!m_waiting)
        return 0;
    const int64_t left = m_due - m_clock();
    // Rounds to the nearest second but never goes below 1 while waiting: 1499 ms left gives 1, and
    // 400 ms or an overdue time also gives 1.
    return left < 500 ? 1 : static_cast<int>((left + 500) / 1000);
}

int ReconnectPolicy::BaseSeconds(int attempt)
{
    int seconds = 2;
    // Attempt 5 gives 64; attempt 6 doubles to 128, which is capped to 120.
    for (int i = 0; i < attempt && seconds < kMaxSeconds; ++i)
        seconds *= 2;
    return seconds < kMaxSeconds ? seconds : kMaxSeconds;
}

int64_t ReconnectPolicy::SpreadTenPercent(int64_t base)
{
    // Spreads the attempts of many clients cut off at once.
    const int64_t spread = base / 10;
    // Example: a base of 2000 gives a spread of 200, so the result is 1800 plus a draw from
    // RandomInRange(0, 400).
    return base - spread + RandomInRange(0, static_cast<uint32_t>(2 * spread));
}
