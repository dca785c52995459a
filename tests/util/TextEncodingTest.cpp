// The network text decoder on malformed UTF-8: every malformed part becomes
// one U+FFFD (the maximal-subpart practice, as Python's and the WHATWG
// decoders do), nothing outside Unicode comes out, and the text around it
// survives.
#include "util/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEncoding, MalformedSequencesBecomeReplacementCharacters)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"above U+10FFFF (F4 then 90..BF)", "<\xF4\xB1\xB1\xB1>", L"<\uFFFD\uFFFD\uFFFD\uFFFD>"},
        {"U+110000", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead bytes F5..FF", "\xF5\x80\xFF", L"\uFFFD\uFFFD\uFFFD"},
        {"surrogate half", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"stray continuation", "a\x80z", L"a\uFFFDz"},
        {"cut three-byte sequence, then text", "\xE4\xB8z", L"\uFFFDz"},
        {"cut four-byte sequence at the end", "z\xF0\x9F\x98", L"z\uFFFD"},
        {"lead byte followed by a lead byte", "\xC3\xC3\xA9", L"\uFFFD\u00E9"},
        {"well-formed edges", "\x7F\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", L"\u007F\u0080\uFFFF\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString text = FromUtf8(c.bytes);
        EXPECT_EQ(wxString(c.text), text);
        for (wxUniChar ch : text)
            EXPECT_LE(ch.GetValue(), 0x10FFFFu);
    }
}

} // namespace
