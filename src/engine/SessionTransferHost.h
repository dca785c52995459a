#pragma once
// TransferHost for a conversation: packets go out through the session's
// message queue, each transfer report becomes its MsnEvent carrying the
// session, and the account's settings come through the session's host.
// Owner thread only. The session owns this object and its
// SessionTransfers, so both go before it does.
#include "transfer/TransferHost.h"

class MsnSession;

class SessionTransferHost : public TransferHost
{
public:
    explicit SessionTransferHost(MsnSession& session) : m_session(session) {}

    wxString GetAccount() const override;
    wxString GetFirstParticipant() const override;
    size_t GetParticipantCount() const override;
    size_t CountAccountPendingOffers() const override;
    void SendP2P(std::unique_ptr<P2PMessage> packet) override;
    // Posts the report's event (EVT_MSN_FILE_INVITE_SENT ...
    // EVT_MSN_TRANSFER_FAILED) with the transfer, its key as the string,
    // the progress figures and the session; nothing once detached.
    void PostTransferEvent(const TransferEvent& event) override;
    wxString GetReceivedFilesFolder() const override;
    wxString GetClientIP() const override;
    wxString GetLocalIP() const override;
    bool DirectTransfersEnabled() const override;

private:
    MsnSession& m_session;
};
