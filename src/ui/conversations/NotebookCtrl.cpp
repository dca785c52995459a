/*
 * Wraps wxNotebook so that mouse clicks on tabs and tab menu choices are passed to a
 * TabMenuPresenter. The presenter calls back through the private TabStripView overrides to pop up
 * a menu or close tabs. Menu ids are reserved once per process and shared by every notebook. The
 * popup appears at the point stored by the last right-down.
 */
#include "ui/conversations/NotebookCtrl.h"

#include "ui/conversations/ConversationLogic.h"

#include <wx/menu.h>

#include <memory>

namespace {

struct MenuIds
{
    // Reserved the first time Ids() runs; because the object is static there, the same three ids
    // serve every instance.
    int close = wxIdManager::ReserveId();
    int closeAll = wxIdManager::ReserveId();
    int closeOthers = wxIdManager::ReserveId();

    int Of(TabMenuItem item) const
    {
        switch (item) {
        case TabMenuItem::Close: return close;
        case TabMenuItem::CloseAll: return closeAll;
        case TabMenuItem::CloseOthers: return closeOthers;
        }
        // Reached only for a value outside the three named items.
        return wxID_NONE;
    }
};

const MenuIds& Ids()
{
    static const MenuIds ids;
    return ids;
}

} // namespace

int NotebookCtrl::IdClosePage()
{
    return Ids().close;
}

int NotebookCtrl::IdCloseAllPages()
{
    return Ids().closeAll;
}

int NotebookCtrl::IdCloseOtherPages()
{
    return Ids().closeOthers;
}

NotebookCtrl::NotebookCtrl(wxWindow* parent, wxWindowID id, long style, const wxString& name)
    : wxNotebook(parent, id, wxDefaultPosition, wxDefaultSize, style, name)
{
    // Every listed mouse event goes to OnMouse, which skips each one so the toolkit still handles
    // tab switching; only right-down and left double-click are acted on.
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                             wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(wxEventTypeTag<wxMouseEvent>(type), &NotebookCtrl::OnMouse, this);
    // Each item's command is forwarded to the presenter as its TabMenuItem, not as its id.
    for (TabMenuItem item : {TabMenuItem::Close, TabMenuItem::CloseAll, TabMenuItem::CloseOthers})
        Bind(wxEVT_MENU, [this, item](wxCommandEvent&) { m_tabMenu.OnChoice(item); }, Ids().Of(item));
}

void NotebookCtrl::ClosePage(int index)
{
    // Out-of-range indices do nothing, including the -1 that TabAt and FindPageIndex return.
    if (index >= 0 && static_cast<size_t>(index) < GetPageCount())
        DeletePage(static_cast<size_t>(index));
}

void NotebookCtrl::CloseAllPages()
{
    DeleteAllPages();
}

void NotebookCtrl::CloseOtherPages(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= GetPageCount())
        return;
    // Pages are deleted in the order OtherPages returns them.
    for (size_t page : conversation::OtherPages(GetPageCount(), static_cast<size_t>(index)))
        DeletePage(page);
}

int NotebookCtrl::FindPageIndex(const wxWindow* page) const
{
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (GetPage(i) == page)
            return static_cast<int>(i);
    return -1;
}

int NotebookCtrl::TabAt(const wxPoint& point) const
{
    long flags = 0;
    const int index = HitTest(point, &flags);
    // Only a hit on a tab itself gives an index; empty strip space or the page area gives -1.
    return (flags & wxBK_HITTEST_NOWHERE) || (flags & wxBK_HITTEST_ONPAGE) ? -1 : index;
}

wxMenu* NotebookCtrl::CreateTabMenu(int index)
{
    return CreateMenu(m_tabMenu.MenuFor(index));
}

wxMenu* NotebookCtrl::CreateMenu(const std::vector<TabMenuEntry>& entries) const
{
    auto* menu = new wxMenu;
    for (const TabMenuEntry& entry : entries) {
        menu->Append(Ids().Of(entry.item), TabMenuPresenter::Label(entry.item));
        menu->Enable(Ids().Of(entry.item), entry.enabled);
    }
    return menu;
}

void NotebookCtrl::PopUpTabMenu(const std::vector<TabMenuEntry>& entries)
{
    // The menu is owned here and deleted once PopupMenu returns; a choice arrives as the
    // wxEVT_MENU bound in the constructor.
    std::unique_ptr<wxMenu> menu(CreateMenu(entries));
    PopupMenu(menu.get(), m_clickPoint);
}

void NotebookCtrl::CloseTabAfterClick(size_t index)
{
    // After the toolkit has finished with the click on that tab.
    wxWindow* page = GetPage(index);
    // The page pointer is kept rather than the index, since pages may move before the call runs.
    // If the page is gone by then, FindPageIndex gives -1 and nothing closes.
    CallAfter([this, page] { ClosePage(FindPageIndex(page)); });
}

void NotebookCtrl::OnMouse(wxMouseEvent& event)
{
    // Skipped first, so default handling continues whatever the presenter does.
    event.Skip();
    if (event.GetEventType() == wxEVT_RIGHT_DOWN) {
        m_clickPoint = event.GetPosition();
        m_tabMenu.OnRightClick(TabAt(m_clickPoint));
    } else if (event.GetEventType() == wxEVT_LEFT_DCLICK) {
        m_tabMenu.OnDoubleClick(TabAt(event.GetPosition()));
    }
}
