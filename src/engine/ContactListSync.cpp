#include "engine/ContactListSync.h"

#include <climits>

#include "engine/EngineClock.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnGroup.h"
#include "protocol/NotificationHandler.h"
#include "settings/AccountSettings.h"

ContactListSync::ContactListSync(EngineClock& clock, std::function<void()> onListReady)
    : m_clock(&clock)
    , m_onListReady(std::move(onListReady))
{
}

ContactListSync::~ContactListSync() = default;

void ContactListSync::SetClock(EngineClock& clock)
{
    m_write.reset();
    m_clock = &clock;
}

void ContactListSync::Open(MsnContactList& list, AccountSettings& settings)
{
    Close();
    m_list = &list;
    m_settings = &settings;
}

void ContactListSync::Close()
{
    // What the coalescing held back is written now.
    WriteNow();
    m_list = nullptr;
    m_settings = nullptr;
    Reset();
}

void ContactListSync::Reset()
{
    m_pendingItems = 0;
    m_unlistedContacts.clear();
    m_unlistedGroups.clear();
    m_pendingVersion.clear();
    m_unsavedVersion.clear();
}

wxString ContactListSync::GetStoredVersion() const
{
    return m_settings ? m_settings->GetContactVersion() : wxString();
}

void ContactListSync::OnSyncReply(const wxString& version, int contacts, int groups)
{
    if (!m_list || !m_settings)
        return;
    const long long total = static_cast<long long>(contacts > 0 ? contacts : 0) + (groups > 0 ? groups : 0);
    m_pendingItems = total > INT_MAX ? INT_MAX : static_cast<int>(total);
    m_unlistedContacts.clear();
    m_unlistedGroups.clear();
    if (version != m_settings->GetContactVersion()) {
        // Stored only once the whole list is in and written.
        m_pendingVersion = version;
        if (m_pendingItems == 0)
            FinishDownload();
        return;
    }
    // Some servers send the list anyway: the lines that follow update the
    // loaded contacts in place and announce the list once more.
    m_pendingVersion.clear();
    m_list->LoadSync();
    m_list->LoadLocal();
    if (m_pendingItems > 0) {
        for (const auto& entry : m_list->GetContacts())
            m_unlistedContacts.insert(entry.first);
        for (const auto& group : m_list->GetGroups())
            m_unlistedGroups.insert(group->GetId());
    }
    m_onListReady();
}

void ContactListSync::OnGroupListed(const wxString& id, const wxString& name)
{
    if (!m_list || id.empty())
        return;
    m_list->StoreGroup(id, name);
    m_unlistedGroups.erase(id);
    OnItemListed();
}

void ContactListSync::OnContactListed(const ListedContact& listed)
{
    if (!m_list || listed.address.empty())
        return;
    MsnContact contact(listed.address, listed.name);
    contact.SetId(listed.id);
    contact.SetLists(listed.lists);
    contact.SetGroups(listed.groups);
    m_list->StoreContact(contact);
    m_unlistedContacts.erase(listed.address);
    OnItemListed();
}

void ContactListSync::OnItemListed()
{
    if (m_pendingItems <= 0)
        return;
    if (--m_pendingItems == 0)
        FinishDownload();
}

void ContactListSync::FinishDownload()
{
    if (!m_pendingVersion.empty()) {
        m_unsavedVersion = m_pendingVersion;
        m_pendingVersion.clear();
    }
    // The server sent its whole list: what the cache held beyond it is gone.
    m_list->Drop(m_unlistedContacts, m_unlistedGroups);
    m_unlistedContacts.clear();
    m_unlistedGroups.clear();
    m_list->MarkSyncChanged();
    m_list->LoadLocal();
    // The views get the list first; the cache file follows on a later turn.
    m_onListReady();
    ScheduleWrite();
}

void ContactListSync::ScheduleWrite()
{
    if (m_write || !m_list || !m_list->HasUnsavedChanges())
        return;
    m_write = m_clock->CallLater(kWriteDelayMilliseconds, [this] {
        m_write.reset();
        WriteNow();
    });
}

void ContactListSync::WriteNow()
{
    m_write.reset();
    if (!m_list || !m_list->HasUnsavedChanges())
        return;
    // The version goes into the settings only once the list it belongs to
    // is on disk: a cut-off write makes the next sign-in download the list
    // again rather than trust a stale file.
    if (m_list->WriteChanges() && !m_unsavedVersion.empty() && m_settings) {
        m_settings->SetContactVersion(m_unsavedVersion);
        m_unsavedVersion.clear();
    }
}
