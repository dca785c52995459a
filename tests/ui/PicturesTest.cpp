// Display pictures and nudges in the real window against the local test
// server: a contact's stored picture (a known colour placed in the picture
// cache under its SHA-1) in the contact list, the contact card and the
// conversation tab, the user's own picture in the contact panel and the
// tab, the default again when the picture goes; the list's names in one
// column, pictures or not; nudges both ways with their notes and the
// window's shake.
#include "ContactListSupport.h"
#include "ConversationSupport.h"
#include "MainWindowSupport.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "settings/AccountSettings.h"
#include "settings/DataPaths.h"
#include "settings/PictureCache.h"
#include "ui/contacts/ContactPanel.h"
#include "ui/contacts/ContactTreeCtrl.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/pictures/PictureImages.h"
#include "ui/pictures/PictureLogic.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/statbmp.h>

using namespace mainwindowtest;
using namespace conversationtest;

namespace {

using Pictures = ConversationSuite;

// A PNG of one colour.
std::vector<uint8_t> SolidPng(const wxColour& colour, int width, int height)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::vector<uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

wxColour PixelOf(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxColour CentreOf(const wxStaticBitmap* shown)
{
    const wxBitmap bitmap = shown->GetBitmap();
    return PixelOf(bitmap, bitmap.GetWidth() / 2, bitmap.GetHeight() / 2);
}

// The engine's report that the contact's announced picture changed.
void AnnouncePicture(MessengerPanel& page, const std::shared_ptr<MsnContact>& contact,
                     const std::optional<MsnObject>& picture)
{
    contact->SetPicture(picture);
    MsnEvent changed(EVT_MSN_CONTACT_PICTURE_CHANGED);
    changed.SetContact(contact);
    page.GetEventHandler()->ProcessEvent(changed);
}

const wxColour kBlue(0, 90, 200);
const wxColour kRed(200, 30, 30);

} // namespace

TEST_F(Pictures, TheStoredPictureShowsInTheListCardTabAndPanel)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    MsnMessenger& engine = page->GetEngine();
    const std::shared_ptr<MsnContact> contact = engine.GetContactList()->FindContact(kBob);
    ASSERT_TRUE(contact);
    ASSERT_TRUE(PumpUntil([&] { return contact->IsOnline(); }));

    // Bob's picture, fetched and checked: stored under its SHA-1.
    const std::vector<uint8_t> blue = SolidPng(kBlue, 60, 40);
    const MsnObject object = MakePictureObject(kBob, blue, "0");
    ASSERT_FALSE(PictureCache(DataPaths::GetPictureCacheFolder()).Store(object.Sha1dHex(), blue).empty());
    // The user's own picture.
    ASSERT_EQ(picture::SetOwnPicture(engine, SolidPng(kRed, 96, 96)), "");
    page->ShowSettingsChanges();
    ContactPanel* panel = page->GetContactPanel();
    ASSERT_TRUE(PumpUntil([&] { return CentreOf(panel->GetPicture()) == kRed; })) << "decoded";

    ContactTreeCtrl* tree = panel->GetContactTree();
    ASSERT_TRUE(tree->ShowsPictures()) << "on by default";
    const wxTreeItemId item = tree->FindContactItem(contact->GetId());
    ASSERT_TRUE(item.IsOk());
    const int plain = tree->GetItemImage(item);
    AnnouncePicture(*page, contact, object);
    ASSERT_TRUE(PumpUntil([&] { return tree->GetItemImage(item) != plain; })) << "decoded";
    const int withPicture = tree->GetItemImage(item);
    const wxBitmap row = tree->GetImageList()->GetBitmap(withPicture);
    EXPECT_EQ(PixelOf(row, row.GetWidth() - picture::kListSide / 2, row.GetHeight() / 2), kBlue);
    EXPECT_NE(PixelOf(row, 8, row.GetHeight() / 2), kBlue) << "the presence icon stays at the left";

