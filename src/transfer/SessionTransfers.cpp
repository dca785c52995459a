#include "transfer/SessionTransfers.h"

#include <sys/stat.h>

#include <wx/filename.h>

#include "messages/Guid.h"
#include "messages/P2PBuilders.h"
#include "messages/P2PMessage.h"
#include "messages/SLPBuilders.h"
#include "messages/SLPEnvelope.h"
#include "messages/SLPMessage.h"
#include "transfer/P2PFileReceiver.h"
#include "transfer/P2PFileSender.h"
#include "transfer/P2PApplications.h"
#include "transfer/PeerAddresses.h"
#include "transfer/ReceivedFile.h"
#include "transfer/SLPNegotiation.h"
#include "transfer/TransferHost.h"
#include "util/OwnerThread.h"
#include "util/SystemHelpers.h"

namespace {

int g_defaultFirstPort = P2PConnection::kFirstPort;
int g_defaultLastPort = P2PConnection::kLastPort;
bool g_loopbackPeersAllowed = false;

const wxString kTcpBridge = wxT("TCPv1");
const wxString kNetId = wxT("-833614382");

bool SameAddress(const wxString& a, const wxString& b)
{
    return a.CmpNoCase(b) == 0;
}

void AddCopiedFields(SLPMessage& slp, uint32_t sessionId)
{
    slp.AddField(wxT("SessionID"), wxString::Format("%u", sessionId));
    slp.AddField(wxT("SChannelState"), wxT("0"));
    slp.AddField(wxT("Capabilities-Flags"), wxT("1"));
}

} // namespace

SessionTransfers::SessionTransfers(TransferHost& host, TransferTable::Clock clock)
    : m_host(host), m_table(host, std::move(clock)), m_deadlineTimer(this)
{
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CheckDeadlines(); }, m_deadlineTimer.GetId());
}

SessionTransfers::~SessionTransfers()
{
    m_deadlineTimer.Stop();
    for (auto& entry : m_workers)
        entry.second.connection->RequestStop();
    for (auto& entry : m_workers)
        entry.second.connection->Join();
    m_workers.clear();
    std::vector<std::shared_ptr<TransferRecord>> open;
    for (const auto& entry : m_table.GetRecords())
        open.push_back(entry.second);
    for (const auto& record : open)
        m_table.Discard(*record);
}

void SessionTransfers::SetDefaultListenPorts(int first, int last)
{
    g_defaultFirstPort = first;
    g_defaultLastPort = last;
}

void SessionTransfers::SetListenPorts(int first, int last)
{
    m_firstPort = first;
    m_lastPort = last;
}

void SessionTransfers::SetLoopbackPeersAllowed(bool allowed)
{
    g_loopbackPeersAllowed = allowed;
}

int SessionTransfers::Listen(P2PConnection& worker, const SLPMessage& request) const
{
    const std::string local(LocalAddress().utf8_str());
    std::vector<uint32_t> sources = PeerAddressValues(AnnouncedSources(request));
    if (m_firstPort < 0)
        return worker.Listen(g_defaultFirstPort, g_defaultLastPort, local, std::move(sources));
    return worker.Listen(m_firstPort, m_lastPort, local, std::move(sources));
}

std::vector<std::string> SessionTransfers::AnnouncedSources(const SLPMessage& slp)
{
    // Peers behind a router announce their outside address separately.
    const wxString announced = slp.GetField(wxT("IPv4Internal-Addrs")) + wxT(" ")
        + slp.GetField(wxT("IPv4External-Addrs"));
    return SelectPeerAddresses(std::string(announced.utf8_str()), g_loopbackPeersAllowed);
}

// ---------------------------------------------------------------------------
// Offers and answers from this side

std::shared_ptr<TransferRecord> SessionTransfers::SendFile(const wxString& path)
{
    const wxString peer = m_host.GetFirstParticipant();
    struct stat info{};
    if (peer.empty() || stat(path.fn_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.fn_str(), R_OK) != 0)
        return nullptr;

    auto record = std::make_shared<TransferRecord>();
    record->sending = true;
    record->peer = peer;
    record->sessionId = m_table.NewSessionId();
    record->callId = NewGuid();
    record->path = wxFileName(path).GetFullPath();
    record->fileName = wxFileName(path).GetFullName();
    record->totalSize = uint64_t(info.st_size);

    auto slp = BuildSLP(kSlpInvite, kSlpSessionRequestBody, peer, m_host.GetAccount(), NewSLPVia(), 0,
                        WireCallId(*record));
    const P2PApplicationRow& application = FileTransferApplicationRow();
    slp->AddField(wxT("EUF-GUID"), application.eufGuid);
    slp->AddField(wxT("AppID"), wxString::Format("%u", application.appId));
    AddCopiedFields(*slp, record->sessionId);
    slp->AddField(wxT("Context"), application.application->MakeContext(*record));
    SendSlp(peer, 0, std::move(slp));

    m_table.Add(record);
    m_table.PostRecordEvent(TransferEventKind::InviteSent, *record);
    return record;
}

