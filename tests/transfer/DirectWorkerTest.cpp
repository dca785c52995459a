// The direct-connection workers and their handshake, over loopback sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>

#include "TransferTestHelpers.h"
#include "messages/P2PHeader.h"
#include "transfer/DirectHandshake.h"
#include "transfer/PeerAddresses.h"
#include "transfer/P2PFileReceiver.h"
#include "transfer/P2PFileSender.h"
#include "util/LittleEndian.h"

using namespace transfertest;
using Kind = TransferWorkerReport::Kind;
using Reason = TransferWorkerReport::Reason;

namespace {

// Session identifier put on every plan and data header here, so packets the workers write can be
// checked against it.
constexpr uint32_t kSessionId = 4321;
// Text of the BYE frame that tests send and look for. IsBye matches only its opening "BYE
// MSNMSGR:", not the whole line.
const char kByeText[] = "BYE MSNMSGR:bob@example.com MSNSLP/1.0\r\n\r\n";

// Builds one wire frame: a 4-byte little-endian length, then the header, then the data. The length
// counts header plus data but not itself. With no data it is P2PHeader::kSize, the same bound
// ReadPacket checks.
std::vector<uint8_t> Frame(const P2PHeader& header, const std::vector<uint8_t>& data = {})
{
    std::vector<uint8_t> frame(4 + P2PHeader::kSize);
    WriteUInt32LE(0, frame.data(), uint32_t(P2PHeader::kSize + data.size()));
    header.Write(frame.data() + 4);
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// Identifier 77 is what later tests look for in ackIdentifier to recognise the acknowledgement of
// this BYE. length and totalSize are the text without its terminating NUL.
std::vector<uint8_t> ByeFrame()
{
    P2PHeader header;
    header.identifier = 77;
    header.length = sizeof kByeText - 1;
    header.totalSize = header.length;
    return Frame(header, std::vector<uint8_t>(kByeText, kByeText + sizeof kByeText - 1));
}

// The sender's data packets carry baseIdentifier 9000, as the framing test asserts.
// acceptTimeoutMs bounds how long a listening worker waits for its peer.
DirectTransferPlan MakePlan(const std::string& path, uint64_t size, const TransferNonce& nonce)
{
    DirectTransferPlan plan;
    plan.sessionId = kSessionId;
    plan.path = path;
    plan.totalSize = size;
    plan.baseIdentifier = 9000;
    plan.byeFrame = ByeFrame();
    plan.nonce = nonce;
    plan.acceptTimeoutMs = 5000;
    return plan;
}

// A receiver writes through a descriptor of a file created for it.
DirectTransferPlan ReceiverPlan(const std::string& path, uint64_t size, const TransferNonce& nonce)
{
    // O_EXCL makes the open fail (fd -1) if the file already exists. Each case therefore uses a
    // fresh ScratchFolder.
    DirectTransferPlan plan = MakePlan(path, size, nonce);
    plan.fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return plan;
}

// One packet read by the scripted peer.
struct Packet
{
    P2PHeader header;
    std::vector<uint8_t> data;
};

// Returns false on idle timeout, a closed socket, or a length too short for a header. Loops that
// drain a peer stop on any of these.
bool ReadPacket(DirectSocket& socket, Packet& packet, int idleMs = 5000)
{
    // The 4-byte prefix is read first, to learn how much follows.
    uint8_t prefix[4];
    if (!socket.ReadFully(prefix, 4, nullptr, idleMs))
        return false;
    uint32_t length = ReadUInt32LE(0, prefix);
    if (length < P2PHeader::kSize)
        return false;
    std::vector<uint8_t> bytes(length);
    if (!socket.ReadFully(bytes.data(), length, nullptr, idleMs))
        return false;
    // The first kSize bytes are the header and the rest is the payload.
    packet.header.Read(bytes.data(), bytes.size());
    packet.data.assign(bytes.begin() + P2PHeader::kSize, bytes.end());
    return true;
}

// A BYE is a packet with no flags whose payload starts with the BYE verb, so an acknowledgement of
// a BYE is not counted as one.
bool IsBye(const Packet& packet)
{
    return packet.header.flags == 0 && packet.data.size() >= 12 && std::memcmp(packet.data.data(), "BYE MSNMSGR:", 12) == 0;
}

// The listening half of the handshake, done by hand for a scripted peer.
DirectSocket AcceptByHand(DirectSocket& listener, const TransferNonce& answerNonce)
{
    // The 60-byte opening is read but not checked. Whatever nonce the connector sent, it gets
    // answerNonce back, which lets tests play both a matching peer and an impostor.
    DirectSocket peer = listener.Accept(5000, nullptr);
    uint8_t opening[60];
    if (!peer.IsOpen() || !peer.ReadFully(opening, sizeof opening, nullptr, 5000))
        return DirectSocket();
    // This answer frame is 52 bytes, the size ConnectByHand reads.
    std::vector<uint8_t> answer = direct_handshake::BuildNonceFrame(answerNonce);
    peer.WriteFully(answer.data(), answer.size(), nullptr);
    return peer;
}

// The connecting half of the handshake, done by hand.
DirectSocket ConnectByHand(int port, const TransferNonce& nonce)
{
    // On any failed step the socket is closed or never opened, so callers only test IsOpen. A
    // wrong nonce in the answer counts as failure too.
    DirectSocket socket;
    if (!socket.Connect("127.0.0.1", port, 2000, nullptr))
        return socket;
    std::vector<uint8_t> opening = direct_handshake::BuildOpening(nonce);
    uint8_t answer[52];
    if (!socket.WriteFully(opening.data(), opening.size(), nullptr)
        || !socket.ReadFully(answer, sizeof answer, nullptr, 5000) || !direct_handshake::IsNonceFrame(answer, nonce))
        socket.Close();
    return socket;
}

// Identifier 555 comes back as ackIdentifier in the receiver's acknowledgement, which the receiver
// test checks.
P2PHeader DataHeader(uint64_t offset, uint64_t total, uint32_t length)
{
    P2PHeader header;
    header.sessionId = kSessionId;
    header.identifier = 555;
    header.offset = offset;
    header.totalSize = total;
    header.length = length;
    header.flags = kP2PFlagFileData;
    return header;
}

} // namespace

// Parsing must produce the fixed 16-byte binary layout and formatting must give back the same
// braced text. Two fresh nonces must differ, and text that is not a GUID is rejected.
TEST(DirectHandshake, NonceTextRoundTripsThroughTheGuidLayout)
{
    TransferNonce nonce;
    ASSERT_TRUE(ParseTransferNonce("{5B0E93C7-2A64-4F1D-8E37-C6A90D41B25F}", nonce));
    const uint8_t expected[16] = {0xC7, 0x93, 0x0E, 0x5B, 0x64, 0x2A, 0x1D, 0x4F,
                                  0x8E, 0x37, 0xC6, 0xA9, 0x0D, 0x41, 0xB2, 0x5F};
    EXPECT_EQ(0, std::memcmp(nonce.data(), expected, 16));
    EXPECT_EQ("{5B0E93C7-2A64-4F1D-8E37-C6A90D41B25F}", FormatTransferNonce(nonce));
    EXPECT_NE(FormatTransferNonce(NewTransferNonce()), FormatTransferNonce(NewTransferNonce()));
    EXPECT_FALSE(ParseTransferNonce("not-a-guid", nonce));
}

// AcceptAuthenticatedPeer runs on its own thread with a 5 s deadline. In that time it must pass
// over a connection that never speaks and one with a wrong nonce, then still admit the real peer.
TEST(DirectHandshake, ListenerRefusesWrongNonceAndSilenceButAdmitsThePeer)
{
    const TransferNonce nonce = NewTransferNonce();
    DirectSocket listener;
    int port = listener.ListenOnFirstFree(0, 0);
    ASSERT_GT(port, 0);

    DirectSocket accepted;
    // The lambda assigns to accepted; it is only read after join, so the test never races the
    // thread.
    std::thread waiter([&] { accepted = AcceptAuthenticatedPeer(listener, nonce, 5000, nullptr); });

    DirectSocket silent; // connects and never speaks
    ASSERT_TRUE(silent.Connect("127.0.0.1", port, 2000, nullptr));
    DirectSocket stranger;
    ASSERT_TRUE(stranger.Connect("127.0.0.1", port, 2000, nullptr));
    std::vector<uint8_t> wrong = direct_handshake::BuildOpening(NewTransferNonce());
    ASSERT_TRUE(stranger.WriteFully(wrong.data(), wrong.size(), nullptr));
    uint8_t answer[52];
    // The 3 s wait shows the stranger gets no 52-byte answer, whether the listener stays silent or
    // closes. It also gives the listener time to deal with both bad connections first.
    EXPECT_FALSE(stranger.ReadFully(answer, sizeof answer, nullptr, 3000)) << "a stranger got an answer";

    // The connector's 1000 ms is its own timeout; the listener's 5 s deadline still covers the
    // time already spent on the stranger.
    DirectSocket real = ConnectAuthenticatedPeer("127.0.0.1", port, nonce, 1000, nullptr);
    waiter.join();
    ASSERT_TRUE(real.IsOpen());
    ASSERT_TRUE(accepted.IsOpen());
    // The two ends belong together.
    ASSERT_TRUE(real.WriteFully("x", 1, nullptr));
    char got = 0;
    ASSERT_TRUE(accepted.ReadFully(&got, 1, nullptr, 2000));
    EXPECT_EQ('x', got);
}

TEST(DirectHandshake, ListenerGivesUpAtItsDeadline)
{
    DirectSocket listener;
    ASSERT_GT(listener.ListenOnFirstFree(0, 0), 0);
    // With nobody connecting, the call must return an unopened socket once its 300 ms deadline
    // passes.
    EXPECT_FALSE(AcceptAuthenticatedPeer(listener, NewTransferNonce(), 300, nullptr).IsOpen());
}

TEST(DirectHandshake, ConnectorRefusesAnAnswerWithAnotherNonce)
{
    DirectSocket listener;
    int port = listener.ListenOnFirstFree(0, 0);
    // The impostor accepts and answers with a different nonce. The connector must reject that
    // answer, and join waits for the impostor to finish.
    std::thread impostor([&] { AcceptByHand(listener, NewTransferNonce()); });
    EXPECT_FALSE(ConnectAuthenticatedPeer("127.0.0.1", port, NewTransferNonce(), 1000, nullptr).IsOpen());
    impostor.join();
}

TEST(DirectHandshake, ConnectorTriesTheAnnouncedAddressesInOrder)
{
    // Listens on 127.0.0.1 only, so 127.0.0.2 refuses at once.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the kernel pick a free port; getsockname then reads that port back.
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(fd, 4));
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    int port = ntohs(address.sin_port);
    const TransferNonce nonce = NewTransferNonce();
    // The raw peer reads the whole 60-byte opening before answering, so the connector's write is
    // complete, then sends the right nonce frame and closes.
    std::thread peer([&] {
        int client = accept(fd, nullptr, nullptr);
        uint8_t opening[60];
        size_t have = 0;
        while (have < sizeof opening) {
            ssize_t got = read(client, opening + have, sizeof opening - have);
            if (got <= 0)
                break;
            have += size_t(got);
        }
        std::vector<uint8_t> answer = direct_handshake::BuildNonceFrame(nonce);
        (void)!write(client, answer.data(), answer.size());
        close(client);
    });
    // The first address is refused, and success shows the connector went on to the second within
    // its timeout.
    EXPECT_TRUE(ConnectAuthenticatedPeer("127.0.0.2 127.0.0.1", port, nonce, 1000, nullptr).IsOpen());
    peer.join();
    close(fd);
}

