#pragma once
// Time for the engine's delayed work (coalesced cache writes, reconnect
// attempts): a monotonic clock and one-shot calls on the owner thread.
// The engine uses the system clock unless a test gives it one it drives by
// hand, so nothing in a unit test waits for real seconds.
//
// Thread: owner thread only.
#include <cstdint>
#include <functional>
#include <memory>

class wxEvtHandler;

// A pending call; destroying it cancels the call.
class ScheduledCall
{
public:
    virtual ~ScheduledCall() = default;
};

class EngineClock
{
public:
    virtual ~EngineClock() = default;
    // Milliseconds on a clock that never goes back.
    virtual int64_t NowMilliseconds() const = 0;
    // Runs `task` once on the owner thread after `delayMilliseconds` (0:
    // after what is already queued there), unless the returned handle is
    // destroyed first. The task may destroy its own handle.
    virtual std::unique_ptr<ScheduledCall> CallLater(int delayMilliseconds, std::function<void()> task) = 0;
};

// The real clock: toolkit timers, with the calls queued on `owner` (which
// must outlive every handle).
std::unique_ptr<EngineClock> MakeSystemClock(wxEvtHandler& owner);
