#include "net/CURLTransport.h"

#include "net/CurlSupport.h"
#include "net/GatewayResponse.h"
#include "commands/MsnPacket.h"
#include "commands/ServerAddress.h"
#include "util/UrlCoding.h"

#include <curl/curl.h>
#include <wx/utils.h>

namespace {

constexpr long kConnectTimeoutSeconds = 5;
// A gateway answers polls at once; a request hanging this long is dead.
constexpr long kRequestTimeoutSeconds = 60;
constexpr size_t kMaxHeaderBytes = 64 * 1024;
// A response body holds what the server queued since the last request.
constexpr size_t kMaxBodyBytes = 4 * 1024 * 1024;
constexpr const char* kUserAgent = "Wrenlix/0.1 (MSMSGS)";
const std::vector<uint8_t> kCloseBody = {'O', 'U', 'T', '\r', '\n'};

} // namespace

CURLTransport::CURLTransport(TransportListener* ownerConnection, const HttpProxy& gatewayProxy)
    : MsnTransport(ownerConnection), proxy(gatewayProxy)
{
    port = 80;
}

CURLTransport::~CURLTransport()
{
    // The thread cleans up when it ends; this covers one that never ran.
    if (curl)
        curl_easy_cleanup(curl);
    if (requestHeaders)
        curl_slist_free_all(requestHeaders);
}

void CURLTransport::Send(const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    std::lock_guard<std::mutex> lock(outgoingMutex);
    outgoing.emplace_back(data, data + length);
}

void CURLTransport::SetGateway(const wxString& newHost, int newPort)
{
    gatewayHost = newHost;
    gatewayPort = newPort;
}

std::string CURLTransport::BuildUrl(Request kind) const
{
    const wxString& urlHost = gatewayHost.empty() ? host : gatewayHost;
    const int urlPort = gatewayHost.empty() ? port : gatewayPort;
    wxString url = "http://" + urlHost + ":" + wxString::Format("%d", urlPort) + "/gateway/gateway.dll?";
    switch (kind) {
    case Request::Open: {
        // The port is named only when it is not the protocol's usual one and
        // the server is not the gateway itself.
        wxString server = host;
        const bool serverIsGateway = gatewayHost.empty() || (host == gatewayHost && port == gatewayPort);
        if (!serverIsGateway && port != kDefaultServerPort)
            server += wxString::Format(":%d", port);
        url += "Action=open&Server=" + UrlEncode(serverType) + "&IP=" + UrlEncode(server);
        break;
    }
    case Request::Poll:
        url += "Action=poll&SessionID=" + UrlEncode(sessionId);
        break;
    case Request::Send:
    case Request::Close:
        url += "SessionID=" + UrlEncode(sessionId);
        break;
    }
    return ToAsciiForCurl(url);
}

CURLTransport::Response CURLTransport::Perform(Request kind, const std::vector<uint8_t>& body)
{
    Response response;
    if (!curl)
        return response;

    CurlSink headerSink;
    headerSink.limit = kMaxHeaderBytes;
    CurlSink bodySink;
    bodySink.limit = kMaxBodyBytes;

    curl_easy_reset(curl);
    const std::string url = BuildUrl(kind);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    if (kind == Request::Close) {
        // Only on the way to another server: kept short so the redirect
        // is not held up by a gateway that does not answer.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kCloseTimeoutMilliseconds);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kCloseTimeoutMilliseconds);
    } else {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    }
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, requestHeaders);
    if (proxy.enabled) {
        const std::string proxyHost = ToAsciiForCurl(proxy.host);
        curl_easy_setopt(curl, CURLOPT_PROXY, proxyHost.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
        // Separate options, so a ':' in either part needs no escaping.
        const wxScopedCharBuffer user = proxy.user.utf8_str();
        const wxScopedCharBuffer password = proxy.password.utf8_str();
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.data());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.data());
    } else {
        // No proxy at all, not even one from the environment.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CurlSinkWrite);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headerSink);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlSinkWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bodySink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CurlAbortWhenStopped);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stopRequested);

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The option strings above were copied by libcurl; the proxy
    // credentials die with their buffers at the end of this scope.
    response.ok = result == CURLE_OK && status >= 200 && status < 300;
    response.headers = std::move(headerSink.bytes);
    response.body = std::move(bodySink.bytes);
    return response;
}

void CURLTransport::TakeHeaderFields(const GatewayHeaderFields& fields)
{
    if (!fields.sessionId.empty())
        sessionId = fields.sessionId;
    if (fields.gatewayHost.empty())
        return;
    if (gatewayHost.empty()) {
        // The server address served as the gateway until now; from here on
        // the gateway has its own.
        gatewayPort = port;
    }
    gatewayHost = fields.gatewayHost;
}

