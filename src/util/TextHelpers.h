#pragma once
// Byte search and small text/number conversions.

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

// Index of the first occurrence of `needle`, or -1. Start positions
// 0 .. haystackLength - needleLength - 1 are tried: an occurrence that ends
// exactly at the last byte does not count. The MIME parser depends on this
// (a header block ending in its blank line has no body separator).
long FindBytes(const uint8_t* haystack, size_t haystackLength,
               const uint8_t* needle, size_t needleLength);

// "%d".
wxString FormatInt(int number);
wxString FormatInt(long long number);

// Integer read the way atoi reads: leading white space, optional sign,
// digits up to the first non-digit; 0 when there is no number. Characters
// are taken as single bytes. Saturates instead of overflowing.
long long ParseLeadingInteger(const wxString& text);
// The same saturated to the int range.
int ParseLeadingInt(const wxString& text);
// True for an optional sign followed only by digits; the empty text and a
// lone sign count as whole numbers too.
bool IsWholeNumber(const wxString& text);

// KB figure shown for sizes: bytes / 1024 above 1024 bytes, otherwise 1.
int64_t ToKilobytes(int64_t bytes);
