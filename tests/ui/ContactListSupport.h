#pragma once
// Shared pieces of the contact list's window tests and pictures: an account
// with groups and contacts of every kind, and the way a person works the
// tree (finding items by text, menu commands, clicks on an icon).
#include "support/TestServerProcess.h"
#include "ui/contacts/ContactTreeLogic.h"

#include <wx/treectrl.h>

#include <memory>
#include <string>
#include <vector>

class ContactTreeCtrl;

namespace contactlisttest {

// alice (groups Friends and Work) with bob (Friends and Work), carol, dave,
// frank and gina (Friends), erin and John (no group; John only on the
// forward list), Smith (jo.smith@...), Bojo, and xavier (allow list only,
// not shown). bob, carol, dave, erin and frank are accounts too.
std::string ServerConfig();
// Deletes the accounts' folders (and cached lists): each test's server
// gives the groups new ids.
void ForgetAccounts();
// A server of ServerConfig() for one test (the tests change alice's list),
// with no cached list from an earlier one.
std::unique_ptr<testsupport::TestServerProcess> StartFreshServer();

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
