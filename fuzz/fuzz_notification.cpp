// Notification-server lines, any bytes, fed through ServerConnection's
// dispatch into an engine that believes it is signed in (no network): the
// model must stay consistent whatever the server says.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include <wx/app.h>

#include "FuzzSupport.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnGroup.h"
#include "engine/MsnMessenger.h"
#include "commands/CommandFactory.h"
#include "commands/MsnPacket.h"
#include "protocol/ServerConnection.h"
#include "settings/DataPaths.h"

namespace
{
void RunQueued()
{
    // The console application object (wxTheApp is the GUI one's type).
    wxAppConsole* app = wxAppConsole::GetInstance();
    while (app && app->HasPendingEvents())
        app->ProcessPendingEvents();
}

void CheckModel(const MsnMessenger& messenger)
{
    const MsnContactList* list = messenger.GetContactList();
    FUZZ_CHECK(list != nullptr);
    FUZZ_CHECK(messenger.GetPendingListItems() >= 0);
    for (const auto& entry : list->GetContacts()) {
        FUZZ_CHECK(entry.second && entry.first == entry.second->GetAddress());
        FUZZ_CHECK(!entry.first.empty());
        std::set<wxString> groups(entry.second->GetGroups().begin(), entry.second->GetGroups().end());
        FUZZ_CHECK(groups.size() == entry.second->GetGroups().size());
    }
    std::set<wxString> ids;
    for (const auto& group : list->GetGroups())
        FUZZ_CHECK(ids.insert(group->GetId()).second);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        InitialiseFuzzTarget();
        char pattern[] = "/tmp/wrenlix-fuzz-ns-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        DataPaths::SetDataFolderOverride(wxString::FromUTF8(pattern));
        DataPaths::PrepareDataFolder();
        return true;
    }();
    (void)ready;

    MsnMessenger messenger;
    ServerConnection connection(&messenger.GetNotificationHandler(), messenger.GetConnectionGeneration());
    connection.SetAccount("me@example.com");
    messenger.GetNotificationHandler().OnSignedIn("me@example.com", "Me", "127.0.0.1", 1863);

    // One line per '\n'; a line "MSG ... n" takes the next n bytes (capped
    // by what is left) as its payload, as a transport would.
    size_t pos = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && data[end] != '\n')
            ++end;
        const wxString line = wxString::FromUTF8(reinterpret_cast<const char*>(data + pos), end - pos);
        pos = end < size ? end + 1 : end;
        MsnPacket packet(CommandFactory::CreateIncoming(line));
        const long long length = packet.GetPayloadLength();
        if (length > 0) {
            const size_t take = static_cast<size_t>(length) < size - pos ? static_cast<size_t>(length) : size - pos;
            packet.GetPayload().Append(data + pos, take);
            pos += take;
        }
        connection.OnPacket(packet);
        RunQueued();
    }
    CheckModel(messenger);
    return 0;
}
