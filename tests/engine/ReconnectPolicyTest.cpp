// The reconnect rules as a table: each row plays a history of sign-ins,
// failures and user actions and checks what the policy decides at each
// failure. The jitter is left out (the waits are the base waits) and the
// clock is moved by hand.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ReconnectPolicy.h"

namespace {

// Steps, separated by blanks:
//   start      the user signs in        stop     the user signs out
//   off        reconnecting switched off
//   signin     signed in (again)        attempt  the planned attempt starts
//   +N         N milliseconds pass      left=N   N seconds left
//   broken=X   the connection of a signed-in account broke
//   down=X     the server signed a signed-in account out to go down
//   elsewhere=X the server signed the account out: it signed in elsewhere
//   failed=X   an attempt could not connect
//   passport=X the Passport server gave no answer (time-out, TLS, 503, 407)
//   refused=X  the password was refused
// where X is the decision: the wait in seconds, "-" for none, "end".
void Play(const char* script)
{
    int64_t now = 0;
    ReconnectPolicy policy([&now] { return now; }, [](int64_t base) { return base; });
    std::istringstream steps(script);
    std::string step;
    while (steps >> step) {
        SCOPED_TRACE(step);
        const size_t equals = step.find('=');
        const std::string name = step.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : step.substr(equals + 1);
        if (name == "start") {
            policy.Start();
        } else if (name == "stop") {
            policy.Stop();
        } else if (name == "off") {
            policy.SetEnabled(false);
        } else if (name == "signin") {
            policy.OnSignedIn();
        } else if (name == "attempt") {
            policy.OnAttemptStarted();
        } else if (name[0] == '+') {
            now += std::stoll(name.substr(1));
        } else if (name == "left") {
            EXPECT_EQ(policy.SecondsLeft(), std::stoi(value));
        } else {
            using Failure = ReconnectPolicy::Failure;
            const std::map<std::string, std::pair<Failure, bool>> failures = {
                {"broken", {Failure::ConnectionBroken, true}},  {"down", {Failure::ServerGoingDown, true}},
                {"elsewhere", {Failure::SignedInElsewhere, true}}, {"failed", {Failure::ConnectFailed, false}},
                {"passport", {Failure::PassportUnreachable, false}}, {"refused", {Failure::LoginFailed, false}},
            };
            const auto found = failures.find(name);
            ASSERT_NE(found, failures.end()) << "unknown step";
            const ReconnectPolicy::Decision decision = policy.OnFailure(found->second.first, found->second.second);
            if (value == "-") {
                EXPECT_EQ(decision, ReconnectPolicy::Decision::None);
            } else if (value == "end") {
                EXPECT_EQ(decision, ReconnectPolicy::Decision::End);
                EXPECT_FALSE(policy.IsWaiting());
            } else {
                ASSERT_EQ(decision, ReconnectPolicy::Decision::Retry);
                EXPECT_EQ(policy.GetWaitMilliseconds(), std::stoi(value) * 1000);
                EXPECT_TRUE(policy.IsWaiting());
            }
        }
    }
}

struct Rule
{
    const char* rule;
    const char* script;
};

TEST(ReconnectPolicy, Rules)
{
    const Rule rules[] = {
        {"a signed-in account whose connection breaks waits 2 s", "start signin broken=2"},
        {"a first sign-in that cannot connect is not retried", "start failed=- failed=-"},
        {"the waits double while the server stays away, up to 120 s",
         "start signin broken=2 attempt failed=4 attempt failed=8 attempt failed=16 attempt failed=32"
         " attempt failed=64 attempt failed=120 attempt failed=120"},
        {"signed in again but dropped within a minute: the waits go on growing",
         "start signin broken=2 attempt failed=4 attempt signin +59999 broken=8 attempt signin broken=16"},
        {"signed in again for a minute: the waits start over",
         "start signin broken=2 attempt failed=4 attempt signin +60000 broken=2"},
        {"a server that signs in and drops at once is asked ever less often",
         "start signin broken=2 attempt signin broken=4 attempt signin broken=8 attempt signin broken=16"
         " attempt signin broken=32 attempt signin broken=64 attempt signin broken=120 attempt signin broken=120"},
        {"a Passport server that does not answer on the way back keeps it going",
         "start signin broken=2 attempt passport=4 attempt passport=8 attempt failed=16"},
        {"a first sign-in whose Passport server does not answer is not retried", "start passport=-"},
        {"signed in elsewhere: no attempt, and reconnecting is over", "start signin elsewhere=end broken=- failed=-"},
        {"signed in elsewhere while on the way back ends it too", "start signin broken=2 attempt elsewhere=end"},
        {"a server going down is waited out like a break", "start signin down=2 attempt failed=4 attempt signin down=8"},
        {"a refused password ends reconnecting", "start signin broken=2 attempt refused=end failed=- broken=-"},
        {"a refused first password ends it too", "start refused=end"},
        {"the user's sign-out ends it", "start signin stop broken=-"},
        {"a sign-out while waiting ends the wait", "start signin broken=2 stop left=0 failed=-"},
        {"off from the start: never", "off start signin broken=-"},
        {"switching off while waiting ends the wait", "start signin broken=2 off left=0 failed=-"},
        {"a failure while an attempt waits plans nothing more", "start signin broken=2 +1000 broken=- left=1"},
        {"the seconds left round, and stay at least 1 until the attempt starts",
         "start signin broken=2 attempt failed=4 left=4 +1400 left=3 +2099 left=1 +500 left=1 attempt left=0"},
        {"a new sign-in starts over", "start signin broken=2 attempt failed=4 start signin broken=2"},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.rule);
        Play(rule.script);
    }
}

TEST(ReconnectPolicy, EachWaitIsTheJittersSpreadOfItsBase)
{
    int64_t now = 0;
    std::vector<int64_t> bases;
    ReconnectPolicy policy([&now] { return now; }, [&bases](int64_t base) {
        bases.push_back(base);
        return base + base / 10;
    });
    policy.Start();
    policy.OnSignedIn();
    ASSERT_EQ(policy.OnFailure(ReconnectPolicy::Failure::ConnectionBroken, true), ReconnectPolicy::Decision::Retry);
    EXPECT_EQ(policy.GetWaitMilliseconds(), 2200);
    EXPECT_EQ(policy.SecondsLeft(), 2);
    now += 2200;
    policy.OnAttemptStarted();
    ASSERT_EQ(policy.OnFailure(ReconnectPolicy::Failure::ConnectFailed, false), ReconnectPolicy::Decision::Retry);
    EXPECT_EQ(policy.GetWaitMilliseconds(), 4400);
    EXPECT_EQ(bases, (std::vector<int64_t>{2000, 4000}));
}

TEST(ReconnectPolicy, BaseWaitsDoubleUpToTwoMinutes)
{
    const int expected[] = {2, 4, 8, 16, 32, 64, 120, 120};
    for (int attempt = 0; attempt < 8; ++attempt)
        EXPECT_EQ(ReconnectPolicy::BaseSeconds(attempt), expected[attempt]) << attempt;
    EXPECT_EQ(ReconnectPolicy::BaseSeconds(1000), 120);
}

TEST(ReconnectPolicy, DefaultSpreadStaysWithinTenPercent)
{
    for (int draw = 0; draw < 200; ++draw) {
        const int64_t wait = ReconnectPolicy::SpreadTenPercent(8000);
        EXPECT_GE(wait, 7200);
        EXPECT_LE(wait, 8800);
    }
}

} // namespace
