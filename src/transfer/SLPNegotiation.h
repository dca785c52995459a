#pragma once
// The MSNSLP dialogue of a P2P session as a pure decision: a received
// message (read into an SLPEnvelope), what this side knows of the transfer
// it names and the conditions of the conversation go in; the steps to take
// come out. No I/O, no clock, no table: SessionTransfers looks the
// transfer up, asks, and carries the steps out.
//
// The dialogue, when this side offers: INVITE sessionreqbody -> (peer)
// 200 OK -> INVITE transreqbody -> (peer) 200 OK transrespbody -> direct
// connection, or this side offers to listen, or the switchboard carries
// the data. When the peer offers: INVITE sessionreqbody -> the user
// answers 200 OK or 603 Decline -> (peer) INVITE transreqbody -> 200 OK
// transrespbody, listening or not. Either side ends with BYE; a 603 ends
// the offer.
//
// A display picture: this side asks with INVITE sessionreqbody -> (peer)
// 200 OK -> the data preparation message and the data -> BYE from this
// side. Asked by the peer: served at once (200 OK, then the data) when the
// offer names exactly this side's current picture, declined otherwise.
//
// Thread: any.
#include <vector>

#include "messages/SLPEnvelope.h"
#include "transfer/TransferRecord.h"

struct P2PApplicationRow;

// What this side knows of the transfer the message names (by its
// SessionID; a transport answer without one by its Call-ID).
struct SLPTransferFacts
{
    // Some transfer of the conversation has the message's session id.
    bool exists = false;
    // ... and the message comes from that transfer's peer.
    bool fromItsPeer = false;
    bool sending = false;
    TransferState state = TransferState::Offered;
    // A direct connection is being made or runs (the transfer has a worker).
    bool directPathBusy = false;
    // This sending side already offered to listen once.
    bool reverseTried = false;
    // A display picture (fetched: not sending; served: sending).
    bool picture = false;

    bool Known() const { return exists && fromItsPeer; }
};

struct SLPConditions
{
    // Direct connections are on and the conversation has exactly one
    // other participant.
    bool directAllowed = false;
    // This machine's address is known, so this side can announce one.
    bool localAddressKnown = false;
    // Fewer unanswered offers than the conversation's and the account's caps.
    bool offerRoomLeft = true;
    // The message announces an address this side would connect to.
    bool peerAddressUsable = false;
    // A display-picture offer names exactly this side's current picture,
    // and fewer pictures than the conversation's cap are being served.
    bool ownPictureAsked = false;
};

enum class SLPAction
{
    Acknowledge,          // P2P acknowledgement of the packet that carried the message
    TakeOffer,            // a new incoming offer: record it and ask the user
    DeclineOffer,         // 603 Decline to the offer (no room for more)
    ProposeDirectPath,    // the peer accepted this side's offer: keep its answer, INVITE transreqbody
    AnswerListening,      // 200 OK transrespbody announcing a port (not listening if none is free)
    AnswerNotListening,   // 200 OK transrespbody, not listening
    ConnectToPeer,        // the peer listens: connect to the address it announced
    OfferToListen,        // the receiver cannot listen: this (sending) side offers to
    StartSwitchboardData, // this side sends the file through the switchboard
    EndSession,           // the peer ended the session or refused the offer
    ServePicture,         // answer 200 OK and send this side's picture (data preparation, data)
    AwaitPictureData,     // the peer accepted this side's request for its picture: the data follows
};

struct SLPDecision
{
    std::vector<SLPAction> actions;
    // TakeOffer, ServePicture: the application that handles the new session.
    const P2PApplicationRow* application = nullptr;
};

SLPDecision NegotiateSLP(const SLPEnvelope& message, const SLPTransferFacts& transfer,
                         const SLPConditions& conditions);

// Whether the message announces a listening peer with a usable nonce and port
// (the addresses are the direct-path starter's to judge).
bool AnnouncesListeningPeer(const SLPEnvelope& message);
