// The TCP transport through its connection, against scripted servers on
// loopback: connect outcomes, framing over real segments, stop and close,
// bad input, redirects, concurrent writers, reading held back while the
// owner is behind, sends that never wait, and high descriptor numbers.
#include "net/MsnTransport.h"
#include "net/TCPTransport.h"
#include "commands/MsnCommand.h"
#include "commands/MsnPacket.h"
#include "support/EventPump.h"
#include "support/FakeServer.h"
#include "support/RecordingConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using testsupport::FakeServer;
using testsupport::RecordingConnection;

namespace {

// Points a RecordingConnection at the scripted server's loopback port. Tests that build a
// TCPTransport themselves call SetHostPort on it instead.
void Aim(RecordingConnection& connection, const FakeServer& server)
{
    connection.SetConnectionType(0);
    connection.SetHostPort("127.0.0.1", server.GetPort());
}

int UnusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Value-initialised, so sin_port is 0 and bind lets the kernel pick a free loopback port,
    // which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The socket is closed before returning, so nothing listens on this port and a connect to it
    // is refused, which ReportsAFailedConnectOnly relies on.
    return ntohs(address.sin_port);
}

TEST(TCPTransport, DeliversLinesAndPayloadsInOrderHoweverTheyArrive)
{
    // One write holding several lines, then the same content one byte per
    // segment: the connection must see the same packets either way.
    const std::string stream =
        "VER 1 MSNP10\r\nCHL 0 987\n"
        "MSG Hotmail Hotmail 0\r\n"
        "MSG a@b.c Al 9\r\nx\r\ny\r\n\r\nz"
        "NOT 4\r\nabcd"
        "US\rR 2 OK a@b.c 1\r\n";
    // In the stream above, the MSG payload "x\r\ny\r\n\r\nz" is exactly 9 bytes, line breaks
    // included, so it ends right before "NOT". "CHL" ends with a bare \n, "US\rR" is expected back
    // as "USR", and the NOT line with its 4 bytes "abcd" appears in no event. The final "error"
    // comes from the server hanging up after its script.
    const std::vector<std::string> expected = {
        "connected",
        "packet VER 1 MSNP10",
        "packet CHL 0 987",
        "packet MSG Hotmail Hotmail 0",
        "packet MSG a@b.c Al 9 |x\r\ny\r\n\r\nz|",
        "packet USR 2 OK a@b.c 1",
        "error",
    };
    // Both deliveries share one stream and one expected list, so any dependence on how reads split
    // the bytes shows up as a difference.
    for (bool byteBySegment : {false, true}) {
        SCOPED_TRACE(byteBySegment ? "one byte per segment" : "one segment");
        FakeServer server;
        if (byteBySegment) {
            // One Send per byte, each followed by a short pause, so the transport's reads see the
            // stream in many small pieces.
            for (char c : stream)
                server.Send(std::string(1, c)).Pause(1);
        } else {
            server.Send(stream);
        }
        // After its script the server closes its side; the transport reports that end of stream as
        // "error", not "closed".
        server.CloseConnection();
        server.Start();

        RecordingConnection connection;
        Aim(connection, server);
        ASSERT_TRUE(connection.StartTransport());
        ASSERT_TRUE(connection.WaitForEvent("error"));
        EXPECT_EQ(expected, connection.Events());
        EXPECT_TRUE(server.Finish()) << server.Failures();
        // A read error leaves the connection "connected" until it is stopped.
        EXPECT_TRUE(connection.IsConnected());
        connection.StopTransport();
        EXPECT_FALSE(connection.IsConnected());
    }
}

TEST(TCPTransport, ReportsConnectedThenErrorWhenTheServerHangsUpAtOnce)
{
    // With nothing scripted before CloseConnection, the server accepts and hangs up at once. The
    // connect still succeeds, so "connected" precedes the "error".
    FakeServer server;
    server.CloseConnection();
    server.Start();
    RecordingConnection connection;
    Aim(connection, server);
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(connection.WaitForEvent("error"));
    EXPECT_EQ((std::vector<std::string>{"connected", "error"}), connection.Events());
}

TEST(TCPTransport, ReportsAFailedConnectOnly)
{
    RecordingConnection connection;
    // No Aim here, so only host and port are set, and UnusedPort gives a port with no listener.
    connection.SetHostPort("127.0.0.1", UnusedPort());
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(connection.WaitForEvent("connect-failed"));
    connection.StopTransport();
    // Only the failure is recorded: neither "connected" nor "closed" follows, even after
    // StopTransport.
    EXPECT_EQ((std::vector<std::string>{"connect-failed"}), connection.Events());
    EXPECT_FALSE(connection.IsConnected());
}

