#pragma once
// Reads command lines from standard input on its own thread and hands each
// one to the main thread with CallAfter, in order; the end of input is
// handed over the same way. Stop() wakes the thread even while it waits
// for input, and joins it.
#include <functional>
#include <thread>

#include <wx/string.h>

class wxEvtHandler;

class StdinReader
{
public:
    // Lines longer than this are refused (reported as an over-long line)
    // instead of being buffered without bound.
    static constexpr size_t kMaxLineBytes = 64 * 1024;

    struct Callbacks
    {
        std::function<void(const wxString& line)> line;
        std::function<void()> overlong;
        std::function<void()> end;
    };

    // `target` must outlive the reader; the callbacks run on its thread.
    StdinReader(wxEvtHandler* target, Callbacks callbacks);
    ~StdinReader();

    StdinReader(const StdinReader&) = delete;
    StdinReader& operator=(const StdinReader&) = delete;

    // Thread: main.
    bool Start();
    void Stop();

private:
    void Run();

    wxEvtHandler* m_target;
    Callbacks m_callbacks;
    std::thread m_thread;
    int m_wakePipe[2] = {-1, -1};
};
