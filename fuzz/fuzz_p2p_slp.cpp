// P2P packets as a direct connection delivers them (48-byte header and
// data) and the MSNSLP text inside: header lengths that lie, split
// messages that never complete, start lines without line ends. Nothing may
// crash, read past the end or grow without bound, and an accepted MSNSLP
// message must serialise and parse back to the same content.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "messages/Guid.h"
#include "messages/InstantMessage.h"
#include "messages/P2PDirectHandshake.h"
#include "messages/P2PMessage.h"
#include "messages/P2PReassembler.h"
#include "messages/SLPEnvelope.h"
#include "messages/SLPMessage.h"
#include "util/ByteBuffer.h"
#include "util/TextEncoding.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitialiseFuzzTarget();
    return 0;
}

namespace {

void CheckSlpRoundTrip(const SLPMessage& slp)
{
    ByteBuffer bytes;
    slp.Serialize(bytes);
    FUZZ_CHECK(bytes.GetLength() == slp.GetSerializedLength());
    SLPMessage again;
    FUZZ_CHECK(again.Parse(bytes.GetData(), bytes.GetLength()));
    FUZZ_CHECK(again.GetStartLine() == slp.GetStartLine());
    FUZZ_CHECK(again.GetFields() == slp.GetFields());
    for (const char* name : {"To", "From", "Via", "CSeq", "Call-ID", "Max-Forwards", "Content-Type"})
        FUZZ_CHECK(again.GetHeader(name) == slp.GetHeader(name));
    // What the message says survives the round trip too.
    const SLPEnvelope said = SLPEnvelope::Read(slp);
    const SLPEnvelope saidAgain = SLPEnvelope::Read(again);
    FUZZ_CHECK(said.method == saidAgain.method && said.status == saidAgain.status && said.target == saidAgain.target
               && said.body == saidAgain.body && said.sessionId == saidAgain.sessionId
               && said.callGuid == saidAgain.callGuid && said.branch == saidAgain.branch);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> frame(data, data + size);

    P2PMessage packet;
    if (packet.ParseBody(frame.data(), frame.size())) {
        FUZZ_CHECK(size_t(packet.GetLength()) + P2PHeader::kSize <= size);
        ByteBuffer framed;
        packet.SerializeFramed(framed);
        P2PMessage again;
        FUZZ_CHECK(again.ParseBody(framed.GetData() + kP2PFramePrefixLength,
                                   framed.GetLength() - kP2PFramePrefixLength));
        FUZZ_CHECK(again.GetP2PHeader() == packet.GetP2PHeader());
        packet.HasConsistentRange();

        // The same packet fed to the reassembler in pieces, as split
        // MSNSLP messages arrive.
        P2PReassembler reassembler;
        const size_t pieces = 1 + frame[0] % 5;
        const size_t step = packet.GetPayload().GetLength() / pieces + 1;
        for (size_t start = 0; start < packet.GetPayload().GetLength(); start += step) {
            P2PMessage part(packet);
            const size_t length = std::min(step, packet.GetPayload().GetLength() - start);
            part.SetPayload(packet.GetPayload().GetData() + start, length);
            part.SetLength(static_cast<uint32_t>(length));
            part.SetIdentifier(packet.GetIdentifier() + uint32_t(start % 3));
            if (auto whole = reassembler.Add(part))
                FUZZ_CHECK(whole->GetPayload().GetLength() == whole->GetTotalSize());
            FUZZ_CHECK(reassembler.GetPendingCount() <= P2PReassembler::kMaxPending);
        }

        if (packet.ParseSLP())
            CheckSlpRoundTrip(*packet.GetSLP());
        packet.ToText();
    }

    // The whole input as MSNSLP text too, so the text parser is reached
    // without first passing a valid binary header.
    SLPMessage slp;
    if (slp.Parse(frame.data(), frame.size()))
        CheckSlpRoundTrip(slp);

    IsP2PGreeting(frame.data(), frame.size());
    const wxString text = FromUtf8(frame.data(), frame.size());
    uint8_t guid[16];
    if (GuidToBytes(text, guid)) {
        ByteBuffer nonce;
        FUZZ_CHECK(AppendP2PNoncePacket(nonce, text));
    }
    InstantMessage::ParseColourValue(text);
    return 0;
}