TEST(DirectSocketConnect, TakesDottedAddressesOnlyAndLooksUpNoNames)
{
    // Addresses come from the peer: a name would mean a lookup that no
    // stop request can cut short.
    DirectSocket listener;
    int port = listener.ListenOnFirstFree(0, 0);
    ASSERT_GT(port, 0);
    DirectSocket socket;
    // "localhost" needs a name lookup, so Connect must refuse it even though a listener is on that
    // port.
    EXPECT_FALSE(socket.Connect("localhost", port, 1000, nullptr));
    EXPECT_TRUE(socket.Connect("127.0.0.1", port, 1000, nullptr));
}

TEST(DirectSocketListen, SkipsPortsInUse)
{
    // Range 0..0 means any free port; the port it takes becomes the busy one.
    DirectSocket first;
    int busy = first.ListenOnFirstFree(0, 0);
    ASSERT_GT(busy, 0);
    DirectSocket second;
    // Given busy..busy+2, the listener has to skip the port in use and land on busy+1 or busy+2.
    // The asserts treat the upper bound as inclusive.
    int port = second.ListenOnFirstFree(busy, busy + 2);
    EXPECT_GT(port, busy);
    EXPECT_LE(port, busy + 2);
}

// A whole file through a sender and a receiver worker, each side listening in turn.
TEST(DirectWorkers, MoveFilesByteForByteWhicheverSideListens)
{
    struct Case
    {
        size_t size;
        bool receiverListens;
    };
    // The sizes cover empty, exactly 1352 (one full packet, as the framing test shows), one byte
    // over, many packets, and 2 MiB + 7 for a partial last packet. Which side listens alternates
    // between cases.
    const Case cases[] = {{0, true}, {1352, false}, {1353, true}, {300000, false}, {2 * 1024 * 1024 + 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << (c.receiverListens ? " receiver" : " sender")
                                        << " listens");
        ScratchFolder folder;
        // The pattern is seeded by the size, so cases differ in content as well as length.
        const std::vector<uint8_t> content = PatternBytes(c.size, uint32_t(c.size));
        WriteFile(folder.File("in.bin"), content);
        const TransferNonce nonce = NewTransferNonce();
        ReportCollector senderReports, receiverReports;
        P2PFileSender sender(MakePlan(folder.File("in.bin"), c.size, nonce), &senderReports);
        P2PFileReceiver receiver(ReceiverPlan(folder.File("out.bin"), c.size, nonce), &receiverReports);
        // The static_cast gives both branches of ?: the common type P2PConnection&.
        P2PConnection& listening = c.receiverListens ? static_cast<P2PConnection&>(receiver) : sender;
        P2PConnection& connecting = c.receiverListens ? static_cast<P2PConnection&>(sender) : receiver;
        // Listen happens before either thread starts, so the port is known and can be handed to
        // the other side through SetPeer.
        int port = listening.Listen(0, 0);
        ASSERT_GT(port, 0);
        connecting.SetPeer("127.0.0.1", port);
        ASSERT_TRUE(listening.StartThread());
        ASSERT_TRUE(connecting.StartThread());
        // Both workers must reach Ended before the output file is compared, so the receiver has
        // finished writing.
        ASSERT_TRUE(senderReports.WaitFor(Kind::Ended));
        ASSERT_TRUE(receiverReports.WaitFor(Kind::Ended));
        EXPECT_EQ(c.size, senderReports.First(Kind::Completed).bytesDone);
        EXPECT_TRUE(senderReports.Has(Kind::Connected));
        EXPECT_EQ(c.size, receiverReports.First(Kind::Completed).bytesDone);
        EXPECT_FALSE(receiverReports.Has(Kind::Failed));
        // Ended must be the receiver's last report, with nothing reported after it.
        EXPECT_EQ(Kind::Ended, receiverReports.Reports().back().kind);
        EXPECT_EQ(content, ReadFile(folder.File("out.bin")));
        EXPECT_TRUE(FileExists(folder.File("out.bin")));
    }
}

