// The HTTP gateway transport: a scripted gateway for the exact requests and
// for a stream cut across responses, and the test server's gateway for a
// real sign-in exchange, cut responses, redirects and failing polls.
#include "net/CURLTransport.h"
#include "net/GatewayResponse.h"
#include "net/MsnTransport.h"
#include "commands/MsnCommand.h"
#include "commands/MsnPacket.h"
#include "support/EventPump.h"
#include "support/FakeServer.h"
#include "support/RecordingConnection.h"
#include "support/TestServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testsupport::FakeServer;
using testsupport::RecordingConnection;
using testsupport::TestServerProcess;

namespace {

void SendText(MsnConnection& connection, const std::string& text)
{
    connection.SendBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

struct HttpRequest
{
    std::string requestLine;
    std::string headers;
    std::string body;
};

// Reads one request (header block and Content-Length body) off the peer.
bool ReadRequest(FakeServer::Peer& peer, HttpRequest& request)
{
    if (!peer.ReadLine(request.requestLine))
        return false;
    size_t length = 0;
    std::string line;
    request.headers.clear();
    while (peer.ReadLine(line) && !line.empty()) {
        request.headers += line + "\n";
        if (line.compare(0, 15, "Content-Length:") == 0)
            length = std::stoul(line.substr(15));
    }
    return peer.ReadExactly(length, request.body);
}

std::string Response(const std::string& state, const std::string& body)
{
    std::string headers = "HTTP/1.1 200 OK\r\nContent-Type: application/x-msn-messenger\r\n";
    if (!state.empty())
        headers += "X-MSN-Messenger: " + state + "\r\n";
    return headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One request/response exchange of the scripted gateway; the request seen
// is appended to `seen`.
FakeServer::Step Exchange(std::vector<HttpRequest>* seen, const std::string& state, const std::string& body)
{
    return [seen, state, body](FakeServer::Peer& peer, std::string& failure) {
        HttpRequest request;
        if (!ReadRequest(peer, request)) {
            failure = "no request";
            return false;
        }
        seen->push_back(request);
        return peer.Write(Response(state, body));
    };
}

TEST(CURLTransport, SpeaksTheGatewayProtocolAndJoinsCutResponses)
{
    std::vector<HttpRequest> seen;
    FakeServer gateway;
    gateway.Custom(Exchange(&seen, "SessionID=s1.1; GW-IP=127.0.0.1", ""))
        // The reply to VER, with a payload cut in the middle of its body.
        .Custom(Exchange(&seen, "SessionID=s1.2; GW-IP=127.0.0.1", "VER 1 MSNP10\r\nMSG a b 5\r\nhel"))
        // A poll response without the state header keeps the session id.
        .Custom(Exchange(&seen, "", "loCHL 0 9"))
        .Custom(Exchange(&seen, "SessionID=s1.3; GW-IP=127.0.0.1", "\r\n"))
        // A stop sends nothing more: the gateway ends the idle session.
        .WaitForClose();
    gateway.Start();

    RecordingConnection connection;
    connection.SetConnectionType(1);
    connection.SetHostPort("127.0.0.1", gateway.GetPort());
    connection.onConnected = [](RecordingConnection& self) { SendText(self, "VER 1 MSNP10 CVR0\r\n"); };
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(connection.WaitForEvent("packet CHL 0 9"));
    connection.StopTransport();
    EXPECT_TRUE(gateway.Finish()) << gateway.Failures();

    EXPECT_EQ((std::vector<std::string>{"connected", "packet VER 1 MSNP10", "packet MSG a b 5 |hello|",
                                        "packet CHL 0 9"}),
              connection.Events());
    ASSERT_EQ(4u, seen.size());
    const std::string base = "POST /gateway/gateway.dll?";
    EXPECT_EQ(base + "Action=open&Server=NS&IP=127.0.0.1 HTTP/1.1", seen[0].requestLine);
    EXPECT_EQ(base + "SessionID=s1.1 HTTP/1.1", seen[1].requestLine);
    EXPECT_EQ("VER 1 MSNP10 CVR0\r\n", seen[1].body);
    EXPECT_EQ(base + "Action=poll&SessionID=s1.2 HTTP/1.1", seen[2].requestLine);
    EXPECT_EQ(base + "Action=poll&SessionID=s1.2 HTTP/1.1", seen[3].requestLine);
    for (const HttpRequest& request : seen) {
        EXPECT_NE(std::string::npos, request.headers.find("Content-Type: application/x-msn-messenger"));
        EXPECT_NE(std::string::npos, request.headers.find("User-Agent: "));
    }
}

TEST(CURLTransport, ReportsAFailedOpenAfterItsAttempts)
{
    // A port nobody listens on: every attempt is refused.
    int port = 0;
    {
        FakeServer closed(1);
        port = closed.GetPort();
    }
    RecordingConnection connection;
    connection.SetConnectionType(1);
    connection.SetHostPort("127.0.0.1", port);
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(connection.WaitForEvent("connect-failed", 30000));
    connection.StopTransport();
    EXPECT_EQ((std::vector<std::string>{"connect-failed"}), connection.Events());
    EXPECT_FALSE(connection.IsConnected());
}

TEST(CURLTransport, StopCutsARunningRequestShort)
{
    // The gateway takes the open request and never answers.
    FakeServer silent(60000);
    silent.Custom([](FakeServer::Peer& peer, std::string& failure) {
        HttpRequest request;
        return ReadRequest(peer, request);
    });
    silent.WaitForRelease();
    silent.Start();
    RecordingConnection connection;
    connection.SetConnectionType(1);
    connection.SetHostPort("127.0.0.1", silent.GetPort());
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return silent.HasConnection(); }));
    // Returns without waiting for the request's own time limit, and the
    // owner hears nothing of a stop it made.
    connection.StopTransport();
    EXPECT_TRUE(connection.Events().empty());
    silent.Release();
}

