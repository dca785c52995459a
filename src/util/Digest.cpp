#include "util/Digest.h"

#include <cstring>

#include <openssl/evp.h>

#include "util/TextEncoding.h"

void ComputeMd5Bytes(const void* data, size_t length, uint8_t digest[kMd5Length])
{
    unsigned int written = 0;
    if (EVP_Digest(data, length, digest, &written, EVP_md5(), nullptr) != 1 || written != kMd5Length) {
        // Only possible when the crypto library refuses MD5 outright; a
        // zero digest makes the challenge answer fail visibly at the server.
        std::memset(digest, 0, kMd5Length);
    }
}

void ComputeMd5(const wxString& text, uint8_t digest[kMd5Length])
{
    const std::string bytes = ToUtf8(text);
    ComputeMd5Bytes(bytes.data(), bytes.size(), digest);
}

namespace
{
const char kHexDigits[] = "0123456789abcdef";

void AppendHex(wxString& out, uint8_t value)
{
    out += wxUniChar(kHexDigits[value >> 4]);
    out += wxUniChar(kHexDigits[value & 0x0F]);
}
} // namespace

wxString DigestToHex(const uint8_t digest[kMd5Length])
{
    wxString out;
    out.reserve(2 * kMd5Length);
    for (size_t i = 0; i < kMd5Length; ++i)
        AppendHex(out, digest[i]);
    return out;
}

wxString HexDumpHeader(const uint8_t header[kHexDumpHeaderLength])
{
    wxString out;
    out.reserve(3 * kHexDumpHeaderLength + 4);
    for (size_t i = 0; i < kHexDumpHeaderLength; ++i) {
        if (i == 16 || i == 32)
            out += wxT("\r\n");
        AppendHex(out, header[i]);
        out += wxT(' ');
    }
    return out;
}
