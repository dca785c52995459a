/*
 * Builds and runs the main window: a menu bar, toolbar and status bar around a notebook of account
 * pages, a hint panel shown in place of an empty notebook, and an optional tray icon. BindCommands
 * binds each command once to a lambda that acts on the current page's panel or engine and then
 * refreshes ShowNotebookOrHint and UpdateCommandStates. The window's normal rectangle is tracked
 * in m_normalRect, restored from the settings by RestorePlacement and saved by SavePlacement
 * before Destroy. A one-second timer joins ended sign-off connections and clears old notices, and
 * QuitKeys routes Ctrl+Q from any window to Quit.
 */
#include "ui/mainwindow/MainFrame.h"

#include "ui/contacts/ContactPanel.h"
#include "ui/contacts/StatusMenu.h"
#include "ui/mainwindow/AppHost.h"
#include "ui/mainwindow/StockLabels.h"
#include "ui/mainwindow/AddContactDialog.h"
#include "engine/MsnContact.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"
#include "resources/PresenceIcons.h"
#include "resources/ToolbarIcons.h"
#include "settings/GlobalSettings.h"
#include "ui/mainwindow/MessengerNotebook.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/mainwindow/MessengerPanelLogic.h"
#include "ui/mainwindow/TaskBarIcon.h"
#include "ui/mainwindow/LoginPanel.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/options/ConfigWindow.h"
#include "ui/transfers/FileTransferWindow.h"
#include "util/SystemHelpers.h"


#include <wx/aboutdlg.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notifmsg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stdpaths.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

namespace {

// The smallest window, in pixels at 96 dpi: the sign-in form beside a
// conversation with a few lines of transcript and its input box.
constexpr int kMinimumWidth = 560;
constexpr int kMinimumHeight = 420;

// The program's icon at 64 pixels: the one built beside the executable,
// else the installed one from the icon theme, else the window's own.
wxIcon AboutIcon(const wxIconBundle& windowIcons)
{
    const wxString name = wxT("org.wrenlix.Wrenlix");
    const wxFileName built(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath() +
                           wxT("/resource/icons/64x64/apps/") + name + wxT(".png"));
    // PNG loading needs its image handler. The handler is added only when it is missing, so
    // repeated About dialogs do not register duplicates.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxIcon icon;
    // The file next to the executable is tried first, then the icon theme. The bundle's icon is
    // used only when both of these fail.
    if (built.FileExists() && icon.LoadFile(built.GetFullPath(), wxBITMAP_TYPE_PNG))
        return icon;
    icon = wxArtProvider::GetIcon(name, wxART_OTHER, wxSize(64, 64));
    if (icon.IsOk())
        return icon;
    // FALLBACK_NEAREST_LARGER takes the closest larger icon when the bundle has none at exactly 64
    // pixels.
    return windowIcons.GetIcon(wxSize(64, 64), wxIconBundle::FALLBACK_NEAREST_LARGER);
}

wxIcon IconFromPresence(int index)
{
    wxIcon icon;
    // The presence bitmap is copied into a wxIcon because both the frame's SetIcon and the tray
    // icon take icons.
    icon.CopyFromBitmap(GetPresenceBitmap(index));
    return icon;
}

} // namespace

const MainFrameIds& MainFrameIds::Get()
{
    // A function-local static, so it is built on the first call only. Every id is reserved from
    // the toolkit's pool, so none collides with ids the toolkit hands out elsewhere.
    static const MainFrameIds ids = [] {
        MainFrameIds reserved;
        for (wxWindowID* id : {&reserved.newPage, &reserved.close, &reserved.closeAll, &reserved.signOut, &reserved.addContact,
                               &reserved.addContactTool, &reserved.sendFileTool, &reserved.addGroup,
                               &reserved.options, &reserved.optionsTool, &reserved.transferWindow,
                               &reserved.transferWindowTool, &reserved.receivedFolder, &reserved.historyFolder,
                               &reserved.chinese, &reserved.english, &reserved.notebook, &reserved.statusTimer})
            *id = wxIdManager::ReserveId();
        // The statuses get one contiguous block of PresenceStatus::Count ids, so status i is
        // firstStatus + i. BindCommands binds that whole range and subtracts firstStatus again.
        // For example, if firstStatus were 5000, menu id 5002 would choose status 2.
        reserved.firstStatus = wxIdManager::ReserveId(PresenceStatus::Count);
        return reserved;
    }();
    return ids;
}

// Ctrl+Q from any window of the program, not only from the main window's
// menu: the key goes to MainFrame::Quit. A modal dialog in the way is
// closed first as if cancelled (the innermost first), and the quit follows
// once its loop has ended, so its caller is done with it.
class MainFrame::QuitKeys : public wxEventFilter, public wxModalDialogHook
{
public:
    explicit QuitKeys(MainFrame& frame) : m_frame(frame)
    {
        // Registered both as a global event filter, which sees every key, and as a modal dialog
        // hook, which is told when a modal loop ends. The destructor undoes both in reverse order.
        wxEvtHandler::AddFilter(this);
        Register();
    }
    ~QuitKeys() override
    {
        Unregister();
        wxEvtHandler::RemoveFilter(this);
    }

