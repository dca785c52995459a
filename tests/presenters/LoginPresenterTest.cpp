// The sign-in form's presenter driven through a fake form, on a real engine
// (no window is made): what Enter and the button do in each state, and what
// the form is told to show.
#include "uisupport/TestAccounts.h"

#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"
#include "settings/GlobalSettings.h"
#include "support/FakeSecretStore.h"
#include "ui/mainwindow/LoginPresenter.h"

#include <gtest/gtest.h>

#include <functional>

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
    bool GetRememberPassword() const override { return remember; }
    bool GetSignInAtStart() const override { return atStart; }
    void ShowRememberChoices(bool r, bool s) override
    {
        remember = r;
        atStart = s;
    }
    void EnableRememberChoices(bool r, bool s, const wxString& reason) override
    {
        rememberEnabled = r;
        atStartEnabled = s;
        tooltip = reason;
    }
    void SetPassword(const wxString& value) override { password = value; }
    serverfields::Values GetServerValues() const override { return server; }
    void ShowServerValues(const serverfields::Values& values) override { server = values; }
    void OpenServerFields(serverfields::Field field) override
    {
        serverOpen = true;
        if (field == serverfields::Field::Server)
            focus = "server";
        else if (field == serverfields::Field::PassportUrl)
            focus = "passport";
    }

    wxString address, password;
    int statusIndex = 0;
    bool locked = false;
    bool countdown = false;
    wxString button, message, focus;
    bool remember = false, atStart = false, rememberEnabled = true, atStartEnabled = true;
    wxString tooltip;
    serverfields::Values server;
    bool serverOpen = false;
};

using FakeKeyring = FakeSecretStore;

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
    form.focus.clear();
    presenter.OnSignInFailed();
    EXPECT_EQ(form.focus, "button");
    EXPECT_FALSE(form.locked);
    EXPECT_EQ(form.button, "Sign In");
    EXPECT_EQ(form.message,
              wxString::Format("The server 127.0.0.1:%d cannot be reached.\nDetails: Connection refused", refusing.Port()));

    PlainPort silent(true);
    UseServerPort(silent.Port());
    presenter.OnActionClicked();
    EXPECT_EQ(engine.GetState(), MsnMessenger::State::Connecting);
    EXPECT_EQ(page.cancels, 0);
    engine.SignOut();
}

// An empty field is named in the state line (replacing an old failure)
// and takes the focus; nothing signs in.
TEST_F(LoginPresenterTest, AnEmptyFieldIsSaidAndFocusedAndTheOldErrorGoes)
{
    form.message = "Cannot connect to the MSN server.";
    presenter.OnEnter();
    EXPECT_EQ(form.focus, "address");
    EXPECT_EQ(form.message, "Type the email address of your account.");
    form.address = "alice@example.com";
    presenter.OnActionClicked();
    EXPECT_EQ(form.focus, "password");
    EXPECT_EQ(form.message, "Type your password.");
    EXPECT_EQ(engine.GetState(), MsnMessenger::State::Idle);
}

namespace {

class LoginWithServer : public ServerSuite
{
protected:
    // A page's form over a fresh engine, as at the next start.
    struct Page
    {
        explicit Page(SecretStore* secrets) : presenter(engine, form, owner, secrets) {}
        MsnMessenger engine;
        FakeLoginForm form;
        FakePage owner{engine};
        LoginPresenter presenter;
    };

    // Signs the page in with what its form holds and tells the presenter,
    // as the page does.
    static bool SignIn(Page& page)
    {
        page.presenter.OnEnter();
        if (!WaitSignedIn(page.engine))
            return false;
        page.presenter.OnSignedIn();
        return true;
    }

    static bool WaitSignedIn(MsnMessenger& engine)
    {
        return PumpUntil([&] { return engine.IsSignedIn(); });
    }
};

} // namespace

// The server fields start from the settings (open only when no server was
// ever set); a bad entry is refused with the reason, the fields open and
// the focus on it, and nothing stored; a good one is stored and used by
// this very sign-in.
// A refused password: said, and its field takes the focus to be typed
// again.
TEST_F(LoginWithServer, ARefusedPasswordTakesTheFocus)
{
    Page page(nullptr);
    page.form.address = "alice@example.com";
    page.form.password = "wrong";
    page.presenter.OnEnter();
    ASSERT_TRUE(PumpUntil([&] { return page.engine.GetState() == MsnMessenger::State::LoginFailed; }));
    page.presenter.OnSignInFailed();
    EXPECT_EQ(page.form.focus, "password");
    EXPECT_EQ(page.form.message, "The address or the password is wrong.");
}

