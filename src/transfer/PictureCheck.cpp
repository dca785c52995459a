#include "transfer/PictureCheck.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "messages/MsnObject.h"
#include "util/Digest.h"

namespace
{
uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t BigEndian16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | uint32_t(p[1]);
}

uint32_t LittleEndian16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t LittleEndian32(const uint8_t* p)
{
    return LittleEndian16(p) | LittleEndian16(p + 2) << 16;
}

std::optional<PictureHeader> Sized(PictureFormat format, uint32_t width, uint32_t height)
{
    PictureHeader header;
    header.format = format;
    header.width = width;
    header.height = height;
    header.pixels = uint64_t(width) * height;
    return header;
}

std::optional<PictureHeader> ReadPng(const uint8_t* data, size_t length)
{
    // Signature, then the first chunk must be IHDR of 13 bytes.
    if (length < 24 || BigEndian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return Sized(PictureFormat::Png, BigEndian32(data + 16), BigEndian32(data + 20));
}

bool IsJpegFrameMarker(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureHeader> ReadJpeg(const uint8_t* data, size_t length)
{
    size_t pos = 2;
    while (pos + 4 <= length) {
        if (data[pos] != 0xFF)
            return std::nullopt;
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end, or image data before any frame
            return std::nullopt;
        const uint32_t segment = BigEndian16(data + pos + 2);
        if (segment < 2)
            return std::nullopt;
        if (IsJpegFrameMarker(marker)) {
            if (segment < 7 || pos + 9 > length)
                return std::nullopt;
            return Sized(PictureFormat::Jpeg, BigEndian16(data + pos + 7), BigEndian16(data + pos + 5));
        }
        pos += 2 + segment;
    }
    return std::nullopt;
}

// Skips a chain of GIF sub-blocks starting at `pos`; false when cut short.
bool SkipGifSubBlocks(const uint8_t* data, size_t length, size_t& pos)
{
    while (pos < length) {
        const size_t size = data[pos];
        pos += 1 + size;
        if (size == 0)
            return pos <= length;
    }
    return false;
}

// The logical screen, and every frame: each within the sides, all of them
// counted in `pixels`.
std::optional<PictureHeader> ReadGif(const uint8_t* data, size_t length)
{
    if (length < 13)
        return std::nullopt;
    auto header = Sized(PictureFormat::Gif, LittleEndian16(data + 6), LittleEndian16(data + 8));
    header->pixels = 0;
    size_t pos = 13;
    if (data[10] & 0x80)
        pos += 3u << ((data[10] & 0x07) + 1);
    while (pos < length) {
        const uint8_t block = data[pos];
        if (block == 0x3B) // trailer
            return header;
        if (block == 0x21) { // extension: label, then sub-blocks
            pos += 2;
            if (!SkipGifSubBlocks(data, length, pos))
                return std::nullopt;
            continue;
        }
        if (block != 0x2C || pos + 10 > length)
            return std::nullopt;
        const uint32_t width = LittleEndian16(data + pos + 5);
        const uint32_t height = LittleEndian16(data + pos + 7);
        const uint8_t flags = data[pos + 9];
        header->width = std::max(header->width, width);
        header->height = std::max(header->height, height);
        header->pixels += uint64_t(width) * height;
        pos += 10;
        if (flags & 0x80)
            pos += 3u << ((flags & 0x07) + 1);
        pos += 1; // LZW minimum code size
        if (!SkipGifSubBlocks(data, length, pos))
            return std::nullopt;
    }
    // No trailer: what was read still bounds what a decoder makes of it.
    return header->pixels ? header : std::nullopt;
}

std::optional<PictureHeader> ReadBmp(const uint8_t* data, size_t length)
{
    if (length < 26)
        return std::nullopt;
    const uint32_t infoSize = LittleEndian32(data + 14);
    if (infoSize == 12)
        return Sized(PictureFormat::Bmp, LittleEndian16(data + 18), LittleEndian16(data + 20));
    if (infoSize < 40)
        return std::nullopt;
    const int32_t width = static_cast<int32_t>(LittleEndian32(data + 18));
    const int32_t height = static_cast<int32_t>(LittleEndian32(data + 22));
    // A negative height is a top-down picture.
    auto magnitude = [](int32_t v) { return v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v); };
    return Sized(PictureFormat::Bmp, magnitude(width), magnitude(height));
}
// Counts the scans (SOS segments) up to the end of the image, walking the
// entropy-coded data between them; false past kMaxJpegScans or when the
// structure breaks.
bool JpegScansBounded(const uint8_t* data, size_t length)
{
    unsigned scans = 0;
    size_t pos = 2;
    while (pos + 2 <= length) {
        if (data[pos] != 0xFF)
            return false;
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > length)
            return false;
        const uint32_t segment = BigEndian16(data + pos + 2);
        if (segment < 2 || pos + 2 + segment > length)
            return false;
        pos += 2 + segment;
        if (marker != 0xDA)
            continue;
        if (++scans > kMaxJpegScans)
            return false;
        // Entropy-coded data up to the next marker: 0xFF is followed by a
        // stuffed zero or a restart marker inside it.
        while (pos + 1 < length) {
            if (data[pos] == 0xFF && data[pos + 1] != 0x00 && !(data[pos + 1] >= 0xD0 && data[pos + 1] <= 0xD7))
                break;
            ++pos;
        }
    }
    // Cut short: a decoder stops there too, after the scans counted.
    return true;
}

