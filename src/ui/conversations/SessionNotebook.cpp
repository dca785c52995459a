/*
 * Keeps one SessionPanel tab per MsnSession and routes engine events, contact changes and refresh
 * requests to the tab whose session pointer matches. New tabs open next to the current one. Each
 * tab is labelled from its session's participant names and shows its presenter's image. The
 * closing overrides ask m_closing first and call the NotebookCtrl versions only when it agrees, so
 * closes from the tab menu, a double click or a key all pass the same checks. Every page is
 * treated as a SessionPanel.
 */
#include "ui/conversations/SessionNotebook.h"

#include "engine/IncomingText.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/TransferSnapshot.h"
#include "ui/conversations/ConversationLogic.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"
#include "ui/mainwindow/AppHost.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>

SessionNotebook::SessionNotebook(wxWindow* parent, MsnMessenger& engine)
    : NotebookCtrl(parent, wxIdManager::ReserveId(), wxNB_TOP, "notebook"), m_engine(engine), m_closing(*this)
{
    // Shared with the other views; not owned.
    if (AppHost* host = GetAppHost())
        SetImageList(host->GetPresenceImageList());
    SetBackgroundColour(*wxWHITE);
    // Page-changed events from nested book controls also reach this handler, hence the check on
    // the event object.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        event.Skip();
        if (event.GetEventObject() != this)
            return;
        if (SessionPanel* tab = GetCurrentTab()) {
            // The tab shows its newest entry whole.
            tab->GetViewer()->ScrollToEnd();
            // The label and image are refreshed only while signed in.
            if (m_engine.IsSignedIn())
                RefreshConversationTab(&tab->GetSession());
        }
    });
}

ConversationTabsView::CloseAnswer SessionNotebook::AskCloseWhileTransferring()
{
    wxMessageDialog dialog(nullptr, _("A file is still being transferred in this conversation. Close it anyway?"), _("Close Conversation"),
                           wxYES_NO);
    dialog.SetYesNoLabels(wxGetStockLabel(wxID_YES), wxGetStockLabel(wxID_NO));
    // Yes cancels the transfers and closes, and No keeps the tab open; any other result closes
    // without cancelling.
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return CloseAnswer::CancelFilesAndClose;
    case wxID_NO:
        return CloseAnswer::KeepOpen;
    default:
        return CloseAnswer::CloseAnyway;
    }
}

bool SessionNotebook::HandleTabKey(const wxKeyEvent& event)
{
    // Either control flag counts, so the physical Ctrl key still works on platforms where
    // ControlDown reports Command.
    return m_closing.OnKey(event.GetKeyCode(), event.ShiftDown(), event.ControlDown() || event.RawControlDown(),
                           event.AltDown());
}

void SessionNotebook::SelectTab(size_t index)
{
    // The page puts the focus into the tab's input when it changes.
    SetSelection(index);
}

std::vector<ConversationPresenter*> SessionNotebook::TabPresenters() const
{
    std::vector<ConversationPresenter*> tabs;
    // In page order; GetTab cannot return null inside these loops, since i stays below the page
    // count.
    for (size_t i = 0; i < GetPageCount(); ++i)
        tabs.push_back(&GetTab(i)->GetPresenter());
    return tabs;
}

void SessionNotebook::ClosePage(int index)
{
    // A negative index, or one past the last page, gives no tab, and nothing closes.
    SessionPanel* tab = index >= 0 ? GetTab(static_cast<size_t>(index)) : nullptr;
    if (tab && m_closing.CloseTab(tab->GetPresenter()))
        NotebookCtrl::ClosePage(index);
}

void SessionNotebook::CloseAllPages()
{
    if (m_closing.CloseAll(TabPresenters()))
        NotebookCtrl::CloseAllPages();
}

