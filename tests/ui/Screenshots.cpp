// Pictures of the main window's states for people to look at, taken from
// the screen (the real windows, not drawings of them). Runs only when
// WRENLIX_SCREENSHOT_DIR names the folder for the PNG files
// (tools/screenshots.sh sets it); otherwise it is skipped.
#include "ContactListSupport.h"
#include "ElsewhereCli.h"
#include "MainWindowSupport.h"

#include "app/GuiTestSupport.h"
#include "engine/ManualClock.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"
#include "settings/GlobalSettings.h"
#include "settings/DataPaths.h"
#include "ui/contacts/ContactPanel.h"
#include "ui/contacts/ContactTreeCtrl.h"
#include "ui/mainwindow/LoginPanel.h"
#include <wx/collpane.h>
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerNotebook.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/mainwindow/AddContactDialog.h"
#include "ui/mainwindow/AddedYouWindow.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/TransferSnapshot.h"
#include "settings/AccountSettings.h"
#include "ui/conversations/EmoticonChooser.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"
#include "ui/conversations/TextStyle.h"

#include <wx/bmpbuttn.h>
#include <wx/srchctrl.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include "ui/options/ConfigWindow.h"
#include "ui/pictures/PictureLogic.h"
#include "engine/MsnEvent.h"
#include "settings/PictureCache.h"
#include <wx/dcmemory.h>
#include <wx/mstream.h>
#include "ui/transfers/FileTransferWindow.h"

#include <wx/bookctrl.h>

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <functional>
#include <limits>

#include <cstdlib>
#include <dlfcn.h>

using namespace mainwindowtest;

namespace {

wxString ScreenshotFolder()
{
    const char* folder = std::getenv("WRENLIX_SCREENSHOT_DIR");
    return folder ? wxString::FromUTF8(folder) : wxString();
}

// The toolkit's screen device context reads nothing back under GTK 3, so
// the pixels come from the X server through GDK, which the toolkit has
// loaded already (looked up at run time: the test does not link GDK).
struct Gdk
{
    using RootWindow = void* (*)();
    using FromWindow = void* (*)(void*, int, int, int, int);
    using Save = int (*)(void*, const char*, const char*, void**, ...);
    using Unref = void (*)(void*);
    using WidgetWindow = void* (*)(void*);
    WidgetWindow widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    RootWindow rootWindow = reinterpret_cast<RootWindow>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
    FromWindow fromWindow = reinterpret_cast<FromWindow>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    Save save = reinterpret_cast<Save>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_save"));
    Unref unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    bool Ok() const { return widgetWindow && rootWindow && fromWindow && save && unref; }
};

void Save(void* gdkWindow, const wxRect& rect, const wxString& name)
{
    const wxString path = ScreenshotFolder() + "/" + name + ".png";
    static const Gdk gdk;
    ASSERT_TRUE(gdk.Ok());
    // Without a window of its own: the screen (popups over the frame).
    void* pixbuf = gdk.fromWindow(gdkWindow ? gdkWindow : gdk.rootWindow(), rect.GetX(), rect.GetY(), rect.GetWidth(),
                                  rect.GetHeight());
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_TRUE(gdk.save(pixbuf, path.utf8_str(), "png", nullptr, nullptr)) << path;
    gdk.unref(pixbuf);
}

// A real event loop for a moment, so the toolkit paints the windows.
void LetItPaint()
{
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(600);
    loop.Run();
}

void Capture(wxTopLevelWindow& window, const wxString& name)
{
    // A pointer left over a control by an earlier picture would leave its
    // hover effects (or a tooltip) in this one.
    wxUIActionSimulator().MouseMove(1270, 1015);
    window.Raise();
    window.Refresh();
    LetItPaint();
    const wxRect rect = window.GetScreenRect();
    static const Gdk gdk;
    ASSERT_TRUE(gdk.Ok());
    Save(gdk.widgetWindow(window.GetHandle()), wxRect(rect.GetSize()), name);
}

// A popup menu is a window of its own: the picture is taken from the
// screen around the main window while the menu is up, then the menu goes.
void CaptureWithPopup(wxTopLevelWindow& window, wxWindow& owner, wxMenu& menu, const wxPoint& where,
                      const wxString& name)
{
    static const Gdk gdk;
    ASSERT_TRUE(gdk.Ok());
    using Popdown = void (*)(void*);
    const auto popdown = reinterpret_cast<Popdown>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown"));
    ASSERT_NE(popdown, nullptr);
    wxTimer shoot;
    shoot.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The menu may reach below the window.
        wxRect area = window.GetScreenRect();
        area.SetHeight(area.GetHeight() + 150);
        Save(gdk.rootWindow(), area, name);
        popdown(menu.m_menu);
    });
    shoot.StartOnce(800);
    owner.PopupMenu(&menu, where);
}

// A real event loop for a moment, so the toolkit paints the windows.
void Paint(int milliseconds = 600)
{
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(milliseconds);
    loop.Run();
}

