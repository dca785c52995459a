#pragma once
// Where the program keeps its files. Everything lives below one per-user data
// folder:
//
//   <data folder>/globals                  program-wide settings
//   <data folder>/<account>/settings       account settings
//   <data folder>/<account>/contacts.sync  server contact-list cache
//   <data folder>/<account>/contacts.local local names and nicknames
//   <data folder>/<account>/logs           default message history folder
//   <data folder>/<account>/files          default received-files folder
//
// The data folder follows the XDG base-directory convention:
// $XDG_DATA_HOME/wrenlix, normally ~/.local/share/wrenlix. The toolkit's
// own user-data query keeps to ~/.<appname> in this version and takes the
// name from the executable, so the path is composed here. Folders that hold
// user data are created private (0700).
//
// Pictures fetched from contacts are a cache, shared by every account:
// $XDG_CACHE_HOME/wrenlix/pictures, normally ~/.cache/wrenlix/pictures
// (<data folder>/pictures while the data folder is overridden, so a test or
// a --data-dir client keeps everything in one place).
//
// Thread: any; the override is set once before anything else runs.
#include <memory>

#include <wx/string.h>

class AccountSettings;

class DataPaths
{
public:
    // Points the data folder somewhere else (the command-line client's
    // --data-dir, tests). An empty folder restores the default.
    static void SetDataFolderOverride(const wxString& folder);

    // Absolute, without a trailing separator.
    static wxString GetDataFolder();
    static wxString GetGlobalSettingsFile();
    // Absolute, without a trailing separator.
    static wxString GetPictureCacheFolder();

    static wxString GetAccountFolder(const wxString& account);
    static wxString GetAccountSettingsFile(const wxString& account);
    static wxString GetContactsSyncFile(const wxString& account);
    static wxString GetContactsLocalFile(const wxString& account);
    static wxString GetDefaultHistoryFolder(const wxString& account);
    static wxString GetDefaultReceivedFilesFolder(const wxString& account);

    // "historyFolder" when set, else the account's "logs" folder.
    static wxString GetHistoryFolder(const wxString& account, const AccountSettings& settings);
    // "fileTransferFolder" when set, else the account's "files" folder.
    static wxString GetReceivedFilesFolder(const wxString& account, const AccountSettings& settings);
    // The same while the account's settings may not be open (null): the
    // default folders.
    static wxString GetHistoryFolder(const wxString& account, const AccountSettings* settings);
    static wxString GetReceivedFilesFolder(const wxString& account, const AccountSettings* settings);

    // Creates the data folder with its missing parents, private. Returns
    // false when it cannot be created; callers go on (settings then fall
    // back to their defaults and writes fail quietly).
    static bool PrepareDataFolder();

    // First step of an account's sign-in: the account folder, private.
    static bool PrepareAccountFolder(const wxString& account);

    // After the account settings are open: creates the history and the
    // received-files folders (private) and, when "historyFolder" is still
    // empty, stores the default history folder in it.
    static void PrepareAccountSubfolders(const wxString& account, AccountSettings& settings);

    // An account signs in: its folder, its settings opened, then its
    // subfolders, as the three steps above.
    static std::unique_ptr<AccountSettings> OpenAccount(const wxString& account);

    // The folder name used for an account. The address is used as typed,
    // except that it must stay one folder below the data folder: path
    // separators become '_' and the names "", "." and ".." get a '_' prefix.
    static wxString AccountFolderName(const wxString& account);
};
