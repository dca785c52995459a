/*
 * Runs a scripted TCP peer. Each builder method appends a Step closure to steps, and Start
 * launches Run on its own thread. Run accepts one client on the loopback listener and runs the
 * steps in order against a Peer that buffers received bytes. The first failing step appends a
 * numbered message to failures and ends the script, and done then tells Finish the run is over.
 * failures, captured and releaseFlag are shared with the test thread under mutex, while done,
 * accepted, stopping and connectionFd are atomics.
 */
#include "support/FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace testsupport {

namespace {

// Makes bytes readable in failure messages: printable ASCII stays as it is and anything else
// becomes \xNN, so a carriage return and line feed show as \x0d\x0a.
std::string Printable(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

// Waits up to the step timeout for readable data, then appends one recv of at most 4096 bytes to
// pending; a timeout, a poll error, a close (recv of 0) or a recv error each give false.
bool FakeServer::Peer::Fill()
{
    pollfd waitFor{fd, POLLIN, 0};
    const int ready = ::poll(&waitFor, 1, timeout);
    if (ready <= 0)
        return false;
    char chunk[4096];
    const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
    if (count <= 0)
        return false;
    pending.append(chunk, static_cast<size_t>(count));
    return true;
}

// Serves lines from pending first and calls Fill only when no newline is buffered, so bytes after
// the line stay for the next step; the timeout applies to each Fill, not to the whole line.
bool FakeServer::Peer::ReadLine(std::string& line)
{
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pending.erase(0, end + 1);
            return true;
        }
        if (!Fill())
            return false;
    }
}

bool FakeServer::Peer::ReadExactly(size_t count, std::string& bytes)
{
    while (pending.size() < count) {
        if (!Fill())
            return false;
    }
    bytes = pending.substr(0, count);
    pending.erase(0, count);
    return true;
}

// Unlike the other reads, this uses one deadline for the whole wait. Data that still arrives is
// kept in pending, only a recv of 0 or an error counts as closed, and running out of time gives
// false.
bool FakeServer::Peer::WaitForClose()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        pollfd waitFor{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || ::poll(&waitFor, 1, static_cast<int>(left)) <= 0)
            return false;
        char chunk[4096];
        const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
        if (count <= 0)
            return true;
        pending.append(chunk, static_cast<size_t>(count));
    }
}

