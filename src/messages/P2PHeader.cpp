/*
 * Converts the 48-byte P2P header between its little-endian wire bytes and the struct's fields at
 * fixed offsets. Read and Write share one layout, so a header that is written and then read back
 * compares equal under operator==, which checks all nine fields.
 */
#include "messages/P2PHeader.h"

#include "util/LittleEndian.h"

bool P2PHeader::Read(const uint8_t* bytes, size_t available)
{
    // A short buffer leaves every field as it was.
    if (available < kSize)
        return false;
    sessionId = ReadUInt32LE(0, bytes);
    identifier = ReadUInt32LE(4, bytes);
    offset = ReadUInt64LE(8, bytes);
    totalSize = ReadUInt64LE(16, bytes);
    length = ReadUInt32LE(24, bytes);
    flags = ReadUInt32LE(28, bytes);
    ackIdentifier = ReadUInt32LE(32, bytes);
    ackUniqueId = ReadUInt32LE(36, bytes);
    // ackSize fills bytes 40-47, the last of the 48.
    ackSize = ReadUInt64LE(40, bytes);
    return true;
}

void P2PHeader::Write(uint8_t out[kSize]) const
{
    WriteUInt32LE(0, out, sessionId);
    WriteUInt32LE(4, out, identifier);
    WriteUInt64LE(8, out, offset);
    WriteUInt64LE(16, out, totalSize);
    WriteUInt32LE(24, out, length);
    WriteUInt32LE(28, out, flags);
    WriteUInt32LE(32, out, ackIdentifier);
    WriteUInt32LE(36, out, ackUniqueId);
    WriteUInt64LE(40, out, ackSize);
}

bool P2PHeader::operator==(const P2PHeader& other) const
{
    return sessionId == other.sessionId && identifier == other.identifier && offset == other.offset
        && totalSize == other.totalSize && length == other.length && flags == other.flags
        && ackIdentifier == other.ackIdentifier && ackUniqueId == other.ackUniqueId
        && ackSize == other.ackSize;
}
