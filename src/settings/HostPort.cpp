/*
 * Turns server text from the settings into a host and port, and tells whether a URL uses https.
 * ParseHostPort trims the text, splits off a bracketed IPv6 host or the port after a single colon,
 * checks that port with ParsePort, and returns an empty HostPort on any failure.
 */
#include "settings/HostPort.h"

namespace {

bool ParsePort(const wxString& text, int& port)
{
    // At most five digits keeps the sum small; "65536" still passes this check and is refused by
    // the range check below.
    if (text.empty() || text.length() > 5)
        return false;
    long value = 0;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c.GetValue() - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

bool HasBlank(const wxString& text)
{
    for (wxUniChar c : text)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            return true;
    return false;
}

} // namespace

HostPort ParseHostPort(const wxString& rawText, int defaultPort)
{
    wxString text = rawText;
    text.Trim(true).Trim(false);

    HostPort result;
    wxString host = text;
    int port = defaultPort;

    if (text.StartsWith("[")) {
        const size_t close = text.find(']');
        if (close == wxString::npos)
            return HostPort();
        host = text.Mid(1, close - 1);
        const wxString rest = text.Mid(close + 1);
        if (!rest.empty() && (!rest.StartsWith(":") || !ParsePort(rest.Mid(1), port)))
            return HostPort();
    } else if (text.Freq(':') == 1) {
        const size_t colon = text.find(':');
        host = text.Left(colon);
        if (!ParsePort(text.Mid(colon + 1), port))
            return HostPort();
    }

    if (host.empty() || HasBlank(host))
        return HostPort();
    result.host = host;
    result.port = port;
    return result;
}

bool IsHttpsUrl(const wxString& url)
{
    return url.length() > 8 && url.Left(8).Lower() == "https://";
}
