/*
 * Wires the tray icon's popup menu and double-click to the TrayOwner. Menu ids are reserved once
 * for the program and shared by every popup built; the status items take a block of
 * PresenceStatus::Count consecutive ids, so an item's status table index is its id minus the
 * first.
 */
#include "ui/mainwindow/TaskBarIcon.h"

#include "ui/mainwindow/TrayOwner.h"

#include "engine/PresenceStatus.h"
#include "ui/contacts/StatusMenu.h"

#include <wx/intl.h>
#include <wx/menu.h>

namespace {

struct TrayIds
{
    wxWindowID open = wxIdManager::ReserveId();
    wxWindowID exit = wxIdManager::ReserveId();
    wxWindowID firstStatus = wxIdManager::ReserveId(PresenceStatus::Count);
};

const TrayIds& GetTrayIds()
{
    // Function-local static: the ids are reserved on the first call and kept for the program's
    // life, so the constructor's bindings and each new menu agree.
    static const TrayIds ids;
    return ids;
}

} // namespace

TaskBarIcon::TaskBarIcon(TrayOwner& owner) : m_owner(owner)
{
    const TrayIds& ids = GetTrayIds();
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowMainWindow(); }, ids.open);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_owner.QuitFromTray(); }, ids.exit);
    // The range binding covers the whole status block; for example the item with id firstStatus +
    // 2 chooses status index 2.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_owner.ChooseStatus(event.GetId() - GetTrayIds().firstStatus); },
         ids.firstStatus, ids.firstStatus + PresenceStatus::Count - 1);
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) { ShowMainWindow(); });
}

void TaskBarIcon::ShowMainWindow()
{
    m_owner.ShowFromTray();
}

wxMenu* TaskBarIcon::CreatePopupMenu()
{
    const TrayIds& ids = GetTrayIds();
    auto* menu = new wxMenu;
    menu->Append(ids.open, _("&Open Wrenlix"));
    auto* status = new wxMenu;
    const int current = m_owner.OwnStatusIndex();
    AppendStatusItems(*status, ids.firstStatus, current);
    // The submenu is greyed when OwnStatusIndex returns -1, that is while the account in front is
    // not signed in.
    menu->AppendSubMenu(status, _("My &Status"))->Enable(current >= 0);
    menu->AppendSeparator();
    menu->Append(ids.exit, _("E&xit"));
    return menu;
}
