#pragma once
// Shared pieces of the contact list's window tests and pictures: an account
// with groups and contacts of every kind, a window signed in to it, and the
// way a person works the tree (finding items by text, menu commands, clicks
// on an icon).
#include "MainWindowSupport.h"

#include "engine/MsnMessenger.h"
#include "ui/contacts/ContactPanel.h"
#include "ui/contacts/ContactTreeCtrl.h"
#include "ui/contacts/ContactTreeLogic.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "uisupport/TestAccounts.h"

#include <wx/treectrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace contactlisttest {

// The contact list's accounts (uitest::ContactListServerConfig).
inline std::string ServerConfig()
{
    return uitest::ContactListServerConfig();
}
using uitest::ForgetAccounts;
using uitest::StartFreshServer;

// Texts of the children of `parent` (the root when not given), in order.
std::vector<wxString> Texts(const ContactTreeCtrl& tree, wxTreeItemId parent = wxTreeItemId());
// The first child of `parent` whose text starts with `text`; when no parent
// is given, of the root, else of the heading of the contacts in no group.
wxTreeItemId Find(const ContactTreeCtrl& tree, const wxString& text, wxTreeItemId parent = wxTreeItemId());
// Whether the item's right-click menu offers the command, and enabled.
bool MenuOffers(ContactTreeCtrl& tree, const wxTreeItemId& item, contacttree::MenuItem command,
                bool* enabled = nullptr);
// Selects the item and chooses the command from its menu (it must be
// enabled there).
void Choose(ContactTreeCtrl& tree, const wxTreeItemId& item, contacttree::MenuItem command);
// A left button press on the item's icon.
void ClickIcon(ContactTreeCtrl& tree, const wxTreeItemId& item);

// A window signed in as alice on a fresh server of ServerConfig(), her
// list in; other people sign in with SignInOther.
class SignedInList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!uitest::TestEnvironmentReady())
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
        m_server = StartFreshServer();
        ASSERT_TRUE(m_server->IsRunning());
        uitest::UseServer(*m_server);
        m_window = std::make_unique<mainwindowtest::Window>();
        m_page = m_window->CurrentPage();
        mainwindowtest::SignInFromForm(*m_page, "alice@example.com", uitest::kPassword);
        ASSERT_TRUE(mainwindowtest::WaitSignedIn(*m_page));
        ASSERT_TRUE(uitest::PumpUntil([&] { return Find(Tree(), "Friends").IsOk(); }));
    }

    void TearDown() override
    {
        m_others.clear();
        m_window.reset();
        m_server.reset();
        // Other tests' servers hold other lists.
        ForgetAccounts();
    }

    ContactPanel& Panel() { return *m_page->GetContactPanel(); }
    ContactTreeCtrl& Tree() { return *Panel().GetContactTree(); }
    MsnMessenger& Engine() { return m_page->GetEngine(); }
    MsnMessenger& SignInOther(const wxString& address)
    {
        m_others.push_back(std::make_unique<uitest::OtherPerson>(*m_server, address));
        uitest::UseServer(*m_server);
        return m_others.back()->Engine();
    }
    wxTreeItemId Group(const wxString& name) { return Find(Tree(), name + " ("); }
    bool WaitFor(const std::function<bool()>& done) { return uitest::PumpUntil(done, 20000); }

    std::unique_ptr<testsupport::TestServerProcess> m_server;
    std::unique_ptr<mainwindowtest::Window> m_window;
    MessengerPanel* m_page = nullptr;
    std::vector<std::unique_ptr<uitest::OtherPerson>> m_others;
    // What the page's handlers record; lives as long as the window.
    std::vector<wxString> m_seen;
};

} // namespace contactlisttest
