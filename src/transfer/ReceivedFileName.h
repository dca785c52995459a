#pragma once
// What a received file is called. The name in an offer comes from the
// peer, so it is reduced to a plain file name before it is shown or names
// anything on disk.
#include <wx/string.h>

// The last path component of `offered` (both '/' and '\\' separate
// folders), without control characters and without bidirectional
// formatting characters (which could make "\u202Egnp.exe" read as
// "exe.png"), trimmed, at most about 200 bytes of UTF-8 (the extension
// kept). "file" when nothing usable is left, and for "." and "..".
wxString SanitizeReceivedFileName(const wxString& offered);

// "stem (n).ext" for n >= 1; the name itself for n = 0.
wxString NumberedFileName(const wxString& name, int n);
