/*
 * Runs one conversation on a switchboard through three states: Idle, Requested (a switchboard was
 * asked for, or a connection is being set up) and Ready (someone joined or the roster ended).
 * Outgoing messages always enter m_pending first and go out only when Ready; each sent record then
 * holds the transaction id its acknowledgement will match, and SweepPending ages, retries and
 * fails what stays unanswered. Reports from the SessionConnection's thread arrive tagged with
 * m_generation, which every stop, leave or detach bumps so stale reports are dropped. The host
 * (null after Detach) supplies the account's data and receives every MsnEvent, and P2P traffic and
 * file transfers are handed to SessionTransfers.
 */
#include "engine/MsnSession.h"

#include <chrono>

#include "engine/HistoryLog.h"
#include "engine/IncomingText.h"
#include "engine/MsnEvent.h"
#include "engine/SessionHost.h"
#include "engine/TransferSnapshot.h"
#include "messages/ControlMessage.h"
#include "messages/DatacastMessage.h"
#include "messages/InstantMessage.h"
#include "messages/P2PMessage.h"
#include "util/ByteBuffer.h"
#include "protocol/SessionConnection.h"
#include "transfer/SessionTransfers.h"
#include "transfer/TransferRecord.h"

namespace {

// Now() counts milliseconds while the timeouts are kept in seconds; this converts between them.
constexpr int64_t kMillisPerSecond = 1000;

// Only instant messages count as chat text: failure reports and history apply to them alone, never
// to typing, nudges or P2P packets.
bool IsChatText(const MsnMessage& message)
{
    return message.GetKind() == MessageKind::Instant;
}

// The cast assumes the kind; every caller checks IsChatText first.
const wxString& TextOf(const MsnMessage& message)
{
    return static_cast<const InstantMessage&>(message).GetText();
}

// Any value outside the listed cases maps to the failure event, so a view always gets some event.
wxEventType EventTypeOf(TransferEventKind kind)
{
    switch (kind) {
    case TransferEventKind::InviteSent:
        return EVT_MSN_FILE_INVITE_SENT;
    case TransferEventKind::InviteReceived:
        return EVT_MSN_FILE_INVITE_RECEIVED;
    case TransferEventKind::Started:
        return EVT_MSN_TRANSFER_STARTED;
    case TransferEventKind::Progress:
        return EVT_MSN_TRANSFER_PROGRESS;
    case TransferEventKind::Completed:
        return EVT_MSN_TRANSFER_COMPLETED;
    case TransferEventKind::Failed:
        return EVT_MSN_TRANSFER_FAILED;
    }
    return EVT_MSN_TRANSFER_FAILED;
}

TransferSnapshot::State StateOf(TransferState state)
{
    switch (state) {
    case TransferState::Offered:
        return TransferSnapshot::State::Offered;
    case TransferState::Accepted:
        return TransferSnapshot::State::Accepted;
    case TransferState::Transferring:
        return TransferSnapshot::State::Transferring;
    case TransferState::Completed:
        return TransferSnapshot::State::Completed;
    case TransferState::Failed:
        return TransferSnapshot::State::Failed;
    }
    return TransferSnapshot::State::Failed;
}

// Gives the views a copy of the record as it is now, so they never read the live record that
// SessionTransfers keeps changing. When both flags are set, declined wins over cancelled; with
// neither set, `ending` keeps its default.
std::shared_ptr<const TransferSnapshot> SnapshotOf(const TransferRecord& record)
{
    auto snapshot = std::make_shared<TransferSnapshot>();
    snapshot->id = record.GetKey();
    snapshot->direction = record.sending ? TransferSnapshot::Direction::Outgoing : TransferSnapshot::Direction::Incoming;
    snapshot->peer = record.peer;
    snapshot->fileName = record.fileName;
    snapshot->path = record.path;
    snapshot->totalSize = record.totalSize;
    snapshot->bytesDone = record.bytesDone;
    snapshot->state = StateOf(record.state);
    snapshot->via = record.direct ? TransferSnapshot::Via::Direct : TransferSnapshot::Via::Switchboard;
    if (record.declined)
        snapshot->ending = TransferSnapshot::Ending::DeclinedHere;
    else if (record.cancelled)
        snapshot->ending = TransferSnapshot::Ending::CancelledHere;
    return snapshot;
}

} // namespace

