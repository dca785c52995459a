/*
 * Keeps a received file in a hidden, randomly named temporary file beside its destination until
 * Commit. Create makes that file exclusively, WriteAt fills it at given offsets, and Commit
 * flushes, closes and moves it, either over the chosen path or onto the first free numbered name.
 * Discard, and the destructor through it, closes the descriptor and unlinks the temporary file. An
 * empty m_temporary means nothing is left to remove.
 */
#include "transfer/ReceivedFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

#include "transfer/ReceivedFileName.h"
#include "util/Random.h"
#include "util/SystemHelpers.h"

namespace {

// Numbered names tried before giving up.
constexpr int kMaxNumber = 9999;
constexpr int kTemporaryAttempts = 16;

std::string NewTemporaryName(const std::string& folder)
{
    uint8_t random[8];
    RandomBytes(random, sizeof random);
    char name[64];
    // Eight random bytes become 16 hex digits; the leading dot hides the partial file from
    // ordinary listings.
    std::snprintf(name, sizeof name, ".wrenlix-%02x%02x%02x%02x%02x%02x%02x%02x.part", random[0], random[1],
                  random[2], random[3], random[4], random[5], random[6], random[7]);
    return folder + "/" + name;
}

enum class MoveResult { Moved, Taken, Failed };

// Moves `from` to `to` only when nothing (not even a dangling link) is
// called `to`.
MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno == EEXIST)
        return MoveResult::Taken;
    // These errors mean only that RENAME_NOREPLACE is unsupported here; any other error fails at
    // once.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return MoveResult::Failed;
    // A file system without that kind of rename: a hard link never
    // replaces anything either.
    if (link(from.c_str(), to.c_str()) == 0) {
        // The data now has both names; dropping the temporary one leaves it only at `to`.
        unlink(from.c_str());
        return MoveResult::Moved;
    }
    return errno == EEXIST ? MoveResult::Taken : MoveResult::Failed;
}

} // namespace

std::unique_ptr<ReceivedFile> ReceivedFile::Create(const wxString& path, Destination destination)
{
    const wxFileName target(path);
    const wxString folder = target.GetPath();
    if (folder.empty() || target.GetFullName().empty())
        return nullptr;
    if (destination == Destination::FreeName && !wxFileName::DirExists(folder))
        EnsurePrivateDirectory(folder);
    struct stat info{};
    // lstat does not follow a link, so only a real folder at the chosen path is refused, before
    // any temporary file exists.
    if (destination == Destination::Replace && lstat(path.fn_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return nullptr;
    const std::string folderBytes(folder.fn_str());
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string temporary = NewTemporaryName(folderBytes);
        // O_EXCL with O_NOFOLLOW fails on any existing name, links included. EEXIST only means
        // another random name is tried, up to kTemporaryAttempts times; any other error gives up.
        int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fchmod(fd, 0600); // whatever the umask left
            return std::unique_ptr<ReceivedFile>(new ReceivedFile(fd, std::move(temporary), path, destination));
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

ReceivedFile::ReceivedFile(int fd, std::string temporary, const wxString& path, Destination destination)
    : m_fd(fd), m_temporary(std::move(temporary)), m_path(path), m_destination(destination)
{
}

ReceivedFile::~ReceivedFile()
{
    Discard();
}

int ReceivedFile::Duplicate() const
{
    // F_DUPFD_CLOEXEC keeps the duplicate out of child processes; after Commit or Discard, m_fd is
    // -1 and so is the result.
    return m_fd < 0 ? -1 : fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
}

bool ReceivedFile::Truncate()
{
    return m_fd >= 0 && ftruncate(m_fd, 0) == 0;
}

bool ReceivedFile::WriteAt(uint64_t offset, const uint8_t* data, size_t length)
{
    if (m_fd < 0)
        return false;
    size_t done = 0;
    while (done < length) {
        // pwrite does not use the file offset, which the duplicate descriptor shares, so neither
        // side needs to seek.
        ssize_t put = pwrite(m_fd, data + done, length - done, off_t(offset + done));
        if (put > 0)
            done += size_t(put);
        else if (put == 0 || errno != EINTR)
            return false;
    }
    return true;
}

bool ReceivedFile::Commit()
{
    if (m_fd < 0)
        return false;
    // On disk before it takes the destination's place, so a crash cannot
    // leave an empty file where the old one was.
    const bool flushed = fsync(m_fd) == 0;
    const bool closed = close(m_fd) == 0;
    // Cleared whatever close returned, so Discard never closes the descriptor a second time.
    m_fd = -1;
    bool moved = false;
    if (flushed && closed) {
        if (m_destination == Destination::Replace)
            moved = rename(m_temporary.c_str(), m_path.fn_str()) == 0;
        else
            moved = MoveToFreeName();
    }
    if (!moved) {
        // A failed flush, close or move unlinks here; clearing the name leaves the destructor
        // nothing to do.
        unlink(m_temporary.c_str());
        m_temporary.clear();
        return false;
    }
    // Cleared on success too, so the destructor never unlinks a name the file no longer has.
    m_temporary.clear();
    return true;
}

bool ReceivedFile::MoveToFreeName()
{
    const wxFileName target(m_path);
    // Tries n from 0 to kMaxNumber, with names made by NumberedFileName; only a taken name moves
    // on, and any other failure stops at once.
    for (int n = 0; n <= kMaxNumber; ++n) {
        const wxString candidate = wxFileName(target.GetPath(), NumberedFileName(target.GetFullName(), n)).GetFullPath();
        switch (MoveWithoutReplacing(m_temporary, std::string(candidate.fn_str()))) {
        case MoveResult::Moved:
            // GetPath now reports where the file actually went.
            m_path = candidate;
            return true;
        case MoveResult::Taken:
            continue;
        case MoveResult::Failed:
            return false;
        }
    }
    return false;
}

void ReceivedFile::Discard()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}
