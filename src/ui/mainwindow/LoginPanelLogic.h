#pragma once
// What the sign-in form shows and does for each engine state, apart from
// the form itself so it can be checked without a window.
//
// Texts are returned as catalog keys; the form translates them when it
// shows them, so a language change shows the same state in the new
// language.
#include <wx/string.h>

#include "engine/MsnMessenger.h"

namespace loginform {

// The state line under the status choice: "Connecting..." while
// connecting, the reason after a failure, nothing otherwise.
wxString MessageKey(MsnMessenger::State engineState);

// The address, password and status fields are locked while connecting.
bool FieldsLocked(MsnMessenger::State engineState);

// "Cancel" while connecting, "Sign In" in every other state.
wxString ButtonKey(MsnMessenger::State engineState);

// Whether the action button cancels a sign-in in progress.
bool ButtonCancels(MsnMessenger::State engineState);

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

} // namespace loginform
