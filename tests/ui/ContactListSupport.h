#pragma once
// Shared pieces of the contact list's window tests and pictures: an account
// with groups and contacts of every kind, and the way a person works the
// tree (finding items by text, menu commands, clicks on an icon).
#include "uisupport/TestAccounts.h"
#include "ui/contacts/ContactTreeLogic.h"

#include <wx/treectrl.h>

#include <memory>
#include <string>
#include <vector>

class ContactTreeCtrl;

namespace contactlisttest {

// The contact list's accounts (uitest::ContactListServerConfig).
inline std::string ServerConfig()
{
    return uitest::ContactListServerConfig();
}
using uitest::ForgetAccounts;
using uitest::StartFreshServer;

// Texts of the children of `parent` (the root when not given), in order.
std::vector<wxString> Texts(const ContactTreeCtrl& tree, wxTreeItemId parent = wxTreeItemId());
// The first child of `parent` (the root when not given) whose text starts
// with `text`.
wxTreeItemId Find(const ContactTreeCtrl& tree, const wxString& text, wxTreeItemId parent = wxTreeItemId());
// Whether the item's right-click menu offers the command, and enabled.
bool MenuOffers(ContactTreeCtrl& tree, const wxTreeItemId& item, contacttree::MenuItem command,
                bool* enabled = nullptr);
// Selects the item and chooses the command from its menu (it must be
// enabled there).
void Choose(ContactTreeCtrl& tree, const wxTreeItemId& item, contacttree::MenuItem command);
// A left button press on the item's icon.
void ClickIcon(ContactTreeCtrl& tree, const wxTreeItemId& item);

} // namespace contactlisttest
