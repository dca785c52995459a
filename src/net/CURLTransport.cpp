#include "net/CURLTransport.h"

#include "net/CurlSupport.h"
#include "net/GatewayResponse.h"
#include "commands/MsnPacket.h"
#include "commands/ServerAddress.h"
#include "util/UrlCoding.h"

#include <curl/curl.h>

#include <algorithm>

namespace {

constexpr long kConnectTimeoutSeconds = 5;
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr const char* kUserAgent = "Wrenlix/0.1 (MSMSGS)";
const std::vector<uint8_t> kCloseBody = {'O', 'U', 'T', '\r', '\n'};

// libcurl's progress callback: a stop, or the end StopWithin() set, aborts
// the request.
int AbortWhenStopDue(void* transport, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<MsnTransport*>(transport)->StopIfDue() ? 1 : 0;
}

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
    {
        std::lock_guard<std::mutex> lock(m_outgoingMutex);
        if (m_sendFailed || m_stopRequested)
            return;
        if (m_outgoingBytes + length > kMaxOutgoingBytes) {
            // The gateway does not take what we send: this connection is
            // over, rather than memory.
            m_sendFailed = true;
            m_outgoing.clear();
            m_outgoingBytes = 0;
        } else {
            m_outgoing.emplace_back(data, data + length);
            m_outgoingBytes += length;
        }
        m_wakePending = true;
    }
    m_wakeCondition.notify_all();
}

void CURLTransport::Stop()
{
    MsnTransport::Stop();
    Wake();
}

void CURLTransport::StopWithin(int milliseconds)
{
    MsnTransport::StopWithin(milliseconds);
    // The thread's wait learns of the deadline.
    Wake();
}

void CURLTransport::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_outgoingMutex);
        m_wakePending = true;
    }
    m_wakeCondition.notify_all();
}

void CURLTransport::WaitForWork(Clock::time_point until)
{
    until = std::min(until, GetStopDeadline());
    std::unique_lock<std::mutex> lock(m_outgoingMutex);
    m_wakeCondition.wait_until(lock, until, [this] { return m_wakePending; });
    m_wakePending = false;
}

std::chrono::milliseconds CURLTransport::PollInterval() const
{
    return std::chrono::milliseconds(Clock::now() < m_activeUntil ? kActivePollIntervalMilliseconds
                                                                  : kPollIntervalMilliseconds);
}

void CURLTransport::MarkActive()
{
    m_activeUntil = Clock::now() + std::chrono::milliseconds(kActiveMilliseconds);
}

