#include "GameTests.h"

#include <algorithm>
#include <utility>

#include "key/KeyToEventModul.h"

namespace {

using QelGame::NetKey::BACKWARD;
using QelGame::NetKey::FORWARD;
using QelGame::NetKey::JUMP;

struct SNamedScript {
    const char16_t* name;
    std::vector<CScriptedGameTest::SStep> steps;
};

const std::vector<SNamedScript>& scripts()
{
    static const std::vector<SNamedScript> all = {
        // Two seconds forward, a half turn, two seconds back, one jump.
        {u"walk",
         {{2.0, FORWARD, CVector2()},
          {1.0, 0, CVector2(180, 0)},
          {2.0, BACKWARD, CVector2()},
          {0.25, JUMP, CVector2()}}},
        // A full turn, then a look up and down again.
        {u"look", {{4.0, 0, CVector2(90, 0)}, {1.0, 0, CVector2(0, 30)}, {1.0, 0, CVector2(0, -30)}}},
    };
    return all;
}

} // namespace

CScriptedGameTest::CScriptedGameTest(const CQelString& name, std::vector<SStep> steps)
    : m_name(name), m_steps(std::move(steps))
{
}

void CScriptedGameTest::start()
{
    m_clock = 0;
    m_mouse = CVector2();
}

void CScriptedGameTest::think(double seconds)
{
    if (!(seconds > 0))
        return;
    // The part of the frame that falls into each step moves the mouse at
    // that step's rate.
    const double from = m_clock, to = m_clock + seconds;
    double begin = 0;
    for (const SStep& step : m_steps) {
        const double end = begin + step.seconds;
        const double overlap = std::min(to, end) - std::max(from, begin);
        if (overlap > 0)
            m_mouse.addVector(step.mousePerSecond.x * static_cast<float>(overlap),
                              step.mousePerSecond.y * static_cast<float>(overlap));
        begin = end;
    }
    m_clock = to;
}

bool CScriptedGameTest::isFinished() const
{
    double total = 0;
    for (const SStep& step : m_steps)
        total += step.seconds;
    return m_clock >= total;
}

uint64_t CScriptedGameTest::getKeys() const
{
    double end = 0;
    for (const SStep& step : m_steps) {
        end += step.seconds;
        if (m_clock < end)
            return step.keys;
    }
    return 0;
}

CVector2 CScriptedGameTest::takeMouseMotion()
{
    const CVector2 taken = m_mouse;
    m_mouse = CVector2();
    return taken;
}

qel_refptr<CScriptedGameTest> makeGameTest(const CQelString& name)
{
    for (const SNamedScript& script : scripts())
        if (name == CQelString(script.name))
            return new CScriptedGameTest(name, script.steps);
    return nullptr;
}

CQelString gameTestNames()
{
    CQelString names;
    for (const SNamedScript& script : scripts())
        names = names.isEmpty() ? CQelString(script.name) : names + u", " + script.name;
    return names;
}

CGameTestDriver::~CGameTestDriver() { stopTest(); }

void CGameTestDriver::setTest(CScriptedGameTest* test)
{
    if (test == m_test.get())
        return;
    stopTest();
    m_test = test;
}

void CGameTestDriver::stopTest()
{
    if (m_test && m_started && !m_stopped)
        m_test->stop();
    m_started = m_stopped = false;
    m_test = nullptr;
}

void CGameTestDriver::think(double seconds)
{
    if (!m_test || m_stopped)
        return;
    if (!m_started) {
        m_test->start();
        m_started = true;
    }
    m_test->think(seconds);
    if (m_test->isFinished()) {
        m_test->stop();
        m_stopped = true;
    }
}

QelGame::BaseAutomatedTest* CGameTestDriver::getRunningTest()
{
    return m_test && !m_test->isFinished() ? m_test.get() : nullptr;
}

uint64_t CGameTestDriver::getKeys()
{
    return m_test ? m_test->getKeys() : 0;
}

CVector2 CGameTestDriver::takeMouseMotion()
{
    return m_test ? m_test->takeMouseMotion() : CVector2();
}
