// File-transfer negotiation between two conversations over a fake
// switchboard, with real direct connections on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FakeTransferPeers.h"
#include "TransferTestHelpers.h"
#include "messages/P2PBuilders.h"
#include "messages/SLPBuilders.h"
#include "util/ByteBuffer.h"
#include "transfer/DirectSocket.h"
#include "transfer/DisplayPictureApplication.h"
#include "transfer/FileDescription.h"
#include "transfer/ReceivedFileName.h"

using namespace transfertest;

namespace {

const wxString kAlice = wxT("alice@example.com");
const wxString kBob = wxT("bob@example.com");
const wxString kCarol = wxT("carol@example.com");

// Two hosts on one FakeSwitchboard: Alice sends and Bob receives, each with its own folder and a
// SessionTransfers driven by Clock(). Tests that need several rounds call TearDown() and then
// SetUp() themselves, so both must work when repeated.
class TransferPair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each SetUp starts from empty folders (some tests run several rounds).
        for (const std::string& folder : {aliceFolder(), bobFolder()}) {
            // The result of mkdir is ignored, so an existing folder is kept and only emptied.
            mkdir(folder.c_str(), 0700);
            for (const std::string& name : ListFolder(folder))
                unlink((folder + "/" + name).c_str());
        }
        // The board is reset before the hosts are made, so no packet from an earlier round reaches
        // the new ones.
        board.Reset();
        alice = std::make_unique<FakeTransferHost>(board, kAlice, kBob, wxString::FromUTF8(aliceFolder()));
        bob = std::make_unique<FakeTransferHost>(board, kBob, kAlice, wxString::FromUTF8(bobFolder()));
        // Both ends run on this machine.
        SessionTransfers::SetLoopbackPeersAllowed(true);
        // The transfer objects take the hosts by reference, and TearDown resets them before the
        // hosts go.
        alice->transfers = std::make_unique<SessionTransfers>(*alice, Clock());
        bob->transfers = std::make_unique<SessionTransfers>(*bob, Clock());
        // Ephemeral ports: parallel test runs never compete for 2899-2909.
        alice->transfers->SetListenPorts(0, 0);
        bob->transfers->SetListenPorts(0, 0);
    }

    void TearDown() override
    {
        // Bob's transfers go first, then Alice's, and the static loopback permission returns to
        // false for the tests that follow.
        bob->transfers.reset();
        alice->transfers.reset();
        SessionTransfers::SetLoopbackPeersAllowed(false);
    }

    // The real time plus whatever a test moved it on by.
    TransferTable::Clock Clock()
    {
        // skipMs is read on every call, so raising it moves every clock already handed out: adding
        // kOfferLifetimeMs ages every offer at once.
        return [this] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count()
                + skipMs;
        };
    }

    std::string aliceFolder() const { return scratch.File("alice"); }
    std::string bobFolder() const { return scratch.File("bob"); }

    // With direct connections off on both hosts, every byte crosses the switchboard, where
    // SwitchboardData sees it.
    void UseSwitchboardOnly()
    {
        alice->direct = false;
        bob->direct = false;
    }

    // Alice offers a file with `content`; Bob receives the offer.
    std::shared_ptr<TransferRecord> Offer(const std::vector<uint8_t>& content, const std::string& name = "data.bin")
    {
        // The file lives in the scratch root, outside both host folders, so Bob's folder starts
        // empty. The record is only EXPECTed, so a null one is still returned.
        WriteFile(scratch.File(name), content);
        auto record = alice->transfers->SendFile(wxString::FromUTF8(scratch.File(name)));
        EXPECT_TRUE(record);
        EXPECT_TRUE(board.RunUntil([&] { return bob->LastOffer() != nullptr; }));
        return record;
    }

    bool Ended(FakeTransferHost& side)
    {
        // Either terminal event counts; tests then check which one it was.
        return side.HasEvent(TransferEventKind::Completed) || side.HasEvent(TransferEventKind::Failed);
    }

    // Data packets that crossed the switchboard from Alice.
    std::vector<const P2PMessage*> SwitchboardData() const
    {
        // Only Alice's sent packets with the file-data flag, in sending order; the pointers stay
        // valid while alice->sent is unchanged.
        std::vector<const P2PMessage*> data;
        for (const auto& packet : alice->sent)
            if (packet->GetFlags() == kP2PFlagFileData)
                data.push_back(packet.get());
        return data;
    }

    int64_t skipMs = 0;
    ScratchFolder scratch;
    FakeSwitchboard board;
    std::unique_ptr<FakeTransferHost> alice;
    std::unique_ptr<FakeTransferHost> bob;
};

std::vector<uint8_t> OfferPayload(const wxString& to, const wxString& from, uint32_t sessionId,
                                  const wxString& fileName, uint64_t size)
{
    // A raw INVITE built by hand, so a test can offer any name, size and session id through
    // board.Inject; Via and Call-ID are fresh each time.
    auto slp = BuildSLP(kSlpInvite, kSlpSessionRequestBody, to, from, NewSLPVia(), 0, NewSLPCallId());
    slp->AddField(wxT("EUF-GUID"), kFileTransferEufGuid);
    slp->AddField(wxT("AppID"), wxT("2"));
    slp->AddField(wxT("SessionID"), wxString::Format("%u", sessionId));
    slp->AddField(wxT("SChannelState"), wxT("0"));
    slp->AddField(wxT("Capabilities-Flags"), wxT("1"));
    slp->AddField(wxT("Context"), file_description::Encode(fileName, size));
    ByteBuffer payload;
    MakeSLPCarrier(to, 0, std::move(slp))->Serialize(payload);
    return payload.ToVector();
}

// A whole file in one switchboard data packet.
std::vector<uint8_t> DataPayload(const wxString& to, uint32_t sessionId, const std::vector<uint8_t>& content)
{
    ByteBuffer payload;
    // Offset 0 and a total equal to the length, so one packet carries the whole file; an empty
    // vector gives the zero-length packet that completes an empty file.
    MakeDataMessage(to, sessionId, 77, 0, content.size(), content.data(), uint32_t(content.size()))->Serialize(payload);
    return payload.ToVector();
}

size_t CountSentWithStart(const FakeTransferHost& side, const wxString& start)
{
    size_t count = 0;
    for (const auto& packet : side.sent)
        count += packet->GetSLP() && packet->GetSLP()->GetStartLine().StartsWith(start);
    return count;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info{};
    // lstat describes a symbolic link itself, not its target, so a planted link never passes as a
    // regular file; a missing path gives 0.
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

} // namespace

