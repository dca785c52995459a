#pragma once
// The file description carried in the "Context" field of a file offer:
// the Base64 text of a 590-byte record (574 and 2 as 32-bit values, the
// size at offset 8, 1 at offset 16, the name as UTF-16LE from offset 20,
// zero-filled). The size is written and read with all 64 bits, so files
// of 2 GiB and more keep their true size.
#include <cstdint>

#include <wx/string.h>

namespace file_description {

constexpr size_t kRecordSize = 590;
constexpr size_t kNameOffset = 20;

// `name` is the file name without folders. A name too long for the record
// is shortened, keeping its extension.
wxString Encode(const wxString& name, uint64_t size);
// False when the text is not Base64 or the record is shorter than the
// name's offset. The name is what the peer wrote, unchecked.
bool Decode(const wxString& context, wxString& name, uint64_t& size);

} // namespace file_description