TEST_F(LoginWithServer, ServerFieldsAreCheckedStoredAndUsedAtTheNextSignIn)
{
    GlobalSettings& settings = *GlobalSettings::Get();
    const wxString good = wxString::Format("127.0.0.1:%d", Server().GetNotificationPort());
    const wxString passport = settings.GetPassportUrl();

    settings.WriteString(GlobalSettings::KeyServer, wxString());
    {
        Page first(nullptr);
        first.presenter.ShowServerFields(true);
        EXPECT_TRUE(first.form.serverOpen) << "first start: the fields are open";
    }

    PlainPort refusing(false);
    UseServerPort(refusing.Port());
    Page page(nullptr);
    page.presenter.ShowServerFields(true);
    EXPECT_FALSE(page.form.serverOpen);
    EXPECT_EQ(page.form.server.server, wxString::Format("127.0.0.1:%d", refusing.Port()));
    EXPECT_EQ(page.form.server.passportUrl, passport);
    page.form.address = "alice@example.com";
    page.form.password = kPassword;

    const struct
    {
        const char* server;
        const char* passportUrl;
        const char* focus;
        const char* messageStart;
    } refused[] = {
        {"host name:1863", nullptr, "server", "\"host name:1863\" is not a server address."},
        {"127.0.0.1:70000", nullptr, "server", "\"127.0.0.1:70000\" is not a server address."},
        {"127.0.0.1:", nullptr, "server", "\"127.0.0.1:\" is not a server address."},
        {nullptr, "http://127.0.0.1/login2.srf", "passport", "The Passport address must start with https://"},
    };
    for (const auto& r : refused) {
        page.form.server.server = r.server ? wxString(r.server) : good;
        page.form.server.passportUrl = r.passportUrl ? wxString(r.passportUrl) : passport;
        page.form.serverOpen = false;
        page.presenter.OnEnter();
        EXPECT_EQ(page.engine.GetState(), MsnMessenger::State::Idle) << r.focus;
        EXPECT_TRUE(page.form.serverOpen);
        EXPECT_EQ(page.form.focus, r.focus);
        EXPECT_TRUE(page.form.message.StartsWith(r.messageStart)) << page.form.message;
        EXPECT_EQ(settings.GetServer(), wxString::Format("127.0.0.1:%d", refusing.Port()));
        EXPECT_EQ(settings.GetPassportUrl(), passport);
    }

    page.form.server.server = " " + good + " ";
    page.form.server.passportUrl = passport;
    ASSERT_TRUE(SignIn(page)) << "the sign-in did not use the server typed into the form";
    EXPECT_EQ(settings.GetServer(), good);
    page.engine.SignOut();
}

// With a keyring: the ticked boxes remember the password and the account
// to sign in at start once the sign-in succeeds (kept in the background);
// the next start reads it while the form says so, fills the form and signs
// in by itself once the keyring answered; another address does not get the
// password; unticking forgets it.
TEST_F(LoginWithServer, ARememberedPasswordFillsTheFormAndSignsInAtTheNextStart)
{
    GlobalSettings& settings = *GlobalSettings::Get();
    const wxString alice = FakeKeyring::Key(SecretKind::AccountPassword, "alice@example.com");
    FakeKeyring keyring;
    {
        Page page(&keyring);
        page.presenter.ShowRemembered();
        EXPECT_TRUE(keyring.pending.empty()) << "nothing to read without an address";
        EXPECT_TRUE(page.form.rememberEnabled);
        EXPECT_FALSE(page.form.atStartEnabled) << "signing in at start needs the remembered password";
        page.form.address = "alice@example.com";
        page.form.password = kPassword;
        page.form.remember = true;
        page.presenter.OnRememberToggled();
        EXPECT_TRUE(page.form.atStartEnabled);
        page.form.atStart = true;
        EXPECT_TRUE(keyring.secrets.empty()) << "nothing is kept before the password proved right";
        ASSERT_TRUE(SignIn(page));
        EXPECT_TRUE(keyring.secrets.empty()) << "the keyring is asked in the background";
        keyring.AnswerAll();
        EXPECT_EQ(keyring.secrets[alice], kPassword);
        EXPECT_EQ(settings.GetSignInAtStart(), "alice@example.com");
        page.engine.SignOut();
    }
    {
        Page next(&keyring);
        next.form.address = "alice@example.com";
        next.presenter.ShowRemembered();
        EXPECT_EQ(next.form.message, wxString::FromUTF8("Reading the keyring\xe2\x80\xa6"));
        EXPECT_EQ(next.form.password, "");
        EXPECT_FALSE(next.presenter.SignInAtStart()) << "it waits for the keyring";
        EXPECT_EQ(next.engine.GetState(), MsnMessenger::State::Idle);
        keyring.AnswerNext();
        EXPECT_EQ(next.form.password, kPassword);
        EXPECT_TRUE(next.form.remember);
        EXPECT_TRUE(next.form.atStart);
        EXPECT_EQ(next.engine.GetState(), MsnMessenger::State::Connecting) << "signed in at start on the answer";
        ASSERT_TRUE(WaitSignedIn(next.engine));
        next.engine.SignOut();

        next.form.address = "bob@example.com";
        next.presenter.OnAddressEdited();
        EXPECT_EQ(next.form.password, "") << "alice's password stays with alice";
        keyring.AnswerAll();
        EXPECT_EQ(next.form.password, "");
        EXPECT_FALSE(next.form.remember);
        EXPECT_FALSE(next.presenter.SignInAtStart());

        next.form.address = "alice@example.com";
        next.presenter.OnAddressEdited();
        keyring.AnswerAll();
        EXPECT_EQ(next.form.password, kPassword);
        next.form.remember = false;
        next.presenter.OnRememberToggled();
        EXPECT_EQ(settings.GetSignInAtStart(), "");
        EXPECT_FALSE(next.form.atStart);
        keyring.AnswerAll();
        EXPECT_TRUE(keyring.secrets.empty());
    }
}

