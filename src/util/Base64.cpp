/*
 * Provides two Base64 codecs. The block codec decodes by hand and leniently: only the last group's
 * '=' signs decide how many bytes that group yields, and its vector form sizes the output at three
 * bytes per group, then shrinks it to the count. The text codec encodes and decodes the UTF-8
 * bytes of a string with wxWidgets' strict decoder, reports malformed input through ReportWarning,
 * keeps the whole groups that decode, and cuts the result at the first zero byte.
 */
#include "util/Base64.h"

#include <wx/base64.h>
#include <wx/intl.h>

#include "util/TextEncoding.h"
#include "util/Warnings.h"

namespace
{
// Block codec: anything outside the alphabet, '=' included, counts as 0.
uint8_t BlockAlphabetValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0;
}
} // namespace

long Base64DecodeBytes(uint8_t* output, const char* characters, size_t length)
{
    if (length % 4 != 0)
        return -1;
    long written = 0;
    for (size_t group = 0; group < length; group += 4) {
        const char* g = characters + group;
        const uint8_t a = BlockAlphabetValue(g[0]);
        const uint8_t b = BlockAlphabetValue(g[1]);
        const uint8_t c = BlockAlphabetValue(g[2]);
        const uint8_t d = BlockAlphabetValue(g[3]);
        // Four 6-bit values hold 24 bits, which split into three bytes. Example: "TWFu" gives 19,
        // 22, 5 and 46, which become 77, 97 and 110.
        const uint8_t first = uint8_t(a << 2 | b >> 4);
        const uint8_t second = uint8_t(b << 4 | c >> 2);
        const uint8_t third = uint8_t(c << 6 | d);
        const bool last = group + 4 == length;
        // Padding counts only in the last group: "xxx=" yields two bytes and "xx==" yields one. A
        // last group of "x===" or "====" adds nothing.
        if (!last || g[3] != '=') {
            output[written++] = first;
            output[written++] = second;
            output[written++] = third;
        } else if (g[2] != '=') {
            output[written++] = first;
            output[written++] = second;
        } else if (g[1] != '=') {
            // The byte after the one counted also receives the leftover
            // bits; callers size the output for three bytes per group.
            output[written] = first;
            output[written + 1] = second;
            ++written;
        }
    }
    return written;
}

std::string Base64EncodeBytes(const std::vector<uint8_t>& bytes)
{
    // The toolkit asserts on the null data of an empty vector.
    if (bytes.empty())
        return std::string();
    // Base64 output is pure ASCII, so converting it with ToAscii loses nothing.
    return std::string(wxBase64Encode(bytes.data(), bytes.size()).ToAscii());
}

bool Base64DecodeBytes(const std::string& characters, std::vector<uint8_t>& bytes)
{
    // Three bytes per group covers the lone-byte case, which also writes the byte after the one it
    // counts.
    bytes.assign(3 * (characters.size() / 4), 0);
    const long count = Base64DecodeBytes(bytes.data(), characters.data(), characters.size());
    if (count < 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(size_t(count));
    return true;
}

wxString Base64Encode(const wxString& text)
{
    const std::string bytes = ToUtf8(text);
    return wxBase64Encode(bytes.data(), bytes.size());
}

wxString Base64Decode(const wxString& text)
{
    const std::string source = ToUtf8(text);
    // The length is checked first, so a wrong length yields nothing at all, not a partial result.
    if (source.size() % 4 != 0) {
        ReportWarning(wxString::Format(_("Base64 text of %zu characters cannot be decoded: "
                                         "the length is not a multiple of four."),
                                       source.size()));
        return wxString();
    }
    size_t errorAt = wxString::npos;
    wxMemoryBuffer decoded = wxBase64Decode(source.data(), source.size(), wxBase64DecodeMode_Strict, &errorAt);
    if (errorAt != wxString::npos) {
        ReportWarning(wxString::Format(_("Base64 text cannot be decoded past character %zu; "
                                         "only the part before it is used."),
                                       errorAt));
        // The whole groups before the one holding the error.
        decoded = wxBase64Decode(source.data(), errorAt / 4 * 4, wxBase64DecodeMode_Strict);
    }
    std::string bytes(static_cast<const char*>(decoded.GetData()), decoded.GetDataLen());
    // Text ends at the first zero byte; any bytes after it are dropped.
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    return FromUtf8(bytes);
}
