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

// Length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0 when it is malformed.
size_t DecodeSequence(const uint8_t* p, size_t available, uint32_t& cp)
{
    const uint8_t lead = p[0];
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    size_t length;
    uint32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (available < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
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
        const size_t used = DecodeSequence(p + i, length - i, cp);
        if (used == 0) {
            // One replacement per bad byte keeps the scan simple and bounded.
            AppendWide(out, kReplacementCharacter);
            ++i;
        } else {
            AppendWide(out, cp);
            i += used;
        }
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