    int FilterEvent(wxEvent& event) override
    {
        // wxEVT_CHAR_HOOK reaches the filter before any window handles the key itself, so the
        // shortcut works in every window. Any other modifier mix, such as Ctrl+Shift+Q, passes
        // through.
        if (event.GetEventType() != wxEVT_CHAR_HOOK)
            return Event_Skip;
        const auto& key = static_cast<const wxKeyEvent&>(event);
        if (key.GetModifiers() != wxMOD_CONTROL || key.GetKeyCode() != 'Q')
            return Event_Skip;
        // m_wanted makes presses repeated while dialogs are being closed count only once. The key
        // is consumed either way.
        if (!m_wanted) {
            m_wanted = true;
            QuitOrEndModal();
        }
        return Event_Processed;
    }

private:
    // wxID_NONE lets every dialog show as usual; only its exit matters here.
    int Enter(wxDialog*) override { return wxID_NONE; }
    void Exit(wxDialog*) override
    {
        // Each modal loop that ends while a quit is wanted takes the next step: it closes the next
        // dialog outward, or quits when none is left.
        if (m_wanted)
            QuitOrEndModal();
    }
    // The newest dialog still in its modal loop; null when none.
    static wxDialog* ModalDialog()
    {
        // Walking wxTopLevelWindows from its end finds the most recently added modal dialog first,
        // which is the innermost one.
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it)
            if (auto* dialog = dynamic_cast<wxDialog*>(*it); dialog && dialog->IsModal())
                return dialog;
        return nullptr;
    }
    void QuitOrEndModal()
    {
        if (wxDialog* dialog = ModalDialog()) {
            // EndModal only ends the dialog's loop. The chain continues in Exit once that loop has
            // returned to its caller.
            dialog->EndModal(wxID_CANCEL);
            return;
        }
        m_wanted = false;
        // Quit runs later from the event loop, after the current handler has unwound. m_wanted is
        // reset first, so if Quit's question is answered with Stay, a new Ctrl+Q starts afresh.
        m_frame.CallAfter([frame = &m_frame] { frame->Quit(); });
    }

    MainFrame& m_frame;
    bool m_wanted = false;
};

MainFrame::MainFrame(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE, "frame"),
      m_statusTimer(this, MainFrameIds::Get().statusTimer), m_clock(mainframe::WallClockSeconds())
{
    const MainFrameIds& ids = MainFrameIds::Get();

    // A tray icon only where the desktop shows one and the settings want
    // it; otherwise the close box quits (see MainFrameLogic.h).
    const GlobalSettings* settings = GlobalSettings::Get();
    // The setting defaults to 1 when it is absent or there are no settings, so the tray icon is
    // wanted unless the setting turns it off.
    if (mainframe::WantsTrayIcon(wxTaskBarIcon::IsAvailable(),
                                 settings ? settings->ReadInt(GlobalSettings::KeyTrayIcon, 1) : 1)) {
        m_tray = std::make_unique<TaskBarIcon>(static_cast<TrayOwner&>(*this));
        // m_trayShown records whether the icon actually appeared. SetTrayPicture and HasTrayIcon
        // rely on it, so the close box hides the window only when there is an icon to bring it
        // back.
        m_trayShown = m_tray->SetIcon(IconFromPresence(PresenceStatus::IconOffline), wxT("Wrenlix"));
    }

    BuildMenuBar();
    BuildToolBar();

    // The minimum is scaled by FromDIP for this window's display.
    SetMinSize(GetMinimumFrameSize());
    m_notebook = new MessengerNotebook(this, *this, ids.notebook);
    m_emptyHint = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "emptyHint");
    {
        auto* text = new wxStaticText(m_emptyHint, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                      wxALIGN_CENTRE_HORIZONTAL, "emptyHintText");
        auto* button = new wxButton(m_emptyHint, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "emptyHintButton");
        // Opening a page from the hint swaps the hint back for the notebook and re-enables the
        // page commands.
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            m_notebook->AddNewPage();
            ShowNotebookOrHint();
            UpdateCommandStates();
        });
        auto* hintSizer = new wxBoxSizer(wxVERTICAL);
        hintSizer->AddStretchSpacer();
        hintSizer->Add(text, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, FromDIP(10));
        hintSizer->Add(button, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, FromDIP(5));
        hintSizer->AddStretchSpacer();
        m_emptyHint->SetSizer(hintSizer);
    }
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_notebook, 1, wxEXPAND);
    frameSizer->Add(m_emptyHint, 1, wxEXPAND);
    SetSizer(frameSizer);
    // The window always starts with one sign-in page. The hint appears only after every page has
    // been closed.
    m_notebook->AddNewPage();

    // Three fields; status notices go in field 1 (see SetStatusNotice), which the status timer
    // clears.
    CreateStatusBar(3, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    SetIcon(IconFromPresence(PresenceStatus::IconOnline));

    BindCommands();
    // The clearer is built from the current clock's time. SetClock rebuilds it when the clock is
    // replaced.
    m_noticeClearer = std::make_unique<mainframe::StatusNoticeClearer>(m_clock());
    m_statusTimer.Start(1000);
    // Each tick of the shake timer advances m_shakes by one step.
    m_shakeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_shakes.OnShakeStep(); });
    RefreshHintTexts();
    ShowNotebookOrHint();
    UpdateCommandStates();
    // Seeds the normal rectangle, so SavePlacement has a value even if the window never moves.
    m_normalRect = GetRect();
    // Created last, so Ctrl+Q cannot reach Quit before the frame is fully built.
    m_quitKeys = std::make_unique<QuitKeys>(*this);
}

