/*
 * Builds and parses the fixed-size file-description record. Encode zero-fills the record, writes
 * the fixed values and the 64-bit size, then stores the name as UTF-16LE, dropping one character
 * at a time until it fits, and returns the Base64 text. Decode reverses this, reading the size and
 * the name up to the first zero code unit or the record's end.
 */
#include "transfer/FileDescription.h"

#include <vector>

#include <wx/strconv.h>

#include "util/Base64.h"
#include "util/LittleEndian.h"

namespace file_description {

namespace {

// UTF-16 code units that fit after the name offset.
constexpr size_t kMaxNameUnits = (kRecordSize - kNameOffset) / 2;

// Returns no bytes both when conversion fails and when the text is empty; the first FromWChar call
// only measures.
std::vector<uint8_t> ToUtf16(const wxString& text)
{
    wxMBConvUTF16LE utf16;
    const wxWCharBuffer wide = text.wc_str();
    // The length is in bytes, so units.size() / 2 below counts code units.
    const size_t length = utf16.FromWChar(nullptr, 0, wide.data(), text.length());
    if (length == wxCONV_FAILED || length == 0)
        return {};
    std::vector<uint8_t> units(length);
    utf16.FromWChar(reinterpret_cast<char*>(units.data()), length, wide.data(), text.length());
    return units;
}

} // namespace

wxString Encode(const wxString& name, uint64_t size)
{
    std::vector<uint8_t> record(kRecordSize, 0);
    WriteUInt32LE(0, record.data(), 574);
    WriteUInt32LE(4, record.data(), 2);
    WriteUInt64LE(8, record.data(), size);
    WriteUInt32LE(16, record.data(), 1);

    wxString fitted = name;
    std::vector<uint8_t> units = ToUtf16(fitted);
    // Example: kMaxNameUnits is (590 - 20) / 2 = 285. A name that cannot be converted yields no
    // units, so the loop ends and the name field stays all zero.
    while (units.size() / 2 > kMaxNameUnits && !fitted.empty()) {
        // Shorten the part before the extension first.
        const int dot = fitted.Find('.', true);
        // With a dot past position 1 and an extension under 32 characters, the character just
        // before the dot is removed ("report.pdf" gives "repor.pdf"); otherwise the last character
        // goes.
        const size_t cut = dot > 1 && fitted.length() - size_t(dot) < 32 ? size_t(dot) - 1 : fitted.length() - 1;
        fitted.erase(cut, 1);
        units = ToUtf16(fitted);
    }
    std::copy(units.begin(), units.end(), record.begin() + kNameOffset);
    return wxString::FromUTF8(Base64EncodeBytes(record));
}

bool Decode(const wxString& context, wxString& name, uint64_t& size)
{
    std::vector<uint8_t> record;
    // Only a record that reaches the name's offset is read, which also covers the size's 8 bytes
    // at offset 8.
    if (!Base64DecodeBytes(std::string(context.utf8_str()), record) || record.size() < kNameOffset)
        return false;
    size = ReadUInt64LE(8, record.data());
    size_t end = kNameOffset;
    // The scan moves in 2-byte steps; an odd last byte is ignored.
    while (end + 1 < record.size() && (record[end] || record[end + 1]))
        end += 2;
    wxMBConvUTF16LE utf16;
    const size_t count = end - kNameOffset;
    // An empty name still counts as a readable description.
    if (count == 0) {
        name.clear();
        return true;
    }
    const size_t wide = utf16.ToWChar(nullptr, 0, reinterpret_cast<const char*>(record.data() + kNameOffset), count);
    if (wide == wxCONV_FAILED) {
        name.clear(); // undecodable: the caller falls back to a neutral name
        return true;
    }
    std::vector<wchar_t> text(wide + 1, 0);
    utf16.ToWChar(text.data(), wide, reinterpret_cast<const char*>(record.data() + kNameOffset), count);
    name = wxString(text.data(), wide);
    return true;
}

} // namespace file_description