TEST(CURLTransport, EndsLikeAClosedSocketWhenTheServerClosesTheSession)
{
    std::vector<HttpRequest> seen;
    FakeServer gateway;
    gateway.Custom(Exchange(&seen, "SessionID=s1; GW-IP=127.0.0.1", ""))
        // The server's last words, then its end of the session.
        .Custom(Exchange(&seen, "SessionID=s1; GW-IP=127.0.0.1; Session=close", "OUT OTH\r\n"))
        .WaitForClose();
    gateway.Start();

    RecordingConnection connection;
    connection.SetConnectionType(1);
    connection.SetHostPort("127.0.0.1", gateway.GetPort());
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(connection.WaitForEvent("error", 10000));
    connection.StopTransport();
    // Nothing more was asked of the gateway: no poll, no close request.
    EXPECT_TRUE(gateway.Finish()) << gateway.Failures();
    EXPECT_EQ((std::vector<std::string>{"connected", "packet OUT OTH", "error"}), connection.Events());
    ASSERT_EQ(2u, seen.size());
}

TEST(CURLTransport, SendsEverythingQueuedAtOnceInBoundedPostsOfWholeBlocks)
{
    std::vector<HttpRequest> seen;
    FakeServer gateway;
    gateway.Custom(Exchange(&seen, "SessionID=s1; GW-IP=127.0.0.1", ""))
        .Custom(Exchange(&seen, "", ""))
        .Custom(Exchange(&seen, "", "QNG 1\r\n"))
        .WaitForClose();
    gateway.Start();

    // Three blocks queued together: the first two do not fit one POST
    // together (70 KiB), the last two do.
    const std::string first(40 * 1024, 'a');
    const std::string second(30 * 1024, 'b');
    const std::string third = "PNG\r\n";
    RecordingConnection connection;
    connection.SetConnectionType(1);
    connection.SetHostPort("127.0.0.1", gateway.GetPort());
    connection.onConnected = [&](RecordingConnection& self) {
        SendText(self, first);
        SendText(self, second);
        SendText(self, third);
    };
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(connection.WaitForEvent("packet QNG 1"));
    connection.StopTransport();
    EXPECT_TRUE(gateway.Finish()) << gateway.Failures();
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(first, seen[1].body);
    EXPECT_EQ(second + third, seen[2].body);
}

