/*
 * Runs the file and display-picture transfers of one conversation, keeping them in m_table by
 * session id. Incoming P2P packets are sorted by their flags into data, acknowledgements and SLP
 * messages. SLP messages are reassembled and read into an envelope, and NegotiateSLP turns facts
 * and conditions into actions, carried out through the outbox, the direct-path starter or the
 * switchboard data path. Direct connections run on worker threads kept per session with a tag, and
 * their reports come back on the owner thread. A timer, armed by ArmDeadlines, expires unanswered
 * offers, stalled pictures and unconfirmed switchboard sends.
 */
#include "transfer/SessionTransfers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

#include "messages/Guid.h"
#include "messages/P2PBuilders.h"
#include "messages/P2PMessage.h"
#include "messages/SLPBuilders.h"
#include "messages/SLPEnvelope.h"
#include "messages/SLPMessage.h"
#include "transfer/DisplayPictureApplication.h"
#include "transfer/P2PApplications.h"
#include "transfer/P2PConnection.h"
#include "transfer/ReceivedFile.h"
#include "transfer/SLPNegotiation.h"
#include "transfer/TransferHost.h"
#include "util/OwnerThread.h"

namespace {

bool SameAddress(const wxString& a, const wxString& b)
{
    return a.CmpNoCase(b) == 0;
}

// Only these exact flag values count as data. Any other combination is handled as an
// acknowledgement, as SLP, or ignored.
bool IsDataFlags(uint32_t flags)
{
    // Some peers mark a picture's data like a file's.
    return flags == kP2PFlagFileData || flags == kP2PFlagObjectData || flags == (kP2PFlagObjectData | 0x1000000);
}

// An incoming file offer that the user has not yet answered. Such offers count toward the offer
// caps and expire after kOfferLifetimeMs; pictures never wait for the user.
bool IsPendingOffer(const TransferRecord& record)
{
    return !record.sending && !record.picture && record.state == TransferState::Offered;
}

} // namespace

SessionTransfers::SessionTransfers(TransferHost& host, TransferTable::Clock clock)
    : m_host(host), m_table(host, std::move(clock)), m_outbox(host), m_starter(host, *this), m_dataPath(host, m_table),
      m_deadlineTimer(this)
{
    // CheckDeadlines runs on each tick of m_deadlineTimer. The timer only runs while ArmDeadlines
    // has started it and HasDeadlines stays true.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CheckDeadlines(); }, m_deadlineTimer.GetId());
}

SessionTransfers::~SessionTransfers()
{
    m_deadlineTimer.Stop();
    // Every worker is asked to stop before any is joined, so the threads wind down together rather
    // than one after another.
    for (auto& entry : m_workers)
        entry.second.connection->RequestStop();
    for (auto& entry : m_workers)
        entry.second.connection->Join();
    m_workers.clear();
    // The records are collected first and discarded afterwards, so the table is not walked while
    // Discard acts on it.
    std::vector<std::shared_ptr<TransferRecord>> open;
    for (const auto& entry : m_table.GetRecords())
        open.push_back(entry.second);
    for (const auto& record : open)
        m_table.Discard(*record);
}

// ---------------------------------------------------------------------------
// Offers and answers from this side

std::shared_ptr<TransferRecord> SessionTransfers::SendFile(const wxString& path)
{
    const wxString peer = m_host.GetFirstParticipant();
    struct stat info{};
    // Sending needs a participant and a regular, readable file. Otherwise nullptr is returned and
    // nothing is sent.
    if (peer.empty() || stat(path.fn_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.fn_str(), R_OK) != 0)
        return nullptr;

    auto record = std::make_shared<TransferRecord>();
    record->sending = true;
    record->peer = peer;
    record->sessionId = m_table.NewSessionId();
    record->callId = NewGuid();
    // The full path is kept for reading the file. The offer names only the file name and the size
    // taken from stat.
    record->path = wxFileName(path).GetFullPath();
    record->fileName = wxFileName(path).GetFullName();
    record->totalSize = uint64_t(info.st_size);

    m_outbox.SendOffer(*record, FileTransferApplicationRow());
    m_table.Add(record);
    m_table.PostRecordEvent(TransferEventKind::InviteSent, *record);
    return record;
}