TEST(TCPTransport, StopWakesABlockedReadAndReportsClosed)
{
    FakeServer server;
    server.ExpectLine("VER 1 MSNP10 CVR0").WaitForClose();
    server.Start();
    RecordingConnection connection;
    // This line satisfies the server's ExpectLine. After it the server only waits for the close,
    // so the reader has nothing to read.
    connection.onConnected = [](RecordingConnection& self) {
        const std::string line = "VER 1 MSNP10 CVR0\r\n";
        self.SendBytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    };
    Aim(connection, server);
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(connection.WaitForEvent("connected"));
    EXPECT_TRUE(connection.IsConnected());
    // The server sends nothing more, so the reader is blocked now.
    connection.StopTransport();
    // Checked as soon as StopTransport returns, so "closed" must already be recorded by then.
    EXPECT_EQ((std::vector<std::string>{"connected", "closed"}), connection.Events());
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_TRUE(server.Finish()) << server.Failures();
}

TEST(TCPTransport, StopBeforeStartEndsWithoutConnectingOrReporting)
{
    FakeServer server(300);
    server.Send("VER 1 MSNP10\r\n");
    server.Start();
    RecordingConnection connection;
    TCPTransport transport(&connection);
    transport.SetHostPort("127.0.0.1", server.GetPort());
    // Stop comes before Start, so the thread Start launches must end without connecting; Join
    // returns and no event is recorded.
    transport.Stop();
    ASSERT_TRUE(transport.Start());
    transport.Join();
    EXPECT_TRUE(connection.Events().empty());
    EXPECT_FALSE(transport.IsConnected());
    server.Finish();
    // The server never got a connection, so its scripted VER line was never sent.
    EXPECT_FALSE(server.HasConnection());
}

TEST(TCPTransport, DropsTheConnectionOnOversizedInput)
{
    // Three inputs that each end the connection: 70000 bytes with no line end, an MSG announcing a
    // 1000000-byte payload, and an MSG with a negative length. The VER line before each is still
    // delivered.
    for (const std::string& bad : {std::string(70000, 'A'), std::string("MSG a b 1000000\r\n"),
                                   std::string("MSG a b -3\r\n")}) {
        FakeServer server;
        server.Send("VER 1 MSNP10\r\n").Send(bad).WaitForClose();
        server.Start();
        RecordingConnection connection;
        Aim(connection, server);
        ASSERT_TRUE(connection.StartTransport());
        ASSERT_TRUE(connection.WaitForEvent("error"));
        connection.StopTransport();
        EXPECT_EQ((std::vector<std::string>{"connected", "packet VER 1 MSNP10", "error"}),
                  connection.Events());
        // The transport closed its side after the error.
        EXPECT_TRUE(server.Finish()) << server.Failures();
    }
}

TEST(TCPTransport, LinesFromConcurrentSendersNeverInterleave)
{
    // 2 writers × 300 lines gives the 600 lines the server reads. Each is "PRP n MFN " plus 200
    // fill bytes and \r\n.
    constexpr int kLinesPerThread = 300;
    FakeServer server;
    server.Custom([](FakeServer::Peer& peer, std::string& failure) {
        // a and b are the next line number expected from each writer, so a line is accepted only
        // if it is whole and next in its writer's order.
        int a = 0;
        int b = 0;
        for (int i = 0; i < 2 * kLinesPerThread; ++i) {
            std::string line;
            if (!peer.ReadLine(line)) {
                failure = "stream ended after " + std::to_string(i) + " lines";
                return false;
            }
            // Each writer's lines arrive whole and in its own order.
            const std::string expectA = "PRP " + std::to_string(a) + " MFN " + std::string(200, 'a');
            const std::string expectB = "PRP " + std::to_string(b) + " MFN " + std::string(200, 'b');
            // A line matching neither is torn, mixed or out of order; its first 60 characters go
            // into the failure.
            if (line == expectA) {
                ++a;
            } else if (line == expectB) {
                ++b;
            } else {
                failure = "mangled line: " + line.substr(0, 60);
                return false;
            }
        }
        return true;
    });
    server.Start();
    RecordingConnection connection;
    Aim(connection, server);
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(connection.WaitForEvent("connected"));
    auto writer = [&connection](char fill) {
        for (int i = 0; i < kLinesPerThread; ++i) {
            const std::string line = "PRP " + std::to_string(i) + " MFN " + std::string(200, fill) + "\r\n";
            connection.SendBytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
        }
    };
    // Both threads call SendBytes on one connection at once, so each call's bytes must reach the
    // socket together.
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();
    // Finish comes before StopTransport, so the server reads all 600 lines while the connection is
    // still open.
    EXPECT_TRUE(server.Finish()) << server.Failures();
    connection.StopTransport();
}

