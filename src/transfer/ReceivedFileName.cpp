/*
 * Turns a file name offered by a peer into a plain name for showing and for disk. It keeps the
 * last path component, drops control and bidirectional characters, trims it and cuts it to a UTF-8
 * byte budget. NumberedFileName builds the "stem (n).ext" variants of a name.
 */
#include "transfer/ReceivedFileName.h"

namespace {

constexpr size_t kMaxNameBytes = 200;

size_t Utf8Length(const wxString& text)
{
    return text.utf8_str().length();
}

// Splits before the extension's dot; a leading dot is part of the stem.
void SplitExtension(const wxString& name, wxString& stem, wxString& extension)
{
    const int dot = name.Find('.', true);
    // Find gives -1 when there is no dot and 0 for a leading dot, and both keep the whole name as
    // the stem. So ".profile" has no extension, while "a.tar.gz" splits into "a.tar" and ".gz".
    if (dot <= 0) {
        stem = name;
        extension.clear();
    } else {
        stem = name.Left(size_t(dot));
        extension = name.Mid(size_t(dot));
    }
}

// Characters that change the display order of the text around them:
// marks, embeddings, overrides and isolates.
bool IsBidiControl(wxUint32 code)
{
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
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
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || IsBidiControl(code))
            continue;
        clean += c;
    }
    clean.Trim(true).Trim(false);
    if (Utf8Length(clean) > kMaxNameBytes) {
        wxString stem, extension;
        SplitExtension(clean, stem, extension);
        if (Utf8Length(extension) > kMaxNameBytes / 2)
            extension.clear();
        // RemoveLast drops whole characters, so no UTF-8 sequence is split. For example, a
        // 250-byte stem with ".txt" is cut until the stem is at most 196 bytes.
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
    // With n = 2, "photo.jpg" becomes "photo (2).jpg" and ".profile" becomes ".profile (2)".
    return wxString::Format("%s (%d)%s", stem, n, extension);
}