std::shared_ptr<TransferRecord> SessionTransfers::FetchPicture(const MsnObject& object)
{
    const wxString peer = m_host.GetFirstParticipant();
    // Only the conversation's first participant's own picture is fetched, with a size from 1 to
    // kMaxMsnObjectSize. No InviteSent event is posted for a picture.
    if (peer.empty() || !SameAddress(peer, object.creator) || object.size == 0 || object.size > kMaxMsnObjectSize)
        return nullptr;
    auto record = std::make_shared<TransferRecord>();
    record->picture = true;
    record->sending = false;
    record->peer = peer;
    record->sessionId = m_table.NewSessionId();
    record->callId = NewGuid();
    record->pictureObject = object;
    record->totalSize = object.size;
    m_outbox.SendOffer(*record, DisplayPictureApplicationRow());
    m_table.Add(record);
    // A fetch must finish within kPictureLifetimeMs of its last progress, so the deadline timer is
    // started.
    ArmDeadlines();
    return record;
}

size_t SessionTransfers::CountPictureFetches() const
{
    size_t fetches = 0;
    // Counts every picture fetch still in the table, whatever its state.
    for (const auto& entry : m_table.GetRecords())
        fetches += entry.second->picture && !entry.second->sending;
    return fetches;
}

bool SessionTransfers::AcceptTransfer(const std::shared_ptr<TransferRecord>& record, const wxString& chosenPath)
{
    // Only an incoming offer still in Offered state, and still the table's record for its session
    // id, can be accepted.
    if (!record || record->sending || record->state != TransferState::Offered
        || m_table.Find(record->sessionId) != record)
        return false;
    const wxString folder = m_host.GetReceivedFilesFolder();
    // Without a chosen path, the file goes to the received-files folder under the offered name,
    // with Destination::FreeName. A chosen path uses Destination::Replace. When both the path and
    // the folder are empty, no file is created and the offer is declined.
    if (chosenPath.empty() && !folder.empty())
        record->received = ReceivedFile::Create(wxFileName(folder, record->fileName).GetFullPath(),
                                                ReceivedFile::Destination::FreeName);
    else if (!chosenPath.empty())
        record->received = ReceivedFile::Create(chosenPath, ReceivedFile::Destination::Replace);
    if (!record->received) {
        m_outbox.AnswerStored(*record, kSlpDecline);
        m_table.Fail(*record);
        return false;
    }
    // The record takes the path that the ReceivedFile reports, not the one that was asked for.
    record->path = record->received->GetPath();
    // The state becomes Accepted before the 200 OK goes out. The transport request that follows is
    // then only answered with listening for an Accepted transfer.
    record->state = TransferState::Accepted;
    m_outbox.AnswerStored(*record, kSlpAccept);
    return true;
}

void SessionTransfers::DeclineTransfer(const std::shared_ptr<TransferRecord>& record)
{
    if (!record || record->sending || record->state != TransferState::Offered
        || m_table.Find(record->sessionId) != record)
        return;
    m_outbox.AnswerStored(*record, kSlpDecline);
    record->cancelled = true;
    record->declined = true;
    m_table.Fail(*record);
}

void SessionTransfers::CancelTransfer(const std::shared_ptr<TransferRecord>& record)
{
    if (!record || record->IsFinished() || m_table.Find(record->sessionId) != record)
        return;
    // An offer not yet answered is declined rather than ended with BYE.
    if (!record->sending && record->state == TransferState::Offered) {
        DeclineTransfer(record);
        return;
    }
    record->cancelled = true;
    // This is computed before StopWorker, because StopWorker removes the session's entry from
    // m_workers.
    const bool workerTellsPeer = record->direct && HasWorker(record->sessionId);
    // Joined here, before the partial file goes, so the worker cannot
    // create it again behind our back.
    StopWorker(record->sessionId);
    if (!workerTellsPeer)
        m_outbox.SendBye(*record);
    m_table.Fail(*record);
}

// ---------------------------------------------------------------------------
// Received packets

