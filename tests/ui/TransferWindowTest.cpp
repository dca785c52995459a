// The file-transfer window on the real engine: the page signs in as Alice,
// Bob is another engine in this process (another person elsewhere), both
// through the local test server. Rows are worked through their links as a
// person clicks them; the checks look at the rows, at the files on disk
// and at what Bob's side saw.
#include "ConversationSupport.h"
#include "MainWindowSupport.h"

#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/TransferSnapshot.h"
#include "settings/GlobalSettings.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/transfers/FileTransferWindow.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <map>
#include <vector>

using namespace mainwindowtest;
using transferrow::RowState;

namespace {

const wxString kAlice = "alice@example.com";
const wxString kBob = "bob@example.com";

using TransferShot = std::shared_ptr<const TransferSnapshot>;

// The offers reaching Bob's engine, and how his transfers ended.
class OfferCollector : public wxEvtHandler
{
public:
    explicit OfferCollector(MsnMessenger& engine)
    {
        engine.SetEventSink(this);
        Bind(EVT_MSN_FILE_INVITE_RECEIVED, [this](MsnEvent& event) { offers.push_back(event.GetTransfer()); });
        const auto end = [this](MsnEvent& event) { ended[event.GetTransfer()->id] = event.GetTransfer()->state; };
        Bind(EVT_MSN_TRANSFER_COMPLETED, end);
        Bind(EVT_MSN_TRANSFER_FAILED, end);
    }
    // Whether the transfer `id` ended in `state`.
    bool Ended(const wxString& id, TransferSnapshot::State state) const
    {
        const auto found = ended.find(id);
        return found != ended.end() && found->second == state;
    }
    std::vector<TransferShot> offers;
    std::map<wxString, TransferSnapshot::State> ended;
};

wxString WriteFile(const wxString& path, const std::string& bytes)
{
    wxFile file(path, wxFile::write);
    file.Write(bytes.data(), bytes.size());
    return path;
}

std::string ReadFile(const wxString& path)
{
    wxFile file(path);
    std::string bytes(size_t(file.Length()), '\0');
    file.Read(bytes.data(), bytes.size());
    return bytes;
}

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7919) >> 3);
    return bytes;
}

// Names in a folder, hidden and temporary files included.
std::vector<wxString> FolderEntries(const wxString& folder)
{
    std::vector<wxString> names;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxString(), wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        names.push_back(name);
    return names;
}

void ClickLink(FileTransferPanel& row, FileTransferPanel::Link which)
{
    wxHyperlinkCtrl* link = row.GetLink(which);
    ASSERT_TRUE(link->IsShown()) << link->GetLabel();
    wxHyperlinkEvent click(link, link->GetId(), wxString());
    link->GetEventHandler()->ProcessEvent(click);
}

// Data of the row's transfer has reached this side: the conversation's
// transfer as it stands now, not the row's last event.
bool DataArrived(const FileTransferPanel& row)
{
    const auto session = row.GetSession();
    const auto now = session ? session->FindTransfer(row.GetTransfer().id) : nullptr;
    return now && now->bytesDone > 0;
}

std::string ShownLinks(FileTransferPanel& row)
{
    std::string shown;
    for (int i = 0; i < FileTransferPanel::LinkCount; ++i)
        shown += row.GetLink(FileTransferPanel::Link(i))->IsShown() ? '1' : '0';
    return shown;
}

class TransferWindow : public ServerSuite
{
protected:
    void SetUpTest() override
    {
        // Both ends run in this process: the data goes through the
        // switchboard.
        GlobalSettings::Get()->WriteInt(GlobalSettings::KeyDirectTransfers, 0);
        window = std::make_unique<Window>();
        page = window->CurrentPage();
        SignInFromForm(*page, kAlice, kPassword);
        ASSERT_TRUE(WaitSignedIn(*page));
        bob = std::make_unique<OtherPerson>(Server(), kBob);
        bobOffers = std::make_unique<OfferCollector>(bob->Engine());
        folder = page->GetEngine().GetReceivedFilesFolder();
        for (const wxString& name : FolderEntries(folder))
            wxRemoveFile(folder + "/" + name);
        outbox = wxFileName::CreateTempFileName("wrenlix-outbox");
        wxRemoveFile(outbox);
        wxFileName::Mkdir(outbox, 0700);
    }

