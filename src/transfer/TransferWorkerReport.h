#pragma once
// What a direct-transfer worker tells the table that owns it.
#include <cstdint>

struct TransferWorkerReport
{
    enum class Kind
    {
        // The authenticated connection is up; data follows on it.
        Connected,
        // Data moved; bytesDone is the running total.
        Progress,
        // Every byte arrived (receiver: written and closed; sender: the peer
        // acknowledged the last packet).
        Completed,
        // The transfer ended early; see reason.
        Failed,
        // No connection could be made (or it broke before any data moved):
        // the switchboard carries the data instead.
        DirectFailed,
        // The thread body is about to return; always the last report.
        Ended,
    };
    enum class Reason
    {
        None,
        Cancelled,     // this side asked the worker to stop
        PeerClosed,    // the peer sent BYE before the end
        FileError,     // the file could not be opened, read or written
        ConnectionLost,
        BadData,       // the peer sent packets that do not fit the transfer
    };

    uint32_t sessionId = 0;
    // Tells this worker's reports from those of an earlier worker of the
    // same transfer.
    uint64_t workerTag = 0;
    Kind kind = Kind::Progress;
    Reason reason = Reason::None;
    uint64_t bytesDone = 0;
};

// Receives a worker's reports. Called on the worker's own thread, so an
// implementation hands them to its owner thread (e.g. with CallAfter).
class TransferWorkerSink
{
public:
    virtual ~TransferWorkerSink() = default;
    virtual void OnWorkerReport(const TransferWorkerReport& report) = 0;
};
