#pragma once
// The program's notebook: tabs close from a context menu ("Close",
// "Close All", "Close Others") or by a double click, as its
// TabMenuPresenter decides. The three closing operations are virtual so a
// subclass can ask first.
//
// Thread: GUI.
#include "ui/conversations/TabMenuPresenter.h"

#include <wx/notebook.h>

class wxMenu;

class NotebookCtrl : public wxNotebook, private TabStripView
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

    // The tab the last menu was for, or -1.
    int GetMenuPage() const { return m_tabMenu.GetMenuTab(); }

private:
    // TabStripView
    size_t GetTabCount() const override { return GetPageCount(); }
    void PopUpTabMenu(const std::vector<TabMenuEntry>& entries) override;
    void CloseTab(size_t index) override { ClosePage(static_cast<int>(index)); }
    void CloseAllTabs() override { CloseAllPages(); }
    void CloseOtherTabs(size_t keep) override { CloseOtherPages(static_cast<int>(keep)); }
    void CloseTabAfterClick(size_t index) override;

    wxMenu* CreateMenu(const std::vector<TabMenuEntry>& entries) const;
    void OnMouse(wxMouseEvent& event);

    TabMenuPresenter m_tabMenu{*this};
    wxPoint m_clickPoint;
};
