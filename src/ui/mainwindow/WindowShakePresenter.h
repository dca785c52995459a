#pragma once
// The shaking of the main window when contacts nudge the user. Every
// conversation of every page asks the one window; the window shakes one
// shake at a time, at most one in five seconds whoever nudged, and always
// ends where it stood before the shake began (a request during a shake is
// dropped, never started again from a displaced place). The main window
// implements the view: it tells its place, moves and runs the step timer.
//
// Thread: GUI.
#include "ui/conversations/ConversationPresenter.h"

#include <cstddef>
#include <cstdint>

// The window's top-left corner on the screen.
struct WindowPlace
{
    int x = 0;
    int y = 0;
    bool operator==(const WindowPlace& other) const { return x == other.x && y == other.y; }
};

class WindowShakeView
{
public:
    virtual ~WindowShakeView() = default;
    // Shown, neither minimised nor maximised nor full-screen.
    virtual bool CanMoveWindow() const = 0;
    virtual WindowPlace GetWindowPlace() const = 0;
    virtual void MoveWindowTo(const WindowPlace& place) = 0;
    // Calls OnShakeStep every `stepMillis` until StopShakeSteps.
    virtual void StartShakeSteps(int stepMillis) = 0;
    virtual void StopShakeSteps() = 0;
};

class WindowShakePresenter
{
public:
    explicit WindowShakePresenter(WindowShakeView& view) : m_view(view), m_clock(SteadyMillisClock()) {}

    // A nudge arrived: the window shakes unless it is shaking, shook less
    // than five seconds ago or cannot move. Returns whether it started.
    bool RequestShake();
    void OnShakeStep();
    // The window goes (or the program ends): a running shake stops and the
    // window is put back at once.
    void StopShake();
    bool IsShaking() const { return m_shaking; }

    // The clock the five seconds are counted on.
    void SetClock(ConversationClock clock) { m_clock = std::move(clock); }

    // A shake: the window's offsets from its place, one step each
    // kStepMillis; the last one puts it back.
    static constexpr int kOffsets[] = {10, -10, 8, -8, 6, -6, 3, -3, 0};
    static constexpr int kStepMillis = 40;

private:
    void Finish();

    WindowShakeView& m_view;
    ConversationClock m_clock;
    bool m_shaking = false;
    bool m_shaken = false;
    int64_t m_lastStart = 0;
    size_t m_step = 0;
    WindowPlace m_origin;
};
