/*
 * Builds the resource folder search list from the executable's location, and from it each folder's
 * lang subfolder as a catalog prefix.
 */
#include "app/ResourceFolders.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

std::vector<wxString> ResourceFolders(const wxString& executablePath)
{
    const wxString folder = wxFileName(executablePath).GetPath();
    wxFileName installed = wxFileName::DirName(folder + wxT("/../share/wrenlix"));
    // Collapses the "..": /usr/bin/../share/wrenlix becomes /usr/share/wrenlix.
    installed.Normalize(wxPATH_NORM_DOTS);
    return {wxT("./resource"), folder + wxT("/resource"), installed.GetPath()};
}

std::vector<wxString> CatalogLookupPrefixes()
{
    std::vector<wxString> prefixes;
    for (const wxString& folder : ResourceFolders(wxStandardPaths::Get().GetExecutablePath()))
        prefixes.push_back(folder + wxT("/lang"));
    return prefixes;
}