bool SessionTransfers::AcceptTransfer(const std::shared_ptr<TransferRecord>& record, const wxString& chosenPath)
{
    if (!record || record->sending || record->state != TransferState::Offered
        || m_table.Find(record->sessionId) != record)
        return false;
    const wxString folder = m_host.GetReceivedFilesFolder();
    if (chosenPath.empty() && !folder.empty())
        record->received = ReceivedFile::Create(wxFileName(folder, record->fileName).GetFullPath(),
                                                ReceivedFile::Destination::FreeName);
    else if (!chosenPath.empty())
        record->received = ReceivedFile::Create(chosenPath, ReceivedFile::Destination::Replace);
    if (!record->received) {
        AnswerOffer(*record, kSlpDecline);
        m_table.Fail(*record);
        return false;
    }
    record->path = record->received->GetPath();
    record->state = TransferState::Accepted;
    AnswerOffer(*record, kSlpAccept);
    return true;
}

void SessionTransfers::DeclineTransfer(const std::shared_ptr<TransferRecord>& record)
{
    if (!record || record->sending || record->state != TransferState::Offered
        || m_table.Find(record->sessionId) != record)
        return;
    AnswerOffer(*record, kSlpDecline);
    record->cancelled = true;
    m_table.Discard(*record);
}

void SessionTransfers::CancelTransfer(const std::shared_ptr<TransferRecord>& record)
{
    if (!record || record->IsFinished() || m_table.Find(record->sessionId) != record)
        return;
    if (!record->sending && record->state == TransferState::Offered) {
        DeclineTransfer(record);
        return;
    }
    record->cancelled = true;
    const bool workerTellsPeer = record->direct && HasWorker(record->sessionId);
    // Joined here, before the partial file goes, so the worker cannot
    // create it again behind our back.
    StopWorker(record->sessionId);
    if (!workerTellsPeer)
        SendByeOnSwitchboard(*record);
    m_table.Discard(*record);
}

// ---------------------------------------------------------------------------
// Received packets

void SessionTransfers::OnP2PMessage(const MsnMessage& message)
{
    if (message.GetKind() != MessageKind::P2P)
        return;
    const auto& packet = static_cast<const P2PMessage&>(message);
    if (!SameAddress(packet.GetDestination(), m_host.GetAccount()))
        return;
    const wxString& sender = message.GetSender();
    switch (packet.GetFlags()) {
    case kP2PFlagFileData:
        OnDataMessage(packet, sender);
        return;
    case kP2PFlagAck:
        OnPeerAcknowledgement(packet, sender);
        return;
    case kP2PFlagSlp:
        break;
    default:
        return; // acknowledgements, ignorable packets, anything unknown
    }
    std::unique_ptr<P2PMessage> whole = P2PReassembler::IsPart(packet) ? m_reassembler.Add(packet) : packet.Clone();
    if (whole && whole->ParseSLP())
        Dispatch(*whole, sender);
}

void SessionTransfers::OnP2PAcknowledged(const MsnMessage& message)
{
    if (message.GetKind() != MessageKind::P2P)
        return;
    const auto& packet = static_cast<const P2PMessage&>(message);
    if (packet.GetFlags() != kP2PFlagFileData)
        return;
    auto record = m_table.Find(packet.GetSessionId());
    if (!record || !record->sending || record->chunksInFlight == 0)
        return;
    --record->chunksInFlight;
    if (record->awaitingConfirmation) {
        if (record->chunksInFlight == 0) {
            record->lastChunkDelivered = true;
            CompleteWhenConfirmed(*record);
        }
        return;
    }
    FillSendWindow(*record);
}

