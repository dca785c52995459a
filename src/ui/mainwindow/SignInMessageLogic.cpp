#include "ui/mainwindow/SignInMessageLogic.h"

#include <wx/intl.h>

wxString SignInMessage(const SignInFailureInfo& failure)
{
    switch (failure.kind) {
    case SignInFailure::None:
        return wxString();
    case SignInFailure::WrongPassword:
        return _("The address or the password is wrong.");
    case SignInFailure::ServerUnreachable:
        // TRANSLATORS: %s is the server as HOST:PORT.
        return wxString::Format(_("The server %s cannot be reached."), failure.where);
    case SignInFailure::PassportUnreachable:
        return _("The Passport server cannot be reached.");
    case SignInFailure::ConnectionBroken:
        return _("The connection was lost.");
    case SignInFailure::SignedInElsewhere:
        return _("You signed in from another place.");
    case SignInFailure::ServerGoingDown:
        return _("The server is going down.");
    case SignInFailure::AddressInUse:
        // TRANSLATORS: %s is the account address.
        return wxString::Format(_("%s is already signed in on another page."), failure.where);
    }
    return wxString();
}

wxString SignInDetails(const SignInFailureInfo& failure)
{
    const bool unreachable =
        failure.kind == SignInFailure::ServerUnreachable || failure.kind == SignInFailure::PassportUnreachable;
    if (!unreachable || failure.reason.empty())
        return wxString();
    // TRANSLATORS: %s is the system's or the transfer library's own text
    // (e.g. "Connection refused"), shown as it came.
    return wxString::Format(_("Details: %s"), failure.reason);
}
