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
#include "settings/SecretStore.h"
#include "ui/options/ServerFieldsLogic.h"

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
    // Puts the focus in the password field, its text selected.
    virtual void FocusPassword() = 0;
    virtual void FocusButton() = 0;

    // "Remember my password" and "Sign me in at start".
    virtual bool GetRememberPassword() const = 0;
    virtual bool GetSignInAtStart() const = 0;
    virtual void ShowRememberChoices(bool rememberPassword, bool signInAtStart) = 0;
    // `reason` (translated) is the boxes' tooltip while they are disabled.
    virtual void EnableRememberChoices(bool rememberPassword, bool signInAtStart, const wxString& reason) = 0;
    virtual void SetPassword(const wxString& password) = 0;

    // The server fields under the form's expander.
    virtual serverfields::Values GetServerValues() const = 0;
    virtual void ShowServerValues(const serverfields::Values& values) = 0;
    // Opens the expander; with a field, puts the focus there.
    virtual void OpenServerFields(serverfields::Field focus) = 0;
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
    // `secrets`: where passwords are remembered, or null for nowhere (not
    // owned).
    LoginPresenter(MsnMessenger& engine, LoginView& view, LoginOwner& owner, SecretStore* secrets = nullptr);

    // Fields, button and state line for the engine's state.
    void ShowState();
    void ShowButton();
    // The state line; starts or stops the countdown.
    void ShowMessage();
    // Where the focus goes when the form comes to the front: the address
    // when empty, else the password when empty, else the button.
    void FocusFirstEmpty();
    // A sign-in failed: the state shown, and a refused password selected
    // in its field to be typed again.
    void OnSignInFailed();

    // The user's gestures.
    void OnActionClicked();
    void OnEnter();
    void OnCountdownTick() { ShowMessage(); }

    // The server fields from the settings; with `openWhenUnset` (the form
    // is new) they open when no server was ever set (a first start).
    void ShowServerFields(bool openWhenUnset);
    // For the address in the form: its remembered password is asked of
    // the keyring (the state line says so meanwhile) and filled in when
    // the answer comes, unless the password was typed or the address
    // changed in between; the boxes show whether it is remembered, and are
    // disabled, with the reason, where no keyring answers.
    void ShowRemembered();
    // The address field lost the focus: a remembered password of the new
    // address is asked for; one filled in for another address goes.
    void OnAddressEdited();
    // Unticking "Remember my password" forgets the stored one (in the
    // background) and "Sign me in at start" with it.
    void OnRememberToggled();
    void OnSignInAtStartToggled();
    // The account is signed in: the password is remembered or forgotten as
    // ticked (in the background), and "Sign me in at start" stored.
    void OnSignedIn();
    // At start: signs in when the form's account is the one to sign in at
    // start and its password is remembered; when the keyring has not
    // answered yet, that happens once it does. Returns whether it signed
    // in now.
    bool SignInAtStart();
    // Whether a remembered password is being read.
    bool ReadingKeyring() const { return !m_reading.empty(); }

private:
    loginform::FormState CurrentState() const;
    // An empty address or password takes the focus; false when neither is.
    bool FocusEmptyField(const wxString& address, const wxString& password);

    // Whether remembering may be offered: a keyring is there and did not
    // say no at its latest answer.
    bool KeyringOffered() const;
    void ShowRememberStates();
    void RememberedAnswered(const wxString& address, const wxString& typedBefore, const SecretAnswer& answer);
    bool SignInAtStartNow();
    // Checks the server fields and stores them for this sign-in; false
    // (with the reason shown and the field in front) when one is refused.
    bool TakeServerFields();

    MsnMessenger& m_engine;
    LoginView& m_view;
    LoginOwner& m_owner;
    SecretStore* m_secrets;
    // The server fields as last shown or stored.
    serverfields::Values m_shownServer;
    // The address whose remembered password the form holds, if any.
    wxString m_filledFor;
    // The address whose remembered password is being read, if any; only
    // the answer of the latest request counts.
    wxString m_reading;
    unsigned m_lookups = 0;
    // The address whose remembered state the keyring told (or the user
    // chose): only then does an unticked box forget a stored password.
    wxString m_knownFor;
    // The user set "Remember my password" since the form's address was
    // last asked for.
    bool m_rememberChosen = false;
    // Signing in at start waits for the keyring's answer.
    bool m_signInAtStartWaiting = false;
    SecretReplies m_replies;
};
