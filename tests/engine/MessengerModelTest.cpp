// The engine's model as notification lines change it: list lines, presence,
// list and group changes, and the events that tell the views.
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include "ManualClock.h"
#include "MessengerHarness.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnGroup.h"
#include "engine/MsnMessenger.h"
#include "protocol/ServerConnection.h"
#include "settings/AccountSettings.h"
#include "settings/DataPaths.h"

using testsupport::Feed;

namespace {

constexpr const char* kMe = "me@example.com";

class MessengerModelTest : public testsupport::OfflineMessengerTest
{
protected:
    MessengerModelTest() : OfflineMessengerTest(kMe) {}
    void SetUp() override
    {
        OfflineMessengerTest::SetUp();
        recorder.events.clear();
    }

    std::shared_ptr<MsnContact> Contact(const char* address)
    {
        return messenger.GetContactList()->FindContact(address);
    }

    // A downloaded list: groups g1 "Friends", g2 "Work"; bob in g1,
    // carol in none, dave only on the reverse list.
    void LoadList()
    {
        Feed(*connection, "SYN 1 v1 v2 3 2");
        Feed(*connection, "LSG Work g2");
        Feed(*connection, "LSG Friends g1");
        Feed(*connection, "LST N=bob@x.com F=Bob%20B C=id-bob 11 g1");
        Feed(*connection, "LST N=carol@x.com F=Carol C=id-carol 3");
        Feed(*connection, "LST N=dave@x.com F=Dave 8");
        recorder.events.clear();
    }

    // Lets the coalesced cache write happen.
    void PassWriteDelay() { testsupport::ManualClock::Advance(*clock, MsnMessenger::kCacheWriteDelayMilliseconds); }

};

TEST_F(MessengerModelTest, ListLinesBuildContactsAndSortedGroups)
{
    Feed(*connection, "SYN 1 v1 v2 4 2");
    Feed(*connection, "LSG Work g2");
    Feed(*connection, "LSG Friends g1");
    Feed(*connection, "LST N=bob@x.com F=Bob%20B C=id-bob 11 g1,g2");
    Feed(*connection, "LST N=carol@x.com F=Carol C=id-carol 3");
    Feed(*connection, "LST N=dave@x.com F=Dave 8");
    EXPECT_EQ(recorder.Count("list_ready"), 0u);
    // Unknown list bits (16: pending) are kept as they come.
    Feed(*connection, "LST N=erin@x.com 24");
    EXPECT_EQ(recorder.Count("list_ready"), 1u);

    const auto& groups = messenger.GetContactList()->GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->GetName(), "Friends");
    EXPECT_EQ(groups[1]->GetName(), "Work");
    auto bob = Contact("bob@x.com");
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->GetName(), "Bob B");
    EXPECT_EQ(bob->GetId(), "id-bob");
    EXPECT_EQ(bob->GetLists(), 11);
    EXPECT_EQ(bob->GetGroups(), (std::vector<wxString>{"g1", "g2"}));
    EXPECT_EQ(bob->GetStatus(), "");
    EXPECT_EQ(Contact("dave@x.com")->GetId(), "");
    EXPECT_EQ(Contact("erin@x.com")->GetLists(), 24);
    PassWriteDelay();
    EXPECT_EQ(messenger.GetAccountSettings()->GetContactVersion(), "v1 v2");
}

TEST_F(MessengerModelTest, AContactListsEachGroupOnce)
{
    Feed(*connection, "SYN 1 v1 v2 1 0");
    Feed(*connection, "LST N=bob@x.com F=Bob C=id1 1 1,1,g2,1");
    EXPECT_EQ(Contact("bob@x.com")->GetGroups(), (std::vector<wxString>{"1", "g2"}));
}

