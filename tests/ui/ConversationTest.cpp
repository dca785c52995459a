// Conversation tabs in the real window against the local test server, with
// other people signed in by the test on the other side: what Enter sends
// and what the peer receives, the byte limit, refused messages, incoming
// lines on background and closed tabs, the partner going offline, the
// transcript layout options, the font, hostile text, the tab menu and the
// question before closing a tab whose file is still moving.
#include "ConversationSupport.h"
#include "MainWindowSupport.h"

#include "app/GuiTestSupport.h"

#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/PresenceStatus.h"
#include "engine/TransferSnapshot.h"
#include "settings/AccountSettings.h"
#include "settings/GlobalSettings.h"
#include "ui/conversations/ConversationLogic.h"
#include "ui/conversations/ConversationTransfers.h"
#include "ui/conversations/EmoticonChooser.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"
#include "ui/conversations/TextStyle.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerNotebook.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/mainwindow/MessengerPanelLogic.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/ffile.h>
#include <wx/menu.h>
#include <wx/regex.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <set>

using namespace mainwindowtest;
using namespace conversationtest;

namespace {

using Conversation = ConversationSuite;

wxString Repeat(const wxString& piece, size_t count)
{
    wxString out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Style of the transcript character at the first occurrence of `text`.
// How the transcript shows a character: colour, weight, size.
struct Shown
{
    wxColour colour;
    bool bold = false;
    int size = 0;
};

Shown LookAt(SessionPanel& tab, long at)
{
    const RunLook* look = tab.GetViewer()->GetLookAt(at);
    EXPECT_TRUE(look) << "no text at " << at;
    if (!look)
        return Shown();
    return Shown{wxColour(look->red, look->green, look->blue), look->bold, look->pointSize};
}

// The look of the transcript character at the first occurrence of `text`.
Shown StyleOf(SessionPanel& tab, const wxString& text)
{
    const int at = Transcript(tab).Find(text);
    EXPECT_NE(at, wxNOT_FOUND) << text;
    return at == wxNOT_FOUND ? Shown() : LookAt(tab, at);
}

int TabImage(SessionNotebook& notebook, SessionPanel* tab)
{
    return notebook.GetPageImage(static_cast<size_t>(notebook.FindPageIndex(tab)));
}

} // namespace

TEST_F(Conversation, EnterSendsWhatThePeerReceivesAndShiftEnterBreaksTheLine)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    SessionPanel* tab = page->OpenConversation(kBob);
    ASSERT_TRUE(tab);
    EXPECT_EQ(page->GetConversationNotebook()->GetCurrentTab(), tab);
    EXPECT_EQ(page->GetConversationNotebook()->GetPageText(0), "Bob");
    SessionEditor* editor = tab->GetEditor();

    struct Case
    {
        wxString typed;
        wxString received;
        wxString shown;
    };
    const Case cases[] = {
        {"  hello there  ", "hello there", " Alice says:  hello there"},
        {"\nfirst line\nsecond line\n\n", "first line\r\nsecond line", " Alice says:  first line\nsecond line"},
        {wxString::FromUTF8("你好，世界！"), wxString::FromUTF8("你好，世界！"),
         wxString::FromUTF8(" Alice says:  你好，世界！")},
    };
    size_t received = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received.ToStdString(wxConvUTF8));
        Send(*tab, c.typed);
        // Shown at once and the input emptied.
        EXPECT_TRUE(Transcript(*tab).EndsWith(c.shown)) << Transcript(*tab);
        EXPECT_EQ(editor->GetValue(), "");
        ASSERT_TRUE(bob.WaitTexts(++received));
        EXPECT_EQ(bob.texts.back(), c.received);
    }
    // The first entry starts the transcript without an empty line.
    EXPECT_TRUE(Transcript(*tab).StartsWith(" Alice says:  hello there"));

    // White space only: nothing sent, the input as it was.
    const wxString before = Transcript(*tab);
    Send(*tab, "   \n  \n");
    EXPECT_EQ(editor->GetValue(), "   \n  \n");
    EXPECT_EQ(Transcript(*tab), before);

    // Shift+Enter starts a new line in the input; Enter then sends both.
    Type(editor, "one");
    editor->SetInsertionPointEnd();
    PressKey(editor, WXK_RETURN, true);
    EXPECT_EQ(editor->GetValue(), "one\n");
    editor->WriteText("two");
    PressKey(editor, WXK_RETURN);
    ASSERT_TRUE(bob.WaitTexts(++received));
    EXPECT_EQ(bob.texts.back(), "one\r\ntwo");
    EXPECT_EQ(bob.texts.size(), received);

    // The peer answers: both sides' lines in order, in the peer's label.
    bob.lastSession->SendText("got it");
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith(" Bob says:  got it"); })) << Transcript(*tab);
}

