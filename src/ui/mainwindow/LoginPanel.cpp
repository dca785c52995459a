#include "ui/mainwindow/LoginPanel.h"

#include "engine/PresenceStatus.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The fields keep to this width range; the height is the field's own
// (a fixed 20 pixels would cut the text under GTK 3).
constexpr int kFieldMinWidth = 100;
constexpr int kFieldMaxWidth = 200;

void LimitFieldSize(wxTextCtrl* field)
{
    const int height = field->GetBestSize().GetHeight();
    field->SetMinSize(wxSize(kFieldMinWidth, height));
    field->SetMaxSize(wxSize(kFieldMaxWidth, height));
}

} // namespace

LoginPanel::LoginPanel(wxWindow* parent, MsnMessenger& engine, LoginOwner& owner)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_presenter(engine, *this, owner)
{
    SetBackgroundColour(*wxWHITE);

    m_addressLabel = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_address = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxTE_PROCESS_ENTER | wxWANTS_CHARS, wxDefaultValidator, "text");
    m_passwordLabel = new wxStaticText(this, wxID_ANY, wxString());
    m_password = new wxTextCtrl(this, kPasswordFieldId, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxTE_PASSWORD | wxTE_PROCESS_ENTER | wxWANTS_CHARS, wxDefaultValidator, "text");
    LimitFieldSize(m_address);
    LimitFieldSize(m_password);
    m_status = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxCB_READONLY, wxDefaultValidator, "comboBox");
    m_message = new wxStaticText(this, wxID_ANY, wxString());
    // At least 50 by 30, wider where the translated text needs it.
    m_button = new wxButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(50, 30), 0, wxDefaultValidator,
                            "button");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_addressLabel, 0, wxLEFT | wxTOP, 3);
    sizer->Add(m_address, 0, wxEXPAND | wxALL, 3);
    sizer->Add(m_passwordLabel, 0, wxLEFT | wxTOP, 3);
    sizer->Add(m_password, 0, wxEXPAND | wxALL, 3);
    sizer->Add(m_status, 0, wxALL, 3);
    sizer->Add(m_message, 0, wxALL, 5);
    sizer->Add(m_button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizer(sizer);

    m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.OnActionClicked(); });
    m_countdown.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_presenter.OnCountdownTick(); }, m_countdown.GetId());
    // Enter in either field signs in (the fields process Enter themselves).
    m_address->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_presenter.OnEnter(); });
    m_password->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_presenter.OnEnter(); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            m_presenter.OnEnter();
        else
            event.Skip();
    });

    RefreshTexts();
    m_status->SetSelection(0);
}

void LoginPanel::FillStatusChoice()
{
    const int selected = m_status->GetSelection();
    m_status->Clear();
    for (int i = 0; i < PresenceStatus::Count; ++i)
        m_status->Append(PresenceStatus::GetDisplayNameAt(i));
    m_status->SetSelection(selected == wxNOT_FOUND ? 0 : selected);
}

void LoginPanel::RefreshTexts()
{
    m_addressLabel->SetLabel(_("Email:"));
    m_passwordLabel->SetLabel(_("Password:"));
    FillStatusChoice();
    m_presenter.ShowButton();
    m_presenter.ShowMessage();
    // The translated texts may be wider than the old ones.
    m_status->SetMinSize(m_status->GetBestSize());
    Layout();
}

void LoginPanel::SetAddress(const wxString& address)
{
    m_address->ChangeValue(address);
}

wxString LoginPanel::GetAddress() const
{
    return m_address->GetValue();
}

wxString LoginPanel::GetPassword() const
{
    return m_password->GetValue();
}

int LoginPanel::GetStatusIndex() const
{
    return m_status->GetSelection();
}

void LoginPanel::LockFields(bool locked)
{
    m_address->Enable(!locked);
    m_password->Enable(!locked);
    m_status->Enable(!locked);
}

void LoginPanel::ShowButtonText(const wxString& text)
{
    m_button->SetLabel(text);
    m_button->SetMinSize(wxSize(50, 30));
    m_button->SetMinSize(m_button->GetBestSize());
    Layout();
}

void LoginPanel::ShowMessage(const wxString& text)
{
    if (text == m_message->GetLabel())
        return;
    m_message->SetLabel(text);
    Layout();
}

void LoginPanel::RunCountdown(bool running)
{
    if (running && !m_countdown.IsRunning())
        m_countdown.Start(1000);
    else if (!running)
        m_countdown.Stop();
}

void LoginPanel::FocusAddress()
{
    m_address->SetFocus();
}

void LoginPanel::FocusPassword()
{
    m_password->SetFocus();
}

void LoginPanel::FocusButton()
{
    m_button->SetFocus();
}