// Loops because send may take only part of the buffer; MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of a SIGPIPE.
bool FakeServer::Peer::Write(const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

void FakeServer::Peer::Close()
{
    ::shutdown(fd, SHUT_RDWR);
}

// Binding to port 0 lets the system pick a free port, which getsockname reads back; if bind or
// listen fails, port stays 0.
FakeServer::FakeServer(int stepTimeoutMs)
    : stepTimeout(stepTimeoutMs)
{
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::listen(listenFd, 8) == 0) {
        socklen_t length = sizeof address;
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
}

// Sets stopping and releases any waiting WaitForRelease step, then shuts down both sockets so a
// blocking poll or recv in Run returns before the join. The descriptors are closed only after the
// join.
FakeServer::~FakeServer()
{
    stopping = true;
    Release();
    const int fd = connectionFd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    ::shutdown(listenFd, SHUT_RDWR);
    if (thread.joinable())
        thread.join();
    if (connectionFd.load() >= 0)
        ::close(connectionFd.load());
    ::close(listenFd);
}

FakeServer& FakeServer::Send(const std::string& bytes)
{
    return Custom([bytes](Peer& peer, std::string& failure) {
        if (peer.Write(bytes))
            return true;
        failure = "could not send " + Printable(bytes);
        return false;
    });
}

FakeServer& FakeServer::ExpectLine(const std::string& expected)
{
    return Custom([expected](Peer& peer, std::string& failure) {
        std::string line;
        if (!peer.ReadLine(line)) {
            failure = "no line, expected \"" + Printable(expected) + "\"";
            return false;
        }
        if (line != expected) {
            failure = "got \"" + Printable(line) + "\", expected \"" + Printable(expected) + "\"";
            return false;
        }
        return true;
    });
}

FakeServer& FakeServer::ExpectLinePrefix(const std::string& prefix)
{
    return Custom([prefix](Peer& peer, std::string& failure) {
        std::string line;
        if (!peer.ReadLine(line) || line.compare(0, prefix.size(), prefix) != 0) {
            failure = "got \"" + Printable(line) + "\", expected a line starting \"" + Printable(prefix) + "\"";
            return false;
        }
        return true;
    });
}

FakeServer& FakeServer::ExpectBytes(size_t count, const std::string& expected)
{
    return Custom([count, expected](Peer& peer, std::string& failure) {
        std::string bytes;
        if (!peer.ReadExactly(count, bytes)) {
            failure = "fewer than " + std::to_string(count) + " bytes arrived";
            return false;
        }
        if (!expected.empty() && bytes != expected) {
            failure = "got bytes \"" + Printable(bytes) + "\", expected \"" + Printable(expected) + "\"";
            return false;
        }
        return true;
    });
}

// Captured lines are added under the mutex because GetCaptured reads them from the test thread
// while Run may still be going.
FakeServer& FakeServer::CaptureLine()
{
    return Custom([this](Peer& peer, std::string& failure) {
        std::string line;
        if (!peer.ReadLine(line)) {
            failure = "no line to capture";
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex);
        captured.push_back(line);
        return true;
    });
}

FakeServer& FakeServer::Pause(int milliseconds)
{
    return Custom([milliseconds](Peer&, std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return true;
    });
}

// Resets the flag after waking, so a later WaitForRelease step needs another Release. A Release
// made before the step is reached stays set until then. Returns false, ending the script, when the
// wake came from the destructor.
FakeServer& FakeServer::WaitForRelease()
{
    return Custom([this](Peer&, std::string&) {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [this] { return releaseFlag; });
        releaseFlag = false;
        return !stopping.load();
    });
}

FakeServer& FakeServer::WaitForClose()
{
    return Custom([](Peer& peer, std::string& failure) {
        if (peer.WaitForClose())
            return true;
        failure = "the client did not close the connection";
        return false;
    });
}

FakeServer& FakeServer::CloseConnection()
{
    return Custom([](Peer& peer, std::string&) {
        peer.Close();
        return true;
    });
}

// Run reads steps on its own thread without locking, so every step is added before Start.
FakeServer& FakeServer::Custom(Step step)
{
    steps.push_back(std::move(step));
    return *this;
}

void FakeServer::Start()
{
    thread = std::thread([this] { Run(); });
}

void FakeServer::Release()
{
    std::lock_guard<std::mutex> lock(mutex);
    releaseFlag = true;
    released.notify_all();
}

// Polls for a client in 50 ms slices so the destructor's stopping flag is seen, and gives up after
// one step timeout with "no client connected".
void FakeServer::Run()
{
    int fd = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stepTimeout);
    while (!stopping && std::chrono::steady_clock::now() < deadline) {
        pollfd waitFor{listenFd, POLLIN, 0};
        if (::poll(&waitFor, 1, 50) > 0) {
            fd = ::accept(listenFd, nullptr, nullptr);
            break;
        }
    }
    if (fd < 0) {
        std::lock_guard<std::mutex> lock(mutex);
        failures += "no client connected\n";
        done = true;
        return;
    }
    connectionFd = fd;
    accepted = true;
    Peer peer(fd, stepTimeout);
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string failure;
        if (!steps[i](peer, failure)) {
            std::lock_guard<std::mutex> lock(mutex);
            // Step numbers start at 1: a failure in the script's third step reads "step 3: ...".
            failures += "step " + std::to_string(i + 1) + ": " + failure + "\n";
            break;
        }
    }
    done = true;
}

// Polls done every 5 ms. The result is false when the script is still running at timeoutMs or when
// any step, including the accept, recorded a failure.
bool FakeServer::Finish(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard<std::mutex> lock(mutex);
    return done && failures.empty();
}

std::string FakeServer::Failures() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return failures;
}

std::vector<std::string> FakeServer::GetCaptured() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return captured;
}

} // namespace testsupport
