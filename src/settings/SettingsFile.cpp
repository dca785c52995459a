#include "settings/SettingsFile.h"

#include "util/Warnings.h"

#include <wx/datetime.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum class ReadResult { Read, Missing, TooLarge };

// The file's text as UTF-8 bytes, after the byte-order mark (if any) has
// chosen the encoding. Reads at most `limit` bytes: a larger file (or one
// that grows past it while being read) is TooLarge and nothing is kept.
ReadResult ReadFileAsUtf8(const wxString& fileName, size_t limit, std::string& utf8)
{
    const int fd = ::open(fileName.utf8_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ReadResult::Missing;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > limit) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    std::string bytes;
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
        if (bytes.size() > limit) {
            ::close(fd);
            return ReadResult::TooLarge;
        }
    }
    ::close(fd);

    auto startsWith = [&bytes](const char* mark, size_t length) {
        return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
    };
    if (startsWith("\xEF\xBB\xBF", 3)) {
        utf8 = bytes.substr(3);
    } else if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2)) {
        const bool little = bytes[0] == '\xFF';
        wxMBConvUTF16LE le;
        wxMBConvUTF16BE be;
        const wxMBConv& conv = little ? static_cast<const wxMBConv&>(le) : static_cast<const wxMBConv&>(be);
        const wxString text(bytes.data() + 2, conv, bytes.size() - 2);
        const wxScopedCharBuffer encoded = text.utf8_str();
        utf8.assign(encoded.data(), encoded.length());
    } else if (wxString::FromUTF8(bytes.data(), bytes.size()).empty() && !bytes.empty()) {
        // Not UTF-8 (an older or hand-edited file): read it byte for byte.
        const wxScopedCharBuffer encoded = wxString(bytes.data(), wxConvISO8859_1, bytes.size()).utf8_str();
        utf8.assign(encoded.data(), encoded.length());
    } else {
        utf8 = bytes;
    }
    return ReadResult::Read;
}

// Moves an oversized file out of the way under a name no file has yet:
// "<name>.too-large-<date>-<time>", with a number after it when needed.
// Returns the new name, or an empty string when it could not be moved.
wxString SetAside(const wxString& fileName)
{
    const wxString stem = fileName + wxT(".too-large-") + wxDateTime::Now().Format(wxT("%Y%m%d-%H%M%S"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString target = attempt == 0 ? stem : wxString::Format(wxT("%s-%d"), stem, attempt + 1);
        const std::string path(target.utf8_str());
        // link() never replaces an existing file; the unlink then finishes
        // the move.
        if (::link(fileName.utf8_str(), path.c_str()) == 0) {
            ::unlink(fileName.utf8_str());
            return target;
        }
        if (errno == EEXIST)
            continue;
        // A file system without hard links: a plain rename to a name that
        // is still free.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 && errno == ENOENT && ::rename(fileName.utf8_str(), path.c_str()) == 0)
            return target;
        break;
    }
    return wxString();
}

} // namespace

// Each write has a temporary file of its own (mkstemp, created 0600), so
// two writers of one file never write into the same one.
bool ReplacePrivateFile(const wxString& fileName, const void* data, size_t length)
{
    const std::string target(fileName.utf8_str());
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const char* next = static_cast<const char*>(data);
    size_t left = length;
    bool ok = true;
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}


SettingsFile::SettingsFile(const wxString& fileName, Oversized oversized)
    : m_fileName(fileName)
{
    Load(oversized);
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::Load(Oversized oversized)
{
    std::string utf8;
    const ReadResult result = ReadFileAsUtf8(m_fileName, kMaxFileBytes, utf8);
    if (result == ReadResult::TooLarge && oversized == Oversized::SetAside) {
        const wxString movedTo = SetAside(m_fileName);
        if (movedTo.empty())
            ReportWarning(wxString::Format(_("The settings file %s is too large to be a settings file of Wrenlix and "
                                             "could not be moved aside; Wrenlix uses the default settings."),
                                           m_fileName));
        else
            ReportWarning(wxString::Format(_("The settings file %s was too large to be a settings file of Wrenlix. "
                                             "It has been kept as %s, and Wrenlix starts with the default settings."),
                                           m_fileName, movedTo));
    }
    if (result == ReadResult::Read) {
        wxMemoryInputStream stream(utf8.data(), utf8.size());
        m_config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
    } else {
        wxMemoryInputStream empty("", 0);
        m_config = std::make_unique<wxFileConfig>(empty, wxConvUTF8);
    }
    // Values are user texts (display names, folders); a "$HOME" in one must
    // stay as typed.
    m_config->SetExpandEnvVars(false);
}

wxString SettingsFile::ReadString(const wxString& key, const wxString& defaultValue) const
{
    wxMutexLocker lock(m_mutex);
    wxString value;
    if (!m_config->Read(key, &value))
        return defaultValue;
    return value;
}

int SettingsFile::ReadInt(const wxString& key, int defaultValue) const
{
    wxString text = ReadString(key);
    text.Trim(true).Trim(false);
    long value = 0;
    if (text.empty() || !text.ToLong(&value, 10) || value < INT_MIN || value > INT_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

bool SettingsFile::ReadBool(const wxString& key, bool defaultValue) const
{
    wxString text = ReadString(key);
    text.Trim(true).Trim(false);
    long value = 0;
    if (text.empty() || !text.ToLong(&value, 10))
        return defaultValue;
    return value != 0;
}

void SettingsFile::WriteString(const wxString& key, const wxString& value)
{
    wxMutexLocker lock(m_mutex);
    m_config->Write(key, value);
    FlushLocked();
}

void SettingsFile::WriteInt(const wxString& key, int value)
{
    WriteString(key, wxString::Format("%d", value));
}

void SettingsFile::WriteBool(const wxString& key, bool value)
{
    WriteString(key, value ? "1" : "0");
}

void SettingsFile::WriteStrings(const std::vector<std::pair<wxString, wxString>>& values)
{
    wxMutexLocker lock(m_mutex);
    for (const auto& [key, value] : values)
        m_config->Write(key, value);
    FlushLocked();
}

void SettingsFile::Remove(const wxString& key)
{
    wxMutexLocker lock(m_mutex);
    if (m_config->DeleteEntry(key, false))
        FlushLocked();
}

void SettingsFile::FlushLocked()
{
    wxMemoryOutputStream stream;
    if (!m_config->Save(stream, wxConvUTF8))
        return;
    const size_t length = stream.GetLength();
    std::vector<char> bytes(length);
    if (length > 0)
        stream.CopyTo(bytes.data(), length);
    ReplacePrivateFile(m_fileName, bytes.data(), length);
}
