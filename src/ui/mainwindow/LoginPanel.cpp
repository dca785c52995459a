/*
 * Builds the sign-in form and wires each control to its LoginPresenter. Clicks, Enter in any field
 * or on the panel, box toggles, leaving the address field and the reconnect timer's ticks all go
 * to the presenter. The presenter calls back through the LoginView methods below to fill fields,
 * lock them, set the button text and state line, and move the focus. The state line is kept
 * unwrapped in m_messageText and wrapped into the label again whenever the text or the panel's
 * width changes. The constructor asks the presenter for texts, server fields and remembered
 * choices only after every control exists.
 */
#include "ui/mainwindow/LoginPanel.h"

#include "engine/PresenceStatus.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collpane.h>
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
    // Min and max share the field's best height, so the sizer can stretch it only sideways.
    const int height = field->GetBestSize().GetHeight();
    field->SetMinSize(wxSize(kFieldMinWidth, height));
    field->SetMaxSize(wxSize(kFieldMaxWidth, height));
}

} // namespace

LoginPanel::LoginPanel(wxWindow* parent, MsnMessenger& engine, LoginOwner& owner, SecretStore* secrets)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_presenter(engine, *this, owner, secrets)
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
    m_remember = new wxCheckBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "rememberPassword");
    m_atStart = new wxCheckBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                               "signInAtStart");
    m_serverPane = new wxCollapsiblePane(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                         wxCP_DEFAULT_STYLE | wxCP_NO_TLW_RESIZE, wxDefaultValidator, "serverPane");
    // The server and passport controls are children of the expander's pane, so they are hidden
    // while it is collapsed.
    wxWindow* pane = m_serverPane->GetPane();
    m_serverLabel = new wxStaticText(pane, wxID_ANY, wxString());
    m_server = new wxTextCtrl(pane, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                              wxDefaultValidator, "server");
    m_passportLabel = new wxStaticText(pane, wxID_ANY, wxString());
    m_passport = new wxTextCtrl(pane, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                                wxDefaultValidator, "passport");
    LimitFieldSize(m_server);
    LimitFieldSize(m_passport);
    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    paneSizer->Add(m_serverLabel, 0, wxLEFT | wxTOP, 3);
    paneSizer->Add(m_server, 0, wxEXPAND | wxALL, 3);
    paneSizer->Add(m_passportLabel, 0, wxLEFT | wxTOP, 3);
    paneSizer->Add(m_passport, 0, wxEXPAND | wxALL, 3);
    pane->SetSizer(paneSizer);
    // The state line wraps to the form's width instead of widening it.
    m_message = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "message");
    // The -1 leaves the height to the label, while a minimum width of 1 lets WrapMessage, not the
    // text, decide the width.
    m_message->SetMinSize(wxSize(1, -1));
    // At least 50 by 30, wider where the translated text needs it.
    m_button = new wxButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(50, 30), 0, wxDefaultValidator,
                            "button");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_addressLabel, 0, wxLEFT | wxTOP, 3);
    sizer->Add(m_address, 0, wxEXPAND | wxALL, 3);
    sizer->Add(m_passwordLabel, 0, wxLEFT | wxTOP, 3);
    sizer->Add(m_password, 0, wxEXPAND | wxALL, 3);
    sizer->Add(m_status, 0, wxALL, 3);
    sizer->Add(m_remember, 0, wxLEFT | wxRIGHT | wxTOP, 3);
    sizer->Add(m_atStart, 0, wxLEFT | wxRIGHT | wxTOP, 3);
    sizer->Add(m_serverPane, 0, wxEXPAND | wxALL, 3);
    sizer->Add(m_message, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizer(sizer);

    // Every click goes to the presenter, which decides from the engine state whether it signs in
    // or cancels.
    m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.OnActionClicked(); });
    // The timer sends its events to the panel, so the bind below, matched on the timer's id,
    // receives them.
    m_countdown.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_presenter.OnCountdownTick(); }, m_countdown.GetId());
    // Enter in either field signs in (the fields process Enter themselves).
    m_address->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_presenter.OnEnter(); });
    m_password->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_presenter.OnEnter(); });
    m_server->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_presenter.OnEnter(); });
    m_passport->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_presenter.OnEnter(); });
    m_remember->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_presenter.OnRememberToggled(); });
    m_atStart->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_presenter.OnSignInAtStartToggled(); });
    // Skip lets the field's normal focus handling run before the presenter is told the address may
    // have changed.
    m_address->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        m_presenter.OnAddressEdited();
    });
    // Expanding or collapsing changes the form's height, so the page around it lays out again too.
    m_serverPane->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this](wxCollapsiblePaneEvent&) { RelayoutAround(); });
    // Skip keeps the default resize handling, and the state line is wrapped again to the new
    // width.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        WrapMessage();
    });
    // Enter pressed while the panel itself has the keyboard signs in like Enter in a field; any
    // other key goes on unhandled.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            m_presenter.OnEnter();
        else
            event.Skip();
    });

    // RefreshTexts fills the status choice; SetSelection(0) then starts the form on the first
    // status.
    RefreshTexts();
    m_status->SetSelection(0);
    // The presenter fills the server fields and the remembered choices last, when every control
    // they touch exists.
    m_presenter.ShowServerFields(true);
    m_presenter.ShowRemembered();
}

void LoginPanel::RelayoutAround()
{
    // The panel first, then its parent, since the pane's new height changes the room the page
    // gives the form.
    Layout();
    if (GetParent())
        GetParent()->Layout();
}

