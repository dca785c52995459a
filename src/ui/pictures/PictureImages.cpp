/*
 * Implements the picture cache: Bitmap looks first in the scaled bitmaps, then in the decoded
 * images, and otherwise queues a Job and returns the default picture. The worker thread takes jobs
 * from m_jobs under m_lock and decodes each file into plain bytes. It posts them through
 * m_handler's CallAfter, so Arrived runs on the GUI thread, where it stores the image or marks the
 * name unreadable and tells each listener. Shutdown stops the worker and drops the cached bitmaps;
 * the destructor calls it too. MakeOwnPicture uses the same loading and squaring helpers.
 */
#include "ui/pictures/PictureImages.h"

#include "ui/contacts/ContactPanelLogic.h"
#include "ui/pictures/PictureLogic.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include <algorithm>

namespace {

// The FindHandler checks keep repeated calls from registering a second handler of the same type;
// it runs on the GUI thread before any load.
void AddImageHandlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
}

// The centred square of the image, scaled to `side`.
wxImage Square(const wxImage& image, int side)
{
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    const int edge = std::min(w, h);
    // Example: a 120×80 image gives edge 80 and the sub-image 80×80 from x 20, y 0; with side 96
    // it is then scaled up to 96×96.
    wxImage square = w == h ? image : image.GetSubImage(wxRect((w - edge) / 2, (h - edge) / 2, edge, edge));
    // Rescales only when the cropped edge differs from the wanted side, so a picture already that
    // size keeps its pixels.
    if (edge != side)
        square.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
    return square;
}

wxImage LoadImage(const wxString& path)
{
    AddImageHandlers();
    wxImage image;
    // A missing file or empty path gives an invalid image, which callers read as "use the default
    // picture".
    if (path.empty() || !wxFileName::FileExists(path))
        return image;
    wxLogNull quiet; // a broken file is the default picture, not a message
    // A file that loads with zero width or height counts as unreadable too, so Square never crops
    // an empty image.
    if (!image.LoadFile(path, wxBITMAP_TYPE_ANY) || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return wxImage();
    return image;
}

wxString DefaultPicturePath()
{
    // The first existing candidate beside the executable wins; empty when none exists, and Default
    // then draws a grey square.
    const wxFileName executable(wxStandardPaths::Get().GetExecutablePath());
    for (const wxString& path : contactpanel::PictureCandidates(executable.GetPath()))
        if (wxFileName::FileExists(path))
            return path;
    return wxString();
}

} // namespace

PictureImages& PictureImages::Get()
{
    // Built on first use and destroyed at program exit, when the destructor's Shutdown runs.
    static PictureImages images;
    return images;
}

PictureImages::~PictureImages()
{
    Shutdown();
}

PictureImages::Subscription::~Subscription()
{
    // Arrived looks each id up again before calling, so a subscription destroyed during a
    // notification is not called afterwards.
    m_images.m_listeners.erase(m_id);
}

std::unique_ptr<PictureImages::Subscription> PictureImages::Subscribe(std::function<void(const wxString&)> listener)
{
    // Ids start at 1 and only grow, so a later listener never gets an earlier one's id.
    const uint64_t id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return std::unique_ptr<Subscription>(new Subscription(*this, id));
}

const wxBitmap* PictureImages::Find(const Key& key)
{
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return nullptr;
    // splice moves the node to the front without copying the bitmap, and the map's iterator to it
    // stays valid.
    m_order.splice(m_order.begin(), m_order, found->second);
    return &found->second->second;
}

const wxBitmap& PictureImages::Keep(const Key& key, const wxBitmap& bitmap)
{
    // Both callers reach Keep only after Find missed, so each key has one node; past kCapacity
    // (256) the least recently used node at the back goes, its map entry first, since the key is
    // read from that node.
    m_order.emplace_front(key, bitmap);
    m_byKey[key] = m_order.begin();
    while (m_order.size() > kCapacity) {
        m_byKey.erase(m_order.back().first);
        m_order.pop_back();
    }
    return m_order.front().second;
}