// The language changes back and forth while lines flow both ways: every
// line arrives, in order, and the process environment and C library locale
// that the connection threads read stay untouched.
TEST_F(Conversation, ALanguageSwitchWhileLinesFlowLosesNothing)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    SessionPanel* tab = page->OpenConversation(kBob);
    ASSERT_TRUE(tab);
    auto fromBob = bob.Engine().GetSessions().GetOrCreate(kAlice);
    fromBob->SendText("hello");
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith("hello"); })) << Transcript(*tab);
    const wxString environmentLanguage = std::getenv("LANGUAGE");
    const wxString cLocale = std::setlocale(LC_ALL, nullptr);

    constexpr int kRounds = 10;
    constexpr int kLinesPerRound = 20;
    for (int round = 0; round < kRounds; ++round) {
        for (int line = 0; line < kLinesPerRound; ++line)
            fromBob->SendText(wxString::Format("bob %d.%d", round, line));
        Send(*tab, wxString::Format("alice %d", round));
        ChooseMenu(window.Frame(), round % 2 == 0 ? MainFrameIds::Get().chinese : MainFrameIds::Get().english);
        guitest::PumpEvents(5);
        EXPECT_EQ(wxString(std::getenv("LANGUAGE")), environmentLanguage);
        EXPECT_EQ(wxString(std::setlocale(LC_ALL, nullptr)), cLocale);
    }
    EXPECT_EQ(GlobalSettings::Get()->GetLanguage(), GlobalSettings::LanguageEnglish);

    ASSERT_TRUE(bob.WaitTexts(kRounds));
    for (int round = 0; round < kRounds; ++round)
        EXPECT_EQ(bob.texts[static_cast<size_t>(round)], wxString::Format("alice %d", round));
    const wxString last = wxString::Format("bob %d.%d", kRounds - 1, kLinesPerRound - 1);
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).Contains(last); })) << Transcript(*tab);
    const wxString transcript = Transcript(*tab) + "\n";
    size_t from = 0;
    for (int round = 0; round < kRounds; ++round)
        for (int line = 0; line < kLinesPerRound; ++line) {
            const size_t at = transcript.find(wxString::Format("bob %d.%d\n", round, line), from);
            ASSERT_NE(at, wxString::npos) << "missing or out of order: " << round << "." << line;
            from = at;
        }
}

TEST_F(Conversation, TheByteLimitRefusesLongTextAndKeepsIt)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    SessionPanel* tab = page->OpenConversation(kBob);
    const wxString two = wxString::FromUTF8("\xc3\xa9");
    const wxString three = wxString::FromUTF8("中");

    struct Case
    {
        const char* what;
        wxString text;
        bool accepted;
    };
    // The headers of a message share the switchboard's 1664 bytes with its
    // text, so a line of 1664 bytes is refused as well.
    const size_t most = tab->GetSession().MaxTextBytes();
    ASSERT_LT(most, 1664u);
    const Case cases[] = {
        {"1665 bytes of two-byte text", Repeat(two, 832) + "x", false},
        {"1665 bytes of Chinese", Repeat(three, 555), false},
        {"1666 ASCII with line breaks sent as CR LF", wxString('x', 832) + "\n" + wxString('x', 832), false},
        {"1664 bytes of two-byte text", Repeat(two, 832), false},
        {"one byte more than fits, Chinese and ASCII", Repeat(three, most / 3) + wxString('b', most % 3 + 1), false},
        {"as much as fits, Chinese and ASCII", Repeat(three, most / 3) + wxString('a', most % 3), true},
        {"long text that fits", Repeat(three, 450), true},
    };
    size_t received = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogAnswers answers;
        const wxString before = Transcript(*tab);
        Send(*tab, c.text);
        if (!c.accepted) {
            // No box: a note in the conversation says by how much, and the
            // text stays in the input.
            EXPECT_TRUE(answers.messages.empty());
            EXPECT_EQ(tab->GetEditor()->GetValue(), c.text);
            const wxString note = conversation::TooLongNote(
                conversation::PrepareOutgoing(c.text, most).excessCharacters);
            EXPECT_TRUE(Transcript(*tab).StartsWith(before)) << Transcript(*tab);
            EXPECT_TRUE(Transcript(*tab).Contains(note)) << Transcript(*tab);
            EXPECT_TRUE(note.Contains(" too long to send")) << note;
            continue;
        }
        EXPECT_TRUE(answers.messages.empty());
        EXPECT_EQ(tab->GetEditor()->GetValue(), "");
        EXPECT_TRUE(Transcript(*tab).EndsWith(" Alice says:  " + c.text));
        // It goes through intact.
        ASSERT_TRUE(bob.WaitTexts(++received));
        EXPECT_EQ(bob.texts.back(), c.text);
    }
    EXPECT_FALSE(Transcript(*tab).Contains("could not be sent"));
}

