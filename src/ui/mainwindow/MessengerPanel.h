#pragma once
// One account page of the main window. It owns the account's engine and is
// the sink of its events, turning each into calls on its views: the
// sign-in form until the account is signed in, then the contact panel, and
// beside them the conversation notebook. What to show for a state lives in
// MessengerPanelLogic.h.
//
// Thread: GUI (the engine belongs to it too).
#include "ui/mainwindow/MainFrameLogic.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <memory>

class ContactPanel;
class LoginPanel;
class MainFrame;
class MessengerNotebook;
class MsnEvent;
class MsnMessenger;
class MsnSession;
class wxNotebook;
class wxSplitterWindow;

class MessengerPanel : public wxPanel
{
public:
    explicit MessengerPanel(MessengerNotebook& notebook);
    // Closes the conversation tabs, stops the timers, deletes the engine
    // (signing the account out) and tells the main window.
    ~MessengerPanel() override;

    MsnMessenger& GetEngine() const { return *m_engine; }
    MainFrame& GetMainFrame() const;

    // Signs out (or cancels a sign-in in progress) and shows the form.
    void SignOut();
    // The form again after a sign-out or a broken connection; conversation
    // tabs stay.
    void ShowSignedOut();
    // The form in every state but "signed in", else the contact panel.
    void ShowFormOrList();
    // Keyboard focus for the page coming to the front.
    void FocusCurrent();
    // The one-to-one conversation with the address, found or created, and
    // made the current one. (Its tab plugs in here.)
    std::shared_ptr<MsnSession> OpenConversation(const wxString& address);
    // The conversation in front, or null.
    std::shared_ptr<MsnSession> GetCurrentConversation() const;
    // The account's file-transfer window (it plugs in here).
    void OpenTransferWindow();
    // After a language change: form, contact panel and page text.
    void RefreshTexts();

    bool IsCurrentPage() const;
    void SetPageImage(int image);
    void SetPageText(const wxString& text);

    LoginPanel* GetLoginPanel() const { return m_login; }
    // Null before the first sign-in.
    ContactPanel* GetContactPanel() const { return m_contacts; }
    wxNotebook* GetConversationNotebook() const { return m_conversations; }

    // ---- for tests ----
    // The clock (seconds) for the keep-alive and for conversations created
    // from now on (their acknowledgement sweep and typing interval).
    void SetClock(mainframe::SecondsClock clock);
    // Present only while signed in.
    wxTimer* GetPingTimer() const { return m_pingTimer.get(); }
    wxTimer* GetSweepTimer() const { return m_sweepTimer.get(); }

private:
    int PageIndex() const;
    void StopTimers();

    void OnSignedIn(MsnEvent& event);
    void OnSignInFailed(MsnEvent& event);
    void OnConnectionBroken(MsnEvent& event);
    void OnOwnStatusChanged(MsnEvent& event);
    void OnOwnNameChanged(MsnEvent& event);
    void OnAddedByContact(MsnEvent& event);
    void OnTyping(MsnEvent& event);
    void OnMessageReceived(MsnEvent& event);

    MessengerNotebook& m_notebook;
    std::unique_ptr<MsnMessenger> m_engine;
    mainframe::SecondsClock m_clock;
    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_leftPane = nullptr;
    LoginPanel* m_login = nullptr;
    ContactPanel* m_contacts = nullptr;
    std::weak_ptr<MsnSession> m_currentConversation;
    wxNotebook* m_conversations = nullptr;
    std::unique_ptr<wxTimer> m_pingTimer;
    std::unique_ptr<wxTimer> m_sweepTimer;
};
