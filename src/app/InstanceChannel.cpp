#include "app/InstanceChannel.h"

#include <wx/app.h>
#include <wx/filename.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char kRequest[] = "raise\n";
const char kAnswer[] = "ok\n";
constexpr int kAnswerTimeoutMs = 5000;

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Reads until `wanted` (a whole line) arrived, the peer closed or the time
// is up.
bool ReadLine(int fd, const char* wanted, int timeoutMs)
{
    std::string got;
    const size_t length = std::strlen(wanted);
    while (got.size() < length) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, timeoutMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        char buffer[16];
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, length - got.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got == wanted;
}

bool WriteAll(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::send(fd, text, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

wxString InstanceSocketPath(const wxString& dataFolder)
{
    const wxString beside = dataFolder + "/instance";
    if (std::string(beside.utf8_str()).size() < sizeof(sockaddr_un::sun_path))
        return beside;
    // A short name that still belongs to this user and this folder.
    const size_t hash = std::hash<std::string>()(std::string(dataFolder.utf8_str()));
    return wxString::Format("%s/wrenlix-%lu-%zx", wxFileName::GetTempDir(), static_cast<unsigned long>(::getuid()),
                            hash);
}

InstanceServer::InstanceServer(const wxString& dataFolder, std::function<void()> raise)
    : m_path(InstanceSocketPath(dataFolder).utf8_str()), m_raise(std::move(raise))
{
    sockaddr_un address;
    if (!FillAddress(m_path, address) || ::pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    ::unlink(m_path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    ::chmod(m_path.c_str(), 0600);
    m_listener = fd;
    m_thread = std::thread([this] { Serve(); });
}

InstanceServer::~InstanceServer()
{
    if (m_thread.joinable()) {
        const char stop = 's';
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    if (m_listener >= 0) {
        ::close(m_listener);
        ::unlink(m_path.c_str());
    }
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void InstanceServer::Serve()
{
    for (;;) {
        pollfd ready[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int polled = ::poll(ready, 2, -1);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0 || ready[1].revents)
            return;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // A request of another kind, or none in time, is dropped.
        if (ReadLine(client, kRequest, kAnswerTimeoutMs)) {
            if (wxTheApp)
                wxTheApp->CallAfter(m_raise);
            WriteAll(client, kAnswer);
        }
        ::close(client);
    }
}

bool AskRunningInstanceToRaise(const wxString& dataFolder)
{
    sockaddr_un address;
    if (!FillAddress(std::string(InstanceSocketPath(dataFolder).utf8_str()), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool asked = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       WriteAll(fd, kRequest) && ReadLine(fd, kAnswer, kAnswerTimeoutMs);
    ::close(fd);
    return asked;
}
