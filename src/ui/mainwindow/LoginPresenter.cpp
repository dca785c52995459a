/*
 * Drives the sign-in form from the engine's state and from the user's gestures. Each Show* call
 * rebuilds a loginform::FormState from the engine and passes the loginform tables' decisions to
 * the LoginView, while OnEnter and OnActionClicked turn a click or Enter into calls on the engine
 * or the owner. Remembered passwords are read, stored and removed through the SecretStore with
 * replies that arrive later, each wrapped by m_replies.Guard. A lookup counter and the m_reading,
 * m_filledFor and m_knownFor addresses decide whether a late answer may still touch the form.
 * Signing in at start can wait for a pending lookup and then goes through OnEnter like a typed
 * Enter.
 */
#include "ui/mainwindow/LoginPresenter.h"

#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"
#include "settings/GlobalSettings.h"
#include "settings/SecretStore.h"

#include <wx/intl.h>

// Only stores the references. m_secrets may be null, and each keyring call below checks it
// directly or through KeyringOffered first.
LoginPresenter::LoginPresenter(MsnMessenger& engine, LoginView& view, LoginOwner& owner, SecretStore* secrets)
    : m_engine(engine), m_view(view), m_owner(owner), m_secrets(secrets)
{
}

loginform::FormState LoginPresenter::CurrentState() const
{
    // Rebuilt from the engine on every call rather than cached, so each Show* method and each
    // action reads the engine as it is at that moment.
    return loginform::FormState(m_engine.GetState(), m_engine.IsReconnectPending());
}

void LoginPresenter::ShowState()
{
    m_view.LockFields(loginform::FieldsLocked(CurrentState()));
    ShowButton();
    ShowMessage();
}

void LoginPresenter::ShowButton()
{
    m_view.ShowButtonText(wxGetTranslation(loginform::ButtonKey(CurrentState())));
}

void LoginPresenter::ShowMessage()
{
    const loginform::FormState state = CurrentState();
    // The countdown runs exactly while a reconnect is pending. Each tick comes back here through
    // OnCountdownTick and asks the engine again for ReconnectSecondsLeft.
    m_view.RunCountdown(state.reconnecting);
    const wxString line = loginform::StateLine(state, m_engine.GetFailure(), m_engine.ReconnectSecondsLeft());
    // The keyring notice is only a fallback. A state line from the engine, such as a failure or a
    // countdown, wins, and only an empty line is replaced while a lookup is pending.
    m_view.ShowMessage(line.empty() && ReadingKeyring() ? loginform::ReadingKeyringText() : line);
}

bool LoginPresenter::FocusEmptyField(const wxString& address, const wxString& password)
{
    switch (loginform::NextStep(address, password)) {
    case loginform::Step::FocusAddress:
        m_view.FocusAddress();
        return true;
    case loginform::Step::FocusPassword:
        m_view.FocusPassword();
        return true;
    case loginform::Step::SignIn:
        break;
    }
    return false;
}

void LoginPresenter::FocusFirstEmpty()
{
    if (!FocusEmptyField(m_view.GetAddress(), m_view.GetPassword()))
        m_view.FocusButton();
}

void LoginPresenter::OnSignInFailed()
{
    ShowState();
    // A refused password moves the focus straight to the password field, with its text selected so
    // typing replaces it, even when the address is empty. Any other failure sends the focus to the
    // first empty field, or to the button.
    if (m_engine.GetFailure().kind == SignInFailure::WrongPassword)
        m_view.FocusPassword();
    else
        FocusFirstEmpty();
}

void LoginPresenter::OnActionClicked()
{
    // The table picks the action from the current state. Both cancel paths call ShowState at once
    // because the engine's state has just changed.
    switch (loginform::ButtonAction(CurrentState())) {
    case loginform::Action::CancelSignIn:
        m_owner.CancelSignIn();
        ShowState();
        break;
    case loginform::Action::CancelReconnect:
        m_engine.CancelReconnect();
        ShowState();
        break;
    case loginform::Action::SignIn:
        OnEnter();
        break;
    }
}

void LoginPresenter::OnEnter()
{
    // A second Enter while connecting does not start over; one while a
    // reconnect waits signs in at once with what the form holds.
    if (!loginform::EnterSignsIn(CurrentState()))
        return;
    // Both fields are read once, so the empty-field check and the sign-in use the same values.
    const wxString address = m_view.GetAddress();
    const wxString password = m_view.GetPassword();
    if (FocusEmptyField(address, password)) {
        // Said as well as shown: the old state line (a failure) goes.
        m_view.ShowMessage(loginform::EmptyFieldMessage(loginform::NextStep(address, password)));
        return;
    }
    // Runs after the empty-field check, so an empty address or password is reported before a
    // refused server field.
    if (!TakeServerFields())
        return;
    // The form's status index is mapped to the engine's presence code. ShowState afterwards locks
    // the fields and relabels the button for the new state.
    m_engine.SignIn(address, password, PresenceStatus::GetCode(m_view.GetStatusIndex()));
    ShowState();
}

