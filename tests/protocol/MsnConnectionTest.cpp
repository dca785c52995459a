// The connection base: which transport it starts and where to, its
// connected state through a transport's life, framing of sends, the proxy
// of connection type 2, signing off, and teardown.
#include "net/MsnTransport.h"
#include "commands/OutCommands.h"
#include "support/EventPump.h"
#include "support/FakeServer.h"
#include "support/RecordingConnection.h"
#include "util/Base64.h"

#include <gtest/gtest.h>

#include <atomic>

using testsupport::FakeServer;
using testsupport::RecordingConnection;

namespace {

const char* const kGatewayAnswer = "HTTP/1.1 200 OK\r\nX-MSN-Messenger: SessionID=9; GW-IP=127.0.0.1\r\n"
                                   "Content-Length: 0\r\n\r\n";

// Answers one HTTP request with an open gateway session and keeps the
// request line and headers.
FakeServer::Step AnswerOpen(std::string* requestSeen)
{
    return [requestSeen](FakeServer::Peer& peer, std::string& failure) {
        std::string line;
        if (!peer.ReadLine(*requestSeen)) {
            failure = "no request";
            return false;
        }
        while (peer.ReadLine(line) && !line.empty())
            *requestSeen += "\n" + line;
        return peer.Write(kGatewayAnswer);
    };
}

// One HTTP request: its body; false when none came.
bool ReadRequest(FakeServer::Peer& peer, std::string& body)
{
    std::string line;
    if (!peer.ReadLine(line))
        return false;
    const std::string lengthField = "Content-Length:";
    size_t length = 0;
    while (peer.ReadLine(line) && !line.empty()) {
        if (line.compare(0, lengthField.size(), lengthField) == 0)
            length = std::stoul(line.substr(lengthField.size()));
    }
    body.clear();
    return length == 0 || peer.ReadExactly(length, body);
}

// Plays a gateway session: answers the open request and polls until the
// request carrying "OUT" comes, which is left unanswered; `outSeen` then
// turns true.
FakeServer::Step GatewayUntilOut(std::atomic<bool>& outSeen)
{
    return [&outSeen](FakeServer::Peer& peer, std::string& failure) {
        std::string body;
        while (ReadRequest(peer, body)) {
            if (body == "OUT\r\n") {
                outSeen = true;
                return true;
            }
            peer.Write(kGatewayAnswer);
        }
        failure = "no OUT request";
        return false;
    };
}

TEST(MsnConnection, TypeZeroTalksTcpToTheServerOthersTheGateway)
{
    // Type 0: the server gets protocol bytes directly.
    {
        FakeServer server;
        server.ExpectLine("VER 1 MSNP10 CVR0").WaitForClose();
        server.Start();
        RecordingConnection connection;
        connection.SetConnectionType(-1);  // an unset setting counts as 0
        connection.SetHostPort("127.0.0.1", server.GetPort());
        connection.onConnected = [](RecordingConnection& self) {
            const std::string line = "VER 1 MSNP10 CVR0\r\n";
            self.SendBytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
        };
        ASSERT_TRUE(connection.StartTransport());
        ASSERT_TRUE(connection.WaitForEvent("connected"));
        connection.StopTransport();
        EXPECT_TRUE(server.Finish()) << server.Failures();
    }
    // Types 1 and 2: an HTTP gateway request for the connection's server.
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        std::string request;
        FakeServer gateway;
        gateway.Custom(AnswerOpen(&request));
        gateway.Start();
        RecordingConnection connection("SB");
        connection.SetConnectionType(type);
        if (type == 2) {
            // The fake plays the proxy: it sees the absolute URL and the
            // credentials, a ':' in the password included.
            connection.SetProxy("127.0.0.1", gateway.GetPort(), "proxy user", "pa:ss");
            connection.SetGateway("gateway.invalid", 8080);
            connection.SetHostPort("10.1.2.3", 1864);
        } else {
            connection.SetHostPort("127.0.0.1", gateway.GetPort());
        }
        ASSERT_TRUE(connection.StartTransport());
        ASSERT_TRUE(connection.WaitForEvent("connected"));
        connection.StopTransport();
        ASSERT_TRUE(gateway.Finish()) << gateway.Failures();
        if (type == 1) {
            EXPECT_EQ(0u, request.find("POST /gateway/gateway.dll?Action=open&Server=SB&IP=127.0.0.1 "))
                << request;
        } else {
            EXPECT_EQ(0u, request.find("POST http://gateway.invalid:8080/gateway/gateway.dll?"
                                       "Action=open&Server=SB&IP=10.1.2.3%3a1864 "))
                << request;
            const wxString credentials = Base64Encode("proxy user:pa:ss");
            EXPECT_NE(std::string::npos,
                      request.find("Proxy-Authorization: Basic " + std::string(credentials.utf8_str())))
                << request;
        }
    }
}

