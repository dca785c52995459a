#pragma once
// "host:port" as carried by XFR and RNG.

#include <wx/string.h>

constexpr int kDefaultServerPort = 1863;

struct ServerAddress
{
    wxString host;
    int port = kDefaultServerPort;
};

// Host = text before the first ':'; port = the integer after it, read the
// way atoi reads. Without a ':' (or with nothing after it) the port is
// kDefaultServerPort. Ports outside 0..65535 come back as 0, which no
// connect attempt accepts.
ServerAddress ParseServerAddress(const wxString& hostAndPort);
