/*
 * Builds small PNG, JPEG, GIF and BMP images byte by byte and checks them against two entry
 * points. ReadPictureHeader must name the format and the sides from the header alone. CheckPicture
 * judges data against an MsnObject's announced size and digest, and against limits on pixels and
 * decoding cost. The four builders share the byte writers at the top. Each test is a table of
 * cases run in a loop, with the case name attached to every failure.
 */
#include <gtest/gtest.h>

#include <string>

#include <zlib.h>

#include "messages/MsnObject.h"
#include "transfer/PictureCheck.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Writes the four bytes most significant first, as PNG lengths and sides need: 13 gives 00 00 00
// 0D.
void Put32BE(Bytes& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(v >> shift));
}

// Writes the low 16 bits least significant first, so 0x1234 gives 34 12 and any higher bits are
// dropped.
void Put16LE(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32LE(Bytes& b, uint32_t v)
{
    Put16LE(b, v & 0xFFFF);
    Put16LE(b, v >> 16);
}

// Appends one chunk: the big-endian data length, the first four characters of `type` (it must have
// at least four), the data, then four zero bytes where the CRC goes.
void PutChunk(Bytes& b, const char* type, const Bytes& data)
{
    Put32BE(b, uint32_t(data.size()));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    Put32BE(b, 0); // CRC, not read
}

// Compresses at level 9 into a buffer sized by compressBound, then trims it to the length
// compress2 wrote back into `size`; a failure is reported through EXPECT_EQ but the buffer is
// still returned.
Bytes Deflate(const Bytes& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    EXPECT_EQ(Z_OK, compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9));
    out.resize(size);
    return out;
}

// A PNG whose image data inflates to `inflated` bytes (by default exactly
// the rows of an RGBA picture of depth 8), split over `parts` IDAT chunks,
// with `trailing` bytes after the zlib stream.
struct PngShape
{
    uint8_t depth = 8;
    uint8_t colourType = 6;
    uint8_t interlace = 0;
    // Negative selects the default row count computed in Png; zero or more is used as the exact
    // inflated length.
    int64_t inflated = -1;
    // Must be at least 1, since Png divides by it.
    size_t parts = 1;
    Bytes trailing;
};

Bytes Png(uint32_t width, uint32_t height, const PngShape& shape = PngShape())
{
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32BE(ihdr, width);
    Put32BE(ihdr, height);
    ihdr.insert(ihdr.end(), {shape.depth, shape.colourType, 0, 0, shape.interlace});
    PutChunk(b, "IHDR", ihdr);
    // Each row is one filter byte plus four bytes per pixel: for 16 x 16 that is 16 * (1 + 64) =
    // 1040 bytes.
    const size_t rows = shape.inflated >= 0 ? size_t(shape.inflated) : size_t(height) * (1 + width * 4);
    // The inflated data is all zeros, capped at 64 MiB so large sides with the default length
    // still fit in memory; 100000 x 100000 would otherwise ask for about 40 GB.
    Bytes stream = Deflate(Bytes(std::min<size_t>(rows, 64u << 20), 0));
    stream.insert(stream.end(), shape.trailing.begin(), shape.trailing.end());
    // Rounds the part size up so `parts` pieces cover the stream: 23 bytes in 5 parts gives 5, 5,
    // 5, 5 and 3, and a stream shorter than `parts` gives fewer chunks.
    const size_t part = (stream.size() + shape.parts - 1) / shape.parts;
    for (size_t at = 0; at < stream.size(); at += part)
        PutChunk(b, "IDAT", Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + part)));
    PutChunk(b, "IEND", {});
    return b;
}

// SOI, an APP0 segment to skip, fill bytes, then a baseline or progressive
// frame of one component, `scans` scans (each a header and a little
// entropy-coded data with a stuffed 0xFF and a restart marker) and EOI.
Bytes Jpeg(uint32_t width, uint32_t height, uint8_t frameMarker = 0xC0, unsigned scans = 0)
{
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F', 0xFF, 0xFF, frameMarker, 0x00, 0x0B, 8};
    // Sides are written big-endian in 16 bits, so values above 65535 are truncated.
    b.push_back(uint8_t(height >> 8));
    b.push_back(uint8_t(height));
    b.push_back(uint8_t(width >> 8));
    b.push_back(uint8_t(width));
    b.insert(b.end(), {1, 1, 0x11, 0});
    for (unsigned i = 0; i < scans; ++i)
        b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 1, 63, 0x10, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56});
    // The end marker is written only when scans were added, so Jpeg(w, h) alone ends right after
    // the frame header.
    if (scans)
        b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// A logical screen and the given frames, each with one empty data block.
