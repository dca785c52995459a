#pragma once
// The account's contacts and groups, with the two cache files beside them:
// "contacts.sync" (the last list the server sent, so an unchanged list is
// not downloaded again) and "contacts.local" (names seen in presence lines
// and the user's nicknames).
//
// Thread: owner thread of the engine only.
//
// Contacts and groups are shared: views and queued events hold them by
// std::shared_ptr. Storing a contact or group whose address or id is
// already known updates the existing object in place instead of replacing
// it, so nothing a view holds is ever swapped out from under it.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <wx/string.h>

#include "engine/MsnContact.h"
#include "engine/MsnGroup.h"

class MsnContactList
{
public:
    using ContactMap = std::map<wxString, std::shared_ptr<MsnContact>>;
    using GroupVector = std::vector<std::shared_ptr<MsnGroup>>;

    // Reads "contacts.local"; "contacts.sync" is read by LoadSync. Missing
    // or damaged files read as empty.
    MsnContactList(const wxString& syncFile, const wxString& localFile);
    // Writes what has not been written yet.
    ~MsnContactList();
    MsnContactList(const MsnContactList&) = delete;
    MsnContactList& operator=(const MsnContactList&) = delete;

    // Ascending address order (case-sensitive).
    const ContactMap& GetContacts() const { return m_contacts; }
    // Sorted by name (stable, by character codes) after every addition;
    // a rename does not re-sort.
    const GroupVector& GetGroups() const { return m_groups; }

    // Stores the contact. When the address is known the stored object takes
    // the server-side data (id, name, groups, lists) and keeps its presence
    // and nickname. Returns the stored object.
    std::shared_ptr<MsnContact> StoreContact(const MsnContact& contact);
    // Null when unknown; lookups never create entries.
    std::shared_ptr<MsnContact> FindContact(const wxString& address) const;
    std::shared_ptr<MsnContact> FindContactById(const wxString& id) const;

    // Stores the group; a known id takes the new name. Returns the stored
    // object.
    std::shared_ptr<MsnGroup> StoreGroup(const wxString& id, const wxString& name);
    std::shared_ptr<MsnGroup> FindGroup(const wxString& id) const;
    // Returns the removed group, null when unknown.
    std::shared_ptr<MsnGroup> RemoveGroup(const wxString& id);
    bool RenameGroup(const wxString& id, const wxString& name);
    // Drops these contacts and groups, marking "contacts.sync" for
    // rewriting when anything went.
    void Drop(const std::set<wxString>& addresses, const std::set<wxString>& groupIds);

    // For a known contact whose name differs: sets it and marks it for both
    // cache files. Returns whether it changed.
    bool SetContactName(const wxString& address, const wxString& name);
    // For a known contact whose nickname differs: sets it and marks it for
    // "contacts.local". Returns whether it changed.
    bool SetNickname(const wxString& address, const wxString& nickname);

    // Reads "contacts.sync" into the list (merging in place).
    void LoadSync();
    // Marks "contacts.sync" for rewriting from the list (a list download
    // completed).
    void MarkSyncChanged() { m_syncChanged = true; }
    // Applies the names and nicknames of "contacts.local" to the known
    // contacts.
    void LoadLocal();

    // Changes are written in batches (the engine decides when): whether
    // something waits, and writing it. Each file that changed is rewritten
    // whole, in one pass, and put in place with a rename. Returns whether
    // "contacts.sync" was written now (false when it had no changes or the
    // write failed; a failed file stays marked).
    bool HasUnsavedChanges() const { return m_syncChanged || m_localChanged; }
    bool WriteChanges();
    // How many times a file was written (both files count).
    unsigned GetFileWrites() const { return m_fileWrites; }

private:
    // What "contacts.local" holds for one address: only what was written
    // there overrides the server's data.
    struct LocalEntry
    {
        bool hasName = false;
        wxString name;
        bool hasNickname = false;
        wxString nickname;
    };

    void SortGroups();
    bool SaveSync();
    bool SaveLocal();

    wxString m_syncFile;
    wxString m_localFile;
    bool m_syncChanged = false;
    bool m_localChanged = false;
    unsigned m_fileWrites = 0;
    // The contents of "contacts.local", kept whole (addresses without a
    // contact included) so rewriting it loses nothing.
    std::map<wxString, LocalEntry> m_local;
    ContactMap m_contacts;
    GroupVector m_groups;
};
