/*
 * A fake switchboard for transfer tests, run on the test thread. Hosts join the board when built,
 * and SendP2P keeps a copy then queues the packet. DeliverOne serialises each packet and parses it
 * back into every other member's SessionTransfers, then acknowledges it to the sender. The refuse
 * and lose hooks turn a packet into a NAK or a silent loss. RunUntil drives this together with the
 * event pump.
 */
#include "FakeTransferPeers.h"

#include "util/ByteBuffer.h"
#include "support/EventPump.h"

namespace transfertest {

FakeTransferHost::FakeTransferHost(FakeSwitchboard& board, const wxString& accountName, const wxString& peerName,
                                   const wxString& folderPath)
    : account(accountName), peer(peerName), folder(folderPath), m_board(board)
{
    // Joining at construction puts the host among the delivery targets from the start.
    board.Join(this);
}

void FakeTransferHost::SendP2P(std::unique_ptr<P2PMessage> packet)
{
    // A clone is kept in sent, because the original moves into the queue.
    sent.push_back(packet->Clone());
    m_board.Queue(this, std::move(packet));
}

void FakeTransferHost::PostTransferEvent(const TransferEvent& event)
{
    events.push_back(event);
    if (onEvent)
        onEvent(event);
}

std::vector<TransferEvent> FakeTransferHost::EventsOf(TransferEventKind kind) const
{
    std::vector<TransferEvent> found;
    for (const auto& event : events)
        if (event.kind == kind)
            found.push_back(event);
    return found;
}

std::shared_ptr<TransferRecord> FakeTransferHost::LastOffer() const
{
    auto offers = EventsOf(TransferEventKind::InviteReceived);
    // Null when no InviteReceived event was posted, otherwise the latest offer's record.
    return offers.empty() ? nullptr : offers.back().record;
}

void FakeSwitchboard::Queue(FakeTransferHost* from, std::unique_ptr<P2PMessage> packet)
{
    m_queue.push_back({from, std::move(packet)});
}

void FakeSwitchboard::Inject(const wxString& from, const std::vector<uint8_t>& payload, FakeTransferHost* to)
{
    // A payload that does not parse is dropped without delivery. The sender is set explicitly; to
    // must have transfers.
    auto message = MsnMessage::FromPayload(payload.data(), payload.size());
    if (!message)
        return;
    message->SetSender(from);
    to->transfers->OnP2PMessage(*message);
}

bool FakeSwitchboard::DeliverOne()
{
    if (m_queue.empty())
        return false;
    // A held data packet at the front also holds everything queued behind it.
    if (holdData && m_queue.front().packet->GetFlags() == kP2PFlagFileData)
        return false;
    Item item = std::move(m_queue.front());
    m_queue.pop_front();
    // A refused packet reaches nobody, and only its sender hears OnP2PUndelivered.
    if ((refuseData && item.packet->GetFlags() == kP2PFlagFileData) || (refuse && refuse(*item.packet))) {
        if (item.from->transfers)
            item.from->transfers->OnP2PUndelivered(*item.packet);
        return true;
    }
    ByteBuffer payload;
    item.packet->Serialize(payload);
    const std::vector<uint8_t> bytes = payload.ToVector();
    for (FakeTransferHost* member : m_members) {
        // A lost packet is skipped for every member, but the sender is still acknowledged below.
        if (member == item.from || !member->transfers || (lose && lose(*item.packet)))
            continue;
        Inject(item.from->account, bytes, member);
    }
    if (item.from->transfers)
        item.from->transfers->OnP2PAcknowledged(*item.packet);
    return true;
}

bool FakeSwitchboard::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    return testsupport::PumpUntil(
        [&] {
            // Each pump pass delivers packets until done holds or the queue empties or stalls;
            // PumpUntil repeats this until timeoutMs.
            while (!done() && DeliverOne()) {
            }
            return done();
        },
        timeoutMs);
}

} // namespace transfertest
