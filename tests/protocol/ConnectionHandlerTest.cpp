// The notification and switchboard connections played line by line
// without a socket: each server line goes straight into OnPacket, and a
// recording handler shows what reached the owner thread.
#include <gtest/gtest.h>

#include <wx/app.h>

#include <string>
#include <vector>

#include "commands/CommandFactory.h"
#include "commands/MsnList.h"
#include "commands/MsnPacket.h"
#include "messages/ControlMessage.h"
#include "messages/InstantMessage.h"
#include "protocol/NotificationHandler.h"
#include "protocol/ServerConnection.h"
#include "protocol/SessionConnection.h"
#include "protocol/SwitchboardHandler.h"
#include "util/UrlCoding.h"

namespace {

// Records each report as "Name arg|arg|...".
class Recorder
{
public:
    // Each Record call appends one string in call order, and the tests compare the whole vector,
    // so both the order and the number of reports matter.
    std::vector<std::string> reports;
    // The generation this handler treats as live: IsCurrentConnection compares against it. Tests
    // build a connection with 1 and then set this to 2, so that connection's reports are dropped.
    unsigned current = 1;

protected:
    template <typename... Args> void Record(const char* name, const Args&... args)
    {
        std::string text = name;
        // Every argument must convert to wxString, so callers format numbers with wxString::Format
        // before passing them in.
        const std::vector<wxString> values = {wxString(args)...};
        const char* separator = " ";
        for (const wxString& arg : values) {
            // Converting to UTF-8 lets decoded names compare byte for byte against the std::string
            // expectations.
            text += separator + arg.ToStdString(wxConvUTF8);
            separator = "|";
        }
        reports.push_back(text);
    }
};

// Serves as its own owner-thread event handler, so whatever the connection posts to the owner
// lands on this object and is recorded when Feed drains the pending events.
class RecordingNotifications : public wxEvtHandler, public NotificationHandler, public Recorder
{
public:
    wxEvtHandler& GetOwnerThread() override { return *this; }
    // Reports from a connection whose generation differs from current are expected never to be
    // recorded (see the replaced-connection tests).
    bool IsCurrentConnection(unsigned generation) const override { return generation == current; }

    void OnConnectFailed(const wxString& h, int p, const wxString& r) override
    {
        Record("ConnectFailed", h, wxString::Format("%d", p), r);
    }
    void OnConnectionBroken() override { Record("ConnectionBroken"); }
    void OnLoginFailed() override { Record("LoginFailed"); }
    void OnPassportFailed(const wxString& r) override { Record("PassportFailed", r); }
    // Any reason other than Elsewhere or GoingDown is recorded as "other", which covers both a
    // bare "OUT" and an unknown code such as "OUT XYZ".
    void OnSignedOutByServer(ServerSignOut reason) override
    {
        Record("SignedOut", reason == ServerSignOut::Elsewhere ? "elsewhere"
                   : reason == ServerSignOut::GoingDown        ? "going down"
                                                               : "other");
    }
    void OnSignedIn(const wxString& a, const wxString& n, const wxString& h, int p) override
    {
        Record("SignedIn", a, n, h, wxString::Format("%d", p));
    }
    void OnProfile(const wxString& c, const wxString&) override { Record("Profile", c); }
    void OnSyncReply(const wxString& v, int c, int g) override
    {
        Record("SyncReply", v, wxString::Format("%d", c), wxString::Format("%d", g));
    }
    void OnGroupListed(const wxString& id, const wxString& n) override { Record("GroupListed", id, n); }
    // Groups are joined with commas and no trailing separator, so a contact with no groups leaves
    // the last field empty.
    void OnContactListed(const ListedContact& c) override
    {
        wxString groups;
        for (const wxString& g : c.groups)
            groups += (groups.empty() ? "" : ",") + g;
        Record("ContactListed", c.address, c.name, c.id, wxString::Format("%d", c.lists), groups);
    }
    void OnOwnStatusChanged(const wxString& c) override { Record("OwnStatus", c); }
    void OnOwnNameChanged(const wxString& n) override { Record("OwnName", n); }
    void OnContactNameChanged(const wxString& a, const wxString& n) override { Record("ContactName", a, n); }
    void OnContactStatusChanged(const wxString& a, const wxString& c) override { Record("ContactStatus", a, c); }
    void OnContactPictureChanged(const wxString& a, const std::optional<MsnObject>& p) override
    {
        // With no picture, sha1d is replaced by an empty string, giving "ContactPicture address|".
        Record("ContactPicture", a, p ? p->sha1d : wxString());
    }
    // "AddedFL address|id|name|group"
    void OnListChanged(const ListChange& c) override
    {
        // The list code is appended to the kind, giving names such as "AddedFL" or "RemovedRL".
        // The temporary std::string lives until the end of the full expression, so c_str stays
        // valid for the whole Record call.
        const wxString name = (c.kind == ListChange::Kind::Added ? "Added" : "Removed") + ListCode(c.list);
        Record(name.ToStdString().c_str(), c.address, c.id, c.name, c.groupId);
    }
    void OnGroupAdded(const wxString& id, const wxString& n) override { Record("GroupAdded", id, n); }
    void OnGroupRemoved(const wxString& id) override { Record("GroupRemoved", id); }
    void OnGroupRenamed(const wxString& id, const wxString& n) override { Record("GroupRenamed", id, n); }
    void OnSwitchboardGranted(int trid, const wxString& h, int p, const wxString& c) override
    {
        Record("Granted", wxString::Format("%d", trid), h, wxString::Format("%d", p), c);
    }
    void OnSwitchboardInvitation(const wxString& s, const wxString& h, int p, const wxString& c,
                                 const wxString& caller, const wxString& name) override
    {
        Record("Invitation", s, h, wxString::Format("%d", p), c, caller, name);
    }
};

// The switchboard counterpart follows the same pattern: it is its own owner-thread handler and
// records each callback as one string.
class RecordingSwitchboard : public wxEvtHandler, public SwitchboardHandler, public Recorder
{
public:
    wxEvtHandler& GetOwnerThread() override { return *this; }
    bool IsCurrentConnection(unsigned generation) const override { return generation == current; }

