/*
 * Shows the signed-in account's own name and status in a white panel: the name in bold, clipped
 * with an ellipsis at the end when too long, above a row of the status icon and its display name.
 */
#include "ui/mainwindow/ContactPanelPlaceholder.h"

#include "engine/PresenceStatus.h"
#include "resources/PresenceIcons.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

ContactPanelPlaceholder::ContactPanelPlaceholder(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
{
    SetBackgroundColour(*wxWHITE);
    m_name = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxST_ELLIPSIZE_END, "staticText");
    m_name->SetFont(m_name->GetFont().Bold());
    m_icon = new wxStaticBitmap(this, wxID_ANY, GetPresenceBitmap(PresenceStatus::IconOffline));
    m_status = new wxStaticText(this, wxID_ANY, wxString());

    auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
    statusRow->Add(m_icon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    statusRow->Add(m_status, 1, wxALIGN_CENTER_VERTICAL);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_name, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    sizer->Add(statusRow, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    // Fills the icon and status label through the same path as later updates, so they agree from
    // the start.
    ShowOwnStatus(wxString());
}

void ContactPanelPlaceholder::ShowOwnName(const wxString& name)
{
    m_name->SetLabel(name);
    Layout();
}

void ContactPanelPlaceholder::ShowOwnStatus(const wxString& code)
{
    // The code is kept so RefreshTexts can look up the display name again in the new language.
    m_statusCode = code;
    m_icon->SetBitmap(GetPresenceBitmap(PresenceStatus::GetIconIndex(code)));
    m_status->SetLabel(PresenceStatus::GetDisplayName(code));
    // The labels' widths change, so the sizer lays out again.
    Layout();
}

void ContactPanelPlaceholder::RefreshTexts()
{
    ShowOwnStatus(m_statusCode);
}

wxString ContactPanelPlaceholder::GetShownName() const
{
    return m_name->GetLabel();
}

wxString ContactPanelPlaceholder::GetShownStatus() const
{
    return m_status->GetLabel();
}
