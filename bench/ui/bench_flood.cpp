// Floods of chat lines into one conversation of the real main window,
// under an X display
// (xvfb-run -a build/bench/bench_flood [lines] [fonts] [emoticons] [words]):
// `lines` received lines of 200 bytes (default 20,000), `fonts` lines each
// naming another font (default 3,000), `emoticons` lines of 400 emoticon
// shortcuts each (default 6,000), and `words` lines of one long unbroken
// word and as many right-to-left lines with combining marks (default
// 2,000 each) arrive at the account page as the engine hands them over
// (message events, at most 1,000 waiting at a time, as the connection's
// back-pressure allows). Meanwhile the "File" menu of the menu bar is
// clicked with real X input every 100 ms and the time until it opens is
// taken. Prints, for each flood: the longest and the median time a menu
// click took to open (goal: at most 250 ms for plain lines and fonts, 1 s
// for the others), the time from the last line handed over to the last
// line shown, and the resident memory before and after (goal: growth at
// most 50 MB, 60 MB with emoticons). Fails (exit 1) when the last line is
// not shown or a menu click did not open the menu.
// WRENLIX_BENCH_NO_MENU=1 leaves the menu alone.
#include "app/App.h"
#include "engine/IncomingText.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "ui/conversations/EmoticonLogic.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerPanel.h"

#include "UiBenchSupport.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(App);