TEST(FileDescription, CarriesNameAndFullSize)
{
    const uint64_t big = 5ull * 1024 * 1024 * 1024 + 3;
    const wxString context = file_description::Encode(wxString::FromUTF8("r\xC3\xA9sum\xC3\xA9.txt"), big);
    // 788 Base64 characters ending in one '=' decode to 788 / 4 * 3 - 1 = 590 bytes. The size is
    // above 4 GiB, so matching it shows no 32-bit truncation.
    EXPECT_EQ(788u, context.length());
    EXPECT_TRUE(context.EndsWith("=") && !context.EndsWith("=="));
    wxString name;
    uint64_t size = 0;
    ASSERT_TRUE(file_description::Decode(context, name, size));
    EXPECT_EQ(wxString::FromUTF8("r\xC3\xA9sum\xC3\xA9.txt"), name);
    EXPECT_EQ(big, size);
    EXPECT_FALSE(file_description::Decode(wxT("AAAA"), name, size)); // 3 bytes: no name offset
    EXPECT_FALSE(file_description::Decode(wxT("not base64!"), name, size));
}

TEST_F(TransferPair, SwitchboardPathSendsChunksInOrder)
{
    UseSwitchboardOnly();
    const std::vector<uint8_t> content = PatternBytes(3000);
    auto sent = Offer(content);
    auto offer = bob->LastOffer();
    EXPECT_EQ(wxT("data.bin"), offer->fileName);
    EXPECT_EQ(3000u, offer->totalSize);
    ASSERT_TRUE(bob->transfers->AcceptTransfer(offer));
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice) && Ended(*bob); }));

    auto data = SwitchboardData();
    // 3000 bytes in chunks of 1352: 1352 + 1352 + 296 at offsets 0, 1352 and 2704, each with the
    // same identifier, the total and the offered session id.
    ASSERT_EQ(3u, data.size());
    const uint32_t lengths[] = {1352, 1352, 296};
    const uint64_t offsets[] = {0, 1352, 2704};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lengths[i], data[i]->GetLength());
        EXPECT_EQ(offsets[i], data[i]->GetOffset());
        EXPECT_EQ(3000u, data[i]->GetTotalSize());
        EXPECT_EQ(data[0]->GetIdentifier(), data[i]->GetIdentifier());
        EXPECT_EQ(sent->sessionId, data[i]->GetSessionId());
    }
    EXPECT_TRUE(alice->HasEvent(TransferEventKind::Completed));
    EXPECT_TRUE(bob->HasEvent(TransferEventKind::Completed));
    EXPECT_EQ(content, ReadFile(bobFolder() + "/data.bin"));
    // The finished transfer is gone from Alice's table.
    EXPECT_FALSE(alice->transfers->Find(sent->GetKey()));
}

TEST_F(TransferPair, SwitchboardPathKeepsABoundedNumberOfChunksUnacknowledged)
{
    UseSwitchboardOnly();
    const size_t window = SessionTransfers::kSendWindowChunks;
    // 2 * window full chunks plus a 100-byte tail, so 2 * window + 1 data packets in all.
    const std::vector<uint8_t> content = PatternBytes(kP2PMaxChunkLength * window * 2 + 100);
    Offer(content);
    board.holdData = true;
    ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer()));
    // With data held, Bob acknowledges nothing, and Alice stops at exactly `window` unacknowledged
    // chunks.
    ASSERT_TRUE(board.RunUntil([&] { return SwitchboardData().size() >= window; }));
    EXPECT_EQ(window, SwitchboardData().size());
    EXPECT_FALSE(alice->HasEvent(TransferEventKind::Completed));

    board.holdData = false;
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice) && Ended(*bob); }));
    EXPECT_TRUE(alice->HasEvent(TransferEventKind::Completed));
    EXPECT_EQ(content, ReadFile(bobFolder() + "/data.bin"));
    EXPECT_EQ(2 * window + 1, SwitchboardData().size());
}

TEST_F(TransferPair, RefusedChunkFailsTheTransferInsteadOfStalling)
{
    UseSwitchboardOnly();
    const size_t window = SessionTransfers::kSendWindowChunks;
    Offer(PatternBytes(kP2PMaxChunkLength * window * 2));
    board.refuseData = true;
    ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer()));
    // The sender fails at the first refusal, sends nothing more and says
    // goodbye; the receiver ends with it and keeps no partial file.
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice) && Ended(*bob); }));
    EXPECT_TRUE(alice->HasEvent(TransferEventKind::Failed));
    EXPECT_TRUE(bob->HasEvent(TransferEventKind::Failed));
    // Only the first window was sent before the refusals, so nothing followed them.
    EXPECT_EQ(window, SwitchboardData().size());
    EXPECT_TRUE(ListFolder(bobFolder()).empty());
}

TEST_F(TransferPair, EmptyFileCompletesWithOneEmptyPacket)
{
    UseSwitchboardOnly();
    Offer({});
    ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer()));
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice) && Ended(*bob); }));
    // An empty file still takes one zero-length data packet, and Bob ends with an empty file.
    ASSERT_EQ(1u, SwitchboardData().size());
    EXPECT_EQ(0u, SwitchboardData()[0]->GetLength());
    EXPECT_TRUE(bob->HasEvent(TransferEventKind::Completed));
    EXPECT_TRUE(alice->HasEvent(TransferEventKind::Completed));
    EXPECT_TRUE(FileExists(bobFolder() + "/data.bin"));
    EXPECT_TRUE(ReadFile(bobFolder() + "/data.bin").empty());
}

TEST_F(TransferPair, DirectConnectionWhicheverSideListens)
{
    // Two rounds, each from a fresh fixture.
    for (bool receiverListens : {true, false}) {
        SCOPED_TRACE(receiverListens ? "receiver listens" : "sender listens");
        TearDown();
        SetUp();
        // Declared in the loop body, so the port it holds is freed at the end of each round.
        DirectSocket busy;
        if (!receiverListens) {
            // Bob cannot listen, so Alice offers to.
            int port = busy.ListenOnFirstFree(0, 0);
            bob->transfers->SetListenPorts(port, port);
        }
        const std::vector<uint8_t> content = PatternBytes(3 * 1024 * 1024 + 11);
        Offer(content);
        ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer()));
        ASSERT_TRUE(board.RunUntil([&] {
            // Also waits for both worker counts to reach zero, so no direct connection outlives
            // the round.
            return Ended(*alice) && Ended(*bob) && !alice->transfers->GetWorkerCount()
                && !bob->transfers->GetWorkerCount();
        }));
        EXPECT_TRUE(alice->HasEvent(TransferEventKind::Started));
        EXPECT_TRUE(bob->HasEvent(TransferEventKind::Started));
        EXPECT_TRUE(alice->HasEvent(TransferEventKind::Completed));
        EXPECT_TRUE(bob->HasEvent(TransferEventKind::Completed));
        EXPECT_TRUE(SwitchboardData().empty()) << "data went through the switchboard";
        EXPECT_EQ(content, ReadFile(bobFolder() + "/data.bin"));
        // The announced nonce is fresh, never the well-known one.
        bool sawListening = false;
        // Each Listening: true message from either side must carry a nonce other than
        // kDirectNonceGuid.
        for (const auto* side : {alice.get(), bob.get()})
            for (const auto& packet : side->sent)
                if (packet->GetSLP() && packet->GetSLP()->GetField(wxT("Listening")) == wxT("true")) {
                    sawListening = true;
                    EXPECT_NE(wxString(kDirectNonceGuid), packet->GetSLP()->GetField(wxT("Nonce")));
                }
        EXPECT_TRUE(sawListening);
    }
}