void SessionTransfers::OnP2PMessage(const MsnMessage& message)
{
    if (message.GetKind() != MessageKind::P2P)
        return;
    const auto& packet = static_cast<const P2PMessage&>(message);
    // Packets addressed to anyone but this account are ignored, compared case-insensitively.
    if (!SameAddress(packet.GetDestination(), m_host.GetAccount()))
        return;
    const wxString& sender = message.GetSender();
    if (IsDataFlags(packet.GetFlags())) {
        OnDataMessage(packet, sender);
        return;
    }
    switch (packet.GetFlags()) {
    case kP2PFlagAck:
        // The receiver's acknowledgement of a file sent on the switchboard.
        if (auto record = FindFromPeer(packet.GetSessionId(), sender))
            Apply(*record, m_dataPath.OnReceiverAcknowledged(*record, packet));
        return;
    case kP2PFlagSlp:
        break;
    default:
        return; // ignorable packets, anything unknown
    }
    // The data preparation message of a picture being fetched: received.
    if (packet.GetSessionId() != 0) {
        auto record = FindFromPeer(packet.GetSessionId(), sender);
        if (record && record->picture && !record->sending)
            m_outbox.Acknowledge(packet, record->peer);
        return;
    }
    // A packet in parts goes through the reassembler, and only a whole message that parses as SLP
    // reaches Dispatch. A single packet is cloned so that both cases yield an owned message.
    std::unique_ptr<P2PMessage> whole = P2PReassembler::IsPart(packet) ? m_reassembler.Add(packet) : packet.Clone();
    if (whole && whole->ParseSLP())
        Dispatch(*whole, sender);
}

// The switchboard has delivered a data packet this side sent. The record is looked up by session
// id alone, since the packet was this side's own.
void SessionTransfers::OnP2PAcknowledged(const MsnMessage& message)
{
    if (message.GetKind() != MessageKind::P2P)
        return;
    const auto& packet = static_cast<const P2PMessage&>(message);
    if (!IsDataFlags(packet.GetFlags()))
        return;
    if (auto record = m_table.Find(packet.GetSessionId()))
        Apply(*record, m_dataPath.OnChunkAcknowledged(*record));
}

void SessionTransfers::OnP2PUndelivered(const MsnMessage& message)
{
    if (message.GetKind() != MessageKind::P2P)
        return;
    const auto& packet = static_cast<const P2PMessage&>(message);
    if (!IsDataFlags(packet.GetFlags()))
        return;
    if (auto record = m_table.Find(packet.GetSessionId()))
        Apply(*record, m_dataPath.OnChunkUndelivered(*record));
}

void SessionTransfers::OnDataMessage(const P2PMessage& packet, const wxString& sender)
{
    // Only data from the record's peer, for a transfer this side receives over no direct
    // connection, is taken.
    auto record = FindFromPeer(packet.GetSessionId(), sender);
    if (!record || record->sending || record->direct)
        return;
    // The sender chose the switchboard: a direct connection still being
    // waited for must not open the file any more.
    if (record->state == TransferState::Accepted)
        StopWorker(record->sessionId);
    Apply(*record, m_dataPath.OnData(*record, packet));
    // A whole picture: this side ends its session.
    if (record->picture && record->state == TransferState::Completed)
        m_outbox.SendBye(*record);
}

bool SessionTransfers::OwnPictureAsked(const SLPEnvelope& message) const
{
    if (message.method != SLPMethod::Invite || message.body != SLPBody::SessionRequest
        || message.eufGuid.CmpNoCase(DisplayPictureApplicationRow().eufGuid) != 0)
        return false;
    MsnObject own;
    wxString path;
    const std::optional<MsnObject> asked = DisplayPictureApplication::ReadContext(message.GetField(wxT("Context")));
    if (!asked || !m_host.GetOwnPicture(own, path) || !DisplayPictureApplication::SamePicture(*asked, own))
        return false;
    size_t serving = 0;
    for (const auto& entry : m_table.GetRecords())
        serving += entry.second->picture && entry.second->sending;
    return serving < kMaxPictureServes;
}

