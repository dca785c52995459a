#pragma once
// MD5 digests and hexadecimal forms (challenge answers, diagnostics).

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

constexpr size_t kMd5Length = 16;
constexpr size_t kSha1Length = 20;
constexpr size_t kHexDumpHeaderLength = 48;

// MD5 over the UTF-8 bytes of `text`, written into `digest`.
void ComputeMd5(const wxString& text, uint8_t digest[kMd5Length]);
// MD5 over raw bytes.
void ComputeMd5Bytes(const void* data, size_t length, uint8_t digest[kMd5Length]);
// SHA-1 over raw bytes (picture objects name their data by it).
void ComputeSha1Bytes(const void* data, size_t length, uint8_t digest[kSha1Length]);

// Two lowercase hexadecimal digits per byte, in order.
wxString BytesToHex(const uint8_t* bytes, size_t length);

// 32 lowercase hexadecimal digits, byte order.
wxString DigestToHex(const uint8_t digest[kMd5Length]);
// "%02x " per byte, with "\r\n" before bytes 16 and 32; ends with a space.
wxString HexDumpHeader(const uint8_t header[kHexDumpHeaderLength]);