TEST_F(TransferPair, SenderWithoutDirectTransfersNeverConnects)
{
    alice->direct = false; // Bob listens, Alice must not call him
    const std::vector<uint8_t> content = PatternBytes(5000);
    Offer(content);
    ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer()));
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice) && Ended(*bob); }));
    // 5000 bytes at 1352 per chunk is three full chunks and 944 bytes, so four switchboard packets
    // although Bob could listen.
    EXPECT_EQ(4u, SwitchboardData().size());
    EXPECT_EQ(content, ReadFile(bobFolder() + "/data.bin"));
}

TEST_F(TransferPair, DeclineEndsTheOfferOnBothSides)
{
    Offer(PatternBytes(100));
    const auto offer = bob->LastOffer();
    bob->transfers->DeclineTransfer(offer);
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice); }));
    EXPECT_TRUE(alice->HasEvent(TransferEventKind::Failed));
    // The side that declined reports it too.
    EXPECT_TRUE(bob->HasEvent(TransferEventKind::Failed));
    // Declining marks the record both declined and cancelled, writes nothing to Bob's folder and
    // drops the record from his table.
    EXPECT_TRUE(offer->declined && offer->cancelled);
    EXPECT_TRUE(ListFolder(bobFolder()).empty());
    EXPECT_TRUE(bob->transfers->GetTable().GetRecords().empty());
    // A declined empty file is not "completed" either.
    TearDown();
    SetUp();
    Offer({});
    bob->transfers->DeclineTransfer(bob->LastOffer());
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice); }));
    EXPECT_TRUE(alice->HasEvent(TransferEventKind::Failed));
}

TEST_F(TransferPair, CancelFromEitherSideLeavesNoPartialFile)
{
    struct Case
    {
        bool senderCancels;
        bool direct;
    };
    // Every pairing of who cancels and which path carries the data.
    for (Case c : {Case{true, false}, Case{false, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << (c.senderCancels ? "sender" : "receiver") << " cancels, "
                                        << (c.direct ? "direct" : "switchboard"));
        TearDown();
        SetUp();
        if (!c.direct)
            UseSwitchboardOnly();
        // The direct path is fast, so it gets 64 MiB to still be running when the cancel lands.
        const size_t size = c.direct ? 64 * 1024 * 1024 : 100000;
        auto own = Offer(PatternBytes(size));
        auto offer = bob->LastOffer();
        FakeTransferHost& canceller = c.senderCancels ? *alice : *bob;
        auto record = c.senderCancels ? own : offer;
        bool cancelled = false;
        // Cancel at the first sign of data on the cancelling side.
        canceller.onEvent = [&](const TransferEvent& event) {
            if (!cancelled && event.kind == TransferEventKind::Started) {
                cancelled = true;
                // Data stops crossing until the cancel has run.
                board.holdData = true;
                canceller.transfers->CallAfter([&] {
                    canceller.transfers->CancelTransfer(record);
                    board.holdData = false;
                });
            }
        };
        ASSERT_TRUE(bob->transfers->AcceptTransfer(offer));
        FakeTransferHost& other = c.senderCancels ? *bob : *alice;
        // Waits until the cancel was triggered and the other side has ended.
        ASSERT_TRUE(board.RunUntil([&] { return cancelled && Ended(other); }));
        EXPECT_TRUE(other.HasEvent(TransferEventKind::Failed));
        EXPECT_FALSE(other.HasEvent(TransferEventKind::Completed));
        EXPECT_FALSE(canceller.HasEvent(TransferEventKind::Completed));
        // The folder is checked only once Bob's workers are gone.
        ASSERT_TRUE(board.RunUntil([&] { return !bob->transfers->GetWorkerCount(); }));
        EXPECT_TRUE(ListFolder(bobFolder()).empty()) << "partial file left";
    }
}

TEST_F(TransferPair, OfferedNamesStayInsideTheFolderAndNeverOverwrite)
{
    const wxString names[] = {wxT("../../evil"), wxT("/etc/passwd"), wxT("..\\..\\win.ini"), wxT(".."),
                              wxT("a\x01\x1b[2Jb.txt"), wxT("../../evil")};
    // '..' leaves no name and becomes 'file', and control characters are dropped. The repeated
    // '../../evil' finds 'evil' taken and gets 'evil (1)'.
    const char* expected[] = {"evil", "passwd", "win.ini", "file", "a[2Jb.txt", "evil (1)"};
    uint32_t sessionId = 100;
    UseSwitchboardOnly();
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        // Each offer has a new session id and size 0; Inject is expected to deliver at once, since
        // the offer is read right after.
        board.Inject(kAlice, OfferPayload(kBob, kAlice, ++sessionId, names[i], 0), bob.get());
        auto offer = bob->LastOffer();
        ASSERT_TRUE(offer);
        ASSERT_TRUE(bob->transfers->AcceptTransfer(offer));
        // One empty data packet completes the transfer before the next name is tried.
        board.Inject(kAlice, DataPayload(kBob, sessionId, {}), bob.get());
        ASSERT_EQ(TransferState::Completed, offer->state);
        EXPECT_EQ(wxString::FromUTF8(bobFolder() + "/" + expected[i]), offer->path);
    }
    EXPECT_EQ(std::size(expected), ListFolder(bobFolder()).size());
    EXPECT_FALSE(FileExists(scratch.File("evil")));
}

TEST_F(TransferPair, ChosenPathIsUsedAsChosenAndAnUnwritableOneFails)
{
    UseSwitchboardOnly();
    const std::vector<uint8_t> content = PatternBytes(2000);
    // An existing 9000-byte file at the chosen path must end up holding exactly the 2000 bytes
    // sent, not them followed by the old tail.
    WriteFile(scratch.File("chosen.bin"), PatternBytes(9000, 7));
    Offer(content);
    ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer(), wxString::FromUTF8(scratch.File("chosen.bin"))));
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice) && Ended(*bob); }));
    EXPECT_EQ(content, ReadFile(scratch.File("chosen.bin")));

    TearDown();
    SetUp();
    UseSwitchboardOnly();
    Offer(content);
    // In a folder that does not exist, AcceptTransfer returns false and Bob reports Failed at
    // once; Alice fails once the board runs.
    EXPECT_FALSE(bob->transfers->AcceptTransfer(bob->LastOffer(), wxString::FromUTF8(scratch.File("no/such/dir/x"))));
    EXPECT_TRUE(bob->HasEvent(TransferEventKind::Failed));
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice); }));
    EXPECT_TRUE(alice->HasEvent(TransferEventKind::Failed));
}

