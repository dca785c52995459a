// The contact tree with thousands of contacts, in the real window under an
// X display (xvfb-run -a build/bench/bench_contact_tree [contacts]): Rebuild
// of 5,000 contacts (by default) in 100 groups and in no group, one
// presence change applied to the tree with the whole list shown, and 5,000
// presence changes in a burst as at sign-in. A "tree update" is the tree's
// share of a change only (SetContactStatus and the group labels): no line
// parsed, no event queued, nothing painted; the burst's "until shown"
// figure adds the painting. Prints the figures; goals: Rebuild under
// 300 ms, one tree update under 2 ms (median), the burst under 1 s. Fails
// (exit 1) when the group labels do not count every contact online after
// the burst.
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
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(App);

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A page whose engine holds `contacts` contacts spread over `groups`
// groups (none: all at the top level), fed as the server's list would be.
void Fill(MessengerPanel& page, const wxString& account, int contacts, int groups)
{
    NotificationHandler& engine = page.GetEngine().GetNotificationHandler();
    engine.OnSignedIn(account, "Bench", "127.0.0.1", 1863);
    uibench::PumpPending();
    engine.OnSyncReply(wxString::Format("%d", contacts + groups), contacts, groups);
    for (int g = 0; g < groups; ++g)
        engine.OnGroupListed(wxString::Format("%08d-0000-0000-0000-000000000000", g), wxString::Format("Group %03d", g));
    for (int c = 0; c < contacts; ++c) {
        ListedContact contact;
        contact.address = wxString::Format("contact%05d@example.com", c);
        contact.name = wxString::Format("Contact %05d", (c * 7919) % contacts);
        contact.id = wxString::Format("c%05d-0000-0000-0000-000000000000", c);
        contact.lists = MsnContact::kForwardList | MsnContact::kAllowList;
        if (groups > 0)
            contact.groups = {wxString::Format("%08d-0000-0000-0000-000000000000", c % groups)};
        engine.OnContactListed(contact);
    }
    uibench::PumpPending();
}

// Returns false when the tree shows wrong counts after the burst.
bool Run(MainFrame& frame, int contactCount, int groups)
{
    MessengerPanel& page = *frame.GetCurrentPanel();
    Fill(page, wxString::Format("bench%d@example.com", groups), contactCount, groups);
    ContactTreeCtrl& tree = *page.GetContactPanel()->GetContactTree();
    MsnContactList& list = *page.GetEngine().GetContactList();
    for (int g = 0; g < groups; ++g)
        tree.Expand(tree.FindGroupItem(wxString::Format("%08d-0000-0000-0000-000000000000", g)));
    uibench::PumpPending();

    std::vector<double> rebuilds;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        tree.Rebuild();
        rebuilds.push_back(Milliseconds(Clock::now() - start));
        uibench::PumpPending();
    }
    std::sort(rebuilds.begin(), rebuilds.end());

    // The tree's share of one presence change.
    auto change = [&](const std::shared_ptr<MsnContact>& contact, const wxString& code) {
        contact->SetStatus(code);
        tree.SetContactStatus(contact->GetAddress(), contact->GetShownStatus());
        tree.UpdateGroupLabels(*contact);
    };
    std::vector<std::shared_ptr<MsnContact>> contacts;
    for (const auto& entry : list.GetContacts())
        contacts.push_back(entry.second);
    std::vector<double> singles;
    for (int i = 0; i < 200; ++i) {
        const auto& contact = contacts[static_cast<size_t>(i * 37) % contacts.size()];
        const auto start = Clock::now();
        change(contact, contact->IsOnline() ? wxString() : wxString("NLN"));
        singles.push_back(Milliseconds(Clock::now() - start));
        if (i % 20 == 0)
            uibench::PumpPending();
    }
    std::sort(singles.begin(), singles.end());
    for (const auto& contact : contacts)
        change(contact, wxString());
    uibench::PumpPending();

    const auto burstStart = Clock::now();
    for (const auto& contact : contacts)
        change(contact, "NLN");
    const double burst = Milliseconds(Clock::now() - burstStart);
    uibench::PumpPending();
    const double burstShown = Milliseconds(Clock::now() - burstStart);

    // Every group counts all its contacts online.
    bool counted = true;
    for (int g = 0; g < groups; ++g) {
        const int members = contactCount / groups + (g < contactCount % groups ? 1 : 0);
        const wxTreeItemId item = tree.FindGroupItem(wxString::Format("%08d-0000-0000-0000-000000000000", g));
        const wxString expected = contacttree::GroupLabel(wxString::Format("Group %03d", g), members, members);
        if (!item.IsOk() || tree.GetItemText(item) != expected) {
            std::printf("  group %d shows \"%s\", not \"%s\"\n", g, item.IsOk() ? tree.GetItemText(item).utf8_str().data() : "",
                        expected.utf8_str().data());
            counted = false;
        }
    }

    std::printf("%d contacts in %s\n", contactCount, groups ? wxString::Format("%d groups", groups).utf8_str().data() : "no group");
    std::printf("  Rebuild: median %.1f ms (min %.1f, max %.1f)\n", rebuilds[rebuilds.size() / 2], rebuilds.front(),
                rebuilds.back());
    std::printf("  one tree update for a presence change (no parsing, event queue or painting): "
                "median %.3f ms (90th %.3f, max %.3f)\n",
                singles[singles.size() / 2], singles[singles.size() * 9 / 10], singles.back());
    std::printf("  %zu tree updates in a burst: %.1f ms (%.1f ms until shown)\n", contacts.size(), burst, burstShown);
    std::printf("  group labels count every contact online: %s\n", counted ? "yes" : "NO");
    return counted && contacts.size() == static_cast<size_t>(contactCount);
}

} // namespace

int main(int argc, char** argv)
{
    const int contactCount = argc > 1 ? std::max(200, std::atoi(argv[1])) : 5000;
    const std::string home = uibench::StartInPrivateHome(argv);
    if (home.empty())
        return 2;
    if (!wxTheApp->CallOnInit())
        return 1;
    if (MainFrame* main = static_cast<App&>(*wxTheApp).GetMainFrame())
        main->Hide();
    bool correct = true;
    for (int groups : {100, 0}) {
        auto* frame = new MainFrame("Wrenlix", wxPoint(0, 0), wxSize(800, 900));
        frame->Show();
        uibench::PumpPending();
        correct = Run(*frame, contactCount, groups) && correct;
        frame->Destroy();
        uibench::PumpPending();
    }
    if (MainFrame* main = static_cast<App&>(*wxTheApp).GetMainFrame())
        main->Destroy();
    uibench::PumpPending();
    wxEntryCleanup();
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    return correct ? 0 : 1;
}
