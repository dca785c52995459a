#include "engine/EngineClock.h"

#include <chrono>

#include <wx/event.h>
#include <wx/timer.h>

namespace {

// The task runs from a call queued on the owner, never inside the timer's
// own notification, so it may destroy the handle (and the timer) freely.
// `alive` tells a queued call whether its handle still exists.
class TimerCall : public ScheduledCall, private wxTimer
{
public:
    TimerCall(wxEvtHandler& owner, int delay, std::function<void()> task)
        : m_owner(owner), m_task(std::make_shared<std::function<void()>>(std::move(task))),
          m_alive(std::make_shared<bool>(true))
    {
        if (delay <= 0)
            Queue();
        else
            StartOnce(delay);
    }
    ~TimerCall() override
    {
        *m_alive = false;
        Stop();
    }

private:
    void Notify() override { Queue(); }

    void Queue()
    {
        m_owner.CallAfter([task = m_task, alive = m_alive] {
            if (*alive) {
                *alive = false; // once only
                (*task)();
            }
        });
    }

    wxEvtHandler& m_owner;
    std::shared_ptr<std::function<void()>> m_task;
    std::shared_ptr<bool> m_alive;
};

class SystemClock : public EngineClock
{
public:
    explicit SystemClock(wxEvtHandler& owner) : m_owner(owner) {}

    int64_t NowMilliseconds() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    std::unique_ptr<ScheduledCall> CallLater(int delay, std::function<void()> task) override
    {
        return std::make_unique<TimerCall>(m_owner, delay, std::move(task));
    }

private:
    wxEvtHandler& m_owner;
};

} // namespace

std::unique_ptr<EngineClock> MakeSystemClock(wxEvtHandler& owner)
{
    return std::make_unique<SystemClock>(owner);
}
