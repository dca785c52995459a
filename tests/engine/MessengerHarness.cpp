/*
 * Backs the engine tests: a recorder that binds one handler per engine event type and keeps each
 * event's fields under a short name, a data folder that points DataPaths and GlobalSettings at a
 * temporary place while it lives, and helpers that sign a messenger in without a server and push
 * parsed lines through its connection. OfflineMessengerTest::SetUp wires these in a fixed order:
 * clock, event sink, then sign-in. After each fed line the application's event queue is drained,
 * so posted events are recorded before the test looks.
 */
#include "MessengerHarness.h"

#include <fstream>
#include <sstream>

#include <cstdlib>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "engine/MsnContact.h"
#include "engine/MsnEvent.h"
#include "commands/CommandFactory.h"
#include "commands/MsnPacket.h"
#include "protocol/ServerConnection.h"
#include "settings/DataPaths.h"
#include "settings/GlobalSettings.h"

namespace testsupport {

EventRecorder::EventRecorder()
{
    // These names are what Count and Trace match; an event type missing from this table is never
    // recorded.
    const std::pair<const wxEventTypeTag<MsnEvent>*, const char*> types[] = {
        {&EVT_MSN_SIGNED_IN, "signed_in"},
        {&EVT_MSN_CONNECT_FAILED, "connect_failed"},
        {&EVT_MSN_CONNECTION_BROKEN, "broken"},
        {&EVT_MSN_LOGIN_FAILED, "login_failed"},
        {&EVT_MSN_CONTACT_LIST_READY, "list_ready"},
        {&EVT_MSN_OWN_STATUS_CHANGED, "own_status"},
        {&EVT_MSN_OWN_NAME_CHANGED, "own_name"},
        {&EVT_MSN_CONTACT_NAME_CHANGED, "name"},
        {&EVT_MSN_CONTACT_STATUS_CHANGED, "status"},
        {&EVT_MSN_CONTACT_ADDED, "added"},
        {&EVT_MSN_CONTACT_REMOVED, "removed"},
        {&EVT_MSN_CONTACT_BLOCKED, "blocked"},
        {&EVT_MSN_CONTACT_UNBLOCKED, "unblocked"},
        {&EVT_MSN_CONTACT_JOINED_GROUP, "joined_group"},
        {&EVT_MSN_CONTACT_LEFT_GROUP, "left_group"},
        {&EVT_MSN_ADDED_BY_CONTACT, "added_by"},
        {&EVT_MSN_GROUP_ADDED, "group_added"},
        {&EVT_MSN_GROUP_REMOVED, "group_removed"},
        {&EVT_MSN_GROUP_RENAMED, "group_renamed"},
        {&EVT_MSN_RECONNECTING, "reconnecting"},
        {&EVT_MSN_RECONNECT_STARTED, "reconnect_started"},
        {&EVT_MSN_PICTURE, "picture"},
        {&EVT_MSN_CONTACT_PICTURE_CHANGED, "picture_changed"},
        {&EVT_MSN_OWN_PICTURE_CHANGED, "own_picture"},
    };
    for (const auto& entry : types) {
        const std::string name = entry.second;
        // The name is copied into the capture because the table lives only as long as the
        // constructor.
        Bind(*entry.first, [this, name](MsnEvent& event) {
            events.push_back(RecordedEvent{event.GetEventType(), name, event.GetString(), event.GetContact(),
                                           event.GetInt(), event.GetFailure()});
        });
    }
}

size_t EventRecorder::Count(const std::string& name) const
{
    size_t count = 0;
    for (const auto& event : events)
        count += event.name == name;
    return count;
}

std::vector<std::string> EventRecorder::Trace() const
{
    std::vector<std::string> trace;
    for (const auto& event : events) {
        std::string text = event.name;
        if (event.contact)
            text += ":" + std::string(event.contact->GetAddress().utf8_str());
        if (!event.string.empty())
            text += ":" + std::string(event.string.utf8_str());
        trace.push_back(text);
    }
    return trace;
}

TempDataFolder::TempDataFolder()
{
    char pattern[] = "/tmp/wrenlix-engine-XXXXXX";
    // mkdtemp fills in the XXXXXX in place; if it fails, m_path stays empty and the destructor
    // removes nothing.
    if (mkdtemp(pattern))
        m_path = wxString::FromUTF8(pattern);
    // The override must come first, so that PrepareDataFolder and GetGlobalSettingsFile both
    // resolve inside the new folder.
    DataPaths::SetDataFolderOverride(m_path);
    DataPaths::PrepareDataFolder();
    m_settings = std::make_unique<GlobalSettings>(DataPaths::GetGlobalSettingsFile());
    GlobalSettings::SetCurrent(m_settings.get());
}

TempDataFolder::~TempDataFolder()
{
    // Unregistered before the settings are destroyed, so no current pointer outlives its object.
    GlobalSettings::SetCurrent(nullptr);
    m_settings.reset();
    DataPaths::SetDataFolderOverride(wxString());
    if (!m_path.empty())
        if (!getenv("WRENLIX_KEEP_TEMP")) wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
}

std::unique_ptr<ServerConnection> AttachOffline(MsnMessenger& messenger, const wxString& account)
{
    // Without a connection the messenger's generation stays put, so calls
    // from this connection reach it.
    auto connection = std::make_unique<ServerConnection>(&messenger.GetNotificationHandler(), messenger.GetConnectionGeneration());
    connection->SetAccount(account);
    // Calls the handler's sign-in directly with a fixed name and address, in place of a server
    // reply.
    messenger.GetNotificationHandler().OnSignedIn(account, wxT("Me"), wxT("127.0.0.1"), 1863);
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    return connection;
}

std::string ReadWholeFile(const wxString& path)
{
    std::ifstream in(path.ToStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Feed(ServerConnection& connection, const std::string& line, const std::string& payload)
{
    MsnPacket packet(CommandFactory::CreateIncoming(wxString::FromUTF8(line.c_str())));
    if (!payload.empty())
        packet.GetPayload().Append(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    connection.OnPacket(packet);
    if (wxTheApp) {
        // Loops because handlers run here may queue further events.
        while (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
    }
}

OfflineMessengerTest::OfflineMessengerTest(const char* account) : m_account(account)
{
}

OfflineMessengerTest::~OfflineMessengerTest() = default;

void OfflineMessengerTest::SetUp()
{
    auto manual = std::make_unique<ManualClock>();
    // The test keeps this State handle before ownership of the clock moves into the messenger.
    clock = manual->GetState();
    messenger.SetClock(std::move(manual));
    // The sink is set before AttachOffline, so the sign-in's own events reach the recorder.
    messenger.SetEventSink(&recorder);
    connection = AttachOffline(messenger, m_account);
}

} // namespace testsupport
