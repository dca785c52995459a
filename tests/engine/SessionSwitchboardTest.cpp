// Conversations against a scripted switchboard on loopback: login order,
// invitations, queued and immediate sends, receipts, incoming traffic and
// the ways a switchboard ends.
#include <gtest/gtest.h>

#include "FakeSessionHost.h"
#include "ScriptedSwitchboard.h"
#include "engine/IncomingText.h"
#include "engine/MsnSessionList.h"
#include "support/EventPump.h"

#include <wx/filename.h>

#include <fstream>
#include <iterator>

using testsupport::FakeSessionHost;
using testsupport::PumpUntil;
using testsupport::ScriptedLine;
using testsupport::ScriptedSwitchboard;

namespace {

const wxString kBob = "bob@example.com";
const wxString kCarol = "carol@example.com";

std::string BodyOf(const ScriptedLine& line)
{
    const size_t split = line.payload.find("\r\n\r\n");
    return split == std::string::npos ? std::string() : line.payload.substr(split + 4);
}

class SessionSwitchboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_shared<FakeSessionHost>();
        sessions = std::make_unique<MsnSessionList>(host);
        sessions->SetClock(host->Clock());
        session = sessions->GetOrCreate(kBob);
    }

    void TearDown() override
    {
        sessions.reset();
        testsupport::PumpFor(5);
    }

    // Grants the session's outstanding request on `sb` and plays the login
    // up to the CAL lines, which are returned.
    std::vector<ScriptedLine> LogInCalling(ScriptedSwitchboard& sb)
    {
        const int trid = session->GetRequestTransactionId();
        EXPECT_EQ(sessions->FindByTrid(trid), session);
        EXPECT_TRUE(session->StartSwitchboard(false, "127.0.0.1", sb.GetPort(), "cookie.1", ""));
        EXPECT_TRUE(sb.Accept());
        ScriptedLine usr;
        EXPECT_TRUE(sb.Read(usr));
        EXPECT_EQ(usr.words.size(), 4u);
        EXPECT_EQ(usr.words[0], "USR");
        EXPECT_EQ(usr.words[2], "me@example.com");
        EXPECT_EQ(usr.words[3], "cookie.1");
        sb.Send("USR " + usr.words[1] + " OK me@example.com Me\r\n");
        std::vector<ScriptedLine> calls;
        for (size_t i = 0; i < session->GetParticipants().size(); ++i) {
            ScriptedLine cal;
            EXPECT_TRUE(sb.Read(cal));
            calls.push_back(cal);
            sb.Send("CAL " + cal.words[1] + " RINGING 4242\r\n");
        }
        return calls;
    }

    // Until the switchboard connection's thread has ended and every call it
    // queued has run (a failed connect has then been handled in full).
    bool ConnectionSettled()
    {
        return PumpUntil([&] { return !session->HoldsSwitchboard() && !testsupport::HaveQueuedCalls(); });
    }

    void Join(ScriptedSwitchboard& sb, const wxString& address)
    {
        sb.Send("JOI " + address.ToStdString() + " Name\r\n");
        ASSERT_TRUE(PumpUntil([&] { return session->GetState() == SessionState::Ready; }));
    }

    // A first line makes the session call Bob on `sb`; he joins and the
    // line arrives.
    void ChatWithBob(ScriptedSwitchboard& sb)
    {
        session->SendText("hi");
        LogInCalling(sb);
        Join(sb, kBob);
        ScriptedLine line;
        ASSERT_TRUE(sb.ReadCommand("MSG", line));
    }

    std::shared_ptr<FakeSessionHost> host;
    std::unique_ptr<MsnSessionList> sessions;
    std::shared_ptr<MsnSession> session;
};

