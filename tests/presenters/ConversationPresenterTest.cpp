// A conversation tab's presenter, and the closing of tabs, driven through
// fake tabs (no window is made) on real engines: what Enter sends or
// refuses, the input box following the partner's presence, the font the
// account keeps, the file and font choosers, and the question before
// closing tabs whose files still move.
#include "FakeConversationTab.h"
#include "uisupport/TestAccounts.h"

#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/PresenceStatus.h"
#include "settings/AccountSettings.h"
#include "ui/conversations/ConversationLogic.h"
#include "ui/conversations/ConversationPresenter.h"
#include "ui/conversations/ConversationTabsPresenter.h"
#include "ui/conversations/ConversationTransfers.h"
#include "ui/conversations/EmoticonLogic.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <set>
#include <vector>

using namespace uitest;

namespace {

const wxString kAlice = "alice@example.com";
const wxString kBob = "bob@example.com";

class ConversationPresenterTest : public ServerSuite
{
};

} // namespace

// "Send a Nudge" is offered while the partner can be reached: it goes to the
// partner and writes a note; a second one within five seconds is neither
// offered nor sent, one after that is. A received nudge writes a note and
// asks the window to shake (the window keeps the interval between shakes,
// WindowShakePresenterTest), never while the account turned shaking off.
TEST_F(ConversationPresenterTest, NudgesBothWaysWithTheirIntervals)
{
    OtherPerson alice(Server(), kAlice);
    Peer bob(Server(), kBob);
    auto session = alice.Engine().GetSessions().GetOrCreate(kBob);
    FakeConversationTab tab;
    ConversationPresenter presenter(alice.Engine(), session, tab);
    auto now = std::make_shared<int64_t>(1000000);
    presenter.SetClock([now] { return *now; });

    ASSERT_TRUE(presenter.CanNudge());
    presenter.SendNudge();
    ASSERT_TRUE(PumpUntil([&] { return bob.nudges.size() == 1; }));
    EXPECT_EQ(bob.nudges.at(0), kAlice);
    EXPECT_EQ(tab.notes, std::vector<wxString>{"You sent a nudge."});
    *now += 4999;
    EXPECT_FALSE(presenter.CanNudge());
    presenter.SendNudge();
    EXPECT_EQ(tab.notes.size(), 1u);
    *now += 1;
    EXPECT_TRUE(presenter.CanNudge());
    presenter.SendNudge();
    EXPECT_EQ(tab.notes.size(), 2u);

    // Received: the note names the sender by the label the account knows.
    struct Step
    {
        int64_t advance;
        int shakes;
    };
    for (const Step& step : {Step{0, 1}, Step{1000, 2}, Step{3999, 3}, Step{1, 4}, Step{6000, 5}}) {
        *now += step.advance;
        presenter.OnNudgeReceived(kBob);
        EXPECT_EQ(tab.shakes, step.shakes) << step.advance;
    }
    EXPECT_EQ(tab.notes.size(), 7u);
    EXPECT_EQ(tab.notes.back(), wxString::Format("%s sent you a nudge.", alice.Engine().GetContactLabel(kBob)));

    AccountSettings& settings = *alice.Engine().GetAccountSettings();
    settings.SetShakeOnNudge(false);
    *now += 10000;
    presenter.OnNudgeReceived(kBob);
    EXPECT_EQ(tab.shakes, 5);
    EXPECT_EQ(tab.notes.size(), 8u);
    settings.SetShakeOnNudge(true);

    // Signed out, or the partner offline: nothing is offered.
    MsnMessenger signedOut;
    FakeConversationTab other;
    ConversationPresenter offline(signedOut, signedOut.GetSessions().GetOrCreate(kBob), other);
    EXPECT_FALSE(offline.CanNudge());
    offline.SendNudge();
    EXPECT_TRUE(other.notes.empty());
}

