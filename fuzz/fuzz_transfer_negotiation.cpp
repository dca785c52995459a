// The file-transfer dialogue as a hostile peer can drive it: a sequence of
// switchboard payloads (split at the 4-byte marker FF FE FD FC) handed to
// one conversation's transfers, every offer accepted, every packet this
// side sends acknowledged at once. Also the offer's file description and
// the reduction of offered names. Nothing may crash, hang or grow without
// bound, and an accepted file must always land inside the folder.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "messages/P2PMessage.h"
#include "transfer/FileDescription.h"
#include "transfer/ReceivedFileName.h"
#include "transfer/SessionTransfers.h"
#include "transfer/TransferHost.h"

namespace {

std::string g_folder;

class QuietHost : public TransferHost
{
public:
    wxString GetAccount() const override { return wxT("me@example.com"); }
    wxString GetFirstParticipant() const override { return wxT("peer@example.com"); }
    void SendP2P(std::unique_ptr<P2PMessage> packet) override
    {
        if (outbox.size() < 64)
            outbox.push_back(std::move(packet));
    }
    void PostTransferEvent(const TransferEvent& event) override
    {
        if (event.kind == TransferEventKind::InviteReceived && event.record)
            offers.push_back(event.record);
    }
    wxString GetReceivedFilesFolder() const override { return wxString::FromUTF8(g_folder); }
    wxString GetClientIP() const override { return wxT("127.0.0.1"); }
    wxString GetLocalIP() const override { return wxT("127.0.0.1"); }
    bool DirectTransfersEnabled() const override { return false; }

    std::deque<std::unique_ptr<P2PMessage>> outbox;
    std::vector<std::shared_ptr<TransferRecord>> offers;
};

void EmptyFolder()
{
    if (DIR* dir = opendir(g_folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
                unlink((g_folder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
}

void CheckName(const wxString& offered)
{
    const wxString name = SanitizeReceivedFileName(offered);
    FUZZ_CHECK(!name.empty() && name != wxT(".") && name != wxT(".."));
    FUZZ_CHECK(name.find('/') == wxString::npos && name.find('\\') == wxString::npos);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitialiseFuzzTarget();
    char folder[] = "/tmp/wrenlix-fuzz-transfer-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    g_folder = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        wxString name;
        uint64_t fileSize = 0;
        if (file_description::Decode(wxString::FromUTF8(reinterpret_cast<const char*>(data), size), name, fileSize))
            CheckName(name);
        CheckName(wxString::FromUTF8(reinterpret_cast<const char*>(data), size));
    }

    QuietHost host;
    {
        SessionTransfers transfers(host);
        static const uint8_t kMarker[4] = {0xFF, 0xFE, 0xFD, 0xFC};
        size_t start = 0;
        while (start <= size) {
            const uint8_t* found = static_cast<const uint8_t*>(
                memmem(data + start, size - start, kMarker, sizeof kMarker));
            const size_t end = found ? size_t(found - data) : size;
            if (auto message = MsnMessage::FromPayload(data + start, end - start)) {
                message->SetSender(wxT("peer@example.com"));
                transfers.OnP2PMessage(*message);
            }
            for (auto& offer : host.offers) {
                if (transfers.AcceptTransfer(offer)) {
                    const std::string path(offer->path.utf8_str());
                    FUZZ_CHECK(path.compare(0, g_folder.size() + 1, g_folder + "/") == 0);
                    FUZZ_CHECK(path.find('/', g_folder.size() + 1) == std::string::npos);
                }
            }
            host.offers.clear();
            // The switchboard acknowledges what this side sent (which may
            // send the next chunk of a file), within a fixed budget.
            for (int budget = 256; budget > 0 && !host.outbox.empty(); --budget) {
                auto sent = std::move(host.outbox.front());
                host.outbox.pop_front();
                transfers.OnP2PAcknowledged(*sent);
            }
            if (!found)
                break;
            start = end + sizeof kMarker;
        }
    }
    EmptyFolder();
    return 0;
}
