#include "ui/mainwindow/LoginPanelLogic.h"

#include "engine/MsnMessenger.h"
#include "ui/mainwindow/SignInMessageLogic.h"

#include <wx/intl.h>

namespace loginform {

wxString MessageKey(const FormState& state)
{
    if (state.reconnecting)
        return MsnMessenger::ReconnectingText();
    switch (state.engine) {
    case MsnMessenger::State::Connecting:
    case MsnMessenger::State::ConnectFailed:
    case MsnMessenger::State::ConnectionBroken:
    case MsnMessenger::State::LoginFailed:
        return MsnMessenger::StateText(state.engine);
    default:
        return wxString();
    }
}

wxString MessageText(const FormState& state, int secondsLeft)
{
    const wxString key = MessageKey(state);
    if (key.empty())
        return wxString();
    if (state.reconnecting)
        return wxString::Format(wxGetTranslation(key), secondsLeft);
    return wxGetTranslation(key);
}

wxString StateLine(const FormState& state, const SignInFailureInfo& failure, int secondsLeft)
{
    const wxString text = MessageText(state, secondsLeft);
    const bool afterFailure = state.engine == MsnMessenger::State::ConnectFailed
        || state.engine == MsnMessenger::State::ConnectionBroken || state.engine == MsnMessenger::State::LoginFailed;
    const wxString sentence = afterFailure ? SignInMessage(failure) : wxString();
    if (sentence.empty())
        return text;
    if (!state.reconnecting)
        return sentence;
    if (failure.kind == SignInFailure::ConnectionBroken)
        return text;
    return sentence + wxT(" ") + text;
}

bool FieldsLocked(const FormState& state)
{
    return state.reconnecting || state.engine == MsnMessenger::State::Connecting;
}

Action ButtonAction(const FormState& state)
{
    if (state.reconnecting)
        return Action::CancelReconnect;
    if (state.engine == MsnMessenger::State::Connecting)
        return Action::CancelSignIn;
    return Action::SignIn;
}

bool ButtonCancels(const FormState& state)
{
    return ButtonAction(state) != Action::SignIn;
}

wxString ButtonKey(const FormState& state)
{
    return ButtonCancels(state) ? wxTRANSLATE("Cancel") : wxTRANSLATE("Sign In");
}

bool EnterSignsIn(const FormState& state)
{
    return ButtonAction(state) != Action::CancelSignIn;
}

Step NextStep(const wxString& address, const wxString& password)
{
    if (address.empty())
        return Step::FocusAddress;
    if (password.empty())
        return Step::FocusPassword;
    return Step::SignIn;
}

} // namespace loginform