    void OnSwitchboardLoggedIn() override { Record("LoggedIn"); }
    void OnParticipantJoined(const wxString& a) override { Record("Joined", a); }
    void OnRosterEntry(const wxString& a) override { Record("Roster", a); }
    void OnParticipantLeft(const wxString& a) override { Record("Left", a); }
    void OnInstantMessage(const InstantMessage& m) override { Record("Text", m.GetSender(), m.GetText()); }
    void OnControlMessage(const ControlMessage& m) override { Record("Control", m.GetSender()); }
    void OnNudge(const wxString& sender) override { Record("Nudge", sender); }
    void OnP2PMessage(const MsnMessage& m) override { Record("P2P", m.GetSender()); }
    void OnAck(int trid) override { Record("Ack", wxString::Format("%d", trid)); }
    void OnNak(int trid) override { Record("Nak", wxString::Format("%d", trid)); }
    void OnConnectionLost() override { Record("Lost"); }
    void OnConnectFailed() override { Record("ConnectFailed"); }
};

// Plays one server line without a socket. The line is parsed into an incoming packet, any payload
// bytes are attached, and OnPacket is called directly. Pending application events are then drained
// until none remain, because handling one event may queue another; this way every report exists
// before Feed returns.
void Feed(TransportListener& connection, const std::string& line, const std::string& payload = std::string())
{
    MsnPacket packet(CommandFactory::CreateIncoming(wxString::FromUTF8(line.c_str())));
    // The payload is appended as raw bytes. Callers put its exact size in the MSG line's length
    // field.
    packet.GetPayload().Append(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    connection.OnPacket(packet);
    while (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
}

struct LineCase
{
    const char* line;
    // An empty report means the line must produce no report at all; the test turns it into an
    // empty expected vector.
    const char* report; // empty: nothing reaches the handler
};

TEST(NotificationConnectionScript, EachServerLineBecomesItsReport)
{
    // Some expectations show edge rules. SYN clamps a negative count to 0 and an oversized one to
    // 2147483647. An ADC line without C= repeats the address as the id. ADG gives the same report
    // in all four field layouts. PRP PHH, QNG and error code 911 report nothing.
    const LineCase cases[] = {
        {"USR 3 OK me@example.com My%20Name 1 0", "SignedIn me@example.com|My Name|ns.example.com|1863"},
        {"SYN 4 12 34 5 2", "SyncReply 12 34|5|2"},
        {"SYN 4 12 34 -5 99999999999", "SyncReply 12 34|0|2147483647"},
        {"LSG Friends%20Here 0a1b", "GroupListed 0a1b|Friends Here"},
        {"LST N=bob@example.com F=Bob C=c-1 11 g1,g2", "ContactListed bob@example.com|Bob|c-1|11|g1,g2"},
        {"ILN 9 BSY bob@example.com Bobby", "ContactName bob@example.com|Bobby"},
        {"NLN AWY bob@example.com Bob", "ContactName bob@example.com|Bob"},
        {"FLN bob@example.com", "ContactStatus bob@example.com|"},
        {"CHG 5 HDN 0", "OwnStatus HDN"},
        {"PRP 6 MFN New%20Me", "OwnName New Me"},
        {"PRP 6 PHH 123", ""},
        {"ADC 7 FL N=carol@example.com F=Carol C=c-2", "AddedFL carol@example.com|c-2|Carol|"},
        {"ADC 8 FL C=c-2 g1", "AddedFL |c-2||g1"},
        {"ADC 0 RL N=dave@example.com F=Dave", "AddedRL dave@example.com|dave@example.com|Dave|"},
        {"ADC 9 AL N=dave@example.com", "AddedAL dave@example.com|dave@example.com||"},
        {"ADC 9 BL N=eve@example.com", "AddedBL eve@example.com|eve@example.com||"},
        {"REM 10 FL c-2", "RemovedFL |c-2||"},
        {"REM 11 FL c-2 g1", "RemovedFL |c-2||g1"},
        {"REM 0 RL dave@example.com", "RemovedRL dave@example.com|||"},
        {"REM 12 AL dave@example.com", "RemovedAL dave@example.com|||"},
        {"REM 12 BL eve@example.com", "RemovedBL eve@example.com|||"},
        {"ADG 13 New%20Group g3", "GroupAdded g3|New Group"},
        {"ADG 13 New%20Group g3 0", "GroupAdded g3|New Group"},
        {"ADG 13 7 New%20Group g3", "GroupAdded g3|New Group"},
        {"ADG 13 7 New%20Group g3 0", "GroupAdded g3|New Group"},
        {"RMG 14 g3", "GroupRemoved g3"},
        {"REG 15 g1 Renamed", "GroupRenamed g1|Renamed"},
        // Name before id: passed on as listed, the handler knows the ids.
        {"REG 15 8 Renamed g1 0", "GroupRenamed Renamed|g1"},
        {"XFR 16 SB 10.0.0.1:1864 CKI cookie.1", "Granted 16|10.0.0.1|1864|cookie.1"},
        {"RNG 777 10.0.0.2 CKI ck caller@example.com Caller%20Name",
         "Invitation 777|10.0.0.2|1863|ck|caller@example.com|Caller Name"},
        {"OUT OTH", "SignedOut elsewhere"},
        {"OUT SSD", "SignedOut going down"},
        {"OUT", "SignedOut other"},
        {"OUT XYZ", "SignedOut other"},
        {"QNG 50", ""},
        {"911 17", ""},
    };
    // A fresh handler and connection for each line keeps reports from one case out of the next.
    for (const LineCase& c : cases) {
        RecordingNotifications handler;
        ServerConnection connection(&handler, handler.current);
        // The USR OK report takes its host and port from here, which yields "ns.example.com|1863".
        connection.SetHostPort("ns.example.com", 1863);
        Feed(connection, c.line);
        const std::vector<std::string> expected = *c.report ? std::vector<std::string>{c.report}
                                                            : std::vector<std::string>{};
        // ILN and NLN produce three reports. Only the name report is compared exactly; the status
        // and picture reports are checked by prefix (rfind at position 0 means "starts with").
        if (std::string(c.line).rfind("ILN", 0) == 0 || std::string(c.line).rfind("NLN", 0) == 0) {
            // Presence carries the name first, then the status, then the picture.
            ASSERT_EQ(handler.reports.size(), 3u) << c.line;
            EXPECT_EQ(handler.reports[0], c.report) << c.line;
            EXPECT_EQ(handler.reports[1].rfind("ContactStatus bob@example.com|", 0), 0u) << c.line;
            EXPECT_EQ(handler.reports[2].rfind("ContactPicture bob@example.com|", 0), 0u) << c.line;
            continue;
        }
        EXPECT_EQ(handler.reports, expected) << c.line;
    }
}

// Checks the picture field of the third presence report. An announced object yields its SHA1D; no
// object, "0", or an object whose SHA1D holds path characters yields an empty field.
TEST(NotificationConnectionScript, PresenceReportsTheAnnouncedPictureOrNone)
{
    // The object is URL-encoded so it travels as one space-free field at the end of the presence
    // line.
    const wxString object = UrlEncode(wxString("<msnobj Creator=\"bob@example.com\" Size=\"3\" Type=\"3\" ") +
                                      wxT("Location=\"0\" SHA1D=\"qZk+NkcGgWq6PiVxeFDCbJzQ2J0=\"/>"));
    struct Case
    {
        wxString line;
        const char* picture;
    };
    const Case cases[] = {
        {wxT("NLN NLN bob@example.com Bob 268435456 ") + object, "ContactPicture bob@example.com|qZk+NkcGgWq6PiVxeFDCbJzQ2J0="},
        {wxT("ILN 9 BSY bob@example.com Bob 268435456 ") + object, "ContactPicture bob@example.com|qZk+NkcGgWq6PiVxeFDCbJzQ2J0="},
        {wxT("NLN NLN bob@example.com Bob 268435456"), "ContactPicture bob@example.com|"},
        {wxT("NLN NLN bob@example.com Bob 268435456 0"), "ContactPicture bob@example.com|"},
        {wxT("NLN NLN bob@example.com Bob 268435456 %3Cmsnobj%20SHA1D%3D%22..%2F..%2Fx%22%2F%3E"), "ContactPicture bob@example.com|"},
    };
    for (const Case& c : cases) {
        RecordingNotifications handler;
        ServerConnection connection(&handler, handler.current);
        // No SetHostPort is needed here, because only the presence reports are examined.
        Feed(connection, c.line.ToStdString());
        // The size is asserted before reports[2] is indexed, so a short result stops the case
        // instead of reading out of range.
        ASSERT_EQ(handler.reports.size(), 3u) << c.line;
        EXPECT_EQ(handler.reports[2], c.picture) << c.line;
    }
}

// A connection replaced by a newer generation must report nothing: neither presence nor an
// invitation gets through, while a connection of the current generation still does.
TEST(NotificationConnectionScript, ReportsOfAReplacedConnectionAreDropped)
{
    RecordingNotifications handler;
    ServerConnection old(&handler, 1);
    handler.current = 2; // the account has moved on to another connection
    Feed(old, "NLN NLN bob@example.com Bob");
    Feed(old, "RNG 1 10.0.0.2 CKI ck caller@example.com Caller");
    EXPECT_TRUE(handler.reports.empty());

    ServerConnection current(&handler, 2);
    Feed(current, "FLN bob@example.com");
    EXPECT_EQ(handler.reports, std::vector<std::string>{"ContactStatus bob@example.com|"});
}

TEST(SwitchboardConnectionScript, EachSwitchboardLineBecomesItsReport)
{
    // A single handler and connection serve the whole script, so the expected vector is the full
    // sequence in order. Lines missing from it, such as ANS OK, junk MSG and 217, must report
    // nothing.
    RecordingSwitchboard handler;
    SessionConnection connection(&handler, 1, false);
    Feed(connection, "USR 1 OK me@example.com Me");
    Feed(connection, "IRO 2 1 2 bob@example.com Bob");
    // An IRO entry without an address still yields a roster report with an empty address, "Roster
    // ".
    Feed(connection, "IRO 2 2 2");
    Feed(connection, "ANS 2 OK");
    Feed(connection, "JOI carol@example.com Carol");
    const std::string text = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nhello";
    // The length field is the payload's byte count. For this text payload,
    // std::to_string(text.size()) supplies it.
    Feed(connection, "MSG bob@example.com Bob " + std::to_string(text.size()), text);
    const std::string typing = "MIME-Version: 1.0\r\nContent-Type: text/x-msmsgscontrol\r\nTypingUser: bob@example.com\r\n\r\n";
    Feed(connection, "MSG bob@example.com Bob " + std::to_string(typing.size()), typing);
    // A payload without MIME headers is recognised as no message type and reports nothing.
    Feed(connection, "MSG bob@example.com Bob 5", "junk!");
    // Datacasts: only ID 1, a nudge, is reported.
    for (const char* id : {"1", "2", "-1", "01x", ""}) {
        const std::string datacast =
            std::string("MIME-Version: 1.0\r\nContent-Type: text/x-msnmsgr-datacast\r\n\r\nID: ") + id + "\r\n\r\n";
        Feed(connection, "MSG bob@example.com Bob " + std::to_string(datacast.size()), datacast);
    }
    Feed(connection, "ACK 7");
    Feed(connection, "NAK 8");
    Feed(connection, "BYE carol@example.com");
    // The numeric error reply 217 produces no report.
    Feed(connection, "217 9");
    const std::vector<std::string> expected = {
        "LoggedIn", "Roster bob@example.com", "Roster ", "Joined carol@example.com",
        "Text bob@example.com|hello", "Control bob@example.com", "Nudge bob@example.com", "Ack 7", "Nak 8", "Left carol@example.com",
    };
    EXPECT_EQ(handler.reports, expected);
}

TEST(SwitchboardConnectionScript, ReportsOfAReplacedConnectionAreDropped)
{
    RecordingSwitchboard handler;
    // This connection carries generation 1 while the handler's current is set to 2 below, so its
    // join and ack are both dropped.
    SessionConnection old(&handler, 1, true);
    handler.current = 2;
    Feed(old, "JOI bob@example.com Bob");
    Feed(old, "ACK 3");
    EXPECT_TRUE(handler.reports.empty());
}

} // namespace
