// A conversation's file transfers report through the conversation: an
// offer this side makes and one the contact makes reach the views as their
// own events, naming the conversation and the transfer.
#include <gtest/gtest.h>

#include <fstream>

#include "FakeSessionHost.h"
#include "MessengerHarness.h"
#include "engine/MsnSessionList.h"
#include "messages/P2PBuilders.h"
#include "messages/SLPBuilders.h"
#include "transfer/FileDescription.h"
#include "transfer/SessionTransfers.h"
#include "transfer/TransferRecord.h"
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

} // namespace

TEST(SessionFileOffer, OffersBothWaysBecomeTheirOwnEventsNamingTheConversation)
{
    testsupport::TempDataFolder folder;
    const wxString path = folder.GetPath() + "/notes.txt";
    std::ofstream(path.fn_str()) << "ten bytes!";

    auto host = std::make_shared<FakeSessionHost>();
    MsnSessionList sessions(host);
    auto session = sessions.GetOrCreate(kBob);
    ASSERT_TRUE(session->GetTransfers());

    auto sent = session->GetTransfers()->SendFile(path);
    ASSERT_TRUE(sent);
    auto incoming = OfferFromBob(host->account, 77, wxT("photo.jpg"));
    ASSERT_TRUE(incoming);
    session->OnP2PMessage(*incoming);

    const std::vector<MsnEvent> out = host->EventsOf(EVT_MSN_FILE_INVITE_SENT);
    const std::vector<MsnEvent> in = host->EventsOf(EVT_MSN_FILE_INVITE_RECEIVED);
    ASSERT_EQ(1u, out.size());
    ASSERT_EQ(1u, in.size());
    EXPECT_EQ(sent, out[0].GetTransfer());
    EXPECT_EQ(sent->GetKey(), out[0].GetString());
    EXPECT_EQ(session, out[0].GetSession());
    ASSERT_TRUE(in[0].GetTransfer());
    EXPECT_EQ(wxT("photo.jpg"), in[0].GetTransfer()->fileName);
    EXPECT_EQ(wxT("77"), in[0].GetString());
    EXPECT_EQ(session, in[0].GetSession());
}