TEST(TCPTransport, FollowsARedirectOnItsOwnThread)
{
    FakeServer second;
    second.ExpectLine("VER 1 MSNP10 CVR0").Send("VER 1 MSNP10\r\n").WaitForClose();
    // The redirect names the second server's port.
    const std::string xfr = "XFR 1 NS 127.0.0.1:" + std::to_string(second.GetPort()) + " 0 127.0.0.1:1863\r\n";
    // The redirect and a stale VER line go out in one write, so they can arrive in one read. The
    // expected events show the stale line is not delivered.
    FakeServer redirecting;
    redirecting.ExpectLine("VER 1 MSNP10 CVR0").Send(xfr + "VER 9 stale\r\n").WaitForClose();
    redirecting.Start();
    second.Start();

    RecordingConnection connection;
    Aim(connection, redirecting);
    connection.onConnected = [](RecordingConnection& self) {
        const std::string line = "VER 1 MSNP10 CVR0\r\n";
        self.SendBytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    };
    connection.onPacket = [](RecordingConnection& self, MsnPacket& packet) {
        if (packet.GetName() != "XFR")
            return;
        const MsnCommand& command = *packet.GetCommand();
        const wxString target = command.GetParam(1);
        const wxString host = target.BeforeFirst(':');
        long port = 0;
        target.AfterFirst(':').ToLong(&port);
        self.SetHostPort(host, static_cast<int>(port));
        self.GetTransport()->SetHostPort(host, static_cast<int>(port));
        // Connect is called from inside the packet handler. The second "connected" in the expected
        // events is this new connection to the second server.
        self.GetTransport()->Connect();
    };
    ASSERT_TRUE(connection.StartTransport());
    // Only the second server sends this VER, once onConnected has sent its VER again on the new
    // connection.
    ASSERT_TRUE(connection.WaitForEvent("packet VER 1 MSNP10"));
    connection.StopTransport();
    // What the old server sent after the redirect is not read.
    EXPECT_EQ((std::vector<std::string>{"connected", "packet " + xfr.substr(0, xfr.size() - 2), "connected",
                                        "packet VER 1 MSNP10", "closed"}),
              connection.Events());
    EXPECT_TRUE(redirecting.Finish()) << redirecting.Failures();
    EXPECT_TRUE(second.Finish()) << second.Failures();
}

TEST(TCPTransport, ReadsNoMoreWhileTheOwnerHasNotHandledTheQueuedWork)
{
    // 200 lines at once; the owner keeps the work of every packet pending
    // (as queued calls do) until the test lets it go.
    constexpr int kLines = 200;
    // kMaxPackets is the packet limit given to SetFlowLimits. Each ticket the handler keeps counts
    // as a packet still queued.
    constexpr size_t kMaxPackets = 10;
    std::string lines;
    for (int i = 0; i < kLines; ++i)
        lines += "PRP " + std::to_string(i) + " MFN x\r\n";
    FakeServer server;
    server.Send(lines).WaitForClose();
    server.Start();

    RecordingConnection connection;
    TCPTransport transport(&connection);
    transport.SetHostPort("127.0.0.1", server.GetPort());
    transport.SetFlowLimits(1024 * 1024, kMaxPackets);
    std::mutex heldMutex;
    // Both the transport's handler and the pump's predicate touch this vector, so both lock
    // heldMutex.
    std::vector<std::shared_ptr<FlowTicket>> held;
    connection.onPacket = [&](RecordingConnection&, MsnPacket&) {
        std::lock_guard<std::mutex> lock(heldMutex);
        held.push_back(transport.GetPacketTicket());
    };
    ASSERT_TRUE(transport.Start());
    // 1 + kMaxPackets is "connected" plus the 10 packets let through: 11 events.
    ASSERT_TRUE(connection.WaitForEventCount(1 + kMaxPackets));
    // The gate is shut: nothing more is handed over, however long it waits.
    testsupport::PumpFor(300);
    EXPECT_EQ(1 + kMaxPackets, connection.EventCount());
    // The 10 tickets still held are exactly what the gate counts as queued.
    EXPECT_EQ(kMaxPackets, transport.GetFlowGate()->GetQueuedPackets());
    // The owner catches up, batch by batch, until every line is through.
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        std::lock_guard<std::mutex> lock(heldMutex);
        held.clear();
        return connection.EventCount() == 1 + kLines;
    }));
    // The last line sent is the last event, so the batches keep the stream's order.
    EXPECT_EQ("packet PRP 199 MFN x", connection.Events().back());
    transport.Stop();
    transport.Join();
    EXPECT_TRUE(server.Finish()) << server.Failures();
}