    contactlisttest::ClickIcon(*tree, tree->FindContactItem(contact->GetId()));
    ASSERT_NE(tree->GetPopup(), nullptr);
    EXPECT_EQ(CentreOf(tree->GetPopup()->GetPicture()), kBlue);
    tree->ClosePopup();

    // One-to-one: both pictures beside the transcript.
    SessionPanel* tab = page->OpenConversation(kBob);
    ASSERT_TRUE(tab);
    RunEventLoop(100);
    EXPECT_TRUE(tab->GetPartnerPicture()->IsShown());
    EXPECT_TRUE(tab->GetOwnPicture()->IsShown());
    EXPECT_EQ(CentreOf(tab->GetPartnerPicture()), kBlue);
    EXPECT_EQ(CentreOf(tab->GetOwnPicture()), kRed);
    EXPECT_GT(tab->GetPartnerPicture()->GetScreenPosition().x, tab->GetViewer()->GetScreenPosition().x)
        << "beside the transcript";

    // The picture is no longer announced: the default everywhere.
    AnnouncePicture(*page, contact, std::nullopt);
    EXPECT_EQ(tree->GetItemImage(tree->FindContactItem(contact->GetId())), plain);
    EXPECT_NE(CentreOf(tab->GetPartnerPicture()), kBlue);
    // Pictures in the list turned off: plain presence icons.
    AnnouncePicture(*page, contact, object);
    engine.GetAccountSettings()->SetShowContactPictures(false);
    page->ShowSettingsChanges();
    EXPECT_FALSE(tree->ShowsPictures());
    EXPECT_EQ(tree->GetItemImage(tree->FindContactItem(contact->GetId())), plain);
    engine.GetAccountSettings()->SetShowContactPictures(true);

    picture::RemoveOwnPicture(engine);
    page->ShowSettingsChanges();
    EXPECT_NE(CentreOf(panel->GetPicture()), kRed);
    EXPECT_NE(CentreOf(tab->GetOwnPicture()), kRed);
}

// A stored picture is never decoded on the GUI thread: the list asks for
// it and goes on with the default picture at once; the decoded picture
// arrives later, and every place and side then shows it from that one
// decode.
TEST_F(Pictures, APictureIsDecodedOffTheGuiThreadAndShownWhenItArrives)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    MsnMessenger& engine = page->GetEngine();
    const std::shared_ptr<MsnContact> contact = engine.GetContactList()->FindContact(kBob);
    ASSERT_TRUE(contact);
    ContactTreeCtrl* tree = page->GetContactPanel()->GetContactTree();
    ASSERT_TRUE(tree->ShowsPictures());
    const wxTreeItemId item = tree->FindContactItem(contact->GetId());
    const int plain = tree->GetItemImage(item);

    // A colour no other test uses, so nothing of it is decoded yet.
    const wxColour violet(120, 40, 170);
    const std::vector<uint8_t> png = SolidPng(violet, 200, 150);
    const MsnObject object = MakePictureObject(kBob, png, "0");
    ASSERT_FALSE(PictureCache(DataPaths::GetPictureCacheFolder()).Store(object.Sha1dHex(), png).empty());
    PictureImages& images = PictureImages::Get();
    ASSERT_FALSE(images.IsDecoded(object.Sha1dHex()));
    AnnouncePicture(*page, contact, object);
    // The announcement was handled without decoding: the row shows the
    // default and the decode waits for the worker.
    EXPECT_EQ(tree->GetItemImage(item), plain);
    EXPECT_FALSE(images.IsDecoded(object.Sha1dHex()));
    EXPECT_GE(images.CountPending(), 1u);
    const wxBitmap asked = images.Bitmap(object.Sha1dHex(), engine.GetPicturePath(kBob), picture::kLargeSide);
    EXPECT_NE(PixelOf(asked, picture::kLargeSide / 2, picture::kLargeSide / 2), violet) << "the default, at once";

    ASSERT_TRUE(PumpUntil([&] { return tree->GetItemImage(item) != plain; })) << "the decode never came back";
    EXPECT_TRUE(images.IsDecoded(object.Sha1dHex()));
    const wxBitmap row = tree->GetImageList()->GetBitmap(tree->GetItemImage(item));
    EXPECT_EQ(PixelOf(row, row.GetWidth() - picture::kListSide / 2, row.GetHeight() / 2), violet);
    // The other sides come from the same decode, at once.
    for (int side : {picture::kCardSide, picture::kLargeSide, picture::kPanelSide}) {
        const wxBitmap shown = images.Bitmap(object.Sha1dHex(), engine.GetPicturePath(kBob), side);
        EXPECT_EQ(shown.GetWidth(), side);
        EXPECT_EQ(PixelOf(shown, side / 2, side / 2), violet) << side;
    }
    EXPECT_EQ(images.CountPending(), 0u);
}