TEST(DirectWorkers, SenderWritesPacketsAsFramedThenWaitsForTheAcknowledgement)
{
    ScratchFolder folder;
    // 2704 is exactly two 1352-byte packets, so the sender writes two full data packets with
    // offsets 0 and 1352.
    const std::vector<uint8_t> content = PatternBytes(2704);
    WriteFile(folder.File("in.bin"), content);
    const TransferNonce nonce = NewTransferNonce();
    ReportCollector reports;
    P2PFileSender sender(MakePlan(folder.File("in.bin"), content.size(), nonce), &reports);
    DirectSocket listener;
    int port = listener.ListenOnFirstFree(0, 0);
    sender.SetPeer("127.0.0.1", port);
    ASSERT_TRUE(sender.StartThread());
    DirectSocket peer = AcceptByHand(listener, nonce);
    ASSERT_TRUE(peer.IsOpen());

    Packet first, second;
    ASSERT_TRUE(ReadPacket(peer, first));
    ASSERT_TRUE(ReadPacket(peer, second));
    // Both packets share one identifier (the plan's 9000) and the file's total size; only the
    // offset moves.
    for (const Packet* p : {&first, &second}) {
        EXPECT_EQ(kSessionId, p->header.sessionId);
        EXPECT_EQ(9000u, p->header.identifier);
        EXPECT_EQ(2704u, p->header.totalSize);
        EXPECT_EQ(1352u, p->header.length);
        EXPECT_EQ(uint32_t(kP2PFlagFileData), p->header.flags);
    }
    EXPECT_EQ(0u, first.header.offset);
    EXPECT_EQ(1352u, second.header.offset);
    std::vector<uint8_t> joined = first.data;
    joined.insert(joined.end(), second.data.begin(), second.data.end());
    EXPECT_EQ(content, joined);

    // Nothing more until the acknowledgement; then completion and BYE.
    Packet nothing;
    // A 300 ms read with no packet shows the sender holds back completion and its BYE until the
    // peer acknowledges.
    EXPECT_FALSE(ReadPacket(peer, nothing, 300));
    EXPECT_FALSE(reports.Has(Kind::Completed));
    P2PHeader ack;
    ack.sessionId = kSessionId;
    ack.flags = kP2PFlagAck;
    // The acknowledgement names the data identifier 9000. That is what lets the sender report
    // Completed and then send its BYE.
    ack.ackIdentifier = 9000;
    std::vector<uint8_t> ackFrame = Frame(ack);
    ASSERT_TRUE(peer.WriteFully(ackFrame.data(), ackFrame.size(), nullptr));
    ASSERT_TRUE(reports.WaitFor(Kind::Completed));
    Packet bye;
    ASSERT_TRUE(ReadPacket(peer, bye));
    EXPECT_TRUE(IsBye(bye));
}

