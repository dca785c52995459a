#include "ui/conversations/NotebookCtrl.h"

#include "ui/conversations/ConversationLogic.h"

#include <wx/intl.h>
#include <wx/menu.h>

#include <memory>

namespace {

struct MenuIds
{
    int close = wxIdManager::ReserveId();
    int closeAll = wxIdManager::ReserveId();
    int closeOthers = wxIdManager::ReserveId();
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

void PresentMenu(const NotebookCtrl::MenuPresenter& presenter, wxWindow& window, wxMenu& menu,
                 const wxPoint& where)
{
    if (presenter)
        presenter(window, menu, where);
    else
        window.PopupMenu(&menu, where);
}

NotebookCtrl::NotebookCtrl(wxWindow* parent, wxWindowID id, long style, const wxString& name)
    : wxNotebook(parent, id, wxDefaultPosition, wxDefaultSize, style, name)
{
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                             wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(wxEventTypeTag<wxMouseEvent>(type), &NotebookCtrl::OnMouse, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ClosePage(m_menuPage); }, IdClosePage());
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CloseAllPages(); }, IdCloseAllPages());
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CloseOtherPages(m_menuPage); }, IdCloseOtherPages());
}

void NotebookCtrl::ClosePage(int index)
{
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
    return (flags & wxBK_HITTEST_NOWHERE) || (flags & wxBK_HITTEST_ONPAGE) ? -1 : index;
}

wxMenu* NotebookCtrl::CreateTabMenu(int index)
{
    m_menuPage = index;
    auto* menu = new wxMenu;
    menu->Append(IdClosePage(), _("Close"));
    menu->Append(IdCloseAllPages(), _("Close All"));
    menu->Append(IdCloseOtherPages(), _("Close Others"));
    menu->Enable(IdCloseOtherPages(), conversation::CloseOthersEnabled(GetPageCount()));
    return menu;
}

void NotebookCtrl::OnMouse(wxMouseEvent& event)
{
    event.Skip();
    if (event.GetEventType() == wxEVT_RIGHT_DOWN) {
        const wxPoint where = event.GetPosition();
        std::unique_ptr<wxMenu> menu(CreateTabMenu(TabAt(where)));
        PresentMenu(m_presenter, *this, *menu, where);
    } else if (event.GetEventType() == wxEVT_LEFT_DCLICK) {
        const int index = TabAt(event.GetPosition());
        if (index < 0)
            return;
        // After the toolkit has finished with the click on that tab.
        wxWindow* page = GetPage(static_cast<size_t>(index));
        CallAfter([this, page] { ClosePage(FindPageIndex(page)); });
    }
}
