#pragma once
// What a conversation tab asks of the window that holds it when a contact
// nudges: a shake. The window decides whether and how it shakes (the main
// window: WindowShakePresenter), so many conversations nudging at once
// still shake it once, and it ends where it stood.
//
// Thread: GUI.
class WindowShaker
{
public:
    virtual ~WindowShaker() = default;
    virtual void ShakeWindow() = 0;
};
