#pragma once
// Opening handshake of a direct file-transfer connection.
//
// The listening side announces a fresh random nonce in its MSNSLP answer.
// The connecting side sends the greeting (length 4, "foo" and a zero byte)
// and then a nonce packet (length 48; identifier 1024, flags 0x100, the
// nonce in bytes 32-47) carrying that nonce. The listener accepts only a
// connection whose nonce packet matches and answers with the same nonce
// packet; the connecting side in turn accepts only that answer. So a
// stranger who reaches the announced port cannot take the transfer over.
//
// Thread: any (the transfer workers run these).
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "transfer/DirectSocket.h"

using TransferNonce = std::array<uint8_t, 16>;

// The nonce in a GUID's binary layout (see GuidToBytes); false when the
// text is not a GUID.
bool ParseTransferNonce(const wxString& text, TransferNonce& out);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
wxString FormatTransferNonce(const TransferNonce& nonce);
// Fresh nonce from the operating system's random source.
TransferNonce NewTransferNonce();
bool IsZeroNonce(const TransferNonce& nonce);

namespace direct_handshake {

constexpr size_t kGreetingSize = 8;
constexpr size_t kNonceFrameSize = 4 + 48;

// Greeting followed by the nonce packet, as the connecting side opens.
std::vector<uint8_t> BuildOpening(const TransferNonce& nonce);
// Framed: 4-byte length 48, then the 48-byte header.
std::vector<uint8_t> BuildNonceFrame(const TransferNonce& nonce);
// `frame` holds 52 bytes: length 48 and a handshake packet carrying
// exactly `nonce`.
bool IsNonceFrame(const uint8_t* frame, const TransferNonce& nonce);

} // namespace direct_handshake

// Listening side: waits up to timeoutMs for a peer that completes the
// handshake with `nonce`. Connections that send anything else (or nothing)
// are closed and the wait goes on; several may be pending at once, so a
// silent stranger does not block the real peer. When `sources` is not
// empty, connections from any other address (host byte order) are closed
// at once. Returns the peer's socket, or a closed socket when none came in
// time or `stop` was set.
DirectSocket AcceptAuthenticatedPeer(DirectSocket& listener, const TransferNonce& nonce, int timeoutMs,
                                     const std::atomic<bool>* stop,
                                     const std::vector<uint32_t>& sources = std::vector<uint32_t>());

// Connecting side: tries each address of the space-separated list in turn
// (perAddressMs to connect, then the handshake), the first
// kMaxPeerAddresses of them at most; the first one whose answer carries
// `nonce` wins. Returns a closed socket when none does.
DirectSocket ConnectAuthenticatedPeer(const std::string& addresses, int port, const TransferNonce& nonce,
                                      int perAddressMs, const std::atomic<bool>* stop);
