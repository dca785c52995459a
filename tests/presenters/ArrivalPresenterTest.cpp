// What the main window does when a message arrives, driven through a fake
// window: the tray picture, the request for attention, and the desktop
// notifications (sender and first line, none while the window is active or
// when turned off).
#include "settings/GlobalSettings.h"
#include "ui/mainwindow/ArrivalPresenter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct FakeWindow : ArrivalView
{
    bool IsWindowShown() const override { return shown; }
    bool IsActiveWindow() const override { return active; }
    void ShowNewMessagePicture() override { ++newMessagePictures; }
    void RequestAttention() override { ++attention; }
    void ShowDesktopNotification(const wxString& title, const wxString& body) override
    {
        notifications.emplace_back(title, body);
    }

    bool shown = true;
    bool active = false;
    int newMessagePictures = 0;
    int attention = 0;
    std::vector<std::pair<wxString, wxString>> notifications;
};

// Puts the stored setting back however the checks end.
struct RestoreNotifications
{
    const int value = GlobalSettings::Get()->GetNotifications();
    ~RestoreNotifications() { GlobalSettings::Get()->WriteInt(GlobalSettings::KeyNotifications, value); }
};

} // namespace

// The window in front: nothing but the message itself. Shown but behind
// other windows: attention and a notification. Hidden: the new-message
// tray picture too.
TEST(ArrivalPresenter, WhatAnArrivalDoesForEachWindowState)
{
    struct Case
    {
        const char* name;
        bool shown, active;
        int pictures, attention;
        size_t notifications;
    };
    const std::vector<Case> cases = {
        {"active", true, true, 0, 0, 0},
        {"behind others", true, false, 0, 1, 1},
        {"hidden", false, false, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        window.shown = c.shown;
        window.active = c.active;
        ArrivalPresenter presenter(window);
        int conversation = 0;
        presenter.OnArrival(&conversation, "Bob", "hello", 100);
        EXPECT_EQ(window.newMessagePictures, c.pictures);
        EXPECT_EQ(window.attention, c.attention);
        EXPECT_EQ(window.notifications.size(), c.notifications);
    }
}

// With the window hidden: the first line under the sender's name while
// the setting is on, none once it is turned off; attention every time.
// (How often a conversation may notify is ArrivalNotifications' rule,
// tested with the main window's logic.)
TEST(ArrivalPresenter, NotificationsShowTheFirstLineOnlyWhileTurnedOn)
{
    RestoreNotifications restore;
    GlobalSettings::Get()->WriteInt(GlobalSettings::KeyNotifications, 1);
    FakeWindow window;
    window.shown = false;
    ArrivalPresenter presenter(window);
    int bob = 0, carol = 0;
    presenter.OnArrival(&bob, "Bob", "one\nmore", 1700000000);
    using Shown = std::vector<std::pair<wxString, wxString>>;
    EXPECT_EQ(window.notifications, (Shown{{"Bob", "one"}}));

    GlobalSettings::Get()->WriteInt(GlobalSettings::KeyNotifications, 0);
    presenter.OnArrival(&carol, "Carol", "two", 1700000000);
    EXPECT_EQ(window.notifications.size(), 1u);
    EXPECT_EQ(window.attention, 2) << "attention is asked for every arrival while not active";
}