MainFrame::~MainFrame()
{
    // Set first, so OnPanelClosed ignores the closed notices that the pages queue while the frame
    // is being torn down.
    m_closing = true;
    // Ctrl+Q handling and both timers stop before the pages go, so none of them can act on a
    // half-destroyed frame.
    m_quitKeys.reset();
    m_statusTimer.Stop();
    m_shakeTimer.Stop();
    // The pages go first, while the frame is whole: each one signs its
    // account out and tells the frame it closed. Their connections finish
    // signing off side by side and are joined when m_closingConnections
    // goes, at most one sign-off time later.
    if (m_notebook)
        m_notebook->DeleteAllPages();
    // The icon is removed from the desktop before its object is released.
    if (m_tray) {
        m_tray->RemoveIcon();
        m_tray.reset();
    }
}

void MainFrame::BuildMenuBar()
{
    const MainFrameIds& ids = MainFrameIds::Get();

    auto* file = new wxMenu;
    file->Append(ids.newPage, _("&New Page"));
    file->Append(ids.close, _("&Close Page"));
    file->Append(ids.closeAll, _("Close &All Pages"));
    file->AppendSeparator();
    auto* status = new wxMenu;
    // The status submenu shows the current page's own status as checked when it is known.
    AppendStatusItems(*status, ids.firstStatus, OwnStatusIndex());
    file->AppendSubMenu(status, _("My &Status"));
    file->Append(ids.signOut, _("Sign &Out"));
    file->AppendSeparator();
    // The Ctrl+Q shown here is the menu's accelerator. QuitKeys catches the same key in every
    // other window.
    file->Append(MainFrameIds::kQuit, _("&Quit\tCtrl+Q"));

    auto* contact = new wxMenu;
    contact->Append(ids.addContact, _(L"&Add Contact…"));
    contact->Append(ids.addGroup, _(L"Add &Group…"));

    auto* tools = new wxMenu;
    tools->Append(ids.options, _(L"&Options…"));
    tools->AppendSeparator();
    tools->Append(ids.transferWindow, _("&File Transfers"));
    tools->AppendSeparator();
    tools->Append(ids.receivedFolder, _("Open &Received Files Folder"));
    tools->Append(ids.historyFolder, _("Open Message &History Folder"));

    auto* language = new wxMenu;
    // Each language by its own name, so the way back is found whatever the
    // interface speaks.
    language->AppendRadioItem(ids.chinese, wxString::FromUTF8("简体中文(&C)"));
    language->AppendRadioItem(ids.english, wxT("&English"));
    const GlobalSettings* settings = GlobalSettings::Get();
    // With no settings, -1 is passed. When the result is None, both items stay unchecked.
    switch (mainframe::CheckedLanguageItem(settings ? settings->GetLanguage() : -1)) {
    case mainframe::LanguageItem::Chinese:
        language->Check(ids.chinese, true);
        break;
    case mainframe::LanguageItem::English:
        language->Check(ids.english, true);
        break;
    case mainframe::LanguageItem::None:
        break;
    }
    // The desktop's own dialogs keep the language the program started in.
    const AppHost* host = GetAppHost();
    if (host && host->LanguageChangedSinceStart()) {
        language->AppendSeparator();
        // A disabled item serves as a note that cannot be chosen.
        language->Append(wxID_ANY, _("File choosers and other desktop dialogs change language at the next start."))
            ->Enable(false);
    }

    auto* help = new wxMenu;
    help->Append(MainFrameIds::kAbout, _("&About Wrenlix"));

    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(contact, _("&Contact"));
    bar->Append(tools, _("&Tools"));
    bar->Append(language, _("&Language"));
    bar->Append(help, _("&Help"));

    // The old bar is deleted only after the new one is installed, because SwitchLanguage rebuilds
    // the menus while the frame is live.
    wxMenuBar* old = GetMenuBar();
    SetMenuBar(bar);
    delete old;
}

