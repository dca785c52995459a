#pragma once
// The account's display pictures: its own picture (checked, stored in the
// account's folder, remembered in its settings, announced with the status)
// and its contacts' pictures (found in the shared picture cache once their
// bytes pass the checks, fetched in a conversation when one opens and, for
// online contacts, in the background through PictureFetchQueue, in a quiet
// conversation when there is none; fetches that hang are given up and a
// failed picture is not fetched again this sign-in).
//
// MsnMessenger owns one and is its DisplayPicturesHost; the views reach
// it only through the messenger.
//
// Thread: owner thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <wx/string.h>

#include "engine/PictureFetchQueue.h"
#include "messages/MsnObject.h"

class AccountSettings;
class EngineClock;
class MsnContact;
class MsnContactList;
class MsnEvent;
class MsnSession;
class MsnSessionList;
class ScheduledCall;

// What the pictures need from the account they belong to.
class DisplayPicturesHost
{
public:
    virtual ~DisplayPicturesHost() = default;

    virtual bool IsSignedIn() const = 0;
    // The account's address (its folder); empty before a sign-in.
    virtual wxString GetAccount() const = 0;
    // The signed-in account's settings and contact list; null otherwise.
    virtual AccountSettings* GetAccountSettings() const = 0;
    virtual MsnContactList* GetContactList() const = 0;
    // The account's conversations: a fetch runs in the contact's one, or
    // in a quiet one opened (and closed again) for it.
    virtual MsnSessionList& GetSessions() = 0;
    // The clock of the background queue (the host's current one).
    virtual EngineClock& GetClock() = 0;
    virtual void PostEvent(const MsnEvent& event) = 0;
    // The own picture changed: the current status goes out again with it.
    virtual void AnnounceCurrentStatus() = 0;
    // Runs `task` on the owner thread after what is queued there already.
    virtual void RunSoon(std::function<void()> task) = 0;
};

class DisplayPictures
{
public:
    // Why SetOwnPicture did not take a file.
    enum class PictureRefusal {
        None = 0,
        NotSignedIn,   // no account data (not signed in)
        Unreadable,    // missing, unreadable, or larger than 1 MiB
        NotAPicture,   // not PNG, JPEG, GIF or BMP, or its header is cut short
        TooLarge,      // a side past 1024 pixels
        CannotStore,   // the copy in the account's folder could not be written
    };
    // What the user is told, untranslated (a catalog key; empty for None).
    static wxString PictureRefusalText(PictureRefusal refusal);

    // A running fetch not ended after this long is given up (and its
    // picture counts as failed).
    static constexpr int64_t kFetchTimeoutMs = 90 * 1000;

    // The host is not owned and outlives the pictures.
    explicit DisplayPictures(DisplayPicturesHost& host);
    ~DisplayPictures();

    DisplayPictures(const DisplayPictures&) = delete;
    DisplayPictures& operator=(const DisplayPictures&) = delete;

    // ---- The own picture ----

    // See MsnMessenger::SetOwnPicture.
    PictureRefusal SetOwnPicture(const wxString& path);
    // Forgets the own picture and announces the status without it.
    // Returns whether there was one.
    bool RemoveOwnPicture();
    // The stored copy of the own picture; empty when there is none.
    wxString GetOwnPicturePath() const;
    // The own picture's object and stored file; false when there is none.
    bool GetOwnPicture(MsnObject& object, wxString& path) const;
    // The object announced with the status; null when there is none.
    const MsnObject* GetOwnObject() const { return m_ownPicture ? &*m_ownPicture : nullptr; }
    // At sign-in: the own picture remembered in the account's settings,
    // when its copy is still there and whole.
    void LoadOwnPicture();

    // ---- Contacts' pictures ----

    // The cached file of the contact's current picture; empty when the
    // contact announced none or it is not cached (yet).
    wxString GetPicturePath(const wxString& address) const;
    // See MsnMessenger::RequestPicture.
    bool RequestPicture(const wxString& address);
    // A contact's picture was announced (`changed`: another one than
    // before) or the contact came online: tell the views when it is cached,
    // else queue its background fetch.
    void ConsiderPicture(const std::shared_ptr<MsnContact>& contact, bool changed);
    size_t CountQueuedPictures() const { return m_queue.GetCount(); }
    size_t CountPictureFetches() const { return m_fetches.size(); }

    // The conversations' reports (through the host's SessionHost).
    void OnPictureFetched(MsnSession& session, const wxString& peer, const MsnObject& object,
                          const std::vector<uint8_t>& data);
    void OnConversationReady(MsnSession& session);

    // The account's data goes: the own picture, the queue, the running
    // fetches and what was checked are forgotten.
    void Forget();

private:
    struct Fetch
    {
        wxString sha1Hex;
        int64_t startedMs = 0;
    };

    wxString OwnPictureFile() const;
    // EVT_MSN_OWN_PICTURE_CHANGED with the stored copy (empty: none).
    void PostOwnPictureChanged(const wxString& path);
    std::shared_ptr<MsnContact> FindContact(const wxString& address) const;
    // The verified cached file of `object`; empty when not cached (or the
    // stored bytes do not pass the checks).
    wxString FindCachedPicture(const MsnObject& object) const;
    // The names (SHA-1 digits) of the pictures the listed contacts announce:
    // the cache keeps them when it makes room.
    std::set<wxString> PicturesOfListedContacts() const;
    void PostPicture(const wxString& address, const wxString& sha1Hex, const wxString& path);
    // Starts fetching the contact's current picture in its conversation
    // (a quiet one when there is none). False when nothing was started.
    bool StartFetch(const wxString& address);
    void RunQueue();
    void ScheduleQueue();

    DisplayPicturesHost& m_host;
    // The own one, the background queue, the running fetches by lower-case
    // address, and the cached files already checked this sign-in (by SHA-1
    // digits).
    std::optional<MsnObject> m_ownPicture;
    PictureFetchQueue m_queue;
    std::map<wxString, Fetch> m_fetches;
    mutable std::map<wxString, wxString> m_checkedPictures;
    std::unique_ptr<ScheduledCall> m_queueCall;
};
