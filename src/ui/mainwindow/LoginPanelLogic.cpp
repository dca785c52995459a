#include "ui/mainwindow/LoginPanelLogic.h"

#include "engine/MsnMessenger.h"

#include <wx/intl.h>

namespace loginform {

wxString MessageKey(int engineState)
{
    switch (engineState) {
    case MsnMessenger::StateConnecting:
        return wxTRANSLATE("Connecting...");
    case MsnMessenger::StateConnectFailed:
        return wxTRANSLATE("Can not connect to MSN server");
    case MsnMessenger::StateConnectionBroken:
        return wxTRANSLATE("Connection is broken");
    case MsnMessenger::StateLoginFailed:
        return wxTRANSLATE("Can not login MSN server");
    default:
        return wxString();
    }
}

bool FieldsLocked(int engineState)
{
    return engineState == MsnMessenger::StateConnecting;
}

bool ButtonCancels(int engineState)
{
    return engineState == MsnMessenger::StateConnecting;
}

wxString ButtonKey(int engineState)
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
