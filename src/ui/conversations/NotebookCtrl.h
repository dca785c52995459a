#pragma once
// The program's notebook: tabs close from a context menu ("Close",
// "Close All", "Close Others") or by a double click. The three closing
// operations are virtual so a subclass can ask first.
//
// Thread: GUI.
#include <wx/notebook.h>

#include <functional>

class wxMenu;

class NotebookCtrl : public wxNotebook
{
public:
    NotebookCtrl(wxWindow* parent, wxWindowID id, long style, const wxString& name);

    virtual void ClosePage(int index);
    virtual void CloseAllPages();
    virtual void CloseOtherPages(int index);

    // The index of the page window among the pages, or -1.
    int FindPageIndex(const wxWindow* page) const;

    // The tab under a point of this window, or -1.
    int TabAt(const wxPoint& point) const;
    // The tab menu for the tab at `index` (-1: none); the caller owns it.
    // Choosing an item sends its command to this notebook.
    wxMenu* CreateTabMenu(int index);

    // Ids of the tab menu's items.
    static int IdClosePage();
    static int IdCloseAllPages();
    static int IdCloseOtherPages();

    // ---- for tests ----
    // Shows a popup menu instead of popping it up (tests choose an item by
    // sending its command).
    using MenuPresenter = std::function<void(wxWindow& window, wxMenu& menu, const wxPoint& where)>;
    void SetMenuPresenter(MenuPresenter presenter) { m_presenter = std::move(presenter); }
    int GetMenuPage() const { return m_menuPage; }

private:
    void OnMouse(wxMouseEvent& event);

    int m_menuPage = -1;
    MenuPresenter m_presenter;
};

// Pops the menu up, or hands it to the test's presenter.
void PresentMenu(const NotebookCtrl::MenuPresenter& presenter, wxWindow& window, wxMenu& menu,
                 const wxPoint& where);
