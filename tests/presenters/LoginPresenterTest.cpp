// The sign-in form's presenter driven through a fake form, on a real engine
// (no window is made): what Enter and the button do in each state, and what
// the form is told to show.
#include "uisupport/TestAccounts.h"

#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"
#include "ui/mainwindow/LoginPresenter.h"

#include <gtest/gtest.h>

using namespace uitest;

namespace {

// Holds what the user typed; records what it is told.
struct FakeLoginForm : LoginView
{
    wxString GetAddress() const override { return address; }
    wxString GetPassword() const override { return password; }
    int GetStatusIndex() const override { return statusIndex; }
    void LockFields(bool value) override { locked = value; }
    void ShowButtonText(const wxString& text) override { button = text; }
    void ShowMessage(const wxString& text) override { message = text; }
    void RunCountdown(bool running) override { countdown = running; }
    void FocusAddress() override { focus = "address"; }
    void FocusPassword() override { focus = "password"; }
    void FocusButton() override { focus = "button"; }

    wxString address, password;
    int statusIndex = 0;
    bool locked = false;
    bool countdown = false;
    wxString button, message, focus;
};

// The page: cancelling signs the engine out, as the page does.
struct FakePage : LoginOwner
{
    explicit FakePage(MsnMessenger& e) : engine(e) {}
    void CancelSignIn() override
    {
        ++cancels;
        engine.SignOut();
    }
    MsnMessenger& engine;
    int cancels = 0;
};

class LoginPresenterTest : public ::testing::Test
{
protected:
    MsnMessenger engine;
    FakeLoginForm form;
    FakePage page{engine};
    LoginPresenter presenter{engine, form, page};
};

} // namespace

// Enter takes the focus to the first empty field instead of signing in;
// with both filled it signs in with the chosen status and the form locks
// with "Cancel"; a second Enter does not start over; the button then
// cancels through the page and the form opens again.
TEST_F(LoginPresenterTest, EnterSignsInOnlyWithBothFieldsAndTheButtonCancels)
{
    PlainPort silent(true);
    UseServerPort(silent.Port());
    presenter.ShowState();
    EXPECT_FALSE(form.locked);
    EXPECT_EQ(form.button, "Sign In");
    EXPECT_EQ(form.message, "");

    presenter.OnEnter();
    EXPECT_EQ(form.focus, "address");
    form.address = "alice@example.com";
    presenter.OnEnter();
    EXPECT_EQ(form.focus, "password");
    EXPECT_EQ(engine.GetState(), MsnMessenger::State::Idle);
    form.password = kPassword;
    presenter.FocusFirstEmpty();
    EXPECT_EQ(form.focus, "button");

    form.statusIndex = PresenceStatus::IndexOfCode("BSY");
    presenter.OnEnter();
    EXPECT_EQ(engine.GetState(), MsnMessenger::State::Connecting);
    EXPECT_EQ(engine.GetAccount(), "alice@example.com");
    EXPECT_TRUE(form.locked);
    EXPECT_EQ(form.button, "Cancel");
    EXPECT_EQ(form.message, "Connecting...");
    EXPECT_FALSE(form.countdown);

    form.message.clear();
    presenter.OnEnter();
    EXPECT_EQ(form.message, "");
    EXPECT_EQ(page.cancels, 0);

    presenter.OnActionClicked();
    EXPECT_EQ(page.cancels, 1);
    EXPECT_EQ(engine.GetState(), MsnMessenger::State::SignedOut);
    EXPECT_FALSE(form.locked);
    EXPECT_EQ(form.button, "Sign In");
    EXPECT_EQ(form.message, "");
}

// A failed connection: the form is told which server could not be reached
// and why, with open fields, and the button signs in again.
TEST_F(LoginPresenterTest, AFailureShowsItsReasonAndTheButtonTriesAgain)
{
    PlainPort refusing(false);
    UseServerPort(refusing.Port());
    form.address = "alice@example.com";
    form.password = kPassword;
    presenter.OnActionClicked();
    ASSERT_TRUE(PumpUntil([&] { return engine.GetState() == MsnMessenger::State::ConnectFailed; }));
    presenter.ShowState();
    EXPECT_FALSE(form.locked);
    EXPECT_EQ(form.button, "Sign In");
    EXPECT_EQ(form.message,
              wxString::Format("The server 127.0.0.1:%d cannot be reached: Connection refused.", refusing.Port()));

    PlainPort silent(true);
    UseServerPort(silent.Port());
    presenter.OnActionClicked();
    EXPECT_EQ(engine.GetState(), MsnMessenger::State::Connecting);
    EXPECT_EQ(page.cancels, 0);
    engine.SignOut();
}
