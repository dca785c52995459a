// What the transcript and the tab say about the people in a conversation,
// against the local test server: who joins and leaves a group
// conversation, and a contact's new name in the tab title and later lines.
#include "ConversationSupport.h"
#include "MainWindowSupport.h"

#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerPanel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace mainwindowtest;
using namespace conversationtest;

namespace {

using ConversationNotes = ConversationSuite;

// Bob's "hi" through his session: the tab it opens, once the line shows.
SessionPanel* TabOpenedByHi(SessionNotebook& notebook, MsnSession& fromBob)
{
    fromBob.SendText("hi");
    if (!PumpUntil([&] { return notebook.GetPageCount() == 1; }))
        return nullptr;
    SessionPanel* tab = notebook.GetTab(0);
    return PumpUntil([&] { return Transcript(*tab).EndsWith(" says:  hi"); }) ? tab : nullptr;
}

} // namespace

TEST_F(ConversationNotes, AGroupConversationNotesWhoJoinsAndWhoLeaves)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    SessionNotebook& notebook = *page->GetConversationNotebook();
    Peer bob(Server(), kBob);
    auto carol = std::make_unique<Peer>(Server(), kCarol);
    SessionPanel* tab = page->OpenConversation(kBob);
    Send(*tab, "hello Bob");
    ASSERT_TRUE(bob.WaitTexts(1));
    ASSERT_TRUE(WaitReady(*tab));
    // Two people: nobody "joins".
    EXPECT_FALSE(Transcript(*tab).Contains("joined")) << Transcript(*tab);

    tab->GetSession().Invite(kCarol);
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith("\nCarol joined the conversation\n"); }))
        << Transcript(*tab);
    EXPECT_EQ(notebook.GetPageText(0), tab->GetSession().ParticipantNames());
    EXPECT_EQ(tab->GetSession().GetParticipants().size(), 2u);

    // Carol goes (signs out): Bob stays, and the note says she left.
    carol.reset();
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith("\nCarol left the conversation\n"); }))
        << Transcript(*tab);
    EXPECT_EQ(notebook.GetPageText(0), "Bob");
}

TEST_F(ConversationNotes, AContactsNewNameReachesTheTabTitleAndLaterLines)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    SessionNotebook& notebook = *page->GetConversationNotebook();
    Peer bob(Server(), kBob);
    auto fromBob = bob.Engine().GetSessions().GetOrCreate(kAlice);
    SessionPanel* tab = TabOpenedByHi(notebook, *fromBob);
    ASSERT_TRUE(tab);
    EXPECT_TRUE(Transcript(*tab).EndsWith(" Bob says:  hi"));
    EXPECT_EQ(notebook.GetPageText(0), "Bob");

    ASSERT_TRUE(bob.Engine().SetDisplayName("Bobby Tables"));
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageText(0) == "Bobby Tables"; })) << notebook.GetPageText(0);
    fromBob->SendText("new name");
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith(" Bobby Tables says:  new name"); }))
        << Transcript(*tab);
    // What was said before keeps the name it was said under.
    EXPECT_TRUE(Transcript(*tab).StartsWith(" Bob says:  hi\n"));
}

// The program's own words in a transcript (notes, "X says:") follow a
// language change, both ways; what people wrote stays as it was, and the
// changed lines are laid out again.
TEST_F(ConversationNotes, ALanguageChangeRewritesTheProgramsOwnWordsInTheTranscript)
{
    Window window;
    MainFrame& frame = window.Frame();
    // Whatever happens below, the next test starts in English.
    struct BackToEnglish
    {
        MainFrame& frame;
        ~BackToEnglish() { ChooseMenu(frame, MainFrameIds::Get().english); }
    } backToEnglish{frame};
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    SessionNotebook& notebook = *page->GetConversationNotebook();
    Peer bob(Server(), kBob);
    auto fromBob = bob.Engine().GetSessions().GetOrCreate(kAlice);
    SessionPanel* tab = TabOpenedByHi(notebook, *fromBob);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(WaitReady(*tab));
    tab->GetPresenter().SendNudge();
    // (Another test may have renamed Bob on the shared server.)
    const wxString bobName = page->GetEngine().GetContactLabel(kBob);
    const wxString english = " " + bobName + " says:  hi\nYou sent a nudge.\n";
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab) == english; })) << Transcript(*tab);
    SessionViewer& viewer = *tab->GetViewer();
    viewer.SetSelection(0, 5);
    const TranscriptModel& model = viewer.GetPresenter().GetModel();
    ASSERT_EQ(model.Size(), 2u);
    ASSERT_TRUE(LoopUntil([&] { return model.At(1).layoutWidth > 0; }));
    const int width = model.At(0).layoutWidth;

    ChooseMenu(frame, MainFrameIds::Get().chinese);
    const wxString chinese = " " + bobName + wxString::FromUTF8(" 说：  hi\n你发送了一个闪屏振动。\n");
    EXPECT_EQ(Transcript(*tab), chinese);
    EXPECT_FALSE(viewer.HasSelection());
    // Laid out again at the window's width, the lines over the new texts.
    for (size_t i = 0; i < model.Size(); ++i) {
        EXPECT_EQ(model.At(i).layoutWidth, width) << i;
        ASSERT_FALSE(model.At(i).lines.empty());
        EXPECT_EQ(model.At(i).lines.back().end, model.At(i).GetLength()) << i;
    }
    // New lines come in the new language after the old ones.
    tab->GetPresenter().OnNudgeReceived(kBob);
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith(bobName + wxString::FromUTF8(" 向你发送了一个闪屏振动。\n")); }))
        << Transcript(*tab);

    ChooseMenu(frame, MainFrameIds::Get().english);
    EXPECT_EQ(Transcript(*tab), english + "\n" + bobName + " sent you a nudge.\n");
}