// Steady-clock milliseconds, so the intervals below are not disturbed by changes of the wall
// clock; its epoch is arbitrary, so only differences between two readings mean anything.
SessionClock DefaultSessionClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

MsnSession::MsnSession(SessionHost* host, SessionClock clock)
    : m_host(host)
    , m_clock(clock ? std::move(clock) : DefaultSessionClock())
{
    // The session is its own TransferHost: transfers send through SendP2P and report through
    // PostTransferEvent.
    m_transfers = std::make_unique<SessionTransfers>(static_cast<TransferHost&>(*this));
}

MsnSession::~MsnSession()
{
    // Transfer workers are stopped and joined before anything they report to goes.
    m_transfers.reset();
    // The transport thread must be joined before the wxEvtHandler part goes,
    // so it can never queue a call to a half-destroyed session.
    StopConnection();
    m_connection.reset();
}

// ---------------------------------------------------------------------------
// Switchboard set-up

bool MsnSession::StartSwitchboard(bool answering, const wxString& host, int port,
                                  const wxString& cookie, const wxString& sessionId)
{
    // A detached session (no host) never sets up a switchboard again.
    if (!m_host)
        return false;
    // An invitation is refused while a connected switchboard exists, so a second RNG never
    // replaces a working conversation.
    if (answering && HasLiveConnection())
        return false;

    // The old connection is stopped (bumping the generation) and destroyed before the new one
    // exists.
    StopConnection();
    m_connection.reset();

    // A grant answers our request, and an invitation supersedes it: either
    // way a later grant for that request must not replace this connection.
    m_requestTransactionId = 0;
    // An answer that arrives while Idle opens a fresh retry cycle and stamps m_requestedAt, so the
    // timed retry in SweepPending counts from now.
    if (answering && m_state == SessionState::Idle) {
        StartRequestCycle();
        m_requestedAt = Now();
    }
    // m_answeredAt starts the answer timeout that SweepPending checks through
    // IsAnsweringInvitation.
    if (answering)
        m_answeredAt = Now();
    m_state = SessionState::Requested;

    // The new connection gets the new generation; IsCurrentConnection then drops anything still
    // queued by older connections.
    ++m_generation;
    auto connection = std::make_unique<SessionConnection>(this, m_generation, answering);
    // The host's preparation comes before the address, cookie and session id are set.
    m_host->PrepareConnection(*connection);
    connection->SetHostPort(host, port);
    connection->SetCookie(cookie);
    connection->SetSessionId(sessionId);
    m_connection = std::move(connection);
    if (!m_connection->StartTransport()) {
        // No thread, so no listener event will ever follow: treat it as a
        // failed connect.
        if (!answering)
            OnConnectFailed();
        return false;
    }
    return true;
}

// Hands the connection to the caller without stopping it. Records counted as sent go back to
// kNotSent, so they are sent again on the next switchboard unless they were acknowledged first.
// With no connection it returns null and changes nothing.
std::unique_ptr<SessionConnection> MsnSession::LeaveSwitchboard()
{
    std::unique_ptr<SessionConnection> leaving = std::move(m_connection);
    if (!leaving)
        return nullptr;
    // Whatever it queued (receipts among them) is stale now.
    ++m_generation;
    for (PendingMessage& record : m_pending)
        if (record.IsSent())
            record.status = PendingMessage::kNotSent;
    m_state = SessionState::Idle;
    m_requestTransactionId = 0;
    return leaving;
}

bool MsnSession::HasLiveConnection() const
{
    return m_connection && m_connection->IsConnected();
}

// HasLiveConnection asks whether the connection is connected; this asks only whether its transport
// thread still runs, which is also true while it is connecting.
bool MsnSession::HoldsSwitchboard() const
{
    return m_connection && m_connection->IsTransportRunning();
}

// True from an invitation's start until a join or the roster end makes the session Ready.
bool MsnSession::IsAnsweringInvitation() const
{
    return HoldsSwitchboard() && m_connection->IsAnswering() && m_state == SessionState::Requested;
}

