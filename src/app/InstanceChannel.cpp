/*
 * Lets a second start of the desktop program reach the one already running on the same data
 * folder. InstanceSocketPath derives a socket name from the folder. InstanceServer binds that name
 * and serves it on a thread of its own, which polls the listener, a wake pipe and up to eight
 * clients, hands the raise callback to the GUI thread and answers. AskRunningInstanceToRaise is
 * the other end: it connects, checks the peer's user, sends the request and waits for the answer.
 */
#include "app/InstanceChannel.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char kRequest[] = "raise\n";
const char kAnswer[] = "ok\n";
// Serves both as the client's wait for each read of the answer and as each server-side client's
// whole deadline.
constexpr int kAnswerTimeoutMs = 5000;

// A name starting with '@' is an abstract socket (no file; the '@' stands
// for the leading zero byte).
bool FillAddress(const std::string& path, sockaddr_un& address, socklen_t& length)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A file path needs room for its terminating zero, so a 108-byte sun_path takes at most 107
    // bytes.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (path[0] == '@')
        address.sun_path[0] = '\0';
    // A file path's length counts its zero and an abstract name's does not, because there a
    // trailing zero would become part of the name: "/tmp/s" gives offset+7, "@ab" gives offset+3.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '@' ? 0 : 1));
    return true;
}

bool IsAbstract(const std::string& path)
{
    return !path.empty() && path[0] == '@';
}

// Whether the other end of a connected socket runs as this user: anybody
// may reach an abstract name.
bool PeerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

// The user's own runtime folder ($XDG_RUNTIME_DIR), when it is really
// theirs and private.
wxString PrivateRuntimeFolder()
{
    wxString folder;
    if (!wxGetEnv(wxT("XDG_RUNTIME_DIR"), &folder) || folder.empty() || folder[0] != '/')
        return wxString();
    struct stat info {};
    // Refused unless it is a directory owned by this user with no group or other permission bits:
    // mode 0700 passes, 0750 does not.
    if (::stat(folder.utf8_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0077) != 0)
        return wxString();
    return folder;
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
        // Never asks for more than the rest of the expected line, so bytes after it stay unread;
        // poll's timeout restarts on each wait.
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
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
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
    // A short name that still belongs to this user and this folder: in the
    // user's private runtime folder, else an abstract name (never a file in
    // a folder other users may write).
    const size_t hash = std::hash<std::string>()(std::string(dataFolder.utf8_str()));
    const wxString runtime = PrivateRuntimeFolder();
    if (!runtime.empty()) {
        const wxString inRuntime = wxString::Format("%s/wrenlix-%zx", runtime, hash);
        if (std::string(inRuntime.utf8_str()).size() < sizeof(sockaddr_un::sun_path))
            return inRuntime;
    }
    // The user id keeps users apart in the shared abstract namespace; the hash tells data folders
    // apart.
    return wxString::Format("@wrenlix-%lu-%zx", static_cast<unsigned long>(::getuid()), hash);
}

InstanceServer::InstanceServer(const wxString& dataFolder, std::function<void()> raise)
    : m_path(InstanceSocketPath(dataFolder).utf8_str()), m_raise(std::move(raise))
{
    sockaddr_un address;
    socklen_t length = 0;
    // Every failure returns with m_listener at -1, so IsListening reports it, and the destructor
    // closes whatever was opened.
    if (!FillAddress(m_path, address, length) || ::pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // A leftover socket file would make bind fail; abstract names have no file to remove.
    if (!IsAbstract(m_path))
        ::unlink(m_path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    if (!IsAbstract(m_path))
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
        if (!IsAbstract(m_path))
            ::unlink(m_path.c_str());
    }
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

// Clients are served side by side: one that connects and stays silent
// waits out its own time without holding up the next, and past
// kMaxClients the oldest is dropped.
void InstanceServer::Serve()
{
    struct Client
    {
        int fd;
        std::string got;
        std::chrono::steady_clock::time_point deadline;
    };
    constexpr size_t kMaxClients = 8;
    std::vector<Client> clients;
    // Erasing shifts later clients down, which is why the loop below walks from the end.
    auto drop = [&clients](size_t index) {
        ::close(clients[index].fd);
        clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(index));
    };
    const size_t requestLength = std::strlen(kRequest);
    for (;;) {
        std::vector<pollfd> ready = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // -1 waits forever when no client is pending; otherwise poll waits for the nearest
        // deadline, clamped at 0: with 1200 ms and 300 ms left, it waits 300 ms.
        int timeoutMs = -1;
        const auto now = std::chrono::steady_clock::now();
        for (const Client& client : clients) {
            ready.push_back({client.fd, POLLIN, 0});
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(client.deadline - now).count();
            const int wait = static_cast<int>(std::max<long long>(0, left));
            timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
        }
        const int polled = ::poll(ready.data(), ready.size(), timeoutMs);
        if (polled < 0 && errno == EINTR)
            continue;
        // A poll error or any event on the wake pipe ends service; open clients are closed, and
        // the listener is left for the destructor.
        if (polled < 0 || ready[1].revents) {
            for (const Client& client : clients)
                ::close(client.fd);
            return;
        }
        // Clients first (their indices match `ready` from 2 on), newest last.
        for (size_t i = clients.size(); i-- > 0;) {
            Client& client = clients[i];
            const short events = ready[i + 2].revents;
            if (events == 0) {
                if (std::chrono::steady_clock::now() >= client.deadline)
                    drop(i);
                continue;
            }
            char buffer[16];
            const ssize_t n = ::read(client.fd, buffer, std::min(sizeof buffer, requestLength - client.got.size()));
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                drop(i);
                continue;
            }
            client.got.append(buffer, static_cast<size_t>(n));
            // A partial request keeps its bytes and waits, since read never takes more than the
            // request's length.
            if (client.got.size() < requestLength)
                continue;
            // A request of another kind is dropped.
            if (client.got == kRequest) {
                if (wxTheApp)
                    wxTheApp->CallAfter(m_raise);
                WriteAll(client.fd, kAnswer);
            }
            drop(i);
        }
        // New connections are accepted after the client loop, so a client appended now has no slot
        // in this round's poll array.
        if (ready[0].revents) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0 && !PeerIsThisUser(fd)) {
                ::close(fd);
            } else if (fd >= 0) {
                // When eight clients are already held, the oldest one (index 0) is closed to make
                // room for the new one.
                if (clients.size() >= kMaxClients)
                    drop(0);
                clients.push_back({fd, std::string(),
                                   std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs)});
            }
        }
    }
}

bool AskRunningInstanceToRaise(const wxString& dataFolder)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!FillAddress(std::string(InstanceSocketPath(dataFolder).utf8_str()), address, length))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Each step runs only if the one before it succeeded; with no server listening, connect fails
    // and false comes back at once.
    const bool asked = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                       PeerIsThisUser(fd) && WriteAll(fd, kRequest) && ReadLine(fd, kAnswer, kAnswerTimeoutMs);
    ::close(fd);
    return asked;
}
