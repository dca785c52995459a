/*
 * Drives a ContactTreeCtrl the way a user would. Texts and Find read item labels, matching by
 * prefix so that counted group labels like "Friends (0/5)" are found by name. MenuOffers builds
 * the item's real context menu, and Choose sends a wxEVT_MENU for the command through the tree's
 * event handler. ClickIcon scans the item's row with HitTest for its icon and sends a left-button
 * press there.
 */
#include "ContactListSupport.h"

#include "ui/contacts/ContactTreeCtrl.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/menu.h>

namespace contactlisttest {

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

// Looks only one level deep. With no parent given it searches the root's children, then the
// children of the heading for contacts in no group. That second call passes a valid parent, so it
// does not recurse further.
wxTreeItemId Find(const ContactTreeCtrl& tree, const wxString& text, wxTreeItemId parent)
{
    const bool anywhere = !parent.IsOk();
    if (anywhere)
        parent = tree.GetRootItem();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
         child = tree.GetNextChild(parent, cookie))
        if (tree.GetItemText(child).StartsWith(text))
            return child;
    // Then among the contacts in no group.
    const wxTreeItemId other = anywhere ? tree.FindGroupItem(wxString()) : wxTreeItemId();
    return other.IsOk() ? Find(tree, text, other) : wxTreeItemId();
}

bool MenuOffers(ContactTreeCtrl& tree, const wxTreeItemId& item, contacttree::MenuItem command, bool* enabled)
{
    std::unique_ptr<wxMenu> menu = tree.BuildContextMenu(item);
    wxMenuItem* entry = menu->FindItem(ContactTreeCtrl::MenuId(command));
    // The command counts as offered only when its entry exists and its label equals the translated
    // label with mnemonic codes stripped. Otherwise *enabled is left untouched.
    if (!entry || entry->GetItemLabelText() != wxStripMenuCodes(wxGetTranslation(contacttree::MenuLabel(command))))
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
    // The menu event carries only the command id, so the selection is what ties the command to
    // this item.
    tree.SelectItem(item);
    wxCommandEvent choose(wxEVT_MENU, ContactTreeCtrl::MenuId(command));
    choose.SetEventObject(&tree);
    tree.GetEventHandler()->ProcessEvent(choose);
}

void ClickIcon(ContactTreeCtrl& tree, const wxTreeItemId& item)
{
    // GetBoundingRect fails for an item that is not visible, so it is scrolled into view first.
    tree.EnsureVisible(item);
    wxRect rect;
    ASSERT_TRUE(tree.GetBoundingRect(item, rect));
    // The icon stands left of the label: look for it along the row.
    const int y = rect.GetTop() + rect.GetHeight() / 2;
    // Scans the row's middle line from x = 0 and presses at the first point that hits this item's
    // icon.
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
