// Clocks for tests of the run loop.
//
// HandClock (system/HandClock.h): a clock that moves only when the test says
// so; installAsRunLoopClock() makes the run loop read it.
//
//   testsupport::HandClock clock(100.0);
//   clock.installAsRunLoopClock();
//   clock.advance(0.5);
//
// ScriptedClock: the run loop reads the listed times one after the other
// (the last one again when the list is used up) while the object lives.
//
//   testsupport::ScriptedClock clock({0.0, 0.02, 0.04});
//   runApplication(&app, 0, nullptr);
#pragma once

#include <cstddef>
#include <vector>

#include "application/Application.h"
#include "system/HandClock.h"

namespace testsupport {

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