// Keeps the connection object; callers that want it gone reset m_connection themselves.
void MsnSession::StopConnection()
{
    if (!m_connection)
        return;
    m_connection->StopTransport();
    // Whatever the stopped connection queued before it ended is stale now.
    ++m_generation;
}

// ---------------------------------------------------------------------------
// Sending

std::unique_ptr<InstantMessage> MsnSession::CreateInstantMessage(const wxString& text) const
{
    // Without a host the message carries only its text; with one, the sender is the account and
    // the font and colour come from the chat style.
    auto message = std::make_unique<InstantMessage>();
    message->SetText(text);
    if (m_host) {
        message->SetSender(m_host->GetAccount());
        const ChatStyle style = m_host->GetChatStyle();
        message->SetFontName(style.fontName);
        ChatColour colour;
        colour.red = style.red;
        colour.green = style.green;
        colour.blue = style.blue;
        message->SetColour(colour);
    }
    return message;
}

void MsnSession::SendText(const wxString& text)
{
    SendMessage(CreateInstantMessage(text));
}

// Serializes an empty line in the current style to measure the header: a 200-byte header leaves
// kMaxPayloadBytes minus 200 for the text, and a header that reaches the limit leaves 0.
size_t MsnSession::MaxTextBytes() const
{
    ByteBuffer empty;
    CreateInstantMessage(wxString())->Serialize(empty);
    return empty.GetLength() < kMaxPayloadBytes ? kMaxPayloadBytes - empty.GetLength() : 0;
}

void MsnSession::SendMessage(std::unique_ptr<MsnMessage> message)
{
    if (!message || !m_host)
        return;

    PendingMessage record;
    // queuedAt starts the acknowledgement timeout that SweepPending applies.
    record.queuedAt = Now();
    record.message = std::move(message);

    ByteBuffer payload;
    record.message->Serialize(payload);
    // An oversized message is reported (when it is chat text) and never queued.
    if (payload.GetLength() > kMaxPayloadBytes) {
        ReportFailed(record);
        return;
    }

    // Reached when no switchboard is Ready and the account is not signed in, so no switchboard can
    // be asked for.
    if (m_state != SessionState::Ready && !m_host->IsSignedIn()) {
        // No switchboard can be asked for now: the line waits for the
        // sign-in under way (within a bound), or fails.
        if (!m_host->IsReconnecting() || CountUnsent() >= kMaxHeldMessages) {
            ReportFailed(record);
            if (IsChatText(*record.message))
                return;
        }
        m_pending.push_back(std::move(record));
        return;
    }

    // Ready sends at once; Idle opens a new retry cycle and asks for a switchboard; Requested
    // waits for BecomeReady to flush the queue.
    m_pending.push_back(std::move(record));
    switch (m_state) {
    case SessionState::Ready:
        SendNow(m_pending.back());
        break;
    case SessionState::Idle:
        StartRequestCycle();
        RequestSwitchboard();
        break;
    case SessionState::Requested:
        break;
    }
}

void MsnSession::SendNow(PendingMessage& record)
{
    if (!m_connection)
        return;
    // The status becomes what the connection returns; FindPending later matches acknowledgements
    // against it as a transaction id.
    record.status = m_connection->SendMessage(*record.message);
}

bool MsnSession::SendTyping()
{
    if (!m_host || m_state != SessionState::Ready || !m_connection)
        return false;
    const int64_t now = Now();
    // The first notice always goes out; later ones at most once per kTypingIntervalSeconds. With a
    // 5-second interval, after a notice at 10 000 ms one at 13 000 ms is refused and one at 15 000
    // ms is sent. Typing notices are never queued or acknowledged.
    if (m_typingSentOnce && now - m_lastTypingSent < kTypingIntervalSeconds * kMillisPerSecond)
        return false;
    auto typing = ControlMessage::CreateTyping(m_host->GetAccount());
    m_connection->SendMessage(*typing);
    m_typingSentOnce = true;
    m_lastTypingSent = now;
    return true;
}

void MsnSession::SendNudge()
{
    // Goes through the queue like a line of text, but, not being chat text, it is never reported
    // failed.
    SendMessage(DatacastMessage::CreateNudge());
}

