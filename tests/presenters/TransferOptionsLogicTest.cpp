// The decisions of the transfer rows and the Options dialog, without a
// window.
#include "ui/options/OptionsLogic.h"
#include "ui/transfers/TransferRowLogic.h"

#include <gtest/gtest.h>

#include <vector>

using namespace transferrow;

// Each row lists which links, gauge and status text one state shows, for an incoming row (sending
// false) or an outgoing one (sending true); Waiting and Done differ by direction.
TEST(TransferRowLogic, EachStateOffersItsActions)
{
    struct Case
    {
        RowState state;
        bool sending;
        const char* links; // Accept, Save as, Decline, Cancel, Open, Remove
        bool gauge;
        const char* status;
    };
    const std::vector<Case> cases = {
        {RowState::Waiting, false, "111000", true, "Waiting"},
        {RowState::Waiting, true, "000100", true, "Waiting"},
        {RowState::Accepting, false, "000100", true, "Accepting"},
        {RowState::Transferring, true, "000100", true, ""},
        {RowState::Done, false, "000011", true, "Done"},
        {RowState::Done, true, "000001", true, "Done"},
        {RowState::Cancelled, false, "000001", false, "Cancelled"},
        {RowState::Failed, true, "000001", false, "Failed"},
    };
    for (const Case& c : cases) {
        const RowLook look = LookFor(c.state, c.sending);
        // This order must match the six characters of each case's links string, so a 1 at position
        // five means Open is shown.
        const bool links[] = {look.accept, look.saveAs, look.decline, look.cancel, look.open, look.remove};
        std::string shown;
        for (bool link : links)
            shown += link ? '1' : '0';
        EXPECT_EQ(shown, c.links) << int(c.state) << " sending " << c.sending;
        EXPECT_EQ(look.gauge, c.gauge) << int(c.state);
        EXPECT_EQ(look.status, c.status) << int(c.state);
        // Comparing with <= relies on the enum order: Waiting, Accepting and Transferring are
        // declared before Done, Cancelled and Failed.
        EXPECT_EQ(IsUnfinished(c.state), c.state <= RowState::Transferring);
    }
}

TEST(TransferRowLogic, TextsAndGaugeForAnySize)
{
    // Progress figures drop the remainder when dividing by 1024: 5000 bytes reads 4 KB and 3000
    // bytes a second reads 2 KB/s.
    EXPECT_EQ(ProgressText(5000, 3000), "Transferred: 4 KB  Speed: 2 KB/s");
    EXPECT_EQ(NameLine("a.txt", 1000), "a.txt (1 KB)");
    // The name line never shows 0 KB; a size under 1 KB, even an empty file, reads 1 KB.
    EXPECT_EQ(NameLine("a.txt", 0), "a.txt (1 KB)");

    // 3 GiB: exact kilobytes, a gauge in thousandths that never overflows.
    const uint64_t big = 3ull << 30;
    // 3 << 30 is 3 × 1024 × 1024 × 1024, so the kilobyte count is exactly 3145728.
    EXPECT_EQ(NameLine("big.iso", big), "big.iso (3145728 KB)");
    EXPECT_EQ(ProgressText(big - 1024, big / 2), "Transferred: 3145727 KB  Speed: 1572864 KB/s");
    EXPECT_EQ(GaugeRange(big), 1000);
    EXPECT_EQ(GaugeValue(big / 2, big), 499);
    EXPECT_EQ(GaugeValue(big - 1, big), 999);
    // Only a fully received file reaches the top of the range; one byte short still reads 999.
    EXPECT_EQ(GaugeValue(big, big), 1000);

    EXPECT_EQ(GaugeRange(1000), 1000);
    EXPECT_EQ(GaugeValue(400, 1000), 400);
    // An empty file fills its gauge when done.
    EXPECT_EQ(GaugeRange(0), 1);
    EXPECT_EQ(GaugeValue(0, 0), 0);
}

// The clock is a lambda over a local, so the test moves time by hand instead of waiting.
TEST(TransferRowLogic, RepaintsAtMostOncePerInterval)
{
    int64_t now = 1000;
    RepaintThrottle throttle([&now] { return now; });
    EXPECT_TRUE(throttle.ShouldRepaintNow());
    throttle.Repainted();
    now += 100;
    EXPECT_FALSE(throttle.ShouldRepaintNow());
    // DelayMs is the rest of the interval: 100 ms after a repaint, the wait is kIntervalMs - 100.
    EXPECT_EQ(throttle.DelayMs(), RepaintThrottle::kIntervalMs - 100);
    now += RepaintThrottle::kIntervalMs;
    EXPECT_TRUE(throttle.ShouldRepaintNow());
}

TEST(OptionsLogic, ControlStatesAndPortField)
{
    // The three flags go in by position, and each expectation checks one resulting field.
    EXPECT_FALSE(options::ComputeControlStates(false, true, false).accountControls);
    EXPECT_FALSE(options::ComputeControlStates(false, true, false).historyFolder);
    EXPECT_TRUE(options::ComputeControlStates(true, true, false).historyFolder);
    EXPECT_FALSE(options::ComputeControlStates(true, false, true).historyFolder);
    EXPECT_TRUE(options::ComputeControlStates(false, false, true).proxyFields);
    EXPECT_FALSE(options::ComputeControlStates(true, true, true).personalMessage);

    struct Case
    {
        const char* text;
        bool proxy;
        bool acceptable;
    };
    // An empty field passes unless proxy is set. 0 fails, 1 to 65535 pass, and larger values, a
    // letter or a minus sign fail.
    for (const Case& c : std::vector<Case>{{"", false, true},
                                           {"", true, false},
                                           {"0", true, false},
                                           {"1", true, true},
                                           {"65535", true, true},
                                           {"65536", false, false},
                                           {"99999999999", false, false},
                                           {"8o", false, false},
                                           {"-1", false, false}})
        EXPECT_EQ(options::IsAcceptablePort(c.text, c.proxy), c.acceptable) << c.text << " proxy " << c.proxy;
}
