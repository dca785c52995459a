/*
 * Pulls the session id, the gateway host and the close flag out of a raw response header block.
 * ParseGatewayHeaders looks up each marker with ValueAfter, which returns the text after the first
 * occurrence of that marker up to the next ";" or line end, trimmed of spaces and tabs. A value is
 * kept only when its checker accepts it; otherwise the field stays empty.
 */
#include "net/GatewayResponse.h"

namespace {

constexpr size_t kMaxHostLength = 253;
constexpr size_t kMaxSessionIdLength = 256;

std::string ValueAfter(const std::string& text, const char* marker)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + std::char_traits<char>::length(marker);
    const size_t end = text.find_first_of(";\r\n", start);
    // For " 12.34 ;GW-IP=..." after "SessionID=", the slice is " 12.34 " and the trim below makes
    // it "12.34"; a value of only blanks gives an empty string.
    std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = value.find_last_not_of(" \t");
    return value.substr(first, last - first + 1);
}

bool IsPlainHost(const std::string& host)
{
    if (host.empty() || host.size() > kMaxHostLength)
        return false;
    for (unsigned char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool IsPrintableToken(const std::string& value)
{
    if (value.empty() || value.size() > kMaxSessionIdLength)
        return false;
    for (unsigned char c : value) {
        // Rejects space, control bytes, DEL and every byte with the high bit set, so only
        // printable ASCII without blanks passes.
        if (c <= 0x20 || c >= 0x7f)
            return false;
    }
    return true;
}

} // namespace

GatewayHeaderFields ParseGatewayHeaders(const std::string& headerBytes)
{
    GatewayHeaderFields fields;
    const std::string sessionId = ValueAfter(headerBytes, "SessionID=");
    if (IsPrintableToken(sessionId))
        fields.sessionId = wxString::FromAscii(sessionId.c_str());
    const std::string host = ValueAfter(headerBytes, "GW-IP=");
    if (IsPlainHost(host))
        fields.gatewayHost = wxString::FromAscii(host.c_str());
    // Exact and case-sensitive after trimming: "Close" or "close-now" leave the flag false.
    fields.sessionClosed = ValueAfter(headerBytes, "Session=") == "close";
    return fields;
}
