/*
 * Checks a typed address in AddressProblem and drives the Add Contact dialog through
 * AddContactView. Start stores the ids of the account's groups in the same order as the names it
 * shows, so OnAdd can map the list choice back to an id. OnAdd runs the checks in this order:
 * format, the user's own address, already a contact. It reaches the engine only when the address
 * passes and the account is signed in.
 */
#include "ui/mainwindow/AddContactPresenter.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnGroup.h"
#include "engine/MsnMessenger.h"

#include <wx/intl.h>

namespace addcontact {

namespace {

bool IsAddressCharacter(wxUniChar c)
{
    const auto code = c.GetValue();
    // Only printable ASCII passes: control characters, the space, DEL and every non-ASCII
    // character such as "é" are rejected.
    if (code <= 0x20 || code == 0x7F || code >= 0x80)
        return false;
    // Characters an e-mail address of the service never holds, and that
    // would change the meaning of the protocol line or the history file
    // name.
    return wxString("()<>[]\\,;:\"%/").Find(c) == wxNOT_FOUND;
}

} // namespace

wxString AddressProblem(const wxString& typed, const wxString& ownAccount, bool alreadyContact)
{
    wxString address = typed;
    address.Trim(true).Trim(false);
    if (address.empty())
        return _("Type the email address of the person you want to add.");
    // The length is counted after trimming: 129 characters pass, 130 do not.
    if (address.length() > kMaxAddressLength)
        return wxString::Format(_("This address is too long: an address has at most %zu characters."),
                                kMaxAddressLength);
    const size_t at = address.find('@');
    bool wellFormed = at != wxString::npos && at > 0 && address.find('@', at + 1) == wxString::npos;
    for (size_t i = 0; wellFormed && i < address.length(); ++i)
        wellFormed = IsAddressCharacter(address[i]);
    if (wellFormed) {
        const wxString domain = address.substr(at + 1);
        wellFormed = domain.Contains(".") && !domain.StartsWith(".") && !domain.EndsWith(".")
                     && !domain.Contains("..") && !address.substr(0, at).EndsWith(".");
    }
    if (!wellFormed)
        // TRANSLATORS: %s is what the user typed.
        return wxString::Format(_("\"%s\" is not an email address. Type an address such as name@example.com."),
                                address);
    // The comparison ignores case, so the user's own address in other capitals is still refused.
    if (address.CmpNoCase(ownAccount) == 0)
        return _("This is your own address. Type the address of the person you want to add.");
    if (alreadyContact)
        return wxString::Format(_("%s is already in your contacts."), address);
    return wxString();
}

} // namespace addcontact

AddContactPresenter::AddContactPresenter(MsnMessenger& engine, AddContactView& view)
    : m_engine(engine), m_view(view)
{
}

void AddContactPresenter::Start()
{
    m_groupIds.clear();
    std::vector<wxString> names;
    if (const MsnContactList* list = m_engine.GetContactList())
        for (const auto& group : list->GetGroups()) {
            m_groupIds.push_back(group->GetId());
            names.push_back(group->GetName());
        }
    m_view.ShowGroups(names);
    m_view.ShowProblem(wxString());
    m_view.FocusAddress();
}

bool AddContactPresenter::OnAdd()
{
    wxString address = m_view.GetAddress();
    address.Trim(true).Trim(false);
    const MsnContactList* list = m_engine.GetContactList();
    // With no contact list, the address counts as unknown.
    const std::shared_ptr<MsnContact> known = list ? list->FindContact(address) : nullptr;
    const wxString problem = addcontact::AddressProblem(
        address, m_engine.GetAccount(), known && known->IsOnList(MsnContact::kForwardList));
    if (!problem.empty()) {
        m_view.ShowProblem(problem);
        m_view.FocusAddress();
        return false;
    }
    // Signed out, the dialog closes but nothing reaches the engine.
    if (!m_engine.IsSignedIn())
        return true;
    const int choice = m_view.GetGroupChoice();
    const wxString groupId =
        choice >= 1 && static_cast<size_t>(choice) <= m_groupIds.size() ? m_groupIds[choice - 1] : wxString();
    m_engine.AddContactInGroup(address, groupId);
    m_engine.AllowContact(address);
    return true;
}

void AddContactPresenter::OnAddressChanged()
{
    // Any edit clears the problem, even if the new text is still bad; it is checked again on Add.
    m_view.ShowProblem(wxString());
}
