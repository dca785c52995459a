// The outgoing-message bookkeeping of a conversation without any network:
// expiry by the sweep (injected clock), the one timed re-request, refusal
// and late receipts, local invitations and oversized lines.
#include <gtest/gtest.h>

#include "FakeSessionHost.h"
#include "engine/MsnSessionList.h"

using testsupport::FakeSessionHost;

namespace {

class SessionPendingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_shared<FakeSessionHost>();
        sessions = std::make_unique<MsnSessionList>(host);
        sessions->SetClock(host->Clock());
        session = sessions->GetOrCreate("bob@example.com");
    }

    std::shared_ptr<FakeSessionHost> host;
    std::unique_ptr<MsnSessionList> sessions;
    std::shared_ptr<MsnSession> session;
};

// At 61 s "early" is past the sixty-second limit and "later" (41 s) is not; another 20 s brings
// "later" to 61 s, and the second sweep at that same moment checks that a line already reported is
// dropped rather than reported again.
TEST_F(SessionPendingTest, UnsentLinesFailOnceAfterSixtySeconds)
{
    session->SendText("early");
    host->Advance(20);
    session->SendText("later");

    host->Advance(41); // "early" is 61 s old, "later" 41 s
    session->SweepPending();
    EXPECT_EQ(host->FailedTexts(), std::vector<wxString>{"early"});
    EXPECT_EQ(session->GetPendingCount(), 1u);

    host->Advance(20);
    session->SweepPending();
    session->SweepPending();
    EXPECT_EQ(host->FailedTexts(), (std::vector<wxString>{"early", "later"}));
    EXPECT_EQ(session->GetPendingCount(), 0u);
    // Each failure event names this conversation's session, so views can route it without looking
    // at the text.
    for (const MsnEvent& event : host->EventsOf(EVT_MSN_MESSAGE_FAILED))
        EXPECT_EQ(event.GetSession(), session);
}

// The limit is strict: a line exactly 60 s old survives the sweep, and only at 61 s is it
// reported.
TEST_F(SessionPendingTest, ExactlySixtySecondsIsNotYetLate)
{
    session->SendText("on time");
    host->Advance(60);
    session->SweepPending();
    EXPECT_TRUE(host->FailedTexts().empty());
    host->Advance(1);
    session->SweepPending();
    EXPECT_EQ(host->FailedTexts().size(), 1u);
}

// The first SendText makes the single request; the repeat comes at 30 s, not 29. The session then
// answers to the new transaction id, and the old one no longer finds it.
TEST_F(SessionPendingTest, AnUnansweredRequestIsRepeatedOnceAfterThirtySeconds)
{
    session->SendText("waiting");
    ASSERT_EQ(host->requests.size(), 1u);
    host->Advance(29);
    session->SweepPending();
    EXPECT_EQ(host->requests.size(), 1u);

    host->Advance(1);
    session->SweepPending();
    ASSERT_EQ(host->requests.size(), 2u);
    EXPECT_EQ(session->GetRequestTransactionId(), host->requests.back());
    EXPECT_EQ(sessions->FindByTrid(host->requests.back()), session);
    EXPECT_EQ(sessions->FindByTrid(host->requests.front()), nullptr);

    // The loop reaches 45, 60, 75 and 90 s. No third request ever goes out, and the waiting line
    // fails at the 75 s sweep, once it is past sixty seconds old.
    for (int i = 0; i < 4; ++i) {
        host->Advance(15);
        session->SweepPending();
    }
    EXPECT_EQ(host->requests.size(), 2u) << "only once";
    EXPECT_EQ(host->FailedTexts(), std::vector<wxString>{"waiting"});
}

// Once the 61 s sweep has reported and dropped the only line, nothing is left waiting, so the 30 s
// re-request has no reason to fire and the request count stays at one.
TEST_F(SessionPendingTest, NoRepeatWithoutUnsentLines)
{
    session->SendText("doomed");
    host->Advance(61);
    session->SweepPending(); // reports and drops it
    host->Advance(30);
    session->SweepPending();
    EXPECT_EQ(host->requests.size(), 1u);
}

TEST_F(SessionPendingTest, AReceiptForAnUnknownIdChangesNothing)
{
    session->SendText("queued");
    // The receipts go through the SwitchboardHandler base, the way a connection delivers them.
    // Neither 12345 nor 0 matches the queued line, so it stays pending and unreported.
    SwitchboardHandler& switchboard = *session;
    switchboard.OnAck(12345);
    switchboard.OnNak(12345);
    switchboard.OnAck(0);
    EXPECT_TRUE(host->FailedTexts().empty());
    EXPECT_EQ(session->GetPendingCount(), 1u);
}

