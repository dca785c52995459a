#pragma once
// The notebook of conversation tabs (one SessionPanel per conversation) of
// an account page. Closing tabs goes through its ConversationTabsPresenter
// (which asks while files still move and ends the conversations). It also
// finds, opens and refreshes the tabs for the page and turns the
// conversation events the page passes on into calls on them.
//
// Thread: GUI.
#include "ui/conversations/ConversationTabsPresenter.h"
#include "ui/conversations/NotebookCtrl.h"

#include <memory>
#include <vector>

class ConversationTransfers;
class MsnContact;
class MsnEvent;
class MsnMessenger;
class MsnSession;
class SessionPanel;
class WindowShaker;

class SessionNotebook : public NotebookCtrl, private ConversationTabsView
{
public:
    SessionNotebook(wxWindow* parent, MsnMessenger& engine);

    void ClosePage(int index) override;
    void CloseAllPages() override;
    void CloseOtherPages(int index) override;
    // The page goes: every tab closes, without a question.
    void CloseAllWithoutAsking();

    // Selects the tab holding the page; nothing when it is not here.
    void SelectPageOf(wxWindow* page);

    // The user opens a conversation with the address: its tab is selected,
    // made when there is none.
    SessionPanel* OpenConversation(const wxString& address);
    // Activity in a conversation: a tab is made for it (not selected) when
    // it has none.
    SessionPanel* ShowConversation(const std::shared_ptr<MsnSession>& session);
    SessionPanel* FindTab(const MsnSession* session) const;
    SessionPanel* GetTab(size_t index) const;
    SessionPanel* GetCurrentTab() const;
    // Tab text (the participants' labels) and image.
    void RefreshConversationTab(const MsnSession* session);
    // Every tab's (the account signed in or out).
    void RefreshTabs();

    // The events of the account that concern conversations; the page
    // passes them on. A received message returns whether it needed a new
    // tab.
    bool ShowMessage(MsnEvent& event);
    void OnConversationEvent(MsnEvent& event);
    void OnContactStatusChanged(const MsnContact& contact);
    // A nudge: the conversation's tab (made, not selected, when there is
    // none) writes its note and may shake the window.
    void ShowNudge(MsnEvent& event);
    // The pictures of every tab the contact is in, and the user's own.
    void RefreshPictures(const wxString& address);
    // After a language change: the tabs' own texts.
    void RefreshTexts();
    // A contact's new name: the titles of the tabs with them.
    void OnContactNameChanged(const MsnContact& contact);

    // A key pressed on the page: true when it was a tab key and acted.
    bool HandleTabKey(const wxKeyEvent& event);

    // The account's transfer window, once it has one (not owned; null:
    // nothing is moving).
    void SetTransfers(ConversationTransfers* transfers) { m_closing.SetTransfers(transfers); }
    // Whom the tabs ask to shake the window on a nudge (not owned).
    void SetWindowShaker(WindowShaker* shaker) { m_shaker = shaker; }

private:
    SessionPanel* InsertTab(const std::shared_ptr<MsnSession>& session, bool select);
    // Something arrived in the tab (a line, a nudge, a file offer): a tab
    // behind the one in front shows the message picture.
    void MarkArrival(SessionPanel* tab);
    // ConversationTabsView
    CloseAnswer AskCloseWhileTransferring() override;
    size_t CountTabs() const override { return GetPageCount(); }
    int CurrentTab() const override { return GetSelection(); }
    void SelectTab(size_t index) override;
    void CloseTabAt(size_t index) override { ClosePage(static_cast<int>(index)); }

    std::vector<ConversationPresenter*> TabPresenters() const;

    MsnMessenger& m_engine;
    ConversationTabsPresenter m_closing;
    WindowShaker* m_shaker = nullptr;
};
