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
// that one response leaves incomplete is completed by the next one.
//
// Everything (requests, parsing, listener calls) runs on this transport's
// thread; Send() only queues. A stop aborts the running request at once
// (libcurl's progress callback) and sends no close request; the gateway
// ends the idle session itself. A redirect closes the session it leaves.
// A response marked "Session=close" ends the transport like a socket the
// server closed (OnTransportError after its last packets).
#include "net/GatewayResponse.h"
#include "net/HttpProxy.h"
#include "net/MsnTransport.h"
#include "net/PacketReader.h"

#include <wx/string.h>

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
    // About two seconds between polls: ten passes of kPassMilliseconds.
    static constexpr int kPassMilliseconds = 200;
    static constexpr int kPassesPerPoll = 10;
    static constexpr int kOpenAttempts = 3;
    static constexpr int kFailedPollsForError = 3;
    // The close request sent to the session a redirect leaves.
    static constexpr long kCloseTimeoutMilliseconds = 2000;

    CURLTransport(TransportListener* owner, const HttpProxy& proxy);
    ~CURLTransport() override;

    // Opens a gateway session with the current host and port (a new one
    // after a redirect). Thread: this transport's own.
    bool Connect() override;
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
    // Feeds a body into the stream and hands over every complete packet.
    // Returns false as TakeResponse does.
    bool DeliverBody(const std::string& body);
    // Ends an open gateway session with a close request. Thread: own.
    void CloseSession();
    bool PollOnce(int& failedPolls);
    bool SendQueuedBlock();
    void Pause();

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

    std::mutex m_outgoingMutex;
    std::deque<std::vector<uint8_t>> m_outgoing;
};
