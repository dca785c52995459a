#pragma once
// The tray icon: brings the hidden main window back and ends the program.
// Created by the main frame only where the desktop shows tray icons.
//
// Thread: GUI.
#include <wx/taskbar.h>

class MainFrame;

class TaskBarIcon : public wxTaskBarIcon
{
public:
    explicit TaskBarIcon(MainFrame& frame);

    // Picture for the current sign-in state, then the window shown,
    // restored and raised.
    void ShowMainWindow();

protected:
    // "Open Wrenlix" and "Exit", built each time it is opened.
    wxMenu* CreatePopupMenu() override;

private:
    MainFrame& m_frame;
};
