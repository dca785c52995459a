// The main window's decisions, checked without a window: the form's text
// and locking per engine state, the enabled commands, the close box, the
// notice clearing, the "added you" answer and arrival notifications.
#include "engine/MsnMessenger.h"
#include "engine/SignInFailure.h"
#include "ui/mainwindow/LoginPanelLogic.h"
#include "ui/mainwindow/MainFrameLogic.h"
#include "ui/mainwindow/MessengerPanelLogic.h"
#include "ui/mainwindow/NotifyWindowLogic.h"

#include <gtest/gtest.h>

TEST(LoginFormLogic, EveryEngineStateHasItsMessageButtonAndLock)
{
    using Action = loginform::Action;
    using State = MsnMessenger::State;
    // A FormState is built either from a bare engine state or as {state, true}, meaning the engine
    // is waiting to reconnect.
    struct Case
    {
        loginform::FormState state;
        const char* message;
        const char* button;
        bool locked;
        Action action;
        bool enterSignsIn;
    };
    const Case cases[] = {
        {State::Idle, "", "Sign In", false, Action::SignIn, true},
        {State::Connecting, "Connecting...", "Cancel", true, Action::CancelSignIn, false},
        {State::SignedIn, "", "Sign In", false, Action::SignIn, true},
        {State::SignedOut, "", "Sign In", false, Action::SignIn, true},
        {State::ConnectFailed, "Cannot connect to the MSN server.", "Sign In", false, Action::SignIn, true},
        {State::ConnectionBroken, "The connection was lost.", "Sign In", false, Action::SignIn, true},
        // A refused password never waits to reconnect: the engine stops.
        {State::LoginFailed, "Cannot sign in to the MSN server.", "Sign In", false, Action::SignIn, true},
        // Waiting after a break, or after a failed attempt: the countdown,
        // locked fields, Cancel stops the wait, Enter signs in at once.
        {{State::ConnectionBroken, true}, "Reconnecting in 7 s...", "Cancel", true, Action::CancelReconnect, true},
        {{State::ConnectFailed, true}, "Reconnecting in 7 s...", "Cancel", true, Action::CancelReconnect, true},
    };
    for (const Case& c : cases) {
        // The trace key is the engine state times ten plus the reconnect flag, which tells a
        // waiting row from the plain row of the same state.
        SCOPED_TRACE(static_cast<int>(c.state.engine) * 10 + c.state.reconnecting);
        // The 7 is the seconds left in the countdown, which shows up as "Reconnecting in 7 s...".
        EXPECT_EQ(loginform::MessageText(c.state, 7), c.message);
        EXPECT_EQ(loginform::ButtonKey(c.state), c.button);
        EXPECT_EQ(loginform::FieldsLocked(c.state), c.locked);
        EXPECT_EQ(loginform::ButtonAction(c.state), c.action);
        // The button cancels exactly when its action is not SignIn, which covers both cancelling
        // the sign-in and cancelling the reconnect.
        EXPECT_EQ(loginform::ButtonCancels(c.state), c.action != Action::SignIn);
        // Enter is refused only while connecting. While waiting to reconnect it signs in at once.
        EXPECT_EQ(loginform::EnterSignsIn(c.state), c.enterSignsIn);
    }
    // Typed values are taken as they are: blanks count as text.
    EXPECT_EQ(loginform::NextStep("", "pw"), loginform::Step::FocusAddress);
    EXPECT_EQ(loginform::NextStep("a@b", ""), loginform::Step::FocusPassword);
    EXPECT_EQ(loginform::NextStep(" ", " "), loginform::Step::SignIn);
}

