#pragma once
// Bounds on what a peer may send. A command line longer than
// kMaxLineLength, or a payload length outside 0..kMaxPayloadLength, means
// the peer is broken or hostile: the transport drops the connection rather
// than buffer without limit.

#include <cstddef>

constexpr long kMaxPayloadLength = 65536;
constexpr size_t kMaxLineLength = 64 * 1024;

inline bool IsPayloadLengthAcceptable(long long length)
{
    return length >= 0 && length <= kMaxPayloadLength;
}