TEST_F(SessionSwitchboardTest, FirstLinesShareOneRequestAndArriveInOrderAfterJoin)
{
    ScriptedSwitchboard sb;
    session->SendText("first");
    session->SendText("second");
    EXPECT_EQ(host->requests.size(), 1u);
    EXPECT_EQ(session->GetState(), SessionState::Requested);

    LogInCalling(sb);
    EXPECT_TRUE(sb.ExpectSilence(100)) << "nothing is sent before someone joins";
    Join(sb, kBob);

    ScriptedLine one, two;
    ASSERT_TRUE(sb.ReadCommand("MSG", one));
    ASSERT_TRUE(sb.ReadCommand("MSG", two));
    EXPECT_EQ(BodyOf(one), "first");
    EXPECT_EQ(BodyOf(two), "second");
    EXPECT_EQ(one.words[2], "A");
    EXPECT_EQ(std::stoul(one.words[3]), one.payload.size());
    EXPECT_NE(one.payload.find("X-MMS-IM-Format: FN="), std::string::npos);

    session->SendText("third");
    ScriptedLine three;
    ASSERT_TRUE(sb.ReadCommand("MSG", three));
    EXPECT_EQ(BodyOf(three), "third");
    EXPECT_EQ(host->requests.size(), 1u);
    EXPECT_EQ(host->EventsOf(EVT_MSN_PARTICIPANT_JOINED).size(), 1u);
}

TEST_F(SessionSwitchboardTest, CallsEveryParticipantInListOrderAfterTheLoginReply)
{
    session->AddParticipant(kCarol);
    ScriptedSwitchboard sb;
    session->SendText("hello both");
    const auto calls = LogInCalling(sb);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].words[0], "CAL");
    EXPECT_EQ(calls[0].words[2], "bob@example.com");
    EXPECT_EQ(calls[1].words[0], "CAL");
    EXPECT_EQ(calls[1].words[2], "carol@example.com");
}

TEST_F(SessionSwitchboardTest, ReceiptsMatchTheirMessagesAndOnlyRefusalsAreReported)
{
    char pattern[] = "/tmp/wrenlix-receipts-XXXXXX";
    const wxString folder = mkdtemp(pattern);
    host->keepHistory = true;
    host->historyFolder = folder;
    ScriptedSwitchboard sb;
    session->SendText("delivered");
    LogInCalling(sb);
    Join(sb, kBob);
    ScriptedLine delivered;
    ASSERT_TRUE(sb.ReadCommand("MSG", delivered));
    session->SendText("refused");
    ScriptedLine refused;
    ASSERT_TRUE(sb.ReadCommand("MSG", refused));
    EXPECT_NE(delivered.words[1], refused.words[1]);

    sb.Send("NAK 999999\r\n"); // names no message: changes nothing
    sb.Send("ACK " + delivered.words[1] + "\r\n");
    sb.Send("NAK " + refused.words[1] + "\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !host->FailedTexts().empty(); }));
    testsupport::PumpFor(50);
    EXPECT_EQ(host->FailedTexts(), std::vector<wxString>{"refused"});
    // Own lines are logged when acknowledged, never when refused.
    std::ifstream in((folder + "/bob@example.com.log").ToStdString(), std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("]Me:delivered\r\n"), std::string::npos);
    EXPECT_EQ(log.find("refused"), std::string::npos);
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);

    // Settled records go with the next sweep, and nothing more is reported
    // even long after.
    host->Advance(120);
    session->SweepPending();
    EXPECT_EQ(session->GetPendingCount(), 0u);
    EXPECT_EQ(host->FailedTexts().size(), 1u);
}

TEST_F(SessionSwitchboardTest, IncomingTextAndTypingBecomeTheirOwnEvents)
{
    host->style.pointSize = 13;
    ScriptedSwitchboard sb;
    session->SendText("hi");
    LogInCalling(sb);
    Join(sb, kBob);

    sb.SendMessage("bob@example.com", testsupport::TypingPayload("bob@example.com"));
    sb.SendMessage("bob@example.com", testsupport::ChatPayload("Hi\r\nthere"));
    ASSERT_TRUE(PumpUntil([&] { return !host->EventsOf(EVT_MSN_MESSAGE_RECEIVED).empty(); }));

    const auto typing = host->EventsOf(EVT_MSN_TYPING);
    ASSERT_EQ(typing.size(), 1u);
    EXPECT_EQ(typing[0].GetString(), kBob);

    const auto received = host->EventsOf(EVT_MSN_MESSAGE_RECEIVED);
    ASSERT_EQ(received.size(), 1u) << "a typing notification is never chat text";
    const auto text = received[0].GetText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->session, session);
    EXPECT_EQ(text->sender, kBob);
    EXPECT_EQ(text->text, "Hi\r\nthere");
    EXPECT_EQ(text->style.fontName, "Arial");
    EXPECT_TRUE(text->style.bold);
    EXPECT_TRUE(text->style.italic);
    EXPECT_FALSE(text->style.underline);
    EXPECT_EQ(text->style.red, 255);
    EXPECT_EQ(text->style.blue, 0);
    EXPECT_EQ(text->style.pointSize, 13);
}