// Re-arms both one-shot retries: the timed request retry in SweepPending and the new request after
// a failed connect.
void MsnSession::StartRequestCycle()
{
    m_retriedRequest = false;
    m_connectFailureRetried = false;
}

void MsnSession::RequestSwitchboard()
{
    m_state = SessionState::Requested;
    m_requestedAt = Now();
    // The host returns the XFR transaction id (0 when not connected); the grant is matched against
    // it, and m_requestedAt times the retry.
    m_requestTransactionId = m_host ? m_host->RequestSwitchboard() : 0;
}

void MsnSession::FlushPending()
{
    // Sends every unsent record in queue order, and only while Ready with a connection.
    if (m_state != SessionState::Ready || !m_connection)
        return;
    for (PendingMessage& record : m_pending)
        if (record.status == PendingMessage::kNotSent)
            SendNow(record);
}

bool MsnSession::HasUnsentMessages() const
{
    for (const PendingMessage& record : m_pending)
        if (record.status == PendingMessage::kNotSent)
            return true;
    return false;
}

size_t MsnSession::CountUnsent() const
{
    size_t count = 0;
    for (const PendingMessage& record : m_pending)
        if (record.status == PendingMessage::kNotSent)
            ++count;
    return count;
}

// Called when the account is signed in again; lines held meanwhile are restamped so the wait for
// the sign-in does not count against their acknowledgement timeout.
void MsnSession::ResumeAfterSignIn()
{
    if (!m_host || !HasUnsentMessages())
        return;
    // The wait for the sign-in does not count against the acknowledgement
    // time.
    const int64_t now = Now();
    for (PendingMessage& record : m_pending)
        if (record.status == PendingMessage::kNotSent)
            record.queuedAt = now;
    switch (m_state) {
    case SessionState::Ready:
        FlushPending();
        break;
    case SessionState::Idle:
        StartRequestCycle();
        RequestSwitchboard();
        break;
    case SessionState::Requested:
        break;
    }
}

// Each unsent chat line is reported failed, and every unsent record is removed; sent records stay
// to await their acknowledgements.
void MsnSession::AbandonUnsent()
{
    // Told after the walk, as in the sweep.
    std::vector<std::unique_ptr<MsnMessage>> undelivered;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->status != PendingMessage::kNotSent) {
            ++it;
            continue;
        }
        ReportFailed(*it);
        if (it->message && it->message->GetKind() == MessageKind::P2P)
            undelivered.push_back(std::move(it->message));
        it = m_pending.erase(it);
    }
    for (const auto& message : undelivered)
        if (m_transfers)
            m_transfers->OnP2PUndelivered(*message);
}

void MsnSession::ForgetSwitchboardRequest()
{
    // A request whose connection's transport already runs is kept; only a bare request waiting for
    // its grant is forgotten, so that a later grant finds no match.
    if (m_state == SessionState::Requested && !HoldsSwitchboard()) {
        m_state = SessionState::Idle;
        m_requestTransactionId = 0;
    }
}

bool MsnSession::HasUnsettledText() const
{
    // Chat lines whose status is at least kNotSent and that were not yet reported failed.
    for (const PendingMessage& record : m_pending)
        if (record.status >= PendingMessage::kNotSent && !record.reported && IsChatText(*record.message))
            return true;
    return false;
}

void MsnSession::Invite(const wxString& address)
{
    if (address.empty() || !m_host)
        return;
    // Direct invitation needs a Ready switchboard and a first participant the host sees online;
    // otherwise the address is kept and invited when the next switchboard logs in.
    if (CanInviteDirectly() && m_state == SessionState::Ready && m_connection) {
        m_connection->Invite(address);
        return;
    }
    // Called when a switchboard is next set up (one CAL per participant).
    AddParticipant(address);
    PostSessionEvent(EVT_MSN_PARTICIPANT_JOINED, address);
}

// Unlike LeaveSwitchboard and Detach, the connection object stays; clearing the transaction id
// makes a late grant for the old request find no match.
void MsnSession::CloseConnection()
{
    StopConnection();
    m_state = SessionState::Idle;
    m_requestTransactionId = 0;
}