TEST(TCPTransport, SendNeverWaitsAndAPeerThatTakesNothingEndsTheConnection)
{
    // The peer accepts and never reads. 16 MiB is sent in 64 KiB pieces;
    // the kernel's buffers take a few MiB, the rest waits in the queue.
    struct Case
    {
        const char* what;
        size_t maxQueued;
        int stallMs;
    };
    // 256 pieces of 64 KiB is 16 MiB. The first case allows 1 MiB queued, less than what remains
    // past the kernel's buffers, so it overflows. The second allows 64 MiB, more than everything
    // sent, so only the 300 stall limit can end it.
    const Case cases[] = {
        {"the queue overflows", 1024 * 1024, 60000},
        {"the peer takes nothing for too long", 64 * 1024 * 1024, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // WaitForRelease keeps the accepted connection open without reading until Release, which
        // comes only after the transport has stopped.
        FakeServer server(60000);
        server.WaitForRelease();
        server.Start();
        RecordingConnection connection;
        TCPTransport transport(&connection);
        transport.SetHostPort("127.0.0.1", server.GetPort());
        transport.SetSendLimits(c.maxQueued, c.stallMs);
        ASSERT_TRUE(transport.Start());
        ASSERT_TRUE(connection.WaitForEvent("connected"));
        const std::vector<uint8_t> piece(64 * 1024, 'x');
        for (int i = 0; i < 256; ++i)
            transport.Send(piece.data(), piece.size());  // returns at once: no reader needed
        ASSERT_TRUE(connection.WaitForEvent("error", 30000));
        // Either limit ends in a single "error" after "connected", with nothing else recorded.
        EXPECT_EQ((std::vector<std::string>{"connected", "error"}), connection.Events());
        transport.Stop();
        transport.Join();
        server.Release();
        server.Finish();
    }
}

TEST(TCPTransport, WorksWithDescriptorsAbove1024)
{
    // select() cannot take these; poll() can.
    rlimit limit{};
    // The soft limit is raised to 4096, or to the hard limit if that is lower. The test is skipped
    // below 1200, too few to reach past 1030, and saved is restored at the end.
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &limit));
    const rlimit saved = limit;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1200)
        GTEST_SKIP() << "descriptor limit too low: " << limit.rlim_max;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? 4096 : std::min<rlim_t>(limit.rlim_max, 4096);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &limit));

    FakeServer server;
    server.ExpectLine("VER 1 MSNP10 CVR0").Send("VER 1 MSNP10\r\n").WaitForClose();
    server.Start();
    std::vector<int> filler;
    // New descriptors take the lowest free number, so filling up to 1030 pushes the transport's
    // socket above 1024. The loop also stops if open fails.
    while (filler.empty() || filler.back() < 1030) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        filler.push_back(fd);
    }
    // Written in the connect callback and read after the connection is gone, hence atomic.
    std::atomic<int> socketFd{-1};
    {
        // The block ends the connection before the descriptor is checked and the fillers closed.
        RecordingConnection connection;
        const int port = server.GetPort();
        connection.onConnected = [&socketFd, port](RecordingConnection& self) {
            // The descriptor of the socket connected to the server.
            for (int fd = 0; fd < 4096 && socketFd < 0; ++fd) {
                sockaddr_in peer{};
                socklen_t length = sizeof peer;
                if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
                    peer.sin_family == AF_INET && ntohs(peer.sin_port) == port)
                    socketFd = fd;
            }
            const std::string line = "VER 1 MSNP10 CVR0\r\n";
            self.SendBytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
        };
        Aim(connection, server);
        ASSERT_TRUE(connection.StartTransport());
        EXPECT_TRUE(connection.WaitForEvent("packet VER 1 MSNP10"));
        connection.StopTransport();
    }
    // Fails if the socket found was 1024 or lower, or if none was found and socketFd stayed -1.
    EXPECT_GT(socketFd.load(), 1024) << "the transport's socket was not above 1024";
    EXPECT_TRUE(server.Finish()) << server.Failures();
    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

} // namespace
