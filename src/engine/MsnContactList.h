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
#include <vector>

#include <wx/string.h>

#include "engine/MsnContact.h"
#include "engine/MsnGroup.h"

class wxFileConfig;

class MsnContactList
{
public:
    using ContactMap = std::map<wxString, std::shared_ptr<MsnContact>>;
    using GroupVector = std::vector<std::shared_ptr<MsnGroup>>;

    // Opens (or prepares to create) the two cache files. Missing or damaged
    // files read as empty.
    MsnContactList(const wxString& syncFile, const wxString& localFile);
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

    // For a known contact whose name differs: sets it and writes it to
    // both cache files. Returns whether it changed.
    bool SetContactName(const wxString& address, const wxString& name);
    // For a known contact whose nickname differs: sets it and writes it to
    // "contacts.local". Returns whether it changed.
    bool SetNickname(const wxString& address, const wxString& nickname);

    // Reads "contacts.sync" into the list (merging in place).
    void LoadSync();
    // Rewrites "contacts.sync" from the list.
    void SaveSync();
    // Applies "contacts.local" (name and nickname) to the known contacts.
    void LoadLocal();

private:
    void SortGroups();
    std::unique_ptr<wxFileConfig> OpenStore(const wxString& fileName) const;

    wxString m_syncFile;
    wxString m_localFile;
    std::unique_ptr<wxFileConfig> m_sync;
    std::unique_ptr<wxFileConfig> m_local;
    ContactMap m_contacts;
    GroupVector m_groups;
};