void MainFrame::BuildToolBar()
{
    const MainFrameIds& ids = MainFrameIds::Get();
    // The old toolbar is detached before it is destroyed, so the frame no longer refers to it.
    if (wxToolBar* old = GetToolBar()) {
        SetToolBar(nullptr);
        old->Destroy();
    }
    wxToolBar* bar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, wxID_ANY, "toolBar");
    bar->SetToolBitmapSize(wxSize(16, 16));
    // Each button says what it does in its tooltip.
    bar->AddTool(ids.addContactTool, wxString(), GetToolbarBitmap(ToolbarIcon::AddContact),
                 _("Add a contact to your list"));
    bar->AddTool(ids.sendFileTool, wxString(), GetToolbarBitmap(ToolbarIcon::SendFile),
                 _("Send a file in this conversation"));
    bar->AddSeparator();
    bar->AddTool(ids.optionsTool, wxString(), GetToolbarBitmap(ToolbarIcon::Options), _("Change the options"));
    bar->AddTool(ids.transferWindowTool, wxString(), GetToolbarBitmap(ToolbarIcon::Transfers),
                 _("Show the file transfers"));
    bar->Realize();
}

void MainFrame::BindCommands()
{
    const MainFrameIds& ids = MainFrameIds::Get();
    // Binds one action to a menu id and, unless toolId is wxID_NONE, to a toolbar id as well. Each
    // bound lambda keeps its own copy of the std::function.
    auto onBoth = [this](wxWindowID menuId, wxWindowID toolId, std::function<void()> action) {
        Bind(wxEVT_MENU, [action](wxCommandEvent&) { action(); }, menuId);
        if (toolId != wxID_NONE)
            Bind(wxEVT_TOOL, [action](wxCommandEvent&) { action(); }, toolId);
    };

    onBoth(ids.newPage, wxID_NONE, [this] {
        MessengerPanel* page = m_notebook->AddNewPage();
        // A new page takes the splitter position restored from the settings, but only once a
        // positive one is known.
        if (m_splitterPosition > 0)
            page->SetSplitterPosition(m_splitterPosition);
        ShowNotebookOrHint();
        UpdateCommandStates();
    });
    onBoth(ids.close, wxID_NONE, [this] {
        const int selected = m_notebook->GetSelection();
        // GetSelection gives wxNOT_FOUND when there is no page, and then nothing is closed.
        if (selected != wxNOT_FOUND)
            m_notebook->ClosePage(selected);
        ShowNotebookOrHint();
        UpdateCommandStates();
    });
    onBoth(ids.closeAll, wxID_NONE, [this] {
        m_notebook->CloseAllPages();
        ShowNotebookOrHint();
        UpdateCommandStates();
    });
    // One handler covers the whole block of status ids and turns the id back into a status index.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { ChooseStatus(event.GetId() - MainFrameIds::Get().firstStatus); },
         ids.firstStatus, ids.firstStatus + PresenceStatus::Count - 1);
    // The current status is checked whenever a menu opens.
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
        UpdateCommandStates();
        // Skipped so the toolkit and other handlers still see the menu opening.
        event.Skip();
    });
    onBoth(ids.signOut, wxID_NONE, [this] {
        MessengerPanel* panel = GetCurrentPanel();
        // Sign-out applies only to a page whose account is signed in. The menu item is disabled
        // otherwise, but the check also covers a stale event.
        if (panel && panel->GetEngine().IsSignedIn())
            panel->SignOut();
    });
    onBoth(MainFrameIds::kQuit, wxID_NONE, [this] { Quit(); });
    Bind(wxEVT_MENU, &MainFrame::OnAddContact, this, ids.addContact);
    Bind(wxEVT_TOOL, &MainFrame::OnAddContact, this, ids.addContactTool);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
        if (SessionPanel* tab = GetCurrentConversationTab())
            tab->GetPresenter().SendFile();
    }, ids.sendFileTool);
    // Only with a conversation in front whose partner can take a file;
    // that changes with the tabs and the partner's presence, so it is asked
    // for when the toolkit updates the toolbar.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        SessionPanel* tab = GetCurrentConversationTab();
        // Recomputed on each update-UI pass, because tab changes and presence changes send no
        // event here.
        event.Enable(tab && tab->GetEngine().IsSignedIn() && tab->GetPresenter().CanReachPartner());
    }, ids.sendFileTool);
    Bind(wxEVT_MENU, &MainFrame::OnAddGroup, this, ids.addGroup);
    onBoth(ids.options, ids.optionsTool, [this] { ShowOptions(); });
    onBoth(ids.transferWindow, ids.transferWindowTool, [this] {
        if (MessengerPanel* panel = GetCurrentPanel(); panel && panel->GetEngine().IsSignedIn())
            panel->OpenTransferWindow();
    });
    onBoth(ids.receivedFolder, wxID_NONE, [this] { OpenAccountFolder(false); });
    onBoth(ids.historyFolder, wxID_NONE, [this] { OpenAccountFolder(true); });
    onBoth(ids.chinese, wxID_NONE, [this] { SwitchLanguage(GlobalSettings::LanguageChineseSimplified); });
    onBoth(ids.english, wxID_NONE, [this] { SwitchLanguage(GlobalSettings::LanguageEnglish); });
    onBoth(MainFrameIds::kAbout, wxID_NONE, [this] { ShowAbout(); });

    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnCloseBox, this);
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        // Once the window is active again, the next message may ask for attention once more.
        if (event.GetActive())
            m_attentionRequested = false;
    });
    // The place to keep is the one the window has while neither maximised
    // nor minimised, nor moved by a shake.
    auto keepNormalRect = [this](wxEvent& event) {
        event.Skip();
        // Only a shown window in its normal state, and not moved by a shake, updates the rectangle
        // that SavePlacement stores.
        if (IsShown() && !IsMaximized() && !IsIconized() && !m_shakes.IsShaking())
            m_normalRect = GetRect();
    };
    // A window manager may place the program's first window where it
    // likes as it shows it: the first move it makes within a moment of
    // showing the window is undone, back to the place restored.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        // The guard runs for 1500 ms after showing, and only when RestorePlacement left a
        // rectangle to defend.
        if (event.IsShown() && !m_restoredRect.IsEmpty())
            m_placementGuard.StartOnce(1500);
    });
    // When the guard expires, the restored rectangle is forgotten, and later moves are the user's
    // own.
    m_placementGuard.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_restoredRect = wxRect(); });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        event.Skip();
        // Only the first move within the guard's time is checked, and only for a window that is
        // not maximised.
        if (m_restoredRect.IsEmpty() || !m_placementGuard.IsRunning() || IsMaximized())
            return;
        const wxRect wanted = m_restoredRect;
        // Both the rectangle and the guard are cleared before acting, so at most one move is ever
        // undone.
        m_restoredRect = wxRect();
        m_placementGuard.Stop();
        if (GetPosition() != wanted.GetPosition())
            CallAfter([this, wanted] { SetSize(wanted); });
    });
    // Both move handlers call Skip, so the placement guard and keepNormalRect each see every move.
    Bind(wxEVT_SIZE, [keepNormalRect](wxSizeEvent& event) { keepNormalRect(event); });
    Bind(wxEVT_MOVE, [keepNormalRect](wxMoveEvent& event) { keepNormalRect(event); });
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &MainFrame::OnPageChanged, this, ids.notebook);
    Bind(EVT_MSN_PANEL_CLOSED, &MainFrame::OnPanelClosed, this);
    Bind(wxEVT_TIMER, &MainFrame::OnStatusTimer, this, ids.statusTimer);
}