TEST_F(SessionPendingTest, InvitingWhileSignedOutAddsLocallyAndSendsNothing)
{
    // Signed out, Invite only updates the local list: the joined event still names Carol, but no
    // switchboard is asked for and the state stays Idle.
    host->signedIn = false;
    host->statuses["bob@example.com"] = "NLN";
    session->Invite("carol@example.com");
    EXPECT_TRUE(session->HasParticipant("carol@example.com"));
    const auto joined = host->EventsOf(EVT_MSN_PARTICIPANT_JOINED);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].GetString(), "carol@example.com");
    EXPECT_TRUE(host->requests.empty());
    EXPECT_EQ(session->GetState(), SessionState::Idle);
}

// Signed out for good: lines that waited for a sign-in are reported failed
// when the waiting ends, and a line sent afterwards fails at once; nothing
// asks for a switchboard.
TEST_F(SessionPendingTest, SignedOutForGoodLinesAreReportedNotKept)
{
    host->signedIn = false;
    host->reconnecting = true;
    session->SendText("waiting");
    EXPECT_TRUE(host->FailedTexts().empty());
    host->reconnecting = false;
    // This call ends the wait for a sign-in, so the held line is reported at once instead of
    // waiting for the sweep.
    sessions->LeaveSwitchboardsSignedOut();
    EXPECT_EQ(host->FailedTexts(), std::vector<wxString>{"waiting"});
    EXPECT_EQ(session->GetPendingCount(), 0u);
    session->SendText("after");
    EXPECT_EQ(host->FailedTexts(), (std::vector<wxString>{"waiting", "after"}));
    EXPECT_EQ(session->GetPendingCount(), 0u);
    EXPECT_TRUE(host->requests.empty());
}

TEST_F(SessionPendingTest, ParticipantNamesJoinLabels)
{
    host->labels["bob@example.com"] = "Bob";
    session->AddParticipant("carol@example.com");
    // A second AddParticipant for Bob is ignored. Names are joined with ", ", using the label
    // where one is set and the address otherwise. With two participants the session is not single
    // with Bob, so GetOrCreate makes a fresh session for him.
    session->AddParticipant("bob@example.com"); // no duplicates
    EXPECT_EQ(session->ParticipantNames(), "Bob, carol@example.com");
    EXPECT_FALSE(session->IsSingleWith("bob@example.com"));
    EXPECT_EQ(sessions->FindSingleWith("bob@example.com"), nullptr);
    EXPECT_NE(sessions->GetOrCreate("bob@example.com"), session);
}

TEST_F(SessionPendingTest, AnOversizedLineFailsAtOnceInsteadOfBreakingTheSwitchboard)
{
    // A line of kMaxPayloadBytes fails in SendText itself: nothing is queued and no switchboard is
    // requested.
    session->SendText(wxString('x', MsnSession::kMaxPayloadBytes));
    EXPECT_EQ(host->FailedTexts().size(), 1u);
    EXPECT_EQ(session->GetPendingCount(), 0u);
    EXPECT_TRUE(host->requests.empty());

    // What MaxTextBytes promises fits; a byte more does not.
    const size_t most = session->MaxTextBytes();
    ASSERT_GT(most, 1000u);
    ASSERT_LT(most, MsnSession::kMaxPayloadBytes);
    session->SendText(wxString('x', most + 1));
    EXPECT_EQ(host->FailedTexts().size(), 2u);
    session->SendText(wxString('x', most));
    EXPECT_EQ(host->FailedTexts().size(), 2u);
    EXPECT_EQ(session->GetPendingCount(), 1u);
}

// After Remove the session is detached. Sweeping and sending add no events, and the only request
// is the one "bye" made.
TEST_F(SessionPendingTest, ARemovedSessionIsInertForEventsStillHoldingIt)
{
    session->SendText("bye");
    sessions->Remove(session);
    EXPECT_TRUE(session->IsDetached());
    EXPECT_EQ(sessions->GetCount(), 0u);
    const size_t before = host->events.size();
    host->Advance(61);
    session->SweepPending();
    session->SendText("after");
    EXPECT_EQ(host->events.size(), before);
    EXPECT_EQ(host->requests.size(), 1u);
}

} // namespace