void SessionTransfers::OnP2PUndelivered(const MsnMessage& message)
{
    if (message.GetKind() != MessageKind::P2P)
        return;
    const auto& packet = static_cast<const P2PMessage&>(message);
    if (packet.GetFlags() != kP2PFlagFileData)
        return;
    // Chunks only ever go out as earlier ones are acknowledged; without
    // an acknowledgement the transfer would hang in the middle.
    auto record = m_table.Find(packet.GetSessionId());
    if (record && record->sending && record->state == TransferState::Transferring)
        FailTransfer(*record, true);
}

void SessionTransfers::Dispatch(const P2PMessage& packet, const wxString& sender)
{
    const SLPEnvelope message = SLPEnvelope::Read(*packet.GetSLP());
    uint32_t sessionId = message.sessionId;
    if (sessionId == 0 && message.body == SLPBody::TransportResponse)
        sessionId = m_table.FindSessionIdByCallId(message.callGuid);
    const std::shared_ptr<TransferRecord> named = m_table.Find(sessionId);
    const std::shared_ptr<TransferRecord> record = FindFromPeer(sessionId, sender);

    SLPTransferFacts facts;
    facts.exists = named != nullptr;
    facts.fromItsPeer = record != nullptr;
    if (record) {
        facts.sending = record->sending;
        facts.state = record->state;
        facts.directPathBusy = HasWorker(record->sessionId);
        facts.reverseTried = record->reverseTried;
    }
    SLPConditions conditions;
    conditions.directAllowed = DirectAllowed();
    conditions.localAddressKnown = !LocalAddress().empty();
    conditions.offerRoomLeft = OfferRoomLeft();
    conditions.peerAddressUsable = !SelectPeerAddresses(
        std::string(message.GetField(wxT("IPv4Internal-Addrs")).utf8_str()), g_loopbackPeersAllowed).empty();

    const wxString peer = record ? record->peer : sender.empty() ? m_host.GetFirstParticipant() : sender;
    const SLPDecision decision = NegotiateSLP(message, facts, conditions);
    for (SLPAction action : decision.actions) {
        switch (action) {
        case SLPAction::Acknowledge:
            SendAck(packet, sender.empty() ? m_host.GetFirstParticipant() : sender);
            break;
        case SLPAction::TakeOffer:
            TakeOffer(packet, message, *decision.application, peer);
            break;
        case SLPAction::DeclineOffer:
            AnswerSessionRequest(packet, peer, kSlpDecline);
            break;
        case SLPAction::ProposeDirectPath:
            ProposeDirectPath(packet, *record);
            break;
        case SLPAction::AnswerListening:
        case SLPAction::AnswerNotListening:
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
            StopWorker(record->sessionId);
            m_table.Finish(*record);
            break;
        }
    }
}

std::shared_ptr<TransferRecord> SessionTransfers::FindFromPeer(uint32_t sessionId, const wxString& sender) const
{
    auto record = m_table.Find(sessionId);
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
    record->storedMessage = packet.Clone();
    m_table.Add(record);
    m_table.PostRecordEvent(TransferEventKind::InviteReceived, *record);
    ArmDeadlines();
}

bool SessionTransfers::OfferRoomLeft() const
{
    return CountPendingOffers() < kMaxPendingOffers && m_host.CountAccountPendingOffers() < kMaxAccountPendingOffers;
}

size_t SessionTransfers::CountPendingOffers() const
{
    size_t pending = 0;
    for (const auto& entry : m_table.GetRecords())
        pending += !entry.second->sending && entry.second->state == TransferState::Offered;
    return pending;
}

void SessionTransfers::ProposeDirectPath(const P2PMessage& acceptance, TransferRecord& record)
{
    record.storedMessage = acceptance.Clone();
    record.state = TransferState::Accepted;
    auto request = BuildSLPReply(record.peer, m_host.GetAccount(), *acceptance.GetSLP(), kSlpInvite,
                                 kSlpTransportRequestBody);
    const wxString kind = ConnectionKind();
    request->AddField(wxT("Bridges"), kTcpBridge);
    request->AddField(wxT("NetID"), kNetId);
    request->AddField(wxT("Conn-Type"), kind);
    request->AddField(wxT("TCP-Conn-Type"), kind);
    request->AddField(wxT("UPnPNat"), wxT("false"));
    request->AddField(wxT("ICF"), wxT("false"));
    SendSlp(record.peer, acceptance.GetSessionId(), std::move(request));
}

