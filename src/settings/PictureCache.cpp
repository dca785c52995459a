/*
 * Keeps contact pictures as files named by their SHA-1 hex, bounded in count and bytes. Find
 * checks the name and sets the file's modification time to now, so Load, which goes through Find,
 * also counts as a use. Store writes the file through ReplacePrivateFile, then calls Trim, which
 * removes the least recently modified files until both limits hold, sparing the new picture and
 * those in keep.
 */
#include "settings/PictureCache.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "settings/SettingsFile.h"
#include "util/SystemHelpers.h"

PictureCache::PictureCache(const wxString& folder)
    : PictureCache(folder, Limits())
{
}

PictureCache::PictureCache(const wxString& folder, Limits limits)
    : m_folder(folder), m_limits(limits)
{
}

bool PictureCache::IsValidName(const wxString& sha1Hex)
{
    // Uppercase digits are refused, so one hash maps to one file name, and no accepted name can
    // hold a path separator.
    if (sha1Hex.length() != 40)
        return false;
    for (wxUniChar c : sha1Hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

wxString PictureCache::PathOf(const wxString& sha1Hex) const
{
    return m_folder + "/" + sha1Hex;
}

wxString PictureCache::Find(const wxString& sha1Hex) const
{
    if (!IsValidName(sha1Hex))
        return wxString();
    struct stat info;
    const wxString path = PathOf(sha1Hex);
    // lstat with S_ISREG means a symbolic link or directory under the name counts as not stored.
    if (::lstat(path.utf8_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return wxString();
    // Used now: the modification time is the last use.
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::utimensat(AT_FDCWD, path.utf8_str(), times, AT_SYMLINK_NOFOLLOW);
    return path;
}

bool PictureCache::Load(const wxString& sha1Hex, size_t maxBytes, std::vector<uint8_t>& data) const
{
    data.clear();
    const wxString path = Find(sha1Hex);
    if (path.empty())
        return false;
    const int fd = ::open(path.utf8_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info;
    // A file larger than maxBytes is refused before any read; otherwise the size fstat reported is
    // read in full.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= maxBytes;
    if (ok) {
        data.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (ok && done < data.size()) {
            const ssize_t got = ::read(fd, data.data() + done, data.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the file ended before the size fstat reported, so the load fails and the
            // data is cleared.
            ok = got > 0;
            if (ok)
                done += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    if (!ok)
        data.clear();
    return ok;
}

wxString PictureCache::Store(const wxString& sha1Hex, const std::vector<uint8_t>& data,
                             const std::set<wxString>& keep)
{
    if (!IsValidName(sha1Hex))
        return wxString();
    EnsurePrivateDirectory(m_folder);
    const wxString path = PathOf(sha1Hex);
    if (!ReplacePrivateFile(path, data.data(), data.size()))
        return wxString();
    std::set<wxString> kept = keep;
    // The new picture joins the kept set so trimming cannot remove it right after it was written.
    kept.insert(sha1Hex);
    Trim(kept);
    return path;
}

void PictureCache::Trim(const std::set<wxString>& keep) const
{
    struct Entry
    {
        timespec used;
        uint64_t bytes;
        wxString name;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    const std::string folder(m_folder.utf8_str());
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* item = ::readdir(dir)) {
        const wxString name = wxString::FromUTF8(item->d_name);
        struct stat info;
        if (!IsValidName(name) || ::lstat((folder + "/" + item->d_name).c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        entries.push_back({info.st_mtim, static_cast<uint64_t>(info.st_size), name});
        total += static_cast<uint64_t>(info.st_size);
    }
    ::closedir(dir);
    // Nothing is sorted or removed while both limits hold.
    if (entries.size() <= m_limits.pictures && total <= m_limits.bytes)
        return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
    });
    size_t count = entries.size();
    for (const Entry& entry : entries) {
        if (count <= m_limits.pictures && total <= m_limits.bytes)
            break;
        // A kept or undeletable file stays and still counts toward the totals, so the limits may
        // remain exceeded; for example, with a limit of 2 and three files all kept, none is
        // removed.
        if (keep.count(entry.name) || ::unlink(PathOf(entry.name).utf8_str()) != 0)
            continue;
        --count;
        total -= entry.bytes;
    }
}
