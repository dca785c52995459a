/*
 * Implements the test-side server: the constructor opens a nonblocking loopback listener on a port
 * the system picks, and Accept makes each new connection the current one. Incoming bytes collect
 * in m_buffer. FillUntil appends whatever recv returns, TakeLine cuts one CR LF line from the
 * front, and Read splits that line into words and, for MSG, also takes the payload whose byte
 * count is the last word. Every wait runs through PumpUntil with a timeout. Send keeps writing
 * until all bytes are out.
 */
#include "ScriptedSwitchboard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "support/EventPump.h"

namespace testsupport {

ScriptedSwitchboard::ScriptedSwitchboard()
{
    // Nonblocking, so accept and recv inside the PumpUntil predicates return at once instead of
    // stalling the pump.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads it back into m_port.
    address.sin_port = 0;
    ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listenFd, 8);
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

ScriptedSwitchboard::~ScriptedSwitchboard()
{
    for (int fd : m_clients)
        ::close(fd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool ScriptedSwitchboard::Accept(int timeoutMs)
{
    int fd = -1;
    const bool accepted = PumpUntil(
        [&] {
            // Returns -1 while no client is queued; PumpUntil retries until one arrives or the
            // timeout ends.
            fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            return fd >= 0;
        },
        timeoutMs);
    if (!accepted)
        return false;
    m_clients.push_back(fd);
    // The earlier client stays in m_clients and is closed only by the destructor.
    m_client = fd;
    // Clearing the buffer and closed flag keeps leftovers of the previous client out of the new
    // one's reads.
    m_buffer.clear();
    m_closed = false;
    return true;
}

bool ScriptedSwitchboard::FillUntil(size_t wanted, int timeoutMs)
{
    return PumpUntil(
        [&] {
            if (m_buffer.size() >= wanted)
                return true;
            // Ends the wait early on a closed peer, or before any Accept, instead of waiting out
            // the timeout; the check after PumpUntil still returns false.
            if (m_closed || m_client < 0)
                return true;
            char chunk[4096];
            // One recv per predicate call, at most 4096 bytes; EAGAIN only means nothing has
            // arrived yet.
            const ssize_t n = ::recv(m_client, chunk, sizeof chunk, 0);
            if (n > 0)
                m_buffer.append(chunk, static_cast<size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                m_closed = true;
            return m_buffer.size() >= wanted;
        },
        timeoutMs)
        && m_buffer.size() >= wanted;
}

bool ScriptedSwitchboard::TakeLine(std::string& line, int timeoutMs)
{
    size_t end = std::string::npos;
    const bool found = PumpUntil(
        [&] {
            end = m_buffer.find("\r\n");
            if (end != std::string::npos)
                return true;
            // Asks for at least one more byte with a zero timeout, leaving the waiting to the
            // outer PumpUntil.
            FillUntil(m_buffer.size() + 1, 0);
            end = m_buffer.find("\r\n");
            return end != std::string::npos || m_closed;
        },
        timeoutMs);
    // On close without a full line, the partial text stays in m_buffer.
    if (!found || end == std::string::npos)
        return false;
    line = m_buffer.substr(0, end);
    // The erase also drops the two CR LF bytes: "ACK 5\r\nMSG" yields "ACK 5" and leaves "MSG".
    m_buffer.erase(0, end + 2);
    return true;
}

bool ScriptedSwitchboard::Read(ScriptedLine& out, int timeoutMs)
{
    out = ScriptedLine();
    if (!TakeLine(out.line, timeoutMs))
        return false;
    std::istringstream words(out.line);
    for (std::string word; words >> word;)
        out.words.push_back(word);
    // A client MSG line looks like "MSG 3 N 42", so the last word is the payload length; here 42
    // bytes are taken after the line.
    if (!out.words.empty() && out.words[0] == "MSG" && out.words.size() >= 4) {
        const size_t length = std::strtoul(out.words.back().c_str(), nullptr, 10);
        // On timeout the line has already been consumed, and the caller gets false.
        if (!FillUntil(length, timeoutMs))
            return false;
        out.payload = m_buffer.substr(0, length);
        m_buffer.erase(0, length);
    }
    return true;
}

bool ScriptedSwitchboard::ReadCommand(const std::string& code, ScriptedLine& out, int timeoutMs)
{
    // Skipped lines are lost, and each Read gets the full timeout, so the total wait can exceed
    // timeoutMs.
    while (Read(out, timeoutMs))
        if (!out.words.empty() && out.words[0] == code)
            return true;
    return false;
}

bool ScriptedSwitchboard::ExpectSilence(int milliseconds)
{
    ScriptedLine line;
    // Any line counts as noise and is consumed, even one arriving just before the deadline.
    return !Read(line, milliseconds);
}

void ScriptedSwitchboard::Send(const std::string& text)
{
    if (m_client < 0)
        return;
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; on EAGAIN the loop retries at
        // once without pumping.
        const ssize_t n = ::send(m_client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
    }
}

void ScriptedSwitchboard::SendMessage(const std::string& sender, const std::string& payload)
{
    // The length is the payload's byte count: a 5-byte payload gives "MSG a Name 5\r\n" followed
    // by those 5 bytes.
    Send("MSG " + sender + " Name " + std::to_string(payload.size()) + "\r\n" + payload);
}

void ScriptedSwitchboard::CloseClient()
{
    if (m_client < 0)
        return;
    ::shutdown(m_client, SHUT_RDWR);
    m_closed = true;
}

std::string ChatPayload(const std::string& text, const std::string& format)
{
    // The headers end with a blank line, and the text follows with no terminator.
    return "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nX-MMS-IM-Format: " + format
        + "\r\n\r\n" + text;
}

std::string TypingPayload(const std::string& address)
{
    return "MIME-Version: 1.0\r\nContent-Type: text/x-msmsgscontrol\r\nTypingUser: " + address + "\r\n\r\n\r\n";
}

} // namespace testsupport