void LoginPanel::WrapMessage()
{
    // Ten pixels less than the client width, because the label sits in a 5-pixel border on each
    // side.
    const int width = GetClientSize().GetWidth() - 10;
    // No width yet, or the same width as the last wrap: nothing to redo, so a size event that
    // keeps the width measures no text.
    if (width <= 0 || width == m_wrapWidth)
        return;
    m_wrapWidth = width;
    // The label gets the wrapped copy while m_messageText keeps the presenter's text, so a later
    // width wraps from the original.
    m_message->SetLabel(loginform::WrapText(m_messageText, width, [this](const wxString& line) {
        return m_message->GetTextExtent(line).GetWidth();
    }));
    Layout();
}

void LoginPanel::FillStatusChoice()
{
    // The old selection survives the refill, so a language change keeps the chosen status; with
    // none chosen, the first is taken.
    const int selected = m_status->GetSelection();
    m_status->Clear();
    for (int i = 0; i < PresenceStatus::Count; ++i)
        m_status->Append(PresenceStatus::GetDisplayNameAt(i));
    m_status->SetSelection(selected == wxNOT_FOUND ? 0 : selected);
}

void LoginPanel::RefreshTexts()
{
    // Each label is read through _() every time, so calling this after a language change shows the
    // new catalog.
    m_addressLabel->SetLabel(_("Email:"));
    m_passwordLabel->SetLabel(_("Password:"));
    m_remember->SetLabel(_("&Remember my password"));
    m_atStart->SetLabel(_("Sign me in at &start"));
    m_serverPane->SetLabel(_("Ser&ver settings"));
    // The narrow form names the field briefly; its form is the hint.
    m_serverLabel->SetLabel(_("&Notification server:"));
    m_server->SetHint(_("host or host:port"));
    m_server->SetToolTip(_("The notification server, as host or host:port"));
    m_passportLabel->SetLabel(_("&Passport address:"));
    // Status names are translated texts too, so the choice is filled again.
    FillStatusChoice();
    // The presenter sets the button and the state line for the current state in the new language.
    m_presenter.ShowButton();
    m_presenter.ShowMessage();
    // The translated texts may be wider than the old ones.
    m_status->SetMinSize(m_status->GetBestSize());
    Layout();
}

void LoginPanel::SetAddress(const wxString& address)
{
    // ChangeValue sends no text event; the presenter then asks for this address's remembered
    // password and choices.
    m_address->ChangeValue(address);
    m_presenter.ShowRemembered();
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
    // The remember boxes are not touched here; only EnableRememberChoices changes them.
    for (wxWindow* field : std::initializer_list<wxWindow*>{m_address, m_password, m_status, m_server, m_passport})
        field->Enable(!locked);
}

void LoginPanel::ShowButtonText(const wxString& text)
{
    m_button->SetLabel(text);
    // The minimum follows the new label's best size, so the sizer widens the button for a long
    // translation and lets it shrink for a short one.
    m_button->SetMinSize(wxSize(50, 30));
    m_button->SetMinSize(m_button->GetBestSize());
    Layout();
}

void LoginPanel::ShowMessage(const wxString& text)
{
    // An unchanged text returns at once, because the label already holds its wrapped form.
    if (text == m_messageText)
        return;
    m_messageText = text;
    // Forgetting the last width makes WrapMessage wrap again even when the size has not changed.
    m_wrapWidth = -1;
    // The plain text shows first and stays as it is when WrapMessage finds no width yet.
    m_message->SetLabel(text);
    WrapMessage();
    Layout();
}

void LoginPanel::RunCountdown(bool running)
{
    // Starting only when stopped keeps a repeated call from restarting the one-second period and
    // delaying the next tick.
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
    // Selecting the password lets a retry replace it by typing.
    m_password->SelectAll();
}

void LoginPanel::FocusButton()
{
    m_button->SetFocus();
}

bool LoginPanel::GetRememberPassword() const
{
    return m_remember->GetValue();
}

bool LoginPanel::GetSignInAtStart() const
{
    return m_atStart->GetValue();
}

void LoginPanel::ShowRememberChoices(bool rememberPassword, bool signInAtStart)
{
    m_remember->SetValue(rememberPassword);
    m_atStart->SetValue(signInAtStart);
}

void LoginPanel::EnableRememberChoices(bool rememberPassword, bool signInAtStart, const wxString& reason)
{
    m_remember->Enable(rememberPassword);
    m_atStart->Enable(signInAtStart);
    // Both boxes get the same reason as their tooltip; an empty reason removes any earlier one.
    for (wxCheckBox* box : {m_remember, m_atStart}) {
        if (reason.empty())
            box->UnsetToolTip();
        else
            box->SetToolTip(reason);
    }
}

void LoginPanel::SetPassword(const wxString& password)
{
    // ChangeValue sets the text without sending a text-changed event.
    m_password->ChangeValue(password);
}

serverfields::Values LoginPanel::GetServerValues() const
{
    serverfields::Values values;
    values.server = m_server->GetValue();
    values.passportUrl = m_passport->GetValue();
    return values;
}

void LoginPanel::ShowServerValues(const serverfields::Values& values)
{
    m_server->ChangeValue(values.server);
    m_passport->ChangeValue(values.passportUrl);
}

void LoginPanel::OpenServerFields(serverfields::Field focus)
{
    // The pane is expanded only when collapsed, so a call on an open pane just moves the focus.
    if (m_serverPane->IsCollapsed()) {
        m_serverPane->Expand();
        RelayoutAround();
    }
    // Any other field value leaves the focus where it is.
    if (focus == serverfields::Field::Server)
        m_server->SetFocus();
    else if (focus == serverfields::Field::PassportUrl)
        m_passport->SetFocus();
}
