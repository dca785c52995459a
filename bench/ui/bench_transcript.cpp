// How the conversation transcript copes with a long conversation: appends
// messages to a real SessionPanel in a shown window and prints the time of
// one entry (AppendMessage and the frame that lays it out) around the
// 100th, the 10,000th and the last entry (the median of the 21 appends
// centred on each), the time to paint the window there, the memory the
// transcript took with its limit applied (per kept entry), and the time to
// switch to the tab holding the full scrollback, and the time a width
// change takes until the window is painted again. Goals: the last entry
// costs at most twice the 100th and under 1 ms; memory per short entry
// well under 1 KB. Fails (exit 1) when the transcript does not hold the
// newest lines in order after its note about older ones. Needs a display:
// run it under xvfb-run.
//
//   xvfb-run -a build/bench/bench_transcript [entries]   (default 100,000)
#include "engine/MsnMessenger.h"
#include "engine/MsnSessionList.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"

#include "UiBenchSupport.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::max(200, std::atoi(argv[1])) : 100000;
    wxApp::SetInstance(new wxApp);
    // The toolkit sees no arguments of ours.
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    int result = 1;
    {
        MsnMessenger engine;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
        auto* notebook = new SessionNotebook(frame, engine);
        auto* tab = new SessionPanel(notebook, engine, engine.GetSessions().GetOrCreate("bob@example.com"));
        notebook->AddPage(tab, "Bob", true);
        frame->Show();
        wxTheApp->Yield();

        const wxFont font(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
        const wxColour colours[] = {*wxBLACK, wxColour(0, 0, 160)};
        const wxString senders[] = {"alice@example.com", "bob@example.com"};
        // The figures are taken around entry 100 and entry `entries`, each
        // the middle of 21 appends: 10 more follow the last measured one.
        const int total = entries + 10;
        std::vector<double> times(static_cast<size_t>(total) + 1);
        // Painting the shown window, timed right after the appends around
        // each measuring point (the transcript scrolled to its end).
        auto paint = [&] {
            const auto start = std::chrono::steady_clock::now();
            frame->Refresh();
            frame->Update();
            wxTheApp->Yield();
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        double paintEarly = 0, paintMiddle = 0, paintLate = 0;
        const long before = uibench::ResidentKilobytes();
        for (int i = 1; i <= total; ++i) {
            const wxString text = wxString::Format("message number %d, a line of ordinary chat text to show", i);
            const auto start = std::chrono::steady_clock::now();
            tab->AppendMessage(senders[i % 2], text, font, colours[i % 2]);
            tab->GetViewer()->ShowPending();
            const auto end = std::chrono::steady_clock::now();
            times[static_cast<size_t>(i)] = std::chrono::duration<double, std::milli>(end - start).count();
            if (i == 110)
                paintEarly = paint();
            else if (i == 10010 && total > 10010)
                paintMiddle = paint();
            else if (i == total)
                paintLate = paint();
            // Paint now and then, as a person watching would make it.
            else if (i % 100 == 0)
                wxTheApp->Yield();
        }
        wxTheApp->Yield();
        const long after = uibench::ResidentKilobytes();

        // The newest lines are there, once and in order, after the note
        // about the older ones when some left.
        const std::string shown = tab->GetViewer()->GetValue().ToStdString();
        const size_t kept = tab->GetViewer()->GetPresenter().GetModel().Size();
        const int firstKept = total - static_cast<int>(kept) + 1;
        bool inOrder = firstKept == 1 || shown.rfind("Older lines", 0) == 0;
        size_t at = 0;
        for (int i = firstKept; i <= total && inOrder; ++i) {
            const std::string line = "message number " + std::to_string(i) + ",";
            at = shown.find(line, at);
            inOrder = at != std::string::npos;
        }
        inOrder = inOrder && shown.find("message number " + std::to_string(total + 1) + ",") == std::string::npos;
        if (firstKept > 1)
            inOrder = inOrder && shown.find("message number " + std::to_string(firstKept - 1) + ",") == std::string::npos;

        // Switching to the tab with the full scrollback from another one.
        auto* other = new SessionPanel(notebook, engine, engine.GetSessions().GetOrCreate("carol@example.com"));
        notebook->AddPage(other, "Carol", true);
        wxTheApp->Yield();
        const auto switchStart = std::chrono::steady_clock::now();
        notebook->SetSelection(0);
        frame->Update();
        wxTheApp->Yield();
        const double switchTime =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - switchStart).count();

        // A width change with the full scrollback: the window narrower,
        // then wider again, each until painted.
        auto resize = [&](int width) {
            const auto start = std::chrono::steady_clock::now();
            const int before = tab->GetViewer()->GetClientSize().GetWidth();
            frame->SetSize(wxSize(width, 600));
            // The window system answers the new size a moment later.
            while (tab->GetViewer()->GetClientSize().GetWidth() == before
                   && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
                wxTheApp->Yield();
            frame->Update();
            wxTheApp->Yield();
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        // The entries out of view follow a few milliseconds at a time;
        // the time until every one is laid out again, the window running.
        auto settle = [&] {
            const auto start = std::chrono::steady_clock::now();
            while (tab->GetViewer()->RelayoutPending())
                wxTheApp->Yield();
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        const double narrower = resize(640);
        const double narrowerRest = settle();
        const double wider = resize(800);
        const double widerRest = settle();

        auto around = [&](int middle) {
            std::vector<double> window;
            for (int i = middle - 10; i <= middle + 10; ++i)
                window.push_back(times[static_cast<size_t>(i)]);
            return Median(window);
        };
        std::printf("entries: %d\n", total);
        std::printf("append at 100th: %.3f ms (median of the 21 around it: %.3f ms)\n", times[100], around(100));
        std::printf("append at %dth: %.3f ms (median of the 21 around it: %.3f ms)\n", entries,
                    times[static_cast<size_t>(entries)], around(entries));
        if (total > 10010)
            std::printf("append at 10000th: median of the 21 around it: %.3f ms\n", around(10000));
        std::printf("ratio (medians, last / 100th): %.2f (goal: at most 2, and the last under 1 ms)\n",
                    around(entries) / std::max(1e-6, around(100)));
        std::printf("paint of the window: %.3f ms near the 100th, %.3f ms near the 10,000th, %.3f ms near the %dth\n",
                    paintEarly, paintMiddle, paintLate, entries);
        std::printf("memory of the transcript: %.1f MB for %zu kept entries, %.0f bytes each (resident before %ld KB, "
                    "after %ld KB; goal: well under 1 KB each)\n",
                    (after - before) / 1024.0, kept, (after - before) * 1024.0 / std::max<size_t>(1, kept), before,
                    after);
        std::printf("switch to the tab with the full scrollback: %.3f ms\n", switchTime);
        std::printf("width change with the full scrollback, until painted: %.3f ms narrower, %.3f ms wider; "
                    "the entries out of view laid out in the background within %.0f ms and %.0f ms\n",
                    narrower, wider, narrowerRest, widerRest);
        std::printf("every line in order: %s\n", inOrder ? "yes" : "NO");
        result = inOrder ? 0 : 1;
        frame->Destroy();
        wxTheApp->Yield();
    }
    wxEntryCleanup();
    return result;
}