TEST(DirectWorkers, ReceiverAcknowledgesTheLastPacketThenTheSendersBye)
{
    ScratchFolder folder;
    // 2000 bytes go as two packets, 1352 and 648, written as the sender would frame them.
    const std::vector<uint8_t> content = PatternBytes(2000);
    const TransferNonce nonce = NewTransferNonce();
    ReportCollector reports;
    P2PFileReceiver receiver(ReceiverPlan(folder.File("out.bin"), content.size(), nonce), &reports);
    int port = receiver.Listen(0, 0);
    ASSERT_TRUE(receiver.StartThread());
    DirectSocket peer = ConnectByHand(port, nonce);
    ASSERT_TRUE(peer.IsOpen());

    auto f1 = Frame(DataHeader(0, 2000, 1352), std::vector<uint8_t>(content.begin(), content.begin() + 1352));
    auto f2 = Frame(DataHeader(1352, 2000, 648), std::vector<uint8_t>(content.begin() + 1352, content.end()));
    ASSERT_TRUE(peer.WriteFully(f1.data(), f1.size(), nullptr));
    ASSERT_TRUE(peer.WriteFully(f2.data(), f2.size(), nullptr));
    Packet ack;
    // One acknowledgement follows the last packet. ackIdentifier is the data identifier 555, and
    // the packet's own identifier is its bitwise complement ~555.
    ASSERT_TRUE(ReadPacket(peer, ack));
    EXPECT_EQ(uint32_t(kP2PFlagAck), ack.header.flags);
    EXPECT_EQ(555u, ack.header.ackIdentifier);
    EXPECT_EQ(~555u, ack.header.identifier);
    ASSERT_TRUE(reports.WaitFor(Kind::Completed));
    EXPECT_EQ(content, ReadFile(folder.File("out.bin")));
    // Completed comes with the file in place, but Ended must wait until the peer's BYE arrives.
    EXPECT_FALSE(reports.Has(Kind::Ended)) << "the receiver waits for BYE";

    auto bye = ByeFrame();
    ASSERT_TRUE(peer.WriteFully(bye.data(), bye.size(), nullptr));
    Packet byeAck;
    // The receiver acknowledges the BYE by its identifier 77 before it reports Ended.
    ASSERT_TRUE(ReadPacket(peer, byeAck));
    EXPECT_EQ(uint32_t(kP2PFlagAck), byeAck.header.flags);
    EXPECT_EQ(77u, byeAck.header.ackIdentifier);
    ASSERT_TRUE(reports.WaitFor(Kind::Ended));
    EXPECT_FALSE(reports.Has(Kind::Failed));
}