// The screen around the window, with the popups over it.
void CaptureScreen(wxTopLevelWindow& window, const wxString& name)
{
    Paint();
    Save(nullptr, window.GetScreenRect().Inflate(0, 0).Intersect(wxRect(0, 0, 1280, 1024)), name);
}

// Runs `open` (which shows a modal popup menu) and takes the picture while
// the menu is up, then closes it with Escape.
void CaptureMenu(wxTopLevelWindow& window, const wxString& name, const std::function<void()>& open)
{
    wxTimer shoot;
    shoot.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        Save(nullptr, window.GetScreenRect().Intersect(wxRect(0, 0, 1280, 1024)), name);
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    shoot.StartOnce(800);
    open();
    Paint(200);
}

// The picture tests are disabled in test runs: tools/screenshots.sh runs
// them with a display and a folder for the pictures.
class Screenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WRENLIX_REQUIRE_DISPLAY();
        if (ScreenshotFolder().empty())
            GTEST_SKIP() << "set WRENLIX_SCREENSHOT_DIR to take the pictures";
        EnsureAppStarted();
    }
};

// A fresh server of the contact list's accounts (no cached lists), used
// from now on, with no last user in the sign-in form.
std::unique_ptr<testsupport::TestServerProcess> FreshListServer()
{
    auto server = uitest::StartFreshServer();
    UseServer(*server);
    GlobalSettings::Get()->WriteString(GlobalSettings::KeyUser, wxString());
    return server;
}

// Alice signed in in the window, sized `size`, her groups in; null when
// she is not.
MessengerPanel* SignInAlice(Window& window, const wxSize& size)
{
    window.Frame().SetSize(wxRect(wxPoint(20, 20), size));
    MessengerPanel& page = *window.CurrentPage();
    SignInFromForm(page, "alice@example.com", kPassword);
    if (!WaitSignedIn(page))
        return nullptr;
    ContactTreeCtrl& tree = *page.GetContactPanel()->GetContactTree();
    return PumpUntil([&] { return contactlisttest::Find(tree, "Friends").IsOk(); }) ? &page : nullptr;
}

} // namespace

TEST_F(Screenshots, DISABLED_MainWindowStates)
{
    testsupport::TestServerProcess server(ServerConfig());
    ASSERT_TRUE(server.IsRunning());
    UseServer(server);
    GlobalSettings::Get()->WriteString(GlobalSettings::KeyUser, wxString());

    Window window;
    MainFrame& frame = window.Frame();
    MessengerPanel& first = *window.CurrentPage();
    Capture(frame, "1-sign-in-form");

    {
        PlainPort silent(true);
        UseServerPort(silent.Port());
        SignInFromForm(first, "alice@example.com", kPassword);
        Capture(frame, "2-connecting");
        Click(first.GetLoginPanel()->GetActionButton());
    }

    UseServer(server);
    SignInFromForm(first, "alice@example.com", "wrong");
    ASSERT_TRUE(PumpUntil([&] { return first.GetEngine().GetState() == MsnMessenger::State::LoginFailed; }));
    Capture(frame, "3-login-failed");

    SignInFromForm(first, "alice@example.com", kPassword);
    ASSERT_TRUE(WaitSignedIn(first));
    PumpUntil([&] { return PageImage(first) == PresenceStatus::IconOnline; });
    Capture(frame, "4-signed-in");

    ChooseMenu(frame, MainFrameIds::Get().newPage);
    MessengerPanel& second = *window.CurrentPage();
    SignInFromForm(second, "bob@example.com", kPassword, PresenceStatus::IndexOfCode("BSY"));
    ASSERT_TRUE(WaitSignedIn(second));
    PumpUntil([&] { return PageImage(second) == PresenceStatus::IconBusy; });
    Capture(frame, "5-two-pages");

    // Chinese: a third page that failed to sign in, beside the two accounts.
    ChooseMenu(frame, MainFrameIds::Get().newPage);
    MessengerPanel& third = *window.CurrentPage();
    SignInFromForm(third, "carol@example.com", "wrong", PresenceStatus::IndexOfCode("LUN"));
    ASSERT_TRUE(PumpUntil([&] { return third.GetEngine().GetState() == MsnMessenger::State::LoginFailed; }));
    ChooseMenu(frame, MainFrameIds::Get().chinese);
    Capture(frame, "6-chinese");

    // The "added you" window with several people, in Chinese too.
    frame.GetNotebook()->SetSelection(0);
    std::vector<std::unique_ptr<OtherPerson>> adders;
    for (const char* address : {"dave@example.com", "erin@example.com", "frank@example.com"}) {
        adders.push_back(std::make_unique<OtherPerson>(server, address));
        adders.back()->Engine().AddContact("alice@example.com");
    }
    UseServer(server);
    MessengerPanel& alice = *window.Page(0);
    ASSERT_TRUE(PumpUntil([&] {
        return alice.GetAddedYouWindow() && alice.GetAddedYouWindow()->GetPresenter().CountWaiting() == 3;
    }));
    AddedYouWindow& notice = *alice.GetAddedYouWindow();
    notice.Move(frame.GetScreenRect().GetRight() + 10, 50);
    Capture(notice, "7-added-you-chinese");
    notice.Close();

    ChooseMenu(frame, MainFrameIds::Get().english);
}

