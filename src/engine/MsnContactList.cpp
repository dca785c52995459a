/*
 * Keeps the account's contacts in a map by address and its groups in a name-sorted vector, both
 * held by shared pointers and updated in place. The constructor reads the local cache file into
 * m_local, and LoadSync reads the sync file into the list. LoadLocal affects only known contacts,
 * so it must run after contacts are stored. Each change sets a dirty flag per file; WriteChanges
 * rewrites each flagged file and clears its flag on success, and the destructor calls it so
 * nothing pending is lost.
 */
#include "engine/MsnContactList.h"

#include <algorithm>

#include "engine/ContactCacheFile.h"

MsnContactList::MsnContactList(const wxString& syncFile, const wxString& localFile)
    : m_syncFile(syncFile), m_localFile(localFile)
{
    CacheFileContents local;
    ReadCacheFile(m_localFile, local);
    for (const CacheSection& section : local.sections) {
        // operator[] creates an entry even for a section with neither key, so that address is
        // still written back later.
        LocalEntry& entry = m_local[section.name];
        if (const wxString* name = section.Find("name")) {
            entry.hasName = true;
            entry.name = *name;
        }
        if (const wxString* nickname = section.Find("nickname")) {
            entry.hasNickname = true;
            entry.nickname = *nickname;
        }
    }
}

MsnContactList::~MsnContactList()
{
    WriteChanges();
}

std::shared_ptr<MsnContact> MsnContactList::StoreContact(const MsnContact& contact)
{
    // operator[] inserts an empty slot for an unknown address, so a null slot means the contact is
    // new.
    auto& slot = m_contacts[contact.GetAddress()];
    if (slot) {
        // Updating in place keeps the pointers held by views and queued events valid.
        slot->UpdateFrom(contact);
    } else {
        slot = std::make_shared<MsnContact>(contact);
    }
    return slot;
}

std::shared_ptr<MsnContact> MsnContactList::FindContact(const wxString& address) const
{
    auto it = m_contacts.find(address);
    return it == m_contacts.end() ? nullptr : it->second;
}

std::shared_ptr<MsnContact> MsnContactList::FindContactById(const wxString& id) const
{
    // Contacts built without an id have an empty one, so an empty query must not match them.
    if (id.empty())
        return nullptr;
    // This is a linear scan, and the first match in address order wins.
    for (const auto& entry : m_contacts) {
        if (entry.second->GetId() == id)
            return entry.second;
    }
    return nullptr;
}

std::shared_ptr<MsnGroup> MsnContactList::StoreGroup(const wxString& id, const wxString& name)
{
    if (auto known = FindGroup(id)) {
        known->SetName(name);
        // The new name may change the group's place, so the vector is sorted again.
        SortGroups();
        return known;
    }
    auto group = std::make_shared<MsnGroup>(id, name);
    m_groups.push_back(group);
    SortGroups();
    return group;
}

std::shared_ptr<MsnGroup> MsnContactList::FindGroup(const wxString& id) const
{
    for (const auto& group : m_groups) {
        if (group->GetId() == id)
            return group;
    }
    return nullptr;
}

std::shared_ptr<MsnGroup> MsnContactList::RemoveGroup(const wxString& id)
{
    auto it = std::find_if(m_groups.begin(), m_groups.end(),
                           [&](const std::shared_ptr<MsnGroup>& group) { return group->GetId() == id; });
    if (it == m_groups.end())
        return nullptr;
    // The pointer is copied before erasing, so the returned group outlives its removal from the
    // vector.
    auto removed = *it;
    m_groups.erase(it);
    return removed;
}

void MsnContactList::Drop(const std::set<wxString>& addresses, const std::set<wxString>& groupIds)
{
    // Only a change in the combined size sets the flag; dropping only unknown addresses and ids
    // leaves the file unmarked.
    const size_t before = m_contacts.size() + m_groups.size();
    for (const wxString& address : addresses)
        m_contacts.erase(address);
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(),
                                  [&](const std::shared_ptr<MsnGroup>& group) {
                                      return groupIds.count(group->GetId()) != 0;
                                  }),
                   m_groups.end());
    if (m_contacts.size() + m_groups.size() != before)
        m_syncChanged = true;
}

bool MsnContactList::RenameGroup(const wxString& id, const wxString& name)
{
    auto group = FindGroup(id);
    if (!group)
        return false;
    group->SetName(name);
    return true;
}

