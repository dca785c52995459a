// Decoders fed with untrusted text: URL and Base64 decoding and byte search
// must neither crash nor read out of bounds, and encoding then decoding must
// give the input back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "util/Base64.h"
#include "util/TextEncoding.h"
#include "util/TextHelpers.h"
#include "util/UrlCoding.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitialiseFuzzTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString text = FromUtf8(data, size);

    UrlDecode(text);
    FUZZ_CHECK(UrlDecode(UrlEncode(text)) == text);

    Base64Decode(text);
    const wxString beforeZero = text.BeforeFirst(wxUniChar(0));
    FUZZ_CHECK(Base64Decode(Base64Encode(beforeZero)) == beforeZero);

    // Exact-size heap copies so the sanitizer sees any read past the end.
    const std::vector<char> characters(data, data + size);
    std::vector<uint8_t> decoded(3 * (size / 4));
    const long count = Base64DecodeBytes(decoded.data(), characters.data(), characters.size());
    FUZZ_CHECK(size % 4 == 0 ? count >= 0 && size_t(count) <= decoded.size() : count == -1);

    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t> roundTrip;
    FUZZ_CHECK(Base64DecodeBytes(Base64EncodeBytes(bytes), roundTrip) && roundTrip == bytes);

    // The first byte splits the rest into needle and haystack.
    if (size > 0) {
        const size_t split = std::min<size_t>(data[0], size - 1);
        const std::vector<uint8_t> needle(data + 1, data + 1 + split);
        const std::vector<uint8_t> haystack(data + 1 + split, data + size);
        const long found = FindBytes(haystack.data(), haystack.size(), needle.data(), needle.size());
        FUZZ_CHECK(found == -1 || size_t(found) + needle.size() < haystack.size());
    }
    return 0;
}
