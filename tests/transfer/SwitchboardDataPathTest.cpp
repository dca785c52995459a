// The completion rule of a file sent through the switchboard, whatever
// order its acknowledgements come in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeTransferPeers.h"
#include "TransferTestHelpers.h"
#include "messages/P2PBuilders.h"
#include "transfer/SwitchboardDataPath.h"
#include "transfer/TransferTable.h"

using namespace transfertest;

namespace {

// Each step is one acknowledgement event that the case loop feeds to the data path, in the order
// the case lists them.
enum class Step
{
    Switchboard, // the switchboard acknowledges the oldest chunk in flight
    Receiver,    // the receiver acknowledges the whole file
    Stranger,    // an acknowledgement naming another identifier
    Refused,     // the switchboard refuses a chunk
};

// The result a case expects: it is checked against the returned outcome, the host's Completed
// event and ConfirmationOverdue at the deadline.
enum class End
{
    Completed,
    Failed,
    Waiting, // still awaiting a confirmation: the deadline decides
};

// One scenario: a label for SCOPED_TRACE, the acknowledgements in arrival order, and the expected
// end.
struct Case
{
    const char* what;
    std::vector<Step> steps;
    End end;
};

} // namespace

TEST(SwitchboardDataPath, CompletesOnlyWhenEveryChunkAndTheWholeFileAreAcknowledged)
{
    using S = Step;
    // The 3000-byte file goes as three chunks, so three switchboard acks clear them all. "a chunk
    // never acknowledged" gives only two, which leaves the third in flight. "someone else's ack"
    // is a receiver ack whose identifier is one off, so the path keeps waiting.
    const Case cases[] = {
        {"switchboard first, then receiver", {S::Switchboard, S::Switchboard, S::Switchboard, S::Receiver},
         End::Completed},
        {"receiver before the last chunk's switchboard ack",
         {S::Switchboard, S::Switchboard, S::Receiver, S::Switchboard}, End::Completed},
        {"receiver first", {S::Receiver, S::Switchboard, S::Switchboard, S::Switchboard}, End::Completed},
        {"no receiver ack", {S::Switchboard, S::Switchboard, S::Switchboard}, End::Waiting},
        {"a chunk never acknowledged", {S::Switchboard, S::Switchboard, S::Receiver}, End::Waiting},
        {"someone else's ack", {S::Switchboard, S::Switchboard, S::Switchboard, S::Stranger}, End::Waiting},
        {"a chunk refused", {S::Switchboard, S::Refused}, End::Failed},
    };
    // Each case builds its own folder, switchboard, host, table and record, so no state carries
    // from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        WriteFile(scratch.File("data.bin"), PatternBytes(3000));
        FakeSwitchboard board;
        FakeTransferHost host(board, wxT("alice@example.com"), wxT("bob@example.com"), wxString());
        // The table's clock lambda captures now by reference, so every deadline check counts from
        // 1000. A waiting case is not overdue at 1000 + kConfirmationTimeoutMs - 1 but is overdue
        // at 1000 + kConfirmationTimeoutMs.
        const int64_t now = 1000;
        TransferTable table(host, [&] { return now; });
        SwitchboardDataPath path(host, table);
        auto record = std::make_shared<TransferRecord>();
        record->sending = true;
        record->peer = host.peer;
        record->sessionId = 9;
        record->path = wxString::FromUTF8(scratch.File("data.bin"));
        record->totalSize = 3000;
        record->state = TransferState::Accepted;
        // The record is an accepted outgoing transfer of session 9 to the host's peer, sized to
        // match the file on disk.
        table.Add(record);

        // Three chunks fit the window: all go at once.
        ASSERT_EQ(SwitchboardDataPath::Outcome::Going, path.Start(*record));
        ASSERT_EQ(3u, host.sent.size());
        EXPECT_TRUE(SwitchboardDataPath::AwaitsConfirmation(*record));

        // The outcome starts at Going so that the first step passes the guard below.
        SwitchboardDataPath::Outcome outcome = SwitchboardDataPath::Outcome::Going;
        for (Step step : c.steps) {
            // A case must not end early: reaching Ended before its last step fails, so Completed
            // needs the final acknowledgement to finish the transfer.
            ASSERT_NE(SwitchboardDataPath::Outcome::Ended, outcome) << "ended before its last step";
            // The receiver ack is built from the last message sent, so its identifier names this
            // transfer unless the Stranger step changes it.
            P2PMessage ack = *MakeAck(host.account, *host.sent.back());
            switch (step) {
            case Step::Switchboard:
                outcome = path.OnChunkAcknowledged(*record);
                break;
            case Step::Receiver:
                outcome = path.OnReceiverAcknowledged(*record, ack);
                break;
            case Step::Stranger:
                ack.SetAckIdentifier(ack.GetAckIdentifier() + 1);
                outcome = path.OnReceiverAcknowledged(*record, ack);
                break;
            case Step::Refused:
                outcome = path.OnChunkUndelivered(*record);
                break;
            }
        }
        EXPECT_EQ(c.end == End::Completed, host.HasEvent(TransferEventKind::Completed));
        // Even a refused chunk raises no Failed event from the path; it only returns Failed.
        EXPECT_FALSE(host.HasEvent(TransferEventKind::Failed)) << "the caller fails the transfer";
        EXPECT_EQ(c.end == End::Failed, outcome == SwitchboardDataPath::Outcome::Failed);
        EXPECT_EQ(c.end == End::Completed, outcome == SwitchboardDataPath::Outcome::Ended);
        // Failed cases have no confirmation deadline to check.
        if (c.end != End::Failed) {
            EXPECT_FALSE(path.ConfirmationOverdue(*record, now + SwitchboardDataPath::kConfirmationTimeoutMs - 1));
            EXPECT_EQ(c.end == End::Waiting,
                      path.ConfirmationOverdue(*record, now + SwitchboardDataPath::kConfirmationTimeoutMs));
        }
    }
}
