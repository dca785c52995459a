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

namespace {

PassportResult Failure(PassportFailure kind, const wxString& reason)
{
    PassportResult result;
    result.failure = kind;
    result.reason = reason;
    return result;
}

// The kind of a transfer that ended with `code` and no ticket, and the
// words that say why: libcurl's message for the request when it wrote one,
// else its text for the code, else the server's status.
PassportResult Classify(CURLcode code, long status, long connectStatus, const char* message)
{
    const wxString reason = message[0] ? wxString::FromUTF8(message)
        : code != CURLE_OK              ? wxString::FromUTF8(curl_easy_strerror(code))
                                        : wxString::Format(wxT("HTTP %ld"), status);
    if (connectStatus == 407 || status == 407)
        return Failure(PassportFailure::ProxyRefused, reason);
    switch (code) {
    case CURLE_OK:
        break;
    case CURLE_OPERATION_TIMEDOUT:
        return Failure(PassportFailure::TimedOut, reason);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return Failure(PassportFailure::Tls, reason);
    default:
        // An answer cut short after its status line still says what the
        // server meant.
        if (status == 0)
            return Failure(PassportFailure::Unreachable, reason);
        break;
    }
    if (status == 401)
        return Failure(PassportFailure::Refused, reason);
    return Failure(PassportFailure::HttpStatus, wxString::Format(wxT("HTTP %ld"), status));
}

} // namespace

PassportResult PassportLogin(const wxString& challenge, const wxString& account,
                             const wxString& password, const PassportOptions& opts)
{
    // Credentials go only to an https login server, and only with a
    // challenge that cannot break the request apart.
    if (!opts.url.Lower().StartsWith("https://"))
        return Failure(PassportFailure::NotUsable, wxT("The Passport address is not an https address"));
    if (!IsHeaderSafe(challenge))
        return Failure(PassportFailure::NotUsable, wxT("The challenge holds control characters"));
    if (opts.stop && opts.stop->load())
        return Failure(PassportFailure::Stopped, wxString());

    EnsureCurlInitialised();
    CURL* curl = curl_easy_init();
    if (!curl)
        return Failure(PassportFailure::Unreachable, wxT("libcurl could not start a request"));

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
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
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

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    long connectStatus = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);

    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // After a sign-out the caller has no use for a ticket.
    if (opts.stop && opts.stop->load())
        return Failure(PassportFailure::Stopped, wxString());
    // A ticket is judged by itself: a transfer error after the headers
    // does not undo a login the server confirmed.
    if (!state.ticket.empty()) {
        PassportResult result;
        result.ticket = state.ticket;
        return result;
    }
    return Classify(code, status, connectStatus, message);
}