TEST_F(TransferPair, FileThatCannotBeReadFailsInsteadOfCompleting)
{
    UseSwitchboardOnly();
    // A missing file gives no record and no offer.
    EXPECT_FALSE(alice->transfers->SendFile(wxString::FromUTF8(scratch.File("missing"))));
    Offer(PatternBytes(4000));
    // Shrunk after the offer: the read comes up short.
    WriteFile(scratch.File("data.bin"), PatternBytes(1000));
    ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer()));
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice) && Ended(*bob); }));
    EXPECT_TRUE(alice->HasEvent(TransferEventKind::Failed));
    EXPECT_TRUE(bob->HasEvent(TransferEventKind::Failed));
    EXPECT_TRUE(ListFolder(bobFolder()).empty());
}

TEST_F(TransferPair, DestinationThatTakesOnlyPartOfAChunkFailsInsteadOfCompleting)
{
    UseSwitchboardOnly();
    // 2704 bytes are exactly two chunks of 1352.
    Offer(PatternBytes(2704));
    ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer()));
    // Like a disk filling up: the write of the last chunk stores only part
    // of it (the process's file size limit cuts it short).
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    rlimit small = saved;
    // A 2000-byte limit lets the first chunk in and cuts the second short.
    small.rlim_cur = 2000;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    // With SIGXFSZ ignored, the oversized write returns short instead of ending the process.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    // The result is kept so the limit and signal are restored before any ASSERT can return early.
    const bool ended = board.RunUntil([&] { return Ended(*bob); });
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(bob->HasEvent(TransferEventKind::Completed));
    EXPECT_TRUE(bob->HasEvent(TransferEventKind::Failed));
    EXPECT_TRUE(ListFolder(bobFolder()).empty());
}

TEST_F(TransferPair, PacketsForSomeoneElseOrFromAStrangerAreIgnored)
{
    UseSwitchboardOnly();
    // Relayed to Bob, but addressed to Carol.
    board.Inject(kAlice, OfferPayload(kCarol, kAlice, 77, wxT("x.txt"), 1), bob.get());
    // An offer for Carol relayed to Bob gives no offer and not even an acknowledgement.
    EXPECT_FALSE(bob->LastOffer());
    EXPECT_TRUE(bob->sent.empty()) << "not even acknowledged";
    // Addressed with different letter case: accepted.
    board.Inject(kAlice, OfferPayload(wxT("BOB@Example.com"), kAlice, 78, wxT("x.txt"), 1), bob.get());
    ASSERT_TRUE(bob->LastOffer());
    // Carol cannot end Alice's transfer by naming its session id.
    auto bye = BuildSLP(kSlpBye, kSlpSessionRequestBody, kBob, kCarol, NewSLPVia(), 0, NewSLPCallId());
    bye->AddField(wxT("SessionID"), wxT("78"));
    ByteBuffer payload;
    MakeSLPCarrier(kBob, 0, std::move(bye))->Serialize(payload);
    board.Inject(kCarol, payload.ToVector(), bob.get());
    // The record for session 78 must still be there after a BYE sent by Carol.
    EXPECT_TRUE(bob->transfers->Find(wxT("78")));
}

TEST_F(TransferPair, ThirdParticipantSeesNothing)
{
    UseSwitchboardOnly();
    ASSERT_EQ(0, mkdir(scratch.File("carol").c_str(), 0700));
    // Carol's host names Alice as its peer and uses the default clock; her transfers are reset
    // before the host leaves scope.
    FakeTransferHost carol(board, kCarol, kAlice, wxString::FromUTF8(scratch.File("carol")));
    carol.transfers = std::make_unique<SessionTransfers>(carol);
    Offer(PatternBytes(3000));
    ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer()));
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice) && Ended(*bob); }));
    EXPECT_TRUE(carol.events.empty());
    EXPECT_TRUE(carol.sent.empty());
    carol.transfers.reset();
}

TEST_F(TransferPair, SplitInviteIsDispatchedAndAcknowledgedOnce)
{
    std::vector<uint8_t> whole = OfferPayload(kBob, kAlice, 4242, wxT("split.txt"), 10);
    auto parsed = MsnMessage::FromPayload(whole.data(), whole.size());
    auto& packet = static_cast<P2PMessage&>(*parsed);
    const ByteBuffer& data = packet.GetPayload();
    // Thirds rounded down, with the remainder on the last piece: a 1000-byte payload splits 333,
    // 333, 334.
    const size_t third = data.GetLength() / 3;
    for (size_t part = 0; part < 3; ++part) {
        const size_t start = part * third;
        const size_t length = part == 2 ? data.GetLength() - start : third;
        P2PMessage piece;
        piece.SetDestination(kBob);
        // Each piece keeps the original header, so all share its identifier and total, and only
        // offset and length change.
        P2PHeader header = packet.GetP2PHeader();
        header.offset = start;
        header.length = uint32_t(length);
        piece.SetP2PHeader(header);
        piece.SetPayload(data.GetData() + start, length);
        piece.SetSender(kAlice);
        bob->transfers->OnP2PMessage(piece);
        // The offer appears only when the last piece arrives.
        EXPECT_EQ(part == 2, bob->LastOffer() != nullptr);
    }
    size_t acks = 0;
    for (const auto& sent : bob->sent)
        acks += sent->GetFlags() == kP2PFlagAck;
    // One acknowledgement for the whole message, not one per piece.
    EXPECT_EQ(1u, acks);
}