void SessionNotebook::CloseOtherPages(int index)
{
    SessionPanel* tab = index >= 0 ? GetTab(static_cast<size_t>(index)) : nullptr;
    if (tab && m_closing.CloseOthers(tab->GetPresenter(), TabPresenters()))
        NotebookCtrl::CloseOtherPages(index);
}

void SessionNotebook::CloseAllWithoutAsking()
{
    // No question is asked, and the pages are deleted directly rather than through the
    // CloseAllPages override.
    m_closing.CloseWithoutAsking(TabPresenters());
    DeleteAllPages();
}

void SessionNotebook::SelectPageOf(wxWindow* page)
{
    const int index = FindPageIndex(page);
    if (index >= 0)
        SetSelection(static_cast<size_t>(index));
}

SessionPanel* SessionNotebook::GetTab(size_t index) const
{
    // An out-of-range index gives nullptr. The cast relies on every page being a SessionPanel, as
    // InsertTab adds them.
    return index < GetPageCount() ? static_cast<SessionPanel*>(GetPage(index)) : nullptr;
}

SessionPanel* SessionNotebook::GetCurrentTab() const
{
    const int selected = GetSelection();
    return selected == wxNOT_FOUND ? nullptr : GetTab(static_cast<size_t>(selected));
}

SessionPanel* SessionNotebook::FindTab(const MsnSession* session) const
{
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (&GetTab(i)->GetSession() == session)
            return GetTab(i);
    return nullptr;
}

SessionPanel* SessionNotebook::InsertTab(const std::shared_ptr<MsnSession>& session, bool select)
{
    auto* tab = new SessionPanel(this, m_engine, session);
    tab->SetWindowShaker(m_shaker);
    const int current = GetSelection();
    // With tab 1 of 3 selected, the new tab goes at 2; with none selected, it goes last.
    const size_t at = current == wxNOT_FOUND ? GetPageCount() : static_cast<size_t>(current) + 1;
    // Inserted with an empty label; the refresh below sets its text and image.
    InsertPage(at, tab, wxEmptyString, select);
    RefreshConversationTab(session.get());
    return tab;
}

SessionPanel* SessionNotebook::OpenConversation(const wxString& address)
{
    // An existing tab is reused only when FindSingleWith returns a session that already has one.
    // Otherwise GetOrCreate supplies the session, and a new, selected tab is made.
    if (auto existing = m_engine.GetSessions().FindSingleWith(address)) {
        if (SessionPanel* tab = FindTab(existing.get())) {
            SelectPageOf(tab);
            return tab;
        }
    }
    return InsertTab(m_engine.GetSessions().GetOrCreate(address), true);
}

SessionPanel* SessionNotebook::ShowConversation(const std::shared_ptr<MsnSession>& session)
{
    if (!session)
        return nullptr;
    if (SessionPanel* tab = FindTab(session.get()))
        return tab;
    // Opened without selecting it, so the current tab stays shown.
    return InsertTab(session, false);
}

void SessionNotebook::RefreshConversationTab(const MsnSession* session)
{
    SessionPanel* tab = FindTab(session);
    if (!tab)
        return;
    // FindTab succeeded, so the index is not -1.
    const size_t index = static_cast<size_t>(FindPageIndex(tab));
    SetPageText(index, conversation::LabelText(session->ParticipantNames()));
    SetPageImage(index, tab->GetPresenter().TabImage());
}

void SessionNotebook::RefreshTabs()
{
    for (size_t i = 0; i < GetPageCount(); ++i)
        RefreshConversationTab(&GetTab(i)->GetSession());
}

bool SessionNotebook::ShowMessage(MsnEvent& event)
{
    const std::shared_ptr<IncomingText>& text = event.GetText();
    if (!text || !text->session)
        return false;
    SessionPanel* tab = FindTab(text->session.get());
    // True tells the caller that this message opened a new tab.
    const bool created = tab == nullptr;
    // ShowConversation cannot return null here, because text->session was checked above.
    if (created)
        tab = ShowConversation(text->session);
    tab->ShowReceived(*text);
    MarkArrival(tab);
    return created;
}

