#pragma once
// Base64 (RFC 4648 alphabet, '=' padding, no line breaks).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

// Text codec (stored settings): encodes the UTF-8 bytes of the text.
wxString Base64Encode(const wxString& text);
// Decodes to UTF-8 text, stopping at the first zero byte. Malformed input is
// reported on standard output and whatever decoded before it is returned.
wxString Base64Decode(const wxString& text);

// Block codec (file-transfer context). Writes 4 * ceil(count / 3)
// characters into `output` (no terminator) and returns that number.
size_t Base64EncodeBytes(char* output, const uint8_t* bytes, size_t count);
// Decodes `length` characters into `output`, which must hold
// 3 * (length / 4) bytes. Returns the number of bytes decoded, or -1 when
// `length` is not a multiple of 4. Characters outside the alphabet count
// as zero.
long Base64DecodeBytes(uint8_t* output, const char* characters, size_t length);

// Conveniences over the block codec.
std::string Base64EncodeBytes(const std::vector<uint8_t>& bytes);
// Empty result and false when the length is not a multiple of 4.
bool Base64DecodeBytes(const std::string& characters, std::vector<uint8_t>& bytes);