// Enter: white space sends nothing; a text over the byte limit is refused
// and stays; a read-only input sends nothing; a good line shows at once,
// goes to the conversation and the input empties. Signed out, nothing goes.
TEST_F(ConversationPresenterTest, EnterSendsRefusesOrIgnoresTheInput)
{
    OtherPerson alice(Server(), kAlice);
    auto session = alice.Engine().GetSessions().GetOrCreate(kBob);
    FakeConversationTab tab;
    ConversationPresenter presenter(alice.Engine(), session, tab);
    struct Case
    {
        const char* name;
        wxString input;
        bool editable;
        bool sent;
        int tooLong;
    };
    const std::vector<Case> cases = {
        {"white space", " \n\t ", true, false, 0},
        {"too long", wxString('x', 1665), true, false, 1},
        {"read-only", "hello", false, false, 0},
        {"a line", "  hello\nthere \n", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab = FakeConversationTab();
        tab.input = c.input;
        tab.editable = c.editable;
        presenter.SendInput();
        EXPECT_EQ(tab.tooLong, c.tooLong);
        if (c.tooLong)
            EXPECT_EQ(tab.tooLongBy, c.input.length() - std::min<size_t>(1664, session->MaxTextBytes()));
        EXPECT_EQ(tab.input.empty(), c.sent);
        EXPECT_EQ(tab.ownLines.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(session->HasUnsettledText(), c.sent);
    }
    EXPECT_EQ(tab.ownLines.at(0), "hello\r\nthere");

    MsnMessenger signedOut;
    FakeConversationTab other;
    ConversationPresenter offline(signedOut, signedOut.GetSessions().GetOrCreate(kBob), other);
    other.input = "hello";
    offline.SendInput();
    EXPECT_TRUE(other.ownLines.empty());
    EXPECT_EQ(other.input, "hello");
}

// Not signed in, a tab shows its partner offline. Signed out for good,
// Enter keeps the line in the input and a note says why. While the account
// signs in (again), Enter shows the line, a note says once that it waits,
// and the lines reach the partner in order once signed in; a sign-in that
// fails for good drops what waited (the engine reports it failed).
TEST_F(ConversationPresenterTest, NotSignedInTheTabShowsNobodyOnlineAndEnterWaitsOrSaysWhy)
{
    OtherPerson alice(Server(), kAlice);
    Peer bob(Server(), kBob);
    MsnMessenger& engine = alice.Engine();
    auto session = engine.GetSessions().GetOrCreate(kBob);
    FakeConversationTab tab;
    ConversationPresenter presenter(engine, session, tab);
    ASSERT_TRUE(PumpUntil([&] { return presenter.TabImage() == PresenceStatus::IconOnline; }));

    engine.SignOut();
    EXPECT_EQ(presenter.TabImage(), PresenceStatus::IconOffline);
    EXPECT_FALSE(session->HoldsSwitchboard());
    tab.input = "are you there?";
    presenter.SendInput();
    EXPECT_EQ(tab.input, "are you there?");
    EXPECT_TRUE(tab.ownLines.empty());
    EXPECT_EQ(tab.notes, std::vector<wxString>{conversation::SignedOutNote()});
    EXPECT_EQ(session->GetPendingCount(), 0u);

    engine.SignIn(kAlice, kPassword, "NLN");
    ASSERT_TRUE(engine.IsReconnecting());
    EXPECT_EQ(presenter.TabImage(), PresenceStatus::IconOffline);
    for (const char* line : {"first", "second"}) {
        tab.input = line;
        presenter.SendInput();
        EXPECT_TRUE(tab.input.empty()) << line;
    }
    EXPECT_EQ(tab.ownLines, (std::vector<wxString>{"first", "second"}));
    EXPECT_EQ(tab.notes, (std::vector<wxString>{conversation::SignedOutNote(), conversation::WaitingForSignInNote()}));
    ASSERT_TRUE(bob.WaitTexts(2));
    EXPECT_EQ(bob.texts, (std::vector<wxString>{"first", "second"}));

    engine.SignOut();
    engine.SignIn(kAlice, "not the password", "NLN");
    tab.input = "never sent";
    presenter.SendInput();
    EXPECT_TRUE(session->HasUnsettledText());
    ASSERT_TRUE(PumpUntil([&] { return engine.GetState() == MsnMessenger::State::LoginFailed; }));
    EXPECT_FALSE(engine.IsReconnecting());
    EXPECT_FALSE(session->HasUnsettledText());
    PumpUntil([] { return false; }, 200); // a line still on its way would arrive
    EXPECT_EQ(bob.texts.size(), 2u) << "the switchboard was left at the sign-out";
}

// The partner going offline makes the input read-only and closes the
// connection; back online it is editable again.
TEST_F(ConversationPresenterTest, ThePartnersPresenceLocksAndUnlocksTheInput)
{
    OtherPerson alice(Server(), kAlice);
    Peer bob(Server(), kBob);
    auto session = alice.Engine().GetSessions().GetOrCreate(kBob);
    FakeConversationTab tab;
    ConversationPresenter presenter(alice.Engine(), session, tab);
    tab.input = "hello";
    presenter.SendInput();
    ASSERT_TRUE(bob.WaitTexts(1));
    ASSERT_TRUE(session->HasLiveConnection());

    presenter.OnPartnerStatusChanged("OFF");
    EXPECT_FALSE(tab.editable);
    EXPECT_FALSE(session->HasLiveConnection());
    presenter.OnPartnerStatusChanged("NLN");
    EXPECT_TRUE(tab.editable);
}

// "Change Font" starts the chooser at the font typed text takes; a
// cancelled choice changes nothing; a chosen font is used and kept for the
// account. "Send File" asks for a file; a cancelled choice offers nothing.
TEST_F(ConversationPresenterTest, TheChoosersAnswersAreUsedAndKept)
{
    OtherPerson alice(Server(), kAlice);
    AccountSettings& settings = *alice.Engine().GetAccountSettings();
    const FontSpec storedFont = settings.GetFont();
    const TextColour storedColour = settings.GetTextColour();
    FakeConversationTab tab;
    ConversationPresenter presenter(alice.Engine(), alice.Engine().GetSessions().GetOrCreate(kBob), tab);

    FontSpec current;
    current.pointSize = 11;
    presenter.ChangeFont(current, TextColour{1, 2, 3});
    EXPECT_EQ(tab.fontStart, current);
    EXPECT_EQ(tab.fontsUsed, 0);
    EXPECT_EQ(settings.GetFont(), storedFont);

    tab.fontAnswer = true;
    tab.chosenFont.pointSize = 15;
    tab.chosenFont.weight = FontSpec::WeightBold;
    tab.chosenColour = TextColour{200, 30, 40};
    presenter.ChangeFont(current, TextColour{1, 2, 3});
    EXPECT_EQ(tab.fontsUsed, 1);
    EXPECT_EQ(tab.usedFont, tab.chosenFont);
    EXPECT_EQ(tab.usedColour, tab.chosenColour);
    EXPECT_EQ(settings.GetFont(), tab.chosenFont);
    EXPECT_EQ(settings.GetTextColour(), tab.chosenColour);
    settings.SetFont(storedFont);
    settings.SetTextColour(storedColour);

    presenter.SendFile();
    EXPECT_EQ(tab.fileAsked, 1);
}

// The emoticon chooser: the chosen one's shortcut goes into the input at
// the caret, after a space where it would join a word; a cancelled choice
// and a read-only input write nothing.
TEST_F(ConversationPresenterTest, TheEmoticonChooserWritesTheShortcutAtTheCaret)
{
    OtherPerson alice(Server(), kAlice);
    FakeConversationTab tab;
    ConversationPresenter presenter(alice.Engine(), alice.Engine().GetSessions().GetOrCreate(kBob), tab);
    auto index = [](const char* name) {
        for (size_t i = 0; i < Emoticons().size(); ++i)
            if (wxString(Emoticons()[i].name) == name)
                return static_cast<int>(i);
        return -1;
    };
    struct Case
    {
        const char* before; // UTF-8
        int chosen;
        bool editable;
        const char* after;
    };
    const Case cases[] = {
        {"", index("smile"), true, ":)"},
        {"ok", index("smile"), true, "ok:)"},
        {"ok", index("thumbs_up"), true, "ok (Y)"},
        {"ok ", index("thumbs_up"), true, "ok (Y)"},
        {"\xe5\xa5\xbd", index("heart"), true, "\xe5\xa5\xbd(L)"},
        {"ok", -1, true, "ok"},
        {"ok", index("smile"), false, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        tab.input = wxString::FromUTF8(c.before);
        tab.editable = c.editable;
        tab.chosenEmoticon = c.chosen;
        const int asked = tab.emoticonAsked;
        presenter.InsertEmoticon();
        EXPECT_EQ(tab.input, wxString::FromUTF8(c.after));
        EXPECT_EQ(tab.emoticonAsked, asked + (c.editable ? 1 : 0));
    }
}

namespace {

// What the transfer window answers about moving files, and what it was
// asked to cancel.
struct FakeTransfers : ConversationTransfers
{
    bool HasActiveTransfers(const MsnSession& session) const override { return moving.count(&session) > 0; }
    bool HasAnyActiveTransfer() const override { return !moving.empty(); }
    bool HasActiveTransfersExcept(const MsnSession& session) const override
    {
        return moving.size() > moving.count(&session);
    }
    void CancelTransfers(const MsnSession& session) override { cancelled.push_back("one " + session.FirstParticipant()); }
    void CancelAllTransfers() override { cancelled.push_back("all"); }
    void CancelTransfersExcept(const MsnSession& session) override
    {
        cancelled.push_back("except " + session.FirstParticipant());
    }
    std::set<const MsnSession*> moving;
    std::vector<wxString> cancelled;
};

struct FakeNotebook : ConversationTabsView
{
    CloseAnswer AskCloseWhileTransferring() override
    {
        ++asked;
        return answer;
    }
    size_t CountTabs() const override { return tabs; }
    int CurrentTab() const override { return current; }
    void SelectTab(size_t index) override { current = static_cast<int>(index); }
    void CloseTabAt(size_t index) override { closed.push_back(index); }

    CloseAnswer answer = CloseAnswer::KeepOpen;
    int asked = 0;
    size_t tabs = 0;
    int current = -1;
    std::vector<size_t> closed;
};

} // namespace

// Closing tabs asks only while their files move: keeping them open closes
// nothing; yes cancels those files first; a dismissed question closes
// without cancelling. The conversations of the tabs that go leave the
// engine; closing the page asks nothing.
TEST(ConversationTabsPresenter, ClosingAsksOnlyWhileFilesMove)
{
    using Answer = ConversationTabsView::CloseAnswer;
    struct Case
    {
        const char* name;
        bool moving;
        Answer answer;
        int asked;
        bool closed;
        std::vector<wxString> cancelled;
    };
    const std::vector<Case> cases = {
        {"nothing moving", false, Answer::KeepOpen, 0, true, {}},
        {"kept open", true, Answer::KeepOpen, 1, false, {}},
        {"cancel and close", true, Answer::CancelFilesAndClose, 1, true, {"one bob@example.com"}},
        {"dismissed", true, Answer::CloseAnyway, 1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MsnMessenger engine;
        FakeConversationTab bobView, carolView;
        ConversationPresenter bob(engine, engine.GetSessions().GetOrCreate(kBob), bobView);
        ConversationPresenter carol(engine, engine.GetSessions().GetOrCreate("carol@example.com"), carolView);
        FakeTransfers transfers;
        if (c.moving)
            transfers.moving.insert(&bob.GetSession());
        FakeNotebook notebook;
        notebook.answer = c.answer;
        ConversationTabsPresenter tabs(notebook);
        tabs.SetTransfers(&transfers);

        EXPECT_EQ(tabs.CloseTab(bob), c.closed);
        EXPECT_EQ(notebook.asked, c.asked);
        EXPECT_EQ(transfers.cancelled, c.cancelled);
        EXPECT_EQ(engine.GetSessions().FindSingleWith(kBob) == nullptr, c.closed);
        EXPECT_NE(engine.GetSessions().FindSingleWith("carol@example.com"), nullptr);

        // "Close Others" from Carol's tab asks about Bob's file the same way.
        if (!c.closed) {
            notebook.answer = Answer::CancelFilesAndClose;
            EXPECT_TRUE(tabs.CloseOthers(carol, {&bob, &carol}));
            EXPECT_EQ(transfers.cancelled, std::vector<wxString>{"except carol@example.com"});
            EXPECT_EQ(engine.GetSessions().FindSingleWith(kBob), nullptr);
            EXPECT_NE(engine.GetSessions().FindSingleWith("carol@example.com"), nullptr);
        }
        const int askedBefore = notebook.asked;
        tabs.CloseWithoutAsking({&carol});
        EXPECT_EQ(notebook.asked, askedBefore);
        EXPECT_TRUE(engine.GetSessions().IsEmpty());
    }

    // "Close All" asks once for all the files.
    MsnMessenger engine;
    FakeConversationTab bobView;
    ConversationPresenter bob(engine, engine.GetSessions().GetOrCreate(kBob), bobView);
    FakeTransfers transfers;
    transfers.moving.insert(&bob.GetSession());
    FakeNotebook notebook;
    ConversationTabsPresenter tabs(notebook);
    tabs.SetTransfers(&transfers);
    EXPECT_FALSE(tabs.CloseAll({&bob}));
    notebook.answer = Answer::CancelFilesAndClose;
    EXPECT_TRUE(tabs.CloseAll({&bob}));
    EXPECT_EQ(notebook.asked, 2);
    EXPECT_EQ(transfers.cancelled, std::vector<wxString>{"all"});
    EXPECT_TRUE(engine.GetSessions().IsEmpty());
}

// The tabs' keys from the third of four tabs: Ctrl+W closes it (the
// notebook asks as its menu's Close does), Ctrl+PgUp/PgDn and
// Ctrl+Tab/Ctrl+Shift+Tab go round the ends, Alt+N goes to tab N when there
// is one; other keys, and any key without tabs, are left to the controls.
TEST(ConversationTabsPresenter, KeysSwitchAndCloseTabs)
{
    struct Case
    {
        const char* name;
        int key;
        bool shift, control, alt;
        bool handled;
        int selected;        // the tab in front afterwards
        int closed;          // the tab closed, or -1
    };
    const std::vector<Case> cases = {
        {"Ctrl+W", 'W', false, true, false, true, 2, 2},
        {"Ctrl+PgDn", WXK_PAGEDOWN, false, true, false, true, 3, -1},
        {"Ctrl+PgUp", WXK_PAGEUP, false, true, false, true, 1, -1},
        {"Ctrl+Tab", WXK_TAB, false, true, false, true, 3, -1},
        {"Ctrl+Shift+Tab", WXK_TAB, true, true, false, true, 1, -1},
        {"Alt+1", '1', false, false, true, true, 0, -1},
        {"Alt+4", '4', false, false, true, true, 3, -1},
        {"Alt+5, no such tab", '5', false, false, true, false, 2, -1},
        {"Tab alone", WXK_TAB, false, false, false, false, 2, -1},
        {"W alone", 'W', false, false, false, false, 2, -1},
        {"Ctrl+Alt+PgDn", WXK_PAGEDOWN, false, true, true, false, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNotebook notebook;
        notebook.tabs = 4;
        notebook.current = 2;
        ConversationTabsPresenter tabs(notebook);
        EXPECT_EQ(tabs.OnKey(c.key, c.shift, c.control, c.alt), c.handled);
        EXPECT_EQ(notebook.current, c.selected);
        EXPECT_EQ(notebook.closed, c.closed < 0 ? std::vector<size_t>{} : std::vector<size_t>{size_t(c.closed)});
    }

    // Round the ends, and nothing without tabs.
    FakeNotebook notebook;
    ConversationTabsPresenter tabs(notebook);
    EXPECT_FALSE(tabs.OnKey('W', false, true, false));
    notebook.tabs = 3;
    notebook.current = 2;
    EXPECT_TRUE(tabs.OnKey(WXK_PAGEDOWN, false, true, false));
    EXPECT_EQ(notebook.current, 0);
    EXPECT_TRUE(tabs.OnKey(WXK_PAGEUP, false, true, false));
    EXPECT_EQ(notebook.current, 2);
}
