// A flood of chat lines into one conversation of the real main window,
// under an X display (xvfb-run -a build/bench/bench_flood [lines] [fonts]):
// `lines` received lines of 200 bytes (default 20,000), then `fonts` lines
// each naming another font (default 3,000), arrive at the account page as
// the engine hands them over (message events, at most 1,000 waiting at a
// time, as the connection's back-pressure allows). Meanwhile the "File"
// menu of the menu bar is clicked with real X input every 100 ms and the
// time until it opens is taken. Prints, for each flood: the longest and the
// median time a menu click took to open (goal: at most 250 ms), the time
// from the last line handed over to the last line shown, and the resident
// memory before and after (goal: growth at most 50 MB). Fails (exit 1) when
// the last line is not shown or a menu click did not open the menu.
// WRENLIX_BENCH_NO_MENU=1 leaves the menu alone.
#include "app/App.h"
#include "engine/IncomingText.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerPanel.h"

#include "UiBenchSupport.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(App);

namespace {

using Clock = std::chrono::steady_clock;

// How long a flood may take to be shown before the run counts as failed.
constexpr int kWaitMilliseconds = 120000;

// Real X input through the X test extension, sent without waiting: the
// toolkit's simulator waits for each event by running the event loop
// itself, inside whatever handler sends it, which under a flood never
// returns in time and re-enters the menu's own handling.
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
        using Display = void* (*)();
        auto display = reinterpret_cast<Display>(dlsym(RTLD_DEFAULT, "gdk_x11_get_default_xdisplay"));
        m_display = display ? display() : nullptr;
    }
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
};

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the real event loop until `done` or the time is up.
bool RunUntil(const std::function<bool()>& done, int timeoutMs)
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

struct Result
{
    std::vector<double> menuOpens;
    int menuClicks = 0;
    double lastShownAfter = 0;
    long before = 0;
    long after = 0;
    bool shown = false;
};

// Hands `count` lines to the page as the engine would, at most 1,000
// waiting at a time, clicking the menu meanwhile.
Result Flood(MainFrame& frame, MessengerPanel& page, const std::shared_ptr<MsnSession>& session, int count,
             bool fontPerLine, int first)
{
    Result result;
    result.before = uibench::ResidentKilobytes();
    const std::string filler(160, 'x');
    int queued = 0;
    int handled = 0;
    auto counter = [&](MsnEvent& event) {
        event.Skip();
        ++handled;
    };
    page.Bind(EVT_MSN_MESSAGE_RECEIVED, counter);
    auto lineText = [&](int i) { return wxString::Format("flood line %d ", first + i) + wxString(filler); };

    // The menu: a real click on "File", timed until it opens; Escape
    // closes it again a moment later.
    static XInput input;
    Clock::time_point clicked;
    bool waitingForMenu = false;
    wxTimer escape;
    escape.Bind(wxEVT_TIMER, [](wxTimerEvent&) { input.Escape(); });
    auto opened = [&](wxMenuEvent& event) {
        event.Skip();
        if (waitingForMenu) {
            result.menuOpens.push_back(Milliseconds(Clock::now() - clicked));
            waitingForMenu = false;
            escape.StartOnce(10);
        }
    };
    frame.Bind(wxEVT_MENU_OPEN, opened);
    const wxPoint file = frame.GetScreenPosition() + wxPoint(18, 12);
    wxTimer menuTimer;
    auto click = [&] {
        if (waitingForMenu || escape.IsRunning())
            return;
        clicked = Clock::now();
        waitingForMenu = true;
        ++result.menuClicks;
        input.Click(file);
    };
    menuTimer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { click(); });
    if (!std::getenv("WRENLIX_BENCH_NO_MENU") && input.Ok())
        menuTimer.Start(100);

    // The lines, as the switchboard connection would hand them over.
    Clock::time_point lastQueued;
    wxTimer feed;
    feed.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        while (queued < count && queued - handled < 1000) {
            auto text = std::make_shared<IncomingText>();
            text->session = session;
            text->sender = "bob@example.com";
            text->text = lineText(queued);
            text->style.fontName = fontPerLine ? wxString::Format("Peer Font %d", queued) : wxString("Sans");
            MsnEvent event(EVT_MSN_MESSAGE_RECEIVED);
            event.SetSession(session);
            event.SetText(text);
            page.GetEventHandler()->QueueEvent(event.Clone());
            ++queued;
        }
        if (queued == count && lastQueued == Clock::time_point())
            lastQueued = Clock::now();
    });
    feed.Start(1);

    SessionNotebook& notebook = *page.GetConversationNotebook();
    const wxString last = lineText(count - 1);
    result.shown = RunUntil(
        [&] {
            SessionPanel* tab = notebook.FindTab(session.get());
            return handled == count && tab && !tab->GetViewer()->GetPresenter().FramePending()
                   && tab->GetViewer()->GetValue().EndsWith(last);
        },
        kWaitMilliseconds);
    if (!result.shown) {
        SessionPanel* tab = notebook.FindTab(session.get());
        std::fprintf(stderr, "not shown: %d handed over, %d handled, %s, %zu entries\n", queued, handled,
                     tab && tab->GetViewer()->GetPresenter().FramePending() ? "frame pending" : "no frame pending",
                     tab ? tab->GetViewer()->GetPresenter().GetModel().Size() : 0);
    }
    result.lastShownAfter = Milliseconds(Clock::now() - lastQueued);
    feed.Stop();
    menuTimer.Stop();
    RunUntil([&] { return !waitingForMenu; }, 5000);
    frame.Unbind(wxEVT_MENU_OPEN, opened);
    page.Unbind(EVT_MSN_MESSAGE_RECEIVED, counter);
    result.after = uibench::ResidentKilobytes();
    return result;
}