TEST_F(TransferPair, TransportAnswerFoundByCallIdAndListeningInCapitals)
{
    // Bob answers "TRUE" without a SessionID; Alice must still connect.
    auto own = Offer(PatternBytes(1000));
    auto offer = bob->LastOffer();
    ASSERT_TRUE(bob->transfers->AcceptTransfer(offer));
    // Data is held and Bob's transfers are destroyed, so nothing answers Alice's transport request
    // by itself.
    board.holdData = true;
    // Let the offer/accept/transreq exchange run, but answer the request by hand.
    bob->transfers.reset();
    ASSERT_TRUE(board.RunUntil([&] { return board.Pending() == 0; }));
    DirectSocket listener;
    int port = listener.ListenOnFirstFree(0, 0);
    const TransferNonce nonce = NewTransferNonce();
    // Alice's call id in braces and no SessionID field, so she can find the transfer only by call
    // id.
    auto answer = BuildSLP(kSlpAccept, kSlpTransportResponseBody, kAlice, kBob, NewSLPVia(), 1,
                           wxT("{") + own->callId + wxT("}"));
    answer->AddField(wxT("Bridge"), wxT("TCPv1"));
    answer->AddField(wxT("Listening"), wxT("TRUE"));
    answer->AddField(wxT("IPv4Internal-Addrs"), wxT("127.0.0.1"));
    answer->AddField(wxT("IPv4Internal-Port"), wxString::Format("%d", port));
    answer->AddField(wxT("Nonce"), FormatTransferNonce(nonce));
    ByteBuffer payload;
    MakeSLPCarrier(kAlice, 0, std::move(answer))->Serialize(payload);
    board.Inject(kBob, payload.ToVector(), alice.get());
    // Waits up to 5000 ms for Alice to connect with the announced nonce.
    DirectSocket peer = AcceptAuthenticatedPeer(listener, nonce, 5000, nullptr);
    EXPECT_TRUE(peer.IsOpen()) << "Alice did not connect to the announced port";
    // Without the FindSessionIdByCallId fallback the record is not found,
    // and braces around the id must not match an own offer.
    EXPECT_EQ(own->sessionId, alice->transfers->GetTable().FindSessionIdByCallId(own->callId));
    EXPECT_EQ(0u, alice->transfers->GetTable().FindSessionIdByCallId(wxT("{") + own->callId + wxT("}")));
    peer.Close();
    ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice); }));
}

TEST(TransferTableProgress, AtMostOneEventPerSecondWithBytesAndRate)
{
    ScratchFolder scratch;
    FakeSwitchboard board;
    FakeTransferHost host(board, kAlice, kBob, wxString::FromUTF8(scratch.Path()));
    int64_t now = 10000;
    // The clock is `now`, moved by hand.
    TransferTable table(host, [&] { return now; });
    auto record = std::make_shared<TransferRecord>();
    record->sessionId = 5;
    record->totalSize = 20;
    table.Add(record);
    // 1000 bytes at 10000 and 2000 at 10500 fall within a second: no event. At 13000, 3000 more
    // give one event of 6000 bytes at 6000 / 3 s = 2000 per second.
    table.ReportProgress(*record, 1000);
    now += 500;
    table.ReportProgress(*record, 2000);
    EXPECT_FALSE(host.HasEvent(TransferEventKind::Progress));
    now += 2500;
    table.ReportProgress(*record, 3000);
    auto progress = host.EventsOf(TransferEventKind::Progress);
    ASSERT_EQ(1u, progress.size());
    EXPECT_EQ(6000, progress[0].bytes);
    EXPECT_EQ(2000, progress[0].rate);
    EXPECT_EQ(record, progress[0].record);

    // Ten of twenty bytes: failed, once.
    record->state = TransferState::Transferring;
    record->bytesDone = 10;
    // Finishing a transferring record short of its total reports Failed; the second call finds it
    // gone and reports nothing.
    table.Finish(*record);
    table.Finish(*record);
    EXPECT_EQ(1u, host.EventsOf(TransferEventKind::Failed).size());
    EXPECT_FALSE(table.Find(5));
}

TEST_F(TransferPair, SwitchboardSendCompletesOnlyWhenTheLastChunkIsConfirmed)
{
    enum class Fault { None, SwitchboardRefusesLastChunk, ReceiverAcknowledgementLost };
    // Each fault runs in a fresh fixture.
    for (Fault fault : {Fault::None, Fault::SwitchboardRefusesLastChunk, Fault::ReceiverAcknowledgementLost}) {
        SCOPED_TRACE(int(fault));
        TearDown();
        SetUp();
        UseSwitchboardOnly();
        auto own = Offer(PatternBytes(3000));
        const uint32_t sessionId = own->sessionId;
        if (fault == Fault::SwitchboardRefusesLastChunk) {
            board.refuse = [](const P2PMessage& p) {
                // Refuses only the chunk that ends at the total: for 3000 bytes, the one at offset
                // 2704 of length 296.
                return p.GetFlags() == kP2PFlagFileData && p.GetOffset() + p.GetLength() == p.GetTotalSize();
            };
        }
        if (fault == Fault::ReceiverAcknowledgementLost) {
            // Drops Bob's acknowledgements for this session, so Alice never hears the last chunk
            // arrived.
            board.lose = [sessionId](const P2PMessage& p) {
                return p.GetFlags() == kP2PFlagAck && p.GetSessionId() == sessionId;
            };
        }
        ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer()));
        ASSERT_TRUE(board.RunUntil([&] { return Ended(*bob) && board.Pending() == 0; }));
        if (fault == Fault::ReceiverAcknowledgementLost) {
            EXPECT_FALSE(Ended(*alice)) << "completed without the receiver's acknowledgement";
            // Moving the clock by the confirmation timeout and checking deadlines makes Alice give
            // up.
            skipMs += SessionTransfers::kConfirmationTimeoutMs;
            alice->transfers->CheckDeadlines();
        }
        ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice); }));
        // Alice completes only without faults; Bob completes unless the last chunk never reached
        // him.
        EXPECT_EQ(fault == Fault::None, alice->HasEvent(TransferEventKind::Completed));
        EXPECT_EQ(fault != Fault::None, alice->HasEvent(TransferEventKind::Failed));
        EXPECT_EQ(fault != Fault::SwitchboardRefusesLastChunk, bob->HasEvent(TransferEventKind::Completed));
    }
}

TEST_F(TransferPair, AcceptedFileReplacesAnExistingOneOnlyWhenWhole)
{
    // SetUp never empties this folder, so it persists between rounds and keep.txt is rewritten
    // each time.
    const std::string folder = scratch.File("chosen");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string target = folder + "/keep.txt";
    const std::vector<uint8_t> original = PatternBytes(500, 3);
    const std::vector<uint8_t> content = PatternBytes(100000);
    for (bool peerCancels : {true, false}) {
        SCOPED_TRACE(peerCancels ? "peer cancels" : "completes");
        TearDown();
        SetUp();
        UseSwitchboardOnly();
        WriteFile(target, original);
        auto own = Offer(content);
        ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer(), wxString::FromUTF8(target)));
        // Accepting must leave the existing file untouched.
        EXPECT_EQ(original, ReadFile(target)) << "touched at acceptance";
        if (peerCancels) {
            // Part of the file has arrived when the sender gives up.
            ASSERT_TRUE(board.RunUntil([&] { return bob->LastOffer()->bytesDone > 0; }));
            alice->transfers->CancelTransfer(own);
        }
        ASSERT_TRUE(board.RunUntil([&] { return Ended(*bob) && board.Pending() == 0; }));
        // A cancelled transfer leaves the original bytes and a whole one replaces them; either way
        // no temporary file remains beside the target.
        EXPECT_EQ(peerCancels ? original : content, ReadFile(target));
        EXPECT_EQ(std::vector<std::string>{"keep.txt"}, ListFolder(folder)) << "temporary file left";
        if (!peerCancels) {
            // The replaced file is regular, with mode 0600.
            EXPECT_EQ(mode_t(S_IFREG | 0600), ModeOf(target));
        }
    }
}

