#pragma once
// One known address: the server's contact id, friendly name, groups,
// presence and list memberships, plus the local nickname.
//
// Thread: owner thread of the engine only. Contacts are held by
// std::shared_ptr; when the server announces a known address again the
// existing object is updated in place, so views and queued events that hold
// it always see the current data.
#include <optional>
#include <vector>

#include <wx/string.h>

#include "messages/MsnObject.h"

class MsnContact
{
public:
    // List bits. Unknown bits (the server's pending bit 16, for instance)
    // are kept as they come.
    static constexpr int kForwardList = 1;
    static constexpr int kAllowList = 2;
    static constexpr int kBlockList = 4;
    static constexpr int kReverseList = 8;

    MsnContact() = default;
    explicit MsnContact(const wxString& address, const wxString& name = wxString())
        : m_address(address), m_name(name)
    {
    }

    const wxString& GetId() const { return m_id; }
    void SetId(const wxString& id) { m_id = id; }

    const wxString& GetAddress() const { return m_address; }
    void SetAddress(const wxString& address) { m_address = address; }

    const wxString& GetName() const { return m_name; }
    void SetName(const wxString& name) { m_name = name; }

    const wxString& GetNickname() const { return m_nickname; }
    void SetNickname(const wxString& nickname) { m_nickname = nickname; }

    // Presence code; empty means offline.
    const wxString& GetStatus() const { return m_status; }
    void SetStatus(const wxString& status) { m_status = status; }

    int GetLists() const { return m_lists; }
    void SetLists(int lists) { m_lists = lists; }
    bool IsOnList(int bit) const { return (m_lists & bit) != 0; }
    void AddToList(int bit) { m_lists |= bit; }
    void RemoveFromList(int bit) { m_lists &= ~bit; }
    // Has the user on their list while the user has neither allowed nor
    // blocked them: they wait for the user's answer (at every sign-in too,
    // until there is one).
    bool AwaitsAnswer() const
    {
        return IsOnList(kReverseList) && !IsOnList(kAllowList) && !IsOnList(kBlockList);
    }

    // The display picture the contact announced last (kept while the
    // contact is offline); none when it announced none.
    const std::optional<MsnObject>& GetPicture() const { return m_picture; }
    void SetPicture(const std::optional<MsnObject>& picture) { m_picture = picture; }

    const std::vector<wxString>& GetGroups() const { return m_groups; }
    // Keeps each non-empty id once, in the order given.
    void SetGroups(const std::vector<wxString>& groups);
    bool IsInGroup(const wxString& groupId) const;
    // Appends unless already there or empty; returns whether it was added.
    bool AddGroup(const wxString& groupId);
    // Returns whether it was there.
    bool RemoveGroup(const wxString& groupId);

    // Nickname, else name, else address.
    wxString GetLabel() const;
    // "BLK" when blocked, else the presence code.
    wxString GetShownStatus() const;
    // Presence code neither empty nor "OFF".
    bool IsOnline() const;

    // Group ids joined with "," (the cache file form), and back.
    wxString GetGroupsText() const;
    static std::vector<wxString> SplitGroups(const wxString& text);

    // Takes the server-side data of `other` (id, name, groups, lists),
    // keeping this object's presence and nickname.
    void UpdateFrom(const MsnContact& other);

private:
    wxString m_id;
    wxString m_address;
    wxString m_name;
    wxString m_nickname;
    wxString m_status;
    std::vector<wxString> m_groups;
    std::optional<MsnObject> m_picture;
    int m_lists = 0;
};