TEST(DirectWorkers, ReceiverEndsOnBadDataPeerByeOrCancel)
{
    enum class Ending { Gap, Overrun, PeerBye, Cancel };
    struct Case
    {
        Ending ending;
        Reason reason;
        bool expectBye;
    };
    // Gap sends offset 2000 after only 1000 bytes. Overrun sends 4500 bytes at offset 1000, ending
    // at 5500, past the 5000 total. The receiver sends its own BYE in every case except when the
    // peer already said BYE.
    const Case cases[] = {{Ending::Gap, Reason::BadData, true},
                          {Ending::Overrun, Reason::BadData, true},
                          {Ending::PeerBye, Reason::PeerClosed, false},
                          {Ending::Cancel, Reason::Cancelled, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ending));
        ScratchFolder folder;
        const TransferNonce nonce = NewTransferNonce();
        ReportCollector reports;
        P2PFileReceiver receiver(ReceiverPlan(folder.File("out.bin"), 5000, nonce), &reports);
        int port = receiver.Listen(0, 0);
        ASSERT_TRUE(receiver.StartThread());
        DirectSocket peer = ConnectByHand(port, nonce);
        ASSERT_TRUE(peer.IsOpen());
        auto first = Frame(DataHeader(0, 5000, 1000), PatternBytes(1000));
        ASSERT_TRUE(peer.WriteFully(first.data(), first.size(), nullptr));
        std::vector<uint8_t> next;
        if (c.ending == Ending::Gap)
            next = Frame(DataHeader(2000, 5000, 1000), PatternBytes(1000));
        else if (c.ending == Ending::Overrun)
            next = Frame(DataHeader(1000, 5000, 4500), PatternBytes(4500));
        else if (c.ending == Ending::PeerBye)
            next = ByeFrame();
        // Only Cancel leaves next empty; it stops the worker instead of sending a second packet.
        if (!next.empty())
            ASSERT_TRUE(peer.WriteFully(next.data(), next.size(), nullptr));
        else {
            // Waiting for Progress makes sure the first packet was taken in before the stop
            // request, so the cancel comes in mid-transfer.
            ASSERT_TRUE(reports.WaitFor(Kind::Progress)); // the first packet is in
            receiver.RequestStop();
        }
        ASSERT_TRUE(reports.WaitFor(Kind::Ended));
        EXPECT_EQ(c.reason, reports.First(Kind::Failed).reason);
        EXPECT_FALSE(reports.Has(Kind::Completed));
        Packet packet;
        bool sawBye = false;
        // Drains until 1 s passes with nothing or the socket closes, noting whether any packet was
        // a BYE.
        while (ReadPacket(peer, packet, 1000))
            sawBye = sawBye || IsBye(packet);
        EXPECT_EQ(c.expectBye, sawBye);
    }
}

