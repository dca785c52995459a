/*
 * Percent-encoding over UTF-8 bytes. Both directions turn the wxString into UTF-8 with ToUtf8,
 * work byte by byte, and read the result back with FromUtf8, so each escape stands for one byte
 * and not for one character.
 */
#include "util/UrlCoding.h"

#include <string>

#include "util/TextEncoding.h"

namespace
{
bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_';
}

int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

wxString UrlEncode(const wxString& text)
{
    static const char kHexDigits[] = "0123456789abcdef";
    const std::string bytes = ToUtf8(text);
    std::string out;
    out.reserve(bytes.size() * 3);
    // Each byte of a multibyte character is escaped on its own: é is C3 A9 and becomes %c3%a9.
    // Space and '~' are escaped too, so the output is pure ASCII.
    for (unsigned char c : bytes) {
        if (IsUnreserved(c)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHexDigits[c >> 4]);
            out.push_back(kHexDigits[c & 0x0F]);
        }
    }
    return FromUtf8(out);
}

wxString UrlDecode(const wxString& text)
{
    const std::string bytes = ToUtf8(text);
    const size_t n = bytes.size();
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = bytes[i];
        if (c != '%') {
            out.push_back(char(c));
            ++i;
            continue;
        }
        if (i + 1 >= n) { // lone "%" at the end
            out.push_back('%');
            ++i;
            continue;
        }
        const int high = HexValue(bytes[i + 1]);
        if (high < 0) { // "%" and a non-hex byte pass through
            out.append(bytes, i, 2);
            i += 2;
            continue;
        }
        if (i + 2 >= n) { // "%x" cut short by the end
            out.append(bytes, i, 2);
            i += 2;
            continue;
        }
        // "%zz" has already left as "%z" followed by a plain z, and "%4g" is copied whole below.
        const int low = HexValue(bytes[i + 2]);
        if (low < 0)
            out.append(bytes, i, 3);
        else
            out.push_back(char(high * 16 + low));
        // A decoded byte need not form valid UTF-8. %41 gives A, but %ff on its own ends up as
        // U+FFFD after FromUtf8.
        i += 3;
    }
    return FromUtf8(out);
}