Bytes Gif(uint32_t width, uint32_t height, const std::vector<std::pair<uint32_t, uint32_t>>& frames)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16LE(b, width);
    Put16LE(b, height);
    b.insert(b.end(), {0x80, 0, 0}); // a global table of two colours
    b.insert(b.end(), 6, 0);
    b.insert(b.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0}); // graphic control extension
    for (const auto& frame : frames) {
        b.push_back(0x2C);
        Put16LE(b, 0);
        Put16LE(b, 0);
        Put16LE(b, frame.first);
        Put16LE(b, frame.second);
        b.insert(b.end(), {0, 2, 1, 0x44, 0});
    }
    b.push_back(0x3B);
    return b;
}

Bytes Bmp(int32_t width, int32_t height)
{
    // Fourteen bytes of file header ('BM' and twelve zeros), then a 40-byte info header: its size,
    // width, height and 28 zero bytes.
    Bytes b = {'B', 'M'};
    b.insert(b.end(), 12, 0);
    Put32LE(b, 40);
    Put32LE(b, uint32_t(width));
    // The height goes in as two's complement, so a negative value marks a top-down image.
    Put32LE(b, uint32_t(height));
    b.insert(b.end(), 28, 0);
    return b;
}
} // namespace

TEST(PictureCheck, HeadersGiveFormatAndSidesWithoutDecoding)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool read;
        PictureFormat format;
        uint32_t width;
        uint32_t height;
    };
    // Unread cases leave the format value-initialized and the sides zero, and the loop never
    // checks them. The cut PNG stops four bytes into IHDR's data (8 + 4 + 4 = 16). b[12] is the
    // first letter of the first chunk type. A GIF frame wider than its screen wins per side: 5000
    // from the frame, 10 from the screen.
    const Case cases[] = {
        {"PNG", Png(96, 64), true, PictureFormat::Png, 96, 64},
        {"PNG cut short", [] { auto b = Png(96, 64); b.resize(20); return b; }(), false, {}, 0, 0},
        {"PNG whose first chunk is not IHDR", [] { auto b = Png(1, 1); b[12] = 'X'; return b; }(), false, {}, 0, 0},
        {"JPEG baseline", Jpeg(640, 480), true, PictureFormat::Jpeg, 640, 480},
        {"JPEG progressive", Jpeg(30, 20, 0xC2), true, PictureFormat::Jpeg, 30, 20},
        {"JPEG without a frame", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0, 2}, false, {}, 0, 0},
        {"JPEG segment running past the end", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0, 0}, false, {}, 0, 0},
        {"GIF", Gif(48, 40, {{48, 40}}), true, PictureFormat::Gif, 48, 40},
        {"GIF frame larger than its screen", Gif(10, 10, {{10, 10}, {5000, 3}}), true, PictureFormat::Gif, 5000, 10},
        {"GIF cut inside a frame", [] { auto b = Gif(4, 4, {{4, 4}}); b.resize(b.size() - 4); return b; }(), false, {}, 0, 0},
        {"BMP", Bmp(32, 16), true, PictureFormat::Bmp, 32, 16},
        {"BMP top-down", Bmp(32, -16), true, PictureFormat::Bmp, 32, 16},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, false, {}, 0, 0},
        {"empty", Bytes{}, false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const auto header = ReadPictureHeader(c.bytes.data(), c.bytes.size());
        // ASSERT stops at the first case whose readability is wrong, since its fields would mean
        // nothing.
        ASSERT_EQ(header.has_value(), c.read) << c.what;
        if (!header)
            continue;
        EXPECT_EQ(header->format, c.format) << c.what;
        EXPECT_EQ(header->width, c.width) << c.what;
        EXPECT_EQ(header->height, c.height) << c.what;
    }
}

