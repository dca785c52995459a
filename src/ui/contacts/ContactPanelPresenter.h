#pragma once
// The presenter of the contact panel's header: the status link opens the
// status menu; a status chosen there goes to the engine and shows at once
// (the server's answer confirms it); "Options" and "Sign out" go to the
// page. Ctrl+F anywhere on the page goes to the search box; Escape in the
// list closes the contact card, or else clears the search. Text in the
// search box shows the matching contacts instead of the full list, or the
// line "No contacts match"; Enter there talks to the first match and Down
// goes to the matches. The panel is a ContactPanelView and only shows
// and reports.
//
// Thread: GUI (the engine's owner thread).
#include <wx/string.h>

#include <memory>
#include <vector>

class ContactListOwner;
class MsnContact;
class MsnMessenger;

class ContactPanelView
{
public:
    virtual ~ContactPanelView() = default;

    virtual void PopUpStatusMenu() = 0;
    // The status the user chose, by its code: checked in the menu and
    // shown in the link.
    virtual void ShowChosenStatus(const wxString& code) = 0;
    virtual void FocusSearch() = 0;
    // Each returns false when there was nothing to close or clear.
    virtual bool CloseContactCard() = 0;
    virtual bool ClearSearch() = 0;
    // The full list again (no search).
    virtual void ShowFullList() = 0;
    // A search's matches in place of the full list; with none, the line
    // `noMatch` instead (empty: no such line).
    virtual void ShowMatches(const std::vector<std::shared_ptr<MsnContact>>& matches, const wxString& noMatch) = 0;
    // The match selected in the list of matches, else the first one shown;
    // null with no matches shown.
    virtual std::shared_ptr<MsnContact> ChosenMatch() const = 0;
    // Selects the first match shown and puts the focus on the matches.
    virtual void SelectFirstMatch() = 0;
};

class ContactPanelPresenter
{
public:
    ContactPanelPresenter(MsnMessenger& engine, ContactPanelView& view, ContactListOwner& owner);

    // The user's gestures.
    void OnStatusLinkClicked();
    // `index` in the presence status table; others are ignored.
    void OnStatusChosen(int index);
    void OnOptionsChosen();
    void OnSignOutChosen();
    // A key pressed on the page (wx key code and modifiers; `inList`: the
    // focus is in the contact panel); true when it acted.
    bool OnKey(int keyCode, bool shift, bool control, bool alt, bool inList);
    // The search box now holds `typed`.
    void OnSearchChanged(const wxString& typed);
    // A key in the search box: Enter opens the conversation with the
    // chosen match (the only one, the selected one, else the first) when
    // that contact is online, else selects it; Down selects the first
    // match. True when it acted.
    bool OnSearchKey(int keyCode);

private:
    MsnMessenger& m_engine;
    ContactPanelView& m_view;
    ContactListOwner& m_owner;
};