TEST(DirectWorkers, SenderStopsOnPeerByeAndOnCancel)
{
    for (bool peerSaysBye : {true, false}) {
        SCOPED_TRACE(peerSaysBye ? "peer BYE" : "cancel");
        ScratchFolder folder;
        // 16 MiB keeps the sender busy long enough that the BYE or cancel arrives mid-transfer.
        WriteFile(folder.File("in.bin"), PatternBytes(16 * 1024 * 1024));
        const TransferNonce nonce = NewTransferNonce();
        ReportCollector reports;
        P2PFileSender sender(MakePlan(folder.File("in.bin"), 16 * 1024 * 1024, nonce), &reports);
        // Here the sender listens and the scripted peer connects.
        int port = sender.Listen(0, 0);
        ASSERT_TRUE(sender.StartThread());
        DirectSocket peer = ConnectByHand(port, nonce);
        ASSERT_TRUE(peer.IsOpen());
        Packet packet;
        // At least one data packet arrives before the peer says BYE or the test cancels.
        ASSERT_TRUE(ReadPacket(peer, packet));
        if (peerSaysBye) {
            auto bye = ByeFrame();
            ASSERT_TRUE(peer.WriteFully(bye.data(), bye.size(), nullptr));
        } else {
            sender.RequestStop();
        }
        // Keep reading so the sender is never stuck on a full socket.
        bool sawAckOfBye = false, sawBye = false;
        // Draining the socket stops the sender from blocking on a full socket. The BYE's
        // acknowledgement is recognised by ackIdentifier 77.
        while (ReadPacket(peer, packet, 2000)) {
            sawAckOfBye = sawAckOfBye || (packet.header.flags == kP2PFlagAck && packet.header.ackIdentifier == 77);
            sawBye = sawBye || IsBye(packet);
        }
        ASSERT_TRUE(reports.WaitFor(Kind::Ended));
        EXPECT_EQ(peerSaysBye ? Reason::PeerClosed : Reason::Cancelled, reports.First(Kind::Failed).reason);
        EXPECT_FALSE(reports.Has(Kind::Completed));
        if (peerSaysBye) {
            EXPECT_TRUE(sawAckOfBye);
        }
    }
}

