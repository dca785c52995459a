#pragma once
// The HTTP proxy of connection type 2, used by the gateway requests and the
// Passport request alike.
#include <wx/string.h>

struct HttpProxy
{
    bool enabled = false;
    wxString host;
    int port = 0;
    wxString user;
    wxString password;
};
