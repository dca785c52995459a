#pragma once
// The display pictures as the windows draw them. A stored picture is
// decoded once, on a worker thread, never on the GUI thread: the first
// request for it returns the default picture and queues the decode; the
// decoded picture (cropped to a centred square, reduced to kLargeSide)
// comes back to the GUI thread, where every side shown is scaled from that
// one image, and the listeners hear its name so they can draw it. The
// queue of decodes is bounded (kMaxPending; past it the oldest waiting
// request is dropped and asked again by whoever needs it next), the
// decoded pictures and their scaled bitmaps are kept in bounded caches
// named by the picture's SHA-1 (the least recently used leave first), and a
// file that cannot be read is not tried again. Files reach it only after
// the engine checked them (the path comes from PictureLogic.h), which
// bounds what a decode costs: sides, pixels, JPEG scans, PNG image data.
//
// The user's own picture is made here too: any image the toolkit reads,
// cropped to a centred square and scaled to 96×96, as PNG bytes.
//
// Thread: GUI; the worker only reads and decodes files.
#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/string.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class PictureImages
{
public:
    // Scaled bitmaps kept at most, decoded pictures kept at most, and
    // decodes waiting at most.
    static constexpr size_t kCapacity = 256;
    static constexpr size_t kMaxDecoded = 256;
    static constexpr size_t kMaxPending = 64;
    // Files larger than this are not decoded (the engine's pictures are at
    // most 1 MiB).
    static constexpr size_t kMaxFileBytes = 2 * 1024 * 1024;

    // Hears, on the GUI thread, the name of a picture whose decode ended
    // (decoded, or not readable: the default stays). Stops when destroyed.
    class Subscription
    {
    public:
        ~Subscription();
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        friend class PictureImages;
        Subscription(PictureImages& images, uint64_t id) : m_images(images), m_id(id) {}
        PictureImages& m_images;
        uint64_t m_id;
    };

    // The program's one cache.
    static PictureImages& Get();
    ~PictureImages();

    // The picture at `path` (named `key`), scaled to fit a square of
    // `side`, when it is decoded; otherwise the default picture at that
    // side, and the decode is queued (once). Never decodes here.
    wxBitmap Bitmap(const wxString& key, const wxString& path, int side);
    // Whether the picture is decoded (Bitmap then gives it at once).
    bool IsDecoded(const wxString& key) const { return m_decoded.count(key) > 0; }
    // The default picture at that side.
    wxBitmap Default(int side);
    size_t Count() const { return m_order.size(); }
    size_t CountPending() const;

    std::unique_ptr<Subscription> Subscribe(std::function<void(const wxString& key)> listener);

    // Stops and joins the worker, drops what it has not done and lets
    // every bitmap and image go; the program calls it before the toolkit
    // goes. Later requests start it again.
    void Shutdown();

private:
    using Key = std::pair<wxString, int>;
    struct Job
    {
        wxString key;
        wxString path;
    };
    // A decoded picture as the worker hands it over: plain bytes, made a
    // wxImage again on the GUI thread.
    struct Decoded
    {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgb;
        std::vector<unsigned char> alpha;
    };

    PictureImages() = default;
    // The bitmap kept under the key, moved to the front; null if none.
    const wxBitmap* Find(const Key& key);
    const wxBitmap& Keep(const Key& key, const wxBitmap& bitmap);
    void Request(const wxString& key, const wxString& path);
    void RunWorker();
    static Decoded Decode(const wxString& path);
    // GUI thread: the worker's result.
    void Arrived(const wxString& key, const Decoded& decoded);

    std::list<std::pair<Key, wxBitmap>> m_order; // most recently used first
    std::map<Key, std::list<std::pair<Key, wxBitmap>>::iterator> m_byKey;
    // Decoded pictures (kLargeSide at most), the oldest first out.
    std::map<wxString, wxImage> m_decoded;
    std::deque<wxString> m_decodedOrder;
    // Names asked for and not yet back, and those that could not be read.
    std::set<wxString> m_requested;
    std::set<wxString> m_unreadable;
    std::deque<wxString> m_unreadableOrder;
    std::map<uint64_t, std::function<void(const wxString&)>> m_listeners;
    uint64_t m_nextListener = 1;

    // Shared with the worker, under m_lock.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
    // Receives the worker's results on the GUI thread.
    wxEvtHandler m_handler;
};

namespace picture {

// Files larger than this are not read as the user's picture.
constexpr size_t kMaxOwnPictureFileBytes = 20 * 1024 * 1024;

// The user's picture made from an image file: centred square crop, scaled
// to kLargeSide (96) on each side, PNG-encoded. Empty when the file cannot
// be read as an image.
std::vector<uint8_t> MakeOwnPicture(const wxString& path);

} // namespace picture
