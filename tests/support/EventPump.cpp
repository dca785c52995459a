#include "support/EventPump.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>

namespace testsupport {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        wxMilliSleep(2);
    }
}

void PumpFor(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

} // namespace testsupport
