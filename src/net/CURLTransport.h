#pragma once
// Transport through the messaging service's HTTP gateway: the protocol
// bytes travel as HTTP POST bodies to
// "http://gateway:port/gateway/gateway.dll" and come back in response
// bodies, fetched with the responses to sends and by a poll about every two
// seconds.
//
// Two addresses are involved: the gateway the requests go to (its host is
// replaced by each response's "GW-IP" value, its port kept), and the server
// the gateway session is for (host and port of MsnTransport, named in the
// open request's "IP" parameter; a redirect changes it).
//
// The response bodies together form one byte stream; a line or payload
// that one response leaves incomplete is completed by the next one. The
// stream never resumes in the middle: a response that is cut short,
// larger than kMaxBodyBytes, or otherwise lost after the gateway may have
// taken data from its queue ends the connection as broken
// (OnTransportError), and so does a failed send (its bytes may or may not
// have reached the server; sending them again could double them). Only a
// request that never reached the gateway (no connection, or a complete
// error response to a poll) is tried again, up to kFailedRequestsForError
// times in a row.
//
// Sending: Send() only queues (bounded by kMaxOutgoingBytes; more ends the
// connection). The transport thread sends everything queued at once, in
// POSTs of at most kMaxPostBytes of whole blocks, without pausing while
// data waits. A request that takes longer than kRequestTimeoutSeconds ends
// the connection. Besides, it polls every kPollIntervalMilliseconds when
// idle, more often for a few seconds after traffic (sends do not shift
// that rhythm), and at once again after a poll whose response carried
// data, so a stream that flows is read without the poll delay.
//
// Reading follows the flow gate (MsnTransport, FlowGate.h): while the owner
// thread has too much work queued, no poll is made and the packets of a
// response are handed over only as the owner catches up.
//
// Everything (requests, parsing, listener calls) runs on this transport's
// thread. A stop aborts the running request at once (libcurl's progress
// callback; the end StopWithin() set within about a second) and sends no
// close request; the gateway ends the idle session
// itself. A redirect closes the session it leaves. A response marked
// "Session=close" ends the transport like a socket the server closed
// (OnTransportError after its last packets).
#include "net/GatewayResponse.h"
#include "net/HttpProxy.h"
#include "net/MsnTransport.h"
#include "net/PacketReader.h"

#include <wx/string.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef void CURL;
struct curl_slist;

class CURLTransport : public MsnTransport
{
public:
    // Polling period when idle, and for kActiveMilliseconds after traffic
    // (a send, or a poll that brought data), when an answer is likely soon.
    static constexpr int kPollIntervalMilliseconds = 2000;
    static constexpr int kActivePollIntervalMilliseconds = 500;
    static constexpr int kActiveMilliseconds = 5000;
    // Largest POST body (whole blocks; one larger block goes alone).
    static constexpr size_t kMaxPostBytes = 64 * 1024;
    // Most bytes waiting to be sent.
    static constexpr size_t kMaxOutgoingBytes = 1024 * 1024;
    // Largest response body.
    static constexpr size_t kMaxBodyBytes = 4 * 1024 * 1024;
    static constexpr long kRequestTimeoutSeconds = 30;
    static constexpr int kOpenAttempts = 3;
    static constexpr int kFailedRequestsForError = 3;
    // The close request sent to the session a redirect leaves.
    static constexpr long kCloseTimeoutMilliseconds = 2000;

    CURLTransport(TransportListener* owner, const HttpProxy& proxy);
    ~CURLTransport() override;

    // Opens a gateway session with the current host and port (a new one
    // after a redirect). Thread: this transport's own.
    bool Connect() override;
    // Thread: any.
    void Stop() override;
    // Thread: any.
    void StopWithin(int milliseconds) override;
    // Thread: any.
    void Send(const uint8_t* data, size_t length) override;

    // The gateway the requests go to. Without one, the server address is
    // taken as the gateway. Thread: owner, before Start().
    void SetGateway(const wxString& host, int port);

    // Thread: this transport's own (tests read them after the thread ended).
    const wxString& GetSessionId() const { return m_sessionId; }
    const wxString& GetGatewayHost() const { return m_gatewayHost; }

protected:
    ExitCode Entry() override;

private:
    enum class Request { Open, Poll, Send, Close };

    struct Response
    {
        bool ok = false;  // transfer completed with a 2xx status
        // The request certainly took nothing from the gateway's queue: no
        // connection was made, or the gateway (or a proxy) answered it
        // completely with an error status.
        bool tookNothing = false;
        // Why it failed, in libcurl's or the server's words.
        wxString failure;
        std::string headers;
        std::string body;
    };

    // Thread: this transport's own.
    Response Perform(Request kind, const std::vector<uint8_t>& body);
    std::string BuildUrl(Request kind) const;
    // Takes the header fields and the body of a response. Returns false
    // when the transport should stop reading: the stream broke or the
    // server closed the session (the error has been reported), or a stop or
    // a redirect came from a handler.
    bool TakeResponse(const Response& response);
    void TakeHeaderFields(const GatewayHeaderFields& fields);
    // Feeds a body into the stream and hands over every complete packet,
    // each once the flow gate lets it. Returns false as TakeResponse does.
    bool DeliverBody(const std::string& body);
    // Ends an open gateway session with a close request. Thread: own.
    void CloseSession();
    // One request. Return false as TakeResponse does.
    bool PollOnce();
    bool SendQueued();
    // A request that took nothing failed: counted; the error is reported
    // after kFailedRequestsForError in a row. Returns false then.
    bool CountFailedRequest();
    // The session is broken: reports it. Returns false.
    bool Broken();
    bool HasOutgoing();
    // The time between polls now; MarkActive() shortens it for a while.
    std::chrono::milliseconds PollInterval() const;
    void MarkActive();
    // Waits until `until` (or the end StopWithin() set, when sooner), a
    // Send(), a Stop() or the flow gate opening.
    void WaitForWork(Clock::time_point until);
    void Wake();

    const HttpProxy m_proxy;
    wxString m_gatewayHost;
    int m_gatewayPort = 0;
    wxString m_sessionId;
    // A gateway session was opened and neither the server ended it nor a
    // failure was reported. Thread: this transport's own.
    bool m_sessionOpen = false;
    CURL* m_curl = nullptr;
    curl_slist* m_requestHeaders = nullptr;
    std::unique_ptr<PacketReader> m_reader;
    // Counts Connect() calls, so delivery notices a redirect made from a
    // listener call. Thread: this transport's own.
    unsigned m_connectGeneration = 0;
    // Thread: this transport's own.
    // When the last poll (or the open request) ended: polls keep their
    // rhythm whatever is sent in between.
    Clock::time_point m_lastPoll;
    Clock::time_point m_nextRequestAllowed;
    bool m_pollAgain = false;
    // Until when polls come at the shorter interval.
    Clock::time_point m_activeUntil;
    int m_failedRequests = 0;

    // Guards the outgoing queue and the wake-up flag.
    std::mutex m_outgoingMutex;
    std::condition_variable m_wakeCondition;
    bool m_wakePending = false;
    std::deque<std::vector<uint8_t>> m_outgoing;
    size_t m_outgoingBytes = 0;
    // The queue overflowed: the thread reports the connection broken.
    bool m_sendFailed = false;
};