TEST(LoginFormLogic, TheStateLineWrapsAtBlanksAndBetweenChineseCharacters)
{
    // Ten pixels a character, lines of at most 100.
    const auto measure = [](const wxString& line) { return static_cast<int>(line.length()) * 10; };
    const struct
    {
        const char* text;
        const char* wrapped;
    } cases[] = {
        {"", ""},
        {"short line", "short line"},
        {"The server 127.0.0.1:1863 cannot be reached.", "The server\n127.0.0.1:1863\ncannot be\nreached."},
        {"averyveryverylongword and more", "averyveryverylongword\nand more"},
        {"two\nlines", "two\nlines"},
        // Twelve characters of Chinese: ten on the first line.
        {"\xe6\x97\xa0\xe6\xb3\x95\xe8\xbf\x9e\xe6\x8e\xa5\xe5\x88\xb0\xe6\x9c\x8d\xe5\x8a\xa1\xe5\x99\xa8"
         "\xe6\x97\xa0\xe6\xb3\x95\xe8\xbf\x9e\xe6\x8e\xa5",
         "\xe6\x97\xa0\xe6\xb3\x95\xe8\xbf\x9e\xe6\x8e\xa5\xe5\x88\xb0\xe6\x9c\x8d\xe5\x8a\xa1\xe5\x99\xa8"
         "\xe6\x97\xa0\xe6\xb3\x95\n\xe8\xbf\x9e\xe6\x8e\xa5"},
    };
    // The measure is passed in, so no font or window is needed to wrap.
    for (const auto& c : cases)
        EXPECT_EQ(loginform::WrapText(wxString::FromUTF8(c.text), 100, measure), wxString::FromUTF8(c.wrapped))
            << c.text;
}

