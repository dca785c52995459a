#pragma once
// Runs the owner thread's queued calls (wxTheApp's pending events) until a
// condition holds or the deadline passes. Tests use it in place of a GUI
// main loop; it is the only place tests wait, and it never asserts on time.
#include <functional>

namespace testsupport {

// Returns true once done() holds; false after timeoutMs without it.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Processes whatever is queued now, for about the given time.
void PumpFor(int milliseconds);

// True while calls queued for the owner thread wait to be run.
bool HaveQueuedCalls();

// Waits, running nothing queued, until done() holds (another thread's
// step, such as a reader queuing a packet's call); false after timeoutMs.
bool WaitWithoutPumping(const std::function<bool()>& done, int timeoutMs = 10000);

} // namespace testsupport
