#include "ui/mainwindow/LoginPanelLogic.h"

#include "engine/MsnMessenger.h"

#include <wx/intl.h>

namespace loginform {

wxString MessageKey(MsnMessenger::State engineState)
{
    switch (engineState) {
    case MsnMessenger::State::Connecting:
    case MsnMessenger::State::ConnectFailed:
    case MsnMessenger::State::ConnectionBroken:
    case MsnMessenger::State::LoginFailed:
        return MsnMessenger::StateText(engineState);
    default:
        return wxString();
    }
}

bool FieldsLocked(MsnMessenger::State engineState)
{
    return engineState == MsnMessenger::State::Connecting;
}

bool ButtonCancels(MsnMessenger::State engineState)
{
    return engineState == MsnMessenger::State::Connecting;
}

wxString ButtonKey(MsnMessenger::State engineState)
{
    return ButtonCancels(engineState) ? wxTRANSLATE("Cancel") : wxTRANSLATE("Sign In");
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