// In the real tree every name of a level starts at one x, whether the row
// shows the contact's own picture or the default one; the rows start one
// indent right of their heading's name; pictures off move the names back
// by the picture's column and nothing else. A name cut off at the edge
// has its whole text as tip.
TEST_F(Pictures, NamesLineUpWithAndWithoutPictures)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    MsnMessenger& engine = page->GetEngine();
    const std::shared_ptr<MsnContact> bob = engine.GetContactList()->FindContact(kBob);
    ASSERT_TRUE(bob);
    const std::vector<uint8_t> blue = SolidPng(kBlue, 40, 40);
    const MsnObject object = MakePictureObject(kBob, blue, "0");
    ASSERT_FALSE(PictureCache(DataPaths::GetPictureCacheFolder()).Store(object.Sha1dHex(), blue).empty());
    AnnouncePicture(*page, bob, object);

    ContactTreeCtrl* tree = page->GetContactPanel()->GetContactTree();
    const wxTreeItemId heading = tree->FindGroupItem(wxString());
    const wxTreeItemId withPicture = tree->FindContactItem(bob->GetId());
    const wxTreeItemId withDefault =
        tree->FindContactItem(engine.GetContactList()->FindContact("carol@chat.example.com")->GetId());
    ASSERT_TRUE(heading.IsOk() && withPicture.IsOk() && withDefault.IsOk());
    struct Columns
    {
        int heading, rowStart, ownText, defaultText;
    };
    const auto measure = [&] {
        RunEventLoop(50);
        wxRect headingText, own, other;
        EXPECT_TRUE(tree->GetBoundingRect(heading, headingText, true));
        EXPECT_TRUE(tree->GetBoundingRect(withPicture, own, true));
        EXPECT_TRUE(tree->GetBoundingRect(withDefault, other, true));
        // Where the row starts: the first point from the left on its image.
        int rowStart = -1;
        for (int x = 0; x < own.x && rowStart < 0; ++x) {
            int flags = 0;
            if (tree->HitTest(wxPoint(x, own.y + own.height / 2), flags) == withPicture &&
                (flags & wxTREE_HITTEST_ONITEMICON))
                rowStart = x;
        }
        return Columns{headingText.x, rowStart, own.x, other.x};
    };

    ASSERT_TRUE(tree->ShowsPictures());
    ASSERT_TRUE(PumpUntil([&] { return tree->GetItemImage(withPicture) != tree->GetItemImage(withDefault); }));
    const Columns on = measure();
    EXPECT_EQ(on.ownText, on.defaultText);
    EXPECT_EQ(on.rowStart, on.heading + static_cast<int>(tree->GetIndent()));

    engine.GetAccountSettings()->SetShowContactPictures(false);
    page->ShowSettingsChanges();
    const Columns off = measure();
    engine.GetAccountSettings()->SetShowContactPictures(true);
    EXPECT_EQ(off.ownText, off.defaultText);
    EXPECT_EQ(off.heading, on.heading);
    EXPECT_EQ(off.rowStart, on.rowStart);
    EXPECT_EQ(on.ownText - off.ownText,
              contacttree::ContactRowImage(true).width - contacttree::ContactRowImage(false).width);

    // A name cut off at the right edge shows whole as the row's tip.
    const wxString longName = "Carol Bartholomew Fitzgerald-Smythe, away until the Monday after next";
    tree->SetContactLabel("carol@chat.example.com", longName);
    RunEventLoop(50);
    const auto tipOf = [&](const wxTreeItemId& item) {
        wxTreeEvent ask(wxEVT_TREE_ITEM_GETTOOLTIP, tree, item);
        tree->GetEventHandler()->ProcessEvent(ask);
        return ask.GetToolTip();
    };
    EXPECT_EQ(tipOf(tree->FindContactItem(bob->GetId())), "");
    EXPECT_EQ(tipOf(tree->FindContactItem(engine.GetContactList()->FindContact("carol@chat.example.com")->GetId())),
              longName);
}