TEST_F(Conversation, ARefusedMessageIsFollowedByItsFailureEntryInRed)
{
    Window window;
    MessengerPanel* page = SignIn(window, kErin);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    SessionPanel* tab = page->OpenConversation(kBob);
    Send(*tab, "will be refused");
    const wxString expected =
        " Erin says:  will be refused\n\nThis message could not be sent:\nwill be refused\n";
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab) == expected; })) << Transcript(*tab);
    // Heading and refused text in red bold; the own line as it was.
    for (size_t at : {expected.find("This message could"), expected.rfind("will be refused")}) {
        const Shown failure = LookAt(*tab, static_cast<long>(at));
        EXPECT_EQ(failure.colour, *wxRED);
        EXPECT_TRUE(failure.bold);
    }
    EXPECT_EQ(StyleOf(*tab, "will be").colour, *wxBLACK);
}

// Signed out, the page's tabs show nobody online, and a line typed and
// sent with Enter stays in the input while the transcript says why.
TEST_F(Conversation, ASignedOutPageShowsItsPartnersOfflineAndKeepsWhatIsTyped)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    SessionNotebook& notebook = *page->GetConversationNotebook();
    Peer bob(Server(), kBob);
    SessionPanel* tab = page->OpenConversation(kBob);
    ASSERT_TRUE(PumpUntil([&] { return TabImage(notebook, tab) == PresenceStatus::IconOnline; }));

    page->SignOut();
    EXPECT_EQ(TabImage(notebook, tab), PresenceStatus::IconOffline);
    Send(*tab, "still there?");
    EXPECT_EQ(tab->GetEditor()->GetValue(), "still there?");
    EXPECT_TRUE(Transcript(*tab).Contains(conversation::SignedOutNote())) << Transcript(*tab);
    EXPECT_FALSE(Transcript(*tab).Contains("says:"));
}

TEST_F(Conversation, IncomingLinesMarkBackgroundTabsAndReopenClosedOnes)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    SessionNotebook& notebook = *page->GetConversationNotebook();
    Peer bob(Server(), kBob);
    Peer carol(Server(), kCarol);
    SessionPanel* bobTab = page->OpenConversation(kBob);
    ASSERT_TRUE(PumpUntil([&] { return TabImage(notebook, bobTab) == PresenceStatus::IconOnline; }));

    // Carol writes first: a new tab after the current one, not selected,
    // marked; Bob's tab stays in front with its own icon.
    auto fromCarol = carol.Engine().GetSessions().GetOrCreate(kAlice);
    fromCarol->SendText("are you there?");
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageCount() == 2; }));
    SessionPanel* carolTab = notebook.GetTab(1);
    EXPECT_EQ(notebook.GetPageText(1), "Carol");
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*carolTab).EndsWith("Carol says:  are you there?"); }));
    EXPECT_EQ(notebook.GetCurrentTab(), bobTab);
    EXPECT_EQ(TabImage(notebook, carolTab), PresenceStatus::IconMessage);
    EXPECT_EQ(TabImage(notebook, bobTab), PresenceStatus::IconOnline);

    // A line on the tab in front leaves its icon.
    bob.Engine().GetSessions().GetOrCreate(kAlice)->SendText("in front");
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*bobTab).EndsWith("in front"); }));
    EXPECT_EQ(TabImage(notebook, bobTab), PresenceStatus::IconOnline);

    // Looking at Carol's tab shows her status again.
    notebook.SetSelection(1);
    EXPECT_EQ(TabImage(notebook, carolTab), PresenceStatus::IconOnline);

    // Typing in a connected conversation tells the other side.
    ASSERT_TRUE(WaitReady(*carolTab));
    Type(carolTab->GetEditor(), "typing a reply");
    ASSERT_TRUE(PumpUntil([&] { return !carol.typing.empty(); }));
    EXPECT_EQ(carol.typing.front(), kAlice);

    // Closing the tab ends the conversation; her next line opens a tab again.
    const size_t sessions = page->GetEngine().GetSessions().GetCount();
    notebook.ClosePage(1);
    EXPECT_EQ(notebook.GetPageCount(), 1u);
    EXPECT_EQ(page->GetEngine().GetSessions().GetCount(), sessions - 1);
    ASSERT_TRUE(PumpUntil([&] { return fromCarol->GetState() != SessionState::Ready; }));
    fromCarol->SendText("hello again");
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageCount() == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*notebook.GetTab(1)).EndsWith("Carol says:  hello again"); }))
        << Transcript(*notebook.GetTab(1));
}