TEST(MsnConnection, IsConnectedFollowsTheTransport)
{
    RecordingConnection connection;
    EXPECT_FALSE(connection.IsConnected());  // no transport

    FakeServer server;
    server.Send("VER 1 MSNP10\r\n").CloseConnection();
    server.Start();
    connection.SetHostPort("127.0.0.1", server.GetPort());
    ASSERT_TRUE(connection.StartTransport());
    EXPECT_FALSE(connection.StartTransport());  // one transport at a time
    ASSERT_TRUE(connection.WaitForEvent("error"));
    EXPECT_TRUE(connection.IsConnected());  // a read error alone does not clear it
    connection.StopTransport();
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(nullptr, connection.GetTransport());
    connection.StopTransport();  // a second stop is harmless
}

TEST(MsnConnection, SendsACommandAndItsPayloadAsOneBlock)
{
    const std::string answer = "0123456789abcdef0123456789abcdef";
    FakeServer server;
    server.ExpectLinePrefix("QRY ").ExpectBytes(32, answer).ExpectLine("PNG");
    server.Start();
    RecordingConnection connection;
    connection.SetHostPort("127.0.0.1", server.GetPort());
    connection.onConnected = [answer](RecordingConnection& self) {
        self.SendCommandWithPayload(OutCommandQRY("msmsgs@msnmsgr.com", 32), wxString(answer));
        self.SendCommand(OutCommandPNG());
    };
    const int64_t createdAt = connection.GetLastSendTime();
    EXPECT_GT(createdAt, 0);  // the keep-alive counts from construction
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return server.IsDone(); }));
    EXPECT_GE(connection.GetLastSendTime(), createdAt);
    connection.StopTransport();
    EXPECT_TRUE(server.Finish()) << server.Failures();
}

TEST(MsnConnection, DeletingItWaitsForATransportThatNeverConnected)
{
    int port = 0;
    {
        FakeServer closed(1);
        port = closed.GetPort();
    }
    auto connection = std::make_unique<RecordingConnection>();
    connection->SetHostPort("127.0.0.1", port);
    ASSERT_TRUE(connection->StartTransport());
    // Whether or not the refusal has been reported yet, deletion joins.
    connection.reset();
    SUCCEED();
}

// Signing off returns at once with "OUT" on its way; the connection's own
// thread then waits for the server's close (however long the time given,
// a server that closes ends the wait), or, with a silent server, closes by
// itself once the time is over. Over TCP and through the gateway.
TEST(MsnConnection, SigningOffWaitsForTheServerOnItsOwnThread)
{
    struct Case
    {
        const char* what;
        int type;
        bool serverCloses;
        int signOffMilliseconds;
    };
    const int kHour = 60 * 60 * 1000;
    const Case cases[] = {
        {"tcp, the server closes", 0, true, kHour},
        {"tcp, a silent server", 0, false, 50},
        {"gateway, the server closes", 1, true, kHour},
        {"gateway, a silent server", 1, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> outSeen{false};
        FakeServer server;
        if (c.type == 0) {
            server.ExpectLine("OUT").Custom([&outSeen](FakeServer::Peer&, std::string&) {
                outSeen = true;
                return true;
            });
        } else {
            server.Custom(GatewayUntilOut(outSeen));
        }
        if (!c.serverCloses)
            server.WaitForClose();
        else if (c.type == 0)
            server.WaitForRelease().CloseConnection();
        else
            server.WaitForRelease().Send("HTTP/1.1 200 OK\r\nX-MSN-Messenger: SessionID=9; GW-IP=127.0.0.1; "
                                         "Session=close\r\nContent-Length: 0\r\n\r\n");
        server.Start();

        RecordingConnection connection;
        connection.SetConnectionType(c.type);
        connection.SetHostPort("127.0.0.1", server.GetPort());
        ASSERT_TRUE(connection.StartTransport());
        ASSERT_TRUE(testsupport::PumpUntil([&] { return connection.IsConnected(); }));
        connection.BeginSignOff(c.signOffMilliseconds);
        EXPECT_TRUE(connection.IsSigningOff());
        ASSERT_TRUE(testsupport::WaitWithoutPumping([&] { return outSeen.load(); })) << server.Failures();
        if (c.serverCloses) {
            EXPECT_FALSE(connection.HasEnded()) << "the server has not closed yet";
            server.Release();
        }
        ASSERT_TRUE(testsupport::PumpUntil([&] { return connection.HasEnded(); }));
        connection.WaitUntilEnded();
        EXPECT_EQ(nullptr, connection.GetTransport());
        EXPECT_TRUE(server.Finish()) << server.Failures();
    }
}

} // namespace
