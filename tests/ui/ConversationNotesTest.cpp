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
#include "ui/mainwindow/MessengerPanel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace mainwindowtest;
using namespace conversationtest;

namespace {

using ConversationNotes = ConversationSuite;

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
    fromBob->SendText("hi");
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageCount() == 1; }));
    SessionPanel* tab = notebook.GetTab(0);
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith(" Bob says:  hi"); }));
    EXPECT_EQ(notebook.GetPageText(0), "Bob");

    ASSERT_TRUE(bob.Engine().SetDisplayName("Bobby Tables"));
    ASSERT_TRUE(PumpUntil([&] { return notebook.GetPageText(0) == "Bobby Tables"; })) << notebook.GetPageText(0);
    fromBob->SendText("new name");
    ASSERT_TRUE(PumpUntil([&] { return Transcript(*tab).EndsWith(" Bobby Tables says:  new name"); }))
        << Transcript(*tab);
    // What was said before keeps the name it was said under.
    EXPECT_TRUE(Transcript(*tab).StartsWith(" Bob says:  hi\n"));
}
