// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

// Time that moves only when the test moves it: a millisecond clock and one
// pending step (the scheduler form of the positioner and the voice readout:
// a new step replaces the pending one, a delay below 0 cancels it).
struct ManualTime
{
    qint64 nowMs = 0;
    std::optional<qint64> dueMs;
    std::function<void()> step;

    std::function<qint64()> clock()
    {
        return [this] { return nowMs; };
    }

    std::function<void(int, std::function<void()>)> scheduler()
    {
        return [this](int delayMs, std::function<void()> next) {
            if (delayMs < 0 || !next) {
                dueMs.reset();
                step = nullptr;
                return;
            }
            dueMs = nowMs + delayMs;
            step = std::move(next);
        };
    }

    // Moves the clock on by ms, running each step that falls due on the way
    // (also those the steps schedule) at its own time.
    void advance(qint64 ms)
    {
        const qint64 until = nowMs + ms;
        while (dueMs && *dueMs <= until) {
            nowMs = *dueMs;
            dueMs.reset();
            const auto due = std::exchange(step, nullptr);
            due();
        }
        nowMs = until;
    }

    // Runs the pending step now, at its time; false when nothing is pending.
    bool runNext()
    {
        if (!dueMs)
            return false;
        advance(*dueMs - nowMs);
        return true;
    }
};
