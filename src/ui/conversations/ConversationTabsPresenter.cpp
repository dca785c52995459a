#include "ui/conversations/ConversationTabsPresenter.h"

#include "ui/conversations/ConversationPresenter.h"
#include "ui/conversations/ConversationTransfers.h"

ConversationTabsPresenter::ConversationTabsPresenter(ConversationTabsView& view) : m_view(view) {}

bool ConversationTabsPresenter::Confirm(bool filesMoving, const std::function<void()>& cancel)
{
    if (!filesMoving)
        return true;
    switch (m_view.AskCloseWhileTransferring()) {
    case ConversationTabsView::CloseAnswer::KeepOpen:
        return false;
    case ConversationTabsView::CloseAnswer::CancelFilesAndClose:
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
    if (!Confirm(m_transfers && m_transfers->HasActiveTransfers(session),
                 [&] { m_transfers->CancelTransfers(session); }))
        return false;
    tab.Close();
    return true;
}

bool ConversationTabsPresenter::CloseAll(const std::vector<ConversationPresenter*>& tabs)
{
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
