#pragma once
// Which contacts' display pictures are fetched in the background, and
// when: one fetch at a time, at most one start every kIntervalMs (a few a
// minute), each address queued once (a newer picture replaces the older
// one in its place), at most kMaxQueued addresses (a burst of thousands of
// changes drops the rest: those pictures are fetched when a conversation
// opens or at a later sign-in), and never again a picture whose fetch
// failed, until the contact announces another one.
//
// Pure bookkeeping: times come in from the engine's clock. Owner thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>

#include <wx/string.h>

class PictureFetchQueue
{
public:
    static constexpr size_t kMaxQueued = 200;
    static constexpr size_t kMaxFailed = 4096;
    static constexpr int64_t kIntervalMs = 15 * 1000;

    // Queues the address for its picture `sha1Hex`. False (nothing queued)
    // when that picture failed before or the queue is full.
    bool Add(const wxString& address, const wxString& sha1Hex);
    void Remove(const wxString& address);
    bool IsQueued(const wxString& address) const;
    size_t GetCount() const { return m_queue.size(); }

    // The next address to fetch at `now`, taken off the queue and made
    // the running fetch; empty while one runs, before the interval since
    // the last start has passed, or when none waits.
    wxString TakeNext(int64_t now);
    // Milliseconds from `now` until TakeNext may give one; -1 when none
    // waits or one runs.
    int64_t WaitBeforeNext(int64_t now) const;
    // The running fetch ended (whatever its outcome).
    void Finished(const wxString& address);
    const wxString& GetRunning() const { return m_running; }

    void MarkFailed(const wxString& sha1Hex);
    bool HasFailed(const wxString& sha1Hex) const { return m_failed.count(sha1Hex) > 0; }

    // Forgets the queue and the running fetch (sign-out); failures are kept.
    void Clear();

private:
    struct Entry
    {
        wxString address;
        wxString sha1Hex;
    };
    std::deque<Entry> m_queue;
    std::set<wxString> m_failed;
    std::deque<wxString> m_failedOrder;
    wxString m_running;
    bool m_started = false;
    int64_t m_lastStart = 0;
};