TEST_F(SessionSwitchboardTest, TypingGoesOutOnlyWhenReadyAndAtMostEveryFiveSeconds)
{
    EXPECT_FALSE(session->SendTyping()) << "no switchboard yet";
    ScriptedSwitchboard sb;
    ASSERT_NO_FATAL_FAILURE(ChatWithBob(sb));
    ScriptedLine line;

    EXPECT_TRUE(session->SendTyping());
    ASSERT_TRUE(sb.ReadCommand("MSG", line));
    EXPECT_EQ(line.words[2], "U");
    EXPECT_NE(line.payload.find("Content-Type: text/x-msmsgscontrol"), std::string::npos);
    EXPECT_NE(line.payload.find("TypingUser: me@example.com\r\n"), std::string::npos);
    EXPECT_EQ(BodyOf(line), "");

    host->Advance(4);
    EXPECT_FALSE(session->SendTyping());
    host->Advance(1);
    EXPECT_TRUE(session->SendTyping());
    EXPECT_EQ(session->GetPendingCount(), 1u) << "typing is never queued for acknowledgement";
}

TEST_F(SessionSwitchboardTest, NudgesGoOutAsDatacastsAndAFloodIsReportedOncePerFiveSeconds)
{
    ScriptedSwitchboard sb;
    session->SendNudge();
    EXPECT_EQ(host->requests.size(), 1u) << "a nudge asks for a switchboard like a chat line";
    LogInCalling(sb);
    Join(sb, kBob);
    ScriptedLine line;
    ASSERT_TRUE(sb.ReadCommand("MSG", line));
    EXPECT_EQ(line.words[2], "N");
    EXPECT_NE(line.payload.find("Content-Type: text/x-msnmsgr-datacast\r\n"), std::string::npos);
    EXPECT_EQ(BodyOf(line).rfind("ID: 1\r\n", 0), 0u);

    const std::string nudge = "MIME-Version: 1.0\r\nContent-Type: text/x-msnmsgr-datacast\r\n\r\nID: 1\r\n\r\n";
    struct Step
    {
        int64_t advanceSeconds;
        int nudges;
        size_t reportedSoFar;
    };
    const Step steps[] = {
        {0, 3, 1},  // a flood: one report
        {4, 1, 1},  // within five seconds of it: none
        {1, 2, 2},  // five seconds after the last report: one more
        {10, 1, 3},
    };
    size_t typingSeen = 0;
    for (const Step& step : steps) {
        host->Advance(step.advanceSeconds);
        for (int i = 0; i < step.nudges; ++i)
            sb.SendMessage("bob@example.com", nudge);
        // The typing line after them shows they have all been handled.
        sb.SendMessage("bob@example.com", testsupport::TypingPayload("bob@example.com"));
        ++typingSeen;
        ASSERT_TRUE(PumpUntil([&] { return host->EventsOf(EVT_MSN_TYPING).size() == typingSeen; }));
        const auto reported = host->EventsOf(EVT_MSN_NUDGE_RECEIVED);
        ASSERT_EQ(reported.size(), step.reportedSoFar) << "after " << step.advanceSeconds << " s";
        EXPECT_EQ(reported.back().GetString(), kBob);
        EXPECT_EQ(reported.back().GetSession(), session);
    }
}

TEST_F(SessionSwitchboardTest, ServerHangUpMakesTheSessionIdleAndTheNextLineAsksAgain)
{
    ScriptedSwitchboard sb;
    session->SendText("one");
    LogInCalling(sb);
    Join(sb, kBob);
    ScriptedLine line;
    ASSERT_TRUE(sb.ReadCommand("MSG", line));

    sb.CloseClient();
    ASSERT_TRUE(PumpUntil([&] { return session->GetState() == SessionState::Idle; }));
    EXPECT_FALSE(session->HasLiveConnection());

    session->SendText("two");
    EXPECT_EQ(host->requests.size(), 2u);
    EXPECT_EQ(session->GetState(), SessionState::Requested);

    // The unacknowledged first line is not lost: the sweep reports it.
    host->Advance(61);
    session->SweepPending();
    EXPECT_EQ(host->FailedTexts(), (std::vector<wxString>{"one", "two"}));
}

