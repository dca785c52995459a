/*
 * Tests the text helpers: byte search, integer parsing with saturation, decimal formatting, the
 * whole-number check, kilobyte rounding, little-endian reads and writes, and UTF-8 and Latin-1
 * conversion.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "util/LittleEndian.h"
#include "util/TextEncoding.h"
#include "util/TextHelpers.h"

TEST(FindBytes, IgnoresAnOccurrenceEndingAtTheLastByte)
{
    const struct
    {
        const char* haystack;
        const char* needle;
        // -1 means not found; a match that ends on the last byte is not reported, so "xxab" gives
        // -1 while "xxabx" gives 2.
        long index;
    } cases[] = {
        {"xxab", "ab", -1},
        {"xxabx", "ab", 2},
        {"abab", "ab", 0},
        {"ab", "ab", -1},
        {"a", "ab", -1},
        {"", "ab", -1},
        {"H: v\r\n\r\n", "\r\n\r\n", -1}, // headers with no body
        {"H: v\r\n\r\nbody", "\r\n\r\n", 4},
        {"ab", "", 0},
        {"", "", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindBytes(reinterpret_cast<const uint8_t*>(c.haystack), std::strlen(c.haystack),
                            reinterpret_cast<const uint8_t*>(c.needle), std::strlen(c.needle)),
                  c.index)
            << c.haystack;
    }
    // An empty needle may come without any storage behind it.
    const uint8_t haystack[] = {'a', 'b'};
    // An empty needle is found at 0 in a non-empty haystack but gives -1 in an empty one.
    EXPECT_EQ(FindBytes(haystack, sizeof haystack, nullptr, 0), 0);
    EXPECT_EQ(FindBytes(nullptr, 0, nullptr, 0), -1);
}

TEST(Numbers, LeadingIntegerReadsLikeAtoiAndSaturates)
{
    const struct
    {
        const char* text;
        long long value;
    } cases[] = {
        {"1234", 1234},
        {"  -12abc", -12},
        {"+7", 7},
        {"\t\n 5", 5},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"99999999999999999999999", LLONG_MAX},
        {"-99999999999999999999999", LLONG_MIN},
    };
    // Leading white space and one sign are read, reading stops at the first non-digit, and values
    // beyond long long clamp to LLONG_MAX or LLONG_MIN.
    for (const auto& c : cases)
        EXPECT_EQ(ParseLeadingInteger(c.text), c.value) << c.text;
    // 4294967296 is 2^32; it clamps to INT_MAX rather than wrapping to 0.
    EXPECT_EQ(ParseLeadingInt(wxT("4294967296")), INT_MAX);
    EXPECT_EQ(ParseLeadingInt(wxT("-4294967296")), INT_MIN);
}

TEST(Numbers, FormatIntIsDecimal)
{
    EXPECT_EQ(FormatInt(-42), wxT("-42"));
    EXPECT_EQ(FormatInt(5000000000LL), wxT("5000000000"));
}

TEST(Numbers, WholeNumberAllowsSignAndEmptyText)
{
    // Empty text and a lone sign count as whole numbers.
    for (const char* yes : {"12", "-3", "+0", "", "-"})
        EXPECT_TRUE(IsWholeNumber(yes)) << yes;
    // Unlike ParseLeadingInteger, a leading space is rejected here.
    for (const char* no : {"MFN", "12a", " 1", "1.5"})
        EXPECT_FALSE(IsWholeNumber(no)) << no;
}

TEST(Numbers, ToKilobytesShowsAtLeastOne)
{
    const struct
    {
        int64_t bytes;
        int64_t kb;
    } cases[] = {
        {0, 1}, {1024, 1}, {1025, 1}, {2047, 1}, {2048, 2}, {5LL * 1024 * 1024 * 1024, 5LL * 1024 * 1024},
    };
    // Divides by 1024 rounding down but raises 0 to 1: 2047 gives 1, 2048 gives 2, and 5 GiB gives
    // 5242880, past 32 bits.
    for (const auto& c : cases)
        EXPECT_EQ(ToKilobytes(c.bytes), c.kb) << c.bytes;
}

TEST(LittleEndian, StoresLowestByteFirst)
{
    uint8_t bytes[12] = {};
    // Writes at offset 1, so bytes[1] holds the lowest byte 0x44 and bytes[4] the highest 0x11.
    WriteUInt32LE(1, bytes, 0x11223344u);
    EXPECT_EQ(bytes[1], 0x44);
    EXPECT_EQ(bytes[4], 0x11);
    EXPECT_EQ(ReadUInt32LE(1, bytes), 0x11223344u);

    // Bytes 4 to 11 overlap the earlier write at byte 4, which now holds 0xFF; byte 1 must keep
    // 0x44.
    WriteUInt64LE(4, bytes, 0x8899AABBCCDDEEFFull);
    EXPECT_EQ(bytes[4], 0xFF);
    EXPECT_EQ(bytes[11], 0x88);
    EXPECT_EQ(ReadUInt64LE(4, bytes), 0x8899AABBCCDDEEFFull);
    EXPECT_EQ(bytes[1], 0x44); // neighbours untouched
}

TEST(TextEncoding, Utf8RoundTripAndDamagedInput)
{
    const wxString text = wxString::FromUTF8("a\xc3\xa9\xe5\xaf\x86\xf0\x9f\x98\x80");
    EXPECT_EQ(ToUtf8(text), "a\xc3\xa9\xe5\xaf\x86\xf0\x9f\x98\x80");
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);

    // Truncated, overlong and surrogate sequences each become U+FFFD per
    // byte, and the good text around them survives.
    const wxString damaged = FromUtf8(std::string("x\xc3" "y\xc0\xaf" "z\xed\xa0\x80", 9));
    EXPECT_EQ(damaged, wxString(L"x\uFFFDy\uFFFD\uFFFDz\uFFFD\uFFFD\uFFFD"));

    // é becomes the single byte 0xE9, and a character outside Latin-1 becomes '?'.
    EXPECT_EQ(ToLatin1(wxString(L"a\u00e9\u4e2d")), "a\xe9?");
}
