#include "net/PassportLogin.h"

#include "net/CurlSupport.h"
#include "util/UrlCoding.h"

#include <curl/curl.h>

#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxHeaderBytes = 64 * 1024;

struct HeaderState
{
    wxString ticket;
    size_t headerBytes = 0;
};

size_t OnHeaderLine(char* data, size_t size, size_t count, void* target)
{
    auto* state = static_cast<HeaderState*>(target);
    const size_t length = size * count;
    state->headerBytes += length;
    if (state->headerBytes > kMaxHeaderBytes)
        return 0;  // aborts the request
    const wxString ticket = PassportTicketFromHeader(data, length);
    // The last matching header of the response wins.
    if (!ticket.empty())
        state->ticket = ticket;
    return length;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

// The challenge goes into a request header: a line break in it (the
// command layer URL-decodes parameters) would add headers of the server's
// choosing.
bool IsHeaderSafe(const wxString& text)
{
    for (wxUniChar c : text) {
        const wxUint32 value = c.GetValue();
        if (value < 0x20 || value == 0x7f)
            return false;
    }
    return true;
}

} // namespace

wxString PassportTicketFromHeader(const char* data, size_t length)
{
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (!StartsWithNoCase(line, "Authentication-Info"))
        return wxString();
    const size_t marker = line.find("from-PP=");
    if (marker == std::string::npos)
        return wxString();
    const size_t open = line.find('\'', marker);
    if (open == std::string::npos)
        return wxString();
    const size_t close = line.find('\'', open + 1);
    const std::string ticket = line.substr(open + 1, close == std::string::npos
                                                          ? std::string::npos
                                                          : close - open - 1);
    // One character per byte, as the header arrived.
    return wxString(ticket.data(), wxConvISO8859_1, ticket.size());
}

wxString PassportLogin(const wxString& challenge, const wxString& account,
                       const wxString& password, const PassportOptions& opts)
{
    // Credentials go only to an https login server, and only with a
    // challenge that cannot break the request apart.
    if (!opts.url.Lower().StartsWith("https://") || !IsHeaderSafe(challenge))
        return wxString();
    if (opts.stop && opts.stop->load())
        return wxString();

    EnsureCurlInitialised();
    CURL* curl = curl_easy_init();
    if (!curl)
        return wxString();

    const std::string url = ToAsciiForCurl(opts.url);
    const std::string caFile(opts.caFile.utf8_str());
    // Account and password are URL-encoded, so ',' and '=' in them cannot be
    // read as further fields of the header.
    const std::string authorization = std::string("Authorization: Passport1.4 OrgVerb=GET,"
                                                  "OrgURL=http%3A%2F%2Fmessenger%2Emsn%2Ecom,sign-in=")
        + std::string(UrlEncode(account).utf8_str()) + ",pwd=" + std::string(UrlEncode(password).utf8_str())
        + "," + std::string(challenge.utf8_str());
    curl_slist* headers = curl_slist_append(nullptr, authorization.c_str());

    HeaderState state;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, opts.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    if (opts.proxy.enabled) {
        const std::string proxyHost = ToAsciiForCurl(opts.proxy.host);
        const std::string proxyUser(opts.proxy.user.utf8_str());
        const std::string proxyPassword(opts.proxy.password.utf8_str());
        curl_easy_setopt(curl, CURLOPT_PROXY, proxyHost.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(opts.proxy.port));
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
        // Only the login server's own headers may carry a ticket.
        curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlDiscardWrite);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CurlAbortWhenStopped);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(opts.stop));

    // Success is judged by the ticket alone: a transfer error after the
    // headers does not undo a login the server confirmed.
    curl_easy_perform(curl);

    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // After a sign-out the caller has no use for a ticket.
    if (opts.stop && opts.stop->load())
        return wxString();
    return state.ticket;
}