TEST_F(MessengerModelTest, PresenceAndNamesOfKnownContactsOnly)
{
    LoadList();
    Feed(*connection, "ILN 7 BSY bob@x.com Bobby 0");
    Feed(*connection, "NLN NLN nobody@x.com Who 0");
    Feed(*connection, "FLN nobody@x.com");
    EXPECT_EQ((recorder.Trace()), (std::vector<std::string>{"name:bob@x.com", "status:bob@x.com"}));
    EXPECT_EQ(Contact("bob@x.com")->GetStatus(), "BSY");
    EXPECT_EQ(Contact("bob@x.com")->GetName(), "Bobby");
    EXPECT_FALSE(Contact("nobody@x.com"));

    // A new name goes to both cache files with the next write.
    PassWriteDelay();
    for (const wxString& file : {DataPaths::GetContactsSyncFile(kMe), DataPaths::GetContactsLocalFile(kMe)}) {
        wxFileConfig store(wxEmptyString, wxEmptyString, file, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        EXPECT_EQ(store.Read("bob@x.com/name", wxString()), "Bobby") << file;
    }
    Feed(*connection, "FLN bob@x.com");
    EXPECT_EQ(Contact("bob@x.com")->GetStatus(), "");
    EXPECT_FALSE(Contact("bob@x.com")->IsOnline());
}

TEST_F(MessengerModelTest, GroupMovesPostLeaveBeforeJoin)
{
    LoadList();
    // carol had no group: she leaves the no-group position first.
    Feed(*connection, "ADC 8 FL C=id-carol g2");
    // bob moves from g1 to g2 and then out of both.
    Feed(*connection, "ADC 9 FL C=id-bob g2");
    Feed(*connection, "REM 10 FL id-bob g1");
    Feed(*connection, "REM 11 FL id-bob g2");
    // Repeats and unknown ids change nothing.
    Feed(*connection, "ADC 12 FL C=id-carol g2");
    Feed(*connection, "REM 13 FL id-carol g1");
    Feed(*connection, "ADC 14 FL C=id-none g1");
    EXPECT_EQ(recorder.Trace(), (std::vector<std::string>{
                                    "left_group:carol@x.com",
                                    "joined_group:carol@x.com:g2",
                                    "joined_group:bob@x.com:g2",
                                    "left_group:bob@x.com:g1",
                                    "left_group:bob@x.com:g2",
                                    "joined_group:bob@x.com",
                                }));
    EXPECT_TRUE(Contact("bob@x.com")->GetGroups().empty());
}

TEST_F(MessengerModelTest, GroupRepliesWithAndWithoutListVersion)
{
    LoadList();
    auto friends = messenger.GetContactList()->FindGroup("g1");
    Feed(*connection, "ADG 20 Best%20Friends g3");
    Feed(*connection, "ADG 21 55 Aces g4 0");
    Feed(*connection, "REG 22 g3 Old%20Friends");
    Feed(*connection, "REG 23 56 g1 Pals 0");
    Feed(*connection, "RMG 24 57 g2");
    Feed(*connection, "RMG 25 g4");
    Feed(*connection, "RMG 26 58 g-unknown");
    EXPECT_EQ(recorder.Trace(), (std::vector<std::string>{
                                    "group_added:g3", "group_added:g4", "group_renamed:g3", "group_renamed:g1",
                                    "group_removed:g2", "group_removed:g4"}));
    // Renamed in place: a view holding the group sees the new name.
    EXPECT_EQ(friends->GetName(), "Pals");
    const auto& groups = messenger.GetContactList()->GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(messenger.GetContactList()->FindGroup("g3")->GetName(), "Old Friends");
}

TEST_F(MessengerModelTest, RenameRepliesTakeWhicheverWordIsAKnownGroup)
{
    LoadList(); // groups g1 "Friends" and g2 "Work"
    const struct
    {
        const char* line;
        const char* g1Name; // g1's name afterwards ("Friends": unchanged)
    } cases[] = {
        {"REG 22 g1 Pals", "Pals"},
        {"REG 22 8 g1 Pals 0", "Pals"},
        {"REG 22 8 Pals g1 0", "Pals"},
        {"REG 22 Pals g1", "Pals"},
        {"REG 22 8 g1 g2 0", "Friends"},   // both are known ids: ambiguous
        {"REG 22 8 Pals g-none 0", "Friends"}, // neither is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        messenger.GetContactList()->RenameGroup("g1", "Friends");
        recorder.events.clear();
        Feed(*connection, c.line);
        const bool renamed = std::string(c.g1Name) != "Friends";
        EXPECT_EQ(recorder.Trace(), renamed ? std::vector<std::string>{"group_renamed:g1"} : std::vector<std::string>{});
        EXPECT_EQ(messenger.GetContactList()->FindGroup("g1")->GetName(), c.g1Name);
        EXPECT_EQ(messenger.GetContactList()->FindGroup("g2")->GetName(), "Work");
    }
}

TEST_F(MessengerModelTest, RemovedGroupTakesItsMembersAlong)
{
    LoadList();
    Feed(*connection, "RMG 30 31 g1");
    EXPECT_EQ(recorder.Trace(), (std::vector<std::string>{"left_group:bob@x.com:g1", "joined_group:bob@x.com",
                                                          "group_removed:g1"}));
    EXPECT_TRUE(Contact("bob@x.com")->GetGroups().empty());
}

TEST_F(MessengerModelTest, ListChangesAndTheirEvents)
{
    LoadList();
    // Reverse list: a known address only gets the bit; a new one asks the user once.
    Feed(*connection, "ADC 0 RL N=carol@x.com F=Carol");
    Feed(*connection, "ADC 0 RL N=zed@x.com F=Zed%20Z");
    EXPECT_EQ(recorder.Trace(), (std::vector<std::string>{"added_by:zed@x.com"}));
    EXPECT_TRUE(Contact("carol@x.com")->IsOnList(MsnContact::kReverseList));
    EXPECT_EQ(Contact("zed@x.com")->GetName(), "Zed Z");
    EXPECT_EQ(Contact("zed@x.com")->GetLists(), MsnContact::kReverseList);
    recorder.events.clear();

    Feed(*connection, "ADC 40 FL N=zed@x.com F=Zed C=id-zed");
    Feed(*connection, "ADC 41 AL N=zed@x.com");
    Feed(*connection, "ADC 42 BL N=zed@x.com");
    Feed(*connection, "REM 43 BL zed@x.com");
    Feed(*connection, "REM 44 RL zed@x.com");
    Feed(*connection, "REM 45 RL nobody@x.com");
    Feed(*connection, "REM 46 AL zed@x.com");
    Feed(*connection, "REM 47 FL id-zed");
    EXPECT_EQ(recorder.Trace(), (std::vector<std::string>{"added:zed@x.com", "blocked:zed@x.com",
                                                          "unblocked:zed@x.com", "removed:zed@x.com"}));
    auto zed = Contact("zed@x.com");
    // Added by the server, an existing contact keeps its name.
    EXPECT_EQ(zed->GetName(), "Zed Z");
    EXPECT_EQ(zed->GetId(), "id-zed");
    EXPECT_EQ(zed->GetLists(), 0);
    EXPECT_FALSE(Contact("nobody@x.com"));
}

// Whoever has the user on their list while the user neither allowed nor
// blocked them waits for an answer: the list's arrival asks about each of
// them once (however often the server announces the list), a contact who
// adds the user later is asked too, and somebody who left the reverse list
// and comes back is asked again.
TEST_F(MessengerModelTest, PeopleWaitingForAnAnswerAreAskedOncePerSignIn)
{
    for (int announcements = 0; announcements < 2; ++announcements) {
        Feed(*connection, "SYN 1 v1 v2 4 0");
        Feed(*connection, "LST N=ann@x.com F=Ann 8");
        Feed(*connection, "LST N=ben@x.com F=Ben 10");
        Feed(*connection, "LST N=cy@x.com F=Cy 12");
        Feed(*connection, "LST N=di@x.com F=Di C=id-di 9");
    }
    EXPECT_EQ(recorder.Count("list_ready"), 2u);
    EXPECT_EQ(recorder.Count("added_by"), 2u);
    std::vector<std::string> asked;
    for (const std::string& line : recorder.Trace())
        if (line.rfind("added_by:", 0) == 0)
            asked.push_back(line);
    EXPECT_EQ(asked, (std::vector<std::string>{"added_by:ann@x.com", "added_by:di@x.com"}));
    ASSERT_EQ(messenger.GetWaitingRequests().size(), 2u);
    recorder.events.clear();

    Feed(*connection, "ADC 0 RL N=ev@x.com F=Ev");        // a contact of no list yet
    Feed(*connection, "ADC 0 RL N=ann@x.com F=Ann");      // still waiting: not again
    Feed(*connection, "REM 0 RL di@x.com");
    Feed(*connection, "ADC 0 RL N=di@x.com F=Di");        // back: asked again
    Feed(*connection, "ADC 41 AL N=ann@x.com");           // answered
    EXPECT_EQ(recorder.Trace(), (std::vector<std::string>{"added_by:ev@x.com", "added_by:di@x.com"}));
    EXPECT_EQ(messenger.GetWaitingRequests().size(), 2u);
}

TEST_F(MessengerModelTest, OwnNameAndStatus)
{
    LoadList();
    Feed(*connection, "PRP 7 MFN Name%20X");
    Feed(*connection, "PRP MFN Name%20Y");
    Feed(*connection, "PRP 8 PHH 123");
    Feed(*connection, "CHG 9 AWY 268435456");
    EXPECT_EQ(recorder.Trace(), (std::vector<std::string>{"own_name:Name X", "own_name:Name Y", "own_status:AWY"}));
    EXPECT_EQ(messenger.GetOwnContact()->GetName(), "Name Y");
    EXPECT_EQ(messenger.GetAccountSettings()->GetDisplayName(), "Name Y");
    // The own address is labelled with the own name even when listed.
    Feed(*connection, "ADC 0 RL N=me@example.com F=Other");
    EXPECT_EQ(messenger.GetContactLabel(kMe), "Name Y");
    EXPECT_EQ(messenger.GetContactLabel("bob@x.com"), "Bob B");
    EXPECT_EQ(messenger.GetContactLabel("stranger@x.com"), "stranger@x.com");
}

TEST_F(MessengerModelTest, ProfileGivesTheAddressesForTransfers)
{
    Feed(*connection, "MSG Hotmail Hotmail 79",
         "MIME-Version: 1.0\r\nContent-Type: text/x-msmsgsprofile; charset=UTF-8\r\nClientIP: 10.1.2.3\r\n\r\n");
    EXPECT_EQ(messenger.GetClientIP(), "10.1.2.3");
    // Any other message type on this connection is dropped.
    Feed(*connection, "MSG Hotmail Hotmail 60",
         "MIME-Version: 1.0\r\nContent-Type: text/plain\r\nClientIP: 9.9.9.9\r\n\r\nhi");
    EXPECT_EQ(messenger.GetClientIP(), "10.1.2.3");
}

TEST_F(MessengerModelTest, CommandsThatCannotTravelAreRefused)
{
    // Nothing is connected here, so even valid commands report false; the
    // check that matters is that bad tokens never reach a line.
    EXPECT_FALSE(MsnMessenger::IsProtocolToken("a b@x.com"));
    EXPECT_FALSE(MsnMessenger::IsProtocolToken("a@x.com\r\nOUT"));
    EXPECT_FALSE(MsnMessenger::IsProtocolToken(""));
    EXPECT_TRUE(MsnMessenger::IsProtocolToken("a@x.com"));
    EXPECT_FALSE(messenger.AddContact("a@x.com\r\nOUT"));
    EXPECT_TRUE(messenger.SetNickname("bob@x.com", "x") == false); // unknown before the list
}

} // namespace