    void TearDown() override
    {
        // Bob's engine goes before the handler it reports to.
        bob.reset();
        bobOffers.reset();
        window.reset();
        GlobalSettings::Get()->WriteInt(GlobalSettings::KeyDirectTransfers, 1);
        if (!outbox.empty())
            wxFileName::Rmdir(outbox, wxPATH_RMDIR_RECURSIVE);
    }

    // Bob offers a file of `bytes`; returns Bob's offer and Alice's row.
    TransferShot BobOffers(const wxString& name, const std::string& bytes, FileTransferPanel** row)
    {
        const wxString path = WriteFile(outbox + "/" + name, bytes);
        auto offer = bob->Engine().GetSessions().GetOrCreate(kAlice)->SendFile(path);
        EXPECT_TRUE(offer);
        if (!offer)
            return nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            FileTransferWindow* transfers = page->GetTransferWindow();
            return transfers && (*row = transfers->FindTransferRow(offer->id)) != nullptr;
        }));
        return offer;
    }

    FileTransferWindow& Transfers() { return *page->GetTransferWindow(); }

    std::unique_ptr<Window> window;
    MessengerPanel* page = nullptr;
    std::unique_ptr<OtherPerson> bob;
    std::unique_ptr<OfferCollector> bobOffers;
    wxString folder;
    wxString outbox;
};

} // namespace

// An offer shows at the top with Accept, Save as and Decline; Accept
// brings the file, byte for byte, into the received-files folder under the
// name the row shows. Closing the window hides it; the next offer shows it
// again with the old rows, and Remove frees a finished row.
TEST_F(TransferWindow, AcceptReceivesTheFileAndRowsStayAcrossClosing)
{
    const std::string bytes = Pattern(5000);
    FileTransferPanel* row = nullptr;
    auto sent = BobOffers("report.bin", bytes, &row);
    ASSERT_TRUE(row);
    EXPECT_TRUE(Transfers().IsShown());
    EXPECT_EQ(Transfers().GetRow(0), row);
    EXPECT_EQ(row->GetState(), RowState::Waiting);
    EXPECT_EQ(ShownLinks(*row), "111000");
    EXPECT_EQ(row->GetNameLabel()->GetLabel(), "report.bin (4 KB)");
    EXPECT_EQ(row->GetStatusLabel()->GetLabel(), "Waiting");

    ClickLink(*row, FileTransferPanel::LinkAccept);
    EXPECT_EQ(row->GetState(), RowState::Accepting);
    EXPECT_EQ(ShownLinks(*row), "000100");
    ASSERT_TRUE(PumpUntil([&] { return row->GetState() == RowState::Done; }));
    // Bob's side ends once Alice confirmed the whole file.
    EXPECT_TRUE(PumpUntil([&] { return bobOffers->Ended(sent->id, TransferSnapshot::State::Completed); }));
    EXPECT_EQ(ShownLinks(*row), "000011");
    EXPECT_EQ(row->GetStatusLabel()->GetLabel(), "Done");
    EXPECT_TRUE(row->GetGauge()->IsShown());
    EXPECT_EQ(row->GetGauge()->GetValue(), row->GetGauge()->GetRange());
    EXPECT_EQ(row->GetGauge()->GetRange(), 5000);
    const wxString received = row->GetTransfer().path;
    EXPECT_EQ(wxFileName(received).GetPath(), wxFileName(folder, "").GetPath());
    EXPECT_EQ(ReadFile(received), bytes);
    EXPECT_EQ(FolderEntries(folder), std::vector<wxString>{"report.bin"});

    // The same name again lands beside it; the row names the file written.
    Transfers().Close();
    EXPECT_FALSE(Transfers().IsShown());
    FileTransferPanel* second = nullptr;
    BobOffers("report.bin", "again", &second);
    ASSERT_TRUE(second);
    EXPECT_TRUE(Transfers().IsShown());
    ASSERT_EQ(Transfers().GetRowCount(), 2u);
    EXPECT_EQ(Transfers().GetRow(0), second);
    EXPECT_EQ(Transfers().GetRow(1), row);
    ClickLink(*second, FileTransferPanel::LinkAccept);
    ASSERT_TRUE(PumpUntil([&] { return second->GetState() == RowState::Done; }));
    EXPECT_EQ(second->GetNameLabel()->GetLabel(), "report (1).bin (1 KB)");
    EXPECT_EQ(ReadFile(second->GetTransfer().path), "again");
    EXPECT_EQ(ReadFile(received), bytes);

    const wxString key = row->GetTransfer().id;
    ClickLink(*row, FileTransferPanel::LinkRemove);
    EXPECT_EQ(Transfers().GetRowCount(), 1u);
    EXPECT_EQ(Transfers().FindTransferRow(key), nullptr);
    // The file stays: removing a row deletes nothing.
    EXPECT_TRUE(wxFileExists(received));
}

