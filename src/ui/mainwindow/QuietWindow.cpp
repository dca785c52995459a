#include "ui/mainwindow/QuietWindow.h"

#include <wx/toplevel.h>

void ShowWithoutFocus(wxTopLevelWindow& window)
{
    // Under GTK this maps the window with focus-on-map off (user time 0), so
    // the window manager neither focuses nor raises it above the window
    // the user works in.
    if (!window.IsShown())
        window.ShowWithoutActivating();
}
