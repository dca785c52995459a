/*
 * Opens or creates the folder's "lock" file and takes a non-blocking flock on it; the descriptor
 * is kept as the held lock until the object is destroyed.
 */
#include "settings/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

FolderLock::FolderLock(const wxString& folder, Mode mode)
{
    const std::string path = std::string(folder.utf8_str()) + "/lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    int result;
    do {
        result = ::flock(fd, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // On failure m_fd stays -1, so IsHeld reports false.
    if (result != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
