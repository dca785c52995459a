#pragma once
// Gathers an MSNSLP message that arrives split over several P2P packets
// sharing one identifier. Parts are joined in arrival order. Memory is
// bounded: messages larger than kMaxMessageSize are refused and at most
// kMaxPending messages are held, the oldest dropped first.
//
// Thread: one owner (the conversation's), no locking.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "messages/P2PMessage.h"

class P2PReassembler
{
public:
    // MSNSLP messages are a few kilobytes; a file offer is about 1.5 KB.
    static constexpr uint64_t kMaxMessageSize = 256 * 1024;
    static constexpr size_t kMaxPending = 16;

    // True when `packet` holds only part of its message's data.
    static bool IsPart(const P2PMessage& packet);

    // Adds one part. Returns the whole message (the first part's header,
    // all data gathered, `length` set to the data length) when the data
    // reaches the total size; null while parts are missing, and for a part
    // that was refused (too large, or data beyond the total size, which
    // also drops what was gathered under its identifier).
    std::unique_ptr<P2PMessage> Add(const P2PMessage& part);

    size_t GetPendingCount() const { return m_pending.size(); }
    void Clear() { m_pending.clear(); }

private:
    std::vector<std::pair<uint32_t, std::unique_ptr<P2PMessage>>> m_pending;
};