TEST_F(Conversation, PartnerOfflineMakesTheInputReadOnlyUntilBack)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    SessionNotebook& notebook = *page->GetConversationNotebook();
    auto bob = std::make_unique<Peer>(Server(), kBob);
    SessionPanel* tab = page->OpenConversation(kBob);
    SessionEditor* editor = tab->GetEditor();
    ASSERT_TRUE(PumpUntil([&] { return TabImage(notebook, tab) == PresenceStatus::IconOnline; }));
    EXPECT_TRUE(editor->IsEditable());

    bob.reset();
    ASSERT_TRUE(PumpUntil([&] { return !editor->IsEditable(); }));
    EXPECT_EQ(TabImage(notebook, tab), PresenceStatus::IconOffline);
    // Keys are swallowed: Enter sends nothing.
    editor->ChangeValue("kept");
    const wxString before = Transcript(*tab);
    PressKey(editor, WXK_RETURN);
    EXPECT_EQ(Transcript(*tab), before);
    EXPECT_EQ(editor->GetValue(), "kept");

    bob = std::make_unique<Peer>(Server(), kBob);
    ASSERT_TRUE(PumpUntil([&] { return editor->IsEditable(); }));
    EXPECT_EQ(TabImage(notebook, tab), PresenceStatus::IconOnline);
    PressKey(editor, WXK_RETURN);
    ASSERT_TRUE(bob->WaitTexts(1));
    EXPECT_EQ(bob->texts.back(), "kept");
}

TEST_F(Conversation, TranscriptLineLayoutFollowsTheOptions)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    SessionPanel* tab = page->OpenConversation(kBob);
    AccountSettings* settings = page->GetEngine().GetAccountSettings();
    ASSERT_TRUE(settings);

    struct Case
    {
        bool timeStamp;
        bool newLine;
        const char* pattern; // the last entry
    };
    const Case cases[] = {
        {false, false, "\n Bob says:  line 0$"},
        {true, false, "\n\\[[0-9]{2}:[0-9]{2}\\] Bob says:  line 1$"},
        {false, true, "\n Bob says: \n line 2$"},
        {true, true, "\n\\[[0-9]{2}:[0-9]{2}\\] Bob says: \n line 3$"},
    };
    Send(*tab, "start");
    ASSERT_TRUE(bob.WaitTexts(1));
    auto conversation = bob.lastSession;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        settings->SetShowTimeStamp(c.timeStamp);
        settings->SetShowNewLine(c.newLine);
        const wxString text = wxString::Format("line %d", index++);
        conversation->SendText(text);
        ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith(text); }));
        wxRegEx pattern(c.pattern, wxRE_EXTENDED);
        ASSERT_TRUE(pattern.IsValid());
        EXPECT_TRUE(pattern.Matches(Transcript(*tab))) << Transcript(*tab);
        // The header is grey; the text keeps the sender's colour.
        EXPECT_EQ(StyleOf(*tab, text).colour, *wxBLACK);
        EXPECT_EQ(StyleOf(*tab, "Bob says").colour, wxColour(128, 128, 128));
    }
    settings->SetShowTimeStamp(false);
    settings->SetShowNewLine(false);
}

