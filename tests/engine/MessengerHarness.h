#pragma once
// What the engine tests share: a private data folder with its own
// program-wide settings, an event sink that records every engine event,
// and a way to feed notification lines to an engine without a network.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/string.h>

#include "ManualClock.h"
#include "engine/MsnMessenger.h"
#include "engine/SignInFailure.h"

class GlobalSettings;
class MsnContact;
class MsnEvent;
class ServerConnection;

namespace testsupport {

struct RecordedEvent
{
    wxEventType type;
    std::string name; // "list_ready", "joined_group" ...
    wxString string;
    std::shared_ptr<MsnContact> contact;
    int number = 0; // the event's int (reconnecting: seconds)
    SignInFailureInfo failure; // of the failure events
};

class EventRecorder : public wxEvtHandler
{
public:
    EventRecorder();
    std::vector<RecordedEvent> events;
    size_t Count(const std::string& name) const;
    // "name:address:string" per event, for order checks.
    std::vector<std::string> Trace() const;
};

// A data folder below the system's temporary folder, removed at the end,
// with a GlobalSettings registered as current while it lives.
class TempDataFolder
{
public:
    TempDataFolder();
    ~TempDataFolder();
    const wxString& GetPath() const { return m_path; }
    GlobalSettings& GetSettings() { return *m_settings; }

private:
    wxString m_path;
    std::unique_ptr<GlobalSettings> m_settings;
};

// Signs `messenger` in as `account` without a server (the model and the
// account files exist, commands go nowhere) and returns a connection whose
// OnPacket feeds notification lines to it.
std::unique_ptr<ServerConnection> AttachOffline(MsnMessenger& messenger, const wxString& account);

// An engine signed in as `account` without a server (AttachOffline), on a
// clock the test moves, every event recorded (none yet when a test starts).
class OfflineMessengerTest : public ::testing::Test
{
protected:
    explicit OfflineMessengerTest(const char* account);
    ~OfflineMessengerTest() override;
    void SetUp() override;

    TempDataFolder folder;
    EventRecorder recorder;
    std::shared_ptr<ManualClock::State> clock;
    MsnMessenger messenger;
    std::unique_ptr<ServerConnection> connection;

private:
    const char* m_account;
};

// The whole content of a file (empty when it cannot be read).
std::string ReadWholeFile(const wxString& path);

// Feeds one received line (with payload bytes for MSG) and runs the owner
// thread's queue.
void Feed(ServerConnection& connection, const std::string& line, const std::string& payload = std::string());

} // namespace testsupport
