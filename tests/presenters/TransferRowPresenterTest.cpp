// A file-transfer row's presenter driven through a fake row (no window is
// made), on two real engines against the local test server: Alice's side
// gets Bob's offer and works it as the row's links would. "Save as" asks
// the row for a path; the rest of the links are worked in the window's
// own test (TransferWindowTest).
#include "uisupport/TestAccounts.h"
#include "settings/TempFolder.h"

#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/TransferSnapshot.h"
#include "settings/GlobalSettings.h"
#include "ui/transfers/TransferRowPresenter.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <map>
#include <vector>

using namespace uitest;
using transferrow::RowState;

namespace {

const wxString kAlice = "alice@example.com";
const wxString kBob = "bob@example.com";

using TransferShot = std::shared_ptr<const TransferSnapshot>;

// A row without a window: records what it is told, answers "Save as".
struct FakeRow : TransferRowView
{
    void ShowLook(const transferrow::RowLook& value, const wxString& nameLine, const wxString& statusLine) override
    {
        look = value;
        name = nameLine;
        status = statusLine;
    }
    void ShowGauge(int value) override { gauge = value; }
    void ShowStatus(const wxString& text) override { status = text; }
    void ShowLandedPath(const wxString& path) override { landed = path; }
    void RepaintLater(int64_t) override { repaintDue = true; }
    void StopRepaint() override { repaintDue = false; }
    wxString ChooseSavePath(const wxString& fileName) override
    {
        asked.push_back(fileName);
        return savePath;
    }
    void OpenFile(const wxString& path) override { opened.push_back(path); }
    void RemoveRow() override { ++removed; }

    transferrow::RowLook look;
    wxString name, status, landed, savePath;
    int gauge = 0;
    bool repaintDue = false;
    std::vector<wxString> asked, opened;
    int removed = 0;
};

// The transfer events of one engine, by the transfer's id.
class TransferEvents : public wxEvtHandler
{
public:
    explicit TransferEvents(MsnMessenger& engine)
    {
        engine.SetEventSink(this);
        Bind(EVT_MSN_FILE_INVITE_RECEIVED, [this](MsnEvent& e) {
            offers.push_back(e.GetTransfer());
            sessions.push_back(e.GetSession());
        });
        for (const auto& type : {EVT_MSN_TRANSFER_STARTED, EVT_MSN_TRANSFER_PROGRESS, EVT_MSN_TRANSFER_COMPLETED,
                                 EVT_MSN_TRANSFER_FAILED})
            Bind(type, [this](MsnEvent& e) { latest[e.GetTransfer()->id] = e.GetTransfer(); });
    }
    std::vector<TransferShot> offers;
    std::vector<std::shared_ptr<MsnSession>> sessions;
    std::map<wxString, TransferShot> latest;
};

class TransferRowPresenterTest : public ServerSuite
{
protected:
    void SetUpTest() override
    {
        // Both ends run in this process: the data goes through the
        // switchboard.
        GlobalSettings::Get()->WriteInt(GlobalSettings::KeyDirectTransfers, 0);
        alice = std::make_unique<OtherPerson>(Server(), kAlice);
        aliceEvents = std::make_unique<TransferEvents>(alice->Engine());
        bob = std::make_unique<OtherPerson>(Server(), kBob);
        bobEvents = std::make_unique<TransferEvents>(bob->Engine());
        ASSERT_FALSE(outbox.Path().empty());
    }
    void TearDown() override
    {
        bob.reset();
        bobEvents.reset();
        alice.reset();
        aliceEvents.reset();
        GlobalSettings::Get()->WriteInt(GlobalSettings::KeyDirectTransfers, 1);
    }

    wxString Write(const wxString& name, size_t size)
    {
        const wxString path = outbox.File(name);
        wxFFile(path, "wb").Write(std::string(size, 'z').data(), size);
        return path;
    }

    std::unique_ptr<OtherPerson> alice, bob;
    std::unique_ptr<TransferEvents> aliceEvents, bobEvents;
    TempFolder outbox;
};

} // namespace

