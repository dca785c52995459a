/*
 * Writes and recognises the opening frames of a direct P2P connection, each framed by a
 * little-endian 32-bit length prefix. These are the fixed four-byte greeting and the nonce packet,
 * which is a P2P header whose 16 bytes from offset 32 are replaced by the nonce's GUID bytes.
 */
#include "messages/P2PDirectHandshake.h"

#include <cstring>

#include "messages/Guid.h"
#include "messages/P2PHeader.h"
#include "util/LittleEndian.h"

namespace {

const uint8_t kGreetingBody[4] = {'f', 'o', 'o', 0};

void AppendLength(ByteBuffer& out, uint32_t length)
{
    uint8_t prefix[kP2PFramePrefixLength];
    WriteUInt32LE(0, prefix, length);
    out.Append(prefix, sizeof prefix);
}

} // namespace

void AppendP2PGreeting(ByteBuffer& out)
{
    AppendLength(out, sizeof kGreetingBody);
    out.Append(kGreetingBody, sizeof kGreetingBody);
}

// frame is the body without its length prefix.
bool IsP2PGreeting(const uint8_t* frame, size_t length)
{
    return length == sizeof kGreetingBody && std::memcmp(frame, kGreetingBody, length) == 0;
}

bool AppendP2PNoncePacket(ByteBuffer& out, const wxString& nonce)
{
    uint8_t guid[16];
    // Nothing is appended when the nonce is not a GUID.
    if (!GuidToBytes(nonce, guid))
        return false;
    P2PHeader header;
    header.identifier = 1024;
    header.flags = kP2PFlagHandshake;
    uint8_t bytes[P2PHeader::kSize];
    header.Write(bytes);
    std::memcpy(bytes + 32, guid, sizeof guid);
    AppendLength(out, P2PHeader::kSize);
    out.Append(bytes, sizeof bytes);
    return true;
}
