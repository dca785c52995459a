#pragma once
// The tab menu of a notebook ("Close", "Close All", "Close Others") and the
// double click on a tab: which tab the menu is for, which items it enables
// and what each choice closes. Its view is the notebook (NotebookCtrl),
// which finds the tab under the pointer, pops the menu up and closes tabs
// (a notebook of conversations asks first).
//
// Thread: GUI.
#include <wx/string.h>

#include <cstddef>
#include <vector>

enum class TabMenuItem
{
    Close,
    CloseAll,
    CloseOthers,
};

struct TabMenuEntry
{
    TabMenuItem item;
    bool enabled;
};

class TabStripView
{
public:
    virtual ~TabStripView() = default;

    virtual size_t GetTabCount() const = 0;
    // Pops the menu up; a choice comes back as OnChoice.
    virtual void PopUpTabMenu(const std::vector<TabMenuEntry>& entries) = 0;
    virtual void CloseTab(size_t index) = 0;
    virtual void CloseAllTabs() = 0;
    virtual void CloseOtherTabs(size_t keep) = 0;
    // Closes the tab once the toolkit has finished with the click on it.
    virtual void CloseTabAfterClick(size_t index) = 0;
};

class TabMenuPresenter
{
public:
    explicit TabMenuPresenter(TabStripView& view) : m_view(view) {}

    // A right click on the tab (-1: beside the tabs): its menu pops up.
    void OnRightClick(int tab);
    // The menu for the tab (-1: none), which the choices then act on.
    std::vector<TabMenuEntry> MenuFor(int tab);
    void OnChoice(TabMenuItem item);
    // A double click on the tab (-1: beside the tabs) closes it.
    void OnDoubleClick(int tab);

    // The tab the last menu was for, or -1.
    int GetMenuTab() const { return m_menuTab; }
    // The item's text, translated.
    static wxString Label(TabMenuItem item);

private:
    bool IsTab(int tab) const;

    TabStripView& m_view;
    int m_menuTab = -1;
};
