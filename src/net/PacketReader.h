#pragma once
// Cuts the bytes a server sends into packets: one command line ("\n" or
// "\r\n" ended; stray "\r" bytes dropped) and, for the commands that carry
// one, the payload that follows it (its length is the line's last
// parameter). MSG payloads are delivered in the packet; the payloads of the
// other carrying commands (NOT, IPG, UBX, GCF) are read past and dropped so
// the stream stays in step.
//
// Bytes may arrive in any cutting: a line or payload split over several
// Feed() calls is completed by the later ones; nothing beyond the bytes fed
// is ever read. A line longer than kMaxLineLength, or a payload length
// outside 0..kMaxPayloadLength, puts the reader into a permanent error
// state; nothing of such a size is buffered or allocated.
//
// Text: the line is decoded as UTF-8 with the strict decoder of
// util/TextEncoding (a malformed sequence becomes U+FFFD), so no character
// outside Unicode ever reaches the program.
//
// Memory: the buffered bytes never exceed what one Feed() added plus
// kMaxLineLength, provided the caller drains with Next() after each Feed().
//
// Thread: one at a time (the transport thread that reads the stream).
#include "util/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class MsnPacket;

class PacketReader
{
public:
    enum class Result
    {
        NeedMore,  // no complete packet in the bytes fed so far
        Packet,    // `packet` holds the next packet
        Error,     // bad framing; the stream is unusable from here on
    };

    PacketReader();
    ~PacketReader();

    void Feed(const uint8_t* data, size_t length);

    // Takes the next complete packet off the front of the fed bytes.
    Result Next(std::unique_ptr<MsnPacket>& packet);

    // Bytes on the wire of the packet Next() returned last: its line with
    // the line end, and its payload (also a dropped one before it).
    size_t GetLastWireSize() const { return m_lastWireSize; }

    bool HasError() const { return m_failed; }
    // Bytes fed but not yet turned into packets (partial line or payload).
    size_t GetPendingLength() const;

private:
    Result TakePayload(std::unique_ptr<MsnPacket>& packet);

    ByteBuffer m_buffer;
    // Where the search for the next "\n" resumes, so a long line fed in
    // small pieces is scanned once.
    size_t m_scannedLength = 0;
    // A packet whose payload has not fully arrived yet.
    std::unique_ptr<MsnPacket> m_incomplete;
    size_t m_payloadRemaining = 0;
    bool m_discardPayload = false;
    bool m_failed = false;
    // Wire bytes taken since the last packet was returned.
    size_t m_wireTaken = 0;
    size_t m_lastWireSize = 0;
};
