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

wxBitmap GetEmoticonBitmap(const char* name, int height)
{
    static std::map<std::pair<std::string, int>, wxBitmap> made;
    for (const EmoticonXpm& picture : emoticon_pictures) {
        if (std::strcmp(picture.name, name) != 0)
            continue;
        const wxBitmap drawn(picture.xpm);
        if (height <= 0 || height == drawn.GetHeight())
            return drawn;
        height = std::min(height, kLargest);
        auto found = made.find({name, height});
        if (found != made.end())
            return found->second;
        wxImage image = drawn.ConvertToImage();
        image.InitAlpha();
        const int width = (drawn.GetWidth() * height + drawn.GetHeight() / 2) / drawn.GetHeight();
        image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
        return made[{name, height}] = wxBitmap(image);
    }
    return wxBitmap();
}
