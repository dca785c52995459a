#pragma once
// Conversions between program text (wxString) and the byte forms used on
// the wire and in files. Malformed input never fails a conversion: bad
// UTF-8 sequences and unencodable characters become U+FFFD, so a
// damaged name from the network shows up damaged instead of vanishing.

#include <cstddef>
#include <string>

#include <wx/string.h>

std::string ToUtf8(const wxString& text);
wxString FromUtf8(const void* bytes, size_t length);
wxString FromUtf8(const std::string& bytes);

// One byte per character; characters above 255 become '?'.
std::string ToLatin1(const wxString& text);
