/*
 * Polls a caller's condition every 2 ms until a steady-clock deadline. PumpUntil and PumpFor run
 * wxTheApp's queued events before each check; WaitWithoutPumping does not.
 */
#include "support/EventPump.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>

namespace testsupport {

namespace {

bool Wait(const std::function<bool()>& done, int timeoutMs, bool pump)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (pump && wxTheApp)
            wxTheApp->ProcessPendingEvents();
        // Checked after pumping and before the deadline test, so a timeout of 0 still pumps once
        // and checks once.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        wxMilliSleep(2);
    }
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    return Wait(done, timeoutMs, true);
}

bool HaveQueuedCalls()
{
    return wxTheApp && wxTheApp->HasPendingEvents();
}

bool WaitWithoutPumping(const std::function<bool()>& done, int timeoutMs)
{
    return Wait(done, timeoutMs, false);
}

void PumpFor(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

} // namespace testsupport
