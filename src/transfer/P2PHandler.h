#pragma once
// What a conversation hands to the file transfers inside it: P2P packets
// received on its switchboard, and the fate of the P2P packets it sent for
// them. SessionTransfers implements it; MsnSession calls it. Owner thread.
class MsnMessage;

class SessionP2PHandler
{
public:
    virtual ~SessionP2PHandler() = default;
    virtual void OnP2PMessage(const MsnMessage& message) = 0;
    virtual void OnP2PAcknowledged(const MsnMessage& message) = 0;
    // The switchboard refused the message, or it was not acknowledged in
    // time: whatever waited on its acknowledgement must not wait forever.
    virtual void OnP2PUndelivered(const MsnMessage& message) {}
};
