// A conversation's file transfers report through the conversation: an
// offer this side makes and one the contact makes reach the views as their
// own events, naming the conversation and carrying a snapshot of the
// transfer; the views answer through the conversation, by the transfer's id.
#include <gtest/gtest.h>

#include <fstream>

#include "FakeSessionHost.h"
#include "MessengerHarness.h"
#include "engine/MsnSessionList.h"
#include "engine/TransferSnapshot.h"
#include "messages/P2PBuilders.h"
#include "messages/SLPBuilders.h"
#include "transfer/FileDescription.h"
#include "util/ByteBuffer.h"

using testsupport::FakeSessionHost;

namespace {

const wxString kBob = "bob@example.com";

// Bob's offer of `fileName` to the host's account, as the switchboard
// delivers it.
std::unique_ptr<MsnMessage> OfferFromBob(const wxString& to, uint32_t sessionId, const wxString& fileName)
{
    auto slp = BuildSLP(kSlpInvite, kSlpSessionRequestBody, to, kBob, NewSLPVia(), 0, NewSLPCallId());
    slp->AddField(wxT("EUF-GUID"), kFileTransferEufGuid);
    slp->AddField(wxT("AppID"), wxT("2"));
    slp->AddField(wxT("SessionID"), wxString::Format("%u", sessionId));
    slp->AddField(wxT("SChannelState"), wxT("0"));
    slp->AddField(wxT("Capabilities-Flags"), wxT("1"));
    slp->AddField(wxT("Context"), file_description::Encode(fileName, 10));
    ByteBuffer payload;
    MakeSLPCarrier(to, 0, std::move(slp))->Serialize(payload);
    const std::vector<uint8_t> bytes = payload.ToVector();
    auto message = MsnMessage::FromPayload(bytes.data(), bytes.size());
    if (message)
        message->SetSender(kBob);
    return message;
}

// A conversation with Bob on a host without a switchboard, and a file of
// ten bytes to offer.
class SessionFileOffer : public ::testing::Test
{
protected:
    SessionFileOffer() { std::ofstream(path.fn_str()) << "ten bytes!"; }

    // Bob's offer `id` arrives as the switchboard connection delivers it.
    void BobOffers(uint32_t id)
    {
        auto offer = OfferFromBob(host->account, id, wxT("photo.jpg"));
        ASSERT_TRUE(offer);
        static_cast<SwitchboardHandler&>(*session).OnP2PMessage(*offer);
    }

    testsupport::TempDataFolder folder;
    const wxString path = folder.GetPath() + "/notes.txt";
    std::shared_ptr<FakeSessionHost> host = std::make_shared<FakeSessionHost>();
    MsnSessionList sessions{host};
    std::shared_ptr<MsnSession> session = sessions.GetOrCreate(kBob);
};

} // namespace

TEST_F(SessionFileOffer, OffersBothWaysBecomeTheirOwnEventsNamingTheConversation)
{
    auto sent = session->SendFile(path);
    ASSERT_TRUE(sent);
    BobOffers(77);

    const std::vector<MsnEvent> out = host->EventsOf(EVT_MSN_FILE_INVITE_SENT);
    const std::vector<MsnEvent> in = host->EventsOf(EVT_MSN_FILE_INVITE_RECEIVED);
    ASSERT_EQ(1u, out.size());
    ASSERT_EQ(1u, in.size());
    ASSERT_TRUE(out[0].GetTransfer());
    EXPECT_EQ(sent->id, out[0].GetTransfer()->id);
    EXPECT_EQ(sent->id, out[0].GetString());
    EXPECT_EQ(session, out[0].GetSession());
    ASSERT_TRUE(in[0].GetTransfer());
    EXPECT_EQ(wxT("photo.jpg"), in[0].GetTransfer()->fileName);
    EXPECT_EQ(wxT("77"), in[0].GetString());
    EXPECT_EQ(session, in[0].GetSession());
}