namespace {

using uibench::Clock;
using uibench::Milliseconds;

// How long a flood may take to be shown before the run counts as failed.
constexpr int kWaitMilliseconds = 300000;

struct Result
{
    double lastShownAfter = 0;
    long before = 0;
    long after = 0;
    bool shown = false;
    bool menusOpened = false;
};

using LineText = std::function<wxString(int)>;

// Hands `count` lines to the page as the engine would, at most 1,000
// waiting at a time, clicking the menu meanwhile.
Result Flood(MainFrame& frame, MessengerPanel& page, const std::shared_ptr<MsnSession>& session, int count,
             const LineText& lineText, bool fontPerLine, const char* what, const char* menuGoal)
{
    Result result;
    result.before = uibench::ResidentKilobytes();
    int queued = 0;
    int handled = 0;
    auto counter = [&](MsnEvent& event) {
        event.Skip();
        ++handled;
    };
    page.Bind(EVT_MSN_MESSAGE_RECEIVED, counter);
    uibench::MenuProbe menu(frame);
    menu.Start();

    // The lines, as the switchboard connection would hand them over.
    Clock::time_point lastQueued;
    wxTimer feed;
    feed.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        while (queued < count && queued - handled < 1000) {
            auto text = std::make_shared<IncomingText>();
            text->session = session;
            text->sender = session->GetParticipants().empty() ? wxString("bob@example.com") : session->GetParticipants().front();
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
    // The last entry is the last line, laid out and shown.
    auto lastShown = [&] {
        SessionPanel* tab = notebook.FindTab(session.get());
        if (handled != count || !tab || tab->GetViewer()->GetPresenter().FramePending())
            return false;
        const TranscriptModel& model = tab->GetViewer()->GetPresenter().GetModel();
        const TranscriptEntry& entry = model.At(model.Size() - 1);
        return model.FirstUnlaid() == model.Size() && entry.GetCopyText(0, entry.GetLength()).EndsWith(last);
    };
    result.shown = uibench::RunUntil(lastShown, kWaitMilliseconds);
    if (!result.shown) {
        SessionPanel* tab = notebook.FindTab(session.get());
        std::fprintf(stderr, "not shown: %d handed over, %d handled, %s, %zu entries\n", queued, handled,
                     tab && tab->GetViewer()->GetPresenter().FramePending() ? "frame pending" : "no frame pending",
                     tab ? tab->GetViewer()->GetPresenter().GetModel().Size() : 0);
    }
    result.lastShownAfter = Milliseconds(Clock::now() - lastQueued);
    feed.Stop();
    menu.Stop();
    result.menusOpened = menu.AllOpened();
    page.Unbind(EVT_MSN_MESSAGE_RECEIVED, counter);
    result.after = uibench::ResidentKilobytes();

    std::printf("%d %s:\n", count, what);
    menu.Print(menuGoal);
    std::printf("  last line shown %.1f ms after it was handed over\n", result.lastShownAfter);
    std::printf("  resident memory before %ld KB, after %ld KB: %+.1f MB\n", result.before, result.after,
                (result.after - result.before) / 1024.0);
    std::printf("  last line shown: %s\n", result.shown ? "yes" : "NO");
    std::fflush(stdout);
    return result;
}

// 400 emoticon shortcuts, each emoticon's first in turn, between spaces.
wxString EmoticonLine(int i)
{
    wxString line = wxString::Format("emoticon line %d", i);
    const auto& table = Emoticons();
    for (size_t k = 0; k < 400; ++k)
        line << " " << table[(static_cast<size_t>(i) + k) % table.size()].shortcuts.front();
    return line;
}

// One word of 1,500 letters.
wxString LongWordLine(int i)
{
    wxString word;
    for (int k = 0; k < 1500; ++k)
        word << static_cast<wxChar>('a' + (i + k) % 26);
    return wxString::Format("word line %d ", i) + word;
}

// Arabic words with their vowel marks, and Hebrew with its points.
wxString RightToLeftLine(int i)
{
    const wxString arabic = wxString::FromUTF8("\xd9\x85\xd9\x8e\xd8\xb1\xd9\x92\xd8\xad\xd9\x8e\xd8\xa8\xd9\x8b\xd8\xa7");
    const wxString hebrew = wxString::FromUTF8("\xd7\xa9\xd6\xb8\xd7\x81\xd7\x9c\xd7\x95\xd6\xb9\xd7\x9d");
    wxString line = wxString::Format("%d ", i);
    for (int k = 0; k < 60; ++k)
        line << (k % 3 == 2 ? hebrew : arabic) << (k % 7 == 6 ? " " : wxString());
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::max(50, std::atoi(argv[1])) : 20000;
    const int fonts = argc > 2 ? std::max(50, std::atoi(argv[2])) : 3000;
    const int emoticons = argc > 3 ? std::max(10, std::atoi(argv[3])) : 6000;
    const int words = argc > 4 ? std::max(10, std::atoi(argv[4])) : 2000;
    const std::string home = uibench::StartInPrivateHome(argv);
    if (home.empty())
        return 2;
    MainFrame* frame = uibench::ShowMainWindow();
    if (!frame)
        return 1;
    MessengerPanel& page = *frame->GetCurrentPanel();
    auto session = page.GetEngine().GetSessions().GetOrCreate("bob@example.com");

    const std::string filler(160, 'x');
    int first = 0;
    auto numbered = [&](int from) {
        return [from, &filler](int i) { return wxString::Format("flood line %d ", from + i) + wxString(filler); };
    };
    std::vector<Result> results;
    results.push_back(Flood(*frame, page, session, lines, numbered(first), false, "lines of 200 bytes",
                            "at most 250 ms"));
    first += lines;
    results.push_back(Flood(*frame, page, session, fonts, numbered(first), true, "lines each naming another font",
                            "at most 250 ms"));
    // The others each into a conversation of its own, from an empty transcript.
    auto fresh = [&](const char* address) { return page.GetEngine().GetSessions().GetOrCreate(address); };
    results.push_back(Flood(*frame, page, fresh("carol@example.com"), emoticons, &EmoticonLine, false,
                            "lines of 400 emoticon shortcuts", "at most 1 s"));
    results.push_back(Flood(*frame, page, fresh("dave@example.com"), words, &LongWordLine, false, "lines of one long word",
                            "at most 1 s"));
    results.push_back(Flood(*frame, page, fresh("erin@example.com"), words, &RightToLeftLine, false,
                            "right-to-left lines with combining marks", "at most 1 s"));
    // Every line shown, and every menu click opened the menu.
    bool correct = true;
    for (const Result& result : results)
        correct = correct && result.shown && result.menusOpened;

    frame->Destroy();
    uibench::RunUntil([] { return false; }, 200);
    wxEntryCleanup();
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    return correct ? 0 : 1;
}