// After this every host-dependent method returns early, IsCurrentConnection is false for every
// generation, and the transfers are gone.
std::unique_ptr<SessionConnection> MsnSession::Detach()
{
    std::unique_ptr<SessionConnection> leaving = std::move(m_connection);
    // Whatever it queued is stale now.
    ++m_generation;
    m_state = SessionState::Idle;
    m_requestTransactionId = 0;
    m_transfers.reset();
    m_host = nullptr;
    return leaving;
}

// ---------------------------------------------------------------------------
// Sweep

void MsnSession::SweepPending()
{
    const int64_t now = Now();
    // Lines waiting for the account to sign in again do not age meanwhile.
    const bool held = m_host && !m_host->IsSignedIn() && m_host->IsReconnecting();
    // Told after the walk: a failing transfer sends its goodbye, which
    // queues new records.
    std::vector<std::unique_ptr<MsnMessage>> undelivered;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // Records with a negative status are finished and only removed.
        if (it->status < 0) {
            it = m_pending.erase(it);
            continue;
        }
        if (held && it->status == PendingMessage::kNotSent) {
            ++it;
            continue;
        }
        // Whole seconds by integer division: queued at 1 000 ms and checked at 32 999 ms gives 31
        // s; a record fails only when this is strictly greater than kAcknowledgeTimeoutSeconds.
        const int64_t ageSeconds = (now - it->queuedAt) / kMillisPerSecond;
        if (ageSeconds > kAcknowledgeTimeoutSeconds) {
            ReportFailed(*it);
            if (it->message && it->message->GetKind() == MessageKind::P2P)
                undelivered.push_back(std::move(it->message));
            it = m_pending.erase(it);
            continue;
        }
        ++it;
    }
    for (const auto& message : undelivered)
        if (m_transfers)
            m_transfers->OnP2PUndelivered(*message);

    // An invitation that did not reach Ready within kAnswerTimeoutSeconds is dropped; the session
    // goes back to Idle.
    if (IsAnsweringInvitation() && now - m_answeredAt >= kAnswerTimeoutSeconds * kMillisPerSecond) {
        StopConnection();
        m_connection.reset();
        m_state = SessionState::Idle;
        // What was typed meanwhile still wants a switchboard of its own.
        if (m_host && HasUnsentMessages())
            RequestSwitchboard();
        return;
    }

    // A request that got no usable reply (no grant, an error, a switchboard
    // that never let anyone join) would leave the conversation Requested
    // until its messages expire; ask once more while there is something
    // to deliver.
    if (m_host && m_host->IsSignedIn() && m_state == SessionState::Requested && !m_retriedRequest
        && HasUnsentMessages()
        && now - m_requestedAt >= kRequestRetrySeconds * kMillisPerSecond) {
        // At most one timed retry per cycle; BecomeReady or a new cycle re-arms it.
        m_retriedRequest = true;
        StopConnection();
        m_connection.reset();
        RequestSwitchboard();
    }
}

void MsnSession::ReportFailed(PendingMessage& record)
{
    // Reported at most once per record, and only for chat text.
    if (record.reported || !record.message || !IsChatText(*record.message))
        return;
    record.reported = true;
    PostSessionEvent(EVT_MSN_MESSAGE_FAILED, TextOf(*record.message));
}

// ---------------------------------------------------------------------------
// Switchboard callbacks

bool MsnSession::IsCurrentConnection(unsigned generation) const
{
    return generation == m_generation && !IsDetached();
}

// Each remembered participant gets one CAL; the copy protects the loop from changes that Invite's
// consequences might make to the list.
void MsnSession::OnSwitchboardLoggedIn()
{
    if (!m_connection)
        return;
    // A copy: inviting must not be disturbed by a change of the list.
    const std::vector<wxString> participants = m_participants;
    for (const wxString& address : participants)
        m_connection->Invite(address);
}

void MsnSession::BecomeReady()
{
    // Clearing the transaction id keeps a late grant from replacing this switchboard; the retries
    // are re-armed, the queue is flushed, and the host is told last, after the queued lines went
    // out.
    m_state = SessionState::Ready;
    m_requestTransactionId = 0;
    StartRequestCycle();
    FlushPending();
    if (m_host)
        m_host->OnConversationReady(*this);
}

