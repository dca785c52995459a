#pragma once
// The sign-in form of an account page: address, password, the status to
// appear with, a state line and the Sign In / Cancel button. It shows the
// engine's state (locked fields while connecting, the reason after a
// failure, a countdown while the engine waits to sign in again by itself)
// as its LoginPresenter tells it, and reports clicks and Enter to it.
//
// Thread: GUI.
#include "ui/mainwindow/LoginPresenter.h"

#include <wx/panel.h>
#include <wx/timer.h>

class SecretStore;
class wxButton;
class wxCheckBox;
class wxCollapsiblePane;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

class LoginPanel : public wxPanel, private LoginView
{
public:
    static constexpr int kPasswordFieldId = 1999;

    // `owner`: the page holding the form; `secrets`: where passwords are
    // remembered, or null; none is owned.
    LoginPanel(wxWindow* parent, MsnMessenger& engine, LoginOwner& owner, SecretStore* secrets = nullptr);

    // After a language change: labels, status names (keeping the chosen
    // one), button and state line.
    void RefreshTexts();
    // Locks or unlocks the fields for the engine's state, then the button
    // and the state line.
    void UpdateState() { m_presenter.ShowState(); }
    // After a failed sign-in: the state, and the focus where to try again.
    // (A form not on the screen, on a page behind, only shows the state.)
    void ShowSignInFailure()
    {
        if (IsShownOnScreen())
            m_presenter.OnSignInFailed();
        else
            m_presenter.ShowState();
    }

    // Focus for the form coming to the front: the address when empty, else
    // the password when empty, else the button.
    void FocusFirstEmpty() { m_presenter.FocusFirstEmpty(); }

    // Fills the address and asks for its remembered password, filled in
    // when the keyring answers.
    void SetAddress(const wxString& address);
    // The account signed in: its password is remembered or forgotten as
    // ticked.
    void OnSignedIn() { m_presenter.OnSignedIn(); }
    // At start: signs in when this account is to sign in at start.
    bool SignInAtStart() { return m_presenter.SignInAtStart(); }
    // The server fields again from the settings (Options may have changed
    // them).
    void RefreshServerFields() { m_presenter.ShowServerFields(false); }

    wxTextCtrl* GetAddressField() const { return m_address; }
    wxTextCtrl* GetPasswordField() const { return m_password; }
    wxComboBox* GetStatusChoice() const { return m_status; }
    wxStaticText* GetMessage() const { return m_message; }
    wxButton* GetActionButton() const { return m_button; }
    wxCheckBox* GetRememberBox() const { return m_remember; }
    wxCheckBox* GetSignInAtStartBox() const { return m_atStart; }
    wxCollapsiblePane* GetServerPane() const { return m_serverPane; }
    wxTextCtrl* GetServerField() const { return m_server; }
    wxTextCtrl* GetPassportField() const { return m_passport; }
    // The state line as the presenter gave it (the label holds it wrapped).
    const wxString& GetMessageText() const { return m_messageText; }
    // Ticks each second while a reconnect waits (tests fire it by hand).
    wxTimer& GetCountdownTimer() { return m_countdown; }

private:
    // LoginView
    wxString GetAddress() const override;
    wxString GetPassword() const override;
    int GetStatusIndex() const override;
    void LockFields(bool locked) override;
    void ShowButtonText(const wxString& text) override;
    void ShowMessage(const wxString& text) override;
    void RunCountdown(bool running) override;
    void FocusAddress() override;
    void FocusPassword() override;
    void FocusButton() override;
    bool GetRememberPassword() const override;
    bool GetSignInAtStart() const override;
    void ShowRememberChoices(bool rememberPassword, bool signInAtStart) override;
    void EnableRememberChoices(bool rememberPassword, bool signInAtStart, const wxString& reason) override;
    void SetPassword(const wxString& password) override;
    serverfields::Values GetServerValues() const override;
    void ShowServerValues(const serverfields::Values& values) override;
    void OpenServerFields(serverfields::Field focus) override;

    void FillStatusChoice();
    // Wraps the state line to the form's width.
    void WrapMessage();
    // The form and the page around it after the expander moved.
    void RelayoutAround();

    LoginPresenter m_presenter;
    wxStaticText* m_addressLabel = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxStaticText* m_passwordLabel = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxComboBox* m_status = nullptr;
    wxCheckBox* m_remember = nullptr;
    wxCheckBox* m_atStart = nullptr;
    wxCollapsiblePane* m_serverPane = nullptr;
    wxStaticText* m_serverLabel = nullptr;
    wxTextCtrl* m_server = nullptr;
    wxStaticText* m_passportLabel = nullptr;
    wxTextCtrl* m_passport = nullptr;
    wxStaticText* m_message = nullptr;
    wxString m_messageText;
    int m_wrapWidth = -1;
    wxButton* m_button = nullptr;
    wxTimer m_countdown;
};
