/*
 * Checks the digest helpers: ComputeMd5 followed by DigestToHex against known lowercase hex
 * digests of UTF-8 text, and HexDumpHeader's layout over a header whose bytes count up from zero.
 */
#include <gtest/gtest.h>

#include "util/Digest.h"

namespace
{
wxString Md5Hex(const wxString& text)
{
    // ComputeMd5 fills the kMd5Length-byte buffer, and DigestToHex turns it into hex text.
    uint8_t digest[kMd5Length];
    ComputeMd5(text, digest);
    return DigestToHex(digest);
}
} // namespace

TEST(Digest, Md5OfUtf8TextInLowercaseHex)
{
    const struct
    {
        wxString text;
        const char* hex;
    } cases[] = {
        {wxString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {wxT("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        // Digest of the UTF-8 bytes c3 a9, not of a one-byte form.
        {wxString::FromUTF8("\xc3\xa9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Hex(c.text), wxString(c.hex)) << c.text;
}

TEST(Digest, HexDumpHeaderBreaksBeforeBytes16And32)
{
    uint8_t header[kHexDumpHeaderLength];
    for (size_t i = 0; i < kHexDumpHeaderLength; ++i)
        header[i] = uint8_t(i);
    const wxString dump = HexDumpHeader(header);
    EXPECT_TRUE(dump.StartsWith(wxT("00 01 02 ")));
    EXPECT_NE(dump.find(wxT("0f \r\n10 ")), wxString::npos);
    EXPECT_NE(dump.find(wxT("1f \r\n20 ")), wxString::npos);
    EXPECT_TRUE(dump.EndsWith(wxT("2f ")));
    // The last byte is 0x2f, so there are 48 bytes, each written as "xx " (3 characters), plus two
    // "\r\n" breaks of 2 characters: 144 + 4.
    EXPECT_EQ(dump.length(), 48u * 3 + 4);
}
