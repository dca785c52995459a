#pragma once
// A warning the user must see, reachable from code that has no window of
// its own (transports, transfer workers). It goes through the toolkit's log
// at warning level: the desktop program's log target shows a message box,
// the command-line client's prints to standard error.
//
// Thread: any. The toolkit's log collects messages from other threads and
// shows them on the main thread.
#include <wx/string.h>

void ReportWarning(const wxString& text);
