/*
 * Keeps the account's own display picture and gets contacts' pictures into the shared picture
 * cache. The own picture is checked, copied into the account folder and its hash stored in the
 * settings. LoadOwnPicture accepts the copy only while it still hashes to that value. Contacts'
 * pictures are found in the cache by hash, checked once and remembered; missing ones pass through
 * a queue and a map of running fetches keyed by lowercased address. Each fetch rides a one-to-one
 * conversation, a quiet one made for it if none exists. A single clock call drives the queue and
 * gives up hung fetches.
 */
#include "engine/DisplayPictures.h"

#include <algorithm>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "engine/EngineClock.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "settings/AccountSettings.h"
#include "settings/DataPaths.h"
#include "settings/PictureCache.h"
#include "settings/SettingsFile.h"
#include "transfer/PictureCheck.h"

namespace {

// The own picture's copy in the account folder.
constexpr const char* kOwnPictureFile = "picture";
// While fetches run, how often the engine looks for ones that hang.
constexpr int kFetchCheckMs = 10 * 1000;

// Fetches are keyed by lowercased address, so addresses that differ only in case share one entry.
wxString KeyOf(const wxString& address)
{
    return address.Lower();
}

// At most `maxBytes`; false when the file cannot be read or is longer.
bool ReadSmallFile(const wxString& path, size_t maxBytes, std::vector<uint8_t>& data)
{
    wxLogNull quiet; // a missing file is an answer, not a warning
    wxFile file;
    if (!wxFileName::FileExists(path) || !file.Open(path, wxFile::read))
        return false;
    const wxFileOffset length = file.Length();
    // An empty file counts as unreadable, as does one over maxBytes; a short read also gives
    // false.
    if (length <= 0 || uint64_t(length) > maxBytes)
        return false;
    data.resize(size_t(length));
    return file.Read(data.data(), data.size()) == ssize_t(data.size());
}

} // namespace

DisplayPictures::DisplayPictures(DisplayPicturesHost& host)
    : m_host(host)
{
}

DisplayPictures::~DisplayPictures() = default;

wxString DisplayPictures::PictureRefusalText(PictureRefusal refusal)
{
    // wxTRANSLATE only marks the texts for the message catalogue; they come back untranslated.
    switch (refusal) {
    case PictureRefusal::None: return wxString();
    case PictureRefusal::NotSignedIn: return wxTRANSLATE("The picture can be changed only while signed in.");
    case PictureRefusal::Unreadable: return wxTRANSLATE("The picture file cannot be read, or it is larger than 1 MB.");
    case PictureRefusal::NotAPicture: return wxTRANSLATE("The file is not a PNG, JPEG, GIF or BMP picture.");
    case PictureRefusal::TooLarge: return wxTRANSLATE("The picture is larger than 1024 by 1024 pixels.");
    case PictureRefusal::CannotStore: return wxTRANSLATE("The picture could not be stored in the account's folder.");
    }
    return wxString();
}

// ---- The own picture ----

wxString DisplayPictures::OwnPictureFile() const
{
    const wxString account = m_host.GetAccount();
    return account.empty() ? wxString() : DataPaths::GetAccountFolder(account) + "/" + kOwnPictureFile;
}

DisplayPictures::PictureRefusal DisplayPictures::SetOwnPicture(const wxString& path)
{
    AccountSettings* settings = m_host.GetAccountSettings();
    const wxString account = m_host.GetAccount();
    if (!settings || account.empty())
        return PictureRefusal::NotSignedIn;
    std::vector<uint8_t> data;
    // The file is read whole, up to kMaxMsnObjectSize, before its header is checked against the
    // format and size limits.
    if (!ReadSmallFile(path, kMaxMsnObjectSize, data))
        return PictureRefusal::Unreadable;
    const std::optional<PictureHeader> header = ReadPictureHeader(data.data(), data.size());
    if (!header)
        return PictureRefusal::NotAPicture;
    if (header->width > kMaxPictureSide || header->height > kMaxPictureSide || header->pixels > kMaxPicturePixels)
        return PictureRefusal::TooLarge;
    const wxString file = OwnPictureFile();
    // A refusal at this step leaves m_ownPicture and the stored hash as they were.
    if (!DataPaths::PrepareAccountFolder(account) || !ReplacePrivateFile(file, data.data(), data.size()))
        return PictureRefusal::CannotStore;
    m_ownPicture = MakePictureObject(account, data, wxT("0"));
    // LoadOwnPicture later compares the copy in the account folder against the hash stored here.
    settings->SetPicture(m_ownPicture->Sha1dHex());
    m_host.AnnounceCurrentStatus();
    PostOwnPictureChanged(file);
    return PictureRefusal::None;
}

