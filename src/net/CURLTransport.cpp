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
    : MsnTransport(ownerConnection), m_proxy(gatewayProxy)
{
    m_port = 80;
}

CURLTransport::~CURLTransport()
{
    // The thread cleans up when it ends; this covers one that never ran.
    if (m_curl)
        curl_easy_cleanup(m_curl);
    if (m_requestHeaders)
        curl_slist_free_all(m_requestHeaders);
}

void CURLTransport::Send(const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    std::lock_guard<std::mutex> lock(m_outgoingMutex);
    m_outgoing.emplace_back(data, data + length);
}

void CURLTransport::SetGateway(const wxString& newHost, int newPort)
{
    m_gatewayHost = newHost;
    m_gatewayPort = newPort;
}

std::string CURLTransport::BuildUrl(Request kind) const
{
    const wxString& urlHost = m_gatewayHost.empty() ? m_host : m_gatewayHost;
    const int urlPort = m_gatewayHost.empty() ? m_port : m_gatewayPort;
    wxString url = "http://" + urlHost + ":" + wxString::Format("%d", urlPort) + "/gateway/gateway.dll?";
    switch (kind) {
    case Request::Open: {
        // The port is named only when it is not the protocol's usual one and
        // the server is not the gateway itself.
        wxString server = m_host;
        const bool serverIsGateway = m_gatewayHost.empty() || (m_host == m_gatewayHost && m_port == m_gatewayPort);
        if (!serverIsGateway && m_port != kDefaultServerPort)
            server += wxString::Format(":%d", m_port);
        url += "Action=open&Server=" + UrlEncode(m_serverType) + "&IP=" + UrlEncode(server);
        break;
    }
    case Request::Poll:
        url += "Action=poll&SessionID=" + UrlEncode(m_sessionId);
        break;
    case Request::Send:
    case Request::Close:
        url += "SessionID=" + UrlEncode(m_sessionId);
        break;
    }
    return ToAsciiForCurl(url);
}

CURLTransport::Response CURLTransport::Perform(Request kind, const std::vector<uint8_t>& body)
{
    Response response;
    if (!m_curl)
        return response;

    CurlSink headerSink;
    headerSink.limit = kMaxHeaderBytes;
    CurlSink bodySink;
    bodySink.limit = kMaxBodyBytes;

    curl_easy_reset(m_curl);
    const std::string url = BuildUrl(kind);
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    if (kind == Request::Close) {
        // Only on the way to another server: kept short so the redirect
        // is not held up by a gateway that does not answer.
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, kCloseTimeoutMilliseconds);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, kCloseTimeoutMilliseconds);
    } else {
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    }
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_requestHeaders);
    if (m_proxy.enabled) {
        const std::string proxyHost = ToAsciiForCurl(m_proxy.host);
        curl_easy_setopt(m_curl, CURLOPT_PROXY, proxyHost.c_str());
        curl_easy_setopt(m_curl, CURLOPT_PROXYPORT, static_cast<long>(m_proxy.port));
        // Separate options, so a ':' in either part needs no escaping.
        const wxScopedCharBuffer user = m_proxy.user.utf8_str();
        const wxScopedCharBuffer password = m_proxy.password.utf8_str();
        curl_easy_setopt(m_curl, CURLOPT_PROXYUSERNAME, user.data());
        curl_easy_setopt(m_curl, CURLOPT_PROXYPASSWORD, password.data());
    } else {
        // No proxy at all, not even one from the environment.
        curl_easy_setopt(m_curl, CURLOPT_PROXY, "");
    }
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, CurlSinkWrite);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &headerSink);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, CurlSinkWrite);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &bodySink);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, CurlAbortWhenStopped);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, &m_stopRequested);

    const CURLcode result = curl_easy_perform(m_curl);
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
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
        m_sessionId = fields.sessionId;
    if (fields.gatewayHost.empty())
        return;
    if (m_gatewayHost.empty()) {
        // The server address served as the gateway until now; from here on
        // the gateway has its own.
        m_gatewayPort = m_port;
    }
    m_gatewayHost = fields.gatewayHost;
}