// The keyring's answer comes late, or never. Meanwhile the form says it is
// reading and signs in with a typed password; the answer then fills
// nothing over what was typed, nothing for an address no longer chosen,
// nothing the user unticked, and forgets nothing the user did not untick;
// an answer after the form went is dropped.
TEST_F(LoginWithServer, ALateOrMissingKeyringAnswerLeavesWhatTheUserDidAlone)
{
    const wxString reading = wxString::FromUTF8("Reading the keyring\xe2\x80\xa6");
    const wxString alice = FakeKeyring::Key(SecretKind::AccountPassword, "alice@example.com");
    const struct
    {
        const char* meanwhile;
        std::function<void(Page&)> act;
        const char* password; // in the form once the answer came
        bool forgotten = false;
    } cases[] = {
        {"typed the password and signed in", [](Page& page) {
             page.form.password = kPassword;
             ASSERT_TRUE(SignIn(page));
         }, kPassword},
        {"typed another address", [](Page& page) { page.form.address = "bob@example.com"; }, ""},
        {"left the changed address", [](Page& page) {
             page.form.address = "bob@example.com";
             page.presenter.OnAddressEdited();
         }, ""},
        {"ticked and unticked Remember", [](Page& page) {
             for (bool remember : {true, false}) {
                 page.form.remember = remember;
                 page.presenter.OnRememberToggled();
             }
         }, "", true},
    };
    for (const auto& c : cases) {
        FakeKeyring keyring;
        keyring.secrets[alice] = "remembered";
        Page page(&keyring);
        page.form.address = "alice@example.com";
        page.presenter.ShowRemembered();
        EXPECT_EQ(page.form.message, reading) << c.meanwhile;
        c.act(page);
        keyring.AnswerAll();
        EXPECT_EQ(page.form.password, c.password) << c.meanwhile;
        EXPECT_EQ(keyring.secrets.count(alice), c.forgotten ? 0u : 1u) << c.meanwhile;
        EXPECT_FALSE(page.form.remember) << c.meanwhile;
        EXPECT_NE(page.form.message, reading) << c.meanwhile;
        page.engine.SignOut();
    }

    // Never: the form stays usable, and an answer after it went is dropped.
    FakeKeyring silent;
    {
        Page page(&silent);
        page.form.address = "carol@example.com";
        page.presenter.ShowRemembered();
        EXPECT_TRUE(page.presenter.ReadingKeyring());
        EXPECT_TRUE(page.form.rememberEnabled);
        page.form.password = kPassword;
        page.form.remember = true;
        page.presenter.OnRememberToggled();
        ASSERT_TRUE(SignIn(page));
        page.engine.SignOut();
    }
    EXPECT_EQ(silent.pending.size(), 2u) << "the read and the store, both unanswered";
    silent.AnswerAll();
}

// Without a keyring both boxes are off and disabled with the reason as
// their tooltip (once the keyring said so), and a sign-in keeps nothing.
TEST_F(LoginWithServer, WithoutAKeyringNothingIsRememberedAndTheBoxesSayWhy)
{
    FakeKeyring keyring;
    keyring.available = false;
    for (SecretStore* secrets : {static_cast<SecretStore*>(&keyring), static_cast<SecretStore*>(nullptr)}) {
        Page page(secrets);
        page.form.address = "carol@example.com";
        page.form.password = kPassword;
        page.presenter.ShowRemembered();
        keyring.AnswerAll();
        EXPECT_FALSE(page.form.rememberEnabled);
        EXPECT_FALSE(page.form.atStartEnabled);
        EXPECT_FALSE(page.form.remember);
        EXPECT_FALSE(page.form.tooltip.empty());
        EXPECT_EQ(page.form.password, kPassword);
        ASSERT_TRUE(SignIn(page));
        keyring.AnswerAll();
        EXPECT_TRUE(keyring.secrets.empty());
        EXPECT_EQ(GlobalSettings::Get()->GetSignInAtStart(), "");
        page.engine.SignOut();
    }
}
