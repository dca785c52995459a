// Sign-in and list synchronisation against scripted notification servers
// on loopback: download, cache, a list sent over the cache, challenges,
// redirects, the keep-alive and signing out.
#include <gtest/gtest.h>

#include <atomic>

#include <wx/filename.h>

#include "ManualClock.h"
#include "MessengerHarness.h"
#include "engine/AccountClaims.h"
#include "engine/ClosingConnections.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnGroup.h"
#include "engine/MsnMessenger.h"
#include "protocol/ServerConnection.h"
#include "settings/AccountSettings.h"
#include "settings/DataPaths.h"
#include "settings/GlobalSettings.h"
#include "support/EventPump.h"
#include "support/FakeServer.h"

using testsupport::FakeServer;
using testsupport::PumpUntil;

namespace {

constexpr const char* kMe = "me@example.com";

// VER, CVR and USR answered; the server then waits for SYN.
FakeServer& ScriptHandshake(FakeServer& server)
{
    return server.ExpectLinePrefix("VER ")
        .Send("VER 1 MSNP10 CVR0\r\n")
        .ExpectLinePrefix("CVR ")
        .Send("CVR 2 7.0.0813 7.0.0813 6.2.0205 x y\r\n")
        .ExpectLinePrefix("USR ")
        .Send("USR 3 OK me@example.com Me 1 0\r\n");
}

// The handshake, then the sync reply and the status: signed in, and the
// server waits for what comes next.
FakeServer& ScriptSignedIn(FakeServer& server, const std::string& syncReply = "SYN 4 a b 0 0\r\n")
{
    return ScriptHandshake(server).ExpectLinePrefix("SYN ").Send(syncReply).ExpectLinePrefix("CHG ");
}

// A line starting with `prefix` and ending with `suffix`: transaction ids
// are process-wide, so their values depend on the tests run before.
FakeServer::Step ExpectLine(const std::string& prefix, const std::string& suffix)
{
    return [prefix, suffix](FakeServer::Peer& peer, std::string& failure) {
        std::string line;
        if (peer.ReadLine(line) && line.rfind(prefix, 0) == 0 && line.size() >= prefix.size() + suffix.size() &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
        failure = "expected " + prefix + "..." + suffix + ", got " + line;
        return false;
    };
}

const char* const kFullList = "LSG Work g2\r\n"
                              "LSG Friends g1\r\n"
                              "LST N=bob@x.com F=Bob C=id-bob 11 g1\r\n"
                              "LST N=carol@x.com F=Carol C=id-carol 3\r\n";

class MessengerSyncTest : public ::testing::Test
{
protected:
    void SignIn(FakeServer& server)
    {
        folder.GetSettings().WriteString(GlobalSettings::KeyServer,
                                         wxString::Format("127.0.0.1:%d", server.GetPort()));
        server.Start();
        if (!clock) {
            auto manual = std::make_unique<testsupport::ManualClock>();
            clock = manual->GetState();
            messenger.SetClock(std::move(manual));
        }
        messenger.SetEventSink(&recorder);
        messenger.SignIn(kMe, "password", "NLN");
    }

    // A first sign-in that downloads kFullList (version v1) into the cache.
    void FillTheCache()
    {
        FakeServer server;
        ScriptHandshake(server).ExpectLinePrefix("SYN ").Send("SYN 4 v1 v2 2 2\r\n").Send(kFullList).WaitForRelease();
        SignIn(server);
        ASSERT_TRUE(WaitFor("list_ready"));
        server.Release();
        messenger.SignOut();
        EXPECT_TRUE(server.Finish()) << server.Failures();
        recorder.events.clear();
    }

    bool WaitFor(const char* event, size_t count = 1)
    {
        return PumpUntil([&] { return recorder.Count(event) >= count; });
    }

    std::shared_ptr<MsnContact> Contact(const char* address)
    {
        return messenger.GetContactList() ? messenger.GetContactList()->FindContact(address) : nullptr;
    }

    testsupport::TempDataFolder folder;
    testsupport::EventRecorder recorder;
    std::shared_ptr<testsupport::ManualClock::State> clock;
    MsnMessenger messenger;
};

TEST_F(MessengerSyncTest, FirstSignInDownloadsTheListThenTheCacheServes)
{
    {
        FakeServer server;
        // The status goes out right after the sync reply, before the list.
        ScriptHandshake(server)
            .Custom(ExpectLine("SYN ", " 0 0"))
            .Send("SYN 4 2026-01-01 2026-01-02 2 2\r\n")
            .ExpectLinePrefix("CHG ")
            .Send(kFullList)
            .WaitForRelease();
        SignIn(server);
        ASSERT_TRUE(WaitFor("list_ready"));
        testsupport::ManualClock::Advance(*clock, MsnMessenger::kCacheWriteDelayMilliseconds);
        EXPECT_EQ(recorder.Trace().front(), "signed_in:me@example.com");
        ASSERT_TRUE(Contact("bob@x.com"));
        EXPECT_EQ(messenger.GetContactList()->GetGroups().size(), 2u);
        EXPECT_EQ(messenger.GetAccountSettings()->GetContactVersion(), "2026-01-01 2026-01-02");
        EXPECT_TRUE(wxFileName::FileExists(DataPaths::GetContactsSyncFile(kMe)));
        messenger.SetNickname("bob@x.com", "Bobby");
        server.Release();
        messenger.SignOut();
        EXPECT_TRUE(server.Finish()) << server.Failures();
    }
    recorder.events.clear();
    {
        FakeServer server;
        ScriptHandshake(server)
            .ExpectLinePrefix("SYN ")
            .Send("SYN 5 2026-01-01 2026-01-02 0 0\r\n")
            .ExpectLinePrefix("CHG ")
            .Send("ILN 6 AWY bob@x.com Bob 0\r\n")
            .WaitForRelease();
        SignIn(server);
        ASSERT_TRUE(WaitFor("status"));
        EXPECT_EQ(recorder.Count("list_ready"), 1u);
        auto bob = Contact("bob@x.com");
        ASSERT_TRUE(bob);
        EXPECT_EQ(bob->GetGroups(), std::vector<wxString>{"g1"});
        EXPECT_EQ(bob->GetNickname(), "Bobby");
        EXPECT_EQ(bob->GetStatus(), "AWY");
        EXPECT_EQ(bob->GetLabel(), "Bobby");
        EXPECT_EQ(messenger.GetContactList()->GetGroups().front()->GetName(), "Friends");
        server.Release();
        EXPECT_TRUE(server.Finish()) << server.Failures();
    }
}

TEST_F(MessengerSyncTest, ListSentOverTheCacheUpdatesInPlace)
{
    ASSERT_NO_FATAL_FAILURE(FillTheCache());
    FakeServer server;
    FakeServer* script = &ScriptHandshake(server).ExpectLinePrefix("SYN ").Send("SYN 5 v1 v2 2 2\r\n");
    script->WaitForRelease()
        .Send("ILN 6 NLN bob@x.com Bob 0\r\n"
              "LSG Work g2\r\n"
              "LSG Friends%20Renamed g1\r\n"
              "LST N=bob@x.com F=Bob C=id-bob 11 g2\r\n"
              "LST N=carol@x.com F=Carol C=id-carol 3\r\n")
        .WaitForRelease();
    SignIn(server);
    ASSERT_TRUE(WaitFor("list_ready"));
    auto bob = Contact("bob@x.com");
    auto friends = messenger.GetContactList()->FindGroup("g1");
    ASSERT_TRUE(bob && friends);
    server.Release();
    ASSERT_TRUE(WaitFor("list_ready", 2));
    // The same objects, now with the server's data; presence kept.
    EXPECT_EQ(Contact("bob@x.com"), bob);
    EXPECT_EQ(bob->GetGroups(), std::vector<wxString>{"g2"});
    EXPECT_EQ(bob->GetStatus(), "NLN");
    EXPECT_EQ(messenger.GetContactList()->FindGroup("g1"), friends);
    EXPECT_EQ(friends->GetName(), "Friends Renamed");
    EXPECT_EQ(messenger.GetContactList()->GetContacts().size(), 2u);
    EXPECT_EQ(messenger.GetContactList()->GetGroups().size(), 2u);
    server.Release();
    EXPECT_TRUE(server.Finish()) << server.Failures();
}

TEST_F(MessengerSyncTest, AListSentOverTheCacheDropsWhatItNoLongerNames)
{
    ASSERT_NO_FATAL_FAILURE(FillTheCache());
    // Same version, but the server's groups have new ids and Carol is gone.
    FakeServer server;
    ScriptHandshake(server)
        .ExpectLinePrefix("SYN ")
        .Send("SYN 5 v1 v2 1 1\r\n")
        .Send("LSG Friends g7\r\n"
              "LST N=bob@x.com F=Bob C=id-bob 11 g7\r\n")
        .WaitForRelease();
    SignIn(server);
    ASSERT_TRUE(WaitFor("list_ready", 2));
    MsnContactList& list = *messenger.GetContactList();
    ASSERT_EQ(list.GetGroups().size(), 1u);
    EXPECT_EQ(list.GetGroups()[0]->GetId(), "g7");
    ASSERT_EQ(list.GetContacts().size(), 1u);
    EXPECT_EQ(Contact("bob@x.com")->GetGroups(), std::vector<wxString>{"g7"});
    server.Release();
    messenger.SignOut();
    EXPECT_TRUE(server.Finish()) << server.Failures();

    // The cache was rewritten to match.
    MsnContactList cached(DataPaths::GetContactsSyncFile(kMe), DataPaths::GetContactsLocalFile(kMe));
    cached.LoadSync();
    EXPECT_EQ(cached.GetGroups().size(), 1u);
    EXPECT_EQ(cached.GetContacts().size(), 1u);
}

// Answers worked out by hand (md5 of the challenge followed by the key), so a
// wrong key in the client is caught rather than agreed with.
struct ChallengeCase
{
    const char* storedId;  // nullptr: not in the settings file
    const char* storedKey; // nullptr: not in the settings file
    const char* challenge;
    const char* sentId;
    const char* answer;
};

void PrintTo(const ChallengeCase& c, std::ostream* out)
{
    *out << "key " << (c.storedKey ? c.storedKey : "(default)") << ", challenge " << c.challenge;
}

class ChallengeAnswerTest : public MessengerSyncTest, public ::testing::WithParamInterface<ChallengeCase>
{
};

TEST_P(ChallengeAnswerTest, QryCarriesTheProductIdAndTheDigest)
{
    const ChallengeCase& c = GetParam();
    if (c.storedId)
        folder.GetSettings().WriteString(GlobalSettings::KeyProductId, c.storedId);
    if (c.storedKey)
        folder.GetSettings().WriteString(GlobalSettings::KeyProductKey, c.storedKey);
    const std::string qryTail = std::string(" ") + c.sentId + " 32";
    const std::string answer = c.answer;
    FakeServer server;
    ScriptHandshake(server)
        .Send(std::string("CHL 0 ") + c.challenge + "\r\n")
        .Custom([qryTail, answer](FakeServer::Peer& peer, std::string& failure) {
            // SYN (owner thread) and QRY (transport thread) may come in
            // either order.
            for (int i = 0; i < 2; ++i) {
                std::string line;
                if (!peer.ReadLine(line)) {
                    failure = "no QRY";
                    return false;
                }
                if (line.rfind("QRY ", 0) != 0)
                    continue;
                if (line.substr(line.find(' ', 4)) != qryTail) {
                    failure = "QRY line: " + line;
                    return false;
                }
                std::string got;
                if (!peer.ReadExactly(32, got) || got != answer) {
                    failure = "QRY answer: " + got;
                    return false;
                }
                return true;
            }
            failure = "no QRY among the first lines";
            return false;
        });
    SignIn(server);
    EXPECT_TRUE(server.Finish()) << server.Failures();
}

INSTANTIATE_TEST_SUITE_P(
    Products, ChallengeAnswerTest,
    ::testing::Values(
        // md5("15570131571988941333" "Q1P7W2E4J9R8U3S5"): the key of msmsgs@msnmsgr.com.
        ChallengeCase{nullptr, nullptr, "15570131571988941333", "msmsgs@msnmsgr.com",
                      "8f2f5a91b72102cd28355e9fc9000d6e"},
        // A file still holding the former default follows the current one.
        ChallengeCase{nullptr, "K7B3M9D2R5T1W8X4", "15570131571988941333", "msmsgs@msnmsgr.com",
                      "8f2f5a91b72102cd28355e9fc9000d6e"},
        // md5("12345" "Q1W2E3R4T5Y6U7I8"): a pair of the user's own.
        ChallengeCase{"wrenlix@example.com", "Q1W2E3R4T5Y6U7I8", "12345", "wrenlix@example.com",
                      "63347079f84a293515dff8e16deee00c"}));

TEST(ChallengeAnswer, IsTheLowercaseMd5OfChallengeAndKey)
{
    EXPECT_EQ(ServerConnection::ComputeChallengeAnswer("12345", "K7B3M9D2R5T1W8X4"),
              "1e735803b7bdf8bfcc193da5b33bd7cb");
}

TEST_F(MessengerSyncTest, RedirectReconnectsThroughTheSameConnection)
{
    FakeServer second;
    ScriptHandshake(second).ExpectLinePrefix("SYN ").Send("SYN 9 a b 0 0\r\n").WaitForRelease();
    second.Start();
    FakeServer first;
    first.ExpectLinePrefix("VER ")
        .Send("VER 1 MSNP10 CVR0\r\n")
        .ExpectLinePrefix("CVR ")
        .Send("CVR 2 x\r\n")
        .ExpectLinePrefix("USR ")
        .Send("XFR 3 NS 127.0.0.1:" + std::to_string(second.GetPort()) + " 0 127.0.0.1:1863\r\n")
        .WaitForClose();
    SignIn(first);
    ASSERT_TRUE(WaitFor("signed_in"));
    EXPECT_EQ(folder.GetSettings().GetServer(), wxString::Format("127.0.0.1:%d", second.GetPort()));
    EXPECT_EQ(folder.GetSettings().GetUser(), kMe);
    second.Release();
    messenger.SignOut();
    EXPECT_TRUE(first.Finish()) << first.Failures();
    EXPECT_TRUE(second.Finish()) << second.Failures();
}

TEST_F(MessengerSyncTest, PingOnlyAfterFiveIdleMinutes)
{
    FakeServer server;
    ScriptHandshake(server)
        .ExpectLinePrefix("SYN ")
        .Send("SYN 4 a b 0 0\r\n")
        .ExpectLinePrefix("CHG ")
        .ExpectLine("PNG")
        .Send("QNG 50\r\n")
        .WaitForRelease();
    SignIn(server);
    ASSERT_TRUE(PumpUntil([&] { return messenger.IsSignedIn() && messenger.GetPendingListItems() == 0; }));
    // Wait for the status change to be sent: it is the last send before the ping.
    testsupport::PumpFor(200);
    const int64_t last = messenger.GetServerConnection()->GetLastSendTime();
    EXPECT_FALSE(messenger.Ping(last));
    EXPECT_FALSE(messenger.Ping(last + MsnMessenger::kPingIdleSeconds));
    EXPECT_TRUE(messenger.Ping(last + MsnMessenger::kPingIdleSeconds + 1));
    server.Release();
    EXPECT_TRUE(server.Finish()) << server.Failures();
}

// A signed-in account whose connection breaks signs in again by itself:
// the wait doubles while the server stays away, the user's last status is
// restored, and a sign-out ends the waiting.
TEST_F(MessengerSyncTest, ABrokenConnectionSignsInAgain)
{
    auto lastWait = [this] {
        for (auto it = recorder.events.rbegin(); it != recorder.events.rend(); ++it)
            if (it->name == "reconnecting")
                return it->number;
        return -1;
    };
    {
        FakeServer server;
        ScriptHandshake(server)
            .ExpectLinePrefix("SYN ")
            .Send("SYN 4 a b 0 0\r\n")
            .ExpectLinePrefix("CHG ")
            .Send("CHG 5 AWY 268435456\r\n") // the user's latest choice
            .WaitForRelease()
            .CloseConnection();
        SignIn(server);
        ASSERT_TRUE(WaitFor("own_status"));
        server.Release();
        ASSERT_TRUE(WaitFor("broken"));
        EXPECT_TRUE(server.Finish()) << server.Failures();
    }
    EXPECT_EQ(lastWait(), 2);
    EXPECT_TRUE(messenger.IsReconnectPending());
    // The seconds left follow the clock (the wait is 2 s +-10%).
    EXPECT_EQ(messenger.ReconnectSecondsLeft(), 2);
    testsupport::ManualClock::Advance(*clock, 1000);
    EXPECT_EQ(messenger.ReconnectSecondsLeft(), 1);

    // Nobody answers the first attempt: the next wait is twice as long.
    {
        FakeServer closed;
        folder.GetSettings().WriteString(GlobalSettings::KeyServer, wxString::Format("127.0.0.1:%d", closed.GetPort()));
    }
    testsupport::ManualClock::Advance(*clock, 1200);
    EXPECT_EQ(messenger.GetState(), MsnMessenger::State::Connecting);
    EXPECT_EQ(messenger.ReconnectSecondsLeft(), 0);
    ASSERT_TRUE(WaitFor("reconnect_started"));
    ASSERT_TRUE(WaitFor("connect_failed"));
    EXPECT_EQ(lastWait(), 4);

    FakeServer server;
    ScriptHandshake(server)
        .ExpectLinePrefix("SYN ")
        .Send("SYN 6 a b 0 0\r\n")
        .Custom(ExpectLine("CHG ", " AWY 268435456"))
        .WaitForRelease();
    folder.GetSettings().WriteString(GlobalSettings::KeyServer, wxString::Format("127.0.0.1:%d", server.GetPort()));
    server.Start();
    testsupport::ManualClock::Advance(*clock, 4400);
    ASSERT_TRUE(WaitFor("signed_in", 2));
    EXPECT_FALSE(messenger.IsReconnectPending());
    server.Release();
    messenger.SignOut();
    EXPECT_TRUE(server.Finish()) << server.Failures();
    EXPECT_EQ(recorder.Count("reconnecting"), 2u);
    EXPECT_EQ(recorder.Count("reconnect_started"), 2u);
    EXPECT_EQ(testsupport::ManualClock::NextDelay(*clock), -1);
}

TEST_F(MessengerSyncTest, FailuresBecomeStates)
{
    {
        // Nothing listens on a port the server has closed.
        int port = 0;
        {
            FakeServer closed;
            port = closed.GetPort();
        }
        folder.GetSettings().WriteString(GlobalSettings::KeyServer, wxString::Format("127.0.0.1:%d", port));
        messenger.SetEventSink(&recorder);
        messenger.SignIn(kMe, "password", "NLN");
        ASSERT_TRUE(WaitFor("connect_failed"));
        EXPECT_EQ(messenger.GetState(), MsnMessenger::State::ConnectFailed);
        // The event and the engine say which server and why.
        const SignInFailureInfo& failure = recorder.events.back().failure;
        EXPECT_EQ(failure.kind, SignInFailure::ServerUnreachable);
        EXPECT_EQ(failure.where, wxString::Format("127.0.0.1:%d", port));
        EXPECT_EQ(failure.reason, "Connection refused");
        EXPECT_EQ(messenger.GetFailure().where, failure.where);
    }
    {
        // The Passport server does not answer: a connection failure, not a
        // wrong password.
        int port = 0;
        {
            FakeServer closed;
            port = closed.GetPort();
        }
        folder.GetSettings().WriteString(GlobalSettings::KeyPassportUrl,
                                         wxString::Format("https://127.0.0.1:%d/login2.srf", port));
        FakeServer server;
        server.ExpectLinePrefix("VER ")
            .Send("VER 1 MSNP10 CVR0\r\n")
            .ExpectLinePrefix("CVR ")
            .Send("CVR 2 7.0.0813 7.0.0813 6.2.0205 x y\r\n")
            .ExpectLinePrefix("USR ")
            .Send("USR 3 TWN S lc=1033,id=507,tw=40\r\n")
            .WaitForClose();
        recorder.events.clear();
        SignIn(server);
        ASSERT_TRUE(WaitFor("connect_failed"));
        EXPECT_EQ(messenger.GetState(), MsnMessenger::State::ConnectFailed);
        EXPECT_EQ(recorder.events.back().failure.kind, SignInFailure::PassportUnreachable);
        EXPECT_FALSE(recorder.events.back().failure.reason.empty());
        EXPECT_EQ(recorder.Count("login_failed"), 0u);
        // A first sign-in is not tried again.
        EXPECT_FALSE(messenger.IsReconnectPending());
        EXPECT_TRUE(server.Finish()) << server.Failures();
    }
    {
        FakeServer server;
        ScriptHandshake(server).ExpectLinePrefix("SYN ").Send("SYN 4 a b 5 0\r\nLST N=bob@x.com 8\r\n").CloseConnection();
        SignIn(server);
        ASSERT_TRUE(WaitFor("broken"));
        EXPECT_EQ(messenger.GetState(), MsnMessenger::State::ConnectionBroken);
        EXPECT_FALSE(messenger.GetContactList());
        EXPECT_TRUE(server.Finish()) << server.Failures();
        // The interrupted download left the stored version alone.
        AccountSettings settings(DataPaths::GetAccountSettingsFile(kMe));
        EXPECT_EQ(settings.GetContactVersion(), "0 0");
    }
}

} // namespace

namespace {

// The server ends the session: signing in elsewhere is final, a server
// going down is waited out, a hang-up without a word is a broken connection.
TEST_F(MessengerSyncTest, TheServersSignOutsAndWhatFollows)
{
    struct Case
    {
        const char* what;
        const char* line;
        SignInFailure failure;
        bool reconnects;
    };
    const Case cases[] = {
        {"signed in elsewhere", "OUT OTH\r\n", SignInFailure::SignedInElsewhere, false},
        {"server going down", "OUT SSD\r\n", SignInFailure::ServerGoingDown, true},
        {"hang-up without a word", "", SignInFailure::ConnectionBroken, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server;
        ScriptSignedIn(server);
        if (*c.line)
            server.Send(c.line);
        server.CloseConnection();
        recorder.events.clear();
        SignIn(server);
        ASSERT_TRUE(WaitFor("broken"));
        EXPECT_TRUE(server.Finish()) << server.Failures();
        EXPECT_EQ(messenger.GetState(), MsnMessenger::State::ConnectionBroken);
        EXPECT_EQ(recorder.events.back().name, c.reconnects ? "reconnecting" : "broken");
        EXPECT_EQ(recorder.Count("broken"), 1u);
        for (const auto& event : recorder.events) {
            if (event.name == "broken") {
                EXPECT_EQ(event.failure.kind, c.failure);
            }
        }
        EXPECT_EQ(messenger.GetFailure().kind, c.failure);
        EXPECT_EQ(messenger.IsReconnectPending(), c.reconnects);
        EXPECT_EQ(recorder.Count("reconnecting"), c.reconnects ? 1u : 0u);
        messenger.SignOut();
    }
}

// One engine per address in the whole program: a second one is refused at
// once and the first keeps its session.
TEST_F(MessengerSyncTest, ASecondEngineCannotTakeASignedInAddress)
{
    FakeServer server;
    ScriptSignedIn(server).WaitForRelease();
    SignIn(server);
    // The list is in once the status went out (the server expects it
    // before the sign-out at the end).
    ASSERT_TRUE(WaitFor("list_ready"));

    testsupport::EventRecorder secondEvents;
    {
        MsnMessenger second;
        second.SetEventSink(&secondEvents);
        second.SignIn("Me@Example.com", "password", "NLN"); // the same address, in other letters
        EXPECT_EQ(second.GetState(), MsnMessenger::State::LoginFailed);
        EXPECT_EQ(second.GetFailure().kind, SignInFailure::AddressInUse);
        EXPECT_FALSE(second.IsReconnectPending());
        ASSERT_TRUE(PumpUntil([&] { return secondEvents.Count("login_failed") == 1; }));
        EXPECT_EQ(secondEvents.events.back().failure.kind, SignInFailure::AddressInUse);
        EXPECT_EQ(secondEvents.events.back().failure.where, "Me@Example.com");
    }
    // The first is untouched, and still holds the address after the
    // refused one went.
    EXPECT_TRUE(messenger.IsSignedIn());
    EXPECT_EQ(AccountClaims::FindOwner(kMe), &messenger);

    server.Release();
    messenger.SignOut();
    EXPECT_TRUE(server.Finish()) << server.Failures();
    // Signed out: the address is free for any engine.
    EXPECT_EQ(AccountClaims::FindOwner(kMe), nullptr);
}

} // namespace

namespace {

// A step that notes that the script got this far (another thread reads it).
FakeServer::Step Mark(std::atomic<bool>& reached)
{
    return [&reached](FakeServer::Peer&, std::string&) {
        reached = true;
        return true;
    };
}

// Signing out says "OUT" and is done: the state changes at once while the
// server still holds the connection open, and signing in again at once
// works beside the connection that is still closing. The old server's
// close, when it comes, changes nothing.
TEST_F(MessengerSyncTest, SigningOutDoesNotWaitForTheServerToClose)
{
    std::atomic<bool> outSeen{false};
    FakeServer server;
    ScriptSignedIn(server).ExpectLine("OUT").Custom(Mark(outSeen)).WaitForRelease().CloseConnection();
    SignIn(server);
    ASSERT_TRUE(WaitFor("signed_in"));

    messenger.SignOut();
    EXPECT_EQ(messenger.GetState(), MsnMessenger::State::SignedOut);
    EXPECT_FALSE(messenger.IsSignedIn());
    EXPECT_EQ(messenger.GetServerConnection(), nullptr);
    EXPECT_EQ(AccountClaims::FindOwner(kMe), nullptr);
    EXPECT_EQ(messenger.CountClosingConnections(), 1u);
    ASSERT_TRUE(testsupport::WaitWithoutPumping([&] { return outSeen.load(); })) << server.Failures();
    EXPECT_FALSE(server.IsDone()) << "the server has not closed yet";

    FakeServer next;
    ScriptSignedIn(next, "SYN 5 a b 0 0\r\n").WaitForRelease();
    recorder.events.clear();
    SignIn(next);
    EXPECT_EQ(messenger.CountClosingConnections(), 1u);
    ASSERT_TRUE(WaitFor("signed_in"));
    EXPECT_TRUE(messenger.IsSignedIn());
    EXPECT_FALSE(server.IsDone());

    // The first server closes at last: its connection ends and is joined at
    // the next tick, and the account stays signed in on the second.
    server.Release();
    EXPECT_TRUE(server.Finish()) << server.Failures();
    ASSERT_TRUE(PumpUntil([&] {
        messenger.Ping();
        return messenger.CountClosingConnections() == 0;
    }));
    testsupport::PumpFor(5);
    EXPECT_TRUE(messenger.IsSignedIn());
    EXPECT_EQ(messenger.GetState(), MsnMessenger::State::SignedIn);
    EXPECT_EQ(recorder.Count("broken"), 0u);

    next.Release();
    messenger.SignOut();
    EXPECT_TRUE(next.Finish()) << next.Failures();
}

// An engine that goes while a connection of it still waits for a silent
// server joins that connection, which closes by itself when its time is
// over.
TEST_F(MessengerSyncTest, AnEngineGoingAwayJoinsAConnectionStillSigningOff)
{
    FakeServer server;
    ScriptSignedIn(server).ExpectLine("OUT").WaitForClose();
    folder.GetSettings().WriteString(GlobalSettings::KeyServer, wxString::Format("127.0.0.1:%d", server.GetPort()));
    server.Start();
    {
        testsupport::EventRecorder events;
        MsnMessenger engine;
        engine.SetEventSink(&events);
        engine.SignIn(kMe, "password", "NLN");
        ASSERT_TRUE(PumpUntil([&] { return events.Count("signed_in") == 1; }));
        engine.SignOut();
        EXPECT_EQ(engine.CountClosingConnections(), 1u);
        EXPECT_FALSE(server.IsDone());
    }
    EXPECT_TRUE(server.Finish()) << server.Failures();
}

// With a store that outlives it (the desktop program's window keeps one),
// an engine goes without waiting for its server: its connection finishes
// signing off in the store, hears the server close with nobody left to
// tell, and is joined there.
TEST_F(MessengerSyncTest, AnEngineSharingItsClosingConnectionsGoesWithoutWaiting)
{
    std::atomic<bool> outSeen{false};
    FakeServer server;
    ScriptSignedIn(server).ExpectLine("OUT").Custom(Mark(outSeen)).WaitForRelease().CloseConnection();
    folder.GetSettings().WriteString(GlobalSettings::KeyServer, wxString::Format("127.0.0.1:%d", server.GetPort()));
    server.Start();
    auto store = std::make_shared<ClosingConnections>();
    {
        testsupport::EventRecorder events;
        MsnMessenger engine;
        engine.ShareClosingConnections(store);
        engine.SetEventSink(&events);
        engine.SignIn(kMe, "password", "NLN");
        ASSERT_TRUE(PumpUntil([&] { return events.Count("signed_in") == 1; }));
    }
    EXPECT_EQ(store->GetCount(), 1u);
    ASSERT_TRUE(testsupport::WaitWithoutPumping([&] { return outSeen.load(); })) << server.Failures();
    EXPECT_FALSE(server.IsDone()) << "the server has not closed yet";
    server.Release();
    ASSERT_TRUE(PumpUntil([&] {
        store->JoinEnded();
        return store->GetCount() == 0;
    }));
    EXPECT_TRUE(server.Finish()) << server.Failures();
}

} // namespace
