/*
 * Builds automated player tests from a text name and runs one at a time, feeding its keys and
 * mouse motion into the game as if a player gave them. A scripted test plays a list of timed
 * steps; random walks and teleports come from RandomTests.h. The driver is the interface its test
 * talks to: its think starts the test on the first frame, advances it, and stops it once finished.
 * The keys hold for one frame, while mouse motion waits until it is taken.
 */
#include "GameTests.h"

#include <algorithm>
#include <string>
#include <utility>

#include "key/KeyToEventModul.h"
#include "key/RandomTests.h"
#include "server/Server.h"
#include "text/TextConvert.h"

namespace {

using QelGame::NetKey::BACKWARD;
using QelGame::NetKey::FORWARD;
using QelGame::NetKey::JUMP;

// Step times are seconds and run one after another; mouse values are rates per second, so {1.0, 0,
// CVector2(180, 0)} moves the mouse by 180 in total.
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
    if (m_interface)
        m_interface->setActive(1);
}

void CScriptedGameTest::stop()
{
    if (m_interface)
        m_interface->setActive(0);
}

// A frame may span several steps, so each adds its rate times the overlap. With "walk", a frame
// from 1.9 to 2.1 overlaps the turn by 0.1 s and moves the mouse by 18.
void CScriptedGameTest::think(double seconds)
{
    // Written this way, the test turns away NaN as well as zero and negative times; the clock
    // stays and no input is sent.
    if (!(seconds > 0))
        return;
    // The part of the frame that falls into each step moves the mouse at
    // that step's rate.
    const double from = m_clock, to = m_clock + seconds;
    double begin = 0;
    float mouseX = 0, mouseY = 0;
    for (const SStep& step : m_steps) {
        const double end = begin + step.seconds;
        const double overlap = std::min(to, end) - std::max(from, begin);
        if (overlap > 0) {
            mouseX += step.mousePerSecond.x * static_cast<float>(overlap);
            mouseY += step.mousePerSecond.y * static_cast<float>(overlap);
        }
        begin = end;
    }
    // The clock moves before getKeys reads it, so the keys are those of the step in which the
    // frame ends, for the whole frame.
    m_clock = to;
    if (m_interface) {
        m_interface->addMouseDelta(mouseX, mouseY);
        m_interface->addKeys(getKeys());
    }
}

// A script without steps is finished at once, as 0 >= 0.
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

// Returns null for an unknown name or malformed flags. A firstTeleport of zero or less, or a
// negative keptObjects, leaves the test's own setting.
qel_refptr<QelGame::BaseAutomatedTest> makeGameTest(const CQelString& name, double firstTeleport, int keptObjects)
{
    for (const SNamedScript& script : scripts())
        if (name == CQelString(script.name))
            return new CScriptedGameTest(name, script.steps);
    const std::string text = toUtf8(name);
    if (text == "randomwalk" || text == "randomwalk:turn")
        return new QelGame::RandomWalkTest(text != "randomwalk");
    const std::string teleport = "randomteleport";
    if (text.rfind(teleport, 0) == 0) {
        std::string flags = text.substr(teleport.size());
        // Without flags only the first, edit, is on; ":011" would turn on place and remove
        // instead.
        if (flags.empty())
            flags = ":100";
        if (flags.size() != 4 || flags[0] != ':' || flags.find_first_not_of("01", 1) != std::string::npos)
            return nullptr;
        qel_refptr<QelGame::RandomTeleportTest> test(
            new QelGame::RandomTeleportTest(flags[1] == '1', flags[2] == '1', flags[3] == '1'));
        if (firstTeleport > 0)
            test->setTeleportTime(firstTeleport);
        if (keptObjects >= 0)
            test->setKeptObjects(keptObjects);
        return test.get();
    }
    return nullptr;
}

// Builds a test and drops it again, so the answer follows exactly the names makeGameTest accepts;
// null gives false.
bool isTeleportTestName(const CQelString& name)
{
    return dynamic_cast<QelGame::RandomTeleportTest*>(makeGameTest(name).get()) != nullptr;
}

CQelString gameTestNames()
{
    CQelString names;
    for (const SNamedScript& script : scripts())
        names = names.isEmpty() ? CQelString(script.name) : names + u", " + script.name;
    // The random tests are spelled out by hand and must match the names makeGameTest parses.
    return names + u", randomwalk[:turn], randomteleport[:<edit><place><remove>]";
}

CGameTestDriver::~CGameTestDriver() { stopTest(); }

// Setting the current test again does not restart it; null just ends the current one.
void CGameTestDriver::setTest(QelGame::BaseAutomatedTest* test)
{
    if (test == m_test.get())
        return;
    stopTest();
    m_test = test;
    if (m_test)
        m_test->setInterface(this);
}

CQelString CGameTestDriver::getTestName() const
{
    auto* scripted = dynamic_cast<CScriptedGameTest*>(m_test.get());
    return scripted ? scripted->getName() : CQelString();
}

// stop() must come before the interface is cleared, since a scripted test hands back control
// through it.
void CGameTestDriver::stopTest()
{
    // The old test's input goes back to the player; an interface that sends
    // nothing must not keep it.
    if (m_test && m_started && !m_stopped)
        m_test->stop();
    m_started = m_stopped = false;
    m_active = 0;
    if (m_test)
        m_test->setInterface(nullptr);
    m_test = nullptr;
}

void CGameTestDriver::think(double seconds)
{
    // Cleared even without a running test, so no key stays held after the last frame.
    m_keys = 0;
    if (!m_test || m_stopped)
        return;
    if (!m_started) {
        m_test->start();
        m_started = true;
    }
    m_test->think(seconds);
    if (m_test->isFinished()) {
        m_test->stop();
        // The finished test stays set, so its name can still be read, but it is not started again.
        m_stopped = true;
        m_active = 0;
    }
}

QelGame::BaseAutomatedTest* CGameTestDriver::getRunningTest()
{
    return m_test && !m_stopped && !m_test->isFinished() ? m_test.get() : nullptr;
}

CVector2 CGameTestDriver::takeMouseMotion()
{
    const CVector2 taken = m_mouse;
    // Emptied on reading, so the same motion is not applied twice.
    m_mouse = CVector2();
    return taken;
}

QelGame::EntityInstance* CGameTestDriver::getPlayer()
{
    return m_server ? m_server->getPlayer(0) : nullptr;
}