TEST_F(Pictures, NudgesWriteNotesAndShakeTheWindow)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    ASSERT_TRUE(PumpUntil([&] {
        const auto contact = page->GetEngine().GetContactList()->FindContact(kBob);
        return contact && contact->IsOnline();
    }));
    window.Frame().Show();
    window.Frame().Move(100, 100);
    RunEventLoop(100);
    const wxPoint origin = window.Frame().GetPosition();

    // Bob nudges first: Alice gets a tab with the note, and the window shakes.
    bob.Engine().GetSessions().GetOrCreate(kAlice)->SendNudge();
    SessionPanel* tab = nullptr;
    ASSERT_TRUE(LoopUntil([&] {
        tab = page->GetConversationNotebook()->GetPageCount() ? page->GetConversationNotebook()->GetTab(0) : nullptr;
        return tab && Transcript(*tab).Contains("Bob sent you a nudge.");
    })) << (tab ? Transcript(*tab) : wxString());
    EXPECT_TRUE(window.Frame().GetShakes().IsShaking());
    ASSERT_TRUE(LoopUntil([&] { return !window.Frame().GetShakes().IsShaking(); }, 5000));
    EXPECT_EQ(window.Frame().GetPosition(), origin) << "back in its place";

    // Alice answers with the button: Bob receives it, the note is written,
    // and for five seconds neither the button nor the menu sends another.
    ASSERT_TRUE(WaitReady(*tab));
    ASSERT_TRUE(tab->GetPresenter().CanNudge());
    std::unique_ptr<wxMenu> menu(tab->GetEditor()->CreateContextMenu());
    EXPECT_TRUE(menu->IsEnabled(SessionEditor::IdSendNudge()));
    Click(tab->GetNudgeButton());
    ASSERT_TRUE(PumpUntil([&] { return bob.nudges.size() == 1; }));
    EXPECT_EQ(bob.nudges.at(0), kAlice);
    EXPECT_TRUE(Transcript(*tab).Contains("You sent a nudge.")) << Transcript(*tab);
    menu.reset(tab->GetEditor()->CreateContextMenu());
    EXPECT_FALSE(menu->IsEnabled(SessionEditor::IdSendNudge()));
    RunEventLoop(200);
    EXPECT_FALSE(tab->GetNudgeButton()->IsEnabled());
    tab->GetPresenter().SendNudge();
    // A line sent after it reaches Bob after anything sent before it.
    Send(*tab, "after the nudges");
    ASSERT_TRUE(bob.WaitTexts(1));
    EXPECT_EQ(bob.texts.at(0), "after the nudges");
    EXPECT_EQ(bob.nudges.size(), 1u);
    EXPECT_EQ(Transcript(*tab).Find("You sent a nudge."), Transcript(*tab).rfind("You sent a nudge."));
}

