// The connection base: which transport it starts and where to, its
// connected state through a transport's life, framing of sends, the proxy
// of connection type 2, and teardown.
#include "net/MsnTransport.h"
#include "commands/OutCommands.h"
#include "support/EventPump.h"
#include "support/FakeServer.h"
#include "support/RecordingConnection.h"
#include "util/Base64.h"

#include <gtest/gtest.h>

using testsupport::FakeServer;
using testsupport::RecordingConnection;

namespace {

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
        return peer.Write("HTTP/1.1 200 OK\r\nX-MSN-Messenger: SessionID=9; GW-IP=127.0.0.1\r\n"
                          "Content-Length: 0\r\n\r\n");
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

} // namespace
