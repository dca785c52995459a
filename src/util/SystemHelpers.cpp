#include "util/SystemHelpers.h"

#include <cerrno>
#include <string>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/process.h>
#include <wx/utils.h>

namespace
{
bool IsDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p with the given mode for every directory it creates. Returns
// true when the whole path exists as a directory afterwards.
bool MakeDirectories(const std::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && !IsDirectory(prefix)) {
            if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
                return false;
        }
        if (slash == std::string::npos)
            break;
    }
    return IsDirectory(path);
}

std::string FileSystemPath(const wxString& path)
{
    return std::string(path.fn_str());
}
} // namespace

bool EnsureDirectory(const wxString& path)
{
    const std::string native = FileSystemPath(path);
    if (native.empty() || IsDirectory(native))
        return false;
    return MakeDirectories(native, 0777);
}

bool EnsurePrivateDirectory(const wxString& path)
{
    const std::string native = FileSystemPath(path);
    if (native.empty())
        return false;
    if (IsDirectory(native)) {
        // A folder left readable by others (older versions, a copied
        // profile) holds the same private data: take those bits away.
        struct stat info;
        if (::stat(native.c_str(), &info) == 0 && (info.st_mode & 077) != 0 && info.st_uid == ::getuid())
            ::chmod(native.c_str(), info.st_mode & 0700);
        return false;
    }
    return MakeDirectories(native, 0700);
}

namespace {

// The opener's end: its exit status tells whether an application took the
// file. Deletes itself.
class OpenerEnd : public wxProcess
{
public:
    explicit OpenerEnd(std::function<void(bool)> done) : m_done(std::move(done)) {}
    void OnTerminate(int, int status) override
    {
        m_done(status == 0);
        delete this;
    }

private:
    std::function<void(bool)> m_done;
};

} // namespace

void OpenWithDefaultApplication(const wxString& path, std::function<void(bool opened)> done)
{
    if (path.empty() || !(wxFileName::FileExists(path) || wxFileName::DirExists(path)))
        return;
    // An absolute path cannot be taken for an option or a URL by the opener.
    wxFileName file(path);
    file.MakeAbsolute();
    const std::wstring opener = L"xdg-open";
    const std::wstring argument = file.GetFullPath().ToStdWstring();
    const wchar_t* argv[] = {opener.c_str(), argument.c_str(), nullptr};
    OpenerEnd* end = done ? new OpenerEnd(std::move(done)) : nullptr;
    if (wxExecute(argv, wxEXEC_ASYNC, end) <= 0 && end) {
        // Not started: the process object is ours to tell and delete.
        end->OnTerminate(0, -1);
    }
}

void OpenWebAddress(const wxString& address)
{
    wxString url = address;
    url.Trim(true).Trim(false);
    const wxString lower = url.Lower();
    if (lower.StartsWith("www."))
        url = "http://" + url;
    else if (!lower.StartsWith("http://") && !lower.StartsWith("https://") && !lower.StartsWith("ftp://"))
        return;
    if (url.find_first_of(" \t\r\n") != wxString::npos)
        return;
    const std::wstring opener = L"xdg-open";
    const std::wstring argument = url.ToStdWstring();
    const wchar_t* argv[] = {opener.c_str(), argument.c_str(), nullptr};
    wxExecute(argv, wxEXEC_ASYNC);
}

wxString GetLocalIPAddress()
{
    char hostName[256] = {};
    if (::gethostname(hostName, sizeof(hostName) - 1) != 0)
        return wxString();
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (::getaddrinfo(hostName, nullptr, &hints, &results) != 0 || results == nullptr)
        return wxString();
    wxString address;
    char text[INET_ADDRSTRLEN] = {};
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    if (::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof(text)) != nullptr)
        address = wxString::FromAscii(text);
    ::freeaddrinfo(results);
    return address;
}