void SessionTransfers::AnswerTransportRequest(const P2PMessage& packet, TransferRecord* record, const wxString& peer,
                                              bool tryListening)
{
    const SLPMessage& slp = *packet.GetSLP();
    auto answer = BuildSLPReply(peer, m_host.GetAccount(), slp, kSlpAccept, kSlpTransportResponseBody);
    bool listening = false;
    if (tryListening) {
        const TransferNonce nonce = NewTransferNonce();
        P2PConnection* worker = CreateWorker(*record, nonce);
        const int port = Listen(*worker, slp);
        if (port > 0) {
            AddListeningFields(*answer, port, nonce);
            listening = true;
        } else {
            StopWorker(record->sessionId);
        }
    }
    if (!listening) {
        answer->AddField(wxT("Bridge"), kTcpBridge);
        answer->AddField(wxT("Listening"), wxT("false"));
        answer->AddField(wxT("Nonce"), kEmptyNonceGuid);
    }
    SendSlp(peer, packet.GetSessionId(), std::move(answer));
    // The wait for the peer runs on the worker's thread, so the
    // conversation goes on meanwhile.
    if (listening && !StartWorker(record->sessionId) && record->sending)
        StartSwitchboardPath(*record);
}

void SessionTransfers::ConnectToPeer(const SLPEnvelope& answer, TransferRecord& record)
{
    TransferNonce nonce{};
    ParseTransferNonce(answer.GetField(wxT("Nonce")), nonce);
    long port = 0;
    answer.GetField(wxT("IPv4Internal-Port")).ToLong(&port);
    std::string list;
    for (const std::string& address :
         SelectPeerAddresses(std::string(answer.GetField(wxT("IPv4Internal-Addrs")).utf8_str()), g_loopbackPeersAllowed))
        list += (list.empty() ? "" : " ") + address;
    P2PConnection* worker = CreateWorker(record, nonce);
    worker->SetPeer(list, int(port));
    if (!StartWorker(record.sessionId) && record.sending)
        StartSwitchboardPath(record);
}

void SessionTransfers::OfferToListen(const SLPMessage& answer, TransferRecord& record)
{
    record.reverseTried = true;
    const TransferNonce ownNonce = NewTransferNonce();
    P2PConnection* worker = CreateWorker(record, ownNonce);
    const int listenPort = Listen(*worker, answer);
    if (listenPort > 0) {
        auto offer = BuildSLP(kSlpInvite, kSlpTransportResponseBody, record.peer, m_host.GetAccount(), NewSLPVia(),
                              0, WireCallId(record));
        AddCopiedFields(*offer, record.sessionId);
        AddListeningFields(*offer, listenPort, ownNonce);
        SendSlp(record.peer, 0, std::move(offer));
        if (StartWorker(record.sessionId))
            return;
    } else {
        StopWorker(record.sessionId);
    }
    StartSwitchboardPath(record);
}

void SessionTransfers::OnDataMessage(const P2PMessage& packet, const wxString& sender)
{
    auto record = FindFromPeer(packet.GetSessionId(), sender);
    if (!record || record->sending || record->direct)
        return;
    if (record->state == TransferState::Accepted) {
        // The sender chose the switchboard: a direct connection still being
        // waited for must not open the file any more.
        StopWorker(record->sessionId);
        m_table.PostStarted(*record);
    }
    if (record->state != TransferState::Transferring)
        return;
    switch (m_table.WriteChunk(*record, packet)) {
    case TransferTable::ChunkResult::Error:
        FailTransfer(*record, true);
        return;
    case TransferTable::ChunkResult::More:
        m_table.ReportProgress(*record, packet.GetLength());
        return;
    case TransferTable::ChunkResult::Last:
        m_table.ReportProgress(*record, packet.GetLength());
        SendAck(packet, record->peer);
        m_table.Finish(*record);
        return;
    }
}

// ---------------------------------------------------------------------------
// Switchboard data path

void SessionTransfers::StartSwitchboardPath(TransferRecord& record)
{
    if (record.state != TransferState::Accepted)
        return;
    m_table.PostStarted(record);
    FillSendWindow(record);
}

void SessionTransfers::FillSendWindow(TransferRecord& record)
{
    while (record.chunksInFlight < kSendWindowChunks && SendNextChunk(record)) {
    }
}

