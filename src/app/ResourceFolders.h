#pragma once
// Where the desktop program finds its data files (the translation catalogs
// below "lang/<language>/wrn.mo"). Searched in this order:
//   ./resource                  below the working directory;
//   <exe dir>/resource          the build tree, beside the executable;
//   <exe dir>/../share/wrenlix  an installed tree, whatever its prefix.
// Everything is resolved from the executable's own location at run time,
// so a moved or relocated installation keeps working.
#include <vector>

#include <wx/string.h>

// The data folders for an executable at `executablePath` (absolute), in
// search order.
std::vector<wxString> ResourceFolders(const wxString& executablePath);

// The catalog lookup prefixes (each data folder's "lang") for the running
// program, in search order.
std::vector<wxString> CatalogLookupPrefixes();
