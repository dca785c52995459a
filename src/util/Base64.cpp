#include "util/Base64.h"

#include <cstdio>
#include <cstring>

#include "util/TextEncoding.h"

namespace
{
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kPadValue = 64;

// Value in the 65-character alphabet (the 64 plus '=' as 64), or -1.
int TextAlphabetValue(unsigned char c)
{
    if (c == '=')
        return kPadValue;
    const char* found = c != 0 ? std::strchr(kAlphabet, c) : nullptr;
    return found ? int(found - kAlphabet) : -1;
}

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

// Decoding failures go to standard output: the settings store that uses
// this codec has no way to report them, and the user must not see them.
void ReportDecodeError(const char* message)
{
    std::printf("%s\n", message);
    std::fflush(stdout);
}
} // namespace

size_t Base64EncodeBytes(char* output, const uint8_t* bytes, size_t count)
{
    size_t written = 0;
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t triple = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        output[written++] = kAlphabet[(triple >> 18) & 0x3F];
        output[written++] = kAlphabet[(triple >> 12) & 0x3F];
        output[written++] = kAlphabet[(triple >> 6) & 0x3F];
        output[written++] = kAlphabet[triple & 0x3F];
    }
    const size_t rest = count - i;
    if (rest > 0) {
        uint32_t triple = uint32_t(bytes[i]) << 16;
        if (rest == 2)
            triple |= uint32_t(bytes[i + 1]) << 8;
        output[written++] = kAlphabet[(triple >> 18) & 0x3F];
        output[written++] = kAlphabet[(triple >> 12) & 0x3F];
        output[written++] = rest == 2 ? kAlphabet[(triple >> 6) & 0x3F] : '=';
        output[written++] = '=';
    }
    return written;
}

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
        const uint8_t first = uint8_t(a << 2 | b >> 4);
        const uint8_t second = uint8_t(b << 4 | c >> 2);
        const uint8_t third = uint8_t(c << 6 | d);
        const bool last = group + 4 == length;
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
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    out.resize(Base64EncodeBytes(out.data(), bytes.data(), bytes.size()));
    return out;
}

bool Base64DecodeBytes(const std::string& characters, std::vector<uint8_t>& bytes)
{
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
    return wxString::FromAscii(Base64EncodeBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())).c_str());
}

wxString Base64Decode(const wxString& text)
{
    const std::string source = ToUtf8(text);
    if (source.size() % 4 != 0) {
        ReportDecodeError("error srouce length!");
        return wxString();
    }
    std::string decoded;
    decoded.reserve(source.size() / 4 * 3);
    for (size_t group = 0; group < source.size(); group += 4) {
        int v[4];
        bool failed = false;
        for (int j = 0; j < 4 && !failed; ++j) {
            v[j] = TextAlphabetValue(static_cast<unsigned char>(source[group + j]));
            if (v[j] < 0) {
                ReportDecodeError("revert error!");
                failed = true;
            }
        }
        if (!failed && v[2] == kPadValue && v[3] != kPadValue) {
            ReportDecodeError("source format error!");
            failed = true;
        }
        // Padding can only stand in the last two places.
        if (!failed && (v[0] == kPadValue || v[1] == kPadValue))
            failed = true;
        if (failed) {
            ReportDecodeError("error occur!");
            break;
        }
        decoded.push_back(char(v[0] << 2 | v[1] >> 4));
        if (v[2] != kPadValue) {
            decoded.push_back(char((v[1] & 0x0F) << 4 | v[2] >> 2));
            if (v[3] != kPadValue)
                decoded.push_back(char((v[2] & 0x03) << 6 | v[3]));
        }
    }
    const size_t zero = decoded.find('\0');
    if (zero != std::string::npos)
        decoded.resize(zero);
    return FromUtf8(decoded);
}
