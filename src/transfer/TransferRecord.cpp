/*
 * Derives a transfer's text identities: its session id in decimal as the key, and its Call-ID in
 * braces unless it already has them.
 */
#include "transfer/TransferRecord.h"

#include "messages/P2PMessage.h"
#include "transfer/ReceivedFile.h"

TransferRecord::TransferRecord() = default;
TransferRecord::~TransferRecord() = default;

wxString TransferRecord::GetKey() const
{
    return wxString::Format("%u", sessionId);
}

wxString TransferRecord::GetWireCallId() const
{
    return callId.StartsWith(wxT("{")) ? callId : wxT("{") + callId + wxT("}");
}