TEST(DirectWorkers, UnreadableFileFailsTheSenderAndNoPeerMeansDirectFailed)
{
    ScratchFolder folder;
    const TransferNonce nonce = NewTransferNonce();
    ReportCollector reports;
    // The file does not exist, so the sender fails with FileError once the handshake has
    // completed.
    P2PFileSender sender(MakePlan(folder.File("missing.bin"), 10, nonce), &reports);
    int port = sender.Listen(0, 0);
    ASSERT_TRUE(sender.StartThread());
    DirectSocket peer = ConnectByHand(port, nonce);
    ASSERT_TRUE(peer.IsOpen());
    ASSERT_TRUE(reports.WaitFor(Kind::Ended));
    EXPECT_EQ(Reason::FileError, reports.First(Kind::Failed).reason);

    ReportCollector lonely;
    DirectTransferPlan plan = MakePlan(folder.File("x"), 10, nonce);
    // A 200 ms accept deadline with nobody connecting must end in DirectFailed and never
    // Connected. No output file appears at "x".
    plan.acceptTimeoutMs = 200;
    P2PFileReceiver receiver(plan, &lonely);
    ASSERT_GT(receiver.Listen(0, 0), 0);
    ASSERT_TRUE(receiver.StartThread());
    ASSERT_TRUE(lonely.WaitFor(Kind::Ended));
    EXPECT_TRUE(lonely.Has(Kind::DirectFailed));
    EXPECT_FALSE(lonely.Has(Kind::Connected));
    EXPECT_FALSE(FileExists(folder.File("x")));
}