TEST(CURLTransport, EndsTheSessionAsBrokenWhenStreamBytesMayBeLost)
{
    // After the open, the first request after it fails in a way that may
    // have cost stream bytes; what follows it must never be read as if the
    // stream went on (its second half would read as command lines).
    const std::string half = "MSG Hotmail Hotmail 40\r\nhalf of a payload ";
    struct Case
    {
        const char* what;
        bool clientSends;
        FakeServer::Step broken;
    };
    const std::string headers = "HTTP/1.1 200 OK\r\nX-MSN-Messenger: SessionID=s1; GW-IP=127.0.0.1\r\n";
    const Case cases[] = {
        {"a poll response cut short", false,
         [&](FakeServer::Peer& peer, std::string&) {
             HttpRequest request;
             ReadRequest(peer, request);
             peer.Write(headers + "Content-Length: " + std::to_string(2 * half.size()) + "\r\n\r\n" + half);
             peer.Close();
             return true;
         }},
        {"a poll response over the size limit", false,
         [&](FakeServer::Peer& peer, std::string&) {
             HttpRequest request;
             ReadRequest(peer, request);
             std::string body;
             while (body.size() <= CURLTransport::kMaxBodyBytes)
                 body += "QNG 50\r\n";
             body += half;
             // The client stops reading at the limit; a failed write is fine.
             peer.Write(headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
             peer.Close();
             return true;
         }},
        {"a send whose response is cut short", true,
         [&](FakeServer::Peer& peer, std::string&) {
             HttpRequest request;
             ReadRequest(peer, request);
             peer.Write(headers + "Content-Length: " + std::to_string(2 * half.size()) + "\r\n\r\n" + half);
             peer.Close();
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HttpRequest> seen;
        FakeServer gateway(30000);
        gateway.Custom(Exchange(&seen, "SessionID=s1; GW-IP=127.0.0.1", "")).Custom(c.broken);
        gateway.Start();
        RecordingConnection connection;
        connection.SetConnectionType(1);
        connection.SetHostPort("127.0.0.1", gateway.GetPort());
        if (c.clientSends)
            connection.onConnected = [](RecordingConnection& self) { SendText(self, "PNG\r\n"); };
        ASSERT_TRUE(connection.StartTransport());
        ASSERT_TRUE(connection.WaitForEvent("error", 30000));
        // Nothing of the lost response was delivered, and nothing after it.
        testsupport::PumpFor(300);
        EXPECT_EQ((std::vector<std::string>{"connected", "error"}), connection.Events());
        connection.StopTransport();
        gateway.Finish();
    }
}

TEST(GatewayHeaders, TakesSessionAndHostOnlyWhenUsable)
{
    struct Case
    {
        const char* headers;
        const char* sessionId;
        const char* host;
        bool closed;
    };
    const Case cases[] = {
        {"X-MSN-Messenger: SessionID=1.2.3; GW-IP=10.0.0.1\r\n", "1.2.3", "10.0.0.1", false},
        {"X-MSN-Messenger: GW-IP= gw.example.com \r\nX: SessionID=abc\r\n", "abc", "gw.example.com", false},
        {"X-MSN-Messenger: Session=close\r\n", "", "", true},
        {"X-MSN-Messenger: SessionID=9; GW-IP=10.0.0.1; Session=close\r\n", "9", "10.0.0.1", true},
        {"X-MSN-Messenger: Session=closed; SessionID=9\r\n", "9", "", false},
        {"X: SessionID=; GW-IP=\r\n", "", "", false},
        // A host that would change the request path or carry credentials.
        {"X: GW-IP=evil.com/x?y\r\n", "", "", false},
        {"X: GW-IP=user@evil.com\r\n", "", "", false},
        {"X: SessionID=a b; GW-IP=1.2.3.4:80\r\n", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers);
        const GatewayHeaderFields fields = ParseGatewayHeaders(c.headers);
        EXPECT_EQ(wxString(c.sessionId), fields.sessionId);
        EXPECT_EQ(wxString(c.host), fields.gatewayHost);
        EXPECT_EQ(c.closed, fields.sessionClosed);
    }
}

// --- Against the test server's gateway ---

const char* const kAccounts = R"("accounts": [
  {"address": "alice@example.com", "password": "secret", "name": "Alice"}])";

// Drives a notification session to the Passport challenge, following an
// XFR NS redirect the way the notification connection does.
void AttachHandshake(RecordingConnection& connection)
{
    connection.onConnected = [](RecordingConnection& self) { SendText(self, "VER 1 MSNP10 CVR0\r\n"); };
    connection.onPacket = [](RecordingConnection& self, MsnPacket& packet) {
        const MsnCommand& command = *packet.GetCommand();
        if (packet.GetName() == "VER") {
            SendText(self, "CVR 2 0x0409 linux 6 x86 Wrenlix 0.1 MSMSGS alice@example.com\r\n");
        } else if (packet.GetName() == "CVR") {
            SendText(self, "USR 3 TWN I alice@example.com\r\n");
        } else if (packet.GetName() == "XFR" && command.GetParam(0) == "NS") {
            const wxString target = command.GetParam(1);
            long port = 0;
            target.AfterFirst(':').ToLong(&port);
            self.SetHostPort(target.BeforeFirst(':'), static_cast<int>(port));
            self.GetTransport()->SetHostPort(target.BeforeFirst(':'), static_cast<int>(port));
            self.GetTransport()->Connect();
        }
    };
}

bool ReachedChallenge(const RecordingConnection& connection)
{
    for (const std::string& event : connection.Events()) {
        if (event.compare(0, 19, "packet USR 3 TWN S ") == 0)
            return true;
    }
    return false;
}

TEST(CURLTransportWithTestServer, RunsTheHandshakeThroughCutResponsesAndRedirects)
{
    struct Case
    {
        const char* name;
        const char* options;
        std::vector<std::string> start;  // events before the challenge
    };
    const Case cases[] = {
        {"plain", "{}", {"connected", "packet VER 1 MSNP10 CVR0"}},
        {"cut responses", R"({"gateway_cut": true})", {"connected", "packet VER 1 MSNP10 CVR0"}},
        {"redirect", R"({"redirect": "usr", "gateway_cut": true})", {"connected", "packet VER 1 MSNP10 CVR0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServerProcess server(std::string("{") + kAccounts + ", \"options\": " + c.options + "}");
        ASSERT_TRUE(server.IsRunning());
        RecordingConnection connection;
        connection.SetConnectionType(1);
        connection.SetHostPort("127.0.0.1", server.GetGatewayPort());
        AttachHandshake(connection);
        ASSERT_TRUE(connection.StartTransport());
        EXPECT_TRUE(testsupport::PumpUntil([&] { return ReachedChallenge(connection); }, 20000));
        connection.StopTransport();
        const std::vector<std::string> events = connection.Events();
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(c.start, std::vector<std::string>(events.begin(), events.begin() + 2));
        const bool redirected = std::any_of(events.begin(), events.end(), [](const std::string& e) {
            return e.compare(0, 17, "packet XFR 3 NS 1") == 0;
        });
        EXPECT_EQ(std::string(c.name) == "redirect", redirected);
        // No "error", no stray packets from cut lines.
        for (const std::string& event : events) {
            EXPECT_TRUE(event == "connected" || event.compare(0, 11, "packet VER ") == 0
                        || event.compare(0, 11, "packet CVR ") == 0 || event.compare(0, 11, "packet USR ") == 0
                        || event.compare(0, 11, "packet XFR ") == 0)
                << event;
        }
    }
}

TEST(CURLTransportWithTestServer, ReportsABrokenConnectionOnceAfterThreeFailedPolls)
{
    TestServerProcess server(std::string("{") + kAccounts + R"(, "options": {"gateway_fail_polls": 1}})");
    ASSERT_TRUE(server.IsRunning());
    RecordingConnection connection;
    connection.SetConnectionType(1);
    connection.SetHostPort("127.0.0.1", server.GetGatewayPort());
    ASSERT_TRUE(connection.StartTransport());
    ASSERT_TRUE(connection.WaitForEvent("error", 30000));
    // The thread has ended after the report: nothing follows.
    testsupport::PumpFor(2500);
    EXPECT_EQ((std::vector<std::string>{"connected", "error"}), connection.Events());
    EXPECT_TRUE(connection.IsConnected());
    connection.StopTransport();
    EXPECT_FALSE(connection.IsConnected());
}

} // namespace