TEST_F(Conversation, ChangedFontAppliesToTheInputAndLaterOwnLines)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    SessionPanel* tab = page->OpenConversation(kBob);
    SessionEditor* editor = tab->GetEditor();
    ASSERT_TRUE(PumpUntil([&] { return tab->GetSession().CanInviteDirectly(); }));

    // The input's menu: every item there, font, file and nudge only when
    // the partner can be reached.
    std::unique_ptr<wxMenu> menu(editor->CreateContextMenu());
    std::vector<wxString> labels;
    for (wxMenuItem* item : menu->GetMenuItems())
        labels.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
    EXPECT_EQ(labels, (std::vector<wxString>{"Select All", "Copy", "Cut", "Paste", "-", L"Change Font\u2026",
                                             L"Insert Emoticon\u2026", "-", L"Send File\u2026", "Send a Nudge"}));
    EXPECT_TRUE(menu->IsEnabled(SessionEditor::IdChangeFont()));
    EXPECT_TRUE(menu->IsEnabled(SessionEditor::IdSendFile()));
    EXPECT_TRUE(menu->IsEnabled(SessionEditor::IdSendNudge()));

    Type(editor, "already typed");
    // The font as the chooser gives it (asking for it:
    // ConversationPresenterTest).
    const wxColour chosenColour(200, 30, 40);
    FontSpec chosen = MakeFontSpec(editor->GetCurrentStyle().GetFont());
    chosen.pointSize = 15;
    chosen.weight = FontSpec::WeightBold;
    chosen.style = FontSpec::StyleItalic;
    tab->GetPresenter().UseFont(chosen, MakeTextColour(chosenColour));

    // The whole input takes it.
    for (long position : {0L, editor->GetLastPosition() - 1}) {
        wxTextAttr style;
        ASSERT_TRUE(editor->GetStyle(position, style));
        EXPECT_EQ(style.GetTextColour(), chosenColour);
        EXPECT_EQ(style.GetFont().GetPointSize(), 15);
        EXPECT_EQ(style.GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    }
    // Stored for the account, and used for own lines from now on.
    AccountSettings* settings = page->GetEngine().GetAccountSettings();
    EXPECT_EQ(settings->GetTextColour(), (TextColour{200, 30, 40}));
    EXPECT_EQ(settings->GetFont().pointSize, 15);
    EXPECT_EQ(settings->GetFont().weight, FontSpec::WeightBold);
    EXPECT_EQ(settings->GetFont().style, FontSpec::StyleItalic);
    PressKey(editor, WXK_RETURN);
    const Shown own = StyleOf(*tab, "already typed");
    EXPECT_EQ(own.colour, chosenColour);
    EXPECT_EQ(own.size, 15);
    EXPECT_TRUE(own.bold);
    ASSERT_TRUE(bob.WaitTexts(1));
    EXPECT_EQ(bob.texts.back(), "already typed");
}

namespace {

// The pictures of the newest transcript entry, by the text they copy as.
std::vector<wxString> NewestPictures(SessionPanel& tab)
{
    std::vector<wxString> pictures;
    const TranscriptModel& model = tab.GetViewer()->GetPresenter().GetModel();
    if (!model.Empty())
        for (const TranscriptRun& run : model.At(model.Size() - 1).GetRuns())
            if (run.picture)
                pictures.push_back(run.picture->GetText());
    return pictures;
}

// Presses the tab's emoticon button and, in the chooser it opens, the
// button of `name` (Escape when there is none).
void ChooseEmoticon(SessionPanel& tab, const wxString& name)
{
    wxTheApp->CallAfter([name] {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* chooser = dynamic_cast<EmoticonChooser*>(top);
            if (!chooser || !chooser->IsModal())
                continue;
            for (wxBitmapButton* button : chooser->GetButtons()) {
                if (button->GetName() == name) {
                    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                    click.SetEventObject(button);
                    button->GetEventHandler()->ProcessEvent(click);
                    return;
                }
            }
            chooser->EndModal(wxID_CANCEL);
        }
    });
    wxCommandEvent press(wxEVT_BUTTON, tab.GetEmoticonButton()->GetId());
    press.SetEventObject(tab.GetEmoticonButton());
    tab.GetEmoticonButton()->GetEventHandler()->ProcessEvent(press);
}

} // namespace

// The emoticon button beside the input box: reached by the keyboard, with
// a tooltip; its chooser writes the shortcut at the caret; the peer gets
// the text as typed; both directions show pictures, and with
// "showEmoticons" off the text stays text.
TEST_F(Conversation, EmoticonsFromTheChooserAndThePeerShowAsPictures)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    SessionPanel* tab = page->OpenConversation(kBob);
    ASSERT_TRUE(tab);
    wxBitmapButton* button = tab->GetEmoticonButton();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->IsShownOnScreen());
    EXPECT_TRUE(button->CanAcceptFocusFromKeyboard());
    EXPECT_EQ(button->GetToolTipText(), "Insert an emoticon");
    // Once the tab is laid out, at least its best size.
    ASSERT_TRUE(LoopUntil([&] { return button->GetSize().GetWidth() > 0; }));
    EXPECT_GE(button->GetSize().GetWidth(), button->GetBestSize().GetWidth());
    EXPECT_GE(button->GetSize().GetHeight(), button->GetBestSize().GetHeight());

    SessionEditor* editor = tab->GetEditor();
    Type(editor, "great");
    editor->SetInsertionPointEnd();
    ChooseEmoticon(*tab, "thumbs_up");
    EXPECT_EQ(editor->GetValue(), "great (Y)");
    ChooseEmoticon(*tab, "no such emoticon");
    EXPECT_EQ(editor->GetValue(), "great (Y)");
    PressKey(editor, WXK_RETURN);
    ASSERT_TRUE(bob.WaitTexts(1));
    EXPECT_EQ(bob.texts.back(), "great (Y)");
    EXPECT_EQ(NewestPictures(*tab), std::vector<wxString>{"(Y)"});

    bob.lastSession->SendText(wxString::FromUTF8("\xe5\xa5\xbd:) :Pattern <3"));
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith("<3") || NewestPictures(*tab).size() == 2; }));
    EXPECT_EQ(NewestPictures(*tab), (std::vector<wxString>{":)", "<3"}));

    AccountSettings* settings = page->GetEngine().GetAccountSettings();
    settings->SetShowEmoticons(false);
    bob.lastSession->SendText("as text :)");
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith("as text :)"); })) << Transcript(*tab);
    EXPECT_TRUE(NewestPictures(*tab).empty());
    settings->SetShowEmoticons(true);
}

