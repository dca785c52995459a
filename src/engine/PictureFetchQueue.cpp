#include "engine/PictureFetchQueue.h"

#include <algorithm>

namespace {

bool SameAddress(const wxString& a, const wxString& b)
{
    return a.CmpNoCase(b) == 0;
}

} // namespace

bool PictureFetchQueue::Add(const wxString& address, const wxString& sha1Hex)
{
    if (address.empty() || HasFailed(sha1Hex))
        return false;
    for (Entry& entry : m_queue) {
        if (SameAddress(entry.address, address)) {
            entry.sha1Hex = sha1Hex;
            return true;
        }
    }
    if (m_queue.size() >= kMaxQueued)
        return false;
    m_queue.push_back({address, sha1Hex});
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
    if (!m_started)
        return 0;
    return std::max<int64_t>(0, m_lastStart + kIntervalMs - now);
}

wxString PictureFetchQueue::TakeNext(int64_t now)
{
    if (WaitBeforeNext(now) != 0)
        return wxString();
    m_running = m_queue.front().address;
    m_queue.pop_front();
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
    if (sha1Hex.empty() || !m_failed.insert(sha1Hex).second)
        return;
    m_failedOrder.push_back(sha1Hex);
    if (m_failedOrder.size() > kMaxFailed) {
        m_failed.erase(m_failedOrder.front());
        m_failedOrder.pop_front();
    }
}

void PictureFetchQueue::Clear()
{
    m_queue.clear();
    m_running.clear();
}
