#pragma once
// The MSNSLP messages this side sends about the conversation's transfers:
// each one built from the transfer or from the message it answers, wrapped
// in a P2P carrier and queued on the switchboard through the host; and the
// P2P acknowledgement of a received packet. The wire words of the dialogue
// live here and in messages/SLPBuilders; what to send when is the
// negotiation's (SLPNegotiation) and SessionTransfers'.
//
// Thread: owner thread.
#include <cstdint>
#include <memory>

#include <wx/string.h>

class P2PMessage;
class SLPMessage;
class TransferHost;
class TransferRecord;
struct P2PApplicationRow;

class SLPOutbox
{
public:
    explicit SLPOutbox(TransferHost& host);

    // This side's offer of the record (INVITE sessionreqbody with the
    // application's EUF-GUID, AppID and context).
    void SendOffer(const TransferRecord& record, const P2PApplicationRow& application);
    // 200 OK ("accept"), 603 Decline ("decline") or BYE ("bye") with a
    // session request body, answering `request` (an offer or an
    // acceptance) with its session fields.
    void Answer(const P2PMessage& request, const wxString& peer, const wxString& method);
    // The same, answering the record's stored offer or acceptance; nothing
    // when it has none.
    void AnswerStored(const TransferRecord& record, const wxString& method);
    // BYE for the record's session on the switchboard: the answer to its
    // stored message, or a new message naming its session.
    void SendBye(const TransferRecord& record);

    // A reply from this side to `received` (same Via and Call-ID, next
    // CSeq, its session fields), for the caller to complete and Send.
    std::unique_ptr<SLPMessage> Reply(const SLPMessage& received, const wxString& peer, const wxString& method,
                                      const wxString& contentType) const;
    // INVITE transrespbody naming the record's session: this sending side
    // offers to listen, for the caller to complete and Send.
    std::unique_ptr<SLPMessage> ListenOffer(const TransferRecord& record) const;
    // Wraps `slp` (nothing when null) in a carrier of `sessionId` and
    // queues it for `peer`.
    void Send(const wxString& peer, uint32_t sessionId, std::unique_ptr<SLPMessage> slp);

    void Acknowledge(const P2PMessage& received, const wxString& peer);

private:
    TransferHost& m_host;
};
