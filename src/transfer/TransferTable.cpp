/*
 * Keeps one conversation's transfers in a map by session id. Every end of a transfer goes through
 * Finish, Fail or Discard: each closes the record, reports it (or not) through PostRecordEvent,
 * then erases it. ReportProgress throttles progress events on the injected clock. PostRecordEvent
 * sends file transfers to the host as TransferEvents and picture fetches only as their end through
 * OnPictureFetched.
 */
#include "transfer/TransferTable.h"

#include <chrono>

#include <wx/filename.h>

#include "transfer/ReceivedFile.h"
#include "transfer/TransferHost.h"
#include "util/Random.h"

namespace {

// A steady clock does not jump with the wall clock, so elapsed times never run backwards.
int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// A null clock falls back to SteadyMilliseconds.
TransferTable::TransferTable(TransferHost& host, Clock clock)
    : m_host(host), m_clock(clock ? std::move(clock) : Clock(SteadyMilliseconds))
{
}

void TransferTable::Add(const std::shared_ptr<TransferRecord>& record)
{
    record->lastReportMs = m_clock();
    record->addedMs = record->lastReportMs;
    record->lastProgressMs = record->lastReportMs;
    record->bytesSinceReport = 0;
    // An existing record with the same session id is replaced, not kept.
    m_records[record->sessionId] = record;
}

size_t TransferTable::Remove(uint32_t sessionId)
{
    return m_records.erase(sessionId);
}

std::shared_ptr<TransferRecord> TransferTable::Find(uint32_t sessionId) const
{
    auto found = m_records.find(sessionId);
    return found == m_records.end() ? nullptr : found->second;
}

std::shared_ptr<TransferRecord> TransferTable::Find(const wxString& key) const
{
    unsigned long value = 0;
    // Empty text, text that is not a number, or a value wider than 32 bits gives null; e.g.
    // "4294967296" is refused rather than wrapping to 0.
    if (key.empty() || !key.ToULong(&value) || value > 0xFFFFFFFFul)
        return nullptr;
    return Find(uint32_t(value));
}

uint32_t TransferTable::FindSessionIdByCallId(const wxString& callId) const
{
    for (const auto& entry : m_records)
        if (entry.second->callId == callId)
            return entry.first;
    return 0;
}

uint32_t TransferTable::NewSessionId() const
{
    // Wider than the classic 15-bit ids, and checked against the table, so
    // two offers never share a key.
    for (;;) {
        // The lower bound keeps 0, FindSessionIdByCallId's "none", out of the ids asked for. An id
        // already in the table is drawn again.
        const uint32_t id = RandomInRange(1, 0x7FFFFFFF);
        if (!m_records.count(id))
            return id;
    }
}

void TransferTable::ReportProgress(TransferRecord& record, uint64_t bytes)
{
    record.bytesSinceReport += bytes;
    const int64_t now = m_clock();
    record.lastProgressMs = now;
    const int64_t elapsed = now - record.lastReportMs;
    if (elapsed < kProgressIntervalMs)
        return;
    // Here elapsed is at least kProgressIntervalMs, so never zero; e.g. 300000 bytes over 1500 ms
    // gives 200000 bytes per second.
    record.lastRate = record.bytesSinceReport * 1000 / uint64_t(elapsed);
    PostRecordEvent(TransferEventKind::Progress, record, int64_t(record.bytesSinceReport), int64_t(record.lastRate));
    record.bytesSinceReport = 0;
    record.lastReportMs = now;
}

void TransferTable::PostStarted(TransferRecord& record)
{
    record.state = TransferState::Transferring;
    PostRecordEvent(TransferEventKind::Started, record);
}

void TransferTable::Finish(TransferRecord& record)
{
    // A record that has already ended is left alone, so a second end posts no second event.
    if (record.IsFinished())
        return;
    bool completed = record.state == TransferState::Transferring && record.bytesDone == record.totalSize
        && !record.awaitingConfirmation;
    // Only a received file has something to commit; a sent file or a picture is complete on the
    // byte count alone.
    if (completed && !record.sending && !record.picture) {
        completed = record.received && record.received->Commit();
        if (completed)
            record.path = record.received->GetPath();
    }
    Close(record, !completed);
    PostRecordEvent(completed ? TransferEventKind::Completed : TransferEventKind::Failed, record);
    // Erasing may drop the table's share of the record, so it comes after every use of `record`.
    Remove(record.sessionId);
}

void TransferTable::Fail(TransferRecord& record)
{
    if (record.IsFinished())
        return;
    Close(record, true);
    PostRecordEvent(TransferEventKind::Failed, record);
    Remove(record.sessionId);
}

void TransferTable::Discard(TransferRecord& record)
{
    if (record.IsFinished())
        return;
    Close(record, true);
    // A picture fetch still tells its end: it was lost, not refused.
    if (record.picture)
        PostRecordEvent(TransferEventKind::Failed, record);
    Remove(record.sessionId);
}

void TransferTable::Close(TransferRecord& record, bool failed)
{
    record.file.Close();
    record.state = failed ? TransferState::Failed : TransferState::Completed;
    // Removes the temporary file of a transfer that did not complete; a
    // committed one is already in place.
    record.received.reset();
}

void TransferTable::PostRecordEvent(TransferEventKind kind, TransferRecord& record, int64_t bytes, int64_t rate)
{
    // A served picture (sending) reports nothing. A fetch is refused when pictureRefused is set
    // and lost otherwise.
    if (record.picture) {
        // Pictures are no file transfers: only the end of a fetch is told.
        if (kind == TransferEventKind::Completed && !record.sending)
            m_host.OnPictureFetched(record.peer, record.pictureObject, PictureFetchEnd::Completed, record.pictureData);
        else if (kind == TransferEventKind::Failed && !record.sending)
            m_host.OnPictureFetched(record.peer, record.pictureObject,
                                    record.pictureRefused ? PictureFetchEnd::Refused : PictureFetchEnd::Lost, {});
        return;
    }
    TransferEvent event;
    event.kind = kind;
    // The record must already be owned by a std::shared_ptr, or shared_from_this fails.
    event.record = record.shared_from_this();
    event.bytes = bytes;
    event.rate = rate;
    m_host.PostTransferEvent(event);
}
