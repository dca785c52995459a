#pragma once
// Why an account is not (or no longer) signed in, with what the user needs
// to hear about it. The engine keeps the last one (MsnMessenger::GetFailure)
// and each failure event carries it (MsnEvent::GetFailure); the views turn
// it into a sentence.
#include <wx/string.h>

enum class SignInFailure {
    None,
    // The Passport server refused the address or the password.
    WrongPassword,
    // The notification server could not be reached: `where` is HOST:PORT,
    // `reason` the system's words.
    ServerUnreachable,
    // The Passport server gave no answer about the password: `reason` says
    // why (time-out, TLS failure, HTTP status, proxy refusal ...).
    PassportUnreachable,
    // A connection that was up broke.
    ConnectionBroken,
    // The server ended the session: the account signed in at another place.
    SignedInElsewhere,
    // The server ended the session because it is going down.
    ServerGoingDown,
    // Another page of this program is signed in (or signing in) with the
    // address: `where` is the address.
    AddressInUse,
};

struct SignInFailureInfo
{
    SignInFailure kind = SignInFailure::None;
    wxString where;
    wxString reason;
};
