#pragma once
// What the sign-in form shows and does for each engine state, apart from
// the form itself so it can be checked without a window.
//
// Texts are returned as catalog keys; the form translates them when it
// shows them, so a language change shows the same state in the new
// language.
#include <wx/string.h>

#include <functional>

#include "engine/MsnMessenger.h"
#include "engine/SignInFailure.h"

namespace loginform {

// What the form reflects: the engine's state and whether the engine waits
// to sign in again by itself after a broken connection.
struct FormState
{
    // Implicit: a plain engine state is a form without a reconnect wait.
    FormState(MsnMessenger::State engineState, bool waitingToReconnect = false)
        : engine(engineState), reconnecting(waitingToReconnect)
    {
    }
    MsnMessenger::State engine;
    bool reconnecting;
};

// The state line under the status choice: the reconnect countdown while
// waiting ("%d" takes the seconds), "Connecting..." while connecting, the
// reason after a failure, nothing otherwise.
wxString MessageKey(const FormState& state);
// The state line translated, with the seconds left of a reconnect wait.
wxString MessageText(const FormState& state, int secondsLeft);
// The state line as the form shows it: after a failure the sentence that
// says which one it was (SignInMessageLogic.h), followed while waiting to
// reconnect by the countdown (alone after a plain broken connection);
// otherwise MessageText.
wxString StateLine(const FormState& state, const SignInFailureInfo& failure, int secondsLeft);

// The address, password and status fields are locked while connecting and
// while waiting to reconnect (the engine signs in again with the address,
// password and status it was given).
bool FieldsLocked(const FormState& state);

// What the action button does: sign in, cancel a sign-in in progress, or
// stop waiting to reconnect (the form then shows the failure that started
// the wait, with "Sign In" and open fields).
enum class Action
{
    SignIn,
    CancelSignIn,
    CancelReconnect,
};
Action ButtonAction(const FormState& state);
// "Cancel" unless the button signs in.
wxString ButtonKey(const FormState& state);
bool ButtonCancels(const FormState& state);

// Whether Enter signs in with the typed values: not while a sign-in is in
// progress (a second Enter does not start over); while waiting to
// reconnect it does, ending the wait.
bool EnterSignsIn(const FormState& state);

// Where the keyboard goes when the form comes to the front, and what a
// sign-in request does with the typed values: an empty address or
// password takes the focus there instead of signing in.
enum class Step
{
    FocusAddress,
    FocusPassword,
    SignIn, // also "focus the button" when the form is merely shown
};
Step NextStep(const wxString& address, const wxString& password);
// What the state line says when Enter found an empty field (translated;
// empty for SignIn).
wxString EmptyFieldMessage(Step step);
// The state line broken into lines of at most `width` pixels as
// `measure` counts them: at blanks (which become the line breaks), and
// between the characters of scripts written without blanks (Chinese). A
// word wider than the line stays whole on its own line.
wxString WrapText(const wxString& text, int width, const std::function<int(const wxString&)>& measure);

// The boxes' tooltip when no keyring was offered at all.
wxString NoKeyringReason();
// The state line while the remembered password is being read (translated).
wxString ReadingKeyringText();

} // namespace loginform
