#include "ContactListSupport.h"

#include "settings/DataPaths.h"
#include "ui/contacts/ContactTreeCtrl.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/menu.h>

namespace contactlisttest {

std::string ServerConfig()
{
    return R"({"accounts": [
      {"address": "alice@example.com", "password": "secret", "name": "Alice", "groups": ["Friends", "Work"],
       "contacts": [
         {"address": "bob@example.com", "name": "Bob", "lists": 11, "groups": ["Friends", "Work"]},
         {"address": "carol@example.com", "name": "Carol", "lists": 11, "groups": ["Friends"]},
         {"address": "dave@example.com", "name": "Dave", "lists": 11, "groups": ["Friends"]},
         {"address": "frank@example.com", "name": "Frank", "lists": 11, "groups": ["Friends"]},
         {"address": "gina@example.com", "name": "Gina", "lists": 3, "groups": ["Friends"]},
         {"address": "erin@example.com", "name": "Erin", "lists": 11},
         {"address": "john@example.com", "name": "John", "lists": 1},
         {"address": "jo.smith@example.com", "name": "Smith", "lists": 3},
         {"address": "bojo@example.com", "name": "Bojo", "lists": 3},
         {"address": "xavier@example.com", "name": "Xavier", "lists": 2}]},
      {"address": "bob@example.com", "password": "secret", "name": "Bob",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]},
      {"address": "carol@example.com", "password": "secret", "name": "Carol",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]},
      {"address": "dave@example.com", "password": "secret", "name": "Dave",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]},
      {"address": "erin@example.com", "password": "secret", "name": "Erin",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]},
      {"address": "frank@example.com", "password": "secret", "name": "Frank",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]}
    ], "options": {"always_send_list": true, "lst_plain_non_fl": true}})";
}

void ForgetAccounts()
{
    for (const char* account : {"alice", "bob", "carol", "dave", "erin", "frank"})
        wxFileName::Rmdir(DataPaths::GetAccountFolder(wxString(account) + "@example.com"), wxPATH_RMDIR_RECURSIVE);
}

std::unique_ptr<testsupport::TestServerProcess> StartFreshServer()
{
    ForgetAccounts();
    return std::make_unique<testsupport::TestServerProcess>(ServerConfig());
}

std::vector<wxString> Texts(const ContactTreeCtrl& tree, wxTreeItemId parent)
{
    if (!parent.IsOk())
        parent = tree.GetRootItem();
    std::vector<wxString> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
         child = tree.GetNextChild(parent, cookie))
        texts.push_back(tree.GetItemText(child));
    return texts;
}

wxTreeItemId Find(const ContactTreeCtrl& tree, const wxString& text, wxTreeItemId parent)
{
    if (!parent.IsOk())
        parent = tree.GetRootItem();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
         child = tree.GetNextChild(parent, cookie))
        if (tree.GetItemText(child).StartsWith(text))
            return child;
    return wxTreeItemId();
}

bool MenuOffers(ContactTreeCtrl& tree, const wxTreeItemId& item, contacttree::MenuItem command, bool* enabled)
{
    std::unique_ptr<wxMenu> menu = tree.BuildContextMenu(item);
    wxMenuItem* entry = menu->FindItem(ContactTreeCtrl::MenuId(command));
    if (!entry || entry->GetItemLabelText() != wxGetTranslation(contacttree::MenuLabel(command)))
        return false;
    if (enabled)
        *enabled = entry->IsEnabled();
    return true;
}

void Choose(ContactTreeCtrl& tree, const wxTreeItemId& item, contacttree::MenuItem command)
{
    bool enabled = false;
    ASSERT_TRUE(MenuOffers(tree, item, command, &enabled)) << contacttree::MenuLabel(command);
    ASSERT_TRUE(enabled) << contacttree::MenuLabel(command);
    tree.SelectItem(item);
    wxCommandEvent choose(wxEVT_MENU, ContactTreeCtrl::MenuId(command));
    choose.SetEventObject(&tree);
    tree.GetEventHandler()->ProcessEvent(choose);
}

void ClickIcon(ContactTreeCtrl& tree, const wxTreeItemId& item)
{
    tree.EnsureVisible(item);
    wxRect rect;
    ASSERT_TRUE(tree.GetBoundingRect(item, rect));
    // The icon stands left of the label: look for it along the row.
    const int y = rect.GetTop() + rect.GetHeight() / 2;
    for (int x = 0; x < rect.GetRight(); ++x) {
        int flags = 0;
        if (tree.HitTest(wxPoint(x, y), flags) == item && (flags & wxTREE_HITTEST_ONITEMICON)) {
            wxMouseEvent press(wxEVT_LEFT_DOWN);
            press.SetPosition(wxPoint(x, y));
            press.m_leftDown = true;
            press.SetEventObject(&tree);
            tree.GetEventHandler()->ProcessEvent(press);
            return;
        }
    }
    FAIL() << "no icon found on the row of " << tree.GetItemText(item);
}

} // namespace contactlisttest
