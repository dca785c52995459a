#pragma once
// Identifiers for P2P packets and MSNSLP dialogues.
// Drawn from util/Random.h.
//
// Thread: any.

#include <cstdint>

#include <wx/string.h>

// A fresh P2P identifier, 1 to 32767 (0 is never returned: it marks MSNSLP
// signalling).
uint32_t RandomId();

// GUID text without braces, xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx: eight
// random 16-bit words from 0x1111 upwards, so each prints as exactly four
// lower-case hexadecimal digits.
wxString NewGuid();

// The binary layout of a GUID given as text, with or without braces: the
// first group as a little-endian 32-bit value, the second and third as
// little-endian 16-bit values, the last eight bytes in text order. False
// when the text is not a GUID.
bool GuidToBytes(const wxString& text, uint8_t out[16]);
