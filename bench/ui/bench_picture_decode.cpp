// What two hostile display pictures cost the GUI thread, before and after
// the picture checks bound them:
//  - a progressive JPEG of 1024x1024 whose refinement scans are repeated
//    until the file is about 1 MiB (each scan walks every block again);
//  - a 16-bit 1024x1024 PNG whose zlib stream inflates to its rows and then
//    hundreds of MiB of zeros.
// "Decode" is what a window spent on the GUI thread when it decoded such a
// file itself (the toolkit's reader on the bytes); "check" is what the
// engine now spends, on the same thread, before it refuses the file, after
// which nothing decodes it. Last, a fine picture asked of PictureImages:
// the call returns the default at once and the decoded picture arrives
// from the worker later.
//
// Usage: bench_picture_decode [scans [zero-MiB]]   (default: as many scans
// as fit in 1 MiB, and 900 MiB of zeros; under Xvfb). Exit status 1 when a
// hostile file was not refused or the fine picture never arrived.
#include "transfer/PictureCheck.h"
#include "messages/MsnObject.h"
#include "ui/pictures/PictureImages.h"

#include "UiBenchSupport.h"

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Put16(Bytes& b, unsigned v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// Grey, 1024x1024, progressive: a DC scan of all-zero differences, then
// AC refinement scans, each one end-of-band run over all 16384 blocks.
Bytes HostileJpeg(size_t scans)
{
    Bytes b = {0xFF, 0xD8};
    b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    b.insert(b.end(), 64, 1);
    b.insert(b.end(), {0xFF, 0xC2, 0x00, 0x0B, 8, 0x04, 0x00, 0x04, 0x00, 1, 1, 0x11, 0});
    // One code of one bit per table: DC category 0; AC EOB run of 2^14.
    b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1});
    b.insert(b.end(), 15, 0);
    b.push_back(0x00);
    b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x10, 1});
    b.insert(b.end(), 15, 0);
    b.push_back(0xE0);
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 0, 0x00});
    b.insert(b.end(), 16384 / 8, 0x00);
    for (size_t i = 0; i < scans; ++i)
        b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 1, 63, 0x10, 0x00, 0x00});
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

void PutChunk(Bytes& b, const char* type, const Bytes& data)
{
    Put32(b, uint32_t(data.size()));
    Bytes crcInput(type, type + 4);
    crcInput.insert(crcInput.end(), data.begin(), data.end());
    b.insert(b.end(), crcInput.begin(), crcInput.end());
    Put32(b, uint32_t(crc32(0, crcInput.data(), uInt(crcInput.size()))));
}

// Grey, 16 bits, 1024x1024: mid-grey rows, then `zeroMiB` of zeros in the
// same zlib stream.
Bytes HostilePng(size_t zeroMiB)
{
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32(ihdr, 1024);
    Put32(ihdr, 1024);
    ihdr.insert(ihdr.end(), {16, 0, 0, 0, 0});
    PutChunk(b, "IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, 9);
    Bytes out(1 << 20);
    Bytes packed;
    auto feed = [&](const Bytes& in, int flush) {
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            packed.insert(packed.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0 || z.avail_in > 0);
    };
    Bytes row(1 + 2048, 0x80);
    row[0] = 0;
    for (int y = 0; y < 1024; ++y)
        feed(row, Z_NO_FLUSH);
    const Bytes zeros(1 << 20, 0);
    for (size_t i = 0; i < zeroMiB; ++i)
        feed(zeros, Z_NO_FLUSH);
    feed(Bytes(), Z_FINISH);
    deflateEnd(&z);
    for (size_t at = 0; at < packed.size(); at += 65536)
        PutChunk(b, "IDAT", Bytes(packed.begin() + at, packed.begin() + std::min(packed.size(), at + 65536)));
    PutChunk(b, "IEND", {});
    return b;
}

// Returns whether the file was refused.
bool Measure(const char* what, const Bytes& file)
{
    wxLogNull quiet;
    const Clock::time_point decodeStart = Clock::now();
    wxMemoryInputStream in(file.data(), file.size());
    wxImage image;
    const bool decoded = image.LoadFile(in, wxBITMAP_TYPE_ANY);
    const double decodeMs = MillisecondsSince(decodeStart);

    const MsnObject object = MakePictureObject("bob@example.com", file, "0");
    const Clock::time_point checkStart = Clock::now();
    const PictureVerdict verdict = CheckPicture(file, object);
    const double checkMs = MillisecondsSince(checkStart);
    std::printf("%-44s %8zu bytes  decode on GUI thread: %10.1f ms (%s)  check now: %7.2f ms (%s)\n", what,
                file.size(), decodeMs, decoded ? "decoded" : "failed", checkMs,
                verdict == PictureVerdict::TooCostly ? "refused" : "NOT refused");
    return verdict == PictureVerdict::TooCostly;
}

// A fine picture through PictureImages: the call's time, then the wait.
bool RoundTrip(const std::string& folder)
{
    wxImage fine(300, 300);
    fine.SetRGB(wxRect(0, 0, 300, 300), 30, 140, 200);
    const wxString path = wxString::FromUTF8(folder) + "/fine.png";
    if (!fine.SaveFile(path, wxBITMAP_TYPE_PNG))
        return false;
    PictureImages& images = PictureImages::Get();
    const Clock::time_point start = Clock::now();
    images.Bitmap("finepicture", path, 96);
    const double callMs = MillisecondsSince(start);
    while (!images.IsDecoded("finepicture") && MillisecondsSince(start) < 10000) {
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(1);
    }
    const bool arrived = images.IsDecoded("finepicture");
    std::printf("%-44s call on GUI thread: %.3f ms, decoded picture %s after %.1f ms\n",
                "fine 300x300 PNG through PictureImages", callMs, arrived ? "arrived" : "NEVER arrived",
                MillisecondsSince(start));
    images.Shutdown();
    return arrived;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t scans = argc > 1 ? size_t(std::atol(argv[1])) : (kMaxMsnObjectSize - 2300) / 12;
    const size_t zeroMiB = argc > 2 ? size_t(std::atol(argv[2])) : 900;
    const std::string home = uibench::StartInPrivateHome(argv);
    if (home.empty())
        return 1;
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    bool ok = Measure(("progressive JPEG, " + std::to_string(scans) + " scans").c_str(), HostileJpeg(scans));
    ok = Measure(("16-bit PNG, rows + " + std::to_string(zeroMiB) + " MiB of zeros").c_str(), HostilePng(zeroMiB))
        && ok;
    ok = RoundTrip(home) && ok;
    wxEntryCleanup();
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    return ok ? 0 : 1;
}