// The state line after a failure says which it was, as a whole sentence
// with its server, address or reason; a countdown follows while waiting.
TEST(LoginFormLogic, EachFailureSaysWhichItWas)
{
    using State = MsnMessenger::State;
    using Kind = SignInFailure;
    struct Case
    {
        loginform::FormState state;
        SignInFailureInfo failure;
        const char* line;
    };
    // An empty detail drops the "Details:" line. While waiting, the countdown sentence goes after
    // the failure sentence but before the details. A plain ConnectionBroken failure adds no
    // sentence of its own. Failures are ignored while connecting or signed in.
    const Case cases[] = {
        {State::LoginFailed, {Kind::WrongPassword, "", ""}, "The address or the password is wrong."},
        {State::ConnectFailed, {Kind::ServerUnreachable, "ns.example.com:1863", "Connection refused"},
         "The server ns.example.com:1863 cannot be reached.\nDetails: Connection refused"},
        {State::ConnectFailed, {Kind::ServerUnreachable, "ns.example.com:1863", ""},
         "The server ns.example.com:1863 cannot be reached."},
        {State::ConnectFailed, {Kind::PassportUnreachable, "", "HTTP 503"},
         "The Passport server cannot be reached.\nDetails: HTTP 503"},
        {State::ConnectFailed, {Kind::PassportUnreachable, "", ""}, "The Passport server cannot be reached."},
        {State::ConnectionBroken, {Kind::SignedInElsewhere, "", ""}, "You signed in from another place."},
        {State::ConnectionBroken, {Kind::ServerGoingDown, "", ""}, "The server is going down."},
        {State::ConnectionBroken, {Kind::ConnectionBroken, "", ""}, "The connection was lost."},
        {State::LoginFailed, {Kind::AddressInUse, "alice@example.com", ""},
         "alice@example.com is already signed in on another page."},
        // Waiting to reconnect: the failure, then the countdown; a plain
        // break leaves the countdown alone.
        {{State::ConnectionBroken, true}, {Kind::ServerGoingDown, "", ""},
         "The server is going down. Reconnecting in 7 s..."},
        {{State::ConnectFailed, true}, {Kind::PassportUnreachable, "", "Timeout was reached"},
         "The Passport server cannot be reached. Reconnecting in 7 s...\nDetails: Timeout was reached"},
        {{State::ConnectionBroken, true}, {Kind::ConnectionBroken, "", ""}, "Reconnecting in 7 s..."},
        // Without a known failure the state's own text stays; a failure
        // left from before does not show while connecting again.
        {State::ConnectFailed, {}, "Cannot connect to the MSN server."},
        {State::Connecting, {Kind::ServerGoingDown, "", ""}, "Connecting..."},
        {State::SignedIn, {Kind::SignedInElsewhere, "", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The same countdown of 7 seconds is used as in the state table.
        EXPECT_EQ(loginform::StateLine(c.state, c.failure, 7), c.line);
    }
}

TEST(MainFrameLogic, CommandsFollowThePageInFront)
{
    // In the cases shown, pageCommands follows the first argument, while accountCommands is on
    // only when both arguments are true.
    EXPECT_FALSE(mainframe::ComputeCommandStates(false, false).pageCommands);
    EXPECT_FALSE(mainframe::ComputeCommandStates(false, false).accountCommands);
    EXPECT_TRUE(mainframe::ComputeCommandStates(true, false).pageCommands);
    EXPECT_FALSE(mainframe::ComputeCommandStates(true, false).accountCommands);
    EXPECT_TRUE(mainframe::ComputeCommandStates(true, true).accountCommands);

    EXPECT_EQ(mainframe::CheckedLanguageItem(44), mainframe::LanguageItem::Chinese);
    EXPECT_EQ(mainframe::CheckedLanguageItem(56), mainframe::LanguageItem::English);
    // A value of -1 checks no language item.
    EXPECT_EQ(mainframe::CheckedLanguageItem(-1), mainframe::LanguageItem::None);

}

TEST(MainFrameLogic, TheCloseBoxHidesOnlyToATrayIconThatIsShownElseItQuits)
{
    const struct
    {
        bool trayAvailable;
        int setting;
        mainframe::CloseBoxAction action;
    } cases[] = {
        {true, 1, mainframe::CloseBoxAction::HideToTray},
        {true, 0, mainframe::CloseBoxAction::Quit},
        {false, 1, mainframe::CloseBoxAction::Quit},
        {false, 0, mainframe::CloseBoxAction::Quit},
    };
    // WantsTrayIcon yields the hiding choice only when the tray is available and the setting is 1.
    // Every other combination quits.
    for (const auto& c : cases)
        EXPECT_EQ(mainframe::ChooseCloseBoxAction(mainframe::WantsTrayIcon(c.trayAvailable, c.setting)), c.action)
            << c.trayAvailable << " " << c.setting;
    // Whether quitting asks first simply follows the flag passed in.
    EXPECT_TRUE(mainframe::QuitAsksFirst(true));
    EXPECT_FALSE(mainframe::QuitAsksFirst(false));
}

TEST(MainFrameLogic, TheWindowOpensWhereItWasWhileThatIsOnTheScreen)
{
    // The screen starts at y 30, so the default 800 by 600 window is centred at x = 0 + (1280 -
    // 800) / 2 = 240 and y = 30 + (994 - 600) / 2 = 227.
    const mainframe::Area screen{0, 30, 1280, 994};
    constexpr int kMinW = 560, kMinH = 420;
    const struct
    {
        const char* what;
        bool known;
        mainframe::Placement stored;
        mainframe::Placement expected;
    } cases[] = {
        {"first start: default size, centred", false, {}, {240, 227, 800, 600, true, false}},
        {"kept", true, {100, 80, 900, 700, false, false}, {100, 80, 900, 700, false, false}},
        {"kept maximised", true, {100, 80, 900, 700, false, true}, {100, 80, 900, 700, false, true}},
        {"too small grows to the minimum", true, {10, 40, 279, 120, false, false}, {10, 40, 560, 420, false, false}},
        {"too big shrinks to the screen", true, {0, 30, 3000, 2000, false, false}, {0, 30, 1280, 994, false, false}},
        {"off to the right: centred", true, {1270, 100, 800, 600, false, false}, {240, 227, 800, 600, true, false}},
        {"off to the left: centred", true, {-790, 100, 800, 600, false, false}, {240, 227, 800, 600, true, false}},
        {"below the screen: centred", true, {100, 1000, 800, 600, false, false}, {240, 227, 800, 600, true, false}},
        {"title bar above the screen: centred", true, {100, -200, 800, 600, false, false},
         {240, 227, 800, 600, true, false}},
        {"partly off but reachable: kept", true, {-400, 100, 800, 600, false, false},
         {-400, 100, 800, 600, false, false}},
    };
    for (const auto& c : cases) {
        // Size is clamped between the minimum and the screen. A window whose position leaves too
        // little of it on the screen is reset to the default size, centred with the centre flag
        // set. At x -400 half of the 800 is still visible and the window is kept, while at x 1270
        // only 10 pixels are and it is centred.
        const mainframe::Placement got = mainframe::ChoosePlacement(c.known, c.stored, screen, kMinW, kMinH);
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.y, c.expected.y) << c.what;
        EXPECT_EQ(got.width, c.expected.width) << c.what;
        EXPECT_EQ(got.height, c.expected.height) << c.what;
        EXPECT_EQ(got.centre, c.expected.centre) << c.what;
        // The maximize flag survives from the stored placement, even through clamping.
        EXPECT_EQ(got.maximize, c.expected.maximize) << c.what;
    }
}

TEST(MainFrameLogic, NoticeIsClearedOnTheSixthSecondAfterTheLastClear)
{
    // The clock starts at 100. The first clear comes at 106, six seconds later, and each clear
    // restarts the count from that tick, so the next one is at 112 rather than 111.
    mainframe::StatusNoticeClearer clearer(100);
    EXPECT_FALSE(clearer.Tick(101));
    EXPECT_FALSE(clearer.Tick(105));
    EXPECT_TRUE(clearer.Tick(106));
    EXPECT_FALSE(clearer.Tick(111));
    EXPECT_TRUE(clearer.Tick(112));
}

TEST(MainFrameLogic, ArrivalNotificationsAtMostEveryFiveSecondsPerConversation)
{
    // The arguments are the conversation key, the time, whether notifications are on, and whether
    // the window is active.
    mainframe::ArrivalNotifications notices;
    int first = 0, second = 0;
    EXPECT_FALSE(notices.ShouldNotify(&first, 0, true, true)) << "the window is active";
    EXPECT_FALSE(notices.ShouldNotify(&first, 0, false, false)) << "turned off";
    // This succeeds at time 0 even after the two refused calls at time 0, so a refused call does
    // not start the five-second wait.
    EXPECT_TRUE(notices.ShouldNotify(&first, 0, true, false));
    EXPECT_FALSE(notices.ShouldNotify(&first, 4, true, false));
    EXPECT_TRUE(notices.ShouldNotify(&second, 4, true, false)) << "another conversation";
    // Five seconds after the last notification for the same conversation is enough for another. At
    // four seconds it is refused, while a different key is tracked separately.
    EXPECT_TRUE(notices.ShouldNotify(&first, 5, true, false));

    // A "\r\n" break is cut whole, so no "\r" is left on the line. Text without a break comes back
    // unchanged.
    EXPECT_EQ(mainframe::FirstLine("one\r\ntwo"), "one");
    EXPECT_EQ(mainframe::FirstLine("one\ntwo"), "one");
    EXPECT_EQ(mainframe::FirstLine("single"), "single");
}

TEST(MainFrameLogic, AboutNamesVersionPageLicenceAndAuthors)
{
    const mainframe::AboutInfo about = mainframe::About();
    EXPECT_EQ(about.name, "Wrenlix");
    EXPECT_EQ(about.version, "0.3.1");
    EXPECT_EQ(about.website, "https://wrenlix.org/");
    // The licence is checked only with Contains, so the wording around these parts may change.
    EXPECT_TRUE(about.licence.Contains("MIT licence")) << about.licence;
    EXPECT_TRUE(about.licence.Contains("maintainers@wrenlix.org")) << about.licence;
    EXPECT_TRUE(about.copyright.Contains("Wrenlix maintainers"));
    ASSERT_EQ(about.authors.size(), 1u);
    EXPECT_EQ(about.authors[0], "Wrenlix maintainers <maintainers@wrenlix.org>");
    EXPECT_FALSE(about.description.empty());
}

TEST(AddedYouLogic, TheAnswerSendsTheChosenLists)
{
    using addednotice::ListAction;
    using Actions = std::vector<ListAction>;
    // When the first flag is off nothing is sent. Otherwise the second flag adds AddToContacts at
    // the front, and the third chooses Block over Allow. The order matters because whole vectors
    // are compared.
    EXPECT_EQ(addednotice::AnswerActions(true, false, false), Actions({ListAction::Allow}));
    EXPECT_EQ(addednotice::AnswerActions(true, true, true), Actions({ListAction::AddToContacts, ListAction::Block}));
    EXPECT_EQ(addednotice::AnswerActions(true, true, false), Actions({ListAction::AddToContacts, ListAction::Allow}));
    EXPECT_TRUE(addednotice::AnswerActions(false, true, true).empty());
}

TEST(MessengerPageLogic, ClosingAsksOnlyWithConversationsOpen)
{
    // An empty string means no question is asked. One conversation takes the singular noun and
    // three take the plural.
    EXPECT_EQ(messengerpage::CloseQuestion(0), "");
    EXPECT_EQ(messengerpage::CloseQuestion(1),
              "Closing signs the account out and ends 1 open conversation. Close anyway?");
    EXPECT_EQ(messengerpage::CloseQuestion(3),
              "Closing signs the account out and ends 3 open conversations. Close anyway?");
}
