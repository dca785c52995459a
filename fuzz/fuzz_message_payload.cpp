// MSG payloads straight from the network: the factory must never crash,
// read past the end or allocate beyond the input's size, and whatever it
// accepts must serialise and come back unchanged where the format allows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "messages/InstantMessage.h"
#include "messages/MsnMessage.h"
#include "messages/P2PMessage.h"
#include "util/ByteBuffer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitialiseFuzzTarget();
    return 0;
}

namespace {

void CheckInstantRoundTrip(const InstantMessage& message, const ByteBuffer& bytes)
{
    // An empty text leaves the payload ending in its blank line, which by
    // design reads back as header-only: nothing to compare.
    if (message.GetText().empty())
        return;
    const auto again = MsnMessage::FromPayload(bytes.GetData(), bytes.GetLength());
    FUZZ_CHECK(again && again->GetKind() == MessageKind::Instant);
    const auto& copy = static_cast<const InstantMessage&>(*again);
    FUZZ_CHECK(copy.GetText() == message.GetText());
    FUZZ_CHECK(copy.GetFontName() == message.GetFontName());
    FUZZ_CHECK(copy.GetColour() == message.GetColour());
    FUZZ_CHECK(copy.IsBold() == message.IsBold() && copy.IsItalic() == message.IsItalic()
               && copy.IsUnderline() == message.IsUnderline());
}

void CheckP2PRoundTrip(P2PMessage& message, const ByteBuffer& bytes)
{
    const auto again = MsnMessage::FromPayload(bytes.GetData(), bytes.GetLength());
    FUZZ_CHECK(again && again->GetKind() == MessageKind::P2P);
    const auto& copy = static_cast<const P2PMessage&>(*again);
    FUZZ_CHECK(copy.GetP2PHeader() == message.GetP2PHeader());
    FUZZ_CHECK(copy.GetPayload().ToVector() == message.GetPayload().ToVector());
    FUZZ_CHECK(copy.GetDestination() == message.GetDestination());
    FUZZ_CHECK(message.GetPayload().GetLength() == message.GetLength());
    message.ParseSLP();
    message.ToText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size heap copy so the sanitizer sees any read past the end.
    const std::vector<uint8_t> payload(data, data + size);
    MsnMessage::FindContentType(payload.data(), payload.size());
    auto message = MsnMessage::FromPayload(payload.data(), payload.size());
    if (!message)
        return 0;

    ByteBuffer bytes;
    message->Serialize(bytes);
    message->ToText();
    switch (message->GetKind()) {
    case MessageKind::Instant:
        CheckInstantRoundTrip(static_cast<const InstantMessage&>(*message), bytes);
        break;
    case MessageKind::P2P:
        CheckP2PRoundTrip(static_cast<P2PMessage&>(*message), bytes);
        break;
    default:
        break;
    }
    return 0;
}