TEST_F(SessionSwitchboardTest, ConnectFailureAsksForExactlyOneNewSwitchboardForTheSameSession)
{
    int deadPort = 0;
    {
        ScriptedSwitchboard closed; // a port nobody listens on once it goes
        deadPort = closed.GetPort();
    }
    session->SendText("one");
    const int firstTrid = session->GetRequestTransactionId();
    ASSERT_TRUE(session->StartSwitchboard(false, "127.0.0.1", deadPort, "cookie", ""));
    ASSERT_TRUE(PumpUntil([&] { return host->requests.size() == 2; }, 30000));
    ASSERT_TRUE(ConnectionSettled());
    EXPECT_EQ(host->requests.size(), 2u);
    EXPECT_EQ(session->GetState(), SessionState::Requested);
    EXPECT_EQ(sessions->FindByTrid(firstTrid), nullptr);
    EXPECT_EQ(sessions->FindByTrid(host->requests.back()), session);

    // A switchboard that keeps refusing is not asked for in a loop: the
    // second failure of this request cycle asks for nothing more.
    ASSERT_TRUE(session->StartSwitchboard(false, "127.0.0.1", deadPort, "cookie", ""));
    ASSERT_TRUE(ConnectionSettled()) << "the second connect never failed";
    EXPECT_EQ(host->requests.size(), 2u);
    EXPECT_EQ(session->GetState(), SessionState::Requested);

    // The timed retry asks once more, and a grant that works delivers the
    // waiting line.
    host->Advance(MsnSession::kRequestRetrySeconds);
    session->SweepPending();
    ASSERT_EQ(host->requests.size(), 3u);
    ScriptedSwitchboard sb;
    LogInCalling(sb);
    Join(sb, kBob);
    ScriptedLine line;
    ASSERT_TRUE(sb.ReadCommand("MSG", line));
    EXPECT_EQ(BodyOf(line), "one");
}

TEST_F(SessionSwitchboardTest, AnsweringAnInvitationReadsTheRosterAndSendsWhatWasTyped)
{
    // Our own request is under way when the contact's invitation comes.
    session->SendText("typed early");
    const int ownRequest = session->GetRequestTransactionId();
    ScriptedSwitchboard sb;
    ASSERT_TRUE(session->StartSwitchboard(true, "127.0.0.1", sb.GetPort(), "ring.cookie", "S123"));
    EXPECT_EQ(sessions->FindByTrid(ownRequest), nullptr) << "the invitation supersedes the request";
    ASSERT_TRUE(sb.Accept());
    ScriptedLine ans;
    ASSERT_TRUE(sb.Read(ans));
    ASSERT_EQ(ans.words.size(), 5u);
    EXPECT_EQ(ans.words[0], "ANS");
    EXPECT_EQ(ans.words[2], "me@example.com");
    EXPECT_EQ(ans.words[3], "ring.cookie");
    EXPECT_EQ(ans.words[4], "S123");

    // While connected, a second invitation for this session is ignored.
    EXPECT_FALSE(session->StartSwitchboard(true, "127.0.0.1", sb.GetPort(), "other", "S999"));

    sb.Send("IRO " + ans.words[1] + " 1 2 bob@example.com Bob\r\n");
    sb.Send("IRO " + ans.words[1] + " 2 2 carol@example.com Carol\r\n");
    sb.Send("ANS " + ans.words[1] + " OK\r\n");
    ASSERT_TRUE(PumpUntil([&] { return session->GetState() == SessionState::Ready; }));
    EXPECT_EQ(session->GetParticipants(), (std::vector<wxString>{kBob, kCarol}));
    EXPECT_EQ(host->EventsOf(EVT_MSN_SESSION_READY).size(), 1u);

    ScriptedLine line;
    ASSERT_TRUE(sb.ReadCommand("MSG", line));
    EXPECT_EQ(BodyOf(line), "typed early");
}