// Decline and Cancel: Bob's side sees the transfer fail, Alice's
// conversation says what she did, and no received file (nor a leftover
// temporary file) is there; the user's own file keeps its content. ("Save as", which asks for a path, over an existing file:
// TransferRowPresenterTest.)
TEST_F(TransferWindow, DeclineAndCancelReachThePeerAndLeaveNoFile)
{
    const wxString own = WriteFile(outbox + "/keep.txt", "my own words");
    struct Case
    {
        const char* name;
        std::function<void(FileTransferPanel&)> act;
        const char* note;
    };
    const std::vector<Case> cases = {
        {"decline", [](FileTransferPanel& row) { ClickLink(row, FileTransferPanel::LinkDecline); },
         "The file big.bin was declined."},
        {"cancel while transferring",
         [](FileTransferPanel& row) {
             ClickLink(row, FileTransferPanel::LinkAccept);
             ASSERT_TRUE(PumpUntil([&] { return DataArrived(row); }));
             ClickLink(row, FileTransferPanel::LinkCancel);
         },
         "Transferring big.bin was cancelled."},
    };
    // Large enough to be still moving when the row cancels it.
    const std::string bytes = Pattern(4 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileTransferPanel* row = nullptr;
        auto sent = BobOffers("big.bin", bytes, &row);
        ASSERT_TRUE(row);
        c.act(*row);
        EXPECT_EQ(row->GetState(), RowState::Cancelled);
        EXPECT_EQ(row->GetStatusLabel()->GetLabel(), "Cancelled");
        EXPECT_EQ(ShownLinks(*row), "000001");
        ASSERT_TRUE(PumpUntil([&] { return bobOffers->Ended(sent->id, TransferSnapshot::State::Failed); }));
        auto session = page->GetEngine().GetSessions().FindSingleWith(kBob);
        SessionPanel* tab = session ? page->GetConversationNotebook()->FindTab(session.get()) : nullptr;
        ASSERT_TRUE(tab);
        // One note, whatever else the events bring.
        ASSERT_TRUE(PumpUntil([&] { return tab->GetViewer()->GetValue().Contains(c.note); }));
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(tab->GetViewer()->GetValue().Find(c.note), tab->GetViewer()->GetValue().rfind(c.note));
        EXPECT_TRUE(FolderEntries(folder).empty());
        EXPECT_EQ(FolderEntries(outbox).size(), 2u); // big.bin and keep.txt, nothing beside them
        EXPECT_EQ(ReadFile(own), "my own words");
    }
}

// Alice sends: the outgoing row waits with Cancel only, and is done once
// Bob took the file.
TEST_F(TransferWindow, OutgoingRowForASentFile)
{
    const wxString path = WriteFile(outbox + "/photo.jpg", Pattern(3000));
    auto offer = page->GetEngine().GetSessions().GetOrCreate(kBob)->SendFile(path);
    ASSERT_TRUE(offer);
    FileTransferPanel* row = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        return page->GetTransferWindow() && (row = Transfers().FindTransferRow(offer->id)) != nullptr;
    }));
    EXPECT_EQ(row->GetState(), RowState::Waiting);
    EXPECT_EQ(ShownLinks(*row), "000100");
    EXPECT_EQ(row->GetNameLabel()->GetLabel(), "photo.jpg (2 KB)");

    ASSERT_TRUE(PumpUntil([&] { return !bobOffers->offers.empty(); }));
    auto bobSession = bob->Engine().GetSessions().FindSingleWith(kAlice);
    ASSERT_TRUE(bobSession);
    ASSERT_TRUE(bobSession->AcceptTransfer(bobOffers->offers.front()->id, outbox + "/got.jpg"));
    ASSERT_TRUE(PumpUntil([&] { return row->GetState() == RowState::Done; }));
    EXPECT_EQ(ShownLinks(*row), "000001");
    EXPECT_EQ(row->GetGauge()->GetValue(), 3000);
}