// Bytes of one filtered row of `width` pixels, its filter byte included.
uint64_t PngRowBytes(uint64_t width, unsigned bitsPerPixel)
{
    return width == 0 ? 0 : 1 + (width * bitsPerPixel + 7) / 8;
}

// The inflated size of the image data the header names; 0 when the depth
// and colour type do not go together.
uint64_t PngImageDataSize(const uint8_t* ihdr, uint32_t width, uint32_t height)
{
    const unsigned depth = ihdr[8];
    const unsigned colourType = ihdr[9];
    const unsigned interlace = ihdr[12];
    unsigned channels = 0;
    bool depthOk = false;
    switch (colourType) {
    case 0: channels = 1; depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 3: channels = 1; depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 2: channels = 3; depthOk = depth == 8 || depth == 16; break;
    case 4: channels = 2; depthOk = depth == 8 || depth == 16; break;
    case 6: channels = 4; depthOk = depth == 8 || depth == 16; break;
    default: break;
    }
    if (!depthOk || interlace > 1 || ihdr[10] != 0 || ihdr[11] != 0)
        return 0;
    const unsigned bits = channels * depth;
    if (interlace == 0)
        return uint64_t(height) * PngRowBytes(width, bits);
    // Adam7: seven passes, each a smaller picture of its own rows.
    static const unsigned kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& pass : kPass) {
        const uint64_t columns = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const uint64_t rows = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        if (columns && rows)
            total += rows * PngRowBytes(columns, bits);
    }
    return total;
}

// Inflates the IDAT chunks as one zlib stream without keeping the output:
// true only when it ends, with nothing after it, at exactly the size the
// rows need. Stops at the first byte past that size.
bool PngImageDataBounded(const uint8_t* data, size_t length)
{
    const uint64_t expected = PngImageDataSize(data + 16, BigEndian32(data + 16), BigEndian32(data + 20));
    if (expected == 0)
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    uint8_t scratch[32 * 1024];
    uint64_t produced = 0;
    bool ended = false;
    bool fits = true;
    size_t pos = 8;
    while (fits && pos + 12 <= length) {
        const uint32_t chunk = BigEndian32(data + pos);
        const uint8_t* type = data + pos + 4;
        if (chunk > length - pos - 12) {
            fits = false;
            break;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "IDAT", 4) == 0 && chunk > 0) {
            if (ended) { // data after the end of the stream
                fits = false;
                break;
            }
            stream.next_in = const_cast<Bytef*>(data + pos + 8);
            stream.avail_in = chunk;
            while (stream.avail_in > 0) {
                stream.next_out = scratch;
                stream.avail_out = sizeof scratch;
                const int result = inflate(&stream, Z_NO_FLUSH);
                produced += sizeof scratch - stream.avail_out;
                if (produced > expected || (result != Z_OK && result != Z_STREAM_END)
                    || (result == Z_STREAM_END && stream.avail_in > 0)) {
                    fits = false;
                    break;
                }
                if (result == Z_STREAM_END) {
                    ended = true;
                    break;
                }
            }
        }
        pos += 12 + chunk;
    }
    inflateEnd(&stream);
    return fits && ended && produced == expected;
}

} // namespace

std::optional<PictureHeader> ReadPictureHeader(const uint8_t* data, size_t length)
{
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data)
        return std::nullopt;
    if (length >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0)
        return ReadPng(data, length);
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ReadJpeg(data, length);
    if (length >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return ReadGif(data, length);
    if (length >= 2 && data[0] == 'B' && data[1] == 'M')
        return ReadBmp(data, length);
    return std::nullopt;
}

bool PictureCostBounded(const uint8_t* data, size_t length, const PictureHeader& header)
{
    switch (header.format) {
    case PictureFormat::Jpeg: return JpegScansBounded(data, length);
    case PictureFormat::Png: return PngImageDataBounded(data, length);
    case PictureFormat::Gif:
    case PictureFormat::Bmp: return true;
    }
    return false;
}

PictureVerdict CheckPicture(const std::vector<uint8_t>& data, const MsnObject& object)
{
    if (data.size() != object.size || data.size() > kMaxMsnObjectSize)
        return PictureVerdict::WrongSize;
    uint8_t digest[kSha1Length];
    ComputeSha1Bytes(data.data(), data.size(), digest);
    if (std::vector<uint8_t>(digest, digest + kSha1Length) != object.Sha1dBytes())
        return PictureVerdict::WrongDigest;
    const auto header = ReadPictureHeader(data.data(), data.size());
    if (!header)
        return PictureVerdict::UnknownFormat;
    if (header->width == 0 || header->height == 0)
        return PictureVerdict::UnknownFormat;
    if (header->width > kMaxPictureSide || header->height > kMaxPictureSide || header->pixels > kMaxPicturePixels)
        return PictureVerdict::TooLarge;
    if (!PictureCostBounded(data.data(), data.size(), *header))
        return PictureVerdict::TooCostly;
    return PictureVerdict::Usable;
}