// "Save as": a cancelled choice leaves the offer waiting; a chosen path
// accepts it there. The row's look follows each step; cancelling while
// data moves ends it at Bob's side too and leaves the chosen file as it
// was. Outgoing-only links do nothing on an incoming row.
TEST_F(TransferRowPresenterTest, SaveAsAsksForThePathThenAcceptsThere)
{
    const wxString own = outbox.File("keep.txt");
    wxFFile(own, "w").Write("my own words");
    const TransferShot sent = bob->Engine().GetSessions().GetOrCreate(kAlice)->SendFile(Write("big.bin", 4 << 20));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(PumpUntil([&] { return !aliceEvents->offers.empty(); }));
    FakeRow row;
    TransferRowPresenter presenter(aliceEvents->offers[0], aliceEvents->sessions[0], row);
    presenter.ShowLook();
    EXPECT_TRUE(row.look.accept && row.look.saveAs && row.look.decline);
    EXPECT_EQ(row.name, "big.bin (4096 KB)");
    EXPECT_EQ(row.status, "Waiting");

    presenter.SaveAs();
    EXPECT_EQ(row.asked, std::vector<wxString>{"big.bin"});
    EXPECT_EQ(presenter.GetState(), RowState::Waiting);
    presenter.Open();
    presenter.Remove();
    EXPECT_TRUE(row.opened.empty());
    EXPECT_EQ(row.removed, 0);

    row.savePath = own;
    presenter.SaveAs();
    EXPECT_EQ(presenter.GetState(), RowState::Accepting);
    EXPECT_TRUE(row.look.cancel);
    EXPECT_FALSE(row.look.accept);
    EXPECT_EQ(row.status, "Accepting");
    ASSERT_TRUE(PumpUntil([&] {
        const auto now = aliceEvents->sessions[0]->FindTransfer(sent->id);
        return now && now->bytesDone > 0;
    }));
    presenter.Cancel();
    EXPECT_EQ(presenter.GetState(), RowState::Cancelled);
    EXPECT_EQ(row.status, "Cancelled");
    EXPECT_TRUE(row.look.remove);
    ASSERT_TRUE(PumpUntil([&] {
        const auto found = bobEvents->latest.find(sent->id);
        return found != bobEvents->latest.end() && found->second->state == TransferSnapshot::State::Failed;
    }));
    wxString kept;
    wxFFile(own).ReadAll(&kept);
    EXPECT_EQ(kept, "my own words");
    // Nothing beside the offered file and the user's own (no temporary).
    wxArrayString left;
    wxDir::GetAllFiles(outbox.Path(), &left, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(left.size(), 2u);
    presenter.Remove();
    EXPECT_EQ(row.removed, 1);
}

// Events move the row: the first progress shows the transfer's figures,
// completion stops repainting, fills the gauge and shows where the file
// landed, a later failure changes nothing; Open opens the file.
TEST_F(TransferRowPresenterTest, EventsMoveTheRowToDoneAndOpenOpensTheFile)
{
    const TransferShot sent = bob->Engine().GetSessions().GetOrCreate(kAlice)->SendFile(Write("notes.txt", 5000));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(PumpUntil([&] { return !aliceEvents->offers.empty(); }));
    FakeRow row;
    TransferRowPresenter presenter(aliceEvents->offers[0], aliceEvents->sessions[0], row);
    presenter.Accept();
    EXPECT_EQ(presenter.GetState(), RowState::Accepting);
    ASSERT_TRUE(PumpUntil([&] {
        const auto found = aliceEvents->latest.find(sent->id);
        return found != aliceEvents->latest.end() && found->second->state == TransferSnapshot::State::Completed;
    }));
    const TransferShot done = aliceEvents->latest[sent->id];

    auto moving = std::make_shared<TransferSnapshot>(*done);
    moving->state = TransferSnapshot::State::Transferring;
    moving->bytesDone = 2000;
    presenter.OnProgress(moving, 3000);
    EXPECT_EQ(presenter.GetState(), RowState::Transferring);
    EXPECT_EQ(row.status, "Transferred: 1 KB  Speed: 2 KB/s");

    presenter.OnCompleted(done);
    EXPECT_EQ(presenter.GetState(), RowState::Done);
    EXPECT_FALSE(row.repaintDue);
    EXPECT_EQ(row.gauge, presenter.GaugeRange());
    EXPECT_EQ(row.status, "Done");
    EXPECT_EQ(row.landed, done->path);
    EXPECT_TRUE(wxFileName::FileExists(done->path));
    presenter.OnFailed(done);
    EXPECT_EQ(presenter.GetState(), RowState::Done);
    presenter.Open();
    EXPECT_EQ(row.opened, std::vector<wxString>{done->path});
    wxRemoveFile(done->path);
}
