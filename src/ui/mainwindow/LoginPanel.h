#pragma once
// The sign-in form of an account page: address, password, the status to
// appear with, a state line and the Sign In / Cancel button. It shows the
// engine's state (locked fields while connecting, the reason after a
// failure, a countdown while the engine waits to sign in again by itself);
// the decisions are in LoginPanelLogic.h.
//
// Thread: GUI.
#include <wx/panel.h>
#include <wx/timer.h>

#include "ui/mainwindow/LoginPanelLogic.h"

class MessengerPanel;
class wxButton;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

class LoginPanel : public wxPanel
{
public:
    static constexpr int kPasswordFieldId = 1999;

    // `owner` gives access to the page's engine; not owned.
    LoginPanel(wxWindow* parent, MessengerPanel& owner);

    // After a language change: labels, status names (keeping the chosen
    // one), button and state line.
    void RefreshTexts();
    // Locks or unlocks the fields for the engine's state, then the button
    // and the state line.
    void UpdateState();
    void UpdateButton();
    // Also runs the countdown timer while a reconnect waits.
    void UpdateMessage();

    // Focus for the form coming to the front: the address when empty, else
    // the password when empty, else the button.
    void FocusFirstEmpty();

    void SetAddress(const wxString& address);

    wxTextCtrl* GetAddressField() const { return m_address; }
    wxTextCtrl* GetPasswordField() const { return m_password; }
    wxComboBox* GetStatusChoice() const { return m_status; }
    wxStaticText* GetMessage() const { return m_message; }
    wxButton* GetActionButton() const { return m_button; }
    // Ticks each second while a reconnect waits (tests fire it by hand).
    wxTimer& GetCountdownTimer() { return m_countdown; }

private:
    void OnAction(wxCommandEvent& event);
    void SignInClicked();
    void FillStatusChoice();
    loginform::FormState CurrentState() const;

    MessengerPanel& m_owner;
    wxStaticText* m_addressLabel = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxStaticText* m_passwordLabel = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxComboBox* m_status = nullptr;
    wxStaticText* m_message = nullptr;
    wxButton* m_button = nullptr;
    wxTimer m_countdown;
};
