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

class wxButton;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

class LoginPanel : public wxPanel, private LoginView
{
public:
    static constexpr int kPasswordFieldId = 1999;

    // `owner`: the page holding the form; neither is owned.
    LoginPanel(wxWindow* parent, MsnMessenger& engine, LoginOwner& owner);

    // After a language change: labels, status names (keeping the chosen
    // one), button and state line.
    void RefreshTexts();
    // Locks or unlocks the fields for the engine's state, then the button
    // and the state line.
    void UpdateState() { m_presenter.ShowState(); }

    // Focus for the form coming to the front: the address when empty, else
    // the password when empty, else the button.
    void FocusFirstEmpty() { m_presenter.FocusFirstEmpty(); }

    void SetAddress(const wxString& address);

    wxTextCtrl* GetAddressField() const { return m_address; }
    wxTextCtrl* GetPasswordField() const { return m_password; }
    wxComboBox* GetStatusChoice() const { return m_status; }
    wxStaticText* GetMessage() const { return m_message; }
    wxButton* GetActionButton() const { return m_button; }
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

    void FillStatusChoice();

    LoginPresenter m_presenter;
    wxStaticText* m_addressLabel = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxStaticText* m_passwordLabel = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxComboBox* m_status = nullptr;
    wxStaticText* m_message = nullptr;
    wxButton* m_button = nullptr;
    wxTimer m_countdown;
};