TEST_F(Conversation, HostileTextIsShownAsText)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    SessionPanel* tab = page->OpenConversation(kBob);
    Send(*tab, "hello");
    ASSERT_TRUE(bob.WaitTexts(1));
    auto conversation = bob.lastSession;

    struct Case
    {
        const char* what;
        wxString sent;
        wxString shown;
    };
    const Case cases[] = {
        {"control characters", wxString("bell\x07 escape\x1b[1m back\x08space"), "bell escape[1m backspace"},
        {"direction override", wxString("abc") + wxUniChar(0x202E) + "def", "abcdef"},
        {"RTF", "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Courier;}}\\f0\\fs60 {\\b big}\\par}",
         "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Courier;}}\\f0\\fs60 {\\b big}\\par}"},
        {"markup", "<b>bold</b><font size=7 color=red>x</font><img src=x>", "<b>bold</b><font size=7 color=red>x</font><img src=x>"},
        {"line breaks", "one\r\ntwo\rthree", "one\ntwo\nthree"},
        {"direction isolates", wxString("a") + wxUniChar(0x2067) + "b" + wxUniChar(0x2069) + "c", "abc"},
        {"right-to-left text", wxString::FromUTF8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85"),
         wxString::FromUTF8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85")},
        {"Chinese and outside the BMP", wxString::FromUTF8("\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80 \xf0\x9d\x84\x9e"),
         wxString::FromUTF8("\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80 \xf0\x9d\x84\x9e")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        conversation->SendText(c.sent);
        ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith(" Bob says:  " + c.shown); }))
            << Transcript(*tab).Right(200);
        EXPECT_EQ(StyleOf(*tab, c.shown).colour, *wxBLACK);
    }

    // The longest word that fits a message, and a 1664-byte and a
    // 50,000-byte one put in directly, wrap inside the transcript.
    const wxString word('w', 1500);
    conversation->SendText(word);
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith(word); }));
    tab->AppendMessage(kBob, wxString('v', 1664), *wxNORMAL_FONT, *wxBLACK);
    const wxString huge = Repeat(wxString::FromUTF8("\xe5\xad\x97") + "x", 12500);
    tab->AppendMessage(kBob, huge, *wxNORMAL_FONT, *wxBLACK);
    RunEventLoop(300);
    SessionViewer* viewer = tab->GetViewer();
    const long last = static_cast<long>(Transcript(*tab).length()) - 1;
    for (long at : {static_cast<long>(Transcript(*tab).rfind(word)), static_cast<long>(Transcript(*tab).rfind("vvv")),
                    last}) {
        EXPECT_GT(viewer->GetLineCountAt(at), 3u) << at;
    }
    EXPECT_GT(viewer->GetLineCountAt(last), 100u);
    EXPECT_LE(viewer->GetWidestLine(), viewer->GetClientSize().GetWidth());

    // The next line still has its usual header.
    conversation->SendText("after");
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith("\n Bob says:  after"); }));
    EXPECT_EQ(StyleOf(*tab, "Bob says:  after").colour, wxColour(128, 128, 128));
}

namespace {

// A stand-in for the account's transfer window: the transfers of each
// conversation as the page reported them.
class Transfers : public ConversationTransfers
{
public:
    using Records = std::vector<std::shared_ptr<const TransferSnapshot>>;
    std::map<const MsnSession*, Records> records;
    int cancelled = 0;

