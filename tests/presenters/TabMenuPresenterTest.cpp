// The tab menu of a notebook, driven through a fake tab strip: which tab
// the menu is for, what it enables and what each choice or a double click
// closes.
#include "ui/conversations/TabMenuPresenter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct FakeTabStrip : TabStripView
{
    size_t GetTabCount() const override { return tabs; }
    void PopUpTabMenu(const std::vector<TabMenuEntry>& entries) override { shown = entries; }
    void CloseTab(size_t index) override { closed.push_back("tab " + std::to_string(index)); }
    void CloseAllTabs() override { closed.push_back("all"); }
    void CloseOtherTabs(size_t keep) override { closed.push_back("others of " + std::to_string(keep)); }
    void CloseTabAfterClick(size_t index) override { closed.push_back("after click " + std::to_string(index)); }

    size_t tabs = 3;
    std::vector<TabMenuEntry> shown;
    std::vector<std::string> closed;
};

} // namespace

// A right click pops the menu up for the tab under the pointer; each
// choice acts on that tab. Beside the tabs "Close" and "Close Others" close
// nothing; with one tab "Close Others" is off.
TEST(TabMenuPresenter, TheMenuActsOnTheTabItWasOpenedFor)
{
    struct Case
    {
        const char* name;
        size_t tabs;
        int clicked;
        TabMenuItem choice;
        bool othersEnabled;
        std::vector<std::string> closed;
    };
    const std::vector<Case> cases = {
        {"close the second", 3, 1, TabMenuItem::Close, true, {"tab 1"}},
        {"close the others of the second", 3, 1, TabMenuItem::CloseOthers, true, {"others of 1"}},
        {"close all", 3, 2, TabMenuItem::CloseAll, true, {"all"}},
        {"close beside the tabs", 3, -1, TabMenuItem::Close, true, {}},
        {"others beside the tabs", 3, -1, TabMenuItem::CloseOthers, true, {}},
        {"all beside the tabs", 3, -1, TabMenuItem::CloseAll, true, {"all"}},
        {"the only tab", 1, 0, TabMenuItem::Close, false, {"tab 0"}},
        {"a tab gone meanwhile", 3, 5, TabMenuItem::Close, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTabStrip strip;
        strip.tabs = c.tabs;
        TabMenuPresenter presenter(strip);
        presenter.OnRightClick(c.clicked);
        ASSERT_EQ(strip.shown.size(), 3u);
        EXPECT_EQ(strip.shown[0].item, TabMenuItem::Close);
        EXPECT_TRUE(strip.shown[0].enabled);
        EXPECT_EQ(strip.shown[1].item, TabMenuItem::CloseAll);
        EXPECT_TRUE(strip.shown[1].enabled);
        EXPECT_EQ(strip.shown[2].item, TabMenuItem::CloseOthers);
        EXPECT_EQ(strip.shown[2].enabled, c.othersEnabled);
        EXPECT_EQ(presenter.GetMenuTab(), c.clicked >= 0 && static_cast<size_t>(c.clicked) < c.tabs ? c.clicked : -1);
        presenter.OnChoice(c.choice);
        EXPECT_EQ(strip.closed, c.closed);
    }
}

// A double click closes the tab under the pointer once the click is over;
// beside the tabs it closes nothing.
TEST(TabMenuPresenter, ADoubleClickClosesTheTabUnderThePointer)
{
    FakeTabStrip strip;
    TabMenuPresenter presenter(strip);
    presenter.OnDoubleClick(-1);
    presenter.OnDoubleClick(3);
    EXPECT_TRUE(strip.closed.empty());
    presenter.OnDoubleClick(2);
    EXPECT_EQ(strip.closed, std::vector<std::string>{"after click 2"});
    EXPECT_EQ(TabMenuPresenter::Label(TabMenuItem::CloseOthers), "Close &Others");
}
