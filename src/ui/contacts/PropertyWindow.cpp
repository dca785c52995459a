/*
 * Builds the contact card: a read-only, borderless text control holding the contact's popup text,
 * with the picture on its left, sized to its lines, placed at a screen point and shown without
 * taking the focus. Leave events from the text, the picture and the dialog all go to OnLeave.
 * OnLeave tells the owner only when the pointer is really outside the whole card, because leaving
 * one child for another still keeps the pointer on the card. OnLink opens a clicked web address.
 */
#include "ui/contacts/PropertyWindow.h"

#include "engine/MsnContact.h"
#include "ui/contacts/ContactPanelLogic.h"
#include "util/SystemHelpers.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// The margin between the card's edge and its text.
constexpr int kPadding = 8;

} // namespace

PropertyWindow::PropertyWindow(wxWindow* parent, ContactCardOwner& owner, const wxPoint& position,
                               const MsnContact& contact, const wxBitmap& picture)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "dialog"),
      m_owner(owner)
{
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    SetBackgroundColour(background);
    m_text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(200, 200),
                            wxTE_READONLY | wxTE_MULTILINE | wxTE_AUTO_URL | wxNO_BORDER | wxTE_NO_VSCROLL,
                            wxDefaultValidator, "text");
    m_text->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    m_text->SetBackgroundColour(background);
    m_text->SetValue(contactpanel::PopupText(contact));

    m_text->Bind(wxEVT_TEXT_URL, &PropertyWindow::OnLink, this);
    m_text->Bind(wxEVT_LEAVE_WINDOW, &PropertyWindow::OnLeave, this);
    // Leave is also bound on the picture and on the dialog itself, so the pointer leaving by any
    // edge is noticed.
    Bind(wxEVT_LEAVE_WINDOW, &PropertyWindow::OnLeave, this);
    // These handlers do not call Skip, so right clicks on the text show no menu.
    m_text->Bind(wxEVT_RIGHT_UP, [](wxMouseEvent&) {});
    m_text->Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});

    // As tall as its lines, whatever the length of the name.
    const int lines = std::max(1, m_text->GetNumberOfLines());
    wxClientDC dc(this);
    dc.SetFont(m_text->GetFont());
    // An empty first line is measured as "M", so the line height is never zero.
    const int lineHeight = dc.GetTextExtent(m_text->GetLineText(0).empty() ? wxString("M") : m_text->GetLineText(0)).GetHeight();
    // The extra 10 pixels are added to the height of the lines.
    m_text->SetMinSize(wxSize(contactpanel::kPopupWidth, lineHeight * lines + 10));
    m_text->SetSize(m_text->GetMinSize());

    m_picture = new wxStaticBitmap(this, wxID_ANY, picture, wxDefaultPosition, picture.GetSize(), 0, "staticBitmap");
    m_picture->Bind(wxEVT_LEAVE_WINDOW, &PropertyWindow::OnLeave, this);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_picture, 0, wxALIGN_TOP | wxLEFT | wxTOP | wxBOTTOM, kPadding);
    sizer->Add(m_text, 1, wxEXPAND | wxALL, kPadding);
    SetSizer(sizer);
    Move(position);
    Fit();
    ShowWithoutActivating();
    // The focus goes back to the parent, so the tree keeps taking keys, such as Escape, while the
    // card is shown.
    parent->SetFocus();
}

void PropertyWindow::OnLink(wxTextUrlEvent& event)
{
    // URL events also come for pointer motion and other buttons; only a left press opens the
    // address.
    if (!event.GetMouseEvent().LeftDown())
        return;
    OpenWebAddress(m_text->GetRange(event.GetURLStart(), event.GetURLEnd()));
}

void PropertyWindow::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    if (!GetScreenRect().Contains(wxGetMousePosition()))
        m_owner.OnContactCardLeft();
}