TEST_F(Screenshots, DISABLED_Conversations)
{
    testsupport::TestServerProcess server(ServerConfig());
    ASSERT_TRUE(server.IsRunning());
    UseServer(server);

    Window window;
    MainFrame& frame = window.Frame();
    frame.SetSize(900, 600);
    MessengerPanel& page = *window.CurrentPage();
    SignInFromForm(page, "alice@example.com", kPassword);
    ASSERT_TRUE(WaitSignedIn(page));
    ASSERT_TRUE(PumpUntil([&] { return page.GetEngine().GetPendingListItems() == 0; }));
    page.GetEngine().GetAccountSettings()->SetShowTimeStamp(true);
    OtherPerson bob(server, "bob@example.com");
    bob.Engine().GetAccountSettings()->SetTextColour(TextColour{0, 64, 192});
    auto carol = std::make_unique<OtherPerson>(server, "carol@example.com");

    // One to one, both ways, with time stamps.
    SessionPanel* tab = page.OpenConversation("bob@example.com");
    ASSERT_TRUE(tab);
    auto send = [&](const wxString& text) {
        Type(tab->GetEditor(), text);
        wxKeyEvent enter(wxEVT_KEY_DOWN);
        enter.m_keyCode = WXK_RETURN;
        tab->GetEditor()->GetEventHandler()->ProcessEvent(enter);
    };
    auto waitFor = [&](SessionPanel* where, const wxString& text) {
        return PumpUntil([&] { return where->GetViewer()->GetValue().Contains(text); });
    };
    send("Hi Bob, are you coming tonight?");
    ASSERT_TRUE(PumpUntil([&] { return bob.Engine().GetSessions().GetCount() == 1; }));
    auto bobSide = bob.Engine().GetSessions().GetSessions().front();
    bobSide->SendText("Yes! I will bring the photos.\nSee you at eight.");
    ASSERT_TRUE(waitFor(tab, "See you at eight."));
    send("Great, see you then.");
    Capture(frame, "8-conversation");

    // Emoticons both ways, and the chooser.
    bobSide->SendText("Wonderful :D (Y) I made a cake (^) for you (L)");
    ASSERT_TRUE(waitFor(tab, "for you"));
    send("Thanks :) I will bring drinks (B)(D) ;)");
    Paint(300);
    Capture(frame, "19-emoticons");
    auto captureChooser = [&](const wxString& name) {
        wxTimer shoot;
        shoot.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* top : wxTopLevelWindows) {
                if (auto* chooser = dynamic_cast<EmoticonChooser*>(top)) {
                    // The third button has the keyboard, as after a press of
                    // the right arrow key twice.
                    chooser->GetButtons()[2]->SetFocus();
                    LetItPaint();
                    wxRect area = frame.GetScreenRect().Union(chooser->GetScreenRect());
                    Save(nullptr, area.Intersect(wxRect(0, 0, 1280, 1024)), name);
                    chooser->EndModal(wxID_CANCEL);
                }
            }
        });
        shoot.StartOnce(800);
        wxCommandEvent press(wxEVT_BUTTON, tab->GetEmoticonButton()->GetId());
        press.SetEventObject(tab->GetEmoticonButton());
        tab->GetEmoticonButton()->GetEventHandler()->ProcessEvent(press);
    };
    captureChooser("20-emoticon-chooser");

    // A refused message and a file offer.
    tab->ShowSendFailure("This line did not reach Bob.");
    const wxString path = wxFileName::GetTempDir() + "/holiday-photos.zip";
    {
        wxFFile file(path, "wb");
        file.Write(std::string(250000, 'p').data(), 250000);
    }
    ASSERT_TRUE(bobSide->SendFile(path));
    ASSERT_TRUE(waitFor(tab, "holiday-photos.zip"));
    Capture(frame, "9-refused-and-file-offer");

    // The input's context menu.
    tab->GetEditor()->SetValue("Typed text");
    std::unique_ptr<wxMenu> menu(tab->GetEditor()->CreateContextMenu());
    CaptureWithPopup(frame, *tab->GetEditor(), *menu, wxPoint(40, 10), "10-input-menu");

    // Carol joins: a group conversation with three participants.
    tab->GetSession().Invite("carol@example.com");
    ASSERT_TRUE(PumpUntil([&] { return carol->Engine().GetSessions().GetCount() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return tab->GetSession().GetParticipants().size() == 2; }));
    carol->Engine().GetSessions().GetSessions().front()->SendText("Hi both, Carol here. Count me in!");
    ASSERT_TRUE(waitFor(tab, "Count me in!"));
    send("Welcome, Carol.");
    // She leaves again (signs out): both notes in the transcript.
    carol.reset();
    ASSERT_TRUE(waitFor(tab, "left the conversation")) << tab->GetViewer()->GetValue();
    Capture(frame, "11-group-conversation");

    // A long conversation over two days, scrolled to its end: short time
    // stamps and the note with the date when the day changes.
    SessionPanel* longTab = page.OpenConversation("carol@example.com");
    ASSERT_TRUE(longTab);
    TranscriptPresenter& transcript = longTab->GetViewer()->GetPresenter();
    const wxDateTime yesterday = wxDateTime::Now().GetDateOnly() - wxDateSpan::Day() + wxTimeSpan::Minutes(23 * 60 + 41);
    const RunLook blue = MakeLook(*wxNORMAL_FONT, wxColour(0, 64, 192));
    const RunLook black = MakeLook(*wxNORMAL_FONT, *wxBLACK);
    for (int i = 0; i < 36; ++i) {
        const wxDateTime when = yesterday + wxTimeSpan::Minutes(i);
        const bool mine = i % 3 == 0;
        transcript.AddMessage(mine ? "Alice" : "Carol",
                              wxString::Format(mine ? "Line %d of a long evening chat from me." :
                                                      "And line %d from Carol.", i + 1),
                              mine ? black : blue, when, true, false);
    }
    Paint(300);
    Capture(frame, "17-long-conversation");

    // A selection in the transcript.
    const wxString shown = longTab->GetViewer()->GetValue();
    const long from = shown.rfind("And line 32");
    longTab->GetViewer()->SetSelection(from, from + 50);
    Capture(frame, "18-transcript-selection");
    page.GetConversationNotebook()->SelectPageOf(tab);

    // Chinese.
    ChooseMenu(frame, MainFrameIds::Get().chinese);
    bobSide->SendText(wxString::FromUTF8("你好！照片已经发给你了。:)"));
    ASSERT_TRUE(waitFor(tab, wxString::FromUTF8("照片")));
    send(wxString::FromUTF8("谢谢(Y)，明天见(L)"));
    ASSERT_TRUE(waitFor(tab, wxString::FromUTF8("明天见")));
    tab->ShowSendFailure(wxString::FromUTF8("这条消息没有发出去。"));
    Capture(frame, "12-conversation-chinese");
    captureChooser("21-emoticon-chooser-chinese");
    ChooseMenu(frame, MainFrameIds::Get().english);
    wxRemoveFile(path);
}

