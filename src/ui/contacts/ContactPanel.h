#pragma once
// The signed-in page's list side: the display picture, a status link (own
// display name and status) that opens the status menu, a search box, and
// the contact tree; while the search box holds text a second tree of the
// same kind shows only the matching contacts. The messenger page feeds it
// the own name, status and picture and the tree's updates. Its gestures go to its
// ContactPanelPresenter. Texts and the picture's place come from
// ContactPanelLogic.h.
//
// Thread: GUI.
#include "ui/contacts/ContactPanelPresenter.h"

#include <wx/panel.h>

#include <memory>

class ContactListOwner;
class MsnContact;
class ContactTreeCtrl;
class MsnMessenger;
class wxFocusEvent;
class wxGenericHyperlinkCtrl;
class wxMenu;
class wxStaticBitmap;
class wxTextCtrl;

class ContactPanel : public wxPanel, private ContactPanelView
{
public:
    // `owner`: the page holding the panel; neither is owned.
    ContactPanel(wxWindow* parent, MsnMessenger& engine, ContactListOwner& owner);
    ~ContactPanel() override;

    void ShowOwnName(const wxString& name);
    void ShowOwnStatus(const wxString& code);
    // The user's own picture (the default when there is none).
    void ShowOwnPicture();
    // Small pictures in the trees, or none.
    void ShowContactPictures(bool show);
    // A contact's picture stored, changed or gone: the trees show it.
    void ShowContactPicture(const MsnContact& contact);
    // After a language change: status link, status menu, search hint.
    void RefreshTexts();
    // A key pressed on the page holding the panel: true when it acted
    // (Ctrl+F, Escape).
    bool HandleKey(const wxKeyEvent& event);

    // The full list; the messenger page sends it every update.
    ContactTreeCtrl* GetContactTree() const { return m_contactTree; }

    // ---- for tests and pictures ----
    ContactTreeCtrl* GetSearchTree() const { return m_searchTree; }
    wxTextCtrl* GetSearchBox() const { return m_searchBox; }
    wxGenericHyperlinkCtrl* GetStatusLink() const { return m_statusLink; }
    wxStaticBitmap* GetPicture() const { return m_picture; }
    wxMenu* GetStatusMenu() const { return m_statusMenu.get(); }
    int GetStatusIndex() const { return m_statusIndex; }

private:
    // ContactPanelView
    void PopUpStatusMenu() override;
    void ShowChosenStatus(const wxString& code) override;
    void FocusSearch() override;
    bool CloseContactCard() override;
    bool ClearSearch() override;

    void BuildStatusMenu();
    void UpdateStatusLink();
    bool Searching() const;
    void ShowSearchHint(bool hint);

    void OnSearch(wxCommandEvent& event);
    void OnSearchFocus(wxFocusEvent& event);
    void OnSearchBlur(wxFocusEvent& event);

    MsnMessenger& m_engine;
    ContactPanelPresenter m_presenter;
    wxString m_displayName;
    int m_statusIndex = 0;
    wxStaticBitmap* m_picture = nullptr;
    wxGenericHyperlinkCtrl* m_statusLink = nullptr;
    std::unique_ptr<wxMenu> m_statusMenu;
    wxTextCtrl* m_searchBox = nullptr;
    ContactTreeCtrl* m_contactTree = nullptr;
    ContactTreeCtrl* m_searchTree = nullptr;
};
