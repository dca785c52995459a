/*
 * Decides whether conversation tabs may close and ends their conversations, asking the view at
 * most once per request and only when the transfer window reports files moving. CloseTab, CloseAll
 * and CloseOthers differ only in which transfers they test and cancel, all through Confirm;
 * CloseWithoutAsking skips the question. OnKey maps tab keys to calls on the view.
 */
#include "ui/conversations/ConversationTabsPresenter.h"

#include "ui/conversations/ConversationPresenter.h"
#include "ui/conversations/ConversationTransfers.h"

#include <wx/defs.h>

ConversationTabsPresenter::ConversationTabsPresenter(ConversationTabsView& view) : m_view(view) {}

bool ConversationTabsPresenter::Confirm(bool filesMoving, const std::function<void()>& cancel)
{
    // No files moving: the tabs go without a question.
    if (!filesMoving)
        return true;
    switch (m_view.AskCloseWhileTransferring()) {
    case ConversationTabsView::CloseAnswer::KeepOpen:
        return false;
    case ConversationTabsView::CloseAnswer::CancelFilesAndClose:
        // The files are cancelled before true is returned, so they stop before the conversations
        // close.
        cancel();
        break;
    case ConversationTabsView::CloseAnswer::CloseAnyway:
        break;
    }
    return true;
}

bool ConversationTabsPresenter::CloseTab(ConversationPresenter& tab)
{
    const MsnSession& session = tab.GetSession();
    // A null transfer window makes the test false, so Confirm never runs the cancel that would
    // reach through it.
    if (!Confirm(m_transfers && m_transfers->HasActiveTransfers(session),
                 [&] { m_transfers->CancelTransfers(session); }))
        return false;
    tab.Close();
    return true;
}

bool ConversationTabsPresenter::CloseAll(const std::vector<ConversationPresenter*>& tabs)
{
    // An empty list closes nothing and asks nothing.
    if (tabs.empty())
        return false;
    if (!Confirm(m_transfers && m_transfers->HasAnyActiveTransfer(), [&] { m_transfers->CancelAllTransfers(); }))
        return false;
    CloseWithoutAsking(tabs);
    return true;
}

bool ConversationTabsPresenter::CloseOthers(ConversationPresenter& kept, const std::vector<ConversationPresenter*>& tabs)
{
    const MsnSession& session = kept.GetSession();
    if (!Confirm(m_transfers && m_transfers->HasActiveTransfersExcept(session),
                 [&] { m_transfers->CancelTransfersExcept(session); }))
        return false;
    // The kept tab may be in the list; it is skipped by address.
    for (ConversationPresenter* tab : tabs)
        if (tab != &kept)
            tab->Close();
    return true;
}

void ConversationTabsPresenter::CloseWithoutAsking(const std::vector<ConversationPresenter*>& tabs)
{
    for (ConversationPresenter* tab : tabs)
        tab->Close();
}

bool ConversationTabsPresenter::OnKey(int keyCode, bool shift, bool control, bool alt)
{
    const size_t count = m_view.CountTabs();
    const int current = m_view.CurrentTab();
    if (count == 0 || current < 0)
        return false;
    const size_t now = static_cast<size_t>(current);
    // Alt alone with a digit: '1' selects tab 0 through '9' tab 8; a number past the last tab is
    // not handled.
    if (alt && !control && !shift && keyCode >= '1' && keyCode <= '9') {
        const size_t wanted = static_cast<size_t>(keyCode - '1');
        if (wanted >= count)
            return false;
        m_view.SelectTab(wanted);
        return true;
    }
    if (!control || alt)
        return false;
    // Neighbours wrap round: with 3 tabs, before tab 0 is (0+3-1)%3 = 2 and after tab 2 is (2+1)%3
    // = 0.
    const size_t before = (now + count - 1) % count;
    const size_t after = (now + 1) % count;
    switch (keyCode) {
    case 'W':
        // Ctrl+Shift+W is left unhandled.
        if (shift)
            return false;
        // Closing goes through the view, which asks about transfers as the tab menu's Close does.
        m_view.CloseTabAt(now);
        return true;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        m_view.SelectTab(before);
        return true;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        m_view.SelectTab(after);
        return true;
    case WXK_TAB:
        m_view.SelectTab(shift ? before : after);
        return true;
    default:
        return false;
    }
}