// Serves this side's current picture in answer to the peer's offer. GetOwnPicture is asked again
// for the file's path and declines the offer if the picture is gone. The record is added before
// the 200 OK, then the data preparation message is sent in a carrier of the session, then the data
// goes over the switchboard.
void SessionTransfers::ServePicture(const P2PMessage& packet, const SLPEnvelope& offer,
                                    const P2PApplicationRow& application, const wxString& peer)
{
    MsnObject own;
    wxString path;
    if (!m_host.GetOwnPicture(own, path)) {
        m_outbox.Answer(packet, peer, kSlpDecline);
        return;
    }
    auto record = std::make_shared<TransferRecord>();
    record->sending = true;
    record->peer = peer;
    record->sessionId = offer.sessionId;
    record->callId = offer.callId;
    application.application->TakeOffer(offer, *record);
    record->path = path;
    record->storedMessage = packet.Clone();
    record->state = TransferState::Accepted;
    m_table.Add(record);
    m_outbox.Answer(packet, peer, kSlpAccept);
    m_host.SendP2P(MakeDataPreparation(peer, record->sessionId));
    StartSwitchboardPath(*record);
    ArmDeadlines();
}

void SessionTransfers::Dispatch(const P2PMessage& packet, const wxString& sender)
{
    const SLPEnvelope message = SLPEnvelope::Read(*packet.GetSLP());
    uint32_t sessionId = message.sessionId;
    // A transport answer without a SessionID is matched to its transfer through the Call-ID.
    if (sessionId == 0 && message.body == SLPBody::TransportResponse)
        sessionId = m_table.FindSessionIdByCallId(message.callGuid);
    const std::shared_ptr<TransferRecord> record = FindFromPeer(sessionId, sender);

    SLPTransferFacts facts;
    // exists ignores the sender, while fromItsPeer needs the record's peer. A message naming
    // another peer's session therefore sees exists true but Known() false, and any offer it
    // carries is ignored.
    facts.exists = m_table.Find(sessionId) != nullptr;
    facts.fromItsPeer = record != nullptr;
    if (record) {
        facts.picture = record->picture;
        facts.sending = record->sending;
        facts.state = record->state;
        facts.directPathBusy = HasWorker(record->sessionId);
        facts.reverseTried = record->reverseTried;
    }
    SLPConditions conditions;
    conditions.directAllowed = m_starter.Allowed();
    conditions.localAddressKnown = m_starter.LocalAddressKnown();
    conditions.offerRoomLeft = OfferRoomLeft();
    conditions.peerAddressUsable = m_starter.CanReach(message);
    conditions.ownPictureAsked = OwnPictureAsked(message);

    // An empty sender stands for the conversation's first participant.
    const wxString from = sender.empty() ? m_host.GetFirstParticipant() : sender;
    const wxString peer = record ? record->peer : from;
    // The actions run in order, and Acknowledge always comes first. Each action that dereferences
    // record is only produced by NegotiateSLP when Known() holds, so record is non-null there.
    const SLPDecision decision = NegotiateSLP(message, facts, conditions);
    for (SLPAction action : decision.actions) {
        switch (action) {
        case SLPAction::Acknowledge:
            m_outbox.Acknowledge(packet, from);
            break;
        case SLPAction::TakeOffer:
            TakeOffer(packet, message, *decision.application, peer);
            break;
        case SLPAction::DeclineOffer:
            m_outbox.Answer(packet, peer, kSlpDecline);
            break;
        case SLPAction::ProposeDirectPath:
            ProposeDirectPath(packet, *record);
            break;
        case SLPAction::AnswerListening:
        case SLPAction::AnswerNotListening:
            // record may be null here only for AnswerNotListening. AnswerListening needs a known
            // transfer.
            AnswerTransportRequest(packet, record.get(), peer, action == SLPAction::AnswerListening);
            break;
        case SLPAction::ConnectToPeer:
            ConnectToPeer(message, *record);
            break;
        case SLPAction::OfferToListen:
            OfferToListen(*packet.GetSLP(), *record);
            break;
        case SLPAction::StartSwitchboardData:
            StartSwitchboardPath(*record);
            break;
        case SLPAction::EndSession:
            // A picture the peer will not give: asking again changes nothing.
            if (record->picture && message.method == SLPMethod::Status)
                record->pictureRefused = true;
            StopWorker(record->sessionId);
            m_table.Finish(*record);
            break;
        case SLPAction::ServePicture:
            ServePicture(packet, message, *decision.application, peer);
            break;
        case SLPAction::AwaitPictureData:
            // The acceptance is kept so that the BYE which ends the fetch replies to it. Resetting
            // lastProgressMs makes the picture's lifetime count from this moment.
            record->storedMessage = packet.Clone();
            record->state = TransferState::Accepted;
            record->lastProgressMs = m_table.Now();
            break;
        }
    }
}