TEST_F(TransferPair, PlantedLinkIsNeverFollowed)
{
    struct Case
    {
        const char* what;
        bool direct;
        bool plantBeforeAccept;
        bool chooseTheLink;
    };
    // The link at data.bin points at the victim file. It is planted before acceptance, after
    // acceptance on the direct path, or chosen as the destination.
    const Case cases[] = {{"link at the free name", false, true, false},
                          {"link planted after acceptance", true, false, false},
                          {"link chosen as the destination", false, true, true}};
    const std::vector<uint8_t> victimContent = PatternBytes(64, 9);
    const std::vector<uint8_t> content = PatternBytes(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (!c.direct)
            UseSwitchboardOnly();
        const std::string victim = scratch.File("victim");
        WriteFile(victim, victimContent);
        const std::string link = bobFolder() + "/data.bin";
        Offer(content);
        if (c.plantBeforeAccept) {
            ASSERT_EQ(0, symlink(victim.c_str(), link.c_str()));
        }
        auto offer = bob->LastOffer();
        ASSERT_TRUE(bob->transfers->AcceptTransfer(offer, c.chooseTheLink ? wxString::FromUTF8(link) : wxString()));
        if (!c.plantBeforeAccept) {
            ASSERT_EQ(0, symlink(victim.c_str(), link.c_str()));
        }
        ASSERT_TRUE(board.RunUntil([&] { return Ended(*alice) && Ended(*bob); }));
        ASSERT_TRUE(bob->HasEvent(TransferEventKind::Completed));
        EXPECT_EQ(victimContent, ReadFile(victim));
        const std::string received(offer->path.utf8_str());
        // A chosen link path receives the data as a regular file, as ModeOf with lstat confirms.
        // Otherwise the taken name gives data (1).bin, even when the link appears after
        // acceptance.
        EXPECT_EQ(c.chooseTheLink ? link : bobFolder() + "/data (1).bin", received);
        EXPECT_EQ(content, ReadFile(received));
        EXPECT_EQ(mode_t(S_IFREG | 0600), ModeOf(received));
        // Both paths go so the next round starts without them; SetUp empties only the host
        // folders, not the scratch root.
        unlink(victim.c_str());
        unlink(link.c_str());
    }
}

TEST_F(TransferPair, OffersBeyondTheCapsAreDeclinedAndUnansweredOnesExpire)
{
    UseSwitchboardOnly();
    const wxString decline = wxT("MSNSLP/1.0 603 Decline");
    uint32_t sessionId = 1000;
    // Injects one offer from Alice, with a new session id, into the given conversation.
    auto offerTo = [&](FakeTransferHost& side) {
        board.Inject(kAlice, OfferPayload(kBob, kAlice, ++sessionId, wxT("x.bin"), 10), &side);
    };
    // One conversation.
    for (size_t i = 0; i < SessionTransfers::kMaxPendingOffers + 2; ++i)
        offerTo(*bob);
    // The two offers past the per-conversation cap are declined and raise no event.
    EXPECT_EQ(SessionTransfers::kMaxPendingOffers, bob->EventsOf(TransferEventKind::InviteReceived).size());
    EXPECT_EQ(2u, CountSentWithStart(*bob, decline));

    // The whole account: more conversations of Bob's share its limit.
    std::vector<std::unique_ptr<FakeTransferHost>> others;
    // The account-wide count given to the hosts: Bob's pending offers plus every extra
    // conversation's.
    auto accountOffers = [&] {
        size_t pending = bob->transfers->CountPendingOffers();
        for (const auto& other : others)
            pending += other->transfers->CountPendingOffers();
        return pending;
    };
    bob->accountOffers = accountOffers;
    auto newConversation = [&]() -> FakeTransferHost& {
        others.push_back(std::make_unique<FakeTransferHost>(board, kBob, kAlice, wxString::FromUTF8(bobFolder())));
        others.back()->accountOffers = accountOffers;
        others.back()->transfers = std::make_unique<SessionTransfers>(*others.back(), Clock());
        return *others.back();
    };
    // Adds conversations, each sent kMaxPendingOffers offers, until the account count reaches its
    // cap; the next conversation's first offer is then declined.
    while (accountOffers() < SessionTransfers::kMaxAccountPendingOffers) {
        FakeTransferHost& other = newConversation();
        for (size_t i = 0; i < SessionTransfers::kMaxPendingOffers; ++i)
            offerTo(other);
    }
    FakeTransferHost& full = newConversation();
    offerTo(full);
    EXPECT_TRUE(full.EventsOf(TransferEventKind::InviteReceived).empty());
    EXPECT_EQ(1u, CountSentWithStart(full, decline));

    // Unanswered for too long: declined to the peer and failed here, which
    // makes room again.
    skipMs += SessionTransfers::kOfferLifetimeMs;
    bob->transfers->CheckDeadlines();
    EXPECT_EQ(0u, bob->transfers->CountPendingOffers());
    EXPECT_EQ(SessionTransfers::kMaxPendingOffers, bob->EventsOf(TransferEventKind::Failed).size());
    EXPECT_EQ(2u + SessionTransfers::kMaxPendingOffers, CountSentWithStart(*bob, decline));
    offerTo(*bob);
    EXPECT_EQ(SessionTransfers::kMaxPendingOffers + 1, bob->EventsOf(TransferEventKind::InviteReceived).size());
    // The extra conversations' transfers are reset before the vector destroys their hosts.
    for (auto& other : others)
        other->transfers.reset();
}

TEST(ReceivedNames, BidirectionalControlsAreStripped)
{
    struct Case
    {
        const char* offered;
        const char* stored;
    };
    const Case cases[] = {
        {"\xE2\x80\xAEgnp.exe", "gnp.exe"},                       // U+202E right-to-left override
        {"a\xE2\x80\x8F" "b\xE2\x80\x8E.txt", "ab.txt"},         // U+200F, U+200E marks
        {"\xE2\x81\xA6x\xE2\x81\xA9.pdf", "x.pdf"},               // U+2066 ... U+2069 isolates
        {"\xD8\x9Cy.doc", "y.doc"},                               // U+061C Arabic letter mark
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "file"}, // embeddings only
        {"r\xC3\xA9sum\xC3\xA9 \xE6\x96\x87.txt", "r\xC3\xA9sum\xC3\xA9 \xE6\x96\x87.txt"},
    };
    // The last case keeps its accented and non-Latin letters; stripping every character gives
    // 'file'.
    for (const Case& c : cases)
        EXPECT_EQ(wxString::FromUTF8(c.stored), SanitizeReceivedFileName(wxString::FromUTF8(c.offered))) << c.stored;
}