void SessionNotebook::MarkArrival(SessionPanel* tab)
{
    // The image chosen depends on whether the tab is the current one; a negative value leaves the
    // tab's image as it is.
    const int image = conversation::ImageOnMessage(GetCurrentTab() == tab);
    if (image >= 0)
        SetPageImage(static_cast<size_t>(FindPageIndex(tab)), image);
}

void SessionNotebook::OnConversationEvent(MsnEvent& event)
{
    const std::shared_ptr<MsnSession>& session = event.GetSession();
    if (!session)
        return;
    const wxEventType type = event.GetEventType();
    // Joins, leaves and readiness update the label and image; the names that joined or left also
    // go to the tab.
    if (type == EVT_MSN_PARTICIPANT_JOINED || type == EVT_MSN_PARTICIPANT_LEFT || type == EVT_MSN_SESSION_READY) {
        RefreshConversationTab(session.get());
        if (SessionPanel* tab = FindTab(session.get())) {
            if (type == EVT_MSN_PARTICIPANT_JOINED)
                tab->OnParticipantJoined(event.GetString());
            else if (type == EVT_MSN_PARTICIPANT_LEFT)
                tab->OnParticipantLeft(event.GetString());
        }
        return;
    }
    if (type == EVT_MSN_MESSAGE_FAILED) {
        if (SessionPanel* tab = FindTab(session.get()))
            tab->ShowSendFailure(event.GetString());
        return;
    }
    // The events below need a transfer snapshot and are ignored without one.
    const std::shared_ptr<const TransferSnapshot>& transfer = event.GetTransfer();
    if (!transfer)
        return;
    // Offers open the conversation's tab if needed, while completion and failure reach only a tab
    // that is already open.
    if (type == EVT_MSN_FILE_INVITE_SENT) {
        ShowConversation(session)->OnFileOfferSent(*transfer);
    } else if (type == EVT_MSN_FILE_INVITE_RECEIVED) {
        SessionPanel* tab = ShowConversation(session);
        tab->OnFileOfferReceived(*transfer);
        MarkArrival(tab);
    } else if (SessionPanel* tab = FindTab(session.get())) {
        if (type == EVT_MSN_TRANSFER_COMPLETED)
            tab->OnTransferFinished(*transfer);
        else if (type == EVT_MSN_TRANSFER_FAILED)
            tab->OnTransferFailed(*transfer);
    }
}

void SessionNotebook::OnContactNameChanged(const MsnContact& contact)
{
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (GetTab(i)->GetSession().HasParticipant(contact.GetAddress()))
            RefreshConversationTab(&GetTab(i)->GetSession());
}

void SessionNotebook::ShowNudge(MsnEvent& event)
{
    const std::shared_ptr<MsnSession>& session = event.GetSession();
    if (!session)
        return;
    SessionPanel* tab = FindTab(session.get());
    if (!tab)
        tab = ShowConversation(session);
    tab->OnNudgeReceived(event.GetString());
    MarkArrival(tab);
}

void SessionNotebook::RefreshTexts()
{
    for (size_t i = 0; i < GetPageCount(); ++i)
        GetTab(i)->RefreshTexts();
}

void SessionNotebook::RefreshPictures(const wxString& address)
{
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (address.empty() || GetTab(i)->GetSession().HasParticipant(address))
            GetTab(i)->RefreshPictures();
}

void SessionNotebook::OnContactStatusChanged(const MsnContact& contact)
{
    // Only the session that FindSingleWith returns for this address gets its image and status
    // updated.
    if (auto session = m_engine.GetSessions().FindSingleWith(contact.GetAddress())) {
        if (SessionPanel* tab = FindTab(session.get())) {
            SetPageImage(static_cast<size_t>(FindPageIndex(tab)), tab->GetPresenter().TabImage());
            tab->GetPresenter().OnPartnerStatusChanged(contact.GetStatus());
        }
    }
}
