#pragma once
// Which contacts' display pictures are fetched in the background, and
// when: one fetch at a time, at most one start every kIntervalMs (a few a
// minute), each address queued once (a newer picture replaces the older
// one in its place), at most kMaxQueued addresses (a burst of thousands of
// changes drops the rest: those pictures are fetched when a conversation
// opens or at a later sign-in). A picture that failed (its bytes did not
// pass the checks, or the peer refused it) is not fetched again until the
// contact announces another one or the account signs in again; a fetch
// that was lost (stalled, broken off, its conversation closed) is queued
// again, to start no sooner than a wait that doubles with each loss of
// that picture (kRetryFirstMs up to kRetryMaxMs).
//
// Pure bookkeeping: times come in from the engine's clock. Owner thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>

#include <wx/string.h>

class PictureFetchQueue
{
public:
    static constexpr size_t kMaxQueued = 200;
    static constexpr size_t kMaxFailed = 4096;
    static constexpr int64_t kIntervalMs = 15 * 1000;
    static constexpr int64_t kRetryFirstMs = 60 * 1000;
    static constexpr int64_t kRetryMaxMs = 32 * 60 * 1000;

    // Queues the address for its picture `sha1Hex` (a lost one after its
    // wait). False (nothing queued) when that picture failed before or the
    // queue is full.
    bool Add(const wxString& address, const wxString& sha1Hex);
    void Remove(const wxString& address);
    bool IsQueued(const wxString& address) const;
    size_t GetCount() const { return m_queue.size(); }

    // The next address to fetch at `now`, taken off the queue and made
    // the running fetch; empty while one runs, before the interval since
    // the last start has passed, or when none waits.
    wxString TakeNext(int64_t now);
    // Milliseconds from `now` until TakeNext may give one (the interval
    // since the last start, and the earliest wait of a lost picture); -1
    // when none waits or one runs.
    int64_t WaitBeforeNext(int64_t now) const;
    // The running fetch ended (whatever its outcome).
    void Finished(const wxString& address);
    const wxString& GetRunning() const { return m_running; }

    void MarkFailed(const wxString& sha1Hex);
    bool HasFailed(const wxString& sha1Hex) const { return m_failed.count(sha1Hex) > 0; }
    // The fetch of `sha1Hex` from `address` was lost at `now`: queued again
    // after its wait. False when the queue had no room.
    bool MarkLost(const wxString& address, const wxString& sha1Hex, int64_t now);
    // When a lost picture may be fetched again; 0 when it was not lost.
    int64_t RetryTime(const wxString& sha1Hex) const;

    // Forgets the queue and the running fetch (sign-out); failures are kept.
    void Clear();
    // Forgets failed and lost pictures (a new sign-in tries them again).
    void ForgetFailures();

private:
    struct Entry
    {
        wxString address;
        wxString sha1Hex;
        int64_t notBefore = 0;
    };
    struct Loss
    {
        unsigned count = 0;
        int64_t retryAt = 0;
    };
    std::deque<Entry> m_queue;
    std::set<wxString> m_failed;
    std::deque<wxString> m_failedOrder;
    // Bounded like the failures (kMaxFailed, the oldest go first).
    std::map<wxString, Loss> m_lost;
    std::deque<wxString> m_lostOrder;
    wxString m_running;
    bool m_started = false;
    int64_t m_lastStart = 0;
};
