/*
 * Turns the panel's gestures into engine calls, requests to the owning page and view updates. It
 * keeps nothing but references to the engine, the view and the owner, so every decision comes from
 * its arguments and from the view's answers (ChosenMatch, CloseContactCard, ClearSearch).
 */
#include "ui/contacts/ContactPanelPresenter.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"
#include "ui/contacts/ContactListPresenter.h"
#include "ui/contacts/ContactTreeLogic.h"

#include <wx/defs.h>

ContactPanelPresenter::ContactPanelPresenter(MsnMessenger& engine, ContactPanelView& view, ContactListOwner& owner)
    : m_engine(engine), m_view(view), m_owner(owner)
{
}

void ContactPanelPresenter::OnStatusLinkClicked()
{
    // The link's address is never opened.
    m_view.PopUpStatusMenu();
}

void ContactPanelPresenter::OnStatusChosen(int index)
{
    // The panel maps unknown menu ids to -1, and ChooseStatus passes raw indices, so the range is
    // checked here.
    if (index < 0 || index >= PresenceStatus::Count)
        return;
    const wxString code = PresenceStatus::GetCode(index);
    // The engine is told first; the view then shows the code at once.
    m_engine.SetStatus(code);
    m_view.ShowChosenStatus(code);
}

void ContactPanelPresenter::OnOptionsChosen()
{
    m_owner.ShowOptions();
}

void ContactPanelPresenter::OnSignOutChosen()
{
    m_owner.RequestSignOut();
}

bool ContactPanelPresenter::OnKey(int keyCode, bool shift, bool control, bool alt, bool inList)
{
    // Any combination with Shift or Alt, Ctrl+Shift+F included, is left to others.
    if (shift || alt)
        return false;
    if (control)
        return keyCode == 'F' && (m_view.FocusSearch(), true);
    if (keyCode != WXK_ESCAPE || !inList)
        return false;
    // One Escape does one thing: an open card is closed, and the search is cleared only when no
    // card was open.
    return m_view.CloseContactCard() || m_view.ClearSearch();
}

void ContactPanelPresenter::OnSearchChanged(const wxString& typed)
{
    const wxString text = contacttree::SearchText(typed);
    // When the normalised text is empty, the full list returns.
    if (text.empty()) {
        m_view.ShowFullList();
        return;
    }
    std::vector<std::shared_ptr<MsnContact>> matches;
    // Without a contact list there are no matches, and the "no match" line is shown.
    if (const MsnContactList* list = m_engine.GetContactList())
        for (const auto& entry : list->GetContacts())
            if (contacttree::MatchesSearch(*entry.second, text))
                matches.push_back(entry.second);
    m_view.ShowMatches(matches, matches.empty() ? contacttree::NoMatchText() : wxString());
}

bool ContactPanelPresenter::OnSearchKey(int keyCode)
{
    if (keyCode == WXK_DOWN) {
        // Down is consumed only when there is a match to go to.
        if (!m_view.ChosenMatch())
            return false;
        m_view.SelectFirstMatch();
        return true;
    }
    if (keyCode != WXK_RETURN && keyCode != WXK_NUMPAD_ENTER)
        return false;
    const std::shared_ptr<MsnContact> contact = m_view.ChosenMatch();
    if (!contact)
        return false;
    // An offline contact is only selected; no conversation is opened.
    if (contact->IsOnline())
        m_owner.OpenConversationWith(contact->GetAddress());
    else
        m_view.SelectFirstMatch();
    return true;
}
