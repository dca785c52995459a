#pragma once
// The presenter of the Add Contact dialog: it offers the account's groups
// (or none), checks the typed address when the user presses Add and, while
// something is wrong with it, says what in the dialog and keeps it open
// with the focus back in the address; a good address goes to the engine
// (forward and allow lists, then the chosen group once the server has
// added the contact). The dialog is an AddContactView and only shows and
// reports.
//
// Thread: GUI (the engine's owner thread).
#include <wx/string.h>

#include <vector>

class MsnMessenger;

namespace addcontact {

// Longest address the service takes, in characters.
constexpr size_t kMaxAddressLength = 129;

// What is wrong with the typed address (trimmed first), as a sentence to
// show; empty when it will do. `ownAccount`: the user's own address;
// `alreadyContact`: the address is on the user's contact list.
wxString AddressProblem(const wxString& typed, const wxString& ownAccount, bool alreadyContact);

} // namespace addcontact

class AddContactView
{
public:
    virtual ~AddContactView() = default;

    virtual wxString GetAddress() const = 0;
    // The chosen entry of the group list: 0 is "no group", i the (i-1)th
    // of the names shown.
    virtual int GetGroupChoice() const = 0;
    // The groups offered after "no group", in order.
    virtual void ShowGroups(const std::vector<wxString>& names) = 0;
    // What is wrong with the address; empty: nothing (the line hides).
    virtual void ShowProblem(const wxString& text) = 0;
    virtual void FocusAddress() = 0;
};

class AddContactPresenter
{
public:
    AddContactPresenter(MsnMessenger& engine, AddContactView& view);

    // Fills the group list from the account's groups.
    void Start();
    // Add pressed: true when the contact was asked for and the dialog may
    // close; false when it stays open (the problem shown).
    bool OnAdd();
    // The address changed: an earlier problem no longer applies.
    void OnAddressChanged();

private:
    MsnMessenger& m_engine;
    AddContactView& m_view;
    // The ids of the groups shown, in order.
    std::vector<wxString> m_groupIds;
};
