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
        if (failure.reason.empty())
            // TRANSLATORS: %s is the server as HOST:PORT.
            return wxString::Format(_("The server %s cannot be reached."), failure.where);
        // TRANSLATORS: the first %s is the server as HOST:PORT, the second
        // the system's reason (e.g. "Connection refused").
        return wxString::Format(_("The server %s cannot be reached: %s."), failure.where, failure.reason);
    case SignInFailure::PassportUnreachable:
        if (failure.reason.empty())
            return _("The Passport server cannot be reached.");
        // TRANSLATORS: %s is the system's reason (e.g. "HTTP 503").
        return wxString::Format(_("The Passport server cannot be reached: %s."), failure.reason);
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
