/*
 * Draws random P2P identifiers and GUID text, and turns GUID text back into its 16-byte binary
 * layout.
 */
#include "messages/Guid.h"

#include <wx/wxcrt.h>

#include "util/Random.h"

uint32_t RandomId()
{
    return RandomInRange(1, 32767);
}

wxString NewGuid()
{
    uint32_t words[8];
    for (uint32_t& word : words)
        word = RandomInRange(0x1111, 0xFFFF);
    return wxString::Format("%04x%04x-%04x-%04x-%04x-%04x%04x%04x", words[0], words[1], words[2],
                            words[3], words[4], words[5], words[6], words[7]);
}

bool GuidToBytes(const wxString& text, uint8_t out[16])
{
    wxString guid = text;
    if (guid.StartsWith("{")) {
        if (!guid.EndsWith("}"))
            return false;
        guid = guid.Mid(1, guid.length() - 2);
    }
    if (guid.length() != 36)
        return false;
    uint8_t textOrder[16];
    size_t count = 0;
    // Dashes must sit at 8, 13, 18 and 23; every other position starts a pair of hex digits, so a
    // 36-character GUID yields exactly 16 bytes.
    for (size_t i = 0; i < guid.length();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (guid[i] != '-')
                return false;
            ++i;
            continue;
        }
        unsigned long value = 0;
        // Checking both characters with wxIsxdigit keeps ToULong from taking a sign or a space.
        if (!wxIsxdigit(guid[i]) || !wxIsxdigit(guid[i + 1]) || !guid.Mid(i, 2).ToULong(&value, 16))
            return false;
        textOrder[count++] = static_cast<uint8_t>(value);
        i += 2;
    }
    // Text order is big-endian within the first three groups.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // For example 00112233-4455-6677-8899-aabbccddeeff gives 33 22 11 00 55 44 77 66 88 99 aa bb
    // cc dd ee ff.
    for (int i = 0; i < 16; ++i)
        out[i] = textOrder[order[i]];
    return true;
}
