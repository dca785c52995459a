#pragma once
// Little-endian integers inside byte arrays (P2P headers, transfer context).
// The caller guarantees that index .. index+3 (or +7) lies inside `bytes`.

#include <cstddef>
#include <cstdint>

inline uint32_t ReadUInt32LE(size_t index, const uint8_t* bytes)
{
    return uint32_t(bytes[index]) | uint32_t(bytes[index + 1]) << 8
        | uint32_t(bytes[index + 2]) << 16 | uint32_t(bytes[index + 3]) << 24;
}

inline uint64_t ReadUInt64LE(size_t index, const uint8_t* bytes)
{
    return uint64_t(ReadUInt32LE(index, bytes)) | uint64_t(ReadUInt32LE(index + 4, bytes)) << 32;
}

inline void WriteUInt32LE(size_t index, uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[index + i] = uint8_t(value >> (8 * i));
}

inline void WriteUInt64LE(size_t index, uint8_t* bytes, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[index + i] = uint8_t(value >> (8 * i));
}
