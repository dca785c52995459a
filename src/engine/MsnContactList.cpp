#include "engine/MsnContactList.h"

#include <algorithm>

#include <wx/fileconf.h>
#include <wx/filefn.h>

namespace {

// Cache files hold the user's contacts: readable by the user only.
constexpr int kPrivateUmask = 077;

} // namespace

MsnContactList::MsnContactList(const wxString& syncFile, const wxString& localFile)
    : m_syncFile(syncFile), m_localFile(localFile)
{
    m_sync = OpenStore(m_syncFile);
    m_local = OpenStore(m_localFile);
}

MsnContactList::~MsnContactList() = default;

std::unique_ptr<wxFileConfig> MsnContactList::OpenStore(const wxString& fileName) const
{
    auto store = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, fileName, wxEmptyString,
                                                wxCONFIG_USE_LOCAL_FILE, wxConvUTF8);
    store->SetUmask(kPrivateUmask);
    // Values are names typed by other people: "$HOME" in a friendly name
    // must stay text.
    store->SetExpandEnvVars(false);
    return store;
}

std::shared_ptr<MsnContact> MsnContactList::StoreContact(const MsnContact& contact)
{
    auto& slot = m_contacts[contact.GetAddress()];
    if (slot) {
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
    if (id.empty())
        return nullptr;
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
    auto removed = *it;
    m_groups.erase(it);
    return removed;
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
                         return a->GetName().compare(b->GetName()) < 0;
                     });
}

bool MsnContactList::SetContactName(const wxString& address, const wxString& name)
{
    auto contact = FindContact(address);
    if (!contact || contact->GetName() == name)
        return false;
    contact->SetName(name);
    m_sync->Write(address + "/name", name);
    m_sync->Flush();
    m_local->Write(address + "/name", name);
    m_local->Flush();
    return true;
}

bool MsnContactList::SetNickname(const wxString& address, const wxString& nickname)
{
    auto contact = FindContact(address);
    if (!contact || contact->GetNickname() == nickname)
        return false;
    contact->SetNickname(nickname);
    m_local->Write(address + "/nickname", nickname);
    m_local->Flush();
    return true;
}

void MsnContactList::LoadSync()
{
    wxFileConfig& store = *m_sync;
    store.SetPath("/");

    // Top-level entries: group name = group id.
    std::vector<std::pair<wxString, wxString>> groups;
    wxString name;
    long cookie = 0;
    for (bool more = store.GetFirstEntry(name, cookie); more; more = store.GetNextEntry(name, cookie))
        groups.emplace_back(store.Read(name, wxString()), name);
    for (const auto& group : groups) {
        if (!group.first.empty())
            StoreGroup(group.first, group.second);
    }

    std::vector<wxString> addresses;
    for (bool more = store.GetFirstGroup(name, cookie); more; more = store.GetNextGroup(name, cookie))
        addresses.push_back(name);
    for (const wxString& address : addresses) {
        MsnContact contact(address);
        store.SetPath("/" + address);
        contact.SetId(store.Read("id", wxString()));
        contact.SetName(store.Read("name", wxString()));
        contact.SetGroups(MsnContact::SplitGroups(store.Read("group", wxString())));
        long lists = 0;
        store.Read("list", &lists, 0L);
        contact.SetLists(static_cast<int>(lists));
        store.SetPath("/");
        StoreContact(contact);
    }
}

void MsnContactList::SaveSync()
{
    wxFileConfig& store = *m_sync;
    // Removes the old file too; the flush below writes the new one in one
    // rename.
    store.DeleteAll();
    store.SetPath("/");
    for (const auto& group : m_groups)
        store.Write(group->GetName(), group->GetId());
    for (const auto& entry : m_contacts) {
        const MsnContact& contact = *entry.second;
        store.SetPath("/" + contact.GetAddress());
        store.Write("id", contact.GetId());
        store.Write("name", contact.GetName());
        store.Write("group", contact.GetGroupsText());
        store.Write("list", static_cast<long>(contact.GetLists()));
        store.SetPath("/");
    }
    store.Flush();
}

void MsnContactList::LoadLocal()
{
    wxFileConfig& store = *m_local;
    store.SetPath("/");
    std::vector<wxString> addresses;
    wxString name;
    long cookie = 0;
    for (bool more = store.GetFirstGroup(name, cookie); more; more = store.GetNextGroup(name, cookie))
        addresses.push_back(name);
    for (const wxString& address : addresses) {
        auto contact = FindContact(address);
        if (!contact)
            continue;
        store.SetPath("/" + address);
        // Only what was written here overrides the server's data: a contact
        // that only got a nickname keeps the name the server sent.
        if (store.HasEntry("name"))
            contact->SetName(store.Read("name", wxString()));
        if (store.HasEntry("nickname"))
            contact->SetNickname(store.Read("nickname", wxString()));
        store.SetPath("/");
    }
}