bool DisplayPictures::RemoveOwnPicture()
{
    // With no picture set, nothing is removed and no status or event goes out.
    if (!m_ownPicture)
        return false;
    m_ownPicture.reset();
    if (AccountSettings* settings = m_host.GetAccountSettings())
        settings->SetPicture(wxString());
    {
        wxLogNull quiet;
        // The removal's result is not checked, and the log is silenced so a missing copy raises no
        // message.
        wxRemoveFile(OwnPictureFile());
    }
    m_host.AnnounceCurrentStatus();
    PostOwnPictureChanged(wxString());
    return true;
}

void DisplayPictures::PostOwnPictureChanged(const wxString& path)
{
    MsnEvent event(EVT_MSN_OWN_PICTURE_CHANGED);
    event.SetString(path);
    m_host.PostEvent(event);
}

wxString DisplayPictures::GetOwnPicturePath() const
{
    return m_ownPicture ? OwnPictureFile() : wxString();
}

bool DisplayPictures::GetOwnPicture(MsnObject& object, wxString& path) const
{
    if (!m_ownPicture)
        return false;
    object = *m_ownPicture;
    path = OwnPictureFile();
    return true;
}

void DisplayPictures::LoadOwnPicture()
{
    m_ownPicture.reset();
    const AccountSettings* settings = m_host.GetAccountSettings();
    const wxString sha1Hex = settings ? settings->GetPicture() : wxString();
    std::vector<uint8_t> data;
    // An invalid or empty stored hash, or a missing or oversized copy, leaves no own picture.
    if (!PictureCache::IsValidName(sha1Hex) || !ReadSmallFile(OwnPictureFile(), kMaxMsnObjectSize, data))
        return;
    MsnObject object = MakePictureObject(m_host.GetAccount(), data, wxT("0"));
    // A copy changed behind the program's back is not announced.
    if (object.Sha1dHex() == sha1Hex)
        m_ownPicture = object;
}

// ---- Contacts' pictures ----

std::shared_ptr<MsnContact> DisplayPictures::FindContact(const wxString& address) const
{
    MsnContactList* list = m_host.GetContactList();
    return list ? list->FindContact(address) : nullptr;
}

wxString DisplayPictures::FindCachedPicture(const MsnObject& object) const
{
    const wxString sha1Hex = object.Sha1dHex();
    if (!PictureCache::IsValidName(sha1Hex))
        return wxString();
    auto checked = m_checkedPictures.find(sha1Hex);
    if (checked != m_checkedPictures.end())
        return checked->second;
    const PictureCache cache(DataPaths::GetPictureCacheFolder());
    const wxString path = cache.Find(sha1Hex);
    std::vector<uint8_t> data;
    // A cached file is used only when CheckPicture finds it matches the object. The path is then
    // remembered by hash, so later lookups for that hash skip the disk.
    if (path.empty() || !cache.Load(sha1Hex, kMaxMsnObjectSize, data)
        || CheckPicture(data, object) != PictureVerdict::Usable)
        return wxString();
    m_checkedPictures[sha1Hex] = path;
    return path;
}

std::set<wxString> DisplayPictures::PicturesOfListedContacts() const
{
    // These hashes go to PictureCache::Store with every newly fetched picture.
    std::set<wxString> pictures;
    if (MsnContactList* list = m_host.GetContactList())
        for (const auto& entry : list->GetContacts())
            if (entry.second->GetPicture())
                pictures.insert(entry.second->GetPicture()->Sha1dHex());
    return pictures;
}

wxString DisplayPictures::GetPicturePath(const wxString& address) const
{
    auto contact = FindContact(address);
    if (!contact || !contact->GetPicture())
        return wxString();
    return FindCachedPicture(*contact->GetPicture());
}