// The user's picture is made from any image the toolkit reads: the centred
// square of it, 96×96, as PNG; a file that is no image gives nothing.
TEST_F(Pictures, TheOwnPictureIsTheCentredSquareAt96)
{
    // A wide JPEG: red in the middle third, blue at both sides.
    wxImage wide(300, 100);
    wide.SetRGB(wxRect(0, 0, 300, 100), kBlue.Red(), kBlue.Green(), kBlue.Blue());
    wide.SetRGB(wxRect(100, 0, 100, 100), kRed.Red(), kRed.Green(), kRed.Blue());
    const wxString jpeg = wxFileName::CreateTempFileName("wrenlix-picture") + ".jpg";
    ASSERT_TRUE(wide.SaveFile(jpeg, wxBITMAP_TYPE_JPEG));
    const std::vector<uint8_t> made = picture::MakeOwnPicture(jpeg);
    ASSERT_FALSE(made.empty());
    wxMemoryInputStream in(made.data(), made.size());
    wxImage square;
    ASSERT_TRUE(square.LoadFile(in, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(square.GetSize(), wxSize(picture::kLargeSide, picture::kLargeSide));
    for (const wxPoint& at : {wxPoint(3, 3), wxPoint(48, 48), wxPoint(92, 92)}) {
        const wxColour seen(square.GetRed(at.x, at.y), square.GetGreen(at.x, at.y), square.GetBlue(at.x, at.y));
        EXPECT_NEAR(seen.Red(), kRed.Red(), 12) << at.x;
        EXPECT_NEAR(seen.Blue(), kRed.Blue(), 12) << at.x;
    }

    const wxString text = wxFileName::CreateTempFileName("wrenlix-notes");
    wxFFile(text, "w").Write("not a picture");
    EXPECT_TRUE(picture::MakeOwnPicture(text).empty());
    EXPECT_TRUE(picture::MakeOwnPicture(text + ".missing").empty());
    wxRemoveFile(jpeg);
    wxRemoveFile(text);
}

// End to end: Bob sets a picture in his program; Alice's engine sees it
// announced, fetches it from Bob and checks it, and her list, card and tab
// show it.
TEST_F(Pictures, APictureFetchedFromTheContactShows)
{
    Window window;
    MessengerPanel* page = SignIn(window, kAlice);
    ASSERT_TRUE(page);
    Peer bob(Server(), kBob);
    const std::shared_ptr<MsnContact> contact = page->GetEngine().GetContactList()->FindContact(kBob);
    ASSERT_TRUE(contact);
    ASSERT_TRUE(PumpUntil([&] { return contact->IsOnline(); }));

    const wxColour green(20, 170, 60);
    const std::vector<uint8_t> png = SolidPng(green, 96, 96);
    const wxString file = wxFileName::CreateTempFileName("wrenlix-bob") + ".png";
    wxFFile(file, "wb").Write(png.data(), png.size());
    ASSERT_EQ(bob.Engine().SetOwnPicture(file), MsnMessenger::PictureRefusal::None);
    wxRemoveFile(file);

    ContactTreeCtrl* tree = page->GetContactPanel()->GetContactTree();
    SessionPanel* tab = page->OpenConversation(kBob);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(PumpUntil([&] { return CentreOf(tab->GetPartnerPicture()) == green; }, 30000))
        << "the picture did not arrive";
    const int image = tree->GetItemImage(tree->FindContactItem(contact->GetId()));
    const wxBitmap row = tree->GetImageList()->GetBitmap(image);
    EXPECT_EQ(PixelOf(row, row.GetWidth() - picture::kListSide / 2, row.GetHeight() / 2), green);

    // Bob removes it: Alice shows the default again.
    bob.Engine().RemoveOwnPicture();
    ASSERT_TRUE(PumpUntil([&] { return CentreOf(tab->GetPartnerPicture()) != green; }, 30000));
}
