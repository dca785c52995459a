#pragma once
// Conversions between program text (wxString) and the byte forms used on
// the wire and in files. Malformed input never fails a conversion: bad
// UTF-8 sequences and unencodable characters become U+FFFD, so a
// damaged name from the network shows up damaged instead of vanishing.

#include <cstddef>
#include <string>

#include <wx/string.h>

std::string ToUtf8(const wxString& text);

// The one decoder for text from the network (command lines, message
// headers and bodies, URL- and Base64-coded values). Strict UTF-8 (RFC
// 3629): overlong forms, surrogates, values above U+10FFFF, stray
// continuation bytes and cut sequences are malformed; each maximal
// malformed part becomes one U+FFFD, as Unicode recommends. The result
// never holds a character outside Unicode, so the toolkit's string checks
// hold. The toolkit's wxString::FromUTF8 is not used for network text: it
// returns nothing for malformed input, and lets values above U+10FFFF pass.
wxString FromUtf8(const void* bytes, size_t length);
wxString FromUtf8(const std::string& bytes);

// One byte per character; characters above 255 become '?'.
std::string ToLatin1(const wxString& text);
