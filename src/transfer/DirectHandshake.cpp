/*
 * Implements both ends of the direct-connection handshake and the nonce helpers it relies on. The
 * nonce is printed as GUID text for the MSNSLP announcement and compared as 16 raw bytes inside
 * the handshake packet. The listener keeps up to kMaxCandidates accepted connections and reads
 * each one's fixed 60-byte opening without blocking. It returns the first whose greeting and nonce
 * packet match, after writing the same nonce packet back. The connecting side walks its address
 * list and keeps the first socket whose 52-byte answer matches. Waits are bounded by `stop`, the
 * deadline and the socket calls' own limits.
 */
#include "transfer/DirectHandshake.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>

#include <poll.h>

#include "messages/Guid.h"
#include "messages/P2PDirectHandshake.h"
#include "messages/P2PHeader.h"
#include "transfer/PeerAddresses.h"
#include "util/ByteBuffer.h"
#include "util/LittleEndian.h"
#include "util/Random.h"

namespace {

// How long a connecting side waits for the listener's answer.
constexpr int kAnswerWaitMs = 5000;
// Pending connections the listener examines at once; more wait in the
// kernel's backlog.
constexpr size_t kMaxCandidates = 8;

} // namespace

bool ParseTransferNonce(const wxString& text, TransferNonce& out)
{
    return GuidToBytes(text, out.data());
}

