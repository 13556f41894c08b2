// Plays the game layer's frame contract on a session: think with the step
// of the previous frame, then the measured frame time clamped to
// 0.001 .. 0.25 s becomes this frame's physics and view step (and the next
// frame's think step); nothing runs while the session is not running.
//
//   sessiontest::FrameDriver frames(session.get());
//   frames.frame(2.0);            // physics and view get 0.25 s
//   frames.frame(0.0002);         // think gets 0.25 s, physics 0.001 s
#pragma once

#include <algorithm>

#include "session/LocalClientServer.h"

namespace sessiontest {

class FrameDriver {
public:
    static constexpr double kMinStep = 0.001;
    static constexpr double kMaxStep = 0.25;

    explicit FrameDriver(QelGame::LocalClientServer* session) : m_session(session) {}

    static double clampStep(double measured) { return std::clamp(measured, kMinStep, kMaxStep); }

    // One frame whose measured time is the argument; draws afterwards when
    // asked.
    void frame(double measured, bool paint = false)
    {
        if (!m_session->isRunning())
            return;
        m_session->think(m_step);
        const double step = clampStep(measured);
        m_step = step;
        m_session->thinkPhysicEngine(step);
        m_session->updateView(step);
        if (paint) {
            m_session->draw3D();
            m_session->draw();
        }
    }
    // The step the next frame's think gets.
    double nextThinkStep() const { return m_step; }

private:
    QelGame::LocalClientServer* m_session;
    double m_step = 0;
};

} // namespace sessiontest
