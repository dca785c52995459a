// The Options dialog on the real engine against the local test server. The
// dialog is shown without its own modal loop and worked as a person does:
// typing, ticking, choosing radio buttons, clicking OK or Cancel. The checks
// look at the controls, at the stored settings and at what another person
// sees of a new display name.
#include "MainWindowSupport.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "settings/AccountSettings.h"
#include "settings/GlobalSettings.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/options/ConfigWindow.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/ffile.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

using namespace mainwindowtest;

namespace {

const wxString kAlice = "alice@example.com";
const wxString kBob = "bob@example.com";

// The dialog as the Options command opens it, shown without a modal loop.
struct OpenDialog
{
    explicit OpenDialog(MainFrame& frame) : dialog(new ConfigWindow(&frame, frame.GetCurrentEngine()))
    {
        dialog->LoadValues();
        dialog->Show();
    }
    ~OpenDialog() { dialog->Destroy(); }
    void Press(int id) { Click(static_cast<wxButton*>(dialog->FindWindow(id))); }
    ConfigWindow* dialog;
};

void Tick(wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value);
    box->GetEventHandler()->ProcessEvent(event);
}

void Choose(wxRadioButton* button)
{
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
    event.SetEventObject(button);
    event.SetInt(1);
    button->GetEventHandler()->ProcessEvent(event);
}

wxString FileText(const wxString& path)
{
    wxString text;
    wxFFile(path).ReadAll(&text);
    return text;
}

class OptionsDialog : public ServerSuite
{
protected:
    void SetUpTest() override
    {
        window = std::make_unique<Window>();
        page = window->CurrentPage();
    }
    void TearDown() override
    {
        window.reset();
        UseServer(Server()); // connection back to direct
    }
    void SignIn()
    {
        SignInFromForm(*page, kAlice, kPassword);
        ASSERT_TRUE(WaitSignedIn(*page));
    }

    std::unique_ptr<Window> window;
    MessengerPanel* page = nullptr;
};

} // namespace

// Signed out, only the Connection page can be edited and OK leaves the
// account's settings file alone. The radio buttons switch the proxy fields;
// a good port is stored with the other proxy values (the password, without
// a keyring, for this run only). (A refused port: OptionsPresenterTest.)
TEST_F(OptionsDialog, SignedOutEditsOnlyTheConnection)
{
    SignIn();
    const wxString accountFile = page->GetEngine().GetAccountSettings()->GetFileName();
    ChooseMenu(window->Frame(), MainFrameIds::Get().signOut);
    const wxString accountBefore = FileText(accountFile);

    OpenDialog open(window->Frame());
    ConfigWindow& d = *open.dialog;
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             d.GetDisplayNameField(), d.GetPersonalMessageField(), d.GetShowTimeStampBox(), d.GetShowNewLineBox(),
             d.GetShowEmoticonsBox(),
             d.GetKeepHistoryBox(), d.GetHistoryFolderField(), d.GetHistoryFolderButton(), d.GetFilesFolderField(),
             d.GetFilesFolderButton()})
        EXPECT_FALSE(control->IsEnabled()) << control->GetName();
    EXPECT_TRUE(d.GetConnectionButton(options::kDirect)->GetValue());
    EXPECT_TRUE(d.GetNextSignInNote()->IsShown());
    EXPECT_TRUE(d.GetProxyPasswordField()->HasFlag(wxTE_PASSWORD));

    const std::vector<wxTextCtrl*> proxyFields = {d.GetProxyAddressField(), d.GetProxyPortField(),
                                                  d.GetProxyUsernameField(), d.GetProxyPasswordField()};
    for (int connection : {options::kGatewayViaProxy, options::kGateway, options::kGatewayViaProxy,
                           options::kDirect, options::kGatewayViaProxy}) {
        Choose(d.GetConnectionButton(connection));
        for (wxTextCtrl* field : proxyFields)
            EXPECT_EQ(field->IsEnabled(), connection == options::kGatewayViaProxy) << connection;
    }

    Type(d.GetProxyAddressField(), "proxy.example.net");
    Type(d.GetProxyUsernameField(), "walker");
    Type(d.GetProxyPasswordField(), wxString::FromUTF8("pässword"));
    GlobalSettings& settings = *GlobalSettings::Get();
    Type(d.GetProxyPortField(), "8080");
    open.Press(wxID_OK);
    EXPECT_FALSE(d.IsShown());
    EXPECT_EQ(settings.GetConnection(), options::kGatewayViaProxy);
    EXPECT_EQ(settings.GetHttpProxyAddress(), "proxy.example.net");
    EXPECT_EQ(settings.GetHttpProxyPort(), 8080);
    EXPECT_EQ(settings.GetHttpProxyUsername(), "walker");
    EXPECT_EQ(settings.GetHttpProxyPassword(), wxString::FromUTF8("pässword"));
    // No keyring here: the password holds for this run, in no file.
    EXPECT_EQ(settings.ReadString(GlobalSettings::KeyHttpProxyPassword), "");
    EXPECT_EQ(FileText(accountFile), accountBefore);

    // Opened again it shows what was stored; an empty port is fine without
    // the proxy and stored as "no port".
    OpenDialog again(window->Frame());
    EXPECT_TRUE(again.dialog->GetConnectionButton(options::kGatewayViaProxy)->GetValue());
    EXPECT_EQ(again.dialog->GetProxyPortField()->GetValue(), "8080");
    EXPECT_EQ(again.dialog->GetProxyPasswordField()->GetValue(), wxString::FromUTF8("pässword"));
    Choose(again.dialog->GetConnectionButton(options::kGateway));
    Type(again.dialog->GetProxyPortField(), "");
    again.Press(wxID_OK);
    EXPECT_FALSE(again.dialog->IsShown());
    EXPECT_EQ(settings.GetConnection(), options::kGateway);
    EXPECT_EQ(settings.GetHttpProxyPort(), -1);
}

