/*
 * Holds bodies in two independent structures, a doubly linked chain in construction order and four
 * lists by activation state, and advances them in fixed time steps. A frame enters through think,
 * which adds its time to the accumulated time, runs stepOnce until the simulated time has nearly
 * caught up, and then runs postStep once. Painting and teardown walk the chain, stepping walks the
 * lists. A symmetric bit matrix answers which collision groups meet.
 */
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "body/Body.h"
#include "control/ForceField.h"
#include "core/Log.h"

namespace {
// Guards the array index and also the shifts by a group below, which are undefined for negative
// counts or counts of 32 and more.
bool validGroup(int g) { return g >= 0 && g < QELPH_GROUP_COUNT; }
} // namespace

CQelPHWorld::CQelPHWorld(CQelPHPhysicEngine* engine) : m_engine(engine)
{
    // Slot 0 stays null, so a list id indexes the table directly: id 3 is m_lists[2].
    for (int i = 0; i < 4; ++i)
        m_listTable[i + 1] = &m_lists[i];
    // Group 0 collides with itself; every other pair starts switched off.
    m_collisionMatrix[0] = 1;
}

CQelPHWorld::~CQelPHWorld()
{
    detachBodies();
    m_waterCalculator = nullptr;
}

void CQelPHWorld::detachBodies()
{
    // The head is read anew on each pass, so the loop ends only because detachFromWorld takes the
    // body off the chain.
    while (m_chainHead)
        static_cast<CQelPHBody*>(m_chainHead)->detachFromWorld();
    for (CCacheList& list : m_lists)
        list.clear();
}

void CQelPHWorld::linkBody(CQelPHBody* body)
{
    ++m_bodyCount;
    body->m_previous = m_chainTail;
    body->m_next = nullptr;
    if (m_chainTail)
        m_chainTail->m_next = body;
    else
        m_chainHead = body;
    m_chainTail = body;
    body->m_linked = true;
    ++m_chainCount;
}

void CQelPHWorld::unlinkBody(CQelPHBody* body)
{
    // The body count drops even for a body that is no longer chained, while the chain count drops
    // only for a chained one. Call this once for each linkBody.
    --m_bodyCount;
    if (!body->m_linked)
        return;
    // With A, B, C chained, removing B joins A and C; removing A makes B the head.
    if (body->m_previous)
        body->m_previous->m_next = body->m_next;
    else
        m_chainHead = body->m_next;
    if (body->m_next)
        body->m_next->m_previous = body->m_previous;
    else
        m_chainTail = body->m_previous;
    body->m_next = body->m_previous = nullptr;
    body->m_linked = false;
    --m_chainCount;
}

CQelPHBody* CQelPHWorld::getFirstBody() const { return static_cast<CQelPHBody*>(m_chainHead); }

void CQelPHWorld::paint(CPaintPhysic* painter)
{
    // The next pointer is read after the call, so paint must not unlink the body.
    for (CQelPHPhysicDynamic* b = m_chainHead; b; b = b->m_next)
        b->paint(painter);
}

void CQelPHWorld::clear()
{
    for (int id = 1; id < QELPH_LIST_COUNT; ++id) {
        CCacheList* list = m_listTable[id];
        for (int i = 0; i < list->getCount(); ++i) {
            auto* body = static_cast<CQelPHBody*>(list->get(i));
            // The lists are the way to these bodies here, so their state is reset before the list
            // is emptied. The chain is left alone.
            body->m_currentList = 0;
            body->m_listIndex = -1;
        }
        list->clear();
    }
}

void CQelPHWorld::stepOnce()
{
    CCacheList& list = *m_listTable[4];
    for (int i = 0; i < list.getCount(); ++i)
        static_cast<CQelPHBody*>(list.get(i))->updateBeforeStep();
}

void CQelPHWorld::postStep()
{
    CCacheList& list = *m_listTable[3];
    for (int i = 0; i < list.getCount(); ++i)
        static_cast<CQelPHBody*>(list.get(i))->updateAfterStep();
}

float CQelPHWorld::getInterpolationFactor()
{
    double backlog = m_accumulatedTime - m_simulatedTime;
    return static_cast<float>(std::clamp(backlog, 0.0, 1.0));
}

bool CQelPHWorld::think(double frameTime)
{
    // A NaN would stop stepping for good and an infinite or negative time
    // would poison the accumulated time: such a frame counts as none.
    if (!std::isfinite(frameTime) || frameTime < 0.0)
        frameTime = 0.0;
    // A frame of 2 s adds 0.25 s, about 15 steps instead of 120, so one long frame cannot start a
    // growing backlog.
    frameTime = std::min(frameTime, kMaxFrameTime);
    m_accumulatedTime += frameTime;
    bool stepped = false;
    // From zero, a frame of 0.04 s runs two steps and leaves about 0.0067 s for later frames. A
    // backlog of exactly one step waits.
    while (m_accumulatedTime > m_simulatedTime + m_fixedTimeStep) {
        stepOnce();
        m_simulatedTime += m_fixedTimeStep;
        stepped = true;
    }
    postStep();
    return stepped;
}

void CQelPHWorld::setGroupsCollide(int a, int b, bool on)
{
    if (!validGroup(a) || !validGroup(b)) {
        qelLogLine("Physics world: collision groups " + std::to_string(a) + " and " + std::to_string(b)
                   + " are not both within 0 to 31; ignored");
        return;
    }
    if (on) {
        // Both rows are written, so doGroupsCollide needs to read only one. Groups 2 and 5 set bit
        // 5 of row 2 and bit 2 of row 5.
        m_collisionMatrix[a] |= 1u << b;
        m_collisionMatrix[b] |= 1u << a;
    } else {
        m_collisionMatrix[a] &= ~(1u << b);
        m_collisionMatrix[b] &= ~(1u << a);
    }
}

bool CQelPHWorld::doGroupsCollide(int a, int b) const
{
    if (!validGroup(a) || !validGroup(b))
        return false;
    return (m_collisionMatrix[a] >> b) & 1u;
}

uint32_t CQelPHWorld::getCollisionRow(int group) const { return validGroup(group) ? m_collisionMatrix[group] : 0; }

void CQelPHWorld::setWaterDepthCalculator(CQelPHWaterDepthCalculator* calculator)
{
    m_waterCalculator = calculator;
}

CCacheList* CQelPHWorld::getList(int id) const
{
    if (id <= 0 || id >= QELPH_LIST_COUNT)
        return nullptr;
    return m_listTable[id];
}