// The transfer window with a row in each main state, and every page of the
// Options dialog, in English and in Chinese.
TEST_F(Screenshots, DISABLED_TransferWindowAndOptions)
{
    testsupport::TestServerProcess server(ServerConfig());
    ASSERT_TRUE(server.IsRunning());
    UseServer(server);
    Window window;
    MainFrame& frame = window.Frame();
    MessengerPanel& page = *window.CurrentPage();
    SignInFromForm(page, "alice@example.com", kPassword);
    ASSERT_TRUE(WaitSignedIn(page));

    page.OpenTransferWindow();
    FileTransferWindow& transfers = *page.GetTransferWindow();
    struct Row
    {
        const char* name;
        bool sending;
        uint64_t size;
        transferrow::RowState state;
    };
    const Row rows[] = {{"holiday-photos.zip", false, 48213504, transferrow::RowState::Cancelled},
                        {"notes.txt", true, 5000, transferrow::RowState::Done},
                        {"song.mp3", true, 4404019, transferrow::RowState::Transferring},
                        {"report.pdf", false, 734003, transferrow::RowState::Waiting}};
    uint32_t id = 1;
    for (const Row& row : rows) {
        auto record = std::make_shared<TransferSnapshot>();
        record->id = wxString::Format("%u", id++);
        record->direction = row.sending ? TransferSnapshot::Direction::Outgoing : TransferSnapshot::Direction::Incoming;
        record->fileName = row.name;
        record->totalSize = row.size;
        record->bytesDone = row.state == transferrow::RowState::Transferring ? row.size / 3 : 0;
        transfers.AddTransfer(record, nullptr);
        FileTransferPanel* panel = transfers.FindTransferRow(record->id);
        if (row.state == transferrow::RowState::Done)
            panel->GetPresenter().OnCompleted(record);
        else
            panel->SetState(row.state);
        if (row.state == transferrow::RowState::Transferring)
            transfers.UpdateProgress(record, 187000);
    }
    transfers.SetSize(420, 520);
    transfers.Move(frame.GetScreenRect().GetRight() + 10, 50);

    auto optionsPages = [&](const wxString& prefix) {
        ConfigWindow* dialog = new ConfigWindow(&frame, &page.GetEngine());
        dialog->LoadValues();
        dialog->Show();
        const char* names[] = {"personal", "messages", "file-transfer", "connection"};
        for (size_t i = 0; i < dialog->GetBookCtrl()->GetPageCount(); ++i) {
            dialog->GetBookCtrl()->SetSelection(i);
            Capture(*dialog, prefix + names[i]);
        }
        dialog->Destroy();
    };
    Capture(transfers, "8-transfers");
    optionsPages("9-options-");
    ChooseMenu(frame, MainFrameIds::Get().chinese);
    Capture(transfers, "10-transfers-chinese");
    optionsPages("11-options-chinese-");
    ChooseMenu(frame, MainFrameIds::Get().english);
}