bool LoginPresenter::TakeServerFields()
{
    // Only what the user changed is checked and stored: the settings may
    // have changed meanwhile (Options, the command line).
    const serverfields::Values values = m_view.GetServerValues();
    // When the values are unchanged from what was shown, nothing is validated or written. Settings
    // changed elsewhere in the meantime are therefore not overwritten with stale values.
    if (values.server == m_shownServer.server && values.passportUrl == m_shownServer.passportUrl)
        return true;
    const serverfields::Field bad = serverfields::FirstBadField(values, false);
    if (bad != serverfields::Field::None) {
        m_view.OpenServerFields(bad);
        m_view.ShowMessage(serverfields::ProblemMessage(bad, values));
        return false;
    }
    if (GlobalSettings* settings = GlobalSettings::Get())
        serverfields::SaveServer(*settings, values);
    // The stored values become the baseline, so a later sign-in with the same values skips the
    // check.
    m_shownServer = values;
    return true;
}

void LoginPresenter::ShowServerFields(bool openWhenUnset)
{
    const GlobalSettings* settings = GlobalSettings::Get();
    if (!settings)
        return;
    // Reloading resets the baseline that TakeServerFields compares against.
    m_shownServer = serverfields::Load(*settings);
    m_view.ShowServerValues(m_shownServer);
    if (openWhenUnset && serverfields::OpenAtFirst(*settings))
        m_view.OpenServerFields(serverfields::Field::None);
}

bool LoginPresenter::KeyringOffered() const
{
    return m_secrets && m_secrets->GetAvailability() != SecretStore::Availability::NoAnswer;
}

void LoginPresenter::ShowRememberStates()
{
    if (!KeyringOffered()) {
        m_view.ShowRememberChoices(false, false);
        // Both boxes are unticked and disabled. The tooltip gives the store's own reason, or a
        // generic one when no store was given.
        m_view.EnableRememberChoices(false, false, m_secrets ? m_secrets->UnavailableReason()
                                                             : loginform::NoKeyringReason());
        return;
    }
    // Signing in at start needs the remembered password.
    m_view.EnableRememberChoices(true, m_view.GetRememberPassword(), wxString());
}

void LoginPresenter::ShowRemembered()
{
    const wxString address = m_view.GetAddress();
    // Bumping the counter invalidates any lookup still in flight, because its callback compares
    // its captured number with m_lookups. For example, address A is asked as lookup 3 and then B
    // as lookup 4; A's late answer carries 3 and is dropped.
    ++m_lookups;
    m_reading.clear();
    m_rememberChosen = false;
    m_view.ShowRememberChoices(false, false);
    // With no store or an empty address nothing is asked. m_reading then stays empty and no
    // keyring notice is shown.
    if (m_secrets && !address.empty()) {
        m_reading = address;
        const unsigned lookup = m_lookups;
        // The password as it is now is captured, so the answer cannot overwrite text typed while
        // waiting.
        const wxString typedBefore = m_view.GetPassword();
        m_secrets->Lookup(SecretKind::AccountPassword, address,
                          m_replies.Guard([this, lookup, address, typedBefore](const SecretAnswer& answer) {
                              if (lookup == m_lookups)
                                  RememberedAnswered(address, typedBefore, answer);
                          }));
    }
    ShowRememberStates();
    ShowMessage();
}

void LoginPresenter::RememberedAnswered(const wxString& address, const wxString& typedBefore,
                                        const SecretAnswer& answer)
{
    // Only the newest lookup reaches this point, so the read is over whatever the answer says.
    m_reading.clear();
    // Only for the address still chosen, and never over what was typed
    // meanwhile.
    const bool formUnchanged = m_view.GetAddress() == address && m_view.GetPassword() == typedBefore;
    const bool found = answer.outcome == SecretAnswer::Outcome::Done;
    // An answer that arrives after the form changed still ends the read, but it neither fills the
    // password nor marks the address as known.
    if (formUnchanged && answer.KeyringAnswered()) {
        m_knownFor = address;
        // Boxes the user set meanwhile stay as set; unticked, the password
        // is forgotten, not filled in.
        if (found && (!m_rememberChosen || m_view.GetRememberPassword())) {
            m_view.SetPassword(answer.secret);
            m_filledFor = address;
        }
        if (!m_rememberChosen) {
            const GlobalSettings* settings = GlobalSettings::Get();
            // "Sign me in at start" is shown ticked only when a password was found and the
            // settings name this very address.
            m_view.ShowRememberChoices(found, found && settings && settings->GetSignInAtStart() == address);
        }
    }
    ShowRememberStates();
    ShowMessage();
    // A start-up sign-in deferred by SignInAtStart resumes here once. If the form changed while
    // waiting, it is dropped rather than retried.
    if (m_signInAtStartWaiting) {
        m_signInAtStartWaiting = false;
        if (formUnchanged)
            SignInAtStartNow();
    }
}

