/*
 * Splits "host:port" at the first colon; the default port stays unless text follows the colon.
 */
#include "commands/ServerAddress.h"

#include "util/TextHelpers.h"

ServerAddress ParseServerAddress(const wxString& hostAndPort)
{
    ServerAddress address;
    const size_t colon = hostAndPort.find(':');
    if (colon == wxString::npos) {
        address.host = hostAndPort;
        return address;
    }
    address.host = hostAndPort.substr(0, colon);
    const wxString portText = hostAndPort.substr(colon + 1);
    if (portText.empty())
        return address;
    const long long port = ParseLeadingInteger(portText);
    // "h:70000" and "h:-1" both give port 0, while "h:" keeps 1863.
    address.port = port >= 0 && port <= 65535 ? int(port) : 0;
    return address;
}