    // One of the conversation's transfers is still unfinished.
    static bool Active(const MsnSession* session, const Records& list)
    {
        for (const auto& record : list)
            if (session->FindTransfer(record->id))
                return true;
        return false;
    }
    bool HasActiveTransfers(const MsnSession& session) const override
    {
        auto found = records.find(&session);
        return found != records.end() && Active(found->first, found->second);
    }
    bool HasAnyActiveTransfer() const override
    {
        for (const auto& entry : records)
            if (Active(entry.first, entry.second))
                return true;
        return false;
    }
    bool HasActiveTransfersExcept(const MsnSession& session) const override
    {
        for (const auto& entry : records)
            if (entry.first != &session && Active(entry.first, entry.second))
                return true;
        return false;
    }
    void Cancel(const MsnSession* session)
    {
        for (auto& record : records[session]) {
            ++cancelled;
            const_cast<MsnSession*>(session)->CancelTransfer(record->id);
        }
    }
    void CancelTransfers(const MsnSession& session) override { Cancel(&session); }
    void CancelAllTransfers() override
    {
        for (auto& entry : records)
            Cancel(entry.first);
    }
    void CancelTransfersExcept(const MsnSession& session) override
    {
        for (auto& entry : records)
            if (entry.first != &session)
                Cancel(entry.first);
    }
};

wxString WriteFile(const wxString& name, size_t size)
{
    const wxString path = wxFileName::GetTempDir() + "/" + name;
    wxFFile file(path, "wb");
    file.Write(std::string(size, 'z').data(), size);
    return path;
}

} // namespace

TEST_F(Conversation, FileNotesAndTheQuestionBeforeClosingAMovingFile)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    SessionNotebook& notebook = *page->GetConversationNotebook();
    Transfers transfers;
    notebook.SetTransfers(&transfers);
    page->Bind(EVT_MSN_FILE_INVITE_SENT, [&](MsnEvent& event) {
        event.Skip();
        transfers.records[event.GetSession().get()].push_back(event.GetTransfer());
    });
    Peer bob(Server(), kBob);
    std::vector<std::shared_ptr<const TransferSnapshot>> bobsFailed;
    bob.Bind(EVT_MSN_TRANSFER_FAILED, [&](MsnEvent& event) { bobsFailed.push_back(event.GetTransfer()); });
    Peer carol(Server(), kCarol);

    // Alice offers Bob a file through the tab's presenter (the input's menu
    // asking for the file: ConversationPresenterTest).
    SessionPanel* bobTab = page->OpenConversation(kBob);
    ASSERT_TRUE(PumpUntil([&] { return bobTab->GetSession().CanInviteDirectly(); }));
    const wxString path = WriteFile("wrenlix-offer.txt", 3000);
    bobTab->GetPresenter().SendFile(path);
    ASSERT_TRUE(PumpUntil([&] {
        return Transcript(*bobTab).EndsWith("You are sending this file to Bob:\n  wrenlix-offer.txt\n");
    })) << Transcript(*bobTab);

    // Carol offers Alice one: a tab for her with the note.
    auto fromCarol = carol.Engine().GetSessions().GetOrCreate(kAlice);
    fromCarol->SendText("a file for you");
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageCount() == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return fromCarol->GetState() == SessionState::Ready; }));
    auto carolsOffer = fromCarol->SendFile(WriteFile("wrenlix-small.txt", 500));
    ASSERT_TRUE(carolsOffer);
    SessionPanel* carolTab = notebook.GetTab(1);
    ASSERT_TRUE(PumpUntil([&] {
        return Transcript(*carolTab).EndsWith("Carol is sending you this file:\n  wrenlix-small.txt (1 KB)\n");
    })) << Transcript(*carolTab);
    // She gives up: the result is a note too.
    fromCarol->CancelTransfer(carolsOffer->id);
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*carolTab).EndsWith("Transferring wrenlix-small.txt was cancelled.\n"); }))
        << Transcript(*carolTab);

    // The tab menu with two tabs: "Close Others" asks only for Bob's file.
    auto answers = std::make_unique<DialogAnswers>(wxID_NO);
    auto asked = [&] { return answers->messages.size(); };
    notebook.SetSelection(0);
    std::unique_ptr<wxMenu> menu(notebook.CreateTabMenu(0));
    EXPECT_TRUE(menu->IsEnabled(NotebookCtrl::IdCloseOtherPages()));
    notebook.CloseOtherPages(0);
    EXPECT_EQ(asked(), 0u);
    EXPECT_EQ(notebook.GetPageCount(), 1u);

    // One tab: "Close Others" disabled; closing Bob's tab asks. No keeps
    // the tab and the file offer.
    menu.reset(notebook.CreateTabMenu(0));
    EXPECT_FALSE(menu->IsEnabled(NotebookCtrl::IdCloseOtherPages()));
    wxCommandEvent close(wxEVT_MENU, NotebookCtrl::IdClosePage());
    notebook.GetEventHandler()->ProcessEvent(close);
    ASSERT_EQ(asked(), 1u);
    EXPECT_EQ(answers->messages[0], "A file is still being transferred in this conversation. Close it anyway?");
    EXPECT_EQ(notebook.GetPageCount(), 1u);
    EXPECT_EQ(transfers.cancelled, 0);
    ASSERT_EQ(transfers.records[&bobTab->GetSession()].size(), 1u);
    // Still unfinished in the conversation.
    EXPECT_TRUE(bobTab->GetSession().FindTransfer(transfers.records[&bobTab->GetSession()][0]->id));

    // Yes cancels it (Bob sees the cancel) and closes the tab.
    answers = std::make_unique<DialogAnswers>(wxID_YES);
    notebook.GetEventHandler()->ProcessEvent(close);
    EXPECT_EQ(asked(), 1u);
    EXPECT_EQ(transfers.cancelled, 1);
    EXPECT_EQ(notebook.GetPageCount(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return !bobsFailed.empty(); }));
    EXPECT_EQ(bobsFailed[0]->fileName, "wrenlix-offer.txt");
    notebook.SetTransfers(nullptr);
}

