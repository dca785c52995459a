#pragma once
// Base64 (RFC 4648 alphabet, '=' padding, no line breaks).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

// Text codec (stored settings): encodes the UTF-8 bytes of the text.
wxString Base64Encode(const wxString& text);
// Decodes to UTF-8 text, stopping at the first zero byte. Malformed input
// (a length that is not a multiple of four, a character outside the
// alphabet, padding anywhere but at the end) is reported through
// ReportWarning; the whole groups before the fault are decoded and returned
// (nothing when the length is wrong).
wxString Base64Decode(const wxString& text);

// Block codec (file-transfer context). Decodes `length` characters into `output`, which must hold
// 3 * (length / 4) bytes. Returns the number of bytes decoded, or -1 when
// `length` is not a multiple of 4. Characters outside the alphabet count
// as zero, and so does '=' anywhere but in the last group: this decoder
// reads what peers send and is lenient on purpose.
long Base64DecodeBytes(uint8_t* output, const char* characters, size_t length);

// 4 * ceil(size / 3) characters.
std::string Base64EncodeBytes(const std::vector<uint8_t>& bytes);
// Over the decoder above. Empty result and false when the length is not a
// multiple of 4.
bool Base64DecodeBytes(const std::string& characters, std::vector<uint8_t>& bytes);
