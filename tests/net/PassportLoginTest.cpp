// Passport login against the test server's HTTPS endpoint (its own CA), and
// the ticket extraction from single header lines.
#include "net/PassportLogin.h"
#include "support/FakeServer.h"
#include "support/TestServerProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

using testsupport::TestServerProcess;

namespace {

// Alice covers the ordinary cases. The second account's password holds ',', '%', '=' and a space,
// to show that the password reaches the server whole.
const char* const kConfig = R"({"accounts": [
  {"address": "alice@example.com", "password": "secret", "name": "Alice"},
  {"address": "odd@example.com", "password": "a,b%c=d pwd=x", "name": "Odd"}
], "options": {}})";

// The server accepts only challenges it issued: walk a notification
// session up to "USR trid TWN S challenge" and return the raw challenge.
std::string FetchChallenge(int port, const std::string& account)
{
    // A raw loopback socket stands in for a notification client. A failed connect returns an empty
    // string, which LoginAt flags.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::string();
    }
    // All three commands go out in one send without waiting for replies. MSG_NOSIGNAL makes a
    // write to a closed socket return an error instead of raising SIGPIPE.
    const std::string hello = "VER 1 MSNP10 CVR0\r\nCVR 2 0x0409 linux 6 x86 Wrenlix 0.1 MSMSGS " + account
        + "\r\nUSR 3 TWN I " + account + "\r\n";
    ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
    std::string received;
    const std::string marker = "USR 3 TWN S ";
    char chunk[1024];
    for (;;) {
        // The buffer is searched before each read, so a reply already received is used at once. A
        // marker whose line end has not arrived yet waits for more bytes. For "USR 3 TWN S
        // lc=1\r\n" the result is "lc=1".
        const size_t at = received.find(marker);
        if (at != std::string::npos && received.find("\r\n", at) != std::string::npos) {
            const size_t start = at + marker.size();
            ::close(fd);
            return received.substr(start, received.find("\r\n", at) - start);
        }
        // A closed connection or a read error ends the loop with no challenge.
        const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
        if (count <= 0)
            break;
        received.append(chunk, static_cast<size_t>(count));
    }
    ::close(fd);
    return std::string();
}

// One test server serves the whole suite: it is started before the first test and deleted after
// the last. SetUp stops a test at once if the server is not running.
class PassportLoginTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = new TestServerProcess(kConfig); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(server->IsRunning()) << "test server did not start"; }

    // Options aimed at the shared server's HTTPS login URL, trusting that server's own CA file.
    PassportOptions Trusted() const
    {
        PassportOptions options;
        options.url = wxString::FromUTF8(server->GetPassportUrl().c_str());
        options.caFile = wxString::FromUTF8(server->GetCaFile().c_str());
        return options;
    }

    PassportResult Login(const std::string& account, const wxString& password, const PassportOptions& options)
    {
        return LoginAt(*server, account, password, options);
    }

    // Takes the server explicitly so a test with its own server can fetch the challenge from it.
    // The empty-challenge check is non-fatal, so the login is still attempted and its result
    // checked.
    static PassportResult LoginAt(TestServerProcess& at, const std::string& account, const wxString& password,
                                  const PassportOptions& options)
    {
        const std::string challenge = FetchChallenge(at.GetNotificationPort(), account);
        EXPECT_FALSE(challenge.empty());
        return PassportLogin(wxString::FromUTF8(challenge.c_str()), wxString::FromUTF8(account.c_str()),
                             password, options);
    }

    static TestServerProcess* server;
};

TestServerProcess* PassportLoginTest::server = nullptr;

TEST_F(PassportLoginTest, ReturnsTheTicketForGoodCredentials)
{
    // The quotes around the header value are not part of the ticket.
    const PassportResult result = Login("alice@example.com", "secret", Trusted());
    EXPECT_EQ(result.failure, PassportFailure::None) << result.reason;
    EXPECT_TRUE(result.ticket.StartsWith("t=")) << result.ticket;
    EXPECT_EQ(wxNOT_FOUND, result.ticket.Find('\''));
}

TEST_F(PassportLoginTest, CarriesPasswordsWithSeparatorsIntact)
{
    // ',' '=' '%' and ' ' in the password must not split the header fields.
    EXPECT_TRUE(Login("odd@example.com", "a,b%c=d pwd=x", Trusted()).HasTicket());
    // A password cut at its space is refused, so the server receives and checks the whole value.
    EXPECT_EQ(Login("odd@example.com", "a,b%c=d", Trusted()).failure, PassportFailure::Refused);
}

