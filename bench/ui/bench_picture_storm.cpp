// A storm of display-picture announcements over a long contact list, in the
// real main window under an X display
// (xvfb-run -a build/bench/bench_picture_storm [contacts] [seconds]):
// `contacts` online contacts (default 2,000), all in one group, each
// announcing a new picture once a second for `seconds` seconds (default
// 10): an NLN line with the status and name unchanged and a new picture
// object, handed to the engine as the notification connection hands its
// lines over (queued on the owner thread, spread over the second, at most 1,000
// waiting as the connection's back-pressure allows).
// Meanwhile the "File" menu of the menu bar is clicked with real X input
// every 100 ms and the time until it opens is taken. Prints the cost of
// one line on the GUI thread (the engine's handling and the views'
// handling of what it posted, painting included), for a line announcing a
// new picture and for a line that changes nothing; the longest and median
// time a menu click took to open during the storm (goal: at most 1 s); and
// how long the GUI thread took to catch up once the storm ended. Fails
// (exit 1) when the group's label does not count every contact online or a
// menu click did not open the menu.
#include "app/App.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "ui/contacts/ContactPanel.h"
#include "ui/contacts/ContactTreeCtrl.h"
#include "ui/contacts/ContactTreeLogic.h"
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
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(App);

namespace {

using uibench::Clock;
using uibench::Milliseconds;

const wxString kGroup = "00000001-0000-0000-0000-000000000000";

wxString Address(int c)
{
    return wxString::Format("contact%05d@example.com", c);
}

wxString Name(int c)
{
    return wxString::Format("Contact %05d", c);
}

// The picture announced in the `round`th line of a contact.
std::optional<MsnObject> Picture(int c, int round)
{
    const std::vector<uint8_t> data = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                       static_cast<uint8_t>(round), static_cast<uint8_t>(round >> 8),
                                       static_cast<uint8_t>(round >> 16)};
    return MakePictureObject(Address(c), data, "0");
}

// One NLN line of a contact, as the notification connection delivers it.
void Deliver(NotificationHandler& engine, int c, const std::optional<MsnObject>& picture)
{
    engine.OnContactNameChanged(Address(c), Name(c));
    engine.OnContactStatusChanged(Address(c), "NLN");
    engine.OnContactPictureChanged(Address(c), picture);
}

// Milliseconds per line for one line of every contact, handled and shown.
double PerLine(NotificationHandler& engine, int contacts, int round, bool newPicture)
{
    const auto start = Clock::now();
    for (int c = 0; c < contacts; ++c)
        Deliver(engine, c, Picture(c, newPicture ? round : round - 1));
    uibench::PumpPending();
    return Milliseconds(Clock::now() - start) / contacts;
}

} // namespace

int main(int argc, char** argv)
{
    const int contacts = argc > 1 ? std::max(50, std::atoi(argv[1])) : 2000;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const std::string home = uibench::StartInPrivateHome(argv);
    if (home.empty())
        return 2;
    MainFrame* frame = uibench::ShowMainWindow();
    if (!frame)
        return 1;
    MessengerPanel& page = *frame->GetCurrentPanel();
    NotificationHandler& engine = page.GetEngine().GetNotificationHandler();

    // The list, as the server's lines give it, everybody online.
    engine.OnSignedIn("storm@example.com", "Storm", "127.0.0.1", 1863);
    uibench::PumpPending();
    engine.OnSyncReply("1", contacts, 1);
    engine.OnGroupListed(kGroup, "Friends");
    for (int c = 0; c < contacts; ++c) {
        ListedContact contact;
        contact.address = Address(c);
        contact.name = Name(c);
        contact.id = wxString::Format("c%05d-0000-0000-0000-000000000000", c);
        contact.lists = MsnContact::kForwardList | MsnContact::kAllowList;
        contact.groups = {kGroup};
        engine.OnContactListed(contact);
    }
    uibench::PumpPending();
    ContactTreeCtrl& tree = *page.GetContactPanel()->GetContactTree();
    tree.Expand(tree.FindGroupItem(kGroup));
    for (int c = 0; c < contacts; ++c)
        Deliver(engine, c, Picture(c, 0));
    uibench::PumpPending();

    // The cost of one line, each kind measured over a line of every contact.
    int round = 1;
    const double pictureLine = PerLine(engine, contacts, round++, true);
    const double sameLine = PerLine(engine, contacts, round++, false);

    // The storm in real time, with the menu clicked meanwhile.
    uibench::MenuProbe menu(*frame);
    menu.Start();
    // Lines are due as the clock says; at most 1,000 wait unhandled, as the
    // connection's back-pressure allows.
    int next = 0;
    int handled = 0;
    const int total = contacts * seconds;
    wxTimer storm;
    const auto stormStart = Clock::now();
    storm.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const double elapsed = Milliseconds(Clock::now() - stormStart) / 1000;
        const int due = std::min(total, static_cast<int>(elapsed * contacts));
        for (; next < due && next - handled < 1000; ++next) {
            const int c = next % contacts;
            const std::optional<MsnObject> picture = Picture(c, round + next / contacts);
            engine.GetOwnerThread().CallAfter([&engine, &handled, c, picture] {
                Deliver(engine, c, picture);
                ++handled;
            });
        }
        if (next >= total)
            storm.Stop();
    });
    storm.Start(10);
    uibench::RunUntil([&] { return next >= total; }, seconds * 1000 * 20);
    const auto stormEnd = Clock::now();
    bool caughtUp = false;
    engine.GetOwnerThread().CallAfter([&caughtUp] { caughtUp = true; });
    uibench::RunUntil([&] { return caughtUp; }, 600000);
    const double catchUp = Milliseconds(Clock::now() - stormEnd);
    menu.Stop();
    uibench::PumpPending();

    const wxString expected = contacttree::GroupLabel("Friends", contacts, contacts);
    const wxString shown = tree.GetItemText(tree.FindGroupItem(kGroup));
    const bool counted = shown == expected;
    std::printf("%d contacts in one group, each announcing a new picture once a second for %d s\n", contacts,
                seconds);
    std::printf("  one line with a new picture: %.3f ms; one line that changes nothing: %.3f ms\n", pictureLine,
                sameLine);
    std::printf("  storm of %d lines handed over in %.1f s\n", total, Milliseconds(stormEnd - stormStart) / 1000);
    menu.Print("at most 1 s");
    std::printf("  caught up %.1f ms after the last line was handed over\n", catchUp);
    std::printf("  group label \"%s\" counts every contact online: %s\n", shown.utf8_str().data(),
                counted ? "yes" : "NO");
    const bool correct = counted && menu.AllOpened();

    frame->Destroy();
    uibench::RunUntil([] { return false; }, 200);
    wxEntryCleanup();
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    return correct ? 0 : 1;
}
