/*
 * Fills P2PMessage packets field by field for the packet kinds that senders need: an SLP carrier,
 * file and picture data chunks, the data preparation and the acknowledgement. Each builder sets
 * the destination, session, identifiers, offset, sizes and flags, then returns the packet for the
 * caller to own. The picture and preparation builders start from MakeDataMessage and then replace
 * its flags and set the footer.
 */
#include "messages/P2PBuilders.h"

#include "messages/Guid.h"

std::unique_ptr<P2PMessage> MakeSLPCarrier(const wxString& peer, uint32_t sessionId,
                                           std::unique_ptr<SLPMessage> slp)
{
    if (!slp)
        return nullptr;
    // The length is taken first because slp is handed over to the packet at the end.
    const size_t slpLength = slp->GetSerializedLength();
    auto packet = std::make_unique<P2PMessage>();
    packet->SetDestination(peer);
    packet->SetSessionId(sessionId);
    packet->SetIdentifier(RandomId());
    packet->SetOffset(0);
    // One packet carries the whole MSNSLP text, so total size and length are equal.
    packet->SetTotalSize(slpLength);
    packet->SetLength(static_cast<uint32_t>(slpLength));
    packet->SetFlags(kP2PFlagSlp);
    packet->SetAckIdentifier(RandomId());
    packet->SetAckUniqueId(0);
    packet->SetAckSize(0);
    packet->AttachSLP(std::move(slp));
    return packet;
}

std::unique_ptr<P2PMessage> MakeDataMessage(const wxString& peer, uint32_t sessionId,
                                            uint32_t identifier, uint64_t offset,
                                            uint64_t totalSize, const uint8_t* bytes,
                                            uint32_t length)
{
    auto packet = std::make_unique<P2PMessage>();
    packet->SetDestination(peer);
    packet->SetSessionId(sessionId);
    packet->SetIdentifier(identifier);
    packet->SetOffset(offset);
    packet->SetTotalSize(totalSize);
    packet->SetLength(length);
    packet->SetFlags(kP2PFlagFileData);
    packet->SetAckIdentifier(RandomId());
    packet->SetAckUniqueId(0);
    packet->SetAckSize(0);
    packet->SetPayload(bytes, length);
    return packet;
}

std::unique_ptr<P2PMessage> MakeObjectDataMessage(const wxString& peer, uint32_t sessionId, uint32_t identifier,
                                                  uint64_t offset, uint64_t totalSize, const uint8_t* bytes,
                                                  uint32_t length)
{
    auto packet = MakeDataMessage(peer, sessionId, identifier, offset, totalSize, bytes, length);
    // This replaces the file-data flags that MakeDataMessage set; everything else stays as built
    // there.
    packet->SetFlags(kP2PFlagObjectData);
    packet->SetFooter(kP2PObjectFooter);
    return packet;
}

std::unique_ptr<P2PMessage> MakeDataPreparation(const wxString& peer, uint32_t sessionId)
{
    const uint8_t zeros[4] = {0, 0, 0, 0};
    // The four zero bytes are both the chunk and the whole object: offset 0, total size 4, length
    // 4.
    auto packet = MakeDataMessage(peer, sessionId, RandomId(), 0, sizeof zeros, zeros, sizeof zeros);
    packet->SetFlags(kP2PFlagSlp);
    packet->SetFooter(kP2PObjectFooter);
    return packet;
}

std::unique_ptr<P2PMessage> MakeAck(const wxString& peer, const P2PMessage& received)
{
    auto packet = std::make_unique<P2PMessage>();
    packet->SetDestination(peer);
    packet->SetSessionId(received.GetSessionId());
    // The identifier is the bitwise complement of the received one, so 0x00000005 becomes
    // 0xFFFFFFFA.
    packet->SetIdentifier(~received.GetIdentifier());
    packet->SetOffset(0);
    packet->SetTotalSize(received.GetTotalSize());
    packet->SetLength(0);
    packet->SetFlags(kP2PFlagAck);
    // The received identifier and total size are echoed here, which ties this acknowledgement to
    // the packet it answers.
    packet->SetAckIdentifier(received.GetIdentifier());
    packet->SetAckUniqueId(received.GetIdentifier());
    packet->SetAckSize(received.GetTotalSize());
    return packet;
}
