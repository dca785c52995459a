#pragma once
// Framing pieces of a direct P2P connection: every packet is a 4-byte
// little-endian length and that many bytes (header and data). The
// connection opens with a greeting, then the nonce packet and its echo.

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "util/ByteBuffer.h"

constexpr size_t kP2PFramePrefixLength = 4;
// Largest frame a reader accepts. Real packets stay near 1400 bytes; a
// larger length prefix means a broken or hostile peer.
constexpr uint32_t kP2PMaxFrameLength = 64 * 1024;

// The greeting: length 4, then "foo" and a zero byte (8 bytes in all).
void AppendP2PGreeting(ByteBuffer& out);
// True when `frame` (the bytes after the length prefix) is the greeting's.
bool IsP2PGreeting(const uint8_t* frame, size_t length);

// The nonce packet: length 48, a header with identifier 1024, flags 0x100
// and the binary GUID `nonce` in bytes 32-47. False (nothing appended) when
// `nonce` is not a GUID.
bool AppendP2PNoncePacket(ByteBuffer& out, const wxString& nonce);