// The contact list: groups with mixed presence and a blocked contact, a
// search, the contact popup, the status menu, a contact's menu, Chinese.
TEST_F(Screenshots, DISABLED_ContactList)
{
    const auto server = FreshListServer();
    ASSERT_TRUE(server->IsRunning());
    Window window;
    MainFrame& frame = window.Frame();
    MessengerPanel* alice = SignInAlice(window, wxSize(720, 560));
    ASSERT_TRUE(alice);
    MessengerPanel& page = *alice;
    ContactPanel& panel = *page.GetContactPanel();
    ContactTreeCtrl& tree = *panel.GetContactTree();

    OtherPerson bob(*server, "bob@example.com");
    OtherPerson carol(*server, "carol@example.com");
    OtherPerson frank(*server, "frank@example.com");
    OtherPerson erin(*server, "erin@example.com");
    UseServer(*server);
    bob.Engine().SetStatus("BSY");
    frank.Engine().SetStatus("AWY");
    page.GetEngine().BlockContact("dave@example.com");
    PumpUntil([&] { return tree.GetItemText(contactlisttest::Find(tree, "Friends")) == "Friends (3/5)"; });
    PumpUntil([&] {
        const wxTreeItemId dave = contactlisttest::Find(tree, "Dave", contactlisttest::Find(tree, "Friends"));
        return dave.IsOk() && tree.GetItemImage(dave) == PresenceStatus::IconBlocked;
    });
    tree.Expand(contactlisttest::Find(tree, "Friends"));
    tree.Expand(contactlisttest::Find(tree, "Work"));
    Capture(frame, "8-contact-list");
    // The same list without the pictures.
    const auto showPictures = [&](bool show) {
        page.GetEngine().GetAccountSettings()->SetShowContactPictures(show);
        page.ShowSettingsChanges();
    };
    showPictures(false);
    Capture(frame, "8-contact-list-no-pictures");
    showPictures(true);

    // The contact popup, opened by a click on Carol's icon.
    const wxTreeItemId carolItem = contactlisttest::Find(tree, "Carol", contactlisttest::Find(tree, "Friends"));
    wxRect row;
    tree.GetBoundingRect(carolItem, row);
    auto contactCard = [&](const wxString& name) {
        wxUIActionSimulator().MouseMove(tree.ClientToScreen(row.GetLeftTop() + wxPoint(10, row.GetHeight() / 2)));
        Paint(200);
        contactlisttest::ClickIcon(tree, carolItem);
        CaptureScreen(frame, name);
        tree.ClosePopup();
    };
    contactCard("10-contact-popup");

    // A contact's menu.
    CaptureMenu(frame, "11-contact-menu", [&] {
        wxMouseEvent press(wxEVT_RIGHT_DOWN);
        press.SetPosition(row.GetLeftTop() + wxPoint(40, row.GetHeight() / 2));
        press.SetEventObject(&tree);
        tree.GetEventHandler()->ProcessEvent(press);
    });

    // The status menu, from the status link.
    wxGenericHyperlinkCtrl* link = panel.GetStatusLink();
    auto statusMenu = [&](const wxString& name) {
        wxUIActionSimulator().MouseMove(link->GetScreenRect().GetLeftTop() + wxPoint(20, 5));
        Paint(200);
        CaptureMenu(frame, name, [&] {
            wxHyperlinkEvent click(link, link->GetId(), "url");
            link->GetEventHandler()->ProcessEvent(click);
        });
    };
    statusMenu("12-status-menu");

    // A search in progress, and one that finds nobody.
    Type(panel.GetSearchBox(), "jo");
    Capture(frame, "9-search");
    Type(panel.GetSearchBox(), "nobody");
    Capture(frame, "9-search-no-match");
    Type(panel.GetSearchBox(), "");
    tree.SetFocus();

    ChooseMenu(frame, MainFrameIds::Get().chinese);
    Capture(frame, "13-contact-list-chinese");
    showPictures(false);
    Capture(frame, "13-contact-list-chinese-no-pictures");
    showPictures(true);
    contactCard("13-contact-popup-chinese");
    statusMenu("13-status-menu-chinese");
    Type(panel.GetSearchBox(), "nobody");
    Capture(frame, "13-search-no-match-chinese");
    Type(panel.GetSearchBox(), "");
    ChooseMenu(frame, MainFrameIds::Get().english);
}