bool MainFrame::IsCurrentPage(const wxWindow& page) const
{
    return m_notebook->GetCurrentPage() == &page;
}

wxString MainFrame::GetPageText(const wxWindow& page) const
{
    // FindPage gives wxNOT_FOUND for a window that is not a page, and then the text is empty.
    const int index = m_notebook->FindPage(&page);
    return index == wxNOT_FOUND ? wxString() : m_notebook->GetPageText(static_cast<size_t>(index));
}

void MainFrame::SetPageText(const wxWindow& page, const wxString& text)
{
    const int index = m_notebook->FindPage(&page);
    if (index != wxNOT_FOUND)
        m_notebook->SetPageText(static_cast<size_t>(index), text);
}

void MainFrame::SetPageImage(const wxWindow& page, int image)
{
    const int index = m_notebook->FindPage(&page);
    if (index != wxNOT_FOUND)
        m_notebook->SetPageImage(static_cast<size_t>(index), image);
}

void MainFrame::ShowAbout()
{
    const mainframe::AboutInfo about = mainframe::About();
    wxAboutDialogInfo info;
    info.SetName(about.name);
    info.SetVersion(about.version);
    info.SetDescription(about.description);
    info.SetWebSite(about.website);
    info.SetCopyright(about.copyright);
    info.SetLicence(about.licence);
    for (const wxString& author : about.authors)
        info.AddDeveloper(author);
    // The icon falls back to the window's own icon bundle.
    info.SetIcon(AboutIcon(GetIcons()));
    // The desktop's own dialog where its buttons speak the interface
    // language; otherwise ours, whose buttons come from our catalogs.
    const AppHost* host = GetAppHost();
    // With no host, the desktop's own dialog is used.
    if (!host || host->ToolkitSpeaksLanguage())
        wxAboutBox(info, this);
    else
        wxGenericAboutBox(info, this);
}

void MainFrame::ShowOptions()
{
    // The engine is null when no page is in front.
    ConfigWindow dialog(this, GetCurrentEngine());
    dialog.LoadValues();
    // Only OK, with a page in front, passes the changes on, and only to that page.
    if (dialog.ShowModal() == wxID_OK)
        if (MessengerPanel* page = GetCurrentPanel())
            page->ShowSettingsChanges();
}

void MainFrame::PageClosing()
{
    // Queued rather than handled now, so OnPanelClosed runs later from the event loop and not
    // inside the page's own closing code.
    wxQueueEvent(this, new MsnEvent(EVT_MSN_PANEL_CLOSED));
}

MessengerPanel* MainFrame::GetCurrentPanel() const
{
    return m_notebook ? m_notebook->GetCurrentPanel() : nullptr;
}