void MsnSession::OnParticipantJoined(const wxString& address)
{
    AddParticipant(address);
    PostSessionEvent(EVT_MSN_PARTICIPANT_JOINED, address);
    BecomeReady();
}

// A non-empty address only fills the roster; an empty one ends it and makes the answered session
// Ready.
void MsnSession::OnRosterEntry(const wxString& address)
{
    if (!address.empty()) {
        AddParticipant(address);
        return;
    }
    PostSessionEvent(EVT_MSN_SESSION_READY, wxString());
    // Lines typed while the invitation was being answered go out now rather
    // than wait for a join that may never come.
    BecomeReady();
}

void MsnSession::OnParticipantLeft(const wxString& address)
{
    // Unknown addresses are ignored. When the last partner leaves, they are kept as participant
    // and the session goes Idle, so the next line calls them on a new switchboard.
    if (!HasParticipant(address))
        return;
    if (m_participants.size() <= 1) {
        // The partner stays: the next line calls them on a new switchboard.
        StopConnection();
        m_state = SessionState::Idle;
        return;
    }
    RemoveParticipant(address);
    PostSessionEvent(EVT_MSN_PARTICIPANT_LEFT, address);
}

void MsnSession::OnInstantMessage(const InstantMessage& message)
{
    // The point size comes from the own chat style; every other style value comes from the
    // message.
    auto incoming = std::make_shared<IncomingText>();
    incoming->session = weak_from_this().lock();
    incoming->sender = message.GetSender();
    incoming->text = message.GetText();
    if (m_host)
        incoming->style.pointSize = m_host->GetChatStyle().pointSize;
    incoming->style.fontName = message.GetFontName();
    incoming->style.bold = message.IsBold();
    incoming->style.italic = message.IsItalic();
    incoming->style.underline = message.IsUnderline();
    incoming->style.red = message.GetColour().red;
    incoming->style.green = message.GetColour().green;
    incoming->style.blue = message.GetColour().blue;

    if (m_host && m_host->KeepHistory())
        LogMessage(message);

    if (!m_host)
        return;
    m_quiet = false;
    MsnEvent event(EVT_MSN_MESSAGE_RECEIVED);
    event.SetSession(incoming->session);
    event.SetText(incoming);
    m_host->PostEvent(event);
}

void MsnSession::OnControlMessage(const ControlMessage& message)
{
    // Every control message is reported as typing, with the sender as the string and no session
    // attached; m_quiet is left as it is.
    if (!m_host)
        return;
    MsnEvent event(EVT_MSN_TYPING);
    event.SetString(message.GetSender());
    m_host->PostEvent(event);
}

void MsnSession::OnNudge(const wxString& sender)
{
    if (!m_host)
        return;
    const int64_t now = Now();
    // Nudges are reported at most once per kNudgeIntervalSeconds; extra ones in between are
    // dropped silently.
    if (m_nudgeReported && now - m_lastNudgeReported < kNudgeIntervalSeconds * kMillisPerSecond)
        return;
    m_nudgeReported = true;
    m_lastNudgeReported = now;
    PostSessionEvent(EVT_MSN_NUDGE_RECEIVED, sender);
}

void MsnSession::OnP2PMessage(const MsnMessage& message)
{
    if (m_transfers)
        m_transfers->OnP2PMessage(message);
}

PendingMessage* MsnSession::FindPending(int transactionId)
{
    // A sent record's status is its transaction id; non-positive ids match nothing.
    if (transactionId <= 0)
        return nullptr;
    for (PendingMessage& record : m_pending)
        if (record.status == transactionId)
            return &record;
    return nullptr;
}

void MsnSession::OnAck(int transactionId)
{
    PendingMessage* record = FindPending(transactionId);
    if (!record)
        return;
    record->status = PendingMessage::kAcknowledged;
    const MsnMessage& message = *record->message;
    // Own chat lines are written to history only when acknowledged, so a line sent again after
    // LeaveSwitchboard is logged once.
    if (IsChatText(message)) {
        if (m_host && m_host->KeepHistory())
            LogMessage(message);
    } else if (message.GetKind() == MessageKind::P2P && m_transfers) {
        m_transfers->OnP2PAcknowledged(message);
    }
}

