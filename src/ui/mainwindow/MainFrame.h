#pragma once
// The program's one main window: menus, toolbar, a three-field status bar
// and the notebook of account pages. Its commands act on the page in
// front. It owns the tray icon. The decisions (enabled commands, close box,
// notice clearing, tray picture, desktop notifications) are in
// MainFrameLogic.h.
//
// Thread: GUI.
#include "engine/ClosingConnections.h"
#include "ui/mainwindow/ArrivalPresenter.h"
#include "ui/mainwindow/MainFrameLogic.h"
#include "ui/mainwindow/MessengerPageHost.h"
#include "ui/mainwindow/TrayOwner.h"
#include "ui/mainwindow/WindowShakePresenter.h"

#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <memory>

class MessengerNotebook;
class MessengerPanel;
class MsnEvent;
class MsnMessenger;
class SessionPanel;
class TaskBarIcon;
class wxNotificationMessage;

// Command identifiers: fixed for Quit and About, the others reserved once
// per process. A menu item and the tool of the same command have different
// identifiers and the same handler.
struct MainFrameIds
{
    static constexpr int kQuit = 1001;
    static constexpr int kAbout = 1004;

    wxWindowID newPage, close, closeAll, signOut, addContact, addContactTool, sendFileTool, addGroup, options,
        optionsTool, transferWindow, transferWindowTool, receivedFolder, historyFolder, chinese, english,
        notebook, statusTimer;
    // "My Status": the item of status table index i is firstStatus + i.
    wxWindowID firstStatus;

    static const MainFrameIds& Get();
};

