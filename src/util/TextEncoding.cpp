#include "util/TextEncoding.h"

#include <cstdint>

namespace
{
constexpr uint32_t kReplacementCharacter = 0xFFFD;

void AppendCodePoint(std::string& out, uint32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacementCharacter;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

void AppendWide(std::wstring& out, uint32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(wchar_t(0xD800 | (cp >> 10)));
            out.push_back(wchar_t(0xDC00 | (cp & 0x3FF)));
            return;
        }
    }
    out.push_back(wchar_t(cp));
}

// Decodes the sequence at `p` (RFC 3629 / Unicode table 3-7: no overlong
// forms, no surrogates, nothing above U+10FFFF). Returns the number of bytes
// taken: a whole well-formed sequence (`cp` set, `valid` true), or else its
// maximal ill-formed part -- the lead byte and the continuation bytes that
// could still have begun a valid sequence -- which stands for one U+FFFD
// (the Unicode "substitution of maximal subparts" practice, as in the
// WHATWG decoder). Never 0.
size_t DecodeSequence(const uint8_t* p, size_t available, uint32_t& cp, bool& valid)
{
    valid = false;
    const uint8_t lead = p[0];
    if (lead < 0x80) {
        cp = lead;
        valid = true;
        return 1;
    }
    size_t length;
    // Allowed range of the second byte; later ones are always 80..BF.
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;  // no overlong forms
        else if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 1;  // continuation byte, C0, C1 or F5..FF
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= available)
            return i;  // cut short by the end of the input
        const uint8_t byte = p[i];
        const uint8_t min = i == 1 ? low : 0x80;
        const uint8_t max = i == 1 ? high : 0xBF;
        if (byte < min || byte > max)
            return i;
        cp = (cp << 6) | (byte & 0x3F);
    }
    valid = true;
    return length;
}
} // namespace

std::string ToUtf8(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        uint32_t cp = static_cast<uint32_t>((*it).GetValue());
        if constexpr (sizeof(wchar_t) == 2) {
            // Join surrogate pairs; a lone half becomes the replacement.
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                auto next = it + 1;
                if (next != text.end()) {
                    const uint32_t low = static_cast<uint32_t>((*next).GetValue());
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        it = next;
                    }
                }
            }
        }
        AppendCodePoint(out, cp);
    }
    return out;
}

wxString FromUtf8(const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    std::wstring out;
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        uint32_t cp = 0;
        bool valid = false;
        const size_t used = DecodeSequence(p + i, length - i, cp, valid);
        AppendWide(out, valid ? cp : kReplacementCharacter);
        i += used;
    }
    return wxString(out);
}

wxString FromUtf8(const std::string& bytes)
{
    return FromUtf8(bytes.data(), bytes.size());
}

std::string ToLatin1(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        const auto value = c.GetValue();
        out.push_back(value > 255 ? '?' : char(value));
    }
    return out;
}