TEST_F(Conversation, TabMenuAndDoubleClickClose)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    SessionNotebook& notebook = *page->GetConversationNotebook();
    page->OpenConversation(kBob);
    page->OpenConversation(kCarol);
    page->OpenConversation(kDave);
    ASSERT_EQ(notebook.GetPageCount(), 3u);
    // Opening an open conversation selects its tab.
    EXPECT_EQ(page->OpenConversation(kBob), notebook.GetTab(0));
    EXPECT_EQ(notebook.GetSelection(), 0);
    RunEventLoop(500);

    // Where the tabs are on the screen.
    wxPoint onFirstTab(-1, -1);
    wxPoint offTabs(-1, -1);
    for (int y = 1; y < 60 && onFirstTab.x < 0; y += 2)
        for (int x = 2; x < 200 && onFirstTab.x < 0; x += 4)
            if (notebook.TabAt(wxPoint(x, y)) == 0)
                onFirstTab = wxPoint(x, y);
    for (int y = 1; y < 60 && offTabs.x < 0; y += 2)
        if (notebook.TabAt(wxPoint(notebook.GetClientSize().GetWidth() - 5, y)) < 0)
            offTabs = wxPoint(notebook.GetClientSize().GetWidth() - 5, y);
    ASSERT_GE(onFirstTab.x, 0);

    // The menu a right click beside the tabs pops up: "Close" closes nothing.
    auto closeFromMenuAt = [&](const wxPoint& at) {
        std::unique_ptr<wxMenu> menu(notebook.CreateTabMenu(notebook.TabAt(at)));
        std::vector<std::pair<wxString, bool>> shown;
        for (wxMenuItem* item : menu->GetMenuItems())
            shown.emplace_back(item->GetItemLabelText(), item->IsEnabled());
        wxCommandEvent close(wxEVT_MENU, NotebookCtrl::IdClosePage());
        notebook.GetEventHandler()->ProcessEvent(close);
        return shown;
    };
    auto mouse = [&](wxEventType type, const wxPoint& at) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(&notebook);
        notebook.GetEventHandler()->ProcessEvent(event);
    };
    if (offTabs.x >= 0) {
        const auto shown = closeFromMenuAt(offTabs);
        EXPECT_EQ(notebook.GetMenuPage(), -1);
        EXPECT_EQ(shown, (std::vector<std::pair<wxString, bool>>{{"Close", true}, {"Close All", true},
                                                                  {"Close Others", true}}));
        EXPECT_EQ(notebook.GetPageCount(), 3u);
    }
    // On the first tab: "Close" closes it and its conversation.
    closeFromMenuAt(onFirstTab);
    EXPECT_EQ(notebook.GetPageCount(), 2u);
    EXPECT_FALSE(page->GetEngine().GetSessions().FindSingleWith(kBob));
    EXPECT_EQ(notebook.GetPageText(0), "Carol");

    // A double click on a tab closes it.
    RunEventLoop(300);
    ASSERT_EQ(notebook.TabAt(onFirstTab), 0);
    mouse(wxEVT_LEFT_DCLICK, onFirstTab);
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageCount() == 1; }));
    EXPECT_EQ(notebook.GetPageText(0), "Dave");
    EXPECT_EQ(page->GetEngine().GetSessions().GetCount(), 1u);

    // Closing the account's page asks once, about its open conversation,
    // and then closes its tabs without asking about each.
    DialogAnswers answers(wxID_YES);
    ChooseMenu(window.Frame(), MainFrameIds::Get().close);
    ASSERT_TRUE(PumpUntil([&] { return window.Frame().GetNotebook()->GetPanel(0) != page; }));
    EXPECT_EQ(answers.messages, std::vector<wxString>{messengerpage::CloseQuestion(1)});
}