SessionPanel* MainFrame::GetCurrentConversationTab() const
{
    MessengerPanel* panel = GetCurrentPanel();
    // The conversation notebook's current tab may be null when no conversation is open.
    return panel ? panel->GetConversationNotebook()->GetCurrentTab() : nullptr;
}

MsnMessenger* MainFrame::GetCurrentEngine() const
{
    MessengerPanel* panel = GetCurrentPanel();
    return panel ? &panel->GetEngine() : nullptr;
}

void MainFrame::UpdateCommandStates()
{
    const MainFrameIds& ids = MainFrameIds::Get();
    MessengerPanel* panel = GetCurrentPanel();
    // Page commands need a page in front. Account commands also need its engine to be signed in.
    const mainframe::CommandStates states =
        mainframe::ComputeCommandStates(panel != nullptr, panel && panel->GetEngine().IsSignedIn());

    wxMenuBar* bar = GetMenuBar();
    wxToolBar* tools = GetToolBar();
    // The toolbar's send-file button is not in this list, because its own update-UI handler
    // decides it.
    for (wxWindowID id : {ids.signOut, ids.addContact, ids.addGroup, ids.transferWindow, ids.receivedFolder,
                          ids.historyFolder})
        bar->Enable(id, states.accountCommands);
    tools->EnableTool(ids.transferWindowTool, states.accountCommands);
    tools->EnableTool(ids.addContactTool, states.accountCommands);
    bar->Enable(ids.close, states.pageCommands);
    bar->Enable(ids.closeAll, states.pageCommands);
    const int status = OwnStatusIndex();
    // All status items are enabled or disabled together. A check mark is set only when
    // OwnStatusIndex knows the status; -1 means it does not.
    for (int i = 0; i < PresenceStatus::Count; ++i)
        bar->Enable(ids.firstStatus + i, states.accountCommands);
    if (status >= 0)
        bar->Check(ids.firstStatus + status, true);
}

int MainFrame::OwnStatusIndex() const
{
    MessengerPanel* panel = GetCurrentPanel();
    if (!panel || !panel->GetEngine().IsSignedIn() || !panel->GetContactPanel())
        return -1;
    return panel->GetContactPanel()->GetStatusIndex();
}

void MainFrame::ChooseStatus(int index)
{
    MessengerPanel* panel = GetCurrentPanel();
    if (panel && panel->GetEngine().IsSignedIn() && panel->GetContactPanel())
        panel->GetContactPanel()->ChooseStatus(index);
    UpdateCommandStates();
}

void MainFrame::UpdateIcons()
{
    // The window icon shows online when any page is signed in, not only the current one.
    const mainframe::TrayPicture picture = mainframe::TrayPictureFor(m_notebook && m_notebook->AnySignedIn());
    SetIcon(IconFromPresence(picture == mainframe::TrayPicture::Online ? PresenceStatus::IconOnline
                                                                        : PresenceStatus::IconOffline));
    SetTrayPicture(picture);
}

void MainFrame::SetTrayPicture(mainframe::TrayPicture picture)
{
    m_trayPicture = picture;
    if (!m_trayShown)
        return;
    // Offline unless the picture says Online or NewMessage. NewMessage changes only the tray icon,
    // because UpdateIcons maps the frame's icon to online or offline.
    int icon = PresenceStatus::IconOffline;
    if (picture == mainframe::TrayPicture::Online)
        icon = PresenceStatus::IconOnline;
    else if (picture == mainframe::TrayPicture::NewMessage)
        icon = PresenceStatus::IconMessage;
    m_tray->SetIcon(IconFromPresence(icon), wxString());
}

bool MainFrame::HasTrayIcon() const
{
    return m_trayShown;
}

bool MainFrame::IsActiveWindow() const
{
    return IsShown() && !IsIconized() && const_cast<MainFrame*>(this)->IsActive();
}

void MainFrame::NotifyArrival(const void* conversation, const wxString& senderLabel, const wxString& text)
{
    // Each arrival is stamped with m_clock, the clock that SetClock can replace.
    m_arrivals.OnArrival(conversation, senderLabel, text, m_clock());
}

void MainFrame::ShowDesktopNotification(const wxString& title, const wxString& body)
{
    // Kept until the next one: the notification lives as long as its object.
    m_notification = std::make_unique<wxNotificationMessage>(title, body, this);
    // Timeout_Auto leaves the notification's lifetime to the desktop.
    m_notification->Show(wxNotificationMessage::Timeout_Auto);
}

void MainFrame::SetStatusNotice(const wxString& text)
{
    // Field 1 is cleared again by OnStatusTimer when m_noticeClearer says the notice has aged out.
    SetStatusText(text, 1);
}

