#pragma once
// wxWidgets keeps the logging state of secondary threads in a list whose lock
// it creates on first use, inside whichever thread logs first. When two of our
// threads start at the same moment, one can use that lock while the other is
// still publishing it. Creating it once, on a short-lived thread that is
// joined before any of our threads starts, hands it over safely.
//
// Call before starting a wxThread; cheap after the first call. Any thread.
void PrepareToolkitForThreads();