// The sign-in form with the server fields open, a refused password (the
// message wrapped in the narrow form) and the account signed in at another
// place; each in English and Chinese.
TEST_F(Screenshots, DISABLED_SignInForms)
{
    testsupport::TestServerProcess server(ServerConfig());
    ASSERT_TRUE(server.IsRunning());
    UseServer(server);
    GlobalSettings::Get()->WriteString(GlobalSettings::KeyUser, wxString());
    Window window;
    MainFrame& frame = window.Frame();
    frame.SetSize(wxRect(20, 20, 720, 560));
    MessengerPanel& page = *window.CurrentPage();
    LoginPanel& form = *page.GetLoginPanel();
    for (const char* language : {"", "-chinese"}) {
        if (*language)
            ChooseMenu(frame, MainFrameIds::Get().chinese);
        form.GetServerPane()->Expand();
        form.Layout();
        page.Layout();
        Capture(frame, wxString("22-sign-in-server-fields") + language);
        form.GetServerPane()->Collapse();
        form.Layout();

        SignInFromForm(page, "alice@example.com", "wrong");
        ASSERT_TRUE(PumpUntil([&] { return page.GetEngine().GetState() == MsnMessenger::State::LoginFailed; }));
        Capture(frame, wxString("22-wrong-password") + language);

        SignInFromForm(page, "alice@example.com", kPassword);
        ASSERT_TRUE(WaitSignedIn(page));
        {
            // The same account signs in from another place.
            ElsewhereCli elsewhere(server, "alice@example.com");
            ASSERT_TRUE(elsewhere.IsRunning());
            ASSERT_TRUE(PumpUntil([&] { return !page.GetEngine().IsSignedIn(); }, 20000));
            Paint(300);
            Capture(frame, wxString("22-signed-in-elsewhere") + language);
        }
    }
    ChooseMenu(frame, MainFrameIds::Get().english);
}

// The menu bar's menus with their access keys, the Add Contact dialog
// explaining a bad address, and About; each in English and Chinese.
TEST_F(Screenshots, DISABLED_MenusAndDialogs)
{
    const auto server = FreshListServer();
    ASSERT_TRUE(server->IsRunning());
    Window window;
    MainFrame& frame = window.Frame();
    MessengerPanel* alice = SignInAlice(window, wxSize(720, 560));
    ASSERT_TRUE(alice);
    MessengerPanel& page = *alice;

    for (const char* language : {"", "-chinese"}) {
        if (*language)
            ChooseMenu(frame, MainFrameIds::Get().chinese);
        // Each menu of the bar as it drops down (a copy popped up below its
        // title: the bar's own menus cannot be opened from here).
        wxMenuBar* bar = frame.GetMenuBar();
        const char* menus[] = {"file", "contact", "tools", "language", "help"};
        int left = 0;
        for (size_t i = 0; i < bar->GetMenuCount() && i < 5; ++i) {
            wxMenu copy;
            for (const wxMenuItem* item : bar->GetMenu(i)->GetMenuItems()) {
                if (item->IsSeparator()) {
                    copy.AppendSeparator();
                    continue;
                }
                wxMenuItem* made = copy.Append(wxID_ANY, item->GetItemLabel(), wxString(), item->GetKind());
                if (item->IsCheckable())
                    made->Check(item->IsChecked());
                made->Enable(item->IsEnabled());
            }
            const int below = frame.GetToolBar() ? -frame.GetToolBar()->GetSize().GetHeight() : 0;
            CaptureWithPopup(frame, frame, copy, wxPoint(left, below), wxString("19-menu-") + menus[i] + language);
            left += frame.GetTextExtent(bar->GetMenuLabelText(i)).GetWidth() + 18;
        }

        // Add Contact with a bad address.
        AddContactDialog* add = new AddContactDialog(&frame, page.GetEngine());
        add->Show();
        add->GetAddressField()->SetValue("bogus");
        add->PressAdd();
        Capture(*add, wxString("20-add-contact-problem") + language);
        add->Destroy();

    }
    ChooseMenu(frame, MainFrameIds::Get().english);
}

// About: the desktop's own dialog. The toolkit keeps one open (nothing
// here can close it) and shows it again on the next call, its buttons in
// the language it was made in: the Chinese picture is taken by a program
// of its own (tools/screenshots.sh).
namespace {

void ShowAbout(int language, const char* name)
{
    Window window;
    MainFrame& frame = window.Frame();
    frame.SetSize(wxRect(20, 20, 720, 560));
    ChooseMenu(frame, language);
    ChooseMenu(frame, MainFrameIds::kAbout);
    Paint(800);
    Save(nullptr, frame.GetScreenRect(), name);
    ChooseMenu(frame, MainFrameIds::Get().english);
}

} // namespace

TEST_F(Screenshots, DISABLED_About)
{
    ShowAbout(MainFrameIds::Get().english, "21-about");
}

TEST_F(Screenshots, DISABLED_AboutChinese)
{
    ShowAbout(MainFrameIds::Get().chinese, "21-about-chinese");
}

// The form waiting to sign in again after the server hung up, in English
// and in Chinese (the wait stands still: the engine runs on a clock the
// test moves).
TEST_F(Screenshots, DISABLED_ReconnectWait)
{
    testsupport::TestServerProcess server(
        ServerConfig(R"("close_after": {"command": "CHG", "count": 1, "times": 1})"));
    ASSERT_TRUE(server.IsRunning());
    UseServer(server);

    Window window;
    MainFrame& frame = window.Frame();
    MessengerPanel& page = *window.CurrentPage();
    page.GetEngine().SetClock(std::make_unique<testsupport::ManualClock>());
    SignInFromForm(page, "alice@example.com", kPassword);
    ASSERT_TRUE(PumpUntil([&] { return page.GetEngine().IsReconnectPending() && page.GetLoginPanel()->IsShown(); }));
    Capture(frame, "14-reconnecting");
    ChooseMenu(frame, MainFrameIds::Get().chinese);
    Capture(frame, "15-reconnecting-chinese");
    ChooseMenu(frame, MainFrameIds::Get().english);
}