void LoginPresenter::OnAddressEdited()
{
    const wxString address = m_view.GetAddress();
    // Coming back to the address just filled in, or to the one being read, does nothing. A focus
    // loss without a real change therefore neither clears the password nor restarts the lookup.
    if (address == m_filledFor || address == m_reading)
        return;
    if (!m_filledFor.empty()) {
        // The password belonged to the address that was there.
        m_view.SetPassword(wxString());
        m_filledFor.clear();
    }
    // A start-up sign-in waiting on the old address no longer applies.
    m_signInAtStartWaiting = false;
    ShowRemembered();
}

void LoginPresenter::OnRememberToggled()
{
    const wxString address = m_view.GetAddress();
    if (!m_view.GetRememberPassword()) {
        if (m_secrets && !address.empty())
            m_secrets->Remove(SecretKind::AccountPassword, address,
                              m_replies.Guard([this](const SecretAnswer&) { ShowRememberStates(); }));
        GlobalSettings* settings = GlobalSettings::Get();
        if (settings && !address.empty() && settings->GetSignInAtStart() == address)
            settings->SetSignInAtStart(wxString());
        m_view.ShowRememberChoices(false, false);
        m_filledFor.clear();
    }
    // The user said it: that holds whatever a late answer of the keyring says.
    m_knownFor = address;
    // From now on RememberedAnswered leaves both boxes as they are, and fills the password only
    // while Remember stays ticked.
    m_rememberChosen = true;
    ShowRememberStates();
}

void LoginPresenter::OnSignInAtStartToggled()
{
    GlobalSettings* settings = GlobalSettings::Get();
    const wxString address = m_view.GetAddress();
    // This only ever clears the setting, and only when it names this address. Ticking stores
    // nothing here, because OnSignedIn writes the address once the sign-in succeeds.
    if (!m_view.GetSignInAtStart() && settings && !address.empty() && settings->GetSignInAtStart() == address)
        settings->SetSignInAtStart(wxString());
}

void LoginPresenter::OnSignedIn()
{
    if (!KeyringOffered())
        return;
    // The secret is keyed by the engine's account rather than by the form's field.
    const wxString address = m_engine.GetAccount();
    if (address.empty())
        return;
    const bool remember = m_view.GetRememberPassword();
    if (remember) {
        m_secrets->Store(SecretKind::AccountPassword, address, m_view.GetPassword(),
                         m_replies.Guard([this, address](const SecretAnswer& answer) {
                             // m_filledFor is set only while the form still shows this address, so
                             // OnAddressEdited then leaves the password alone for it.
                             if (answer.KeyringAnswered() && m_view.GetAddress() == address)
                                 m_filledFor = address;
                             ShowRememberStates();
                         }));
    } else if (m_knownFor == address) {
        // Unticked while its state was known; an answer still to come
        // decides nothing here.
        m_secrets->Remove(SecretKind::AccountPassword, address,
                          m_replies.Guard([this](const SecretAnswer&) { ShowRememberStates(); }));
    }
    if (GlobalSettings* settings = GlobalSettings::Get()) {
        // "Sign in at start" is recorded only with Remember ticked. Otherwise it is cleared, but
        // only when this address's state is known and it is the address stored.
        if (remember && m_view.GetSignInAtStart())
            settings->SetSignInAtStart(address);
        else if (m_knownFor == address && settings->GetSignInAtStart() == address)
            settings->SetSignInAtStart(wxString());
    }
}

bool LoginPresenter::SignInAtStart()
{
    const GlobalSettings* settings = GlobalSettings::Get();
    const wxString address = m_view.GetAddress();
    if (!settings || address.empty() || settings->GetSignInAtStart() != address)
        return false;
    // A lookup of this very address is still pending. The flag makes RememberedAnswered call
    // SignInAtStartNow when the answer arrives, so this call returns false.
    if (m_reading == address) {
        m_signInAtStartWaiting = true;
        return false;
    }
    return SignInAtStartNow();
}

bool LoginPresenter::SignInAtStartNow()
{
    const GlobalSettings* settings = GlobalSettings::Get();
    const wxString address = m_view.GetAddress();
    // Every condition must hold: the setting names this address, its password was filled from the
    // keyring, the box is still ticked, and a password is present.
    if (!settings || address.empty() || settings->GetSignInAtStart() != address || m_filledFor != address
        || !m_view.GetSignInAtStart() || m_view.GetPassword().empty())
        return false;
    OnEnter();
    // OnEnter may stop short on an empty field, refused server fields, or a state in which Enter
    // does not sign in. Only an engine now in Connecting counts as signed in.
    return m_engine.GetState() == MsnMessenger::State::Connecting;
}
