#pragma once
// A direct-connection transfer worker: one joinable thread that makes the
// connection (accepting on a port this side announced, or connecting to the
// addresses the peer announced), runs the nonce handshake and moves one
// file. P2PFileSender and P2PFileReceiver supply the data loop.
//
// The worker owns copies of everything it needs (path, sizes, identifiers,
// the prepared BYE packet), so it shares no object with the owner thread
// except its sink, which its owner keeps alive until the thread is joined.
//
// Life cycle (owner thread): construct, Listen() or SetPeer(), StartThread();
// later RequestStop() and Join() before the worker is deleted. Reports go
// to the sink from the worker thread, Ended last.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/thread.h>

#include "messages/P2PHeader.h"
#include "transfer/DirectHandshake.h"
#include "transfer/DirectSocket.h"
#include "transfer/TransferWorkerReport.h"

struct DirectTransferPlan
{
    uint32_t sessionId = 0;
    // Copied into every report.
    uint64_t workerTag = 0;
    // File to read (sender), in the file system's encoding.
    std::string path;
    // Receiver: descriptor of the (temporary) file to write, from the
    // exclusive create at acceptance; the worker owns and closes it. The
    // receiver empties it first and writes at each packet's offset.
    int fd = -1;
    uint64_t totalSize = 0;
    // Identifier of every data packet (sender).
    uint32_t baseIdentifier = 0;
    // Framed MSNSLP BYE, sent when this side ends the transfer.
    std::vector<uint8_t> byeFrame;
    TransferNonce nonce{};
    // Wait for the peer to connect after Listen().
    int acceptTimeoutMs = 5000;
    // Connect attempt per announced address.
    int perAddressMs = 1000;
};

class P2PConnection : public wxThread
{
public:
    // Ports tried by Listen(), first free one wins.
    static constexpr int kFirstPort = 2899;
    static constexpr int kLastPort = 2909;

    P2PConnection(DirectTransferPlan plan, TransferWorkerSink* sink);
    // Subclasses stop and join in their own destructors, before their part
    // of the object goes; this one only closes the sockets and the file.
    ~P2PConnection() override;

    // Opens the listening socket (owner thread, before StartThread) on the
    // dotted IPv4 address `local` (empty: every local address); the thread
    // then waits for the peer, taking connections only from the addresses
    // (host byte order) in `acceptFrom` unless it is empty. Returns the
    // port or -1.
    int Listen(int firstPort = kFirstPort, int lastPort = kLastPort, const std::string& local = std::string(),
               std::vector<uint32_t> acceptFrom = std::vector<uint32_t>());
    // The thread connects to one of these space-separated addresses.
    void SetPeer(const std::string& addresses, int port);

    // Runs the thread. On failure shows "A file transfer thread could not be started." and
    // returns false; the worker then never reports.
    bool StartThread();
    // Asks the worker to end: a running transfer sends BYE and reports
    // Failed(Cancelled). Thread: any; never waits.
    void RequestStop() { m_stop.store(true); }
    // Waits for the thread body to return; harmless if it never started.
    void Join();
    bool IsStarted() const { return m_started; }
    uint32_t GetSessionId() const { return m_plan.sessionId; }

protected:
    ExitCode Entry() override;
    // The data loop, with the connection established. Thread: worker.
    virtual void Transfer() = 0;

    bool Stopping() const { return m_stop.load(); }
    const std::atomic<bool>* StopFlag() const { return &m_stop; }
    void Report(TransferWorkerReport::Kind kind, uint64_t bytesDone,
                TransferWorkerReport::Reason reason = TransferWorkerReport::Reason::None);
    // A Progress report at most every kProgressIntervalMs.
    void MaybeReportProgress(uint64_t bytesDone);

    // One framed packet: header and the data that follows it. False on a
    // broken connection, stop, idle timeout or a frame that cannot be a
    // packet (shorter than the header, longer than kP2PMaxFrameLength).
    bool ReadPacket(P2PHeader& header, std::vector<uint8_t>& data, int idleLimitMs = DirectSocket::kIdleLimitMs);
    // True when a packet (or part of one) is waiting to be read.
    bool HasInput();
    bool SendAck(const P2PHeader& received);
    bool SendBye();

    static constexpr int kProgressIntervalMs = 500;
    static constexpr size_t kReadBufferSize = 256 * 1024;
    // Acknowledgements and BYE are courtesies at the end of a transfer; a
    // peer that does not take them within this long is not waited for.
    static constexpr int kCourtesyWriteMs = 1000;

    DirectTransferPlan m_plan;
    DirectSocket m_socket;

private:
    bool Establish();
    // Reads through m_readBuffer, so a stream of small packets costs one
    // system call per buffer rather than three per packet.
    bool ReadBuffered(void* into, size_t length, int idleLimitMs);

    TransferWorkerSink* const m_sink;
    std::atomic<bool> m_stop{false};
    bool m_started = false;
    DirectSocket m_listener;
    std::vector<uint32_t> m_acceptFrom;
    std::string m_peerAddresses;
    int m_peerPort = 0;
    int64_t m_lastProgressMs = 0;
    std::vector<uint8_t> m_readBuffer;
    size_t m_readPosition = 0;
    size_t m_readEnd = 0;
};

// Start line of a BYE, as the data loops recognise it.
bool IsSlpBye(const std::vector<uint8_t>& slpBytes);