std::shared_ptr<TransferRecord> SessionTransfers::FindFromPeer(uint32_t sessionId, const wxString& sender) const
{
    auto record = m_table.Find(sessionId);
    // An empty sender matches any record. A different sender hides the record completely.
    if (record && !sender.empty() && !SameAddress(sender, record->peer))
        return nullptr;
    return record;
}

void SessionTransfers::TakeOffer(const P2PMessage& packet, const SLPEnvelope& offer,
                                 const P2PApplicationRow& application, const wxString& peer)
{
    auto record = std::make_shared<TransferRecord>();
    record->sending = false;
    record->peer = peer;
    record->sessionId = offer.sessionId;
    record->callId = offer.callId;
    application.application->TakeOffer(offer, *record);
    // The offer is kept, so the user's later answer and any BYE can reply to it with its session
    // fields.
    record->storedMessage = packet.Clone();
    m_table.Add(record);
    m_table.PostRecordEvent(TransferEventKind::InviteReceived, *record);
    // The offer expires unless answered within kOfferLifetimeMs.
    ArmDeadlines();
}

bool SessionTransfers::OfferRoomLeft() const
{
    // Room is needed under both the conversation's cap and the account-wide cap.
    return CountPendingOffers() < kMaxPendingOffers && m_host.CountAccountPendingOffers() < kMaxAccountPendingOffers;
}

size_t SessionTransfers::CountPendingOffers() const
{
    size_t pending = 0;
    for (const auto& entry : m_table.GetRecords())
        pending += IsPendingOffer(*entry.second);
    return pending;
}

// ---------------------------------------------------------------------------
// The data path: direct or switchboard

void SessionTransfers::ProposeDirectPath(const P2PMessage& acceptance, TransferRecord& record)
{
    // The acceptance is stored before anything else, because SendBye and later replies use it. The
    // INVITE transreqbody is built as a reply to it and completed with the starter's request
    // fields.
    record.storedMessage = acceptance.Clone();
    record.state = TransferState::Accepted;
    auto request = m_outbox.Reply(*acceptance.GetSLP(), record.peer, kSlpInvite, kSlpTransportRequestBody);
    m_starter.AddRequestFields(*request);
    m_outbox.Send(record.peer, acceptance.GetSessionId(), std::move(request));
}

void SessionTransfers::AnswerTransportRequest(const P2PMessage& packet, TransferRecord* record, const wxString& peer,
                                              bool tryListening)
{
    const SLPMessage& request = *packet.GetSLP();
    auto answer = m_outbox.Reply(request, peer, kSlpAccept, kSlpTransportResponseBody);
    // A tag is drawn on every answer, even when no worker results. Tags tell a worker's reports
    // apart from a later worker's for the same session.
    const uint64_t tag = m_nextWorkerTag++;
    std::unique_ptr<P2PConnection> worker;
    if (tryListening)
        worker = m_starter.Listen(*record, request, *answer, tag);
    // Either listening was not allowed or the starter gave no worker, so the answer announces that
    // this side is not listening.
    if (!worker)
        DirectPathStarter::AddNotListeningFields(*answer);
    m_outbox.Send(peer, packet.GetSessionId(), std::move(answer));
    // The wait for the peer runs on the worker's thread, so the
    // conversation goes on meanwhile.
    if (worker && !RunWorker(record->sessionId, std::move(worker), tag) && record->sending)
        StartSwitchboardPath(*record);
}