class MainFrame : public wxFrame,
                  private MessengerPageHost,
                  private ArrivalView,
                  private TrayOwner,
                  private WindowShakeView
{
public:
    // Builds the tray icon, menus, toolbar, the notebook with its first
    // page, the status bar and the one-second notice timer.
    MainFrame(const wxString& title, const wxPoint& position, const wxSize& size);
    ~MainFrame() override;

    MessengerNotebook* GetNotebook() const { return m_notebook; }
    MessengerPanel* GetCurrentPanel() const;
    // The engine of the page in front, or null.
    MsnMessenger* GetCurrentEngine() const;
    // The conversation tab in front on the current page, or null.
    SessionPanel* GetCurrentConversationTab() const;

    // Enables the commands for the page in front.
    void UpdateCommandStates() override;
    // Window and tray icon: online when any page is signed in.
    void UpdateIcons() override;
    // A message arrived for a conversation (`conversation` is its key): its
    // ArrivalPresenter decides the tray picture, attention and notification.
    void NotifyArrival(const void* conversation, const wxString& senderLabel, const wxString& text) override;
    // The transient notice field (typing notices).
    void SetStatusNotice(const wxString& text) override;
    // Asks the window system for the user's attention.
    void RequestAttention() override;

    // Stores and applies the language, then rebuilds every text.
    void SwitchLanguage(int language);

    // Whether the window counts as the active one (shown, not minimised,
    // focused).
    bool IsActiveWindow() const override;
    // Whether a tray icon is really shown.
    bool HasTrayIcon() const;
    mainframe::TrayPicture GetTrayPicture() const { return m_trayPicture; }
    // Shows, restores and raises the window (the tray's "Open Wrenlix").
    void ShowFromTray() override;

    // File > Quit, Ctrl+Q (from any of the program's windows), the tray's
    // "Exit", and the close box without a tray icon: asks first while a file transfer runs, then keeps the
    // window's place and ends the program. False when the user stayed.
    bool Quit();
    // Opens where the window was when it last quit (size, place where the
    // window manager honours it, maximised state, the contact list's
    // width); the first time at the default size, centred on the screen.
    void RestorePlacement();
    // The first page signs in when its account is to sign in at start and
    // its password is remembered.
    void SignInAtStart();
    // What RestorePlacement reads at the next start.
    void SavePlacement();
    // The smallest size that keeps the sign-in form and a conversation
    // usable.
    wxSize GetMinimumFrameSize() const;

    // ---- for tests ----
    // The clock (seconds) behind the notice clearing and the notification
    // interval.
    void SetClock(mainframe::SecondsClock clock);
    wxTimer& GetStatusTimer() { return m_statusTimer; }
    // The shakes on nudges (its clock can be replaced).
    WindowShakePresenter& GetShakes() { return m_shakes; }

protected:
    // A place the program sets replaces the one restored.
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    // MessengerPageHost
    bool IsCurrentPage(const wxWindow& page) const override;
    wxString GetPageText(const wxWindow& page) const override;
    void SetPageText(const wxWindow& page, const wxString& text) override;
    void SetPageImage(const wxWindow& page, int image) override;
    void ShowOptions() override;
    void PageClosing() override;
    std::shared_ptr<ClosingConnections> GetClosingConnections() override { return m_closingConnections; }
    // WindowShaker (through MessengerPageHost)
    void ShakeWindow() override { m_shakes.RequestShake(); }
    // WindowShakeView
    bool CanMoveWindow() const override;
    WindowPlace GetWindowPlace() const override;
    void MoveWindowTo(const WindowPlace& place) override { Move(place.x, place.y); }
    void StartShakeSteps(int stepMillis) override { m_shakeTimer.Start(stepMillis); }
    void StopShakeSteps() override { m_shakeTimer.Stop(); }
    // ArrivalView
    bool IsWindowShown() const override { return IsShown(); }
    void ShowNewMessagePicture() override { SetTrayPicture(mainframe::TrayPicture::NewMessage); }
    void ShowDesktopNotification(const wxString& title, const wxString& body) override;
    // TrayOwner
    void QuitFromTray() override { Quit(); }
    int OwnStatusIndex() const override;
    void ChooseStatus(int index) override;

    void ShowAbout();
    void BuildMenuBar();
    void BuildToolBar();
    void BindCommands();
    void SetTrayPicture(mainframe::TrayPicture picture);
    void OpenAccountFolder(bool history);

    bool AnyTransferRunning() const;
    // Shows the empty-window hint instead of the notebook when no page is
    // left.
    void ShowNotebookOrHint();
    void RefreshHintTexts();
    void OnCloseBox(wxCloseEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnPanelClosed(MsnEvent& event);
    void OnStatusTimer(wxTimerEvent& event);
    void OnAddContact(wxCommandEvent& event);
    void OnAddGroup(wxCommandEvent& event);

    // Every page's connections finish signing off here; the last
    // connections are joined when the frame goes, after its pages.
    std::shared_ptr<ClosingConnections> m_closingConnections = std::make_shared<ClosingConnections>();
    MessengerNotebook* m_notebook = nullptr;
    std::unique_ptr<TaskBarIcon> m_tray;
    bool m_trayShown = false;
    mainframe::TrayPicture m_trayPicture = mainframe::TrayPicture::Offline;
    wxTimer m_statusTimer;
    wxTimer m_shakeTimer;
    WindowShakePresenter m_shakes{*this};
    mainframe::SecondsClock m_clock;
    std::unique_ptr<mainframe::StatusNoticeClearer> m_noticeClearer;
    ArrivalPresenter m_arrivals{*this};
    std::unique_ptr<wxNotificationMessage> m_notification;
    // Attention was asked for and the window has not been active since.
    bool m_attentionRequested = false;
    bool m_closing = false;
    class QuitKeys;
    std::unique_ptr<QuitKeys> m_quitKeys;
    // Shown instead of the notebook when no page is left.
    wxWindow* m_emptyHint = nullptr;
    // The window's place and size while neither maximised nor minimised.
    wxRect m_normalRect;
    // Where RestorePlacement put the window, until the window manager has
    // shown it there (it may place the program's first window itself).
    wxRect m_restoredRect;
    wxTimer m_placementGuard;
    // The contact list's width for new pages; -1 for the pages' own.
    int m_splitterPosition = -1;
};
