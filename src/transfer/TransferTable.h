#pragma once
// The transfers of one conversation, keyed by P2P session id, with the
// bookkeeping every data path shares: progress events (at most one a
// second), and the end of a transfer (completed or failed event, record
// out of the table; a received file moved into place when whole,
// otherwise its temporary file removed).
//
// Thread: owner thread only (no lock: nothing else touches it; workers
// report through SessionTransfers' queued calls).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "transfer/TransferHost.h"
#include "transfer/TransferRecord.h"

class TransferTable
{
public:
    // Milliseconds on a monotonic scale; only differences matter.
    using Clock = std::function<int64_t()>;
    using Records = std::map<uint32_t, std::shared_ptr<TransferRecord>>;

    static constexpr int64_t kProgressIntervalMs = 1000;

    explicit TransferTable(TransferHost& host, Clock clock = Clock());

    // Inserts or replaces; starts the record's progress clock and notes
    // when it was added.
    void Add(const std::shared_ptr<TransferRecord>& record);
    int64_t Now() const { return m_clock(); }
    size_t Remove(uint32_t sessionId);
    std::shared_ptr<TransferRecord> Find(uint32_t sessionId) const;
    // By the decimal key; null for text that is not one.
    std::shared_ptr<TransferRecord> Find(const wxString& key) const;
    // Session id of the first record (in key order) whose call id equals
    // `callId` exactly; 0 when none.
    uint32_t FindSessionIdByCallId(const wxString& callId) const;
    // A random session id no record uses.
    uint32_t NewSessionId() const;
    const Records& GetRecords() const { return m_records; }

    // Counts `bytes` more (the record's last progress is now) and posts a
    // progress event when the last one is at least kProgressIntervalMs old.
    void ReportProgress(TransferRecord& record, uint64_t bytes);
    // Marks the record transferring and posts the started event.
    void PostStarted(TransferRecord& record);
    // Ends the transfer: completed when it was transferring, every byte
    // moved, nothing waits for confirmation and a received file could be
    // moved into place; otherwise failed (a received file's temporary file
    // is removed). Posts the matching event and takes the record out of
    // the table.
    void Finish(TransferRecord& record);
    // Ends the transfer as failed whatever its byte count: failed event,
    // temporary received file removed, out of the table.
    void Fail(TransferRecord& record);
    // Ends the transfer silently (the conversation goes): failed, temporary
    // received file removed, out of the table, no event (a picture fetch
    // still reports its end to the host, as lost).
    void Discard(TransferRecord& record);

    // Reports `kind` for the record to the host; bytes and rate are the
    // progress figures.
    void PostRecordEvent(TransferEventKind kind, TransferRecord& record, int64_t bytes = 0, int64_t rate = 0);

private:
    void Close(TransferRecord& record, bool failed);

    TransferHost& m_host;
    Clock m_clock;
    Records m_records;
};
