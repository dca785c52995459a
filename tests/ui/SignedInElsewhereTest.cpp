// One account, one place: a page whose account signs in at another place
// (another program, here wrenlix-cli in its own process) is told so and
// stays signed out, and a second page of this program cannot take an
// address the first one holds.
#include "ElsewhereCli.h"
#include "MainWindowSupport.h"
#include "engine/ManualClock.h"

#include "app/GuiTestSupport.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"
#include "engine/ReconnectPolicy.h"
#include "ui/mainwindow/LoginPanel.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerNotebook.h"
#include "ui/mainwindow/MessengerPanel.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

using namespace mainwindowtest;
using testsupport::TestServerProcess;

namespace {

const wxString kAlice = "alice@example.com";

// The pages sign in with the suite's test server.
using OnePlace = ServerSuite;

} // namespace

// The server ends the page's session with "OUT OTH": the form comes back
// saying so, no attempt to sign in again follows however long one waits,
// and the other place stays signed in.
TEST_F(OnePlace, APageSignedInElsewhereSaysSoAndStaysSignedOut)
{
    Window window;
    MessengerPanel& page = *window.CurrentPage();
    auto manual = std::make_unique<testsupport::ManualClock>();
    auto clock = manual->GetState();
    page.GetEngine().SetClock(std::move(manual));
    SignInFromForm(page, kAlice, kPassword);
    ASSERT_TRUE(WaitSignedIn(page));
    OtherPerson bob(Server(), "bob@example.com");
    auto alice = bob.Engine().GetContactList()->FindContact(kAlice);
    ASSERT_TRUE(alice);
    ASSERT_TRUE(PumpUntil([&] { return alice->GetStatus() == "NLN"; }));

    ElsewhereCli elsewhere(Server(), "alice@example.com");
    ASSERT_TRUE(elsewhere.IsRunning());
    LoginPanel& form = *page.GetLoginPanel();
    ASSERT_TRUE(PumpUntil([&] { return form.IsShown(); }));
    EXPECT_EQ(page.GetEngine().GetState(), MsnMessenger::State::ConnectionBroken);
    EXPECT_EQ(ShownMessage(form), "You signed in from another place.");
    EXPECT_EQ(form.GetActionButton()->GetLabel(), "Sign In");
    EXPECT_TRUE(form.GetAddressField()->IsEnabled());
    EXPECT_FALSE(page.GetEngine().IsReconnectPending());
    EXPECT_FALSE(form.GetCountdownTimer().IsRunning());

    // Bob sees Alice online again: the other place is in.
    EXPECT_TRUE(PumpUntil([&] { return alice->GetStatus() == "NLN" && !page.GetEngine().IsSignedIn(); }));
    testsupport::ManualClock::Advance(*clock, ReconnectPolicy::kMaxSeconds * 2000);
    guitest::PumpEvents(200);
    EXPECT_EQ(page.GetEngine().GetState(), MsnMessenger::State::ConnectionBroken);
    EXPECT_EQ(ShownMessage(form), "You signed in from another place.");
    EXPECT_EQ(alice->GetStatus(), "NLN");
    EXPECT_EQ(PageImage(page), PresenceStatus::IconOffline);
}

// A second page cannot sign in with the address the first page holds: it
// says so and the first stays signed in; once the first signs out, the
// address is free.
TEST_F(OnePlace, ASecondPageRefusesAnAddressInUse)
{
    Window window;
    MainFrame& frame = window.Frame();
    MessengerPanel& first = *window.CurrentPage();
    SignInFromForm(first, kAlice, kPassword);
    ASSERT_TRUE(WaitSignedIn(first));

    ChooseMenu(frame, MainFrameIds::Get().newPage);
    MessengerPanel& second = *window.CurrentPage();
    ASSERT_NE(&second, &first);
    SignInFromForm(second, "Alice@Example.com", kPassword);
    LoginPanel& form = *second.GetLoginPanel();
    ASSERT_TRUE(PumpUntil([&] { return !ShownMessage(form).empty(); }));
    EXPECT_EQ(ShownMessage(form), "Alice@Example.com is already signed in on another page.");
    EXPECT_EQ(second.GetEngine().GetState(), MsnMessenger::State::LoginFailed);
    EXPECT_TRUE(form.GetAddressField()->IsEnabled());
    guitest::PumpEvents(200);
    EXPECT_TRUE(first.GetEngine().IsSignedIn());
    EXPECT_EQ(PageText(first), kAlice);

    first.GetEngine().SignOut();
    SignInFromForm(second, kAlice, kPassword);
    EXPECT_TRUE(WaitSignedIn(second));
}
