#include "ui/mainwindow/TaskBarIcon.h"

#include "ui/mainwindow/TrayOwner.h"

#include <wx/intl.h>
#include <wx/menu.h>

namespace {

struct TrayIds
{
    wxWindowID open = wxIdManager::ReserveId();
    wxWindowID exit = wxIdManager::ReserveId();
};

const TrayIds& GetTrayIds()
{
    static const TrayIds ids;
    return ids;
}

} // namespace

TaskBarIcon::TaskBarIcon(TrayOwner& owner) : m_owner(owner)
{
    const TrayIds& ids = GetTrayIds();
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowMainWindow(); }, ids.open);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_owner.QuitFromTray(); }, ids.exit);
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
    menu->Append(ids.exit, _("E&xit"));
    return menu;
}