bool CURLTransport::Connect()
{
    // A redirect leaves the previous server as a closed socket would.
    if (m_sessionOpen)
        CloseSession();
    const unsigned generation = ++m_connectGeneration;
    m_sessionId.clear();
    m_reader = std::make_unique<PacketReader>();
    {
        // Bytes queued for the previous server mean nothing to the next.
        std::lock_guard<std::mutex> lock(m_outgoingMutex);
        m_outgoing.clear();
    }

    for (int attempt = 0; attempt < kOpenAttempts && !m_stopRequested; ++attempt) {
        if (!m_curl)
            m_curl = curl_easy_init();
        Response response = Perform(Request::Open, {});
        if (response.ok) {
            m_sessionOpen = true;
            TakeHeaderFields(ParseGatewayHeaders(response.headers));
            GetOwner()->OnTransportConnected();
            // Whatever the open response already carried belongs to the
            // stream too.
            if (generation == m_connectGeneration && !m_stopRequested)
                TakeResponse(response);
            return true;
        }
        // A fresh handle for the next attempt, so no state of the failed
        // connection lingers.
        if (m_curl)
            curl_easy_cleanup(m_curl);
        m_curl = nullptr;
    }
    if (!m_stopRequested)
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
    m_sessionOpen = false;
    GetOwner()->OnTransportError();
    return false;
}

void CURLTransport::CloseSession()
{
    m_sessionOpen = false;
    if (!m_curl || m_sessionId.empty())
        return;
    // Best effort: the answer changes nothing.
    Perform(Request::Close, kCloseBody);
}

bool CURLTransport::DeliverBody(const std::string& body)
{
    const unsigned generation = m_connectGeneration;
    m_reader->Feed(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    std::unique_ptr<MsnPacket> packet;
    for (;;) {
        const PacketReader::Result result = m_reader->Next(packet);
        if (result == PacketReader::Result::NeedMore)
            return true;
        if (result == PacketReader::Result::Error) {
            GetOwner()->OnTransportError();
            return false;
        }
        GetOwner()->OnPacket(*packet);
        packet.reset();
        if (m_stopRequested || generation != m_connectGeneration)
            return false;
    }
}

bool CURLTransport::SendQueuedBlock()
{
    std::vector<uint8_t> block;
    {
        std::lock_guard<std::mutex> lock(m_outgoingMutex);
        if (m_outgoing.empty())
            return true;
        block = std::move(m_outgoing.front());
        m_outgoing.pop_front();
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
    if (m_stopRequested)
        return false;
    if (!response.ok) {
        if (++failedPolls >= kFailedPollsForError) {
            // Nothing is left to close on a gateway that stopped answering.
            m_sessionOpen = false;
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
    for (int slept = 0; slept < kPassMilliseconds && !m_stopRequested; slept += 50)
        wxMilliSleep(50);
}

wxThread::ExitCode CURLTransport::Entry()
{
    EnsureCurlInitialised();
    m_requestHeaders = curl_slist_append(m_requestHeaders, "Content-Type: application/x-msn-messenger");
    m_requestHeaders = curl_slist_append(m_requestHeaders, "Expect:");
    m_curl = curl_easy_init();

    m_connected = Connect();
    int failedPolls = 0;
    int pass = 0;
    unsigned generation = m_connectGeneration;
    while (m_connected && m_sessionOpen && !m_stopRequested) {
        bool keepGoing = SendQueuedBlock();
        if (keepGoing && !m_stopRequested && generation == m_connectGeneration) {
            Pause();
            if (++pass >= kPassesPerPoll && !m_stopRequested) {
                pass = 0;
                keepGoing = PollOnce(failedPolls);
            }
        }
        if (generation != m_connectGeneration) {
            // A handler followed a redirect; a failed one has been reported.
            if (!m_curl || !m_sessionOpen)
                break;
            generation = m_connectGeneration;
            failedPolls = 0;
            pass = 0;
            continue;
        }
        if (!keepGoing)
            break;
    }

    // A stop sends no close request: the gateway ends the session once it
    // goes idle, and the owner never waits on a request here.
    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = nullptr;
    curl_slist_free_all(m_requestHeaders);
    m_requestHeaders = nullptr;
    return nullptr;
}
