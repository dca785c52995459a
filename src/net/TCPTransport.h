#pragma once
// Transport over one TCP connection to the server.
//
// The reader thread owns the socket: it connects, reads whatever has
// arrived in one call per chunk, cuts it into packets (PacketReader) and
// destroys the socket before the thread ends. Writes go to the socket's
// native descriptor under a mutex, so they never interleave and never touch
// the toolkit socket object the reader is using. Stop() shuts the
// descriptor down, which wakes a blocked read or a pending connect.
//
// Time limits: a connect that has not completed after kConnectTimeoutSeconds
// counts as failed (name resolution itself cannot be interrupted). Reads
// have no time limit; an idle connection waits until data, a close or
// Stop().
#include "net/MsnTransport.h"

#include <mutex>

class wxSocketClient;

class TCPTransport : public MsnTransport
{
public:
    static constexpr int kConnectTimeoutSeconds = 15;

    explicit TCPTransport(TransportListener* owner);
    ~TCPTransport() override;

    // Thread: this transport's own. After Stop() it neither connects nor
    // reports anything: the owner asked for the end.
    bool Connect() override;
    // Thread: any.
    void Stop() override;
    // Thread: any. Blocks until written, the socket fails, or Stop().
    void Send(const uint8_t* data, size_t length) override;

protected:
    ExitCode Entry() override;

private:
    // Thread: this transport's own.
    void CloseSocket();

    // Owned by the transport thread (created and destroyed there).
    wxSocketClient* m_socket = nullptr;
    // Counts Connect() calls, so the reader notices a redirect made from a
    // listener call. Thread: this transport's own.
    unsigned m_connectGeneration = 0;

    // Guards `m_descriptor`: the native handle others may shut down or write
    // to while the reader owns the socket object. -1 when there is none.
    std::mutex m_descriptorMutex;
    int m_descriptor = -1;
    // Serialises whole Send() calls so lines never interleave.
    std::mutex m_sendMutex;
};
