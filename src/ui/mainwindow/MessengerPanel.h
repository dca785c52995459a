#pragma once
// One account page of the main window. It owns the account's engine and is
// the sink of its events, turning each into calls on its views: the
// sign-in form until the account is signed in, then the contact panel, and
// beside them the conversation notebook. What to show for a state lives in
// MessengerPanelLogic.h.
//
// Thread: GUI (the engine belongs to it too).
#include "ui/contacts/ContactListPresenter.h"
#include "ui/mainwindow/LoginPresenter.h"
#include "ui/mainwindow/MainFrameLogic.h"

#include <wx/panel.h>
#include <wx/treebase.h>
#include <wx/timer.h>

#include <memory>

class AddedYouWindow;
class ContactPanel;
class FileTransferWindow;
class LoginPanel;
class MessengerPageHost;
class MsnContact;
class MsnEvent;
class MsnMessenger;
class MsnSession;
class SessionNotebook;
class SessionPanel;
class wxSplitterWindow;

class MessengerPanel : public wxPanel, private LoginOwner, private ContactListOwner
{
public:
    // `host`: the main window holding the page (not owned).
    MessengerPanel(wxWindow* notebook, MessengerPageHost& host);
    // Closes the conversation tabs, stops the timers, deletes the engine
    // (signing the account out) and tells the main window.
    ~MessengerPanel() override;

    MsnMessenger& GetEngine() const { return *m_engine; }

    // Signs out (or cancels a sign-in in progress) and shows the form.
    void SignOut();
    // The form again after a sign-out or a broken connection; conversation
    // tabs stay.
    void ShowSignedOut();
    // The form in every state but "signed in", else the contact panel.
    void ShowFormOrList();
    // Keyboard focus for the page coming to the front.
    void FocusCurrent();
    // The conversation of the tab in front, or null.
    std::shared_ptr<MsnSession> GetCurrentConversation() const override;
    // The account's file-transfer window, on the user's command: shown,
    // raised and focused. An offer shows it without the keyboard.
    void OpenTransferWindow();
    // After the Options dialog: the pictures as the account's settings say.
    void ShowSettingsChanges();
    // After a language change: form, contact panel and page text.
    void RefreshTexts();

    // The contact list's width beside the conversations; a position
    // narrower than the sign-in form is widened to it.
    int GetSplitterPosition() const;
    void SetSplitterPosition(int position);

    bool IsCurrentPage() const;
    void SetPageImage(int image);
    void SetPageText(const wxString& text);

    LoginPanel* GetLoginPanel() const { return m_login; }
    // Null before the first sign-in.
    ContactPanel* GetContactPanel() const { return m_contacts; }
    SessionNotebook* GetConversationNotebook() const { return m_conversations; }
    // Null until the first offer (or the menu command) opened it.
    FileTransferWindow* GetTransferWindow() const { return m_transferWindow; }
    // The conversation tabs open on the page.
    size_t CountConversations() const;
    // Null until somebody first added the account.
    AddedYouWindow* GetAddedYouWindow() const { return m_addedYou; }

    // The user opens a conversation with the address (its tab selected,
    // made when there is none); activity in a conversation (a tab made,
    // not selected, when there is none); the tab of a conversation or null.
    SessionPanel* OpenConversation(const wxString& address);
    SessionPanel* ShowConversation(const std::shared_ptr<MsnSession>& session);
    SessionPanel* FindTab(const MsnSession* session) const;

    // ---- for tests ----
    // The clock (seconds) for the keep-alive and for conversations created
    // from now on (their acknowledgement sweep and typing interval).
    void SetClock(mainframe::SecondsClock clock);
    // Present only while signed in.
    wxTimer* GetPingTimer() const { return m_pingTimer.get(); }
    wxTimer* GetSweepTimer() const { return m_sweepTimer.get(); }

private:
    // LoginOwner
    void CancelSignIn() override { SignOut(); }
    // ContactListOwner
    ConversationPresenter* OpenConversationWith(const wxString& address) override;
    void ShowOptions() override;
    void RequestSignOut() override;

    void StopTimers();
    // The transfer window exists (hidden until shown).
    void MakeTransferWindow();
    // The contact groups the user left open are opened again after the
    // list is rebuilt; opening or closing one is kept per account.
    void RestoreOpenGroups();
    void KeepGroupOpen(const wxTreeItemId& item, bool open);
    // Set while RestoreOpenGroups opens and closes groups itself.
    bool m_restoringGroups = false;

    // A contact's picture stored, changed or gone: the tabs it is in and
    // the contact list show it.
    void ShowContactPicture(const MsnContact& contact);
    // The user's own picture changed.
    void ShowOwnPicture();

    void OnCharHook(wxKeyEvent& event);
    void OnSignedIn(MsnEvent& event);
    void OnSignInFailed(MsnEvent& event);
    void OnConnectionBroken(MsnEvent& event);
    void OnOwnStatusChanged(MsnEvent& event);
    void OnOwnNameChanged(MsnEvent& event);
    void OnAddedByContact(MsnEvent& event);
    void OnTyping(MsnEvent& event);
    void OnMessageReceived(MsnEvent& event);
    void OnFileOfferReceived(MsnEvent& event);
    void OnFileInvite(MsnEvent& event);
    void OnTransferEvent(MsnEvent& event);

    MessengerPageHost& m_host;
    std::unique_ptr<MsnMessenger> m_engine;
    mainframe::SecondsClock m_clock;
    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_leftPane = nullptr;
    LoginPanel* m_login = nullptr;
    ContactPanel* m_contacts = nullptr;
    // Made on the first "added you"; a child of the page.
    AddedYouWindow* m_addedYou = nullptr;
    class PageTransfers;
    std::unique_ptr<PageTransfers> m_pageTransfers;
    SessionNotebook* m_conversations = nullptr;
    FileTransferWindow* m_transferWindow = nullptr;
    std::unique_ptr<wxTimer> m_pingTimer;
    std::unique_ptr<wxTimer> m_sweepTimer;
};
