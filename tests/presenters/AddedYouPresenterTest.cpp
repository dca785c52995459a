// The queue of people who added the user, driven through a fake window on
// a real engine against the local test server: one window however many
// arrive, a bounded queue, and answers that reach the server.
#include "uisupport/TestAccounts.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "ui/mainwindow/AddedYouPresenter.h"

#include <gtest/gtest.h>

#include <set>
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

// 10,000 people arriving twice each open one window; the queue lists the
// first thousand people once each and only counts the people beyond them,
// each once.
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
    EXPECT_EQ(presenter.CountMore(), 10000 - AddedYouPresenter::kMaxWaiting);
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

namespace {

// alice is on the lists of 1,003 people she has neither allowed nor blocked
// (only on her reverse list), of one she allowed and of one she blocked.
class WaitingPeopleTest : public ServerSuite
{
protected:
    static constexpr size_t kWaitingPeople = AddedYouPresenter::kMaxWaiting + 3;

    static void SetUpTestSuite()
    {
        std::string contacts = R"({"address": "bob@example.com", "name": "Bob", "lists": 10},)"
                               R"({"address": "carol@example.com", "name": "Carol", "lists": 12})";
        for (size_t i = 0; i < kWaitingPeople; ++i)
            contacts += wxString::Format(R"(,{"address": "%s", "name": "Person %zu", "lists": 8})", Address(i), i)
                            .ToStdString();
        StartServer(R"({"accounts": [{"address": "alice@example.com", "password": "secret", "name": "Alice",
                        "contacts": [)" + contacts + R"(]}]})");
    }
    void TearDown() override { ForgetAccounts(); }
};

// Hands the engine's "added you" events to the presenter, as the page does.
struct PageStandIn : wxEvtHandler
{
    explicit PageStandIn(AddedYouPresenter& presenter)
    {
        Bind(EVT_MSN_ADDED_BY_CONTACT, [this, &presenter](MsnEvent& event) {
            ++arrivals;
            presenter.OnAddedBy(event.GetContact()->GetAddress(), event.GetContact()->GetName());
        });
        Bind(EVT_MSN_OWN_STATUS_CHANGED, [this](MsnEvent& event) { statuses.push_back(event.GetString()); });
    }
    size_t arrivals = 0;
    std::vector<wxString> statuses;
};

} // namespace

// Whoever waits for an answer is asked at every sign-in, each once, and
// nobody else: the people past the window's thousand take the places the
// answers free, and those left when the window closes come back at the
// next sign-in.
TEST_F(WaitingPeopleTest, EverybodyWaitingIsAskedAtSignInAndNobodyIsDropped)
{
    size_t waiting = kWaitingPeople;
    for (int signIn = 0; signIn < 2; ++signIn) {
        MsnMessenger engine;
        FakeWindow window;
        AddedYouPresenter presenter(engine, window);
        PageStandIn page(presenter);
        engine.SetEventSink(&page);
        engine.SignIn("alice@example.com", kPassword, "NLN");
        ASSERT_TRUE(PumpUntil([&] { return page.arrivals == waiting; })) << page.arrivals;
        // A status change confirmed by the server comes after whatever the
        // server sent before it.
        ASSERT_TRUE(engine.SetStatus("BRB"));
        ASSERT_TRUE(PumpUntil([&] { return !page.statuses.empty() && page.statuses.back() == "BRB"; }));
        EXPECT_EQ(page.arrivals, waiting) << "each person once; bob (allowed) and carol (blocked) never";
        EXPECT_EQ(window.shown, 1);
        ASSERT_EQ(window.rows.size(), AddedYouPresenter::kMaxWaiting);
        EXPECT_EQ(window.more, waiting - AddedYouPresenter::kMaxWaiting);
        if (signIn == 1)
            break;
        // Asked again (a sign-in of the same page): nobody counts twice.
        for (const auto& contact : engine.GetWaitingRequests())
            presenter.OnAddedBy(contact->GetAddress(), contact->GetName());
        EXPECT_EQ(window.rows.size(), AddedYouPresenter::kMaxWaiting);
        EXPECT_EQ(window.more, waiting - AddedYouPresenter::kMaxWaiting);

        // Two answers list two of the three beyond the thousand.
        const wxString allowed = window.rows[0];
        presenter.OnAnswer(0, false, false);
        const wxString blocked = window.rows[0];
        presenter.OnAnswer(0, true, false);
        EXPECT_EQ(window.rows.size(), AddedYouPresenter::kMaxWaiting);
        EXPECT_EQ(window.more, 1u);
        const std::set<wxString> listed(window.rows.begin(), window.rows.end());
        EXPECT_EQ(listed.size(), window.rows.size());
        EXPECT_FALSE(listed.count(allowed) || listed.count(blocked)) << "answered people are not listed again";

        // The rest stay unanswered: the window closes, and the next sign-in
        // asks about them again once the answers are in at the server.
        presenter.OnWindowClosed();
        waiting -= 2;
        ASSERT_TRUE(PumpUntil([&] { return engine.GetWaitingRequests().size() == waiting; }));
        engine.SignOut();
    }
}
