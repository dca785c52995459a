// The queue of people who added the user, driven through a fake window on
// a real engine against the local test server: one window however many
// arrive, a bounded queue, and answers that reach the server.
#include "uisupport/TestAccounts.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "ui/mainwindow/AddedYouPresenter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace uitest;

namespace {

struct FakeWindow : AddedYouView
{
    void ShowWindow() override { ++shown; }
    void CloseWindow() override { ++closed; }
    void AppendPerson(const AddedPerson& person) override { rows.push_back(person.address); }
    void RemovePerson(size_t index) override { rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index)); }
    void ShowMoreCount(size_t count) override { more = count; }

    int shown = 0;
    int closed = 0;
    std::vector<wxString> rows;
    size_t more = 0;
};

class AddedYouPresenterTest : public ServerSuite
{
protected:
    // The answers change alice's lists; later suites start from the server.
    void TearDown() override { ForgetAccounts(); }
};

wxString Address(size_t i)
{
    return wxString::Format("person%zu@example.com", i);
}

} // namespace

// 10,000 people arriving twice each open one window; the queue keeps the
// first thousand people once each and only counts the requests beyond
// them, so memory stays bounded.
// Answering them all closes the window; a new arrival opens it again.
TEST_F(AddedYouPresenterTest, OneWindowAndABoundedQueueHoweverManyArrive)
{
    MsnMessenger engine;
    FakeWindow window;
    AddedYouPresenter presenter(engine, window);
    for (size_t i = 0; i < 10000; ++i) {
        presenter.OnAddedBy(Address(i), "Person");
        presenter.OnAddedBy(Address(i), "Person");
    }
    EXPECT_EQ(window.shown, 1);
    ASSERT_EQ(presenter.CountWaiting(), AddedYouPresenter::kMaxWaiting);
    EXPECT_EQ(window.rows.size(), AddedYouPresenter::kMaxWaiting);
    EXPECT_EQ(window.rows.front(), Address(0));
    EXPECT_EQ(window.rows.back(), Address(AddedYouPresenter::kMaxWaiting - 1));
    EXPECT_EQ(presenter.CountMore(), 2 * (10000 - AddedYouPresenter::kMaxWaiting));
    EXPECT_EQ(window.more, presenter.CountMore());

    // Signed out: the answers send nothing, and each person leaves the queue.
    presenter.OnAnswer(AddedYouPresenter::kMaxWaiting, false, true);
    EXPECT_EQ(presenter.CountWaiting(), AddedYouPresenter::kMaxWaiting) << "no such row";
    presenter.OnAnswer(1, false, true);
    EXPECT_EQ(window.rows[1], Address(2));
    while (presenter.CountWaiting() > 0)
        presenter.OnAnswer(0, true, false);
    EXPECT_TRUE(window.rows.empty());
    EXPECT_EQ(window.closed, 1);
    EXPECT_EQ(window.more, 0u);
    EXPECT_TRUE(engine.GetContactList() == nullptr || engine.GetContactList()->GetContacts().empty());

    presenter.OnAddedBy(Address(1), "Person");
    EXPECT_EQ(window.shown, 2);
    presenter.OnWindowClosed();
    EXPECT_EQ(presenter.CountWaiting(), 0u);
}

// Signed in: "allow and add back" puts the person on the allow and contact
// lists at the server, "block" on the block list only.
TEST_F(AddedYouPresenterTest, AnswersReachTheServer)
{
    OtherPerson alice(Server(), "alice@example.com");
    FakeWindow window;
    AddedYouPresenter presenter(alice.Engine(), window);
    presenter.OnAddedBy("carol@example.com", "Carol");
    presenter.OnAddedBy("dave@example.com", "Dave");
    presenter.OnAnswer(0, false, true);
    presenter.OnAnswer(0, true, false);
    auto lists = [&](const char* address) {
        const auto contact = alice.Engine().GetContactList()->FindContact(address);
        return contact ? contact->GetLists() : 0;
    };
    ASSERT_TRUE(PumpUntil([&] {
        return (lists("carol@example.com") & (MsnContact::kForwardList | MsnContact::kAllowList)) ==
                   (MsnContact::kForwardList | MsnContact::kAllowList) &&
               (lists("dave@example.com") & MsnContact::kBlockList);
    }, 20000));
    EXPECT_FALSE(lists("dave@example.com") & MsnContact::kForwardList);
    EXPECT_FALSE(lists("dave@example.com") & MsnContact::kAllowList);
    EXPECT_EQ(window.closed, 1);
}
