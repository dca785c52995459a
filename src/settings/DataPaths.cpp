/*
 * Composes every path the program uses from one data folder, which is the override when one is set
 * and otherwise the XDG data location. It also creates the folders an account needs at sign-in.
 * OpenAccount runs the steps in order: the account folder, then the settings file, then the
 * history and received-files folders. It stores the default history folder into the settings when
 * none is set.
 */
#include "settings/DataPaths.h"

#include "settings/AccountSettings.h"
#include "util/SystemHelpers.h"

#include <wx/filename.h>
#include <wx/utils.h>

namespace {

const char* const kFolderName = "wrenlix";

// Empty means no override; SetDataFolderOverride keeps the value absolute and without a trailing
// '/'.
wxString& DataFolderOverride()
{
    static wxString folder;
    return folder;
}

wxString WithoutTrailingSeparator(wxString path)
{
    // The loop stops at one character, so the root "/" is kept instead of becoming empty.
    while (path.length() > 1 && path.Last() == '/')
        path.RemoveLast();
    return path;
}

// The default folders hold conversations and received files, so they are
// private like the rest of the account's data. A folder the user picked is
// only created: its permissions are the user's business.
void PrepareFolder(const wxString& folder, const wxString& defaultFolder)
{
    // The paths are compared as strings, so a user-picked path spelled exactly like the default is
    // made private too.
    if (folder == defaultFolder)
        EnsurePrivateDirectory(folder);
    else
        EnsureDirectory(folder);
}

} // namespace

void DataPaths::SetDataFolderOverride(const wxString& folder)
{
    if (folder.empty()) {
        DataFolderOverride().clear();
        return;
    }
    // DirName takes the whole string as a folder, and MakeAbsolute resolves it against the current
    // directory, so "data/" run from /home/u becomes "/home/u/data".
    wxFileName name = wxFileName::DirName(folder);
    name.MakeAbsolute();
    DataFolderOverride() = WithoutTrailingSeparator(name.GetPath());
}

wxString DataPaths::GetDataFolder()
{
    if (!DataFolderOverride().empty())
        return DataFolderOverride();

    // XDG: a relative or empty XDG_DATA_HOME is to be ignored.
    wxString base;
    // An unset, empty or relative XDG_DATA_HOME falls back to ~/.local/share.
    if (!wxGetEnv("XDG_DATA_HOME", &base) || !wxFileName(base).IsAbsolute())
        base = wxGetHomeDir() + "/.local/share";
    return WithoutTrailingSeparator(base) + "/" + kFolderName;
}

wxString DataPaths::GetPictureCacheFolder()
{
    // With an override, the picture cache sits inside the data folder instead of under
    // XDG_CACHE_HOME.
    if (!DataFolderOverride().empty())
        return DataFolderOverride() + "/pictures";
    wxString base;
    if (!wxGetEnv("XDG_CACHE_HOME", &base) || !wxFileName(base).IsAbsolute())
        base = wxGetHomeDir() + "/.cache";
    return WithoutTrailingSeparator(base) + "/" + kFolderName + "/pictures";
}

wxString DataPaths::GetGlobalSettingsFile()
{
    return GetDataFolder() + "/globals";
}

wxString DataPaths::AccountFolderName(const wxString& account)
{
    wxString name = account;
    // For example, "a/b" gives "a_b", ".." gives "_..", and "" gives "_".
    name.Replace("/", "_");
    name.Replace("\\", "_");
    name.Replace(wxString(wxUniChar(0)), "_");
    if (name.empty() || name == "." || name == "..")
        name = "_" + name;
    return name;
}

wxString DataPaths::GetAccountFolder(const wxString& account)
{
    return GetDataFolder() + wxFileName::GetPathSeparator() + AccountFolderName(account);
}

wxString DataPaths::GetAccountSettingsFile(const wxString& account)
{
    return GetAccountFolder(account) + "/settings";
}

wxString DataPaths::GetContactsSyncFile(const wxString& account)
{
    return GetAccountFolder(account) + "/contacts.sync";
}

wxString DataPaths::GetContactsLocalFile(const wxString& account)
{
    return GetAccountFolder(account) + "/contacts.local";
}

wxString DataPaths::GetDefaultHistoryFolder(const wxString& account)
{
    return GetAccountFolder(account) + wxFileName::GetPathSeparator() + "logs";
}

wxString DataPaths::GetDefaultReceivedFilesFolder(const wxString& account)
{
    return GetAccountFolder(account) + wxFileName::GetPathSeparator() + "files";
}

wxString DataPaths::GetHistoryFolder(const wxString& account, const AccountSettings& settings)
{
    const wxString folder = settings.GetHistoryFolder();
    return folder.empty() ? GetDefaultHistoryFolder(account) : folder;
}

wxString DataPaths::GetReceivedFilesFolder(const wxString& account, const AccountSettings& settings)
{
    const wxString folder = settings.GetFileTransferFolder();
    return folder.empty() ? GetDefaultReceivedFilesFolder(account) : folder;
}

wxString DataPaths::GetHistoryFolder(const wxString& account, const AccountSettings* settings)
{
    return settings ? GetHistoryFolder(account, *settings) : GetDefaultHistoryFolder(account);
}

wxString DataPaths::GetReceivedFilesFolder(const wxString& account, const AccountSettings* settings)
{
    return settings ? GetReceivedFilesFolder(account, *settings) : GetDefaultReceivedFilesFolder(account);
}

bool DataPaths::PrepareDataFolder()
{
    const wxString folder = GetDataFolder();
    EnsurePrivateDirectory(folder);
    // Success means the folder exists afterwards, whatever EnsurePrivateDirectory did.
    return wxFileName::DirExists(folder);
}

bool DataPaths::PrepareAccountFolder(const wxString& account)
{
    // The data folder first, so it is private even when an account is the
    // first thing ever created in it.
    PrepareDataFolder();
    const wxString folder = GetAccountFolder(account);
    EnsurePrivateDirectory(folder);
    return wxFileName::DirExists(folder);
}

void DataPaths::PrepareAccountSubfolders(const wxString& account, AccountSettings& settings)
{
    // Each folder is created where it will be used: the folder set in the settings when there is
    // one, otherwise the default.
    PrepareFolder(GetHistoryFolder(account, settings), GetDefaultHistoryFolder(account));
    PrepareFolder(GetReceivedFilesFolder(account, settings), GetDefaultReceivedFilesFolder(account));
    // The default is recorded only after its folder was prepared, and only while the key is empty,
    // so a folder the user chose is never overwritten.
    if (settings.GetHistoryFolder().empty())
        settings.SetHistoryFolder(GetDefaultHistoryFolder(account));
}

std::unique_ptr<AccountSettings> DataPaths::OpenAccount(const wxString& account)
{
    PrepareAccountFolder(account);
    auto settings = std::make_unique<AccountSettings>(GetAccountSettingsFile(account));
    PrepareAccountSubfolders(account, *settings);
    return settings;
}
