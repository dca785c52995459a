// The engine's display pictures: the account's own picture (stored,
// remembered, announced with the status) and the contacts' pictures
// (cached, checked, fetched in conversations and in the background).
#include <algorithm>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "commands/OutCommands.h"
#include "engine/EngineClock.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSessionList.h"
#include "protocol/ServerConnection.h"
#include "settings/AccountSettings.h"
#include "settings/DataPaths.h"
#include "settings/PictureCache.h"
#include "settings/SettingsFile.h"
#include "transfer/PictureCheck.h"
#include "util/UrlCoding.h"

namespace {

// The own picture's copy in the account folder.
constexpr const char* kOwnPictureFile = "picture";
// While fetches run, how often the engine looks for ones that hang.
constexpr int kFetchCheckMs = 10 * 1000;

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
    // An empty file is refused as well as one longer than `maxBytes`; a negative length means the
    // size could not be read.
    if (length <= 0 || uint64_t(length) > maxBytes)
        return false;
    data.resize(size_t(length));
    // Succeeds only when every byte arrived. On failure `data` may already be resized, so callers
    // must not use it then.
    return file.Read(data.data(), data.size()) == ssize_t(data.size());
}

} // namespace

wxString MsnMessenger::PictureRefusalText(PictureRefusal refusal)
{
    // wxTRANSLATE only marks the text for the catalog and returns it unchanged; the text is
    // translated later, when it is shown.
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

wxString MsnMessenger::OwnPictureFile() const
{
    // Without an account there is no folder, so the path is empty; otherwise it is the account
    // folder plus "/picture".
    return m_account.empty() ? wxString() : DataPaths::GetAccountFolder(m_account) + "/" + kOwnPictureFile;
}

MsnMessenger::PictureRefusal MsnMessenger::SetOwnPicture(const wxString& path)
{
    // The checks run in order and return at the first failure; nothing is stored or changed until
    // every check has passed.
    if (!m_accountSettings || m_account.empty())
        return PictureRefusal::NotSignedIn;
    std::vector<uint8_t> data;
    if (!ReadSmallFile(path, kMaxMsnObjectSize, data))
        return PictureRefusal::Unreadable;
    const std::optional<PictureHeader> header = ReadPictureHeader(data.data(), data.size());
    if (!header)
        return PictureRefusal::NotAPicture;
    // Width, height and the total pixel count each have a limit, so a narrow but very tall picture
    // is refused too.
    if (header->width > kMaxPictureSide || header->height > kMaxPictureSide || header->pixels > kMaxPicturePixels)
        return PictureRefusal::TooLarge;
    const wxString file = OwnPictureFile();
    // The copy must be on disk before the own picture, the settings or the status change.
    if (!DataPaths::PrepareAccountFolder(m_account) || !ReplacePrivateFile(file, data.data(), data.size()))
        return PictureRefusal::CannotStore;
    // The object is made from the same bytes as the stored copy, so its digest matches the file.
    m_ownPicture = MakePictureObject(m_account, data, wxT("0"));
    // The settings keep that digest so that LoadOwnPicture can tell at the next sign-in whether
    // the copy is still the one chosen.
    m_accountSettings->SetPicture(m_ownPicture->Sha1dHex());
    AnnounceCurrentStatus();
    Post(EVT_MSN_OWN_PICTURE_CHANGED, nullptr, file);
    return PictureRefusal::None;
}

bool MsnMessenger::RemoveOwnPicture()
{
    if (!m_ownPicture)
        return false;
    m_ownPicture.reset();
    if (m_accountSettings)
        m_accountSettings->SetPicture(wxString());
    {
        wxLogNull quiet;
        wxRemoveFile(OwnPictureFile());
    }
    AnnounceCurrentStatus();
    Post(EVT_MSN_OWN_PICTURE_CHANGED, nullptr, wxString());
    return true;
}

wxString MsnMessenger::GetOwnPicturePath() const
{
    return m_ownPicture ? OwnPictureFile() : wxString();
}

bool MsnMessenger::GetOwnPicture(MsnObject& object, wxString& path) const
{
    if (!m_ownPicture)
        return false;
    object = *m_ownPicture;
    path = OwnPictureFile();
    return true;
}

void MsnMessenger::LoadOwnPicture()
{
    // Cleared first, so any step below that fails leaves the account with no own picture.
    m_ownPicture.reset();
    const wxString sha1Hex = m_accountSettings ? m_accountSettings->GetPicture() : wxString();
    std::vector<uint8_t> data;
    // An empty or malformed remembered name stops the load before the file is read.
    if (!PictureCache::IsValidName(sha1Hex) || !ReadSmallFile(OwnPictureFile(), kMaxMsnObjectSize, data))
        return;
    // Built with the same arguments as in SetOwnPicture, so an unchanged copy yields the
    // remembered digest again.
    MsnObject object = MakePictureObject(m_account, data, wxT("0"));
    // A copy changed behind the program's back is not announced.
    if (object.Sha1dHex() == sha1Hex)
        m_ownPicture = object;
}

void MsnMessenger::AnnounceCurrentStatus()
{
    // Before the server confirmed the first status, the one chosen.
    const wxString code = m_ownContact && !m_ownContact->GetStatus().empty() ? m_ownContact->GetStatus()
                                                                             : m_chosenStatus;
    // Nothing is sent while signed out, or when the code is not a protocol token, for example an
    // empty chosen status.
    if (IsSignedIn() && IsProtocolToken(code))
        AnnounceStatus(code);
}

bool MsnMessenger::AnnounceStatus(const wxString& code)
{
    // CHG carries the URL-encoded object XML, or an empty field when there is no own picture.
    return SendIfConnected(OutCommandCHG(code, m_ownPicture ? UrlEncode(m_ownPicture->xml) : wxString()));
}

// ---- Contacts' pictures ----

wxString MsnMessenger::FindCachedPicture(const MsnObject& object) const
{
    // Results are remembered by digest in m_checkedPictures, so each file is read and checked once
    // per sign-in. Misses are not remembered and are tried again on the next call.
    const wxString sha1Hex = object.Sha1dHex();
    if (!PictureCache::IsValidName(sha1Hex))
        return wxString();
    auto checked = m_checkedPictures.find(sha1Hex);
    if (checked != m_checkedPictures.end())
        return checked->second;
    const PictureCache cache(DataPaths::GetPictureCacheFolder());
    const wxString path = cache.Find(sha1Hex);
    std::vector<uint8_t> data;
    // The file must exist, load within the size limit and be judged Usable against the announced
    // object; any failure counts as not cached.
    if (path.empty() || !cache.Load(sha1Hex, kMaxMsnObjectSize, data)
        || CheckPicture(data, object) != PictureVerdict::Usable)
        return wxString();
    m_checkedPictures[sha1Hex] = path;
    return path;
}

wxString MsnMessenger::GetPicturePath(const wxString& address) const
{
    auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    if (!contact || !contact->GetPicture())
        return wxString();
    return FindCachedPicture(*contact->GetPicture());
}

void MsnMessenger::PostPicture(const wxString& address, const wxString& sha1Hex, const wxString& path)
{
    MsnEvent event(EVT_MSN_PICTURE);
    event.SetString(address);
    // The contact is looked up again and may be null if the address is no longer listed; the
    // address string is always set.
    if (m_contactList)
        event.SetContact(m_contactList->FindContact(address));
    event.SetPictureSha1(sha1Hex);
    event.SetPath(path);
    PostEvent(event);
}

void MsnMessenger::ConsiderPicture(const std::shared_ptr<MsnContact>& contact, bool changed)
{
    const wxString& address = contact->GetAddress();
    const std::optional<MsnObject>& picture = contact->GetPicture();
    // A contact that no longer announces a picture leaves the background queue.
    if (!picture) {
        m_pictureQueue.Remove(address);
        return;
    }
    const wxString sha1Hex = picture->Sha1dHex();
    if (!PictureCache::IsValidName(sha1Hex))
        return;
    // When the picture is cached, any queued fetch is dropped and the views hear of it only if it
    // changed. A contact coming online with its old picture therefore posts nothing.
    const wxString cached = FindCachedPicture(*picture);
    if (!cached.empty()) {
        m_pictureQueue.Remove(address);
        if (changed)
            PostPicture(address, sha1Hex, cached);
        return;
    }
    // Offline contacts, pictures that failed this sign-in and contacts with a fetch already
    // running are not queued.
    if (!contact->IsOnline() || m_pictureQueue.HasFailed(sha1Hex) || m_pictureFetches.count(KeyOf(address)))
        return;
    if (m_pictureQueue.Add(address, sha1Hex))
        SchedulePictureQueue();
}

bool MsnMessenger::RequestPicture(const wxString& address)
{
    if (!IsSignedIn() || !m_contactList)
        return false;
    auto contact = m_contactList->FindContact(address);
    if (!contact || !contact->GetPicture())
        return false;
    const MsnObject& picture = *contact->GetPicture();
    const wxString cached = FindCachedPicture(picture);
    // A cached picture is posted at once and counts as success; a fetch already running also
    // counts as success.
    if (!cached.empty()) {
        PostPicture(contact->GetAddress(), picture.Sha1dHex(), cached);
        return true;
    }
    if (m_pictureFetches.count(KeyOf(address)))
        return true;
    // The contact leaves the background queue and, if online, is fetched now. Unlike the
    // background queue, this path tries a picture marked failed again.
    m_pictureQueue.Remove(address);
    return contact->IsOnline() && StartPictureFetch(contact->GetAddress());
}

bool MsnMessenger::StartPictureFetch(const wxString& address)
{
    auto contact = m_contactList ? m_contactList->FindContact(address) : nullptr;
    if (!contact || !contact->GetPicture() || !contact->IsOnline() || m_pictureFetches.count(KeyOf(address)))
        return false;
    const MsnObject& picture = *contact->GetPicture();
    if (!FindCachedPicture(picture).empty())
        return false;
    // An open conversation with only this contact is reused; otherwise a quiet one is opened for
    // the fetch.
    std::shared_ptr<MsnSession> session = m_sessions->FindSingleWith(address);
    const bool made = !session;
    if (made)
        session = m_sessions->GetOrCreateQuiet(address);
    if (!session->FetchPicture(picture)) {
        // A quiet conversation made here is removed again when the fetch cannot start, so none is
        // left behind.
        if (made)
            m_sessions->Remove(session);
        return false;
    }
    // The start time lets RunPictureQueue give the fetch up once it times out; scheduling makes
    // sure that check runs while the fetch is open.
    m_pictureFetches[KeyOf(address)] = PictureFetch{picture.Sha1dHex(), m_clock->NowMilliseconds()};
    SchedulePictureQueue();
    return true;
}

void MsnMessenger::OnConversationReady(MsnSession& session)
{
    // A conversation with one contact opened: its picture comes now.
    if (session.IsQuiet() || session.GetParticipants().size() != 1 || !m_contactList)
        return;
    const wxString address = session.GetParticipants().front();
    auto contact = m_contactList->FindContact(address);
    if (!contact || !contact->GetPicture() || m_pictureFetches.count(KeyOf(address)))
        return;
    const MsnObject& picture = *contact->GetPicture();
    // Failed pictures are not retried in an ordinary conversation, and cached ones need no fetch.
    if (m_pictureQueue.HasFailed(picture.Sha1dHex()) || !FindCachedPicture(picture).empty())
        return;
    if (session.FetchPicture(picture)) {
        m_pictureQueue.Remove(address);
        m_pictureFetches[KeyOf(address)] = PictureFetch{picture.Sha1dHex(), m_clock->NowMilliseconds()};
        SchedulePictureQueue();
    }
}

void MsnMessenger::OnPictureFetched(MsnSession& session, const wxString& peer, const MsnObject& object,
                                    const std::vector<uint8_t>& data)
{
    // The fetch ends here whatever the outcome, so the queue can move on to its next contact.
    m_pictureFetches.erase(KeyOf(peer));
    m_pictureQueue.Finished(peer);
    const wxString sha1Hex = object.Sha1dHex();
    wxString path;
    // Empty data, a malformed name or bytes that fail the check leave `path` empty, and an empty
    // result from Store does the same.
    if (!data.empty() && PictureCache::IsValidName(sha1Hex) && CheckPicture(data, object) == PictureVerdict::Usable)
        path = PictureCache(DataPaths::GetPictureCacheFolder()).Store(sha1Hex, data);
    if (path.empty()) {
        // A digest marked failed is not fetched again in the background during this sign-in.
        m_pictureQueue.MarkFailed(sha1Hex);
    } else {
        m_checkedPictures[sha1Hex] = path;
        auto contact = m_contactList ? m_contactList->FindContact(peer) : nullptr;
        // The contact may have announced a different picture in the meantime; the fetched one is
        // then cached but not posted.
        if (contact && contact->GetPicture() && contact->GetPicture()->sha1d == object.sha1d)
            PostPicture(contact->GetAddress(), sha1Hex, path);
    }
    // A conversation opened only for this picture closes, once the
    // messages that end the fetch went out (not from inside its own call).
    if (session.IsQuiet()) {
        std::weak_ptr<MsnSession> weak = session.weak_from_this();
        // The weak pointer lets the deferred call see whether the conversation still exists. It is
        // removed only if it is still quiet, not detached and has no other fetch running.
        CallAfter([this, weak] {
            auto quiet = weak.lock();
            if (quiet && quiet->IsQuiet() && !quiet->IsDetached() && quiet->CountPictureFetches() == 0)
                m_sessions->Remove(quiet);
        });
    }
    SchedulePictureQueue();
}

void MsnMessenger::SchedulePictureQueue()
{
    // At most one call is pending at a time, and none while signed out.
    if (m_pictureCall || !IsSignedIn())
        return;
    int64_t wait = m_pictureQueue.WaitBeforeNext(m_clock->NowMilliseconds());
    // With fetches running, the wait is capped at kFetchCheckMs so that hung fetches are noticed:
    // a queue wait of 25 000 becomes 10 000, a negative one becomes 10 000, and 3 000 stays 3 000.
    // Without fetches, a negative wait schedules nothing.
    if (!m_pictureFetches.empty())
        wait = wait < 0 ? kFetchCheckMs : std::min<int64_t>(wait, kFetchCheckMs);
    if (wait < 0)
        return;
    m_pictureCall = m_clock->CallLater(int(wait), [this] { RunPictureQueue(); });
}

void MsnMessenger::RunPictureQueue()
{
    // The handle is dropped first so the SchedulePictureQueue call at the end can create a new
    // one; EngineClock allows a task to destroy its own handle.
    m_pictureCall.reset();
    if (!IsSignedIn())
        return;
    const int64_t now = m_clock->NowMilliseconds();
    // Fetches that hang (a peer that never answers) are given up.
    for (auto it = m_pictureFetches.begin(); it != m_pictureFetches.end();) {
        // A fetch that has been open for kPictureFetchTimeoutMs or longer is given up: its digest
        // is marked failed, its queue slot is freed, and only a quiet conversation is closed.
        if (now - it->second.startedMs >= kPictureFetchTimeoutMs) {
            m_pictureQueue.MarkFailed(it->second.sha1Hex);
            m_pictureQueue.Finished(it->first);
            auto session = m_sessions->FindSingleWith(it->first);
            if (session && session->IsQuiet())
                m_sessions->Remove(session);
            it = m_pictureFetches.erase(it);
        } else {
            ++it;
        }
    }
    // At most one new fetch starts per run. An address whose fetch cannot start is marked finished
    // at once.
    const wxString next = m_pictureQueue.TakeNext(now);
    if (!next.empty() && !StartPictureFetch(next))
        m_pictureQueue.Finished(next);
    SchedulePictureQueue();
}

void MsnMessenger::ForgetPictures()
{
    // Dropping the handle cancels any pending run. Running fetches are forgotten here, but their
    // conversations are not closed.
    m_pictureCall.reset();
    m_pictureQueue.Clear();
    m_pictureFetches.clear();
    m_checkedPictures.clear();
    m_ownPicture.reset();
}
