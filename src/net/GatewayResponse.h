#pragma once
// The two values a gateway response carries in its headers, typically as
// "X-MSN-Messenger: SessionID=12.34; GW-IP=10.0.0.1". Each is looked for
// anywhere in the header block and runs to the next ";" or line end.
#include <wx/string.h>

#include <string>

struct GatewayHeaderFields
{
    // Empty when the response did not carry a usable value: the caller
    // then keeps the one it had.
    wxString sessionId;
    wxString gatewayHost;
    // "Session=close": the server ended the session; this response is its
    // last.
    bool sessionClosed = false;
};

// A "GW-IP" value is used only when it is a plain host name or address
// (letters, digits, '.', '-'); anything else could redirect the request
// path or credentials, and is ignored. Session ids are limited in length.
GatewayHeaderFields ParseGatewayHeaders(const std::string& headerBytes);
