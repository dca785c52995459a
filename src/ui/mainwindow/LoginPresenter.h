#pragma once
// The sign-in form's presenter: it reads the engine's state, decides what
// the form shows (locked fields, button text, the state line, the reconnect
// countdown) and what a click or Enter does (sign in, cancel, stop the
// reconnect wait, or move the focus to an empty field). The form is a
// LoginView and only shows and reports; the page that holds the form is
// its LoginOwner. The decision tables are in LoginPanelLogic.h.
//
// Thread: GUI (the engine's owner thread).
#include "ui/mainwindow/LoginPanelLogic.h"

#include <wx/string.h>

class MsnMessenger;

// What the presenter asks of the form.
class LoginView
{
public:
    virtual ~LoginView() = default;

    // What the user typed and chose (as typed, not trimmed).
    virtual wxString GetAddress() const = 0;
    virtual wxString GetPassword() const = 0;
    // Index in the presence status table.
    virtual int GetStatusIndex() const = 0;

    virtual void LockFields(bool locked) = 0;
    // Texts come translated.
    virtual void ShowButtonText(const wxString& text) = 0;
    virtual void ShowMessage(const wxString& text) = 0;
    // While running, the form calls OnCountdownTick about every second.
    virtual void RunCountdown(bool running) = 0;
    virtual void FocusAddress() = 0;
    virtual void FocusPassword() = 0;
    virtual void FocusButton() = 0;
};

// What the form asks of the page that holds it.
class LoginOwner
{
public:
    virtual ~LoginOwner() = default;
    // Stops a sign-in in progress and shows the page signed out.
    virtual void CancelSignIn() = 0;
};

class LoginPresenter
{
public:
    LoginPresenter(MsnMessenger& engine, LoginView& view, LoginOwner& owner);

    // Fields, button and state line for the engine's state.
    void ShowState();
    void ShowButton();
    // The state line; starts or stops the countdown.
    void ShowMessage();
    // Where the focus goes when the form comes to the front: the address
    // when empty, else the password when empty, else the button.
    void FocusFirstEmpty();

    // The user's gestures.
    void OnActionClicked();
    void OnEnter();
    void OnCountdownTick() { ShowMessage(); }

private:
    loginform::FormState CurrentState() const;
    // An empty address or password takes the focus; false when neither is.
    bool FocusEmptyField(const wxString& address, const wxString& password);

    MsnMessenger& m_engine;
    LoginView& m_view;
    LoginOwner& m_owner;
};
