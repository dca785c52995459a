#pragma once
// Where a received file goes. The name in an offer comes from the peer, so
// it is reduced to a plain file name before it names anything on disk, and
// an existing file is never replaced unless the user chose that path.
#include <wx/string.h>

// The last path component of `offered` (both '/' and '\\' separate
// folders), without control characters, trimmed, at most about 200 bytes
// of UTF-8 (the extension kept). "file" when nothing usable is left, and
// for "." and "..".
wxString SanitizeReceivedFileName(const wxString& offered);

// "stem (n).ext" for n >= 1; the name itself for n = 0.
wxString NumberedFileName(const wxString& name, int n);

// Creates a new, empty file in `folder` named `name`, or the first free
// "name (n).ext", without ever opening an existing file. Returns its path,
// or empty text when none could be created. Creates a missing folder.
wxString CreateFreeFile(const wxString& folder, const wxString& name);

// Creates `path` or empties the existing file the user chose. False when
// it cannot be opened for writing.
bool CreateChosenFile(const wxString& path);
