// The reconnect rules as a table: each row plays a history of sign-ins,
// failures and user actions and checks what the policy decides at each
// failure. The jitter is left out (the waits are the base waits) and the
// clock is moved by hand.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/ReconnectPolicy.h"

namespace {

// Steps, separated by blanks:
//   start      the user signs in        stop     the user signs out
//   off        reconnecting switched off
//   signin     signed in (again)        attempt  the planned attempt starts
//   +N         N milliseconds pass      left=N   N seconds left
//   broken=X   the connection of a signed-in account broke
//   failed=X   an attempt could not connect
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
            const ReconnectPolicy::Failure failure = name == "broken" ? ReconnectPolicy::Failure::ConnectionBroken
                : name == "failed"                                    ? ReconnectPolicy::Failure::ConnectFailed
                                                                      : ReconnectPolicy::Failure::LoginFailed;
            ASSERT_TRUE(name == "broken" || name == "failed" || name == "refused") << "unknown step";
            const ReconnectPolicy::Decision decision = policy.OnFailure(failure, name == "broken");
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
        {"signing in again starts from the shortest wait", "start signin broken=2 attempt failed=4 attempt signin broken=2"},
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