TEST_F(TransferPair, ThirdParticipantWithTheNonceCanNeitherInjectNorReceive)
{
    enum class Join { BeforeTheOffer, WhenTheNonceIsAnnounced };
    struct Case
    {
        bool receiverListens;
        Join join;
    };
    // Every pairing of who listens and when Carol joins.
    const Case cases[] = {{true, Join::BeforeTheOffer},
                          {false, Join::BeforeTheOffer},
                          {true, Join::WhenTheNonceIsAnnounced},
                          {false, Join::WhenTheNonceIsAnnounced}};
    ASSERT_EQ(0, mkdir(scratch.File("carol").c_str(), 0700));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.receiverListens ? "receiver" : "sender") << " listens, join "
                                        << (c.join == Join::BeforeTheOffer ? "before the offer" : "at the nonce"));
        TearDown();
        SetUp();
        DirectSocket busy;
        if (!c.receiverListens) {
            const int port = busy.ListenOnFirstFree(0, 0);
            bob->transfers->SetListenPorts(port, port);
        }
        FakeTransferHost carol(board, kCarol, kAlice, wxString::FromUTF8(scratch.File("carol")));
        carol.transfers = std::make_unique<SessionTransfers>(carol);
        // Joining is done by telling both hosts there are two participants.
        auto carolJoins = [&] {
            for (FakeTransferHost* side : {alice.get(), bob.get()}) {
                side->participants = 2;
                side->transfers->OnParticipantsChanged();
            }
        };
        // Everything on the switchboard reaches Carol, a nonce included.
        auto announcedNonce = [&](TransferNonce& nonce, long& port) {
            for (const auto* side : {alice.get(), bob.get()})
                for (const auto& packet : side->sent)
                    if (packet->GetSLP() && packet->GetSLP()->GetField(wxT("Listening")) == wxT("true"))
                        return ParseTransferNonce(packet->GetSLP()->GetField(wxT("Nonce")), nonce)
                            && packet->GetSLP()->GetField(wxT("IPv4Internal-Port")).ToLong(&port);
            return false;
        };
        if (c.join == Join::BeforeTheOffer)
            carolJoins();
        const std::vector<uint8_t> content = PatternBytes(20000);
        Offer(content);
        ASSERT_TRUE(bob->transfers->AcceptTransfer(bob->LastOffer()));
        TransferNonce nonce{};
        long port = 0;
        if (c.join == Join::WhenTheNonceIsAnnounced) {
            ASSERT_TRUE(board.RunUntil([&] { return announcedNonce(nonce, port); }));
            carolJoins();
            // Carol connects with the nonce she read, waiting up to 1000 ms, and must be refused.
            DirectSocket intruder = ConnectAuthenticatedPeer("127.0.0.1", int(port), nonce, 1000, nullptr);
            EXPECT_FALSE(intruder.IsOpen()) << "Carol got through with the nonce she read";
        }
        ASSERT_TRUE(board.RunUntil([&] {
            return Ended(*alice) && Ended(*bob) && !alice->transfers->GetWorkerCount()
                && !bob->transfers->GetWorkerCount();
        }));
        if (c.join == Join::BeforeTheOffer) {
            // When Carol joins before the offer, neither side announces a nonce.
            EXPECT_FALSE(announcedNonce(nonce, port)) << "a nonce was announced to a group";
        }
        EXPECT_TRUE(alice->HasEvent(TransferEventKind::Completed));
        EXPECT_TRUE(bob->HasEvent(TransferEventKind::Completed));
        // The file still completes, over the switchboard.
        EXPECT_FALSE(SwitchboardData().empty());
        EXPECT_EQ(content, ReadFile(bobFolder() + "/data.bin"));
        EXPECT_TRUE(carol.events.empty());
        carol.transfers.reset();
    }
}

TEST_F(TransferPair, PictureIsFetchedWholeWithoutAnyTransferEvent)
{
    const std::vector<uint8_t> picture = PatternBytes(20000, 5);
    WriteFile(aliceFolder() + "/picture", picture);
    alice->ownPicture = MakePictureObject(kAlice, picture, wxT("0"));
    alice->ownPicturePath = wxString::FromUTF8(aliceFolder() + "/picture");

    // A picture fetch counts as a fetch, not as a pending offer.
    ASSERT_NE(nullptr, bob->transfers->FetchPicture(alice->ownPicture));
    EXPECT_EQ(1u, bob->transfers->CountPictureFetches());
    EXPECT_EQ(0u, bob->transfers->CountPendingOffers());
    ASSERT_TRUE(board.RunUntil([&] { return !bob->fetched.empty() && board.Pending() == 0; }));
    ASSERT_EQ(1u, bob->fetched.size());
    EXPECT_EQ(kAlice, bob->fetched[0].peer);
    EXPECT_EQ(picture, bob->fetched[0].data);
    EXPECT_EQ(0u, bob->transfers->CountPictureFetches());
    EXPECT_TRUE(alice->events.empty());
    EXPECT_TRUE(bob->events.empty());
    EXPECT_TRUE(alice->transfers->GetTable().GetRecords().empty());
    // Data preparation, then the data with the object flags and footer.
    size_t prepared = 0, chunks = 0;
    for (const auto& packet : alice->sent) {
        // Session id 0 packets carry SLP and are skipped. The single SLP-flagged packet in the
        // session is a 4-byte data preparation sent before any object data; it and every data
        // chunk carry the object footer.
        if (packet->GetSessionId() == 0)
            continue;
        if (packet->GetFlags() == kP2PFlagSlp) {
            EXPECT_EQ(0u, chunks);
            EXPECT_EQ(4u, packet->GetLength());
            EXPECT_EQ(kP2PObjectFooter, packet->GetFooter());
            ++prepared;
        } else if (packet->GetFlags() == kP2PFlagObjectData) {
            EXPECT_EQ(kP2PObjectFooter, packet->GetFooter());
            ++chunks;
        }
    }
    EXPECT_EQ(1u, prepared);
    // 20000 bytes take more than ten chunks.
    EXPECT_GT(chunks, 10u);
    // Bob ended the session.
    EXPECT_TRUE(std::any_of(bob->sent.begin(), bob->sent.end(), [](const auto& packet) {
        return packet->GetSLP() && packet->GetSLP()->GetStartLine().StartsWith(wxT("BYE"));
    }));

    // Not the current picture (or none at all): declined, no data.
    const MsnObject other = MakePictureObject(kAlice, PatternBytes(20000, 6), wxT("0"));
    alice->sent.clear();
    bob->fetched.clear();
    ASSERT_NE(nullptr, bob->transfers->FetchPicture(other));
    ASSERT_TRUE(board.RunUntil([&] { return !bob->fetched.empty() && board.Pending() == 0; }));
    // A picture Alice does not hold still ends the fetch, with empty data and no object data sent.
    EXPECT_TRUE(bob->fetched[0].data.empty());
    for (const auto& packet : alice->sent)
        EXPECT_NE(kP2PFlagObjectData, packet->GetFlags());
    // Only the object's creator is asked.
    EXPECT_EQ(nullptr, bob->transfers->FetchPicture(MakePictureObject(kCarol, picture, wxT("0"))));
}