TEST(PeerAddresses, OnlyAFewOrdinaryAddressesAreUsed)
{
    struct Case
    {
        const char* announced;
        bool allowLoopback;
        std::vector<std::string> used;
    };
    // The cases check, in order: private addresses kept; loopback dropped unless allowed;
    // multicast, broadcast and 0.x dropped; at most four kept in announced order; names,
    // three-part and IPv6 forms dropped; empty text gives nothing.
    const Case cases[] = {
        {"10.0.0.5 192.168.1.7", false, {"10.0.0.5", "192.168.1.7"}},
        {"127.0.0.1 127.1.2.3", false, {}},
        {"127.0.0.1", true, {"127.0.0.1"}},
        {"224.0.0.1 239.255.255.250 255.255.255.255 0.0.0.0 0.1.2.3 10.1.1.1", false, {"10.1.1.1"}},
        {"1.1.1.1 2.2.2.2 3.3.3.3 4.4.4.4 5.5.5.5", false, {"1.1.1.1", "2.2.2.2", "3.3.3.3", "4.4.4.4"}},
        {"localhost 10.0.0.1 10.0.0 ::1", false, {"10.0.0.1"}},
        {"", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.used, SelectPeerAddresses(c.announced, c.allowLoopback)) << c.announced;
}

TEST(PeerAddresses, ConnectorTriesNoMoreThanAFew)
{
    // Only the fifth address answers, past the limit.
    DirectSocket listener;
    const int port = listener.ListenOnFirstFree(0, 0, "127.0.0.1");
    ASSERT_GT(port, 0);
    const TransferNonce nonce = NewTransferNonce();
    // The accepting thread gives up after 3 s with no admitted peer, so join returns.
    std::thread peer([&] { AcceptAuthenticatedPeer(listener, nonce, 3000, nullptr); });
    // The only working address is fifth, past the limit of four, so the connector must fail.
    EXPECT_FALSE(
        ConnectAuthenticatedPeer("127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5 127.0.0.1", port, nonce, 1000, nullptr)
            .IsOpen());
    peer.join();
}

TEST(DirectHandshake, ListenerBindsItsAddressAndTakesOnlyThePeersSources)
{
    DirectSocket listener;
    const int port = listener.ListenOnFirstFree(0, 0, "127.0.0.1");
    ASSERT_GT(port, 0);
    DirectSocket elsewhere;
    EXPECT_FALSE(elsewhere.Connect("127.0.0.2", port, 1000, nullptr)) << "listening beyond its address";

    // The peer announced 127.0.0.2; a connection from 127.0.0.1 with the
    // right nonce is still turned away.
    const TransferNonce nonce = NewTransferNonce();
    DirectSocket accepted;
    const uint32_t announced = 0x7F000002;
    // The extra argument lists the source addresses the listener will accept.
    std::thread waiter([&] { accepted = AcceptAuthenticatedPeer(listener, nonce, 5000, nullptr, {announced}); });
    DirectSocket stranger = ConnectByHand(port, nonce);
    EXPECT_FALSE(stranger.IsOpen()) << "taken from an address the peer did not announce";

    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(announced);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source));
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(uint16_t(port));
    ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target));
    std::vector<uint8_t> opening = direct_handshake::BuildOpening(nonce);
    // Only the opening is written; the listener admits this connection, and its answer is never
    // read.
    ASSERT_EQ(ssize_t(opening.size()), write(fd, opening.data(), opening.size()));
    waiter.join();
    EXPECT_TRUE(accepted.IsOpen());
    close(fd);
}