void MainFrame::RequestAttention()
{
    // The toolkit's request runs the event loop briefly (a yield inside
    // whatever is being handled): only with a running main loop (not
    // during start-up, nor in a test's own pump), and once until the
    // window is active again. Asked for every line of a busy chat while
    // a menu is open, it would stall the window and re-enter the menu's
    // own handling.
    if (m_attentionRequested)
        return;
    if (wxTheApp && wxTheApp->GetMainLoop() && wxEventLoopBase::GetActive()) {
        m_attentionRequested = true;
        RequestUserAttention(wxUSER_ATTENTION_INFO);
    }
}

void MainFrame::SwitchLanguage(int language)
{
    if (AppHost* host = GetAppHost())
        host->SetLanguage(language);
    // Presence names are translated again before the menus are rebuilt, so the status submenu is
    // built with the new names.
    PresenceStatus::TranslateNames();
    BuildMenuBar();
    BuildToolBar();
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
        m_notebook->GetPanel(i)->RefreshTexts();
    RefreshHintTexts();
    UpdateCommandStates();
    Layout();
}

void MainFrame::ShowFromTray()
{
    // The picture is recomputed from the sign-in state, which replaces a new-message picture with
    // online or offline.
    SetTrayPicture(mainframe::TrayPictureFor(m_notebook && m_notebook->AnySignedIn()));
    Show();
    // A window minimised before it was hidden is restored as well.
    if (IsIconized())
        Iconize(false);
    Raise();
}

void MainFrame::SetClock(mainframe::SecondsClock clock)
{
    m_clock = std::move(clock);
    // A new clock invalidates times taken from the old one, so the clearer starts again from the
    // new clock's now.
    m_noticeClearer = std::make_unique<mainframe::StatusNoticeClearer>(m_clock());
}

void MainFrame::OpenAccountFolder(bool history)
{
    MsnMessenger* engine = GetCurrentEngine();
    // Folders belong to an account, so nothing opens without a signed-in engine.
    if (!engine || !engine->IsSignedIn())
        return;
    OpenWithDefaultApplication(history ? engine->GetHistoryFolder() : engine->GetReceivedFilesFolder());
}

void MainFrame::OnCloseBox(wxCloseEvent& event)
{
    // A close that cannot be vetoed saves the placement and destroys the window without asking
    // about transfers.
    if (!event.CanVeto()) {
        SavePlacement();
        Destroy();
        return;
    }
    event.Veto();
    // The close box hides the window only when a tray icon is showing; otherwise it quits as if by
    // Ctrl+Q.
    switch (mainframe::ChooseCloseBoxAction(HasTrayIcon())) {
    case mainframe::CloseBoxAction::HideToTray:
        Hide();
        break;
    case mainframe::CloseBoxAction::Quit:
        Quit();
        break;
    }
}

bool MainFrame::AnyTransferRunning() const
{
    // True as soon as any page's transfer window has a transfer running; pages without such a
    // window are skipped.
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        const FileTransferWindow* transfers = m_notebook->GetPanel(i)->GetTransferWindow();
        if (transfers && transfers->HasAnyActiveTransfer())
            return true;
    }
    return false;
}

bool MainFrame::CanMoveWindow() const
{
    return IsShown() && !IsIconized() && !IsMaximized() && !IsFullScreen();
}

WindowPlace MainFrame::GetWindowPlace() const
{
    const wxPoint place = GetPosition();
    return {place.x, place.y};
}

bool MainFrame::Quit()
{
    // The question is asked only while a transfer runs. Any answer other than Quit, including
    // Escape, keeps the window open and returns false.
    if (mainframe::QuitAsksFirst(AnyTransferRunning())) {
        wxMessageDialog question(this, mainframe::QuitQuestion(), wxT("Wrenlix"),
                                 wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        question.SetYesNoLabels(_("&Quit"), _("&Stay"));
        if (question.ShowModal() != wxID_YES)
            return false;
    }
    // The placement is saved before Destroy, while the window's state can still be read.
    SavePlacement();
    Destroy();
    return true;
}

wxSize MainFrame::GetMinimumFrameSize() const
{
    // For example, at 192 dpi FromDIP doubles the minimum to 1120 × 840 pixels.
    return FromDIP(wxSize(kMinimumWidth, kMinimumHeight));
}

void MainFrame::RestorePlacement()
{
    const GlobalSettings* settings = GlobalSettings::Get();
    const WindowPlacement stored = settings ? settings->GetWindowPlacement() : WindowPlacement();
    // A window not yet on any display is treated as being on the first one.
    int display = wxDisplay::GetFromWindow(this);
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    mainframe::Placement wanted;
    wanted.x = stored.x;
    wanted.y = stored.y;
    wanted.width = stored.width;
    wanted.height = stored.height;
    wanted.maximize = stored.maximized;
    const wxSize minimum = GetMinimumFrameSize();
    // ChoosePlacement fits the stored rectangle into the display's client area and the minimum
    // size. stored.known tells it whether there is anything stored at all.
    const mainframe::Placement placement = mainframe::ChoosePlacement(
        stored.known, wanted, mainframe::Area{area.x, area.y, area.width, area.height}, minimum.GetWidth(),
        minimum.GetHeight());
    SetSize(placement.x, placement.y, placement.width, placement.height);
    m_normalRect = GetRect();
    // Set after SetSize, because DoSetSize clears it. A maximised window gets no placement guard.
    m_restoredRect = placement.maximize ? wxRect() : m_normalRect;
    if (placement.maximize)
        Maximize(true);
    // Applied only when a positive position was stored, and to every existing page. New pages pick
    // it up from m_splitterPosition.
    if (stored.splitterPosition > 0) {
        m_splitterPosition = stored.splitterPosition;
        for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
            m_notebook->GetPanel(i)->SetSplitterPosition(m_splitterPosition);
    }
}

void MainFrame::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    // Any resize the program makes drops a pending placement guard, so a move the program itself
    // makes is never undone.
    m_restoredRect = wxRect();
    wxFrame::DoSetSize(x, y, width, height, sizeFlags);
}

