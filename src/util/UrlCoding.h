#pragma once
// Percent-encoding of protocol parameters (names and texts that may hold
// spaces or non-ASCII characters).

#include <wx/string.h>

// UTF-8 bytes; A-Z a-z 0-9 - . _ kept, everything else "%xx" (lowercase).
wxString UrlEncode(const wxString& text);
// "%xx" (either case) becomes the byte; an incomplete or malformed escape
// is copied unchanged. The bytes are read back as UTF-8.
wxString UrlDecode(const wxString& text);