wxString FormatTransferNonce(const TransferNonce& b)
{
    // The first three groups are little-endian fields, so their bytes print in reverse order,
    // while the last eight bytes print in stored order. Bytes 00 01 02 … 0F give
    // {03020100-0504-0706-0809-0A0B0C0D0E0F}, the GUID binary layout ParseTransferNonce expects.
    return wxString::Format("{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                            b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                            b[15]);
}

TransferNonce NewTransferNonce()
{
    TransferNonce nonce;
    RandomBytes(nonce.data(), nonce.size());
    return nonce;
}

bool IsZeroNonce(const TransferNonce& nonce)
{
    // True only when all 16 bytes are zero, which is also the state of a value-initialised
    // TransferNonce.
    for (uint8_t b : nonce)
        if (b)
            return false;
    return true;
}

namespace direct_handshake {

// Greeting first, then the nonce packet, in one buffer, so the listener can read both as one
// fixed-size block.
std::vector<uint8_t> BuildOpening(const TransferNonce& nonce)
{
    ByteBuffer out;
    AppendP2PGreeting(out);
    AppendP2PNoncePacket(out, FormatTransferNonce(nonce));
    return out.ToVector();
}

// Only the nonce packet. This is the listener's answer, which the connecting side reads as exactly
// kNonceFrameSize bytes.
std::vector<uint8_t> BuildNonceFrame(const TransferNonce& nonce)
{
    ByteBuffer out;
    AppendP2PNoncePacket(out, FormatTransferNonce(nonce));
    return out.ToVector();
}

bool IsNonceFrame(const uint8_t* frame, const TransferNonce& nonce)
{
    // Offsets count from the 4-byte length prefix: the header's flags field sits 28 bytes in and
    // the nonce 32 bytes in. The caller must supply at least kNonceFrameSize readable bytes,
    // because nothing here checks the length.
    return ReadUInt32LE(0, frame) == P2PHeader::kSize && ReadUInt32LE(4 + 28, frame) == kP2PFlagHandshake
        && std::memcmp(frame + 4 + 32, nonce.data(), nonce.size()) == 0;
}

} // namespace direct_handshake

namespace {

// A connection the listener accepted and is reading the handshake from.
struct Candidate
{
    DirectSocket socket;
    // Room for exactly the greeting and the nonce frame. Reading stops there, so no byte sent
    // after the handshake is taken from the socket.
    uint8_t bytes[direct_handshake::kGreetingSize + direct_handshake::kNonceFrameSize];
    // Bytes received so far. It grows across calls until it reaches sizeof bytes.
    size_t have = 0;
};

enum class CandidateState { Waiting, Good, Bad };

// Reads whatever has arrived without waiting (timeout 0). Waiting means the 60 bytes are not all
// in yet. Bad means the peer closed, the read failed, or the complete bytes are not a length-4
// greeting followed by a matching nonce frame. A partial opening is only judged once it is
// complete.
CandidateState ExamineCandidate(Candidate& candidate, const TransferNonce& nonce)
{
    const size_t needed = sizeof candidate.bytes;
    long got = candidate.socket.ReadSome(candidate.bytes + candidate.have, needed - candidate.have, 0);
    if (got < 0)
        return CandidateState::Bad;
    candidate.have += size_t(got);
    if (candidate.have < needed)
        return CandidateState::Waiting;
    if (ReadUInt32LE(0, candidate.bytes) != 4 || !IsP2PGreeting(candidate.bytes + 4, 4)
        || !direct_handshake::IsNonceFrame(candidate.bytes + direct_handshake::kGreetingSize, nonce))
        return CandidateState::Bad;
    return CandidateState::Good;
}

// Milliseconds left until the deadline, clamped to zero once it has passed.
int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

} // namespace

DirectSocket AcceptAuthenticatedPeer(DirectSocket& listener, const TransferNonce& nonce, int timeoutMs,
                                     const std::atomic<bool>* stop, const std::vector<uint32_t>& sources)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::unique_ptr<Candidate>> candidates;
    // Each pass rebuilds the poll set: entry 0 is the listener and entry i+1 is candidates[i].
    while (!(stop && stop->load()) && RemainingMs(deadline) > 0) {
        std::vector<pollfd> watched;
        // A full candidate list leaves new connections in the backlog.
        short listenEvents = candidates.size() < kMaxCandidates ? POLLIN : 0;
        watched.push_back({listener.GetDescriptor(), listenEvents, 0});
        for (auto& candidate : candidates)
            watched.push_back({candidate->socket.GetDescriptor(), POLLIN, 0});
        int slice = std::min(RemainingMs(deadline), DirectSocket::kStopCheckMs);
        // A timeout or a failed poll (EINTR included) only sends the loop back to recheck `stop`
        // and the deadline.
        if (poll(watched.data(), watched.size(), slice) <= 0)
            continue;
        // Walks backwards so that erasing candidates[i] does not shift the candidates still to be
        // visited, or their entries in `watched`.
        for (size_t i = candidates.size(); i-- > 0;) {
            if (!watched[i + 1].revents)
                continue;
            CandidateState state = ExamineCandidate(*candidates[i], nonce);
            if (state == CandidateState::Good) {
                // The winner's socket is moved out before the answer is written. The other
                // candidates close when `candidates` is destroyed on return.
                DirectSocket peer = std::move(candidates[i]->socket);
                std::vector<uint8_t> answer = direct_handshake::BuildNonceFrame(nonce);
                if (peer.WriteFully(answer.data(), answer.size(), stop))
                    return peer;
                // A peer that could not take the answer is dropped, and the wait goes on.
                candidates.erase(candidates.begin() + long(i));
            } else if (state == CandidateState::Bad) {
                candidates.erase(candidates.begin() + long(i));
            }
        }
        // Accepting only after the candidates are examined keeps new ones out of this pass, whose
        // poll set did not include them.
        if ((watched[0].revents & POLLIN) && candidates.size() < kMaxCandidates) {
            DirectSocket incoming = listener.Accept(0, stop);
            // A failed accept gives address 0 and is discarded by the IsOpen check below. A
            // rejected socket closes when `incoming` goes out of scope.
            const bool fromPeer = sources.empty()
                || std::find(sources.begin(), sources.end(), incoming.GetPeerAddress()) != sources.end();
            if (incoming.IsOpen() && fromPeer) {
                candidates.push_back(std::make_unique<Candidate>());
                candidates.back()->socket = std::move(incoming);
            }
        }
    }
    // Timeout or stop gives a closed socket, and every pending candidate is closed along with the
    // vector.
    return DirectSocket();
}

DirectSocket ConnectAuthenticatedPeer(const std::string& addresses, int port, const TransferNonce& nonce,
                                      int perAddressMs, const std::atomic<bool>* stop)
{
    // Splits on whitespace, so a space-separated list yields one address per read.
    std::istringstream list(addresses);
    std::string address;
    const std::vector<uint8_t> opening = direct_handshake::BuildOpening(nonce);
    // `tried` counts every address read, including ones whose connect failed, so at most
    // kMaxPeerAddresses attempts are made.
    for (size_t tried = 0; tried < kMaxPeerAddresses && list >> address; ++tried) {
        if (stop && stop->load())
            break;
        DirectSocket socket;
        if (!socket.Connect(address, port, perAddressMs, stop))
            continue;
        uint8_t answer[direct_handshake::kNonceFrameSize];
        // The answer must arrive within kAnswerWaitMs of silence. Any failure here moves on to the
        // next address, and this socket closes as it leaves scope.
        if (!socket.WriteFully(opening.data(), opening.size(), stop)
            || !socket.ReadFully(answer, sizeof answer, stop, kAnswerWaitMs))
            continue;
        if (direct_handshake::IsNonceFrame(answer, nonce))
            return socket;
    }
    return DirectSocket();
}