void MsnSession::OnNak(int transactionId)
{
    PendingMessage* record = FindPending(transactionId);
    if (!record)
        return;
    // A refused record stays until the sweep removes it; chat text is reported and a P2P packet is
    // handed back to the transfers as undelivered.
    record->status = PendingMessage::kRefused;
    ReportFailed(*record);
    if (record->message && record->message->GetKind() == MessageKind::P2P && m_transfers)
        m_transfers->OnP2PUndelivered(*record->message);
}

void MsnSession::OnConnectionLost()
{
    // The thread has ended (or is ending); joining it makes IsConnected
    // false, so a later invitation is answered.
    StopConnection();
    // Idle without clearing the queue: the next line or ResumeAfterSignIn asks for a new
    // switchboard.
    m_state = SessionState::Idle;
}

void MsnSession::OnConnectFailed()
{
    // One new request per cycle: a switchboard that cannot be reached at
    // all would otherwise be asked for in a tight loop. Messages still
    // unsent then get the timed retry and, failing that, their report.
    if (m_connectFailureRetried || !m_host)
        return;
    m_connectFailureRetried = true;
    RequestSwitchboard();
}

// ---------------------------------------------------------------------------
// History

void MsnSession::LogMessage(const MsnMessage& message)
{
    if (!m_host || !IsChatText(message))
        return;
    // The file is named after the first participant at the moment of the first write.
    if (!m_historyOpened) {
        // Opened once: a failure is not retried while the session lives.
        m_historyOpened = true;
        m_history = std::make_unique<HistoryLog>();
        m_history->Open(m_host->GetHistoryFolder(), FirstParticipant());
    }
    if (m_history && m_history->IsOpen())
        m_history->Write(m_host->GetContactLabel(message.GetSender()), TextOf(message), false);
}

// ---------------------------------------------------------------------------
// Participants and queries

wxString MsnSession::FirstParticipant() const
{
    return m_participants.empty() ? wxString() : m_participants.front();
}

bool MsnSession::HasParticipant(const wxString& address) const
{
    for (const wxString& participant : m_participants)
        if (participant == address)
            return true;
    return false;
}

bool MsnSession::IsSingleWith(const wxString& address) const
{
    // Exact, case-sensitive comparison with the only participant.
    return m_participants.size() == 1 && m_participants.front() == address;
}

wxString MsnSession::ParticipantNames() const
{
    // Labels joined with ", ", e.g. two participants give "label1, label2"; without a host the
    // addresses are used.
    wxString names;
    for (const wxString& participant : m_participants) {
        if (!names.empty())
            names += ", ";
        names += m_host ? m_host->GetContactLabel(participant) : participant;
    }
    return names;
}

bool MsnSession::CanInviteDirectly() const
{
    // Only the first participant's status decides; an empty status or "OFF" means no direct
    // invitation.
    if (!m_host || !m_host->IsSignedIn() || m_participants.empty())
        return false;
    const wxString status = m_host->GetContactStatus(m_participants.front());
    return !status.empty() && status != "OFF";
}

void MsnSession::AddParticipant(const wxString& address)
{
    // Empty and duplicate addresses are ignored, so the transfers are told only of real changes.
    if (address.empty() || HasParticipant(address))
        return;
    m_participants.push_back(address);
    if (m_transfers)
        m_transfers->OnParticipantsChanged();
}

void MsnSession::RemoveParticipant(const wxString& address)
{
    for (auto it = m_participants.begin(); it != m_participants.end(); ++it) {
        if (*it == address) {
            m_participants.erase(it);
            return;
        }
    }
}

void MsnSession::PostSessionEvent(const wxEventType& type, const wxString& text)
{
    if (!m_host)
        return;
    // While m_quiet is set, join, leave and ready events are suppressed; any other event clears it
    // and is posted.
    const bool aboutSwitchboard =
        type == EVT_MSN_PARTICIPANT_JOINED || type == EVT_MSN_PARTICIPANT_LEFT || type == EVT_MSN_SESSION_READY;
    if (m_quiet && aboutSwitchboard)
        return;
    if (!aboutSwitchboard)
        m_quiet = false;
    MsnEvent event(type);
    event.SetSession(weak_from_this().lock());
    event.SetString(text);
    m_host->PostEvent(event);
}

