#pragma once
// Server addresses as the user writes them in the settings: "host",
// "host:port", or "[v6-address]:port".
#include <wx/string.h>

struct HostPort
{
    wxString host; // empty when the text did not name a usable server
    int port = 0;
};

// Parses text after trimming blanks. Without a port the default port is
// used. Empty text, a host with blanks, or a port that is not a decimal
// number in 1..65535 yields an empty host. A bare IPv6 address (more than
// one colon, no brackets) is taken whole as the host.
HostPort ParseHostPort(const wxString& text, int defaultPort);

// True for "https://" followed by at least one more character, in any case.
bool IsHttpsUrl(const wxString& url);