TEST_F(TransferPair, APictureFetchIsGivenUpOnlyWhenItStandsStillAndTellsHowItEnded)
{
    const std::vector<uint8_t> picture = PatternBytes(20000, 8);
    WriteFile(aliceFolder() + "/picture", picture);
    alice->ownPicture = MakePictureObject(kAlice, picture, wxT("0"));
    alice->ownPicturePath = wxString::FromUTF8(aliceFolder() + "/picture");
    const int64_t lifetime = SessionTransfers::kPictureLifetimeMs;

    // Slow but moving: a quarter of the lifetime passes before each chunk,
    // several lifetimes in all.
    auto record = bob->transfers->FetchPicture(alice->ownPicture);
    ASSERT_NE(nullptr, record);
    uint64_t seen = 0;
    // Each round waits for new bytes, then skips a quarter lifetime and checks deadlines; since
    // bytes keep coming, the fetch is never given up.
    while (bob->fetched.empty()) {
        ASSERT_TRUE(board.RunUntil([&] { return record->bytesDone > seen || !bob->fetched.empty(); }));
        seen = record->bytesDone;
        skipMs += lifetime / 4;
        bob->transfers->CheckDeadlines();
    }
    // More than two lifetimes pass in all.
    EXPECT_GT(skipMs, 2 * lifetime);
    ASSERT_EQ(1u, bob->fetched.size());
    EXPECT_EQ(PictureFetchEnd::Completed, bob->fetched[0].end);
    EXPECT_EQ(picture, bob->fetched[0].data);
    ASSERT_TRUE(board.RunUntil([&] { return board.Pending() == 0; }));

    // Standing still after the peer's answer: given up after one lifetime,
    // as lost.
    bob->fetched.clear();
    // Held data keeps the fetch at Accepted.
    board.holdData = true;
    record = bob->transfers->FetchPicture(alice->ownPicture);
    ASSERT_TRUE(board.RunUntil([&] { return record->state == TransferState::Accepted; }));
    // The clock is the real one plus what the test skips: a second of
    // margin for a slow (instrumented) run between the answer and the check.
    skipMs += lifetime - 1000;
    bob->transfers->CheckDeadlines();
    EXPECT_TRUE(bob->fetched.empty());
    skipMs += 1000;
    bob->transfers->CheckDeadlines();
    ASSERT_EQ(1u, bob->fetched.size());
    EXPECT_EQ(PictureFetchEnd::Lost, bob->fetched[0].end);
    EXPECT_TRUE(bob->fetched[0].data.empty());
    board.holdData = false;
    ASSERT_TRUE(board.RunUntil([&] { return board.Pending() == 0; }));

    // A picture the peer declines is refused.
    bob->fetched.clear();
    // 300 bytes of another pattern are not Alice's picture, so she declines and the fetch ends
    // Refused.
    ASSERT_NE(nullptr, bob->transfers->FetchPicture(MakePictureObject(kAlice, PatternBytes(300, 9), wxT("0"))));
    ASSERT_TRUE(board.RunUntil([&] { return !bob->fetched.empty(); }));
    EXPECT_EQ(PictureFetchEnd::Refused, bob->fetched[0].end);
    ASSERT_TRUE(board.RunUntil([&] { return board.Pending() == 0; }));

    // The conversation goes during a fetch: lost, and told.
    bob->fetched.clear();
    ASSERT_NE(nullptr, bob->transfers->FetchPicture(alice->ownPicture));
    // Destroying Bob's transfers during a fetch reports it Lost at once.
    bob->transfers.reset();
    ASSERT_EQ(1u, bob->fetched.size());
    EXPECT_EQ(PictureFetchEnd::Lost, bob->fetched[0].end);
}

TEST_F(TransferPair, PictureDataBeyondTheAnnouncedSizeIsNeverGathered)
{
    const std::vector<uint8_t> picture = PatternBytes(5000, 7);
    const MsnObject object = MakePictureObject(kAlice, picture, wxT("0"));
    // Alice's side is played by hand: Bob asks, Alice accepts and sends
    // data claiming 20 MB.
    auto record = bob->transfers->FetchPicture(object);
    ASSERT_NE(nullptr, record);
    // Drops Bob's request, so only the hand-built answer reaches him.
    board.Reset();
    bob->sent.clear();
    // An accept carrying the record's wire call id and its session fields.
    auto ok = BuildSLP(kSlpAccept, kSlpSessionRequestBody, kBob, kAlice, NewSLPVia(), 1, record->GetWireCallId());
    AddSessionFields(*ok, record->sessionId);
    auto carrier = MakeSLPCarrier(kBob, 0, std::move(ok));
    ByteBuffer bytes;
    carrier->Serialize(bytes);
    board.Inject(kAlice, bytes.ToVector(), bob.get());
    EXPECT_EQ(TransferState::Accepted, record->state);

    const std::vector<uint8_t> chunk(1202, 0x55);
    // 40 chunks of 1202 bytes, 48080 in all, each claiming a 20 MiB total, well above the
    // 5000-byte picture.
    for (uint64_t offset = 0; offset < 40 * chunk.size(); offset += chunk.size()) {
        auto data = MakeObjectDataMessage(kBob, record->sessionId, 99, offset, 20u << 20, chunk.data(),
                                          uint32_t(chunk.size()));
        ByteBuffer payload;
        data->Serialize(payload);
        board.Inject(kAlice, payload.ToVector(), bob.get());
        // After every chunk, the gathered data stays within the object's announced size.
        EXPECT_LE(record->pictureData.size(), size_t(object.size));
    }
    ASSERT_EQ(1u, bob->fetched.size());
    EXPECT_TRUE(bob->fetched[0].data.empty());
    // The fetch ends Refused with no data, the record Failed and no fetch still counted.
    EXPECT_EQ(PictureFetchEnd::Refused, bob->fetched[0].end);
    EXPECT_EQ(TransferState::Failed, record->state);
    EXPECT_EQ(0u, bob->transfers->CountPictureFetches());
}
