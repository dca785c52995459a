#include "ui/mainwindow/LoginPanel.h"

#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"
#include "ui/mainwindow/LoginPanelLogic.h"
#include "ui/mainwindow/MessengerPanel.h"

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

LoginPanel::LoginPanel(wxWindow* parent, MessengerPanel& owner)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_owner(owner)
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

    m_button->Bind(wxEVT_BUTTON, &LoginPanel::OnAction, this);
    m_countdown.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { UpdateMessage(); }, m_countdown.GetId());
    // Enter in either field signs in (the fields process Enter themselves).
    m_address->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { SignInClicked(); });
    m_password->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { SignInClicked(); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            SignInClicked();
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
    UpdateButton();
    UpdateMessage();
    // The translated texts may be wider than the old ones.
    m_status->SetMinSize(m_status->GetBestSize());
    Layout();
}

loginform::FormState LoginPanel::CurrentState() const
{
    const MsnMessenger& engine = m_owner.GetEngine();
    return loginform::FormState(engine.GetState(), engine.IsReconnectPending());
}

void LoginPanel::UpdateState()
{
    const bool locked = loginform::FieldsLocked(CurrentState());
    m_address->Enable(!locked);
    m_password->Enable(!locked);
    m_status->Enable(!locked);
    UpdateButton();
    UpdateMessage();
}

void LoginPanel::UpdateButton()
{
    m_button->SetLabel(wxGetTranslation(loginform::ButtonKey(CurrentState())));
    m_button->SetMinSize(wxSize(50, 30));
    m_button->SetMinSize(m_button->GetBestSize());
    Layout();
}

void LoginPanel::UpdateMessage()
{
    const loginform::FormState state = CurrentState();
    const wxString text = loginform::MessageText(state, m_owner.GetEngine().ReconnectSecondsLeft());
    if (state.reconnecting && !m_countdown.IsRunning())
        m_countdown.Start(1000);
    else if (!state.reconnecting)
        m_countdown.Stop();
    if (text == m_message->GetLabel())
        return;
    m_message->SetLabel(text);
    Layout();
}

void LoginPanel::FocusFirstEmpty()
{
    switch (loginform::NextStep(m_address->GetValue(), m_password->GetValue())) {
    case loginform::Step::FocusAddress:
        m_address->SetFocus();
        break;
    case loginform::Step::FocusPassword:
        m_password->SetFocus();
        break;
    case loginform::Step::SignIn:
        m_button->SetFocus();
        break;
    }
}

void LoginPanel::SetAddress(const wxString& address)
{
    m_address->ChangeValue(address);
}

void LoginPanel::OnAction(wxCommandEvent&)
{
    switch (loginform::ButtonAction(CurrentState())) {
    case loginform::Action::CancelSignIn:
        m_owner.SignOut();
        UpdateState();
        break;
    case loginform::Action::CancelReconnect:
        m_owner.GetEngine().CancelReconnect();
        UpdateState();
        break;
    case loginform::Action::SignIn:
        SignInClicked();
        break;
    }
}

void LoginPanel::SignInClicked()
{
    // A second Enter while connecting does not start over; one while a
    // reconnect waits signs in at once with what the form holds.
    if (!loginform::EnterSignsIn(CurrentState()))
        return;
    const wxString address = m_address->GetValue();
    const wxString password = m_password->GetValue();
    switch (loginform::NextStep(address, password)) {
    case loginform::Step::FocusAddress:
        m_address->SetFocus();
        return;
    case loginform::Step::FocusPassword:
        m_password->SetFocus();
        return;
    case loginform::Step::SignIn:
        break;
    }
    m_owner.GetEngine().SignIn(address, password, PresenceStatus::GetCode(m_status->GetSelection()));
    UpdateState();
}