void Report(const char* what, const Result& result)
{
    std::vector<double> opens = result.menuOpens;
    std::sort(opens.begin(), opens.end());
    std::printf("%s:\n", what);
    std::printf("  menu clicks %d, opened %zu; longest open %.1f ms, median %.1f ms (goal: at most 250 ms)\n",
                result.menuClicks, opens.size(), opens.empty() ? 0.0 : opens.back(),
                opens.empty() ? 0.0 : opens[opens.size() / 2]);
    std::printf("  last line shown %.1f ms after it was handed over\n", result.lastShownAfter);
    std::printf("  resident memory before %ld KB, after %ld KB: %+.1f MB (goal: at most +50 MB)\n", result.before,
                result.after, (result.after - result.before) / 1024.0);
    std::printf("  last line shown: %s\n", result.shown ? "yes" : "NO");
}

} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::max(50, std::atoi(argv[1])) : 20000;
    const int fonts = argc > 2 ? std::max(50, std::atoi(argv[2])) : 3000;
    const std::string home = uibench::StartInPrivateHome(argv);
    if (home.empty())
        return 2;
    if (!wxTheApp->CallOnInit())
        return 1;
    MainFrame* frame = static_cast<App&>(*wxTheApp).GetMainFrame();
    if (!frame)
        return 1;
    frame->SetSize(0, 0, 900, 700);
    frame->Show();
    frame->Raise();
    RunUntil([] { return false; }, 300);
    MessengerPanel& page = *frame->GetCurrentPanel();
    auto session = page.GetEngine().GetSessions().GetOrCreate("bob@example.com");

    const Result plain = Flood(*frame, page, session, lines, false, 0);
    Report("lines of 200 bytes", plain);
    const Result named = Flood(*frame, page, session, fonts, true, lines);
    Report("lines each naming another font", named);
    // Every line shown, and every menu click opened the menu.
    auto held = [](const Result& result) {
        return result.shown && result.menuOpens.size() == static_cast<size_t>(result.menuClicks);
    };
    const bool correct = held(plain) && held(named);

    frame->Destroy();
    RunUntil([] { return false; }, 200);
    wxEntryCleanup();
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    return correct ? 0 : 1;
}