// A snapshot tells the views what they show: both directions, the peer,
// name, size, path and state; it stays as it was when taken.
TEST_F(SessionFileOffer, SnapshotsDescribeEachDirection)
{
    const auto sent = session->SendFile(path);
    ASSERT_TRUE(sent);
    BobOffers(77);
    const auto received = session->FindTransfer(wxT("77"));
    ASSERT_TRUE(received);

    using Snapshot = TransferSnapshot;
    struct Expected
    {
        const Snapshot& shot;
        Snapshot::Direction direction;
        const char* fileName;
        wxString path;
    };
    for (const Expected& e : {Expected{*sent, Snapshot::Direction::Outgoing, "notes.txt", path},
                              Expected{*received, Snapshot::Direction::Incoming, "photo.jpg", wxString()}}) {
        SCOPED_TRACE(e.fileName);
        EXPECT_EQ(e.direction, e.shot.direction);
        EXPECT_EQ(kBob, e.shot.peer);
        EXPECT_EQ(wxString(e.fileName), e.shot.fileName);
        EXPECT_EQ(10u, e.shot.totalSize);
        EXPECT_EQ(0u, e.shot.bytesDone);
        EXPECT_EQ(e.path, e.shot.path);
        EXPECT_EQ(Snapshot::State::Offered, e.shot.state);
        EXPECT_EQ(Snapshot::Via::Switchboard, e.shot.via);
    }

    // Accepted: a new snapshot says so and names the destination; the
    // earlier one is unchanged.
    const wxString destination = folder.GetPath() + "/photo.jpg";
    ASSERT_TRUE(session->AcceptTransfer(wxT("77"), destination));
    const auto accepted = session->FindTransfer(wxT("77"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(Snapshot::State::Accepted, accepted->state);
    EXPECT_EQ(destination, accepted->path);
    EXPECT_EQ(Snapshot::State::Offered, received->state);
}

// The conversation's operations find a transfer by its id: an unknown id
// does nothing, a declined or cancelled transfer is gone with a failed
// event that says this side ended it, and an offer cannot be accepted twice.
TEST_F(SessionFileOffer, OperationsNameTheTransferById)
{
    for (uint32_t id : {77u, 78u, 79u})
        BobOffers(id);
    const auto sent = session->SendFile(path);
    ASSERT_TRUE(sent);
    const size_t eventsBefore = host->events.size();

    EXPECT_FALSE(session->FindTransfer(wxT("12345")));
    EXPECT_FALSE(session->AcceptTransfer(wxT("12345"), folder.GetPath() + "/x"));
    EXPECT_FALSE(session->DeclineTransfer(wxT("12345")));
    EXPECT_FALSE(session->CancelTransfer(wxT("not a number")));

    EXPECT_TRUE(session->DeclineTransfer(wxT("77")));
    EXPECT_FALSE(session->FindTransfer(wxT("77")));
    EXPECT_TRUE(session->CancelTransfer(sent->id));
    EXPECT_FALSE(session->FindTransfer(sent->id));
    ASSERT_TRUE(session->AcceptTransfer(wxT("78"), folder.GetPath() + "/first.jpg"));
    EXPECT_FALSE(session->AcceptTransfer(wxT("78"), folder.GetPath() + "/again.jpg"));
    EXPECT_TRUE(session->FindTransfer(wxT("79")));
    // Declining and cancelling are this side's own doing, and say so.
    using Snapshot = TransferSnapshot;
    std::vector<std::pair<wxString, Snapshot::Ending>> failed;
    for (size_t i = eventsBefore; i < host->events.size(); ++i)
        if (host->events[i].GetEventType() == EVT_MSN_TRANSFER_FAILED) {
            const auto& transfer = host->events[i].GetTransfer();
            ASSERT_TRUE(transfer);
            EXPECT_EQ(Snapshot::State::Failed, transfer->state);
            failed.emplace_back(transfer->id, transfer->ending);
        }
    const std::vector<std::pair<wxString, Snapshot::Ending>> expected = {
        {wxT("77"), Snapshot::Ending::DeclinedHere}, {sent->id, Snapshot::Ending::CancelledHere}};
    EXPECT_EQ(expected, failed);

    // A detached conversation has no transfers left to act on.
    sessions.Remove(session);
    EXPECT_FALSE(session->FindTransfer(wxT("79")));
    EXPECT_FALSE(session->AcceptTransfer(wxT("79"), folder.GetPath() + "/late.jpg"));
    EXPECT_FALSE(session->SendFile(path));
}