void DisplayPictures::PostPicture(const wxString& address, const wxString& sha1Hex, const wxString& path)
{
    MsnEvent event(EVT_MSN_PICTURE);
    event.SetString(address);
    event.SetContact(FindContact(address));
    event.SetPictureSha1(sha1Hex);
    event.SetPath(path);
    m_host.PostEvent(event);
}

// `changed` decides whether an already cached picture is posted. A picture that still has to be
// fetched is posted from OnPictureFetched instead.
void DisplayPictures::ConsiderPicture(const std::shared_ptr<MsnContact>& contact, bool changed)
{
    const wxString& address = contact->GetAddress();
    const std::optional<MsnObject>& picture = contact->GetPicture();
    if (!picture) {
        // A contact without a picture needs no fetch, so any queued one is dropped.
        m_queue.Remove(address);
        return;
    }
    const wxString sha1Hex = picture->Sha1dHex();
    if (!PictureCache::IsValidName(sha1Hex))
        return;
    const wxString cached = FindCachedPicture(*picture);
    if (!cached.empty()) {
        m_queue.Remove(address);
        if (changed)
            PostPicture(address, sha1Hex, cached);
        return;
    }
    // Offline contacts, hashes that already failed and addresses with a running fetch are not
    // queued; the queue is scheduled only when Add took the address.
    if (!contact->IsOnline() || m_queue.HasFailed(sha1Hex) || m_fetches.count(KeyOf(address)))
        return;
    if (m_queue.Add(address, sha1Hex))
        ScheduleQueue();
}

bool DisplayPictures::RequestPicture(const wxString& address)
{
    MsnContactList* list = m_host.GetContactList();
    if (!m_host.IsSignedIn() || !list)
        return false;
    auto contact = list->FindContact(address);
    if (!contact || !contact->GetPicture())
        return false;
    const MsnObject& picture = *contact->GetPicture();
    const wxString cached = FindCachedPicture(picture);
    if (!cached.empty()) {
        PostPicture(contact->GetAddress(), picture.Sha1dHex(), cached);
        return true;
    }
    // A running fetch counts as success, since its result arrives through OnPictureFetched.
    if (m_fetches.count(KeyOf(address)))
        return true;
    // An explicit request skips the queue's order: the address leaves the queue, and a fetch
    // starts at once if the contact is online.
    m_queue.Remove(address);
    return contact->IsOnline() && StartFetch(contact->GetAddress());
}

bool DisplayPictures::StartFetch(const wxString& address)
{
    auto contact = FindContact(address);
    if (!contact || !contact->GetPicture() || !contact->IsOnline() || m_fetches.count(KeyOf(address)))
        return false;
    const MsnObject& picture = *contact->GetPicture();
    if (!FindCachedPicture(picture).empty())
        return false;
    MsnSessionList& sessions = m_host.GetSessions();
    // An existing one-to-one conversation carries the fetch; otherwise a quiet one is made just
    // for it.
    std::shared_ptr<MsnSession> session = sessions.FindSingleWith(address);
    const bool made = !session;
    if (made)
        session = sessions.GetOrCreateQuiet(address);
    if (!session->FetchPicture(picture)) {
        // A quiet conversation made here is removed again when it refuses the fetch; an existing
        // one is left open.
        if (made)
            sessions.Remove(session);
        return false;
    }
    // The start time lets RunQueue give up the fetch after kFetchTimeoutMs.
    m_fetches[KeyOf(address)] = Fetch{picture.Sha1dHex(), m_host.GetClock().NowMilliseconds()};
    ScheduleQueue();
    return true;
}

void DisplayPictures::OnConversationReady(MsnSession& session)
{
    // A conversation with one contact opened: its picture comes now.
    if (session.IsQuiet() || session.GetParticipants().size() != 1 || !m_host.GetContactList())
        return;
    const wxString address = session.GetParticipants().front();
    auto contact = FindContact(address);
    if (!contact || !contact->GetPicture() || m_fetches.count(KeyOf(address)))
        return;
    const MsnObject& picture = *contact->GetPicture();
    if (m_queue.HasFailed(picture.Sha1dHex()) || !FindCachedPicture(picture).empty())
        return;
    // The fetch rides the conversation that just opened, without waiting for the queue, and its
    // address leaves the queue only once the fetch has started.
    if (session.FetchPicture(picture)) {
        m_queue.Remove(address);
        m_fetches[KeyOf(address)] = Fetch{picture.Sha1dHex(), m_host.GetClock().NowMilliseconds()};
        ScheduleQueue();
    }
}

