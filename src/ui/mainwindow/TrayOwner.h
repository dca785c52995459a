#pragma once
// What the tray icon asks of the window that owns it: to be shown again,
// to end the program, and the status of the account in front. The main window implements it.
//
// Thread: GUI.
class TrayOwner
{
public:
    virtual ~TrayOwner() = default;

    // Shows, restores and raises the window.
    virtual void ShowFromTray() = 0;
    virtual void QuitFromTray() = 0;
    // The status table index of the account in front; -1 when it is not
    // signed in.
    virtual int OwnStatusIndex() const = 0;
    virtual void ChooseStatus(int index) = 0;
};
