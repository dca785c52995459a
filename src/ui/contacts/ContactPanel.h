#pragma once
// The signed-in page's list side: the display picture, a status link (own
// display name and status) that opens the status menu, a search box, and
// the contact tree; while the search box holds text a second tree of the
// same kind shows only the matching contacts (or a line saying none match).
// The search box is the desktop's search field, with its clear button. The
// messenger page feeds it the own name, status and picture and the tree's
// updates. Its gestures go to its
// ContactPanelPresenter. Texts and the picture's place come from
// ContactPanelLogic.h.
//
// Thread: GUI.
#include "ui/contacts/ContactPanelPresenter.h"
#include "ui/pictures/PictureImages.h"

#include <wx/panel.h>

#include <memory>

class ContactListOwner;
class MsnContact;
class ContactTreeCtrl;
class MsnMessenger;
class wxGenericHyperlinkCtrl;
class wxMenu;
class wxSearchCtrl;
class wxStaticBitmap;
class wxStaticText;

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
    wxSearchCtrl* GetSearchBox() const { return m_searchBox; }
    // "No contacts match", shown while a search finds nobody.
    wxStaticText* GetNoMatchLine() const { return m_noMatch; }
    wxGenericHyperlinkCtrl* GetStatusLink() const { return m_statusLink; }
    wxStaticBitmap* GetPicture() const { return m_picture; }
    wxMenu* GetStatusMenu() const { return m_statusMenu.get(); }
    int GetStatusIndex() const { return m_statusIndex; }
    // Sets the status as its menu item does.
    void ChooseStatus(int index) { m_presenter.OnStatusChosen(index); }

private:
    // ContactPanelView
    void PopUpStatusMenu() override;
    void ShowChosenStatus(const wxString& code) override;
    void FocusSearch() override;
    bool CloseContactCard() override;
    bool ClearSearch() override;
    void ShowFullList() override;
    void ShowMatches(const std::vector<std::shared_ptr<MsnContact>>& matches, const wxString& noMatch) override;
    std::shared_ptr<MsnContact> ChosenMatch() const override;
    void SelectFirstMatch() override;

    void BuildStatusMenu();
    void UpdateStatusLink();
    bool Searching() const;

    MsnMessenger& m_engine;
    ContactPanelPresenter m_presenter;
    wxString m_displayName;
    int m_statusIndex = 0;
    // The status menu is to open below the link (opened by a key).
    bool m_statusLinkKeyed = false;
    wxStaticBitmap* m_picture = nullptr;
    // The name of the own picture shown, redrawn when its decode comes back.
    wxString m_ownKey;
    std::unique_ptr<PictureImages::Subscription> m_pictureArrivals;
    wxGenericHyperlinkCtrl* m_statusLink = nullptr;
    std::unique_ptr<wxMenu> m_statusMenu;
    wxSearchCtrl* m_searchBox = nullptr;
    wxStaticText* m_noMatch = nullptr;
    ContactTreeCtrl* m_contactTree = nullptr;
    ContactTreeCtrl* m_searchTree = nullptr;
};
