#pragma once
// The 48-byte binary header in front of every P2P packet, all fields
// little-endian, no padding. Sizes and offsets are 64-bit throughout so
// files of 2 GiB and more keep their true size.

#include <cstddef>
#include <cstdint>

// Values of the header's flags field.
constexpr uint32_t kP2PFlagSlp = 0;              // data is an MSNSLP message
constexpr uint32_t kP2PFlagAck = 2;              // acknowledgement
constexpr uint32_t kP2PFlagIgnore = 4;           // ignored on receipt
constexpr uint32_t kP2PFlagHandshake = 0x100;    // direct-connection nonce
constexpr uint32_t kP2PFlagFileData = 0x1000030; // file data
constexpr uint32_t kP2PFlagObjectData = 0x20;     // data of an MSN object (display picture)

struct P2PHeader
{
    static constexpr size_t kSize = 48;

    uint32_t sessionId = 0;     // 0 for MSNSLP signalling
    uint32_t identifier = 0;    // packet or message identifier
    uint64_t offset = 0;        // of this packet's data in the whole message
    uint64_t totalSize = 0;     // of the whole message or file
    uint32_t length = 0;        // data bytes in this packet
    uint32_t flags = 0;         // a P2PFlags value
    uint32_t ackIdentifier = 0;
    uint32_t ackUniqueId = 0;
    uint64_t ackSize = 0;

    // Reads kSize bytes; false (and nothing read) when fewer are given.
    bool Read(const uint8_t* bytes, size_t length);
    void Write(uint8_t out[kSize]) const;

    bool operator==(const P2PHeader& other) const;
    bool operator!=(const P2PHeader& other) const { return !(*this == other); }
};
