#pragma once
// The tray icon: brings the hidden main window back and ends the program,
// through the TrayOwner that created it (the main window, only where the
// desktop shows tray icons).
//
// Thread: GUI.
#include <wx/taskbar.h>

class TrayOwner;

class TaskBarIcon : public wxTaskBarIcon
{
public:
    explicit TaskBarIcon(TrayOwner& owner);

    // Picture for the current sign-in state, then the window shown,
    // restored and raised.
    void ShowMainWindow();

    // "Open Wrenlix", "My Status" (the owner's current status checked) and
    // "Exit", built each time it is opened; the caller owns it.
    wxMenu* CreatePopupMenu() override;

private:
    TrayOwner& m_owner;
};
