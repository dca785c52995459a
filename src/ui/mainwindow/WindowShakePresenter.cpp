/*
 * Runs a shake as a timer-driven walk through kOffsets, each step measured from the place saved at
 * the start; the last step and StopShake both end the timer through Finish, and m_shaking guards
 * late ticks.
 */
#include "ui/mainwindow/WindowShakePresenter.h"

#include "ui/conversations/ConversationLogic.h"

#include <iterator>

bool WindowShakePresenter::RequestShake()
{
    const int64_t now = m_clock();
    if (m_shaking || !conversation::NudgeIntervalPassed(m_shaken, m_lastStart, now) || !m_view.CanMoveWindow())
        return false;
    m_shaking = m_shaken = true;
    m_lastStart = now;
    m_step = 0;
    m_origin = m_view.GetWindowPlace();
    m_view.StartShakeSteps(kStepMillis);
    return true;
}

void WindowShakePresenter::OnShakeStep()
{
    if (!m_shaking)
        return;
    // Guards a tick that arrives after the last offset was already used.
    if (m_step >= std::size(kOffsets)) {
        Finish();
        return;
    }
    m_view.MoveWindowTo({m_origin.x + kOffsets[m_step], m_origin.y});
    if (++m_step >= std::size(kOffsets))
        Finish();
}

void WindowShakePresenter::StopShake()
{
    if (!m_shaking)
        return;
    m_view.MoveWindowTo(m_origin);
    Finish();
}

void WindowShakePresenter::Finish()
{
    m_shaking = false;
    m_view.StopShakeSteps();
}
