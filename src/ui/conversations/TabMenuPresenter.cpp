/*
 * Turns clicks on a notebook's tabs into menus and close requests. MenuFor records which tab a
 * menu belongs to, and OnChoice later acts on that stored tab, so a choice must follow the MenuFor
 * call that built its menu. Every tab index is checked against the view's current tab count before
 * use.
 */
#include "ui/conversations/TabMenuPresenter.h"

#include "ui/conversations/ConversationLogic.h"

#include <wx/intl.h>

void TabMenuPresenter::OnRightClick(int tab)
{
    m_view.PopUpTabMenu(MenuFor(tab));
}

std::vector<TabMenuEntry> TabMenuPresenter::MenuFor(int tab)
{
    // An index outside the tabs is stored as -1. Close and Close Others then do nothing, while
    // Close All still works.
    m_menuTab = IsTab(tab) ? tab : -1;
    return {{TabMenuItem::Close, true},
            {TabMenuItem::CloseAll, true},
            {TabMenuItem::CloseOthers, conversation::CloseOthersEnabled(m_view.GetTabCount())}};
}

void TabMenuPresenter::OnChoice(TabMenuItem item)
{
    switch (item) {
    case TabMenuItem::Close:
        // The stored index is checked again when the choice arrives, so an index that no longer
        // names a tab is ignored.
        if (IsTab(m_menuTab))
            m_view.CloseTab(static_cast<size_t>(m_menuTab));
        break;
    case TabMenuItem::CloseAll:
        m_view.CloseAllTabs();
        break;
    case TabMenuItem::CloseOthers:
        if (IsTab(m_menuTab))
            m_view.CloseOtherTabs(static_cast<size_t>(m_menuTab));
        break;
    }
}

void TabMenuPresenter::OnDoubleClick(int tab)
{
    // A double click beside the tabs (-1) or past the last tab closes nothing.
    if (IsTab(tab))
        m_view.CloseTabAfterClick(static_cast<size_t>(tab));
}

wxString TabMenuPresenter::Label(TabMenuItem item)
{
    switch (item) {
    case TabMenuItem::Close: return _("&Close");
    case TabMenuItem::CloseAll: return _("Close &All");
    case TabMenuItem::CloseOthers: return _("Close &Others");
    }
    return wxString();
}

bool TabMenuPresenter::IsTab(int tab) const
{
    return tab >= 0 && static_cast<size_t>(tab) < m_view.GetTabCount();
}
