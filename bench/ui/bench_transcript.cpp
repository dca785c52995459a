// How the conversation transcript copes with a long conversation: appends
// messages to a real SessionPanel (the rich-text transcript of the
// program) in a shown window and prints the time of one AppendMessage at
// the 100th and at the 10,000th entry, and the memory the transcript took.
// Needs a display: run it under xvfb-run.
//
//   xvfb-run -a build/bench/bench_transcript [entries]
#include "engine/MsnMessenger.h"
#include "engine/MsnSessionList.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

long ResidentKilobytes()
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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::max(200, std::atoi(argv[1])) : 10000;
    wxApp::SetInstance(new wxApp);
    // The toolkit sees no arguments of ours.
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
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
        std::vector<double> times(static_cast<size_t>(entries) + 1);
        const long before = ResidentKilobytes();
        for (int i = 1; i <= entries; ++i) {
            const wxString text = wxString::Format("message number %d, a line of ordinary chat text to show", i);
            const auto start = std::chrono::steady_clock::now();
            tab->AppendMessage(senders[i % 2], text, font, colours[i % 2]);
            const auto end = std::chrono::steady_clock::now();
            times[static_cast<size_t>(i)] = std::chrono::duration<double, std::milli>(end - start).count();
            // Paint now and then, as a person watching would make it.
            if (i % 100 == 0)
                wxTheApp->Yield();
        }
        wxTheApp->Yield();
        const long after = ResidentKilobytes();

        auto around = [&](int at) {
            std::vector<double> window;
            for (int i = std::max(1, at - 10); i <= std::min(entries, at + 10); ++i)
                window.push_back(times[static_cast<size_t>(i)]);
            return Median(window);
        };
        std::printf("entries: %d\n", entries);
        std::printf("append at 100th: %.3f ms (median of 21 around it: %.3f ms)\n", times[100], around(100));
        std::printf("append at %dth: %.3f ms (median of 21 around it: %.3f ms)\n", entries,
                    times[static_cast<size_t>(entries)], around(entries));
        std::printf("ratio (medians): %.2f\n", around(entries) / std::max(1e-6, around(100)));
        std::printf("memory of the transcript: %.1f MB (resident before %ld KB, after %ld KB)\n",
                    (after - before) / 1024.0, before, after);
        frame->Destroy();
        wxTheApp->Yield();
    }
    wxEntryCleanup();
    return 0;
}