// The partner opened a new switchboard while ours still looks alive (their
// client closed it, and we have not seen it end yet): their invitation is
// answered, the conversation moves, and the lines the old switchboard had
// not acknowledged arrive on the new one, in order, and only those.
TEST_F(SessionSwitchboardTest, ThePartnersInvitationMovesTheConversationAndResendsWhatWasNotAcknowledged)
{
    ScriptedSwitchboard old;
    session->SendText("one");
    LogInCalling(old);
    Join(old, kBob);
    session->SendText("two");
    session->SendText("three");
    ScriptedLine one, two, three, line;
    ASSERT_TRUE(old.ReadCommand("MSG", one));
    ASSERT_TRUE(old.ReadCommand("MSG", two));
    ASSERT_TRUE(old.ReadCommand("MSG", three));
    // Only "one" is acknowledged before the partner moves on.
    old.Send("ACK " + one.words[1] + "\r\n");
    ASSERT_TRUE(PumpUntil([&] {
        session->SweepPending(); // forgets the acknowledged one
        return session->GetPendingCount() == 2;
    }));

    ScriptedSwitchboard moved;
    ASSERT_TRUE(session->HasLiveConnection());
    ASSERT_TRUE(sessions->AnswerInvitation("S2", "127.0.0.1", moved.GetPort(), "ring.2", kBob));
    EXPECT_EQ(sessions->GetCount(), 1u) << "the same conversation answers";
    // The old switchboard is left quietly, without waiting for it.
    ASSERT_TRUE(old.ReadCommand("OUT", line));
    EXPECT_EQ(sessions->CountClosingConnections(), 1u);
    // A receipt it still sends is stale: its line goes out again anyway.
    old.Send("ACK " + two.words[1] + "\r\n");
    old.CloseClient();

    ASSERT_TRUE(moved.Accept());
    ScriptedLine ans;
    ASSERT_TRUE(moved.Read(ans));
    ASSERT_EQ(ans.words[0], "ANS");
    EXPECT_EQ(ans.words[3], "ring.2");
    EXPECT_EQ(ans.words[4], "S2");
    moved.Send("IRO " + ans.words[1] + " 1 1 bob@example.com Bob\r\n");
    moved.Send("ANS " + ans.words[1] + " OK\r\n");
    ASSERT_TRUE(PumpUntil([&] { return session->GetState() == SessionState::Ready; }));

    ScriptedLine again2, again3;
    ASSERT_TRUE(moved.ReadCommand("MSG", again2));
    ASSERT_TRUE(moved.ReadCommand("MSG", again3));
    EXPECT_EQ(BodyOf(again2), "two");
    EXPECT_EQ(BodyOf(again3), "three");
    EXPECT_TRUE(moved.ExpectSilence(200)) << "the acknowledged line is not sent twice";
    moved.Send("ACK " + again2.words[1] + "\r\n");
    moved.Send("ACK " + again3.words[1] + "\r\n");
    host->Advance(1);
    ASSERT_TRUE(PumpUntil([&] {
        session->SweepPending();
        return session->GetPendingCount() == 0;
    }));
    EXPECT_TRUE(host->FailedTexts().empty());
    ASSERT_TRUE(PumpUntil([&] {
        sessions->JoinEndedConnections();
        return sessions->CountClosingConnections() == 0;
    }));
}

// The caps on switchboards hold for invitations that would open a new
// conversation; one to a conversation we have is answered even at the cap.
TEST_F(SessionSwitchboardTest, AtTheCapOnlyInvitationsToExistingConversationsAreAnswered)
{
    ScriptedSwitchboard silent; // takes connections and never answers
    ScriptedSwitchboard bobs;
    for (size_t i = 0; i < MsnSessionList::kMaxUnansweredInvitations; ++i) {
        const wxString caller = wxString::Format("caller%zu@example.com", i);
        ASSERT_TRUE(sessions->AnswerInvitation("S", "127.0.0.1", silent.GetPort(), "c", caller)) << i;
    }
    EXPECT_FALSE(sessions->AnswerInvitation("S", "127.0.0.1", silent.GetPort(), "c", "one.more@example.com"));
    EXPECT_EQ(sessions->FindSingleWith("one.more@example.com"), nullptr);
    EXPECT_TRUE(sessions->AnswerInvitation("S", "127.0.0.1", bobs.GetPort(), "c", kBob));
    EXPECT_TRUE(sessions->AnswerInvitation("S", "127.0.0.1", silent.GetPort(), "c", "caller0@example.com"))
        << "a caller moves its own conversation to a new switchboard";
    EXPECT_EQ(sessions->CountUnansweredInvitations(), MsnSessionList::kMaxUnansweredInvitations + 1);
}

