/*
 * Joins the data of split packets, keyed by identifier, in a small vector searched linearly. The
 * first part is cloned whole and supplies the header; later parts only add their payload to it.
 */
#include "messages/P2PReassembler.h"

bool P2PReassembler::IsPart(const P2PMessage& packet)
{
    return packet.GetLength() < packet.GetTotalSize();
}

std::unique_ptr<P2PMessage> P2PReassembler::Add(const P2PMessage& part)
{
    const uint32_t identifier = part.GetIdentifier();
    auto entry = m_pending.begin();
    while (entry != m_pending.end() && entry->first != identifier)
        ++entry;

    if (entry == m_pending.end()) {
        // Only a new identifier is checked against the size cap; its later parts are bounded by
        // the first part's totalSize instead.
        if (part.GetTotalSize() > kMaxMessageSize || part.GetPayload().GetLength() > part.GetTotalSize())
            return nullptr;
        if (m_pending.size() >= kMaxPending)
            m_pending.erase(m_pending.begin());
        m_pending.emplace_back(identifier, part.Clone());
        entry = m_pending.end() - 1;
    } else {
        P2PMessage& gathered = *entry->second;
        const uint64_t have = gathered.GetPayload().GetLength();
        // have never exceeds the total, so this subtraction cannot wrap.
        if (part.GetPayload().GetLength() > gathered.GetTotalSize() - have) {
            m_pending.erase(entry);
            return nullptr;
        }
        gathered.AppendPayload(part.GetPayload().GetData(), part.GetPayload().GetLength());
    }

    P2PMessage& gathered = *entry->second;
    // A message is complete at exactly totalSize: parts of 1202, 1202 and 596 bytes under a total
    // of 3000 finish on the third.
    if (gathered.GetPayload().GetLength() != gathered.GetTotalSize())
        return nullptr;
    std::unique_ptr<P2PMessage> complete = std::move(entry->second);
    m_pending.erase(entry);
    complete->SetLength(static_cast<uint32_t>(complete->GetPayload().GetLength()));
    return complete;
}
