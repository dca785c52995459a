#pragma once
// Closing conversation tabs: which tabs a close request takes, the question
// while their files still move ("close with a transfer running?", asked
// once per request), cancelling those files when the user says so, and
// ending the conversations of the tabs that go. The notebook is a
// ConversationTabsView and removes the tabs once this says they may go.
// Also the tabs' keys: Ctrl+W closes the tab in front (asking as its
// menu's Close does), Ctrl+PgUp/PgDn and Ctrl+Tab/Ctrl+Shift+Tab go to the
// tab before or after (round the ends), Alt+1..9 to the tab of that number.
//
// Thread: GUI (the engine's owner thread).
#include <cstddef>
#include <functional>
#include <vector>

class ConversationPresenter;
class ConversationTransfers;

class ConversationTabsView
{
public:
    enum class CloseAnswer
    {
        CancelFilesAndClose,
        KeepOpen,
        CloseAnyway, // the question dismissed
    };

    virtual ~ConversationTabsView() = default;

    virtual CloseAnswer AskCloseWhileTransferring() = 0;

    virtual size_t CountTabs() const = 0;
    // The tab in front, or -1.
    virtual int CurrentTab() const = 0;
    virtual void SelectTab(size_t index) = 0;
    // Closes the tab as its menu's Close does.
    virtual void CloseTabAt(size_t index) = 0;
};

class ConversationTabsPresenter
{
public:
    explicit ConversationTabsPresenter(ConversationTabsView& view);

    // The account's transfer window, once it has one (not owned; null:
    // nothing is moving).
    void SetTransfers(ConversationTransfers* transfers) { m_transfers = transfers; }

    // Each returns whether the tabs may go; their conversations are then
    // closed already.
    bool CloseTab(ConversationPresenter& tab);
    bool CloseAll(const std::vector<ConversationPresenter*>& tabs);
    bool CloseOthers(ConversationPresenter& kept, const std::vector<ConversationPresenter*>& tabs);
    // The page goes: every conversation ends without a question.
    void CloseWithoutAsking(const std::vector<ConversationPresenter*>& tabs);

    // A key pressed anywhere on the page (wx key code and modifiers); true
    // when it was a tab key and acted.
    bool OnKey(int keyCode, bool shift, bool control, bool alt);

private:
    // Whether the tabs may go; `cancel` stops their files first when the
    // user says so.
    bool Confirm(bool filesMoving, const std::function<void()>& cancel);

    ConversationTabsView& m_view;
    ConversationTransfers* m_transfers = nullptr;
};
