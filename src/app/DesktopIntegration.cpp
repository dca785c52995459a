#include "app/DesktopIntegration.h"

#include "settings/GlobalSettings.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <string>

bool DesktopNotificationsEnabled()
{
    const GlobalSettings* settings = GlobalSettings::Get();
    return !settings || settings->ReadInt(kNotificationsKey, 1) != 0;
}

void OpenFolderInFileBrowser(const wxString& folder)
{
    if (folder.empty() || !wxFileName::DirExists(folder))
        return;
    // An absolute path cannot be taken for an option or a URL by the opener.
    wxFileName path = wxFileName::DirName(folder);
    path.MakeAbsolute();
    const std::wstring opener = L"xdg-open";
    const std::wstring argument = path.GetPath().ToStdWstring();
    const wchar_t* argv[] = {opener.c_str(), argument.c_str(), nullptr};
    wxExecute(argv, wxEXEC_ASYNC);
}
