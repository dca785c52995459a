#pragma once
// What the window benchmarks share: the process's resident memory, a
// toolkit started in a throw-away home folder, the real event loop run
// until a condition holds, and menu clicks with real X input, timed until
// the menu opens.
#include "app/App.h"
#include "ui/mainwindow/MainFrame.h"

#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace uibench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Resident memory of this process, in KB.
inline long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Points HOME and the data folders at a fresh folder and starts the
// toolkit (which sees none of the benchmark's arguments). Returns the
// folder, empty when there is no display.
inline std::string StartInPrivateHome(char** argv)
{
    std::string home = "/tmp/wrenlix-bench-XXXXXX";
    if (!::mkdtemp(home.data()))
        return std::string();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    int argc = 1;
    if (!std::getenv("DISPLAY") || !wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "needs an X display (xvfb-run -a %s)\n", argv[0]);
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
        return std::string();
    }
    return home;
}

// Runs the real event loop until `done` or the time is up.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    wxGUIEventLoop loop;
    wxTimer check;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool held = done();
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        held = done();
        if (held || Clock::now() > end)
            loop.Exit();
    });
    if (!held) {
        check.Start(5);
        loop.Run();
    }
    return held;
}

// Real X input through the X test extension, on a display connection of
// its own, so another thread can act as a person does: whatever the GUI
// thread is busy with.
class XInput
{
public:
    XInput()
    {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (!x11 || !xtst)
            return;
        m_motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
        m_button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
        m_key = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeKeyEvent"));
        m_keycode = reinterpret_cast<Keycode>(dlsym(x11, "XKeysymToKeycode"));
        m_flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
        m_close = reinterpret_cast<Flush>(dlsym(x11, "XCloseDisplay"));
        using Open = void* (*)(const char*);
        auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
        m_display = open ? open(nullptr) : nullptr;
    }
    ~XInput()
    {
        if (m_display && m_close)
            m_close(m_display);
    }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    bool Ok() const { return m_display && m_motion && m_button && m_key && m_keycode && m_flush; }
    void Click(const wxPoint& at)
    {
        m_motion(m_display, -1, at.x, at.y, 0);
        m_button(m_display, 1, 1, 0);
        m_button(m_display, 1, 0, 0);
        m_flush(m_display);
    }
    void Escape()
    {
        const unsigned code = m_keycode(m_display, 0xff1b); // XK_Escape
        m_key(m_display, code, 1, 0);
        m_key(m_display, code, 0, 0);
        m_flush(m_display);
    }

private:
    using Motion = int (*)(void*, int, int, int, unsigned long);
    using Button = int (*)(void*, unsigned, int, unsigned long);
    using Keycode = unsigned char (*)(void*, unsigned long);
    using Flush = int (*)(void*);
    void* m_display = nullptr;
    Motion m_motion = nullptr;
    Button m_button = nullptr;
    Button m_key = nullptr;
    Keycode m_keycode = nullptr;
    Flush m_flush = nullptr;
    Flush m_close = nullptr;
};

// A person clicking the "File" menu of the frame's menu bar every 100 ms
// (100 ms after the last one closed) while running, from a thread of its
// own with real X input, taking the time until the menu opens; Escape
// closes it again a moment later. WRENLIX_BENCH_NO_MENU=1 leaves the menu
// alone.
class MenuProbe
{
public:
    explicit MenuProbe(wxFrame& frame) : m_frame(frame), m_at(frame.GetScreenPosition() + wxPoint(18, 12))
    {
        m_frame.Bind(wxEVT_MENU_OPEN, &MenuProbe::OnOpened, this);
    }
    ~MenuProbe() { Stop(); }

    void Start()
    {
        if (std::getenv("WRENLIX_BENCH_NO_MENU"))
            return;
        m_person = std::thread([this] { Clicks(); });
    }
    // Stops clicking once an open menu closed.
    void Stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        m_stop = true;
        // The toolkit handles the last click while the person waits.
        RunUntil([this] { return m_done.load(); }, m_person.joinable() ? 10000 : 0);
        if (m_person.joinable())
            m_person.join();
        m_frame.Unbind(wxEVT_MENU_OPEN, &MenuProbe::OnOpened, this);
    }
    // Every click opened the menu.
    bool AllOpened() const { return m_opens.size() == static_cast<size_t>(m_clicks.load()); }
    // "menu clicks N, opened M; longest open X ms, median Y ms (goal: ...)".
    void Print(const char* goal) const
    {
        std::vector<double> opens = m_opens;
        std::sort(opens.begin(), opens.end());
        std::printf("  menu clicks %d, opened %zu; longest open %.1f ms, median %.1f ms (goal: %s)\n",
                    m_clicks.load(), opens.size(), opens.empty() ? 0.0 : opens.back(),
                    opens.empty() ? 0.0 : opens[opens.size() / 2], goal);
    }

private:
    // The person: click, wait for the menu, Escape, pause.
    void Clicks()
    {
        XInput input;
        while (input.Ok() && !m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (m_stop)
                break;
            m_opened = false;
            m_clicked = Clock::now().time_since_epoch().count();
            ++m_clicks;
            input.Click(m_at);
            // Waits however long the menu takes, at most 5 s past the end.
            Clock::time_point stopped;
            while (!m_opened) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (m_stop && stopped == Clock::time_point())
                    stopped = Clock::now();
                if (m_stop && Clock::now() - stopped > std::chrono::seconds(5))
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            input.Escape();
        }
        m_done = true;
    }
    void OnOpened(wxMenuEvent& event)
    {
        event.Skip();
        if (m_opened || m_clicks.load() == static_cast<int>(m_opens.size()))
            return;
        const Clock::time_point clicked{Clock::duration(m_clicked.load())};
        m_opens.push_back(Milliseconds(Clock::now() - clicked));
        m_opened = true;
    }

    wxFrame& m_frame;
    const wxPoint m_at;
    std::thread m_person;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_opened{false};
    std::atomic<int> m_clicks{0};
    std::atomic<Clock::rep> m_clicked{0};
    bool m_stopped = false;
    // GUI thread only.
    std::vector<double> m_opens;
};

// Runs what is queued and the idle handlers, a few rounds.
inline void PumpPending()
{
    for (int i = 0; i < 20; ++i) {
        wxTheApp->ProcessPendingEvents();
        while (wxEventLoopBase::GetActive() && wxEventLoopBase::GetActive()->Pending())
            wxEventLoopBase::GetActive()->Dispatch();
        wxTheApp->ProcessIdle();
    }
}

// Starts the program (after StartInPrivateHome) and shows its main window
// at the top left, 900x700, in front and settled; null when it did not
// start.
inline MainFrame* ShowMainWindow()
{
    if (!wxTheApp->CallOnInit())
        return nullptr;
    MainFrame* frame = static_cast<App&>(*wxTheApp).GetMainFrame();
    if (!frame)
        return nullptr;
    frame->SetSize(0, 0, 900, 700);
    frame->Show();
    frame->Raise();
    RunUntil([] { return false; }, 300);
    return frame;
}

} // namespace uibench
