#pragma once
// Operating-system conveniences. Callable from any thread, except
// OpenWithDefaultApplication (GUI thread: process launching is tied to it).

#include <wx/string.h>

#include <functional>

// Creates the directory and every missing parent (0777 less the umask).
// Returns true only when it created something that now exists; false when
// the directory was already there or could not be made.
bool EnsureDirectory(const wxString& path);
// As EnsureDirectory, but new directories get 0700, and an existing
// directory loses any group/other permission bits. For user data folders.
bool EnsurePrivateDirectory(const wxString& path);

// Opens an existing file with the desktop's default application, or an
// existing folder in its file browser, without waiting. The path is handed
// over as one argument (no shell), so a name cannot change what runs.
// Nothing happens when it is missing. `done`, when given, is called later
// on the GUI thread with false when the desktop had no application to open
// it (or the opener could not run), true when it was handed over.
void OpenWithDefaultApplication(const wxString& path, std::function<void(bool opened)> done = {});

// Opens a web address (http, https, ftp or "www." ...) in the desktop's
// browser, without waiting and without a shell; anything else is ignored.
void OpenWebAddress(const wxString& address);

// Dotted IPv4 address the local host name resolves to (first address);
// empty when it does not resolve.
wxString GetLocalIPAddress();