void SessionTransfers::ConnectToPeer(const SLPEnvelope& answer, TransferRecord& record)
{
    const uint64_t tag = m_nextWorkerTag++;
    // RunWorker returns false for a null connection too, so a failed Connect also sends a sending
    // side to the switchboard.
    if (!RunWorker(record.sessionId, m_starter.Connect(record, answer, tag), tag) && record.sending)
        StartSwitchboardPath(record);
}

void SessionTransfers::OfferToListen(const SLPMessage& answer, TransferRecord& record)
{
    // This is set before trying, so a failed attempt is not repeated on a later answer. The
    // listening offer is only sent when a worker exists.
    record.reverseTried = true;
    auto offer = m_outbox.ListenOffer(record);
    const uint64_t tag = m_nextWorkerTag++;
    std::unique_ptr<P2PConnection> worker = m_starter.Listen(record, answer, *offer, tag);
    if (worker) {
        m_outbox.Send(record.peer, 0, std::move(offer));
        if (RunWorker(record.sessionId, std::move(worker), tag))
            return;
    }
    StartSwitchboardPath(record);
}

void SessionTransfers::StartSwitchboardPath(TransferRecord& record)
{
    Apply(record, m_dataPath.Start(record));
}

void SessionTransfers::Apply(TransferRecord& record, SwitchboardDataPath::Outcome outcome)
{
    // A failure ends the transfer with BYE. Otherwise deadlines are armed while the switchboard
    // path waits for the receiver's confirmation.
    if (outcome == SwitchboardDataPath::Outcome::Failed) {
        // Picture data that does not fit its object came from the peer.
        if (record.picture && !record.sending)
            record.pictureRefused = true;
        FailTransfer(record, true);
    }
    else if (SwitchboardDataPath::AwaitsConfirmation(record))
        ArmDeadlines();
}

// ---------------------------------------------------------------------------
// Participants and deadlines

void SessionTransfers::OnParticipantsChanged()
{
    // A conversation with only one other participant leaves every connection as it is.
    if (m_host.GetParticipantCount() == 1)
        return;
    // Whoever joined may have read a nonce already announced; a connection
    // not yet made is given up.
    std::vector<std::shared_ptr<TransferRecord>> negotiating;
    // Only workers still negotiating are stopped; established direct connections keep running. A
    // sending side then moves to the switchboard, while a receiver waits for the sender.
    for (const auto& entry : m_table.GetRecords())
        if (HasWorker(entry.first) && !entry.second->direct)
            negotiating.push_back(entry.second);
    for (const auto& record : negotiating) {
        StopWorker(record->sessionId);
        if (record->sending)
            StartSwitchboardPath(*record);
    }
}

void SessionTransfers::CheckDeadlines()
{
    const int64_t now = m_table.Now();
    // Expired records are collected first and failed afterwards, since failing changes the table
    // being walked.
    std::vector<std::shared_ptr<TransferRecord>> unanswered, unconfirmed, pictures;
    for (const auto& entry : m_table.GetRecords()) {
        const auto& record = entry.second;
        if (record->picture) {
            // Counted from the last progress: a large picture over a slow
            // switchboard may take longer in all.
            if (now - record->lastProgressMs >= kPictureLifetimeMs)
                pictures.push_back(record);
            continue;
        }
        // Offers count from when they were added to the table, and pictures count from their last
        // progress.
        if (IsPendingOffer(*record) && now - record->addedMs >= kOfferLifetimeMs)
            unanswered.push_back(record);
        else if (m_dataPath.ConfirmationOverdue(*record, now))
            unconfirmed.push_back(record);
    }
    for (const auto& record : unanswered) {
        // An expired offer gets a 603 Decline to its stored message, not a BYE.
        m_outbox.AnswerStored(*record, kSlpDecline);
        m_table.Fail(*record);
    }
    for (const auto& record : unconfirmed)
        FailTransfer(*record, true);
    for (const auto& record : pictures)
        FailTransfer(*record, true);
    // The timer stops once nothing is left to watch, and ArmDeadlines starts it again.
    if (!HasDeadlines())
        m_deadlineTimer.Stop();
}

