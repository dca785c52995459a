#pragma once
// An engine clock the test moves by hand: scheduled calls run only from
// Advance, in the order they fall due.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "engine/EngineClock.h"

namespace testsupport {

class ManualClock : public EngineClock
{
public:
    struct State
    {
        int64_t now = 1000000;
        uint64_t nextId = 0;
        // (due time, id) -> task
        std::map<std::pair<int64_t, uint64_t>, std::function<void()>> calls;
    };

    ManualClock() : m_state(std::make_shared<State>()) {}
    // A second handle on the same clock, for the test to keep.
    std::shared_ptr<State> GetState() const { return m_state; }

    int64_t NowMilliseconds() const override { return m_state->now; }

    std::unique_ptr<ScheduledCall> CallLater(int delay, std::function<void()> task) override
    {
        const auto key = std::make_pair(m_state->now + (delay > 0 ? delay : 0), m_state->nextId++);
        m_state->calls.emplace(key, std::move(task));
        return std::make_unique<Call>(m_state, key);
    }

    // Moves the clock forward, running each call that falls due at its time.
    static void Advance(State& state, int64_t milliseconds)
    {
        const int64_t until = state.now + milliseconds;
        while (!state.calls.empty() && state.calls.begin()->first.first <= until) {
            auto first = state.calls.begin();
            state.now = first->first.first;
            std::function<void()> task = std::move(first->second);
            state.calls.erase(first);
            task();
        }
        state.now = until;
    }

    // Delay of the earliest pending call, -1 when none.
    static int64_t NextDelay(const State& state)
    {
        return state.calls.empty() ? -1 : state.calls.begin()->first.first - state.now;
    }

private:
    class Call : public ScheduledCall
    {
    public:
        Call(std::weak_ptr<State> state, std::pair<int64_t, uint64_t> key) : m_state(std::move(state)), m_key(key) {}
        ~Call() override
        {
            if (auto state = m_state.lock())
                state->calls.erase(m_key);
        }

    private:
        std::weak_ptr<State> m_state;
        std::pair<int64_t, uint64_t> m_key;
    };

    std::shared_ptr<State> m_state;
};

} // namespace testsupport
