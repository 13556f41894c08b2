// Clocks for tests.
//
// HandClock: a clock that moves only when the test says so, read through
// now() or through any clock interface of the libraries: the run loop's
// clock, the undo control's clock of timed snapshots, and every clock taken
// as std::function<double()> (reader(): the font manager's, controls that
// take a clock). Installed clocks are restored when the object ends.
//
//   testsupport::HandClock clock(100.0);
//   clock.installAsRunLoopClock();
//   widget.setClock(clock.reader());
//   clock.advance(0.5);                 // 100.5 for everyone
//
// ScriptedClock: the run loop reads the listed times one after the other
// (the last one again when the list is used up) while the object lives.
//
//   testsupport::ScriptedClock clock({0.0, 0.02, 0.04});
//   runApplication(&app, 0, nullptr);
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "application/Application.h"

namespace testsupport {

class HandClock {
public:
    explicit HandClock(double start = 0.0) : m_now(start) {}
    ~HandClock();
    HandClock(const HandClock&) = delete;
    HandClock& operator=(const HandClock&) = delete;

    double now() const { return m_now; }
    // Moves the clock on (back with a negative value).
    void advance(double seconds) { m_now += seconds; }
    void set(double seconds) { m_now = seconds; }

    // A function reading this clock; valid while the object lives.
    std::function<double()> reader() const
    {
        return [this] { return m_now; };
    }
    // The run loop reads this clock until the object ends.
    void installAsRunLoopClock();
    // The undo control's timed snapshots read this clock until the object
    // ends (one hand clock at a time).
    void installAsUndoClock();

private:
    double m_now;
    bool m_runLoop = false;
    QelLoopClock m_previousRunLoop;
    bool m_undo = false;
    double (*m_previousUndo)() = nullptr;
};

class ScriptedClock {
public:
    explicit ScriptedClock(std::vector<double> times) : m_times(std::move(times))
    {
        if (m_times.empty())
            m_times.push_back(0.0);
        m_previous = setRunLoopClock([this] {
            const size_t i = m_next < m_times.size() ? m_next : m_times.size() - 1;
            ++m_next;
            return m_times[i];
        });
    }
    ~ScriptedClock() { setRunLoopClock(m_previous); }
    ScriptedClock(const ScriptedClock&) = delete;
    ScriptedClock& operator=(const ScriptedClock&) = delete;
    // How often the loop read the clock.
    size_t reads() const { return m_next; }

private:
    std::vector<double> m_times;
    size_t m_next = 0;
    QelLoopClock m_previous;
};

} // namespace testsupport
