#pragma once
// The account's contact list against its cache files and the server: the
// list version, the download that follows the sync reply (SYN, then its
// LSG and LST lines), the cache read when the server's version is the one
// stored, what the cache held that the server no longer names, and the
// cache writes. A burst of changes costs one write: writes wait
// kWriteDelayMilliseconds on the engine's clock. The list version is
// stored only once the lists it describes are on disk, so a download cut
// short or a write that failed is fetched again at the next sign-in
// instead of a partial cache being trusted.
//
// Thread: owner thread only.
#include <functional>
#include <memory>
#include <set>

#include <wx/string.h>

class AccountSettings;
class EngineClock;
class MsnContactList;
class ScheduledCall;
struct ListedContact;

class ContactListSync
{
public:
    static constexpr int kWriteDelayMilliseconds = 1000;

    // `onListReady` runs each time the list is complete for the views.
    // The clock is not owned; it outlives the sync or is replaced first.
    ContactListSync(EngineClock& clock, std::function<void()> onListReady);
    ~ContactListSync();

    ContactListSync(const ContactListSync&) = delete;
    ContactListSync& operator=(const ContactListSync&) = delete;

    // The clock of later writes; a scheduled write is cancelled (what it
    // would have written waits for the next change or for Close).
    void SetClock(EngineClock& clock);

    // The account signed in: keeps `list` in step with its cache and the
    // version stored in `settings`. Neither is owned; both stay until Close.
    void Open(MsnContactList& list, AccountSettings& settings);
    // Writes what is still unsaved and forgets the list and the settings.
    void Close();
    bool IsOpen() const { return m_list != nullptr; }

    // The version the sync request sends.
    wxString GetStoredVersion() const;

    // The server's sync reply: its list version and how many contact and
    // group lines follow. A new version is downloaded without reading the
    // cache; the stored one reads the cache (and lines that follow anyway
    // update it in place).
    void OnSyncReply(const wxString& version, int contacts, int groups);
    // One LSG line: the group is stored (or an existing group with the id
    // takes its name) and counted.
    void OnGroupListed(const wxString& id, const wxString& name);
    // One LST line: the contact is stored (or an existing contact with the
    // address takes its data in place) and counted.
    void OnContactListed(const ListedContact& contact);
    // LST plus LSG lines still expected.
    int GetPendingItems() const { return m_pendingItems; }

    // The list changed in a way its cache files keep: written after the
    // delay, together with whatever else changes meanwhile.
    void ScheduleWrite();
    // Writes what is unsaved now (and cancels the scheduled write).
    void WriteNow();

private:
    void OnItemListed();
    void FinishDownload();
    void Reset();

    EngineClock* m_clock;
    std::function<void()> m_onListReady;
    MsnContactList* m_list = nullptr;
    AccountSettings* m_settings = nullptr;
    std::unique_ptr<ScheduledCall> m_write;
    int m_pendingItems = 0;
    // While the server sends its list over the cached one: what the cache
    // held that the list has not named yet. Whatever is left at the end is
    // no longer on the server.
    std::set<wxString> m_unlistedContacts;
    std::set<wxString> m_unlistedGroups;
    // The version of a download in progress, and of a completed one whose
    // cache file is not written yet; stored once it is.
    wxString m_pendingVersion;
    wxString m_unsavedVersion;
};
