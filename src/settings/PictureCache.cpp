#include "settings/PictureCache.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/SettingsFile.h"
#include "util/SystemHelpers.h"

PictureCache::PictureCache(const wxString& folder)
    : m_folder(folder)
{
}

bool PictureCache::IsValidName(const wxString& sha1Hex)
{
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
    return ::stat(path.utf8_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : wxString();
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
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= maxBytes;
    if (ok) {
        data.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (ok && done < data.size()) {
            const ssize_t got = ::read(fd, data.data() + done, data.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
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

wxString PictureCache::Store(const wxString& sha1Hex, const std::vector<uint8_t>& data)
{
    if (!IsValidName(sha1Hex))
        return wxString();
    EnsurePrivateDirectory(m_folder);
    const wxString path = PathOf(sha1Hex);
    return ReplacePrivateFile(path, data.data(), data.size()) ? path : wxString();
}
