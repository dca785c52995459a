#pragma once
// Small desktop services of the program that read settings or start other
// programs.
//
// Thread: GUI.
#include <wx/string.h>

// The program-wide "notifications" key: 1 (default) shows a desktop
// notification for a message that arrives while the main window is not
// the active one; 0 turns them off.
inline constexpr const char* kNotificationsKey = "notifications";
bool DesktopNotificationsEnabled();

// Opens an existing folder in the desktop's file browser, without waiting.
// The folder goes to the desktop's opener as one argument (no shell), so
// its name cannot change what runs. Nothing happens when it is missing.
void OpenFolderInFileBrowser(const wxString& folder);
