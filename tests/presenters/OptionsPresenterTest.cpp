// The Options dialog's presenter driven through a fake dialog (no window is
// made): what it loads and enables, the folder chooser, the port check on
// OK and what it writes.
#include "uisupport/TestAccounts.h"

#include "engine/MsnMessenger.h"
#include "settings/AccountSettings.h"
#include "settings/GlobalSettings.h"
#include "settings/TempFolder.h"
#include "ui/options/OptionsPresenter.h"
#include "ui/pictures/PictureLogic.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>

#include <vector>

using namespace uitest;

namespace {

// A 2×2 PNG, as the dialog makes the user's picture from an image file.
const std::vector<uint8_t> kPreparedPicture = {
0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x38, 0x21, 0x27, 0x07, 0x44, 0x0c, 0x10, 0x0a, 0x00, 0x1f, 0x26, 0x04, 0x11, 0xa2, 0x8f, 0x22, 0xaf, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Holds the fields' values; records what it is told and asked.
struct FakeOptionsDialog : OptionsView
{
    void ShowAccountValues(const options::AccountValues& values) override
    {
        account = values;
        ++accountShown;
    }
    void ShowConnectionValues(const options::ConnectionValues& values) override
    {
        const int chosen = connection.connection;
        connection = values;
        if (values.connection < 0)
            connection.connection = chosen;
    }
    void ShowFolder(Folder folder, const wxString& path) override
    {
        (folder == Folder::History ? account.historyFolder : account.fileTransferFolder) = path;
    }
    void ShowControlStates(const options::ControlStates& value) override { states = value; }
    options::AccountValues GetAccountValues() const override { return account; }
    options::ConnectionValues GetConnectionValues() const override { return connection; }
    wxString ChooseFolder(const wxString& start) override
    {
        chooserStarts.push_back(start);
        return folderAnswer;
    }
    void ShowPortRefused(const wxString& message) override { refusals.push_back(message); }
    serverfields::Values GetServerValues() const override { return server; }
    void ShowServerValues(const serverfields::Values& values) override { server = values; }
    void ShowServerRefused(serverfields::Field field, const wxString& message) override
    {
        refusedField = field;
        refusals.push_back(message);
    }
    wxString ChooseCaFile(const wxString& start) override
    {
        chooserStarts.push_back(start);
        return fileAnswer;
    }
    void ShowProxyPasswordNote(const wxString& note) override { proxyNote = note; }
    wxString ChoosePictureFile() override
    {
        ++pictureAsked;
        return pictureAnswer;
    }
    std::vector<uint8_t> MakePicture(const wxString& path) override
    {
        madeFrom.push_back(path);
        return path.EndsWith(".png") ? kPreparedPicture : std::vector<uint8_t>{};
    }
    void ShowOwnPicture(const std::vector<uint8_t>& png) override
    {
        picture = png;
        ++picturesShown;
    }
    void ShowPictureRefused(const wxString& message) override { refusals.push_back(message); }

    options::AccountValues account;
    options::ConnectionValues connection;
    options::ControlStates states;
    int accountShown = 0;
    wxString folderAnswer;
    std::vector<wxString> chooserStarts;
    std::vector<wxString> refusals;
    serverfields::Values server;
    serverfields::Field refusedField = serverfields::Field::None;
    wxString fileAnswer;
    wxString proxyNote;
    int pictureAsked = 0;
    wxString pictureAnswer;
    std::vector<wxString> madeFrom;
    std::vector<uint8_t> picture;
    int picturesShown = 0;
};

class OptionsPresenterTest : public ServerSuite
{
};

} // namespace

// Without a signed-in account nothing of the account is loaded or editable;
// the proxy fields follow the connection choice; a port the proxy cannot
// use is refused on OK and nothing is written; a good one is written with
// the rest of the connection.
TEST_F(OptionsPresenterTest, SignedOutOnlyTheConnectionIsCheckedAndWritten)
{
    MsnMessenger engine;
    FakeOptionsDialog dialog;
    OptionsPresenter presenter(&engine, dialog);
    GlobalSettings& settings = *GlobalSettings::Get();
    presenter.Load();
    EXPECT_EQ(dialog.accountShown, 0);
    EXPECT_EQ(dialog.connection.connection, options::kDirect);
    EXPECT_FALSE(dialog.states.accountControls);
    EXPECT_FALSE(dialog.states.historyFolder);
    EXPECT_FALSE(dialog.states.personalMessage);

    for (int connection : {options::kGatewayViaProxy, options::kGateway, options::kDirect}) {
        dialog.connection.connection = connection;
        presenter.OnChoiceChanged();
        EXPECT_EQ(dialog.states.proxyFields, connection == options::kGatewayViaProxy) << connection;
    }

    dialog.connection.connection = options::kGatewayViaProxy;
    dialog.connection.proxyAddress = "proxy.example.net";
    dialog.connection.proxyUsername = "walker";
    dialog.connection.proxyPassword = wxString::FromUTF8("pässword");
    for (const char* bad : {"", "0", "65536"}) {
        dialog.connection.proxyPort = bad;
        EXPECT_FALSE(presenter.OnConfirm()) << bad;
        ASSERT_EQ(dialog.refusals.size(), 1u) << bad;
        EXPECT_EQ(dialog.refusals.back(), "The proxy port must be a number from 1 to 65535.");
        EXPECT_EQ(settings.GetConnection(), options::kDirect) << bad;
        dialog.refusals.clear();
    }
    dialog.connection.proxyPort = "8080";
    EXPECT_TRUE(presenter.OnConfirm());
    EXPECT_TRUE(dialog.refusals.empty());
    EXPECT_EQ(settings.GetConnection(), options::kGatewayViaProxy);
    EXPECT_EQ(settings.GetHttpProxyAddress(), "proxy.example.net");
    EXPECT_EQ(settings.GetHttpProxyPort(), 8080);
    EXPECT_EQ(settings.GetHttpProxyUsername(), "walker");
    // Without a keyring the password holds for this run only, in no file,
    // and the dialog says so.
    EXPECT_EQ(settings.GetHttpProxyPassword(), wxString::FromUTF8("pässword"));
    EXPECT_EQ(settings.ReadString(GlobalSettings::KeyHttpProxyPassword), "");
    presenter.Load();
    EXPECT_EQ(dialog.proxyNote, "No keyring answers on this desktop, so the proxy password is kept only until Wrenlix ends.");

    // Without the proxy an empty port is fine and stored as "no port".
    dialog.connection.connection = options::kGateway;
    dialog.connection.proxyPort = "";
    EXPECT_TRUE(presenter.OnConfirm());
    EXPECT_EQ(settings.GetHttpProxyPort(), -1);
}

// Signed in, the account's values are loaded and editable; keep-history
// switches the folder controls; the chooser starts at the folder shown and
// its answer replaces it (a cancelled choice keeps it); nothing is stored
// until OK.
TEST_F(OptionsPresenterTest, SignedInFoldersAreChosenAndKeptUntilOk)
{
    OtherPerson alice(Server(), "alice@example.com");
    AccountSettings& account = *alice.Engine().GetAccountSettings();
    const wxString storedHistory = account.GetHistoryFolder();
    const wxString storedFiles = account.GetFileTransferFolder();
    FakeOptionsDialog dialog;
    OptionsPresenter presenter(&alice.Engine(), dialog);
    presenter.Load();
    ASSERT_EQ(dialog.accountShown, 1);
    EXPECT_EQ(dialog.account.displayName, "Alice");
    // Folders left to their default show the ones in use; OK leaves them
    // the default.
    ASSERT_EQ(storedFiles, "");
    EXPECT_EQ(dialog.account.historyFolder, alice.Engine().GetHistoryFolder());
    EXPECT_EQ(dialog.account.fileTransferFolder, alice.Engine().GetReceivedFilesFolder());
    EXPECT_FALSE(dialog.account.fileTransferFolder.empty());
    {
        FakeOptionsDialog unchanged;
        OptionsPresenter other(&alice.Engine(), unchanged);
        other.Load();
        EXPECT_TRUE(other.OnConfirm());
        EXPECT_EQ(account.GetHistoryFolder(), storedHistory);
        EXPECT_EQ(account.GetFileTransferFolder(), "");
    }
    EXPECT_TRUE(dialog.states.accountControls);
    EXPECT_FALSE(dialog.states.personalMessage);
    for (bool keep : {true, false, true}) {
        dialog.account.keepHistory = keep;
        presenter.OnChoiceChanged();
        EXPECT_EQ(dialog.states.historyFolder, keep);
    }

    dialog.folderAnswer = "/tmp/elsewhere";
    presenter.OnChooseFolder(OptionsView::Folder::History);
    presenter.OnChooseFolder(OptionsView::Folder::ReceivedFiles);
    EXPECT_EQ(dialog.chooserStarts.at(0), alice.Engine().GetHistoryFolder());
    EXPECT_EQ(dialog.account.historyFolder, "/tmp/elsewhere");
    EXPECT_EQ(dialog.account.fileTransferFolder, "/tmp/elsewhere");
    dialog.folderAnswer.clear();
    presenter.OnChooseFolder(OptionsView::Folder::History);
    EXPECT_EQ(dialog.chooserStarts.at(2), "/tmp/elsewhere");
    EXPECT_EQ(dialog.account.historyFolder, "/tmp/elsewhere");
    // The dialog cancelled: nothing written.
    EXPECT_EQ(account.GetHistoryFolder(), storedHistory);

    EXPECT_TRUE(presenter.OnConfirm());
    EXPECT_EQ(account.GetHistoryFolder(), "/tmp/elsewhere");
    EXPECT_EQ(account.GetFileTransferFolder(), "/tmp/elsewhere");
    EXPECT_TRUE(account.GetKeepHistory());
    // Put back for the other tests.
    account.SetHistoryFolder(storedHistory);
    account.SetFileTransferFolder(storedFiles);
    account.SetKeepHistory(false);
}

// Options > Connection shows the server, the Passport address and the
// certificate file from the settings; OK refuses a bad one with its reason
// (the dialog stays, nothing is written) and writes good ones; the file
// comes from a chooser. Without a keyring the page says the proxy password
// stays in the settings file.
TEST_F(OptionsPresenterTest, ServerFieldsAreShownCheckedAndWritten)
{
    GlobalSettings& settings = *GlobalSettings::Get();
    TempFolder folder;
    const wxString caFile = folder.File("authorities.pem");
    wxFFile(caFile, "w").Write("-----BEGIN CERTIFICATE-----\n");
    const wxString server = settings.GetServer();
    const wxString passport = settings.GetPassportUrl();
    const wxString authorities = settings.GetPassportCaFile();

    FakeOptionsDialog dialog;
    OptionsPresenter presenter(nullptr, dialog);
    presenter.Load();
    EXPECT_EQ(dialog.server.server, server);
    EXPECT_EQ(dialog.server.passportUrl, passport);
    EXPECT_EQ(dialog.server.caFile, authorities);
    EXPECT_FALSE(dialog.proxyNote.empty()) << "no keyring in the tests: the note says where the password is";

    const struct
    {
        const char* server;
        const char* passportUrl;
        const char* caFile;
        serverfields::Field field;
    } refused[] = {
        {"bad host", nullptr, nullptr, serverfields::Field::Server},
        {"[::1]:0", nullptr, nullptr, serverfields::Field::Server},
        {nullptr, "ftp://example.com/", nullptr, serverfields::Field::PassportUrl},
        {nullptr, "https://", nullptr, serverfields::Field::PassportUrl},
        {nullptr, nullptr, "/no/such/authorities.pem", serverfields::Field::CaFile},
    };
    for (const auto& r : refused) {
        dialog.server.server = r.server ? wxString(r.server) : server;
        dialog.server.passportUrl = r.passportUrl ? wxString(r.passportUrl) : passport;
        dialog.server.caFile = r.caFile ? wxString(r.caFile) : authorities;
        dialog.refusals.clear();
        EXPECT_FALSE(presenter.OnConfirm());
        EXPECT_EQ(dialog.refusedField, r.field);
        ASSERT_EQ(dialog.refusals.size(), 1u);
        EXPECT_FALSE(dialog.refusals.back().empty());
        EXPECT_EQ(settings.GetServer(), server);
        EXPECT_EQ(settings.GetPassportUrl(), passport);
        EXPECT_EQ(settings.GetPassportCaFile(), authorities);
    }

    dialog.fileAnswer = caFile;
    presenter.OnChooseCaFile();
    EXPECT_EQ(dialog.server.caFile, caFile);
    dialog.server.server = "messenger.example.org:1864";
    dialog.server.passportUrl = "";
    EXPECT_TRUE(presenter.OnConfirm());
    EXPECT_EQ(settings.GetServer(), "messenger.example.org:1864");
    EXPECT_EQ(settings.GetPassportUrl(), GlobalSettings::DefaultPassportUrl) << "an empty address is the default";
    EXPECT_EQ(settings.GetPassportCaFile(), caFile);
}

// "My picture": a cancelled chooser changes nothing; a file that is no
// image is refused with its name; an image shows at once but is kept only
// on OK; Remove shows the default and takes it away on OK. The list's
// pictures and the shaking are account settings, on by default. Signed
// out, nothing of it is offered.
TEST_F(OptionsPresenterTest, MyPictureIsCheckedShownAndKeptOnOk)
{
    OtherPerson alice(Server(), "alice@example.com");
    picture::RemoveOwnPicture(alice.Engine());
    AccountSettings& account = *alice.Engine().GetAccountSettings();
    FakeOptionsDialog dialog;
    OptionsPresenter presenter(&alice.Engine(), dialog);
    presenter.Load();
    EXPECT_TRUE(dialog.picture.empty());
    EXPECT_TRUE(dialog.states.choosePicture);
    EXPECT_FALSE(dialog.states.removePicture);
    EXPECT_TRUE(dialog.account.showContactPictures);
    EXPECT_TRUE(dialog.account.shakeOnNudge);

    presenter.OnChoosePicture();
    EXPECT_EQ(dialog.pictureAsked, 1);
    EXPECT_TRUE(dialog.madeFrom.empty());

    dialog.pictureAnswer = "/tmp/notes.txt";
    presenter.OnChoosePicture();
    ASSERT_EQ(dialog.refusals.size(), 1u);
    EXPECT_TRUE(dialog.refusals.at(0).StartsWith("notes.txt cannot be used as your picture")) << dialog.refusals.at(0);
    EXPECT_TRUE(dialog.picture.empty());

    dialog.pictureAnswer = "/tmp/me.png";
    presenter.OnChoosePicture();
    const std::vector<uint8_t>& made = kPreparedPicture;
    EXPECT_EQ(dialog.picture, made);
    EXPECT_TRUE(dialog.states.removePicture);
    EXPECT_TRUE(picture::OwnPicturePath(alice.Engine()).empty()) << "kept only on OK";

    dialog.account.showContactPictures = false;
    dialog.account.shakeOnNudge = false;
    EXPECT_TRUE(presenter.OnConfirm());
    EXPECT_EQ(dialog.refusals.size(), 1u) << "the engine took the picture: " << dialog.refusals.back();
    EXPECT_EQ(picture::ReadOwnPicture(alice.Engine()), made);
    EXPECT_FALSE(account.GetShowContactPictures());
    EXPECT_FALSE(account.GetShakeOnNudge());

    FakeOptionsDialog again;
    OptionsPresenter second(&alice.Engine(), again);
    second.Load();
    EXPECT_EQ(again.picture, made);
    EXPECT_FALSE(again.account.showContactPictures);
    second.OnRemovePicture();
    EXPECT_TRUE(again.picture.empty());
    EXPECT_FALSE(again.states.removePicture);
    EXPECT_EQ(picture::ReadOwnPicture(alice.Engine()), made) << "kept until OK";
    again.account.showContactPictures = again.account.shakeOnNudge = true;
    EXPECT_TRUE(second.OnConfirm());
    EXPECT_TRUE(picture::OwnPicturePath(alice.Engine()).empty());
    EXPECT_TRUE(account.GetShowContactPictures());

    MsnMessenger signedOut;
    FakeOptionsDialog outside;
    OptionsPresenter third(&signedOut, outside);
    third.Load();
    EXPECT_FALSE(outside.states.choosePicture);
    outside.pictureAnswer = "/tmp/me.png";
    third.OnChoosePicture();
    EXPECT_EQ(outside.pictureAsked, 0);
}
