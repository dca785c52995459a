#pragma once
// What the conversation notebook asks of the account's file-transfer
// window before closing tabs: whether files of the conversations concerned
// are still moving, and cancelling them. The transfer window implements
// it; while an account has none, nothing is moving.
//
// Thread: GUI.
class MsnSession;

class ConversationTransfers
{
public:
    virtual ~ConversationTransfers() = default;

    virtual bool HasActiveTransfers(const MsnSession& session) const = 0;
    virtual bool HasAnyActiveTransfer() const = 0;
    virtual bool HasActiveTransfersExcept(const MsnSession& session) const = 0;
    virtual void CancelTransfers(const MsnSession& session) = 0;
    virtual void CancelAllTransfers() = 0;
    virtual void CancelTransfersExcept(const MsnSession& session) = 0;
};