void MsnContactList::SortGroups()
{
    // wxString::operator< compares character codes, case-sensitively.
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const std::shared_ptr<MsnGroup>& a, const std::shared_ptr<MsnGroup>& b) {
                         // A stable sort keeps groups with equal names in insertion order, and "B"
                         // sorts before "a" because character codes are compared.
                         return a->GetName().compare(b->GetName()) < 0;
                     });
}

bool MsnContactList::SetContactName(const wxString& address, const wxString& name)
{
    auto contact = FindContact(address);
    // An unknown contact or an unchanged name returns false without marking either file, which
    // avoids needless rewrites.
    if (!contact || contact->GetName() == name)
        return false;
    contact->SetName(name);
    LocalEntry& entry = m_local[address];
    entry.hasName = true;
    entry.name = name;
    // A name belongs in both files, while a nickname below marks only the local one.
    m_syncChanged = true;
    m_localChanged = true;
    return true;
}

bool MsnContactList::SetNickname(const wxString& address, const wxString& nickname)
{
    auto contact = FindContact(address);
    if (!contact || contact->GetNickname() == nickname)
        return false;
    contact->SetNickname(nickname);
    LocalEntry& entry = m_local[address];
    entry.hasNickname = true;
    entry.nickname = nickname;
    m_localChanged = true;
    return true;
}

void MsnContactList::LoadSync()
{
    CacheFileContents sync;
    ReadCacheFile(m_syncFile, sync);

    // Top-level entries: group name = group id.
    for (const CacheEntry& group : sync.topLevel) {
        // A top-level key is the group name and its value is the id; entries with an empty id are
        // skipped.
        if (!group.value.empty())
            StoreGroup(group.value, group.key);
    }
    // One section per contact, named by its address.
    for (const CacheSection& section : sync.sections) {
        if (section.name.empty())
            continue;
        MsnContact contact(section.name);
        if (const wxString* id = section.Find("id"))
            contact.SetId(*id);
        if (const wxString* name = section.Find("name"))
            contact.SetName(*name);
        if (const wxString* groups = section.Find("group"))
            contact.SetGroups(MsnContact::SplitGroups(*groups));
        long lists = 0;
        // A missing or non-numeric "list" gives 0, while "list=9" gives the forward and reverse
        // bits.
        if (const wxString* value = section.Find("list"); !value || !value->ToLong(&lists))
            lists = 0;
        contact.SetLists(static_cast<int>(lists));
        // Storing merges into objects that are already known rather than replacing them.
        StoreContact(contact);
    }
}

bool MsnContactList::SaveSync()
{
    CacheFileWriter writer;
    for (const auto& group : m_groups)
        writer.AddEntry(group->GetName(), group->GetId());
    for (const auto& entry : m_contacts) {
        const MsnContact& contact = *entry.second;
        writer.BeginSection(contact.GetAddress());
        writer.AddEntry("id", contact.GetId());
        writer.AddEntry("name", contact.GetName());
        writer.AddEntry("group", contact.GetGroupsText());
        writer.AddEntry("list", static_cast<long>(contact.GetLists()));
    }
    // The counter is incremented before Commit, so a failed write is counted as well.
    ++m_fileWrites;
    return writer.Commit(m_syncFile);
}

bool MsnContactList::SaveLocal()
{
    CacheFileWriter writer;
    for (const auto& entry : m_local) {
        writer.BeginSection(entry.first);
        if (entry.second.hasName)
            writer.AddEntry("name", entry.second.name);
        if (entry.second.hasNickname)
            writer.AddEntry("nickname", entry.second.nickname);
    }
    ++m_fileWrites;
    return writer.Commit(m_localFile);
}

bool MsnContactList::WriteChanges()
{
    bool syncWritten = false;
    // A failed save leaves the flag set, so the next call tries again.
    if (m_syncChanged && SaveSync()) {
        m_syncChanged = false;
        syncWritten = true;
    }
    if (m_localChanged && SaveLocal())
        m_localChanged = false;
    // The return value reports only the sync file; the result of the local write is not exposed.
    return syncWritten;
}

void MsnContactList::LoadLocal()
{
    // Entries for unknown addresses are skipped here but stay in m_local, so SaveLocal still
    // writes them.
    for (const auto& entry : m_local) {
        auto contact = FindContact(entry.first);
        if (!contact)
            continue;
        // Only what was written there overrides the server's data: a
        // contact that only got a nickname keeps the name the server sent.
        if (entry.second.hasName)
            contact->SetName(entry.second.name);
        if (entry.second.hasNickname)
            contact->SetNickname(entry.second.nickname);
    }
}
