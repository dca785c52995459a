#pragma once
// Sends one file over a direct connection: data packets of at most 1352
// bytes written back to back through a large buffer, then one wait for the
// receiver's acknowledgement of the last packet, then BYE. A BYE from the
// receiver at any time ends the transfer (acknowledged, reported Failed).
#include "transfer/P2PConnection.h"

class P2PFileSender : public P2PConnection
{
public:
    using P2PConnection::P2PConnection;
    ~P2PFileSender() override;

protected:
    void Transfer() override;

private:
    enum class Incoming { Ack, Other, Ended };
    // Reads and handles one packet from the receiver. Ended: the transfer
    // is over and reported (BYE from the peer, broken connection, stop).
    Incoming ReadIncoming(uint64_t bytesDone);
    void WaitForAcknowledgement(uint64_t bytesDone);
    void EndCancelled(uint64_t bytesDone);
};