// The demo as tools/run.sh starts it (server, the bot Wren, contacts that
// are online, busy or away): signed in to the demo account, a line to Wren
// and Wren's answer.
TEST_F(Screenshots, DISABLED_Demo)
{
    testsupport::TestServerProcess demo(std::vector<std::string>{
        std::string(WRENLIX_SOURCE_DIR) + "/tools/demo/run_demo.py", "--serve-only", "--build", WRENLIX_BINARY_DIR});
    ASSERT_TRUE(demo.IsRunning()) << "the demo did not start (is wrenlix-cli built?)";
    UseServer(demo);
    const wxString user = wxString::FromUTF8(demo.GetString("user"));
    const wxString wren = "wren@wrenlix.example";

    Window window;
    MainFrame& frame = window.Frame();
    frame.SetSize(900, 600);
    MessengerPanel& page = *window.CurrentPage();
    SignInFromForm(page, user, wxString::FromUTF8(demo.GetString("password")));
    ASSERT_TRUE(WaitSignedIn(page));
    auto statusOf = [&](const char* address) {
        auto contact = page.GetEngine().GetContactList()->FindContact(address);
        return contact ? contact->GetStatus() : wxString();
    };
    ASSERT_TRUE(PumpUntil([&] {
        return page.GetEngine().GetPendingListItems() == 0 && statusOf("wren@wrenlix.example") == "NLN"
               && statusOf("mia@wrenlix.example") == "BSY" && statusOf("leo@wrenlix.example") == "AWY"
               && statusOf("sam@wrenlix.example") == "NLN";
    }));

    ContactTreeCtrl& tree = *page.GetContactPanel()->GetContactTree();
    for (const char* group : {"Friends", "Work"}) {
        ASSERT_TRUE(PumpUntil([&] { return contactlisttest::Find(tree, group).IsOk(); })) << group;
        tree.Expand(contactlisttest::Find(tree, group));
    }

    SessionPanel* tab = page.OpenConversation(wren);
    ASSERT_TRUE(tab);
    Type(tab->GetEditor(), "Hello Wren! What can you do?");
    wxKeyEvent enter(wxEVT_KEY_DOWN);
    enter.m_keyCode = WXK_RETURN;
    tab->GetEditor()->GetEventHandler()->ProcessEvent(enter);
    ASSERT_TRUE(PumpUntil([&] { return tab->GetViewer()->GetValue().Contains("I'm Wren, the demo bot"); }))
        << tab->GetViewer()->GetValue();
    // Wren's typing notice goes a few seconds after the answer (its timer
    // needs the real event loop).
    for (int i = 0; i < 100 && !frame.GetStatusBar()->GetStatusText(1).empty(); ++i)
        Paint(200);
    Capture(frame, "16-demo-conversation");
}

namespace {

// A made-up display picture: a face on a coloured ground, as PNG bytes.
std::vector<uint8_t> FacePicture(const wxColour& ground, const wxColour& face)
{
    wxBitmap bitmap(96, 96);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(ground));
        dc.Clear();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(face));
        dc.DrawCircle(48, 40, 22);
        dc.DrawEllipse(18, 66, 60, 50);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawCircle(40, 36, 3);
        dc.DrawCircle(56, 36, 3);
    }
    wxMemoryOutputStream out;
    bitmap.ConvertToImage().SaveFile(out, wxBITMAP_TYPE_PNG);
    std::vector<uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The contact announces the picture, stored as if fetched and checked.
void GivePicture(MessengerPanel& page, const wxString& address, const std::vector<uint8_t>& png)
{
    const std::shared_ptr<MsnContact> contact = page.GetEngine().GetContactList()->FindContact(address);
    ASSERT_TRUE(contact);
    const MsnObject object = MakePictureObject(address, png, "0");
    PictureCache(DataPaths::GetPictureCacheFolder()).Store(object.Sha1dHex(), png);
    contact->SetPicture(object);
    MsnEvent changed(EVT_MSN_CONTACT_PICTURE_CHANGED);
    changed.SetContact(contact);
    page.GetEventHandler()->ProcessEvent(changed);
}

} // namespace

