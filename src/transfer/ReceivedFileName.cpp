#include "transfer/ReceivedFileName.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <wx/filename.h>

#include "util/SystemHelpers.h"

namespace {

constexpr size_t kMaxNameBytes = 200;
// Numbered names tried before giving up.
constexpr int kMaxNumber = 9999;

size_t Utf8Length(const wxString& text)
{
    return text.utf8_str().length();
}

// Splits before the extension's dot; a leading dot is part of the stem.
void SplitExtension(const wxString& name, wxString& stem, wxString& extension)
{
    const int dot = name.Find('.', true);
    if (dot <= 0) {
        stem = name;
        extension.clear();
    } else {
        stem = name.Left(size_t(dot));
        extension = name.Mid(size_t(dot));
    }
}

} // namespace

wxString SanitizeReceivedFileName(const wxString& offered)
{
    wxString name = offered;
    const size_t separator = name.find_last_of(wxT("/\\"));
    if (separator != wxString::npos)
        name = name.Mid(separator + 1);
    wxString clean;
    for (wxUniChar c : name) {
        const wxUint32 code = c.GetValue();
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
            continue;
        clean += c;
    }
    clean.Trim(true).Trim(false);
    if (Utf8Length(clean) > kMaxNameBytes) {
        wxString stem, extension;
        SplitExtension(clean, stem, extension);
        if (Utf8Length(extension) > kMaxNameBytes / 2)
            extension.clear();
        while (!stem.empty() && Utf8Length(stem) + Utf8Length(extension) > kMaxNameBytes)
            stem.RemoveLast();
        clean = stem + extension;
    }
    if (clean.empty() || clean == wxT(".") || clean == wxT(".."))
        return wxT("file");
    return clean;
}

wxString NumberedFileName(const wxString& name, int n)
{
    if (n <= 0)
        return name;
    wxString stem, extension;
    SplitExtension(name, stem, extension);
    return wxString::Format("%s (%d)%s", stem, n, extension);
}

wxString CreateFreeFile(const wxString& folder, const wxString& name)
{
    if (!wxFileName::DirExists(folder))
        EnsureDirectory(folder);
    for (int n = 0; n <= kMaxNumber; ++n) {
        const wxString path = wxFileName(folder, NumberedFileName(name, n)).GetFullPath();
        // O_EXCL: an existing file (or a link planted under the name) is
        // never opened, so nothing already there can be overwritten.
        int fd = open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST)
            return wxString();
    }
    return wxString();
}

bool CreateChosenFile(const wxString& path)
{
    int fd = open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
