#pragma once
// Sets up the direct connection of one transfer, up to the moment its
// worker runs: what this side announces (its address, a port of the
// configured range, a fresh nonce, the connection kind), the address rules
// (PeerAddresses: at most a few of the addresses the peer announced, never
// loopback, multicast, broadcast or unspecified ones unless a test allows
// loopback), and the worker itself, given a copy of everything it needs
// (DirectTransferPlan). The caller keeps the worker, starts it and stops it.
//
// A direct connection is neither encrypted nor strongly authenticated: its
// nonce travels through the switchboard in clear. So one is made only while
// the conversation has exactly one other participant, a listening side
// binds the address it announces and takes connections only from the
// peer's announced addresses when they are known, and only one that
// completes the handshake.
//
// Thread: owner thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "transfer/DirectHandshake.h"

class P2PConnection;
class SLPMessage;
class TransferHost;
class TransferRecord;
class TransferWorkerSink;
struct SLPEnvelope;

class DirectPathStarter
{
public:
    // `sink` receives the reports of every worker made here.
    DirectPathStarter(TransferHost& host, TransferWorkerSink& sink);

    // Ports tried when this side listens: 2899-2909 unless changed for the
    // whole program (the command-line client's tests pick their own) or
    // for this conversation.
    static void SetDefaultListenPorts(int first, int last);
    void SetListenPorts(int first, int last);
    // Test aid for the whole program: lets peers announce loopback
    // addresses, so both ends can run on one machine.
    static void SetLoopbackPeersAllowed(bool allowed);
    // How long a listening side waits for the peer (5 seconds).
    void SetAcceptTimeoutMs(int milliseconds) { m_acceptTimeoutMs = milliseconds; }

    // Direct connections are enabled and the conversation has exactly one
    // other participant.
    bool Allowed() const;
    // This machine's address is known, so this side can announce one.
    bool LocalAddressKnown() const;
    // `message` announces an address this side would connect to.
    bool CanReach(const SLPEnvelope& message) const;

    // The fields of this side's transport request ("Bridges" ... "ICF").
    void AddRequestFields(SLPMessage& request) const;
    // The fields of an answer that announces no port.
    static void AddNotListeningFields(SLPMessage& answer);

    // A worker listening on the first free configured port of the
    // announced address, taking connections only from the addresses
    // `peerMessage` names (when it names any); the listening fields
    // ("Bridge" ... "Nonce") are added to `announcement`. Null, and nothing
    // added, when no port is free.
    std::unique_ptr<P2PConnection> Listen(const TransferRecord& record, const SLPMessage& peerMessage,
                                          SLPMessage& announcement, uint64_t workerTag) const;
    // A worker that will connect to the addresses `answer` announced
    // (CanReach holds) and prove the nonce it announced.
    std::unique_ptr<P2PConnection> Connect(const TransferRecord& record, const SLPEnvelope& answer,
                                           uint64_t workerTag) const;

private:
    std::unique_ptr<P2PConnection> CreateWorker(const TransferRecord& record, const TransferNonce& nonce,
                                                uint64_t workerTag) const;
    // The framed BYE the worker sends when this side ends the transfer.
    std::vector<uint8_t> BuildDirectBye(const TransferRecord& record) const;
    // The usable addresses among those `slp` names as the peer's own
    // (internal and external). A peer behind a router that names only its
    // inside addresses is then not admitted, and the switchboard carries
    // the file.
    static std::vector<std::string> AnnouncedSources(const SLPMessage& slp);
    static std::vector<std::string> ConnectAddresses(const SLPEnvelope& answer);
    wxString LocalAddress() const;
    wxString ConnectionKind() const;

    TransferHost& m_host;
    TransferWorkerSink& m_sink;
    // -1: the program-wide default.
    int m_firstPort = -1;
    int m_lastPort = -1;
    int m_acceptTimeoutMs = 5000;
};