bool CURLTransport::HasOutgoing()
{
    std::lock_guard<std::mutex> lock(m_outgoingMutex);
    return !m_outgoing.empty() || m_sendFailed;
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
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, AbortWhenStopDue);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, static_cast<MsnTransport*>(this));

    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, message);
    const CURLcode result = curl_easy_perform(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    // The option strings above were copied by libcurl; the proxy
    // credentials die with their buffers at the end of this scope.
    response.ok = result == CURLE_OK && status >= 200 && status < 300;
    // A body cut short (CURLE_PARTIAL_FILE), one over the limit
    // (CURLE_WRITE_ERROR), a connection lost after the request went out:
    // the gateway may have taken bytes of the stream off its queue for it.
    // (libcurl itself sends a request once more on a fresh connection when
    // a kept-alive one turns out dead before a single byte of answer: the
    // usual case of a server or proxy that closed it in between, which
    // some proxies do after every response. That retry is left to it.)
    response.tookNothing = result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_RESOLVE_PROXY
        || result == CURLE_COULDNT_CONNECT || (result == CURLE_OK && !response.ok);
    if (result != CURLE_OK)
        response.failure = wxString::FromUTF8(message[0] ? message : curl_easy_strerror(result));
    else if (!response.ok)
        response.failure = wxString::Format(wxT("HTTP %ld"), status);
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
    m_failedRequests = 0;
    m_pollAgain = false;
    {
        // Bytes queued for the previous server mean nothing to the next.
        std::lock_guard<std::mutex> lock(m_outgoingMutex);
        m_outgoing.clear();
        m_outgoingBytes = 0;
        m_sendFailed = false;
    }

    m_failureReason.clear();
    for (int attempt = 0; attempt < kOpenAttempts && !m_stopRequested; ++attempt) {
        if (!m_curl)
            m_curl = curl_easy_init();
        Response response = Perform(Request::Open, {});
        m_failureReason = response.failure;
        if (response.ok) {
            m_sessionOpen = true;
            m_lastPoll = Clock::now();
            m_nextRequestAllowed = m_lastPoll;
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
    const std::shared_ptr<FlowGate> gate = GetFlowGate();
    m_reader->Feed(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    std::unique_ptr<MsnPacket> packet;
    for (;;) {
        const PacketReader::Result result = m_reader->Next(packet);
        if (result == PacketReader::Result::NeedMore)
            return true;
        if (result == PacketReader::Result::Error) {
            m_sessionOpen = false;
            GetOwner()->OnTransportError();
            return false;
        }
        // The owner thread has too much to do: hand over no more until it
        // catches up (the gate's waker ends the wait).
        while (!gate->IsOpen() && !StopIfDue())
            WaitForWork(Clock::now() + std::chrono::seconds(1));
        if (m_stopRequested)
            return false;
        DeliverPacket(*packet, m_reader->GetLastWireSize());
        packet.reset();
        if (m_stopRequested || generation != m_connectGeneration)
            return false;
    }
}

bool CURLTransport::Broken()
{
    m_sessionOpen = false;
    if (!m_stopRequested)
        GetOwner()->OnTransportError();
    return false;
}

bool CURLTransport::CountFailedRequest()
{
    if (++m_failedRequests >= kFailedRequestsForError)
        return Broken();
    // The next attempt after the usual poll interval.
    m_nextRequestAllowed = Clock::now() + std::chrono::milliseconds(kPollIntervalMilliseconds);
    return true;
}

bool CURLTransport::SendQueued()
{
    std::vector<uint8_t> body;
    std::deque<std::vector<uint8_t>> taken;
    {
        std::lock_guard<std::mutex> lock(m_outgoingMutex);
        if (m_sendFailed)
            return Broken();
        // Whole blocks, at least one, together at most kMaxPostBytes.
        size_t size = 0;
        while (!m_outgoing.empty()
               && (taken.empty() || size + m_outgoing.front().size() <= kMaxPostBytes)) {
            size += m_outgoing.front().size();
            taken.push_back(std::move(m_outgoing.front()));
            m_outgoing.pop_front();
        }
        m_outgoingBytes -= size;
        body.reserve(size);
        for (const auto& block : taken)
            body.insert(body.end(), block.begin(), block.end());
    }
    if (body.empty())
        return true;
    Response response = Perform(Request::Send, body);
    // The response brings everything the gateway had queued. The poll
    // rhythm is left as it is, only quicker for a while: what the peer
    // answers comes later.
    m_pollAgain = false;
    MarkActive();
    if (m_stopRequested)
        return false;
    if (response.ok) {
        m_failedRequests = 0;
        return TakeResponse(response);
    }
    if (response.tookNothing && response.headers.empty()) {
        // The gateway was not reached: the bytes go again, first in line.
        std::lock_guard<std::mutex> lock(m_outgoingMutex);
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            m_outgoingBytes += it->size();
            m_outgoing.push_front(std::move(*it));
        }
        return CountFailedRequest();
    }
    // The bytes may or may not have reached the server; sending them again
    // could double them, dropping them would lose them.
    return Broken();
}

bool CURLTransport::PollOnce()
{
    Response response = Perform(Request::Poll, {});
    m_lastPoll = Clock::now();
    if (m_stopRequested)
        return false;
    if (response.ok) {
        m_failedRequests = 0;
        // A poll that brought data may have left more behind (a stream that
        // flows): the next one goes at once rather than after the interval.
        m_pollAgain = !response.body.empty();
        if (m_pollAgain)
            MarkActive();
        return TakeResponse(response);
    }
    m_pollAgain = false;
    if (response.tookNothing)
        return CountFailedRequest();
    // Cut short, too large, or lost on the way back: what it carried is
    // gone, and the stream cannot go on in the middle.
    return Broken();
}

wxThread::ExitCode CURLTransport::Entry()
{
    EnsureCurlInitialised();
    m_requestHeaders = curl_slist_append(m_requestHeaders, "Content-Type: application/x-msn-messenger");
    m_requestHeaders = curl_slist_append(m_requestHeaders, "Expect:");
    m_curl = curl_easy_init();

    const std::shared_ptr<FlowGate> gate = GetFlowGate();
    gate->SetWaker([this] { Wake(); });

    m_connected = Connect();
    unsigned generation = m_connectGeneration;
    while (m_connected && m_sessionOpen && !StopIfDue()) {
        const Clock::time_point now = Clock::now();
        bool keepGoing = true;
        if (now < m_nextRequestAllowed) {
            // After a request that did not reach the gateway.
            WaitForWork(m_nextRequestAllowed);
        } else if (HasOutgoing()) {
            // Everything queued goes now; its response brings what waits.
            keepGoing = SendQueued();
        } else if (gate->IsOpen()
                   && (m_pollAgain
                       || now - m_lastPoll >= PollInterval())) {
            keepGoing = PollOnce();
        } else {
            // Idle, or the owner is behind: a send, a stop or the gate
            // opening wakes this early.
            const Clock::time_point until = gate->IsOpen()
                ? m_lastPoll + PollInterval()
                : now + std::chrono::seconds(1);
            WaitForWork(until);
        }
        if (generation != m_connectGeneration) {
            // A handler followed a redirect; a failed one has been reported.
            if (!m_curl || !m_sessionOpen)
                break;
            generation = m_connectGeneration;
            continue;
        }
        if (!keepGoing)
            break;
    }
    gate->SetWaker(nullptr);

    // A stop sends no close request: the gateway ends the session once it
    // goes idle, and the owner never waits on a request here.
    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = nullptr;
    curl_slist_free_all(m_requestHeaders);
    m_requestHeaders = nullptr;
    return nullptr;
}
