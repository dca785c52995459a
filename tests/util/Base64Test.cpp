#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/Base64.h"

namespace
{
// Runs a text decode and returns what it printed on standard output.
std::string DecodePrinting(const wxString& encoded, wxString& decoded)
{
    testing::internal::CaptureStdout();
    decoded = Base64Decode(encoded);
    return testing::internal::GetCapturedStdout();
}
} // namespace

TEST(Base64Text, RoundTripsUtf8Text)
{
    const struct
    {
        wxString text;
        const char* encoded;
    } cases[] = {
        {wxT("abc"), "YWJj"},
        {wxT("ab"), "YWI="},
        {wxT("a"), "YQ=="},
        {wxString(), ""},
        {wxString::FromUTF8("p\xc3\xa4ssw\xc3\xb6rd \xe5\xaf\x86\xe7\xa0\x81"), "cMOkc3N3w7ZyZCDlr4bnoIE="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.text), wxString(c.encoded));
        wxString decoded;
        EXPECT_EQ(DecodePrinting(wxString(c.encoded), decoded), "");
        EXPECT_EQ(decoded, c.text);
    }
}

TEST(Base64Text, DecodeStopsAtFirstZeroByte)
{
    wxString decoded;
    DecodePrinting(wxT("YQBi"), decoded); // "a\0b"
    EXPECT_EQ(decoded, wxT("a"));
}

TEST(Base64Text, MalformedInputIsReportedOnStandardOutput)
{
    const struct
    {
        const char* encoded;
        const char* printed;
        const char* decodedPrefix; // what decoded before the failure
    } cases[] = {
        {"YWJ", "error srouce length!\n", ""},
        {"YWJjYW*j", "revert error!\nerror occur!\n", "abc"},
        {"YW=j", "source format error!\nerror occur!\n", ""},
        {"=WJj", "error occur!\n", ""},
    };
    for (const auto& c : cases) {
        wxString decoded;
        EXPECT_EQ(DecodePrinting(wxString(c.encoded), decoded), c.printed) << c.encoded;
        EXPECT_EQ(decoded, wxString(c.decodedPrefix)) << c.encoded;
    }
}

TEST(Base64Bytes, EncodesFileContextBlockTo788Characters)
{
    std::vector<uint8_t> block(590, 0);
    block[0] = 0x3e;
    block[8] = 0xff;
    const std::string encoded = Base64EncodeBytes(block);
    EXPECT_EQ(encoded.size(), 788u);
    EXPECT_EQ(encoded.back(), '=');
    EXPECT_NE(encoded[786], '=');

    std::vector<uint8_t> decoded;
    ASSERT_TRUE(Base64DecodeBytes(encoded, decoded));
    EXPECT_EQ(decoded, block);
}

TEST(Base64Bytes, LastGroupPaddingDecidesTheCount)
{
    const struct
    {
        const char* text;
        long count;
        std::vector<uint8_t> bytes; // the first `count` bytes
    } cases[] = {
        {"", 0, {}},
        {"YWJj", 3, {'a', 'b', 'c'}},
        {"YWI=", 2, {'a', 'b'}},
        {"YQ==", 1, {'a'}},
        {"Y===", 0, {}},
        {"YQ==YWJj", 6, {'a', 0, 0, 'a', 'b', 'c'}}, // '=' before the last group counts as zero
        {"Y*Jj", 3, {0x60, 0x02, 0x63}},            // unknown characters count as zero
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(3 * (std::strlen(c.text) / 4) + 1, 0xAA);
        const long count = Base64DecodeBytes(out.data(), c.text, std::strlen(c.text));
        ASSERT_EQ(count, c.count) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + count), c.bytes) << c.text;
    }
}

TEST(Base64Bytes, RejectsLengthNotMultipleOfFour)
{
    uint8_t out[8];
    EXPECT_EQ(Base64DecodeBytes(out, "YWJjYWJ", 7), -1);
    std::vector<uint8_t> bytes{1, 2};
    EXPECT_FALSE(Base64DecodeBytes(std::string("YWJ"), bytes));
    EXPECT_TRUE(bytes.empty());
}
