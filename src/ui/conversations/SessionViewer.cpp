#include "ui/conversations/SessionViewer.h"

#include <wx/intl.h>
#include <wx/menu.h>

#include <memory>

SessionViewer::SessionViewer(wxWindow* parent, wxWindowID id)
    : wxRichTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                     wxRE_READONLY | wxVSCROLL | wxHSCROLL, wxDefaultValidator, "text")
{
    // A transcript is never undone; keeping undo records would only grow.
    BeginSuppressUndo();
    Bind(wxEVT_KEY_DOWN, &SessionViewer::OnKeyDown, this);
    Bind(wxEVT_CONTEXT_MENU, &SessionViewer::OnContextMenu, this);
}

wxMenu* SessionViewer::CreateContextMenu() const
{
    auto* menu = new wxMenu;
    menu->Append(wxID_SELECTALL, _("Select All"));
    menu->AppendSeparator();
    menu->Append(wxID_COPY, _("Copy"));
    return menu;
}

void SessionViewer::OnKeyDown(wxKeyEvent& event)
{
    if (event.ControlDown() && event.GetKeyCode() == 'A') {
        SelectAll();
        return;
    }
    if (event.ControlDown() && event.GetKeyCode() == 'C') {
        Copy();
        return;
    }
    event.Skip();
}

void SessionViewer::OnContextMenu(wxContextMenuEvent& event)
{
    wxPoint where = event.GetPosition();
    where = where == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(where);
    std::unique_ptr<wxMenu> menu(CreateContextMenu());
    PresentMenu(m_presenter, *this, *menu, where);
}
