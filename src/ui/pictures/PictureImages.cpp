#include "ui/pictures/PictureImages.h"

#include "ui/contacts/ContactPanelLogic.h"
#include "ui/pictures/PictureLogic.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include <algorithm>

namespace {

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
    wxImage square = w == h ? image : image.GetSubImage(wxRect((w - edge) / 2, (h - edge) / 2, edge, edge));
    if (edge != side)
        square.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
    return square;
}

wxImage LoadImage(const wxString& path)
{
    AddImageHandlers();
    wxImage image;
    if (path.empty() || !wxFileName::FileExists(path))
        return image;
    wxLogNull quiet; // a broken file is the default picture, not a message
    if (!image.LoadFile(path, wxBITMAP_TYPE_ANY) || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return wxImage();
    return image;
}

wxString DefaultPicturePath()
{
    const wxFileName executable(wxStandardPaths::Get().GetExecutablePath());
    for (const wxString& path : contactpanel::PictureCandidates(executable.GetPath()))
        if (wxFileName::FileExists(path))
            return path;
    return wxString();
}

} // namespace

PictureImages& PictureImages::Get()
{
    static PictureImages images;
    return images;
}

const wxBitmap* PictureImages::Find(const Key& key)
{
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return nullptr;
    m_order.splice(m_order.begin(), m_order, found->second);
    return &found->second->second;
}

const wxBitmap& PictureImages::Keep(const Key& key, const wxBitmap& bitmap)
{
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
    if (!image.IsOk()) {
        image.Create(side, side);
        image.SetRGB(wxRect(0, 0, side, side), 200, 200, 200);
    }
    return Keep(key, wxBitmap(Square(image, side)));
}

wxBitmap PictureImages::Bitmap(const wxString& key, const wxString& path, int side)
{
    if (key.empty() || path.empty())
        return Default(side);
    const Key name(key, side);
    if (const wxBitmap* kept = Find(name))
        return *kept;
    const wxImage image = LoadImage(path);
    if (!image.IsOk())
        return Default(side);
    return Keep(name, wxBitmap(Square(image, side)));
}

namespace picture {

std::vector<uint8_t> MakeOwnPicture(const wxString& path)
{
    wxFileName file(path);
    if (!file.FileExists() || file.GetSize() == wxInvalidSize || file.GetSize() > kMaxOwnPictureFileBytes)
        return {};
    const wxImage image = LoadImage(path);
    if (!image.IsOk())
        return {};
    wxImage square = Square(image, kLargeSide);
    wxMemoryOutputStream out;
    if (!square.SaveFile(out, wxBITMAP_TYPE_PNG))
        return {};
    std::vector<uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

wxBitmap ScaledPicture(const wxString& path, int side)
{
    const wxImage image = LoadImage(path);
    return image.IsOk() ? wxBitmap(Square(image, side)) : PictureImages::Get().Default(side);
}

} // namespace picture
