/*
 * Runs a thread that waits with poll on standard input and on the read end of a wake pipe, splits
 * what it reads into lines and posts each line, each overlong notice and the end of input to the
 * target with CallAfter. Start makes the pipe before starting the thread; Stop writes one byte to
 * the pipe to wake the poll, joins the thread, then closes both ends, and the destructor calls
 * Stop.
 */
#include "cli/StdinReader.h"

#include <cerrno>
#include <string>

#include <poll.h>
#include <unistd.h>

#include <wx/event.h>

StdinReader::StdinReader(wxEvtHandler* target, Callbacks callbacks)
    : m_target(target), m_callbacks(std::move(callbacks))
{
}

StdinReader::~StdinReader()
{
    Stop();
}

bool StdinReader::Start()
{
    if (pipe(m_wakePipe) != 0)
        return false;
    // The pipe exists before the thread starts because Run polls its read end.
    m_thread = std::thread([this] { Run(); });
    return true;
}

void StdinReader::Stop()
{
    if (m_thread.joinable()) {
        // The wake byte goes out before join; without it the thread could stay blocked in poll and
        // join would never return.
        const char wake = 1;
        (void)!write(m_wakePipe[1], &wake, 1);
        m_thread.join();
    }
    // Runs even when no thread was started, closing a pipe Start made; resetting to -1 makes a
    // second Stop do nothing.
    for (int& fd : m_wakePipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void StdinReader::Run()
{
    std::string pending;
    bool discarding = false;
    char buffer[4096];
    // One trailing CR is dropped so CRLF input gives the same line as LF input; the callback is
    // copied into each posted closure.
    auto deliver = [this](std::string bytes) {
        if (!bytes.empty() && bytes.back() == '\r')
            bytes.pop_back();
        const wxString line = wxString::FromUTF8(bytes.data(), bytes.size());
        auto callback = m_callbacks.line;
        m_target->CallAfter([callback, line] { callback(line); });
    };
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            auto end = m_callbacks.end;
            m_target->CallAfter([end] { end(); });
            return;
        }
        // The wake pipe is checked before standard input, so a stop wins even with input waiting,
        // and no end callback is posted.
        if (fds[1].revents)
            return; // stopped: nothing more is delivered
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // A last line without a newline is still delivered at end of input.
            if (!pending.empty() && !discarding)
                deliver(pending);
            auto end = m_callbacks.end;
            m_target->CallAfter([end] { end(); });
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                if (!discarding)
                    deliver(pending);
                pending.clear();
                discarding = false;
            } else if (!discarding) {
                pending += c;
                // Past kMaxLineBytes the rest of the line is dropped up to the next newline, and
                // overlong is posted once for that line.
                if (pending.size() > kMaxLineBytes) {
                    pending.clear();
                    discarding = true;
                    auto overlong = m_callbacks.overlong;
                    m_target->CallAfter([overlong] { overlong(); });
                }
            }
        }
    }
}