wxBitmap PictureImages::Default(int side)
{
    // The default picture is kept under the empty name.
    const Key key(wxString(), side);
    if (const wxBitmap* kept = Find(key))
        return *kept;
    wxImage image = LoadImage(DefaultPicturePath());
    // No readable default file: a flat grey (200, 200, 200) square of the asked side is drawn
    // instead.
    if (!image.IsOk()) {
        image.Create(side, side);
        image.SetRGB(wxRect(0, 0, side, side), 200, 200, 200);
    }
    return Keep(key, wxBitmap(Square(image, side)));
}

wxBitmap PictureImages::Bitmap(const wxString& key, const wxString& path, int side)
{
    // No stored picture: the default at once, and nothing is queued.
    if (key.empty() || path.empty())
        return Default(side);
    const Key name(key, side);
    if (const wxBitmap* kept = Find(name))
        return *kept;
    // Decoded images are kept by name only; each side is scaled from that one kLargeSide image and
    // kept as a bitmap under (key, side).
    const auto decoded = m_decoded.find(key);
    if (decoded == m_decoded.end()) {
        // Request ignores names already pending or known unreadable; the listeners hear the key
        // once the decode ends.
        Request(key, path);
        return Default(side);
    }
    return Keep(name, wxBitmap(Square(decoded->second, side)));
}

size_t PictureImages::CountPending() const
{
    return m_requested.size();
}

void PictureImages::Request(const wxString& key, const wxString& path)
{
    if (m_requested.count(key) || m_unreadable.count(key))
        return;
    AddImageHandlers(); // before the worker reads the list
    // Marked before the job is queued, so another Bitmap call for the same name before the result
    // returns queues nothing more.
    m_requested.insert(key);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Example: with 64 jobs waiting, a 65th drops the front job and its name from m_requested,
        // so a later Bitmap call for that name queues it anew.
        if (m_jobs.size() >= kMaxPending) {
            // The oldest request gives way; whoever still needs it asks again.
            m_requested.erase(m_jobs.front().key);
            m_jobs.pop_front();
        }
        m_jobs.push_back({key, path});
    }
    // The worker starts with the first request, and again after Shutdown joined it.
    if (!m_worker.joinable())
        m_worker = std::thread([this] { RunWorker(); });
    m_wake.notify_one();
}

void PictureImages::RunWorker()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            // Stopping wins over jobs still waiting: the worker leaves without taking them.
            m_wake.wait(hold, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        // Decoded outside the lock, so requests can be queued meanwhile; Decode is static and
        // touches no member.
        const Decoded decoded = Decode(job.path);
        // Key and bytes are captured by value, so only plain data crosses threads; the wxImage is
        // rebuilt in Arrived.
        m_handler.CallAfter([this, key = job.key, decoded] { Arrived(key, decoded); });
    }
}

