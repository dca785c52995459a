/*
 * Computes MD5 and SHA-1 through OpenSSL's one-shot EVP_Digest, zeroing the digest when the call
 * fails or reports an unexpected length. It also formats bytes as lowercase hexadecimal, one pair
 * per byte, and lays out a 48-byte header as three lines of 16 for diagnostics.
 */
#include "util/Digest.h"

#include <cstring>

#include <openssl/evp.h>

#include "util/TextEncoding.h"

void ComputeMd5Bytes(const void* data, size_t length, uint8_t digest[kMd5Length])
{
    unsigned int written = 0;
    // The written length is checked as well, so a result of any other size is never passed on as
    // an MD5 digest.
    if (EVP_Digest(data, length, digest, &written, EVP_md5(), nullptr) != 1 || written != kMd5Length) {
        // Only possible when the crypto library refuses MD5 outright; a
        // zero digest makes the challenge answer fail visibly at the server.
        std::memset(digest, 0, kMd5Length);
    }
}

void ComputeSha1Bytes(const void* data, size_t length, uint8_t digest[kSha1Length])
{
    unsigned int written = 0;
    if (EVP_Digest(data, length, digest, &written, EVP_sha1(), nullptr) != 1 || written != kSha1Length)
        std::memset(digest, 0, kSha1Length); // a zero digest matches no announced object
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
    // The high nibble comes first; for example, 0xA7 becomes "a7".
    out += wxUniChar(kHexDigits[value >> 4]);
    out += wxUniChar(kHexDigits[value & 0x0F]);
}
} // namespace

wxString BytesToHex(const uint8_t* bytes, size_t length)
{
    wxString out;
    out.reserve(2 * length);
    for (size_t i = 0; i < length; ++i)
        AppendHex(out, bytes[i]);
    return out;
}

wxString DigestToHex(const uint8_t digest[kMd5Length])
{
    return BytesToHex(digest, kMd5Length);
}

wxString HexDumpHeader(const uint8_t header[kHexDumpHeaderLength])
{
    wxString out;
    // The reserve is three characters per byte plus two two-character line breaks: 144 + 4.
    out.reserve(3 * kHexDumpHeaderLength + 4);
    for (size_t i = 0; i < kHexDumpHeaderLength; ++i) {
        // Breaks come before bytes 16 and 32, never before the first byte, giving three lines of
        // 16 entries.
        if (i == 16 || i == 32)
            out += wxT("\r\n");
        AppendHex(out, header[i]);
        out += wxT(' ');
    }
    return out;
}