bool SessionTransfers::SendNextChunk(TransferRecord& record)
{
    if (record.state != TransferState::Transferring || record.direct || record.cancelled
        || record.awaitingConfirmation)
        return false;
    std::vector<uint8_t> chunk;
    const TransferTable::ChunkResult result = m_table.ReadChunk(record, chunk);
    if (result == TransferTable::ChunkResult::Error) {
        FailTransfer(record, true);
        return false;
    }
    const uint64_t offset = record.bytesDone - chunk.size();
    ++record.chunksInFlight;
    m_host.SendP2P(MakeDataMessage(record.peer, record.sessionId, record.baseIdentifier, offset, record.totalSize,
                                   chunk.data(), uint32_t(chunk.size())));
    // More chunks go as the switchboard acknowledges these. The transfer
    // counts as done only once the switchboard took every chunk and the
    // receiver acknowledged the whole file.
    m_table.ReportProgress(record, chunk.size());
    if (result == TransferTable::ChunkResult::Last) {
        record.awaitingConfirmation = true;
        record.lastChunkSentMs = m_table.Now();
        ArmDeadlines();
        return false;
    }
    return true;
}

void SessionTransfers::OnPeerAcknowledgement(const P2PMessage& packet, const wxString& sender)
{
    auto record = FindFromPeer(packet.GetSessionId(), sender);
    if (!record || !record->sending || !record->awaitingConfirmation
        || packet.GetAckIdentifier() != record->baseIdentifier || packet.GetAckSize() != record->totalSize)
        return;
    record->peerAcknowledged = true;
    CompleteWhenConfirmed(*record);
}

void SessionTransfers::CompleteWhenConfirmed(TransferRecord& record)
{
    if (!record.lastChunkDelivered || !record.peerAcknowledged)
        return;
    record.awaitingConfirmation = false;
    m_table.Finish(record);
}

// ---------------------------------------------------------------------------
// Participants and deadlines

void SessionTransfers::OnParticipantsChanged()
{
    if (m_host.GetParticipantCount() == 1)
        return;
    // Whoever joined may have read a nonce already announced; a connection
    // not yet made is given up.
    std::vector<std::shared_ptr<TransferRecord>> negotiating;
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
    std::vector<std::shared_ptr<TransferRecord>> unanswered, unconfirmed;
    for (const auto& entry : m_table.GetRecords()) {
        const auto& record = entry.second;
        if (!record->sending && record->state == TransferState::Offered && now - record->addedMs >= kOfferLifetimeMs)
            unanswered.push_back(record);
        else if (record->awaitingConfirmation && now - record->lastChunkSentMs >= kConfirmationTimeoutMs)
            unconfirmed.push_back(record);
    }
    for (const auto& record : unanswered) {
        AnswerOffer(*record, kSlpDecline);
        m_table.Fail(*record);
    }
    for (const auto& record : unconfirmed)
        FailTransfer(*record, true);
    if (!HasDeadlines())
        m_deadlineTimer.Stop();
}

bool SessionTransfers::HasDeadlines() const
{
    for (const auto& entry : m_table.GetRecords())
        if (entry.second->awaitingConfirmation
            || (!entry.second->sending && entry.second->state == TransferState::Offered))
            return true;
    return false;
}

void SessionTransfers::ArmDeadlines()
{
    if (!m_deadlineTimer.IsRunning())
        m_deadlineTimer.Start(kDeadlineCheckMs);
}

void SessionTransfers::FailTransfer(TransferRecord& record, bool tellPeer)
{
    StopWorker(record.sessionId);
    if (tellPeer)
        SendByeOnSwitchboard(record);
    m_table.Fail(record);
}

// ---------------------------------------------------------------------------
// Messages out

void SessionTransfers::SendByeOnSwitchboard(TransferRecord& record)
{
    std::unique_ptr<SLPMessage> bye;
    if (record.storedMessage && record.storedMessage->GetSLP()) {
        bye = BuildSLPReply(record.peer, m_host.GetAccount(), *record.storedMessage->GetSLP(), kSlpBye,
                            kSlpSessionRequestBody);
    } else {
        bye = BuildSLP(kSlpBye, kSlpSessionRequestBody, record.peer, m_host.GetAccount(), NewSLPVia(), 0,
                       WireCallId(record));
        AddCopiedFields(*bye, record.sessionId);
    }
    SendSlp(record.peer, 0, std::move(bye));
}

void SessionTransfers::AnswerOffer(TransferRecord& record, const wxString& method)
{
    if (record.storedMessage)
        AnswerSessionRequest(*record.storedMessage, record.peer, method);
}

void SessionTransfers::AnswerSessionRequest(const P2PMessage& request, const wxString& peer, const wxString& method)
{
    if (request.GetSLP())
        SendSlp(peer, request.GetSessionId(),
                BuildSLPReply(peer, m_host.GetAccount(), *request.GetSLP(), method, kSlpSessionRequestBody));
}