void DisplayPictures::OnPictureFetched(MsnSession& session, const wxString& peer, const MsnObject& object,
                                    const std::vector<uint8_t>& data)
{
    // The fetch ends here whatever the outcome, so the queue may hand out its next address.
    m_fetches.erase(KeyOf(peer));
    m_queue.Finished(peer);
    const wxString sha1Hex = object.Sha1dHex();
    wxString path;
    if (!data.empty() && PictureCache::IsValidName(sha1Hex) && CheckPicture(data, object) == PictureVerdict::Usable)
        path = PictureCache(DataPaths::GetPictureCacheFolder()).Store(sha1Hex, data, PicturesOfListedContacts());
    // Empty data, data that fails CheckPicture or data that cannot be stored marks the hash
    // failed, so ConsiderPicture and OnConversationReady do not try it again.
    if (path.empty()) {
        m_queue.MarkFailed(sha1Hex);
    } else {
        m_checkedPictures[sha1Hex] = path;
        auto contact = FindContact(peer);
        // The picture is posted only while the contact still shows it; one that changed during the
        // fetch is only cached.
        if (contact && contact->GetPicture() && contact->GetPicture()->sha1d == object.sha1d)
            PostPicture(contact->GetAddress(), sha1Hex, path);
    }
    // A conversation opened only for this picture closes, once the
    // messages that end the fetch went out (not from inside its own call).
    if (session.IsQuiet()) {
        std::weak_ptr<MsnSession> weak = session.weak_from_this();
        m_host.RunSoon([this, weak] {
            auto quiet = weak.lock();
            // The weak pointer covers a conversation removed before this runs. The checks leave
            // one that is no longer quiet, is detached or still has picture fetches.
            if (quiet && quiet->IsQuiet() && !quiet->IsDetached() && quiet->CountPictureFetches() == 0)
                m_host.GetSessions().Remove(quiet);
        });
    }
    ScheduleQueue();
}

void DisplayPictures::ScheduleQueue()
{
    // At most one queue call is pending at a time, and none while signed out.
    if (m_queueCall || !m_host.IsSignedIn())
        return;
    int64_t wait = m_queue.WaitBeforeNext(m_host.GetClock().NowMilliseconds());
    if (!m_fetches.empty())
        wait = wait < 0 ? kFetchCheckMs : std::min<int64_t>(wait, kFetchCheckMs);
    if (wait < 0)
        return;
    m_queueCall = m_host.GetClock().CallLater(int(wait), [this] { RunQueue(); });
}

void DisplayPictures::RunQueue()
{
    m_queueCall.reset();
    if (!m_host.IsSignedIn())
        return;
    const int64_t now = m_host.GetClock().NowMilliseconds();
    // Fetches that hang (a peer that never answers) are given up.
    for (auto it = m_fetches.begin(); it != m_fetches.end();) {
        // A fetch running for kFetchTimeoutMs or longer marks its hash failed and frees its queue
        // slot.
        if (now - it->second.startedMs >= kFetchTimeoutMs) {
            m_queue.MarkFailed(it->second.sha1Hex);
            m_queue.Finished(it->first);
            MsnSessionList& sessions = m_host.GetSessions();
            auto session = sessions.FindSingleWith(it->first);
            // Only a quiet conversation is removed; one the user has open stays.
            if (session && session->IsQuiet())
                sessions.Remove(session);
            it = m_fetches.erase(it);
        } else {
            ++it;
        }
    }
    const wxString next = m_queue.TakeNext(now);
    if (!next.empty() && !StartFetch(next))
        m_queue.Finished(next);
    // The next call is always planned from the state left after this run.
    ScheduleQueue();
}

void DisplayPictures::Forget()
{
    // Every pending fetch and remembered check is dropped, but no conversation is closed here.
    m_queueCall.reset();
    m_queue.Clear();
    m_fetches.clear();
    m_checkedPictures.clear();
    m_ownPicture.reset();
}
