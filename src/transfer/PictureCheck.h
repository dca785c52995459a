#pragma once
// What a display picture's bytes must pass before anything decodes them:
// the size the object announced (and at most kMaxMsnObjectSize), the SHA-1
// the object announced, a format the toolkit decodes (PNG, JPEG, GIF, BMP)
// and dimensions, read from the header alone, of at most
// kMaxPictureSide on each side (every frame of a GIF, and no more pixels in
// all than kMaxPicturePixels), so a small file cannot expand into a huge
// image. Nor may a small picture cost a decoder more than its pixels: a
// JPEG has at most kMaxJpegScans scans (each progressive refinement scan
// walks every block again), and a PNG's image data inflates to exactly the
// rows its header names, with nothing after them (checked with zlib,
// stopping at the first byte too many). Pure functions on bytes; any
// thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct MsnObject;

constexpr uint32_t kMaxPictureSide = 1024;
constexpr uint64_t kMaxPicturePixels = 8ull * kMaxPictureSide * kMaxPictureSide;
// A progressive encoder writes about ten; a baseline picture one per
// component.
constexpr unsigned kMaxJpegScans = 64;

enum class PictureFormat
{
    Png,
    Jpeg,
    Gif,
    Bmp,
};

struct PictureHeader
{
    PictureFormat format = PictureFormat::Png;
    uint32_t width = 0;
    uint32_t height = 0;
    // All frames together (GIF); width * height for the others.
    uint64_t pixels = 0;
};

enum class PictureVerdict
{
    Usable,
    WrongSize,     // not the announced size, or larger than any object
    WrongDigest,   // SHA-1 not the announced one
    UnknownFormat, // not a format read here, or its header is cut short
    TooLarge,      // a side or the pixel count past the bounds
    TooCostly,     // more JPEG scans than kMaxJpegScans, or PNG image data
                   // that is broken or inflates to other than its rows
};

// The format and dimensions from the first bytes; none when the bytes are
// no picture of a known format or the header is incomplete.
std::optional<PictureHeader> ReadPictureHeader(const uint8_t* data, size_t length);

// Whether decoding the picture whose header was read costs no more than its
// pixels (the scans of a JPEG, the inflated image data of a PNG; other
// formats are bounded by their pixels alone).
bool PictureCostBounded(const uint8_t* data, size_t length, const PictureHeader& header);

PictureVerdict CheckPicture(const std::vector<uint8_t>& data, const MsnObject& object);