bool CURLTransport::Connect()
{
    // A redirect leaves the previous server as a closed socket would.
    if (sessionOpen)
        CloseSession();
    const unsigned generation = ++connectGeneration;
    sessionId.clear();
    reader = std::make_unique<PacketReader>();
    {
        // Bytes queued for the previous server mean nothing to the next.
        std::lock_guard<std::mutex> lock(outgoingMutex);
        outgoing.clear();
    }

    for (int attempt = 0; attempt < kOpenAttempts && !stopRequested; ++attempt) {
        if (!curl)
            curl = curl_easy_init();
        Response response = Perform(Request::Open, {});
        if (response.ok) {
            sessionOpen = true;
            TakeHeaderFields(ParseGatewayHeaders(response.headers));
            GetOwner()->OnTransportConnected();
            // Whatever the open response already carried belongs to the
            // stream too.
            if (generation == connectGeneration && !stopRequested)
                TakeResponse(response);
            return true;
        }
        // A fresh handle for the next attempt, so no state of the failed
        // connection lingers.
        if (curl)
            curl_easy_cleanup(curl);
        curl = nullptr;
    }
    if (!stopRequested)
        GetOwner()->OnTransportConnectFailed();
    return false;
}

bool CURLTransport::TakeResponse(const Response& response)
{
    const GatewayHeaderFields fields = ParseGatewayHeaders(response.headers);
    TakeHeaderFields(fields);
    if (!DeliverBody(response.body))
        return false;
    if (!fields.sessionClosed)
        return true;
    // The server's end is gone, as with a socket it closed.
    sessionOpen = false;
    GetOwner()->OnTransportError();
    return false;
}

void CURLTransport::CloseSession()
{
    sessionOpen = false;
    if (!curl || sessionId.empty())
        return;
    // Best effort: the answer changes nothing.
    Perform(Request::Close, kCloseBody);
}

bool CURLTransport::DeliverBody(const std::string& body)
{
    const unsigned generation = connectGeneration;
    reader->Feed(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    std::unique_ptr<MsnPacket> packet;
    for (;;) {
        const PacketReader::Result result = reader->Next(packet);
        if (result == PacketReader::Result::NeedMore)
            return true;
        if (result == PacketReader::Result::Error) {
            GetOwner()->OnTransportError();
            return false;
        }
        GetOwner()->OnPacket(*packet);
        packet.reset();
        if (stopRequested || generation != connectGeneration)
            return false;
    }
}

bool CURLTransport::SendQueuedBlock()
{
    std::vector<uint8_t> block;
    {
        std::lock_guard<std::mutex> lock(outgoingMutex);
        if (outgoing.empty())
            return true;
        block = std::move(outgoing.front());
        outgoing.pop_front();
    }
    // A failed send is not retried: the server would see the bytes twice if
    // only the response was lost. A dead gateway shows up in the polls.
    Response response = Perform(Request::Send, block);
    if (!response.ok)
        return true;
    return TakeResponse(response);
}

bool CURLTransport::PollOnce(int& failedPolls)
{
    Response response = Perform(Request::Poll, {});
    if (stopRequested)
        return false;
    if (!response.ok) {
        if (++failedPolls >= kFailedPollsForError) {
            // Nothing is left to close on a gateway that stopped answering.
            sessionOpen = false;
            GetOwner()->OnTransportError();
            return false;
        }
        return true;
    }
    failedPolls = 0;
    return TakeResponse(response);
}

void CURLTransport::Pause()
{
    // Short steps so a stop is noticed quickly.
    for (int slept = 0; slept < kPassMilliseconds && !stopRequested; slept += 50)
        wxMilliSleep(50);
}

wxThread::ExitCode CURLTransport::Entry()
{
    EnsureCurlInitialised();
    requestHeaders = curl_slist_append(requestHeaders, "Content-Type: application/x-msn-messenger");
    requestHeaders = curl_slist_append(requestHeaders, "Expect:");
    curl = curl_easy_init();

    connected = Connect();
    int failedPolls = 0;
    int pass = 0;
    unsigned generation = connectGeneration;
    while (connected && sessionOpen && !stopRequested) {
        bool keepGoing = SendQueuedBlock();
        if (keepGoing && !stopRequested && generation == connectGeneration) {
            Pause();
            if (++pass >= kPassesPerPoll && !stopRequested) {
                pass = 0;
                keepGoing = PollOnce(failedPolls);
            }
        }
        if (generation != connectGeneration) {
            // A handler followed a redirect; a failed one has been reported.
            if (!curl || !sessionOpen)
                break;
            generation = connectGeneration;
            failedPolls = 0;
            pass = 0;
            continue;
        }
        if (!keepGoing)
            break;
    }

    // A stop sends no close request: the gateway ends the session once it
    // goes idle, and the owner never waits on a request here.
    if (curl)
        curl_easy_cleanup(curl);
    curl = nullptr;
    curl_slist_free_all(requestHeaders);
    requestHeaders = nullptr;
    return nullptr;
}
