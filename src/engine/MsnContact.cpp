/*
 * Keeps a contact's group membership as an ordered list of non-empty ids without duplicates, and
 * derives its display label and shown status from its name fields, presence and list bits. Group
 * ids travel to the cache file as comma-joined text, and SplitGroups turns that text back into a
 * list. UpdateFrom copies only the server-side fields.
 */
#include "engine/MsnContact.h"

#include <algorithm>

#include <wx/tokenzr.h>

bool MsnContact::IsInGroup(const wxString& groupId) const
{
    return std::find(m_groups.begin(), m_groups.end(), groupId) != m_groups.end();
}

bool MsnContact::AddGroup(const wxString& groupId)
{
    // Rejecting empty and repeated ids keeps the no-duplicate rule that SetGroups and RemoveGroup
    // depend on.
    if (groupId.empty() || IsInGroup(groupId))
        return false;
    m_groups.push_back(groupId);
    return true;
}

void MsnContact::SetGroups(const std::vector<wxString>& groups)
{
    // Going through AddGroup filters the input: {"2","","2","5"} becomes {"2","5"}.
    m_groups.clear();
    for (const wxString& id : groups)
        AddGroup(id);
}

bool MsnContact::RemoveGroup(const wxString& groupId)
{
    auto it = std::find(m_groups.begin(), m_groups.end(), groupId);
    if (it == m_groups.end())
        return false;
    // Only one occurrence can exist, so erasing the first one removes the id completely.
    m_groups.erase(it);
    return true;
}

wxString MsnContact::GetLabel() const
{
    if (!m_nickname.empty())
        return m_nickname;
    if (!m_name.empty())
        return m_name;
    return m_address;
}

wxString MsnContact::GetShownStatus() const
{
    // Being blocked overrides whatever presence the contact reports.
    return IsOnList(kBlockList) ? wxString("BLK") : m_status;
}

bool MsnContact::IsOnline() const
{
    return !m_status.empty() && m_status != "OFF";
}

wxString MsnContact::GetGroupsText() const
{
    wxString text;
    for (const wxString& id : m_groups) {
        if (!text.empty())
            text += ',';
        text += id;
    }
    return text;
}

std::vector<wxString> MsnContact::SplitGroups(const wxString& text)
{
    std::vector<wxString> groups;
    // wxTOKEN_STRTOK skips empty tokens, so "1,,2,1," yields "1","2": empties are dropped and
    // repeats keep their first position.
    wxStringTokenizer tokens(text, ",", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        wxString id = tokens.GetNextToken();
        if (std::find(groups.begin(), groups.end(), id) == groups.end())
            groups.push_back(id);
    }
    return groups;
}

void MsnContact::UpdateFrom(const MsnContact& other)
{
    // Address, presence, nickname and picture stay untouched, so objects already held elsewhere
    // keep their live state.
    m_id = other.m_id;
    m_name = other.m_name;
    m_groups = other.m_groups;
    m_lists = other.m_lists;
}