// ---------------------------------------------------------------------------
// File transfers

std::shared_ptr<const TransferSnapshot> MsnSession::SendFile(const wxString& path)
{
    // Null when detached or when the transfers refuse the file; otherwise a snapshot taken right
    // after the offer.
    if (!m_transfers)
        return nullptr;
    const auto record = m_transfers->SendFile(path);
    return record ? SnapshotOf(*record) : nullptr;
}

bool MsnSession::AcceptTransfer(const wxString& id, const wxString& path)
{
    // Find may return null for an unknown id; AcceptTransfer is handed whatever it found.
    return m_transfers && m_transfers->AcceptTransfer(m_transfers->Find(id), path);
}

// Returns whether the id was known; the outcome arrives later as a transfer event.
bool MsnSession::DeclineTransfer(const wxString& id)
{
    const auto record = m_transfers ? m_transfers->Find(id) : nullptr;
    if (record)
        m_transfers->DeclineTransfer(record);
    return record != nullptr;
}

bool MsnSession::CancelTransfer(const wxString& id)
{
    const auto record = m_transfers ? m_transfers->Find(id) : nullptr;
    if (record)
        m_transfers->CancelTransfer(record);
    return record != nullptr;
}

std::shared_ptr<const TransferSnapshot> MsnSession::FindTransfer(const wxString& id) const
{
    const auto record = m_transfers ? m_transfers->Find(id) : nullptr;
    return record ? SnapshotOf(*record) : nullptr;
}

size_t MsnSession::CountPendingOffers() const
{
    return m_transfers ? m_transfers->CountPendingOffers() : 0;
}

// Changes the defaults kept by SessionTransfers, which are shared and not this session's own.
void MsnSession::SetDirectListenPorts(int first, int last)
{
    SessionTransfers::SetDefaultListenPorts(first, last);
}

void MsnSession::SetLoopbackPeersAllowed(bool allowed)
{
    SessionTransfers::SetLoopbackPeersAllowed(allowed);
}

// ---------------------------------------------------------------------------
// TransferHost

wxString MsnSession::GetAccount() const
{
    return m_host ? m_host->GetAccount() : wxString();
}

size_t MsnSession::CountAccountPendingOffers() const
{
    return m_host ? m_host->CountPendingOffers() : 0;
}

void MsnSession::SendP2P(std::unique_ptr<P2PMessage> packet)
{
    SendMessage(std::move(packet));
}

void MsnSession::PostTransferEvent(const TransferEvent& report)
{
    if (!m_host)
        return;
    // Any transfer report ends m_quiet.
    m_quiet = false;
    MsnEvent event(EventTypeOf(report.kind));
    event.SetString(report.record->GetKey());
    event.SetTransfer(SnapshotOf(*report.record));
    event.SetBytes(report.bytes);
    event.SetRate(report.rate);
    event.SetSession(weak_from_this().lock());
    m_host->PostEvent(event);
}

wxString MsnSession::GetReceivedFilesFolder() const
{
    return m_host ? m_host->GetReceivedFilesFolder() : wxString();
}

wxString MsnSession::GetClientIP() const
{
    return m_host ? m_host->GetClientIP() : wxString();
}

wxString MsnSession::GetLocalIP() const
{
    return m_host ? m_host->GetLocalIP() : wxString();
}

bool MsnSession::DirectTransfersEnabled() const
{
    return m_host && m_host->DirectTransfersEnabled();
}

bool MsnSession::GetOwnPicture(MsnObject& object, wxString& path) const
{
    return m_host && m_host->GetOwnPicture(object, path);
}

void MsnSession::OnPictureFetched(const wxString& peer, const MsnObject& object, PictureFetchEnd end,
                                  const std::vector<uint8_t>& data)
{
    if (m_host)
        m_host->OnPictureFetched(*this, peer, object, end, data);
}

bool MsnSession::FetchPicture(const MsnObject& object)
{
    // False when detached, without transfers, or when the transfers start no fetch.
    return m_host && m_transfers && m_transfers->FetchPicture(object) != nullptr;
}

size_t MsnSession::CountPictureFetches() const
{
    return m_transfers ? m_transfers->CountPictureFetches() : 0;
}