// Rows in every state follow a language switch; a 3 GiB offer (a snapshot,
// no real transfer) shows exact figures and a gauge in range.
TEST_F(TransferWindow, LanguageSwitchAndHugeSizes)
{
    page->OpenTransferWindow();
    const std::vector<RowState> states = {RowState::Waiting, RowState::Accepting, RowState::Transferring,
                                          RowState::Done, RowState::Cancelled};
    std::vector<FileTransferPanel*> rows;
    for (size_t i = 0; i < states.size(); ++i) {
        auto transfer = std::make_shared<TransferSnapshot>();
        transfer->id = wxString::Format("%zu", 100 + i);
        transfer->fileName = "big.iso";
        transfer->totalSize = 3ull << 30;
        transfer->bytesDone = transfer->totalSize / 2;
        Transfers().AddTransfer(transfer, nullptr);
        FileTransferPanel* row = Transfers().FindTransferRow(transfer->id);
        row->SetState(states[i]);
        rows.push_back(row);
    }
    FileTransferPanel& moving = *rows[2];
    Transfers().UpdateProgress(std::make_shared<TransferSnapshot>(moving.GetTransfer()), 2048);
    EXPECT_EQ(moving.GetNameLabel()->GetLabel(), "big.iso (3145728 KB)");
    EXPECT_EQ(moving.GetStatusLabel()->GetLabel(), "Transferred: 1572864 KB  Speed: 2 KB/s");
    EXPECT_EQ(moving.GetGauge()->GetRange(), 1000);
    EXPECT_EQ(moving.GetGauge()->GetValue(), 499);

    ChooseMenu(window->Frame(), MainFrameIds::Get().chinese);
    const std::vector<const char*> words = {"等待中", "正在接受", "", "完成", "已取消"};
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == 2)
            continue; // the progress text, checked below
        EXPECT_EQ(rows[i]->GetStatusLabel()->GetLabel(), wxString::FromUTF8(words[i])) << i;
    }
    EXPECT_EQ(rows[0]->GetLink(FileTransferPanel::LinkAccept)->GetLabel(), wxString::FromUTF8("接受"));
    EXPECT_EQ(rows[3]->GetLink(FileTransferPanel::LinkRemove)->GetLabel(), wxString::FromUTF8("移除"));
    EXPECT_TRUE(moving.GetStatusLabel()->GetLabel().StartsWith(wxString::FromUTF8("已传输")));
    EXPECT_EQ(Transfers().GetTitle(), wxString::FromUTF8("文件传输"));
    ChooseMenu(window->Frame(), MainFrameIds::Get().english);
    EXPECT_EQ(rows[4]->GetStatusLabel()->GetLabel(), "Cancelled");
}

// Escape and Ctrl+W close the transfer window from the keyboard, as its
// close box does (it hides, and opens again with its rows).
TEST_F(TransferWindow, EscapeAndCtrlWCloseIt)
{
    for (int modifiers : {wxMOD_NONE, wxMOD_CONTROL}) {
        SCOPED_TRACE(modifiers);
        ChooseMenu(window->Frame(), MainFrameIds::Get().transferWindow);
        ASSERT_TRUE(page->GetTransferWindow());
        FileTransferWindow& transfers = Transfers();
        ASSERT_TRUE(conversationtest::LoopUntil([&] { return transfers.IsShownOnScreen(); }));
        const wxRect place = transfers.GetScreenRect();
        wxUIActionSimulator keys;
        keys.MouseMove(place.GetLeft() + place.GetWidth() / 2, place.GetTop() + place.GetHeight() / 2);
        ASSERT_TRUE(conversationtest::LoopUntil([&] {
            const wxWindow* focus = wxWindow::FindFocus();
            return focus && wxGetTopLevelParent(const_cast<wxWindow*>(focus)) == &transfers;
        }));
        keys.Char(modifiers == wxMOD_NONE ? static_cast<int>(WXK_ESCAPE) : 'w', modifiers);
        EXPECT_TRUE(conversationtest::LoopUntil([&] { return !transfers.IsShown(); }));
    }
}
