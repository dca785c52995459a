#include "util/ToolkitThreads.h"

#include <wx/log.h>

#include <mutex>
#include <thread>

void PrepareToolkitForThreads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Asking whether logging is enabled from a thread other than the main
        // one creates that thread's logging state, and with it the shared lock.
        std::thread primer([] { (void)wxLog::IsEnabled(); });
        primer.join();
    });
}