// Only a refusal speaks about the password; every other failure says what
// kept the login server from deciding, with the system's reason.
TEST_F(PassportLoginTest, EachFailureHasItsKindAndReason)
{
    // The run's own CA is not trusted unless configured.
    PassportOptions untrusted = Trusted();
    untrusted.caFile.clear();
    // Credentials never go to a plain-HTTP URL.
    PassportOptions plain = Trusted();
    plain.url.Replace("https://", "http://");
    // Nothing listens on a port whose server has gone.
    PassportOptions closed = Trusted();
    {
        // The FakeServer is destroyed at the closing brace, so its port is known but nothing
        // accepts on it when the login runs.
        testsupport::FakeServer gone;
        closed.url = wxString::Format("https://127.0.0.1:%d/login2.srf", gone.GetPort());
    }

    struct Case
    {
        const char* what;
        std::string account;
        wxString password;
        PassportOptions options;
        PassportFailure failure;
    };
    // A wrong password and an unknown account get the same Refused kind. The other three fail
    // before the server can judge the credentials.
    const Case cases[] = {
        {"wrong password", "alice@example.com", "wrong", Trusted(), PassportFailure::Refused},
        {"unknown account", "nobody@example.com", "secret", Trusted(), PassportFailure::Refused},
        {"untrusted certificate", "alice@example.com", "secret", untrusted, PassportFailure::Tls},
        {"plain http", "alice@example.com", "secret", plain, PassportFailure::NotUsable},
        {"nothing listening", "alice@example.com", "secret", closed, PassportFailure::Unreachable},
    };
    // Whatever the kind, no ticket comes back and the reason text is not empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PassportResult result = Login(c.account, c.password, c.options);
        EXPECT_EQ(result.failure, c.failure) << result.reason;
        EXPECT_TRUE(result.ticket.empty());
        EXPECT_FALSE(result.reason.empty());
    }

    // A challenge that would add header lines is refused before anything is sent.
    EXPECT_EQ(PassportLogin("lc=1\r\nX-Evil: 1", "alice@example.com", "secret", Trusted()).failure,
              PassportFailure::NotUsable);
}

TEST_F(PassportLoginTest, AServerThatAnswersAnotherStatusIsNotARefusal)
{
    // This server answers 503 and issues its own challenges, hence LoginAt with it. The status
    // comes back as HttpStatus with the reason "HTTP 503", not as Refused.
    TestServerProcess unavailable(R"({"accounts": [
      {"address": "alice@example.com", "password": "secret", "name": "Alice"}
    ], "options": {"passport_status": 503}})");
    ASSERT_TRUE(unavailable.IsRunning());
    PassportOptions options;
    options.url = wxString::FromUTF8(unavailable.GetPassportUrl().c_str());
    options.caFile = wxString::FromUTF8(unavailable.GetCaFile().c_str());
    const PassportResult result = LoginAt(unavailable, "alice@example.com", "secret", options);
    EXPECT_EQ(result.failure, PassportFailure::HttpStatus);
    EXPECT_EQ(result.reason, "HTTP 503");
}

// Scripted servers that never let TLS finish: one says nothing, one
// answers in plain text.
TEST(PassportLoginScripted, SilenceTimesOutAndPlainTextFailsTls)
{
    struct Case
    {
        const char* what;
        const char* reply; // nullptr: nothing at all
        PassportFailure failure;
    };
    // The silent server leaves the handshake waiting until the one-second timeout. The plain HTTP
    // reply is not a TLS record, so the handshake fails as Tls.
    const Case cases[] = {
        {"silent server", nullptr, PassportFailure::TimedOut},
        {"plain-text server", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", PassportFailure::Tls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::FakeServer server;
        if (c.reply)
            server.Send(c.reply);
        // The connection is held open until Release, so the silent case ends as a timeout and not
        // as a closed connection.
        server.WaitForRelease();
        server.Start();
        PassportOptions options;
        options.url = wxString::Format("https://127.0.0.1:%d/login2.srf", server.GetPort());
        options.timeoutSeconds = 1;
        // A fixed challenge is enough here because no request gets past the TLS handshake.
        const PassportResult result = PassportLogin("lc=1033,id=507", "alice@example.com", "secret", options);
        EXPECT_EQ(result.failure, c.failure) << result.reason;
        EXPECT_FALSE(result.reason.empty());
        server.Release();
        server.Finish();
    }
}

TEST_F(PassportLoginTest, GivesUpAtOnceWhenStopped)
{
    // The flag is set before the call, so the login stops without producing a ticket. Login still
    // fetches a challenge first.
    std::atomic<bool> stop{true};
    PassportOptions options = Trusted();
    options.stop = &stop;
    const PassportResult result = Login("alice@example.com", "secret", options);
    EXPECT_EQ(result.failure, PassportFailure::Stopped);
    EXPECT_TRUE(result.ticket.empty());
}

TEST(PassportTicketFromHeader, TakesTheQuotedFromPPValueOfAuthenticationInfoOnly)
{
    struct Case
    {
        const char* header;
        const char* ticket;
    };
    // Only an Authentication-Info header counts, and its name is matched without regard to case.
    // The ticket is the text between the quotes after from-PP=, wherever that field sits in the
    // list. When the closing quote is missing, the ticket runs up to the line end. Other headers
    // yield an empty ticket.
    const Case cases[] = {
        {"Authentication-Info: Passport1.4 da-status=success,tname=MSPAuth,"
         "from-PP='t=abc&p=def',ru=http://messenger.msn.com\r\n",
         "t=abc&p=def"},
        {"Authentication-Info: Passport1.4 da-status=failed,srealm=Passport.NET\r\n", ""},
        {"WWW-Authenticate: Passport1.4 from-PP='t=no'\r\n", ""},
        {"Authentication-Info: x from-PP='unterminated\r\n", "unterminated"},
        {"Authentication-Info: a='b',from-PP='t=1',c='d'\r\n", "t=1"},
        {"authentication-info: from-PP='lower'\r\n", "lower"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The length covers the whole header, "\r\n" included. The unterminated case shows the
        // line end is not taken into the ticket.
        EXPECT_EQ(wxString(c.ticket), PassportTicketFromHeader(c.header, strlen(c.header)));
    }
}

} // namespace