void MainFrame::SignInAtStart()
{
    // Only the first page signs in at start.
    if (MessengerPanel* page = m_notebook->GetPanel(0))
        page->GetLoginPanel()->SignInAtStart();
}

void MainFrame::SavePlacement()
{
    GlobalSettings* settings = GlobalSettings::Get();
    if (!settings)
        return;
    WindowPlacement placement;
    placement.known = true;
    // The normal rectangle is stored, not the maximised one, together with a flag, so restoring
    // can maximise over the right normal size.
    placement.x = m_normalRect.x;
    placement.y = m_normalRect.y;
    placement.width = m_normalRect.width;
    placement.height = m_normalRect.height;
    placement.maximized = IsMaximized();
    placement.splitterPosition = m_splitterPosition;
    // The current page's splitter takes precedence over the last restored position.
    if (MessengerPanel* page = GetCurrentPanel())
        placement.splitterPosition = page->GetSplitterPosition();
    settings->SetWindowPlacement(placement);
}

void MainFrame::RefreshHintTexts()
{
    // The hint's children are found by the names they were created with.
    if (auto* text = wxDynamicCast(m_emptyHint->FindWindow("emptyHintText"), wxStaticText))
        text->SetLabel(_("No account is open in this window."));
    if (auto* button = wxDynamicCast(m_emptyHint->FindWindow("emptyHintButton"), wxButton))
        button->SetLabel(_("&Open a Sign-in Page"));
    m_emptyHint->Layout();
}

void MainFrame::ShowNotebookOrHint()
{
    // The notebook and the hint share the sizer, and exactly one of them is shown at a time.
    const bool empty = m_notebook->GetPageCount() == 0;
    m_notebook->Show(!empty);
    m_emptyHint->Show(empty);
    Layout();
}

void MainFrame::OnPageChanged(wxBookCtrlEvent& event)
{
    // Only page changes from the account notebook itself are handled here; any other is skipped
    // on.
    if (event.GetEventObject() != m_notebook) {
        event.Skip();
        return;
    }
    if (MessengerPanel* panel = GetCurrentPanel()) {
        // The page image is updated only when a signed-in engine has an own contact.
        if (panel->GetEngine().IsSignedIn() && panel->GetEngine().GetOwnContact())
            panel->SetPageImage(messengerpage::OwnStatusImage(panel->GetEngine().GetOwnContact()->GetStatus()));
        panel->FocusCurrent();
    }
    UpdateCommandStates();
}

void MainFrame::OnPanelClosed(MsnEvent&)
{
    // Ignored during destruction, when the notebook and the hint are going away.
    if (m_closing)
        return;
    if (MessengerPanel* panel = GetCurrentPanel())
        panel->FocusCurrent();
    ShowNotebookOrHint();
    UpdateCommandStates();
    UpdateIcons();
}

void MainFrame::OnStatusTimer(wxTimerEvent&)
{
    // Connections signing off are joined here once they have ended, at most a second late.
    m_closingConnections->JoinEnded();
    // Tick reports when the notice has aged out, and the field is then emptied.
    if (m_noticeClearer->Tick(m_clock()))
        SetStatusText(wxString(), 1);
}

void MainFrame::OnAddContact(wxCommandEvent&)
{
    MsnMessenger* engine = GetCurrentEngine();
    // The dialog is never opened without a signed-in engine.
    if (!engine || !engine->IsSignedIn())
        return;
    AddContactDialog dialog(this, *engine);
    dialog.ShowModal();
}

void MainFrame::OnAddGroup(wxCommandEvent&)
{
    wxTextEntryDialog dialog(this, _("Name of the new group:"), _("Add Group"), wxString(), wxOK | wxCANCEL);
    UseInterfaceLanguageOnStockButtons(dialog);
    // Cancel and an empty name both add nothing.
    if (dialog.ShowModal() != wxID_OK || dialog.GetValue().empty())
        return;
    MsnMessenger* engine = GetCurrentEngine();
    // The engine is looked up again after the dialog, since the page or its sign-in may have
    // changed while the dialog was open.
    if (engine && engine->IsSignedIn())
        engine->AddGroup(dialog.GetValue());
}
