// The main window's shakes on nudges, through a fake window on a driven
// clock: however many conversations nudge, one shake at a time and at most
// one in five seconds, and the window always ends where it stood before.
#include "FakeConversationTab.h"

#include "engine/MsnMessenger.h"
#include "engine/MsnSessionList.h"
#include "ui/conversations/ConversationPresenter.h"
#include "ui/mainwindow/WindowShakePresenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A window that moves where it is told and runs its step timer on the
// test's clock.
struct FakeWindow : WindowShakeView
{
    bool CanMoveWindow() const override { return movable; }
    WindowPlace GetWindowPlace() const override { return place; }
    void MoveWindowTo(const WindowPlace& to) override
    {
        place = to;
        moves.push_back(to);
    }
    void StartShakeSteps(int stepMillis) override
    {
        ++shakes;
        step = stepMillis;
    }
    void StopShakeSteps() override { step = 0; }

    bool movable = true;
    WindowPlace place{300, 200};
    std::vector<WindowPlace> moves;
    int shakes = 0;
    int step = 0; // the running timer's interval, 0 while stopped
};

// Runs the window's timer on the driven clock until `until`.
void RunUntil(int64_t& now, int64_t until, FakeWindow& window, WindowShakePresenter& shakes)
{
    while (now < until) {
        now += window.step > 0 ? window.step : until - now;
        if (window.step > 0)
            shakes.OnShakeStep();
    }
}

} // namespace

// Twelve conversations each nudging twice within sixteen seconds, through
// their conversation presenters: one shake in five seconds (3 in all), each
// begun from the window's own place, never from a displaced one, and the
// window back there at the end.
TEST(WindowShakePresenter, ManyConversationsNudgingShakeTheWindowOnceInFiveSeconds)
{
    FakeWindow window;
    WindowShakePresenter shakes(window);
    int64_t now = 0;
    shakes.SetClock([&now] { return now; });
    const WindowPlace origin = window.place;

    MsnMessenger engine;
    std::vector<std::unique_ptr<FakeConversationTab>> tabs;
    std::vector<std::unique_ptr<ConversationPresenter>> conversations;
    for (int i = 0; i < 12; ++i) {
        tabs.push_back(std::make_unique<FakeConversationTab>());
        tabs.back()->shaker = [&shakes] { shakes.RequestShake(); };
        conversations.push_back(std::make_unique<ConversationPresenter>(
            engine, engine.GetSessions().GetOrCreate(wxString::Format("friend%d@example.com", i)), *tabs.back()));
    }
    // Conversation i nudges at i * 600 ms and again 8 s later; some arrive
    // while a shake runs (every 40 ms step is run on the clock).
    std::vector<std::pair<int64_t, size_t>> nudges;
    for (size_t i = 0; i < conversations.size(); ++i) {
        nudges.push_back({static_cast<int64_t>(i) * 600 + 20, i});
        nudges.push_back({static_cast<int64_t>(i) * 600 + 8020, i});
    }
    std::sort(nudges.begin(), nudges.end());
    std::vector<int64_t> starts;
    for (const auto& [at, conversation] : nudges) {
        RunUntil(now, at, window, shakes);
        const int before = window.shakes;
        conversations[conversation]->OnNudgeReceived("friend@example.com");
        if (window.shakes > before)
            starts.push_back(now);
    }
    RunUntil(now, now + 1000, window, shakes);

    EXPECT_EQ(window.shakes, 3);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - starts[i - 1], 5000) << "shake " << i;
    for (const WindowPlace& place : window.moves) {
        EXPECT_EQ(place.y, origin.y);
        EXPECT_LE(std::abs(place.x - origin.x), 10);
    }
    EXPECT_FALSE(shakes.IsShaking());
    EXPECT_EQ(window.place, origin);
    EXPECT_EQ(window.moves.size(), 3 * std::size(WindowShakePresenter::kOffsets));
    for (const auto& tab : tabs)
        EXPECT_EQ(tab->notes.size(), 2u);
}

// What else may come while a window shakes, or keep it from shaking.
TEST(WindowShakePresenter, AShakeEndsWhereTheWindowStoodWhateverComesMeanwhile)
{
    struct Case
    {
        const char* what;
        int64_t clockJump;  // the clock moves this much after two steps
        bool stopMidway;    // the window goes during the shake
        bool movable;       // shown, not minimised or maximised
        int expectedShakes; // started by the two requests
    };
    const Case cases[] = {
        {"a request during the shake is dropped", 0, false, true, 1},
        {"even when the clock jumped past five seconds", 6000, false, true, 1},
        {"stopped midway, it is put back at once", 0, true, true, 1},
        {"a window that cannot move is left alone", 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindow window;
        window.movable = c.movable;
        WindowShakePresenter shakes(window);
        int64_t now = 1000;
        shakes.SetClock([&now] { return now; });
        const WindowPlace origin = window.place;

        shakes.RequestShake();
        shakes.OnShakeStep();
        shakes.OnShakeStep();
        now += c.clockJump;
        EXPECT_FALSE(shakes.RequestShake());
        if (c.stopMidway)
            shakes.StopShake();
        RunUntil(now, now + 1000, window, shakes);

        EXPECT_EQ(window.shakes, c.expectedShakes);
        EXPECT_FALSE(shakes.IsShaking());
        EXPECT_EQ(window.step, 0) << "the timer stopped";
        EXPECT_EQ(window.place, origin);
    }

    // Five seconds after a shake began, the window shakes again from the
    // place the user has moved it to meanwhile.
    FakeWindow window;
    WindowShakePresenter shakes(window);
    int64_t now = 0;
    shakes.SetClock([&now] { return now; });
    ASSERT_TRUE(shakes.RequestShake());
    RunUntil(now, 4999, window, shakes);
    EXPECT_FALSE(shakes.RequestShake());
    window.place = {40, 60};
    RunUntil(now, 5000, window, shakes);
    EXPECT_TRUE(shakes.RequestShake());
    RunUntil(now, 6000, window, shakes);
    EXPECT_EQ(window.shakes, 2);
    EXPECT_EQ(window.place, (WindowPlace{40, 60}));
}