PictureImages::Decoded PictureImages::Decode(const wxString& path)
{
    Decoded out;
    wxLogNull quiet; // a broken file is the default picture, not a message
    wxFFile file;
    // Every failure returns width 0, which Arrived reads as unreadable.
    if (!file.Open(path, "rb"))
        return out;
    const wxFileOffset length = file.Length();
    // An empty file, an unknown length or one above kMaxFileBytes (2 MiB) is refused before
    // anything is read.
    if (length <= 0 || uint64_t(length) > kMaxFileBytes)
        return out;
    std::vector<char> bytes(static_cast<size_t>(length));
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        return out;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image;
    if (!image.LoadFile(in, wxBITMAP_TYPE_ANY) || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return out;
    // Reduced before handing over: at most 96×96×3 = 27648 colour bytes and 9216 alpha bytes cross
    // the thread.
    const wxImage square = Square(image, picture::kLargeSide);
    out.width = square.GetWidth();
    out.height = square.GetHeight();
    const size_t pixels = size_t(out.width) * size_t(out.height);
    out.rgb.assign(square.GetData(), square.GetData() + 3 * pixels);
    if (square.HasAlpha())
        out.alpha.assign(square.GetAlpha(), square.GetAlpha() + pixels);
    return out;
}

void PictureImages::Arrived(const wxString& key, const Decoded& decoded)
{
    // Zero erased means the job was dropped from the queue or Shutdown cleared m_requested; the
    // result is thrown away and no listener hears it.
    if (!m_requested.erase(key))
        return; // dropped or shut down meanwhile
    if (decoded.width <= 0) {
        m_unreadable.insert(key);
        m_unreadableOrder.push_back(key);
        // At most kMaxDecoded × 16 = 4096 names are remembered as unreadable; past that the oldest
        // is forgotten and may be tried again.
        if (m_unreadableOrder.size() > kMaxDecoded * 16) {
            m_unreadable.erase(m_unreadableOrder.front());
            m_unreadableOrder.pop_front();
        }
    } else {
        // Left uninitialised, since the copy below fills every colour byte.
        wxImage image(decoded.width, decoded.height, false);
        std::copy(decoded.rgb.begin(), decoded.rgb.end(), image.GetData());
        if (!decoded.alpha.empty()) {
            image.SetAlpha();
            std::copy(decoded.alpha.begin(), decoded.alpha.end(), image.GetAlpha());
        }
        // emplace keeps an image already stored; the name joins m_decodedOrder only when it is
        // new, so each name appears there once.
        if (m_decoded.emplace(key, image).second)
            m_decodedOrder.push_back(key);
        // The oldest decoded image goes past kMaxDecoded (256); bitmaps scaled from it may stay in
        // m_order until they age out.
        while (m_decodedOrder.size() > kMaxDecoded) {
            m_decoded.erase(m_decodedOrder.front());
            m_decodedOrder.pop_front();
        }
    }
    // A listener may unsubscribe (its window goes) while hearing.
    std::vector<uint64_t> ids;
    for (const auto& listener : m_listeners)
        ids.push_back(listener.first);
    // Each id is looked up again, so one removed by an earlier listener's call is skipped.
    for (uint64_t id : ids) {
        const auto listener = m_listeners.find(id);
        if (listener != m_listeners.end())
            listener->second(key);
    }
}

void PictureImages::Shutdown()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
        // Cleared under the lock, so the woken worker finds nothing to take and returns.
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Reset, so a later Request can start a new worker.
        m_stopping = false;
    }
    // Results posted but not yet delivered are discarded and their names are no longer pending;
    // m_unreadable is kept, so unreadable files are still not retried.
    m_handler.DeletePendingEvents();
    m_requested.clear();
    // The bitmaps and images go now, while the toolkit is still there.
    m_byKey.clear();
    m_order.clear();
    m_decoded.clear();
    m_decodedOrder.clear();
}

namespace picture {

std::vector<uint8_t> MakeOwnPicture(const wxString& path)
{
    wxFileName file(path);
    // The size is checked before decoding: an unknown size or more than kMaxOwnPictureFileBytes
    // (20 MiB) is refused.
    if (!file.FileExists() || file.GetSize() == wxInvalidSize || file.GetSize() > kMaxOwnPictureFileBytes)
        return {};
    const wxImage image = LoadImage(path);
    if (!image.IsOk())
        return {};
    // Example: a 640×480 photo gives its 480×480 centre from x 80, scaled to 96×96 and encoded as
    // PNG in memory.
    wxImage square = Square(image, kLargeSide);
    wxMemoryOutputStream out;
    if (!square.SaveFile(out, wxBITMAP_TYPE_PNG))
        return {};
    // The whole stream is copied out; each failure above returns an empty vector instead.
    std::vector<uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

} // namespace picture
