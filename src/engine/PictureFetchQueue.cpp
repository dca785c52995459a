/*
 * Keeps the background picture-fetch schedule. Add puts in or updates one entry per address.
 * TakeNext hands out the first entry whose wait is over, once no fetch runs and the interval since
 * the last start has passed, and Finished frees that slot. MarkFailed and MarkLost keep two
 * bounded records keyed by picture hash, each dropping its oldest key first: failed hashes make
 * Add refuse, and lost hashes push back an entry's earliest start.
 */
#include "engine/PictureFetchQueue.h"

#include <algorithm>

namespace {

// Addresses compare without regard to case, so a differently cased repeat finds the same entry.
bool SameAddress(const wxString& a, const wxString& b)
{
    return a.CmpNoCase(b) == 0;
}

} // namespace

bool PictureFetchQueue::Add(const wxString& address, const wxString& sha1Hex)
{
    if (address.empty() || HasFailed(sha1Hex))
        return false;
    // A picture never lost gets 0, so it may start as soon as the interval allows. A lost one
    // keeps its retry time even when it is queued again from elsewhere.
    const int64_t notBefore = RetryTime(sha1Hex);
    for (Entry& entry : m_queue) {
        // An address already waiting keeps its place in line; only its picture and its earliest
        // start change.
        if (SameAddress(entry.address, address)) {
            entry.sha1Hex = sha1Hex;
            entry.notBefore = notBefore;
            return true;
        }
    }
    // The cap applies only to new addresses, so updating a queued one still works when the queue
    // is full.
    if (m_queue.size() >= kMaxQueued)
        return false;
    m_queue.push_back({address, sha1Hex, notBefore});
    return true;
}

void PictureFetchQueue::Remove(const wxString& address)
{
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [&address](const Entry& entry) { return SameAddress(entry.address, address); }),
                  m_queue.end());
}

bool PictureFetchQueue::IsQueued(const wxString& address) const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [&address](const Entry& entry) { return SameAddress(entry.address, address); });
}

int64_t PictureFetchQueue::WaitBeforeNext(int64_t now) const
{
    if (m_queue.empty() || !m_running.empty())
        return -1;
    // Example: last start at 100000, one entry with notBefore 0, now 110000. Earliest becomes
    // max(0, 115000), so the wait is 5000.
    int64_t earliest = m_queue.front().notBefore;
    for (const Entry& entry : m_queue)
        earliest = std::min(earliest, entry.notBefore);
    if (m_started)
        earliest = std::max(earliest, m_lastStart + kIntervalMs);
    return std::max<int64_t>(0, earliest - now);
}

wxString PictureFetchQueue::TakeNext(int64_t now)
{
    // A zero wait means some entry's notBefore is at or before now, so the search below always
    // finds one.
    if (WaitBeforeNext(now) != 0)
        return wxString();
    // The first whose wait is over.
    auto next = std::find_if(m_queue.begin(), m_queue.end(), [now](const Entry& entry) { return entry.notBefore <= now; });
    m_running = next->address;
    m_queue.erase(next);
    m_started = true;
    m_lastStart = now;
    return m_running;
}

void PictureFetchQueue::Finished(const wxString& address)
{
    if (SameAddress(address, m_running))
        m_running.clear();
}

void PictureFetchQueue::MarkFailed(const wxString& sha1Hex)
{
    // insert's second is false for a hash already recorded, so a repeat neither grows the order
    // list nor refreshes its age.
    if (sha1Hex.empty() || !m_failed.insert(sha1Hex).second)
        return;
    m_failedOrder.push_back(sha1Hex);
    if (m_failedOrder.size() > kMaxFailed) {
        m_failed.erase(m_failedOrder.front());
        m_failedOrder.pop_front();
    }
}

bool PictureFetchQueue::MarkLost(const wxString& address, const wxString& sha1Hex, int64_t now)
{
    if (sha1Hex.empty())
        return false;
    auto found = m_lost.find(sha1Hex);
    if (found == m_lost.end()) {
        found = m_lost.emplace(sha1Hex, Loss()).first;
        m_lostOrder.push_back(sha1Hex);
        // Only the oldest key is evicted, never the one just added, so found stays valid: map
        // iterators survive erasing other keys.
        if (m_lostOrder.size() > kMaxFailed) {
            m_lost.erase(m_lostOrder.front());
            m_lostOrder.pop_front();
        }
    }
    Loss& loss = found->second;
    loss.count = std::min(loss.count + 1, 16u);
    // The first loss waits 60000 ms, then 120000, 240000 and so on; the sixth reaches 1920000,
    // which is kRetryMaxMs. Holding count at 16 keeps the shift within int64_t.
    loss.retryAt = now + std::min<int64_t>(kRetryMaxMs, kRetryFirstMs << (loss.count - 1));
    // Frees the running slot before requeueing, so the retry can be taken once its wait ends.
    Finished(address);
    return Add(address, sha1Hex);
}

int64_t PictureFetchQueue::RetryTime(const wxString& sha1Hex) const
{
    const auto found = m_lost.find(sha1Hex);
    return found == m_lost.end() ? 0 : found->second.retryAt;
}

void PictureFetchQueue::Clear()
{
    m_queue.clear();
    m_running.clear();
}

void PictureFetchQueue::ForgetFailures()
{
    m_failed.clear();
    m_failedOrder.clear();
    m_lost.clear();
    m_lostOrder.clear();
}
