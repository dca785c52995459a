#pragma once
// The display pictures as the windows draw them: each stored picture is
// decoded from its file once and kept, scaled to the sides asked for, in a
// bounded cache named by the picture's SHA-1 (the least recently used
// leave first), so a list of thousands does not decode a file per row or
// hold a bitmap per contact. Files reach it only after the engine checked
// them (the path comes from PictureLogic.h). The default picture stands in
// for a contact without one or a file that cannot be read.
//
// The user's own picture is made here too: any image the toolkit reads,
// cropped to a centred square and scaled to 96×96, as PNG bytes.
//
// Thread: GUI.
#include <wx/bitmap.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

class PictureImages
{
public:
    // Scaled bitmaps kept at most.
    static constexpr size_t kCapacity = 256;

    // The program's one cache.
    static PictureImages& Get();

    // The picture at `path` (named `key`), scaled to fit a square of
    // `side`; the default picture when the path is empty or the file
    // cannot be read.
    wxBitmap Bitmap(const wxString& key, const wxString& path, int side);
    // The default picture at that side.
    wxBitmap Default(int side);
    size_t Count() const { return m_order.size(); }

private:
    using Key = std::pair<wxString, int>;
    // The bitmap kept under the key, moved to the front; null if none.
    const wxBitmap* Find(const Key& key);
    const wxBitmap& Keep(const Key& key, const wxBitmap& bitmap);

    std::list<std::pair<Key, wxBitmap>> m_order; // most recently used first
    std::map<Key, std::list<std::pair<Key, wxBitmap>>::iterator> m_byKey;
};

namespace picture {

// Files larger than this are not read as the user's picture.
constexpr size_t kMaxOwnPictureFileBytes = 20 * 1024 * 1024;

// The user's picture made from an image file: centred square crop, scaled
// to kLargeSide (96) on each side, PNG-encoded. Empty when the file cannot
// be read as an image.
std::vector<uint8_t> MakeOwnPicture(const wxString& path);

// The image (square, scaled to `side`) of PNG bytes or a file.
wxBitmap ScaledPicture(const wxString& path, int side);

} // namespace picture