TEST(PictureCheck, OnlyTheAnnouncedBoundedDecodablePictureIsUsable)
{
    const Bytes picture = Png(96, 96);
    const MsnObject object = MakePictureObject("bob@example.com", picture, "0");
    // A valid PNG one pixel wider, so its bytes and digest differ; its case sets the object size
    // to its length so that only the digest can fail.
    const Bytes other = Png(97, 96);
    Bytes padded = picture;
    // Zero-padded to 20 MiB while padObject claims 5 KB; WrongSize is expected though the digest
    // also differs, so size is judged first.
    padded.resize(20 * 1024 * 1024);
    MsnObject padObject = object;
    padObject.size = 5 * 1024;
    // Objects below are made from their own data, so size and digest agree; this stream inflates
    // to only 10 bytes, so TooLarge comes from the header's sides.
    const Bytes bomb = Png(100000, 100000, {8, 6, 0, 10, 1, {}});
    // Nine 1024 x 1024 frames are refused while one 1024 x 1024 PNG is accepted, so frames count
    // toward the bound.
    const Bytes manyFrames = Gif(1024, 1024, std::vector<std::pair<uint32_t, uint32_t>>(9, {1024, 1024}));
    const Bytes text(picture.size(), 'x');

    struct Case
    {
        const char* what;
        Bytes data;
        MsnObject object;
        PictureVerdict verdict;
    };
    const Case cases[] = {
        {"as announced", picture, object, PictureVerdict::Usable},
        {"other bytes of the same size", other, [&] { auto o = object; o.size = other.size(); return o; }(),
         PictureVerdict::WrongDigest},
        {"20 MB for a 5 KB object", padded, padObject, PictureVerdict::WrongSize},
        {"fewer bytes than announced", Bytes(picture.begin(), picture.end() - 1), object, PictureVerdict::WrongSize},
        {"100,000 x 100,000 PNG", bomb, MakePictureObject("bob@example.com", bomb, "0"), PictureVerdict::TooLarge},
        {"GIF of nine full frames", manyFrames, MakePictureObject("bob@example.com", manyFrames, "0"),
         PictureVerdict::TooLarge},
        {"1024 x 1024 at the bound", Png(1024, 1024), MakePictureObject("bob@example.com", Png(1024, 1024), "0"),
         PictureVerdict::Usable},
        {"0 x 0", Png(0, 0), MakePictureObject("bob@example.com", Png(0, 0), "0"), PictureVerdict::UnknownFormat},
        {"not a picture", text, MakePictureObject("bob@example.com", text, "0"), PictureVerdict::UnknownFormat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPicture(c.data, c.object), c.verdict) << c.what;
}

TEST(PictureCheck, PicturesThatCostADecoderMoreThanTheirPixelsAreRefused)
{
    const Bytes tail = {0x78, 0x9C, 0x03, 0x00};
    // Default row bytes for 16 x 16 RGBA at depth 8: 16 * (1 + 16 * 4) = 1040, so the other cases
    // inflate to 1041, 1039 and 10400.
    const uint64_t rows = 16 * (1 + 16 * 4);
    struct Case
    {
        const char* what;
        Bytes data;
        PictureVerdict verdict;
    };
    // Only an exact match with the rows the header implies is Usable; 16-bit grey rows take 16 *
    // (1 + 16 * 2) = 528 bytes. Resizing to 33 keeps the signature and IHDR (8 + 12 + 13) before
    // IEND is added. Cutting 20 bytes removes the 12-byte IEND and eight bytes of the last IDAT.
    const Case cases[] = {
        {"PNG inflating to its rows", Png(16, 16), PictureVerdict::Usable},
        {"PNG rows over several IDAT chunks", Png(16, 16, {8, 6, 0, -1, 5, {}}), PictureVerdict::Usable},
        {"16-bit grey PNG", Png(16, 16, {16, 0, 0, 16 * (1 + 16 * 2), 1, {}}), PictureVerdict::Usable},
        {"interlaced PNG", Png(16, 16, {8, 6, 1, 1054, 1, {}}), PictureVerdict::Usable},
        {"PNG inflating to ten times its rows", Png(16, 16, {8, 6, 0, int64_t(rows * 10), 1, {}}),
         PictureVerdict::TooCostly},
        {"PNG inflating to 16 MiB", Png(16, 16, {16, 0, 0, int64_t(16u << 20), 3, {}}), PictureVerdict::TooCostly},
        {"PNG one byte past its rows", Png(16, 16, {8, 6, 0, int64_t(rows + 1), 1, {}}), PictureVerdict::TooCostly},
        {"PNG short of its rows", Png(16, 16, {8, 6, 0, int64_t(rows - 1), 1, {}}), PictureVerdict::TooCostly},
        {"PNG with data after its stream", Png(16, 16, {8, 6, 0, -1, 1, tail}), PictureVerdict::TooCostly},
        {"PNG of depth 16 in a palette", Png(16, 16, {16, 3, 0, -1, 1, {}}), PictureVerdict::TooCostly},
        {"PNG without image data", [] { auto b = Png(16, 16); b.resize(33); PutChunk(b, "IEND", {}); return b; }(),
         PictureVerdict::TooCostly},
        {"PNG whose chunk runs past the end", [] { auto b = Png(16, 16); b.resize(b.size() - 20); return b; }(),
         PictureVerdict::TooCostly},
        {"baseline JPEG, one scan", Jpeg(64, 64, 0xC0, 1), PictureVerdict::Usable},
        {"progressive JPEG, ten scans", Jpeg(64, 64, 0xC2, 10), PictureVerdict::Usable},
        {"progressive JPEG at the scan bound", Jpeg(64, 64, 0xC2, kMaxJpegScans), PictureVerdict::Usable},
        {"progressive JPEG one scan past it", Jpeg(64, 64, 0xC2, kMaxJpegScans + 1), PictureVerdict::TooCostly},
        {"progressive JPEG of 20,000 refinement scans", Jpeg(1024, 1024, 0xC2, 20000), PictureVerdict::TooCostly},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPicture(c.data, MakePictureObject("bob@example.com", c.data, "0")), c.verdict) << c.what;
}