// Display pictures in the contact list, a conversation with both pictures
// and nudge notes, "My picture" in Options; in English and Chinese.
TEST_F(Screenshots, DISABLED_PicturesAndNudges)
{
    const auto server = FreshListServer();
    ASSERT_TRUE(server->IsRunning());
    Window window;
    MainFrame& frame = window.Frame();
    MessengerPanel* alice = SignInAlice(window, wxSize(940, 600));
    ASSERT_TRUE(alice);
    MessengerPanel& page = *alice;
    ContactTreeCtrl& tree = *page.GetContactPanel()->GetContactTree();
    OtherPerson bob(*server, "bob@example.com");
    OtherPerson carol(*server, "carol@example.com");
    OtherPerson frank(*server, "frank@example.com");
    UseServer(*server);
    frank.Engine().SetStatus("AWY");
    PumpUntil([&] { return tree.GetItemText(contactlisttest::Find(tree, "Friends")).StartsWith("Friends (3/"); });
    // A presence change without a picture object takes the picture away:
    // the pictures come after Frank's.
    PumpUntil([&] {
        const auto contact = page.GetEngine().GetContactList()->FindContact("frank@example.com");
        return contact && contact->GetStatus() == "AWY";
    });

    picture::SetOwnPicture(page.GetEngine(), FacePicture(wxColour(250, 200, 80), wxColour(120, 70, 30)));
    page.ShowSettingsChanges();
    GivePicture(page, "bob@example.com", FacePicture(wxColour(90, 160, 230), wxColour(240, 210, 180)));
    GivePicture(page, "carol@example.com", FacePicture(wxColour(200, 90, 150), wxColour(250, 225, 200)));
    GivePicture(page, "frank@example.com", FacePicture(wxColour(100, 190, 110), wxColour(200, 150, 110)));
    // A Chinese name and one too long for the list, and a chosen row with
    // the focus in the list.
    page.GetEngine().SetNickname("gina@example.com", wxString::FromUTF8("王秀英"));
    page.GetEngine().SetNickname("john@example.com", "Bartholomew Fitzgerald-Smythe (away until Monday)");
    tree.Rebuild();
    tree.Expand(contactlisttest::Find(tree, "Friends"));
    tree.Expand(contactlisttest::Find(tree, "Work"));
    tree.SelectItem(contactlisttest::Find(tree, "Carol", contactlisttest::Find(tree, "Friends")));
    tree.SetFocus();
    Capture(frame, "p1-contact-list-pictures");
    // The long name's tip, with the pointer over it.
    {
        wxRect name;
        tree.GetBoundingRect(contactlisttest::Find(tree, "Bartholomew"), name, true);
        wxUIActionSimulator().MouseMove(tree.ClientToScreen(name.GetLeftTop() + wxPoint(30, name.GetHeight() / 2)));
        Paint(300);
        wxUIActionSimulator().MouseMove(tree.ClientToScreen(name.GetLeftTop() + wxPoint(34, name.GetHeight() / 2)));
        Paint(1500);
        CaptureScreen(frame, "p1-contact-list-long-name-tip");
    }
    page.GetEngine().GetAccountSettings()->SetShowContactPictures(false);
    page.ShowSettingsChanges();
    Capture(frame, "p1-contact-list-no-pictures");
    page.GetEngine().GetAccountSettings()->SetShowContactPictures(true);
    page.ShowSettingsChanges();

    SessionPanel* tab = page.OpenConversation("bob@example.com");
    ASSERT_TRUE(tab);
    Type(tab->GetEditor(), "Hi Bob, did you see the new pictures?");
    wxKeyEvent enter(wxEVT_KEY_DOWN);
    enter.m_keyCode = WXK_RETURN;
    tab->GetEditor()->GetEventHandler()->ProcessEvent(enter);
    ASSERT_TRUE(PumpUntil([&] { return bob.Engine().GetSessions().GetCount() == 1; }));
    auto bobSide = bob.Engine().GetSessions().GetSessions().front();
    bobSide->SendText("Not yet, wake me up!");
    ASSERT_TRUE(PumpUntil([&] { return tab->GetViewer()->GetValue().Contains("wake me up"); }));
    tab->GetPresenter().SendNudge();
    bobSide->SendNudge();
    ASSERT_TRUE(PumpUntil([&] { return tab->GetViewer()->GetValue().Contains("sent you a nudge"); }));
    PumpUntil([&] { return !frame.GetShakes().IsShaking(); }, 3000);
    // Five seconds later the button sends again.
    tab->GetPresenter().SetClock([] { return std::numeric_limits<int64_t>::max() / 2; });
    Paint(200);
    Capture(frame, "p2-conversation-pictures-nudges");

    auto options = [&](const wxString& name) {
        ConfigWindow* dialog = new ConfigWindow(&frame, &page.GetEngine());
        dialog->LoadValues();
        dialog->Show();
        dialog->GetBookCtrl()->SetSelection(0);
        Capture(*dialog, name);
        dialog->GetBookCtrl()->SetSelection(1);
        Capture(*dialog, name + "-messages");
        dialog->Destroy();
    };
    options("p3-options-my-picture");

    ChooseMenu(frame, MainFrameIds::Get().chinese);
    Capture(frame, "p4-conversation-chinese");
    options("p5-options-chinese");
    ChooseMenu(frame, MainFrameIds::Get().english);
    picture::RemoveOwnPicture(page.GetEngine());
}