// Signed in: the account pages are editable; keep-history switches the
// folder controls; Cancel keeps the stored values; OK without a name change
// sends nothing, a new name reaches Bob. (Choosing folders:
// OptionsPresenterTest.)
TEST_F(OptionsDialog, SignedInAccountValuesAndDisplayName)
{
    SignIn();
    OtherPerson bob(Server(), kBob);
    AccountSettings& account = *page->GetEngine().GetAccountSettings();
    const wxString history = account.GetHistoryFolder();
    const wxString files = account.GetFileTransferFolder();
    int nameChanges = 0;
    page->Bind(EVT_MSN_OWN_NAME_CHANGED, [&nameChanges](MsnEvent& event) {
        ++nameChanges;
        event.Skip();
    });

    {
        OpenDialog open(window->Frame());
        ConfigWindow& d = *open.dialog;
        EXPECT_TRUE(d.GetDisplayNameField()->IsEnabled());
        EXPECT_FALSE(d.GetPersonalMessageField()->IsEnabled());
        EXPECT_EQ(d.GetDisplayNameField()->GetValue(), "Alice");
        EXPECT_EQ(d.GetHistoryFolderField()->GetValue(), history);
        Tick(d.GetKeepHistoryBox(), true);
        EXPECT_TRUE(d.GetHistoryFolderField()->IsEnabled());
        EXPECT_TRUE(d.GetHistoryFolderButton()->IsEnabled());
        Tick(d.GetKeepHistoryBox(), false);
        EXPECT_FALSE(d.GetHistoryFolderField()->IsEnabled());
        EXPECT_FALSE(d.GetHistoryFolderButton()->IsEnabled());
        Tick(d.GetKeepHistoryBox(), true);
        open.Press(wxID_CANCEL);
        EXPECT_FALSE(d.IsShown());
    }
    EXPECT_EQ(account.GetHistoryFolder(), history);
    EXPECT_EQ(account.GetFileTransferFolder(), files);
    EXPECT_FALSE(account.GetKeepHistory());

    {
        OpenDialog open(window->Frame());
        EXPECT_TRUE(open.dialog->GetShowEmoticonsBox()->GetValue());
        Tick(open.dialog->GetShowTimeStampBox(), true);
        Tick(open.dialog->GetShowEmoticonsBox(), false);
        open.Press(wxID_OK);
    }
    EXPECT_TRUE(account.GetShowTimeStamp());
    EXPECT_FALSE(account.GetShowEmoticons());
    {
        OpenDialog open(window->Frame());
        Type(open.dialog->GetDisplayNameField(), "Alice Liddell");
        open.Press(wxID_OK);
    }
    auto bobSees = [&]() -> wxString {
        auto alice = bob.Engine().GetContactList()->FindContact(kAlice);
        return alice ? alice->GetName() : wxString();
    };
    ASSERT_TRUE(PumpUntil([&] { return bobSees() == "Alice Liddell"; })) << bobSees();
    ASSERT_TRUE(PumpUntil([&] { return nameChanges >= 1; }));
    // Only the changed name went out: the untouched OK before it sent none.
    EXPECT_EQ(nameChanges, 1);
    EXPECT_EQ(account.GetDisplayName(), "Alice Liddell");
    // Put back for the other tests.
    page->GetEngine().SetDisplayName("Alice");
    account.SetShowTimeStamp(false);
    account.SetShowEmoticons(true);
    ASSERT_TRUE(PumpUntil([&] { return bobSees() == "Alice"; }));
}