// While the account signs in again, lines wait (no switchboard can be asked
// for) without ageing, up to a bound past which they fail at once; once it
// is signed in they go out in order on a new switchboard, and the wait does
// not count against their acknowledgement time.
TEST_F(SessionSwitchboardTest, LinesTypedWhileReconnectingWaitAndGoOutInOrderOnceSignedIn)
{
    host->signedIn = false;
    host->reconnecting = true;
    std::vector<std::string> typed;
    for (size_t i = 0; i < MsnSession::kMaxHeldMessages; ++i) {
        typed.push_back("held " + std::to_string(i));
        session->SendText(typed.back());
    }
    EXPECT_TRUE(host->requests.empty());
    session->SendText("one too many");
    EXPECT_EQ(host->FailedTexts(), std::vector<wxString>{"one too many"});
    host->Advance(300);
    session->SweepPending();
    EXPECT_EQ(host->FailedTexts().size(), 1u) << "waiting lines do not age";
    EXPECT_EQ(session->GetPendingCount(), MsnSession::kMaxHeldMessages);

    host->signedIn = true;
    host->reconnecting = false;
    sessions->ResumeAfterSignIn();
    ASSERT_EQ(host->requests.size(), 1u);
    ScriptedSwitchboard sb;
    LogInCalling(sb);
    Join(sb, kBob);
    for (const std::string& text : typed) {
        ScriptedLine line;
        ASSERT_TRUE(sb.ReadCommand("MSG", line));
        EXPECT_EQ(BodyOf(line), text);
    }
    host->Advance(MsnSession::kAcknowledgeTimeoutSeconds);
    session->SweepPending();
    EXPECT_EQ(host->FailedTexts().size(), 1u) << "the wait for the sign-in counted as late";

    // Signed out for good: the switchboard is left, and every line it has
    // not acknowledged is reported.
    sessions->LeaveSwitchboardsSignedOut();
    ScriptedLine out;
    ASSERT_TRUE(sb.ReadCommand("OUT", out));
    EXPECT_EQ(session->GetState(), SessionState::Idle);
    EXPECT_EQ(host->FailedTexts().size(), 1u + typed.size());
    EXPECT_EQ(session->GetPendingCount(), 0u);
}

TEST_F(SessionSwitchboardTest, AnInvitationWhoseSwitchboardStaysSilentIsGivenUp)
{
    ScriptedSwitchboard sb;
    ASSERT_TRUE(session->StartSwitchboard(true, "127.0.0.1", sb.GetPort(), "ring.cookie", "S123"));
    ASSERT_TRUE(sb.Accept());
    ScriptedLine ans;
    ASSERT_TRUE(sb.Read(ans));
    ASSERT_TRUE(PumpUntil([&] { return session->IsAnsweringInvitation(); }));
    EXPECT_EQ(sessions->CountUnansweredInvitations(), 1u);

    host->Advance(MsnSession::kAnswerTimeoutSeconds - 1);
    session->SweepPending();
    EXPECT_TRUE(session->IsAnsweringInvitation());
    host->Advance(1);
    session->SweepPending();
    EXPECT_FALSE(session->HoldsSwitchboard());
    EXPECT_EQ(sessions->CountUnansweredInvitations(), 0u);
    EXPECT_EQ(session->GetState(), SessionState::Idle);
    // Nothing was waiting, so nothing asks for a new switchboard.
    EXPECT_TRUE(host->requests.empty());
}