bool SessionTransfers::HasDeadlines() const
{
    for (const auto& entry : m_table.GetRecords())
        if (entry.second->picture || SwitchboardDataPath::AwaitsConfirmation(*entry.second)
            || IsPendingOffer(*entry.second))
            return true;
    return false;
}

void SessionTransfers::ArmDeadlines()
{
    // A running timer is left alone, so new deadlines do not push back the next check.
    if (!m_deadlineTimer.IsRunning())
        m_deadlineTimer.Start(kDeadlineCheckMs);
}

void SessionTransfers::FailTransfer(TransferRecord& record, bool tellPeer)
{
    // The worker is joined before the BYE and the failure, so its thread can no longer act on the
    // record.
    StopWorker(record.sessionId);
    if (tellPeer)
        m_outbox.SendBye(record);
    m_table.Fail(record);
}

// ---------------------------------------------------------------------------
// Workers

bool SessionTransfers::RunWorker(uint32_t sessionId, std::unique_ptr<P2PConnection> worker, uint64_t tag)
{
    if (!worker)
        return false;
    // Any earlier worker for the session is stopped and joined first. If the new thread cannot
    // start, its entry is removed so that HasWorker stays false.
    StopWorker(sessionId);
    Worker& kept = m_workers[sessionId];
    kept.connection = std::move(worker);
    kept.tag = tag;
    if (kept.connection->StartThread())
        return true;
    m_workers.erase(sessionId);
    return false;
}

void SessionTransfers::StopWorker(uint32_t sessionId)
{
    auto found = m_workers.find(sessionId);
    if (found == m_workers.end())
        return;
    // This blocks until the worker's thread has ended.
    found->second.connection->RequestStop();
    found->second.connection->Join();
    m_workers.erase(found);
}

void SessionTransfers::OnWorkerReport(const TransferWorkerReport& report)
{
    // A report from a worker already stopped and dropped is discarded.
    CallOnOwnerThread(
        *this, [this, sessionId = report.sessionId, tag = report.workerTag] { return IsCurrentWorker(sessionId, tag); },
        [this, report] { HandleWorkerReport(report); });
}

bool SessionTransfers::IsCurrentWorker(uint32_t sessionId, uint64_t tag) const
{
    auto worker = m_workers.find(sessionId);
    return worker != m_workers.end() && worker->second.tag == tag;
}

void SessionTransfers::HandleWorkerReport(const TransferWorkerReport& report)
{
    using Kind = TransferWorkerReport::Kind;
    using Reason = TransferWorkerReport::Reason;
    if (report.kind == Kind::Ended) {
        // OnWorkerReport has already checked that this worker is current, so the lookup finds it.
        auto worker = m_workers.find(report.sessionId);
        worker->second.connection->Join();
        m_workers.erase(worker);
        return;
    }
    auto record = m_table.Find(report.sessionId);
    if (!record)
        return;
    switch (report.kind) {
    case Kind::Connected:
        record->direct = true;
        if (record->state == TransferState::Accepted)
            m_table.PostStarted(*record);
        break;
    case Kind::Progress:
        // Progress only moves forward. For example, bytesDone 1000 followed by a report of 4096
        // reports 3096 moved.
        if (report.bytesDone > record->bytesDone) {
            const uint64_t moved = report.bytesDone - record->bytesDone;
            record->bytesDone = report.bytesDone;
            m_table.ReportProgress(*record, moved);
        }
        break;
    case Kind::Completed:
        record->bytesDone = report.bytesDone;
        m_table.Finish(*record);
        break;
    case Kind::Failed:
        record->bytesDone = report.bytesDone;
        // A broken connection may have kept the peer from hearing anything.
        if (report.reason == Reason::ConnectionLost)
            m_outbox.SendBye(*record);
        m_table.Fail(*record);
        break;
    case Kind::DirectFailed:
        record->direct = false;
        // When the direct path fails, a sending side moves to the switchboard and a receiver waits
        // for data there.
        if (record->sending)
            StartSwitchboardPath(*record);
        break;
    case Kind::Ended:
        break;
    }
}
