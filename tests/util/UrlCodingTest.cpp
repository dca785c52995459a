/*
 * Tests UrlEncode's percent-escaping of UTF-8 bytes in lowercase hex, and UrlDecode's handling of
 * malformed escapes and non-UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include "util/UrlCoding.h"

TEST(UrlCoding, EncodeKeepsOnlyUnreservedBytes)
{
    const struct
    {
        wxString text;
        const char* encoded;
    } cases[] = {
        {wxString::FromUTF8("a b~\xc3\xa9"), "a%20b%7e%c3%a9"},
        {wxT("AZaz09-._"), "AZaz09-._"},
        {wxT("100%"), "100%25"},
        {wxT("a+b/c"), "a%2bb%2fc"},
        {wxString(), ""},
    };
    for (const auto& c : cases) {
        // Every byte except A–Z, a–z, 0–9, '-', '.' and '_' is escaped, '~' included; é is UTF-8
        // c3 a9, so it becomes %c3%a9.
        EXPECT_EQ(UrlEncode(c.text), wxString(c.encoded)) << c.text;
        EXPECT_EQ(UrlDecode(UrlEncode(c.text)), c.text);
    }
}

TEST(UrlCoding, DecodeLeavesMalformedEscapesAlone)
{
    const struct
    {
        const char* encoded;
        wxString decoded;
    } cases[] = {
        {"a%20b%7e%c3%a9", wxString::FromUTF8("a b~\xc3\xa9")},
        {"100%", wxT("100%")},
        {"%zz", wxT("%zz")},
        {"%4z", wxT("%4z")},
        {"%4", wxT("%4")},
        {"%", wxT("%")},
        {"%41%42", wxT("AB")},
        {"%4a%4A", wxT("JJ")},
        {"%%41", wxT("%%41")}, // the second "%" is consumed with the first
        {"%z%41", wxT("%zA")},
        {"My%20Name", wxT("My Name")},
    };
    // An escape without two hex digits stays as literal text, while either case of hex digit
    // decodes.
    for (const auto& c : cases)
        EXPECT_EQ(UrlDecode(wxString(c.encoded)), c.decoded) << c.encoded;
}

TEST(UrlCoding, DecodedBytesThatAreNotUtf8DoNotSwallowTheText)
{
    // 0xff is not valid UTF-8. It becomes one U+FFFD, the 'b' after it survives, and the length is
    // 3.
    const wxString decoded = UrlDecode(wxT("a%ffb"));
    ASSERT_EQ(decoded.length(), 3u);
    EXPECT_EQ(decoded[0], 'a');
    EXPECT_EQ(decoded[1], wxUniChar(0xFFFD));
    EXPECT_EQ(decoded[2], 'b');
}