TEST_F(SessionSwitchboardTest, LeavingKeepsTheLastPartnerAndRemovesOthers)
{
    session->AddParticipant(kCarol);
    ScriptedSwitchboard sb;
    session->SendText("hi");
    LogInCalling(sb);
    Join(sb, kBob);
    sb.Send("JOI carol@example.com Carol\r\n");

    sb.Send("BYE carol@example.com\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !host->EventsOf(EVT_MSN_PARTICIPANT_LEFT).empty(); }));
    EXPECT_EQ(session->GetParticipants(), std::vector<wxString>{kBob});
    EXPECT_EQ(session->GetState(), SessionState::Ready);

    sb.Send("BYE bob@example.com\r\n");
    ASSERT_TRUE(PumpUntil([&] { return session->GetState() == SessionState::Idle; }));
    EXPECT_EQ(session->GetParticipants(), std::vector<wxString>{kBob});
    EXPECT_EQ(host->EventsOf(EVT_MSN_PARTICIPANT_LEFT).size(), 1u);
    EXPECT_FALSE(session->HasLiveConnection());

    session->SendText("are you there?");
    EXPECT_EQ(host->requests.size(), 2u);
    ScriptedSwitchboard second;
    const auto calls = LogInCalling(second);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].words[2], "bob@example.com");
}

TEST_F(SessionSwitchboardTest, TrafficQueuedByAStoppedConnectionIsIgnored)
{
    ScriptedSwitchboard first;
    session->SendText("one");
    LogInCalling(first);
    // The reader queues the join, but the user closes the conversation's
    // switchboard before the owner thread runs it.
    ASSERT_TRUE(PumpUntil([] { return !testsupport::HaveQueuedCalls(); }));
    first.Send("JOI bob@example.com Bob\r\n");
    ASSERT_TRUE(testsupport::WaitWithoutPumping(testsupport::HaveQueuedCalls)) << "the join was never queued";
    session->CloseConnection();
    ASSERT_TRUE(PumpUntil([] { return !testsupport::HaveQueuedCalls(); }));
    EXPECT_EQ(session->GetState(), SessionState::Idle);
    EXPECT_TRUE(host->EventsOf(EVT_MSN_PARTICIPANT_JOINED).empty());

    session->SendText("two");
    EXPECT_EQ(host->requests.size(), 2u);
    ScriptedSwitchboard second;
    LogInCalling(second);
    Join(second, kBob);
    ScriptedLine a, b;
    ASSERT_TRUE(second.ReadCommand("MSG", a));
    ASSERT_TRUE(second.ReadCommand("MSG", b));
    EXPECT_EQ(BodyOf(a), "one");
    EXPECT_EQ(BodyOf(b), "two");
}

TEST_F(SessionSwitchboardTest, InvitingOnAReadySwitchboardCallsTheContact)
{
    host->statuses[kBob] = "NLN";
    ScriptedSwitchboard sb;
    session->SendText("hi");
    LogInCalling(sb);
    Join(sb, kBob);
    session->Invite(kCarol);
    ScriptedLine cal;
    ASSERT_TRUE(sb.ReadCommand("CAL", cal));
    EXPECT_EQ(cal.words[2], "carol@example.com");
    EXPECT_FALSE(session->HasParticipant(kCarol)) << "added when the switchboard says JOI";
}

// Closing the conversation says goodbye to the switchboard and returns at
// once: the connection waits for the switchboard's close on its own thread,
// tells the (by then deleted) session nothing of what still arrives, and is
// joined once it has ended.
TEST_F(SessionSwitchboardTest, ClosingSaysGoodbyeWithoutWaitingForTheSwitchboard)
{
    ScriptedSwitchboard sb;
    ASSERT_NO_FATAL_FAILURE(ChatWithBob(sb));

    host->events.clear(); // they hold the session too
    std::weak_ptr<MsnSession> closed = session;
    sessions->Remove(session);
    session.reset();
    EXPECT_TRUE(closed.expired());
    EXPECT_EQ(sessions->CountClosingConnections(), 1u) << "the switchboard has not closed yet";

    ScriptedLine line;
    ASSERT_TRUE(sb.ReadCommand("OUT", line));
    sb.Send("BYE bob@example.com\r\n");
    sb.SendMessage("bob@example.com", testsupport::ChatPayload("too late"));
    sb.CloseClient();
    ASSERT_TRUE(PumpUntil([&] {
        sessions->JoinEndedConnections();
        return sessions->CountClosingConnections() == 0;
    }));
    testsupport::PumpFor(5);
    EXPECT_TRUE(host->events.empty());
}

} // namespace
