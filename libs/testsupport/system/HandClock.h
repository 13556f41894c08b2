// A clock that moves only when the test says so, read through now() or
// through any clock interface of the libraries: the undo control's clock of
// timed snapshots, the run loop's clock, and every clock taken as
// std::function<double()> (reader(): the font manager's, controls that take
// a clock). Installed clocks are restored when the object ends.
//
//   testsupport::HandClock clock(100.0);
//   clock.installAsUndoClock();
//   widget.setClock(clock.reader());
//   clock.advance(0.5);                 // 100.5 for everyone
//
// installAsRunLoopClock() belongs to the run loop of the application library
// and is made with the other run-loop doubles (application/TestClocks.h, in
// orb_test_support); the rest needs only the base library.
#pragma once

#include <functional>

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
    // Puts back the run loop's clock of before (set by installAsRunLoopClock).
    std::function<void()> m_restoreRunLoop;
    bool m_undo = false;
    double (*m_previousUndo)() = nullptr;
};

} // namespace testsupport