void SessionTransfers::SendSlp(const wxString& peer, uint32_t sessionId, std::unique_ptr<SLPMessage> slp)
{
    if (slp)
        m_host.SendP2P(MakeSLPCarrier(peer, sessionId, std::move(slp)));
}

void SessionTransfers::SendAck(const P2PMessage& received, const wxString& peer)
{
    m_host.SendP2P(MakeAck(peer, received));
}

void SessionTransfers::AddListeningFields(SLPMessage& slp, int port, const TransferNonce& nonce) const
{
    const wxString kind = ConnectionKind();
    slp.AddField(wxT("Bridge"), kTcpBridge);
    slp.AddField(wxT("Listening"), wxT("true"));
    slp.AddField(wxT("Conn-Type"), kind);
    slp.AddField(wxT("TCP-Conn-Type"), kind);
    slp.AddField(wxT("IPv4Internal-Addrs"), LocalAddress());
    slp.AddField(wxT("IPv4Internal-Port"), wxString::Format("%d", port));
    // A fresh nonce per offer: only the peer that read it from this
    // message can complete the handshake.
    slp.AddField(wxT("Nonce"), FormatTransferNonce(nonce));
}

// ---------------------------------------------------------------------------
// Workers

P2PConnection* SessionTransfers::CreateWorker(TransferRecord& record, const TransferNonce& nonce)
{
    StopWorker(record.sessionId);
    DirectTransferPlan plan;
    plan.sessionId = record.sessionId;
    plan.workerTag = m_nextWorkerTag++;
    if (record.sending)
        plan.path = std::string(record.path.fn_str());
    else if (record.received)
        plan.fd = record.received->Duplicate();
    plan.totalSize = record.totalSize;
    plan.baseIdentifier = RandomId();
    plan.byeFrame = BuildDirectBye(record);
    plan.nonce = nonce;
    plan.acceptTimeoutMs = m_acceptTimeoutMs;
    Worker& worker = m_workers[record.sessionId];
    worker.tag = plan.workerTag;
    if (record.sending)
        worker.connection = std::make_unique<P2PFileSender>(std::move(plan), this);
    else
        worker.connection = std::make_unique<P2PFileReceiver>(std::move(plan), this);
    return worker.connection.get();
}

bool SessionTransfers::StartWorker(uint32_t sessionId)
{
    auto found = m_workers.find(sessionId);
    if (found == m_workers.end())
        return false;
    if (found->second.connection->StartThread())
        return true;
    m_workers.erase(found);
    return false;
}

void SessionTransfers::StopWorker(uint32_t sessionId)
{
    auto found = m_workers.find(sessionId);
    if (found == m_workers.end())
        return;
    found->second.connection->RequestStop();
    found->second.connection->Join();
    m_workers.erase(found);
}

std::vector<uint8_t> SessionTransfers::BuildDirectBye(const TransferRecord& record) const
{
    auto bye = BuildSLP(kSlpBye, kSlpSessionCloseBody, record.peer, m_host.GetAccount(), kDirectByeVia, 0,
                        WireCallId(record));
    AddCopiedFields(*bye, record.sessionId);
    auto packet = MakeSLPCarrier(record.peer, 0, std::move(bye));
    ByteBuffer framed;
    packet->SerializeFramed(framed);
    return framed.ToVector();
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
            SendByeOnSwitchboard(*record);
        m_table.Fail(*record);
        break;
    case Kind::DirectFailed:
        record->direct = false;
        if (record->sending)
            StartSwitchboardPath(*record);
        break;
    case Kind::Ended:
        break;
    }
}

// ---------------------------------------------------------------------------
// Settings and addresses

bool SessionTransfers::DirectAllowed() const
{
    return m_host.DirectTransfersEnabled() && m_host.GetParticipantCount() == 1;
}

wxString SessionTransfers::LocalAddress() const
{
    wxString local = m_host.GetLocalIP();
    return local.empty() ? GetLocalIPAddress() : local;
}

wxString SessionTransfers::ConnectionKind() const
{
    return m_host.GetClientIP() == LocalAddress() ? wxT("Direct-Connect") : wxT("IP-Restrict-NAT");
}

wxString SessionTransfers::WireCallId(const TransferRecord& record)
{
    return record.callId.StartsWith(wxT("{")) ? record.callId : wxT("{") + record.callId + wxT("}");
}
