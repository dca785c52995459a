#pragma once
// What the tray icon asks of the window that owns it: to be shown again,
// and to end the program. The main window implements it.
//
// Thread: GUI.
class TrayOwner
{
public:
    virtual ~TrayOwner() = default;

    // Shows, restores and raises the window.
    virtual void ShowFromTray() = 0;
    virtual void QuitFromTray() = 0;
};
