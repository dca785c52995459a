#pragma once
// What the file transfers of one conversation need from it: the account,
// a way to send P2P packets on the switchboard, the event sink, and the
// settings that decide where files go and whether direct connections are
// tried. SessionTransferHost provides it for an MsnSession; tests provide
// their own. Every call is made on the owner thread.
#include <memory>

#include <wx/string.h>

class MsnEvent;
class P2PMessage;

class TransferHost
{
public:
    virtual ~TransferHost() = default;

    // The user's own passport.
    virtual wxString GetAccount() const = 0;
    // The conversation's first participant: who an offer goes to.
    virtual wxString GetFirstParticipant() const = 0;
    // Queues the packet on the conversation's switchboard as an MSG with
    // acknowledgement "D".
    virtual void SendP2P(std::unique_ptr<P2PMessage> packet) = 0;
    // Fills in the conversation and queues the event to the views.
    virtual void PostEvent(MsnEvent& event) = 0;
    virtual wxString GetReceivedFilesFolder() const = 0;
    // The address the server sees (profile "ClientIP") and this machine's
    // own address; they decide the connection kind announced.
    virtual wxString GetClientIP() const = 0;
    virtual wxString GetLocalIP() const = 0;
    // Setting "directTransfers": false keeps every transfer on the switchboard.
    virtual bool DirectTransfersEnabled() const = 0;
};
