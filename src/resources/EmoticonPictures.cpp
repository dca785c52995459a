/*
 * Builds emoticon bitmaps from the XPM table on demand and caches each one by name and clamped
 * height in a process-wide map, which keeps them until ReleaseEmoticonBitmaps clears it; a scaled
 * size is made from the cached drawn-size bitmap.
 */
#include "resources/EmoticonPictures.h"

#include <wx/image.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "resources/Emoticons.xpm"

namespace {

// Pictures taller than this are not made: a line that tall draws the
// largest size.
constexpr int kLargest = 96;

} // namespace

namespace {

// Every bitmap made, by name and height (0: as drawn).
std::map<std::pair<std::string, int>, wxBitmap>& Made()
{
    static std::map<std::pair<std::string, int>, wxBitmap> made;
    return made;
}

} // namespace

wxBitmap GetEmoticonBitmap(const char* name, int height)
{
    // Non-positive heights share the drawn-size entry 0, and any height above 96 shares the 96
    // entry.
    height = height <= 0 ? 0 : std::min(height, kLargest);
    const auto key = std::make_pair(std::string(name), height);
    const auto found = Made().find(key);
    if (found != Made().end())
        return found->second;
    for (const EmoticonXpm& picture : emoticon_pictures) {
        if (std::strcmp(picture.name, name) != 0)
            continue;
        // A scaled size first fetches the drawn size through a height-0 call, which caches that
        // size as well.
        const wxBitmap drawn = height == 0 ? wxBitmap(picture.xpm) : GetEmoticonBitmap(name);
        if (height == 0 || height == drawn.GetHeight())
            return Made()[key] = drawn;
        wxImage image = drawn.ConvertToImage();
        image.InitAlpha();
        // Keeps the aspect ratio and rounds to the nearest pixel: 25 wide, 20 tall and height 15
        // give (375 + 10) / 20 = 19.
        const int width = (drawn.GetWidth() * height + drawn.GetHeight() / 2) / drawn.GetHeight();
        image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
        return Made()[key] = wxBitmap(image);
    }
    // Unknown names are not cached, so each such call searches the table again.
    return wxBitmap();
}

size_t CountEmoticonBitmaps()
{
    return Made().size();
}

void ReleaseEmoticonBitmaps()
{
    Made().clear();
}
