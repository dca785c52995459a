#pragma once
// A lock on a folder, held by this process for as long as the object
// lives: an advisory lock (flock) on the file "lock" inside the folder.
// The desktop program holds its data folder exclusively; wrenlix-cli holds
// the data folder shared and its account's folder exclusively, so one
// program per data folder (and one client per account folder) runs at a
// time. The lock goes with the process, however it ends.
//
// Thread: any.
#include <wx/string.h>

class FolderLock
{
public:
    enum class Mode
    {
        Shared,
        Exclusive,
    };

    // Takes the lock without waiting. The folder must exist.
    FolderLock(const wxString& folder, Mode mode);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when another program holds the folder (or the lock file could
    // not be opened).
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
