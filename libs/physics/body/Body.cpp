/*
 * Keeps a physics body filed in one of its world's numbered lists and passes contacts, water
 * forces and controller steps on to the objects attached to it. List changes go through
 * moveToList, which pairs the list number with the body's slot in that list, so removal needs no
 * search. Attaching a controller or setting the built state decides the default list that
 * restoreList may fall back on. Leaving a list needs the world pointer, so it has to happen before
 * the body is unlinked.
 */
#include "body/Body.h"

#include <algorithm>
#include <string>

#include "containers/CacheList.h"
#include "control/Controller.h"
#include "control/ForceField.h"
#include "core/Log.h"
#include "math/Matrix.h"
#include "shape/Shape.h"
#include "world/World.h"

CQelPHBody::CQelPHBody(CQelPHWorld* world) : m_world(world)
{
    if (m_world)
        m_world->linkBody(this);
}

CQelPHBody::~CQelPHBody()
{
    // The controller is detached first, while the body still has its world and its list. List 0
    // then takes the body out of its list, which must precede clearing m_world because
    // removeFromList finds the list through it.
    if (m_controller) {
        m_controller->detach(this);
        m_controller = nullptr;
    }
    if (m_world) {
        moveToList(0);
        m_world->unlinkBody(this);
        m_world = nullptr;
    }
    m_shape = nullptr;
}

void CQelPHBody::detachFromWorld()
{
    if (!m_world)
        return;
    moveToList(0);
    m_world->unlinkBody(this);
    m_world = nullptr;
}

// List 0 means being in no list, so it is neither removed from nor added to. An out-of-range
// number is logged and changes nothing.
void CQelPHBody::moveToList(int list)
{
    if (list < 0 || list >= QELPH_LIST_COUNT) {
        qelLogLine("Physics body: list " + std::to_string(list) + " does not exist; the body stays where it is");
        return;
    }
    if (list == m_currentList)
        return;
    if (m_currentList != 0)
        removeFromList(m_currentList);
    m_currentList = list;
    if (list != 0)
        addToList(list);
}

void CQelPHBody::addToList(int list)
{
    CCacheList* l = m_world ? m_world->getList(list) : nullptr;
    if (!l)
        return;
    // The count before the add is the slot the body is about to take, so it must be read first.
    m_listIndex = l->getCount();
    l->add(this);
}

void CQelPHBody::removeFromList(int list)
{
    CCacheList* l = m_world ? m_world->getList(list) : nullptr;
    // The stored slot is used only if it still holds this body; otherwise the index is just reset
    // and the list left alone.
    if (!l || m_listIndex < 0 || m_listIndex >= l->getCount() || l->get(m_listIndex) != this) {
        m_listIndex = -1;
        return;
    }
    int last = l->getCount() - 1;
    // Filling the gap with the last entry avoids shifting the others, but changes the list's
    // order. With 5 entries and slot 1, the body in slot 4 moves to slot 1, its index becomes 1,
    // and slot 4 is detached.
    if (m_listIndex != last) {
        auto* moved = static_cast<CQelPHBody*>(l->get(last));
        l->swap(m_listIndex, last);
        moved->m_listIndex = m_listIndex;
    }
    l->detachAt(last);
    m_listIndex = -1;
}

void CQelPHBody::restoreList()
{
    // A nonzero mass kind selects list 4 whatever the default list is.
    if (m_massInfo.kind != 0)
        moveToList(4);
    else
        moveToList(m_defaultList);
}

void CQelPHBody::setController(CQelPHPhysicController* controller)
{
    if (controller == m_controller.get())
        return;
    // The old controller must be told before the assignment replaces the pointer to it.
    if (m_controller)
        m_controller->detach(this);
    m_controller = controller;
    if (controller)
        controller->attach(this);
    m_defaultList = controller ? 4 : m_builtList;
    moveToDefaultList();
}

// Records the values without moving the body between lists; a controlled body keeps 4 as its
// default, and builtList takes effect once the controller is removed.
void CQelPHBody::setBuiltState(int builtList, float mass)
{
    m_builtList = builtList;
    m_mass = mass;
    m_defaultList = m_controller ? 4 : builtList;
}

void CQelPHBody::notifyContactBegin(int code, CQelPHBody* other)
{
    if (m_world && m_world->getTriggerCallback())
        m_world->getTriggerCallback()->contactBegin(this, code, other);
    // A listener may leave the list while it is told.
    std::vector<IQelPHTrigger*> listeners = m_listeners;
    for (IQelPHTrigger* l : listeners)
        l->contactBegin(this, code, other);
}

void CQelPHBody::notifyContactEnd(int code, CQelPHBody* other)
{
    if (m_world && m_world->getTriggerCallback())
        m_world->getTriggerCallback()->contactEnd(this, code, other);
    std::vector<IQelPHTrigger*> listeners = m_listeners;
    for (IQelPHTrigger* l : listeners)
        l->contactEnd(this, code, other);
}

void CQelPHBody::updateBeforeStep()
{
    if (m_ticker)
        m_ticker->tick(this);
}

void CQelPHBody::setCollisionMask(int group)
{
    if (group < 0 || group >= QELPH_GROUP_COUNT) {
        qelLogLine("Physics body: collision group " + std::to_string(group) + " is not within 0 to 31; ignored");
        return;
    }
    m_collisionGroup = group;
}

void CQelPHBody::setShape(CQelPHShape* shape) { m_shape = shape; }

void CQelPHBody::addContactListener(IQelPHTrigger* listener) { m_listeners.push_back(listener); }

void CQelPHBody::removeContactListener(IQelPHTrigger* listener)
{
    // Only the first match is erased, so a listener added twice is still notified once per contact
    // afterwards.
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void CQelPHBody::paint(CPaintPhysic* painter)
{
    if (!painter || !painter->canvas)
        return;
    IQelPHDebugCanvas* canvas = painter->canvas;
    CMatrix transform;
    getTransform(&transform);
    canvas->pushMatrix();
    canvas->multMatrix(transform);
    if (painter->drawAxes) {
        const float l = painter->axisLength;
        canvas->beginLines(CVector3(1.0f, 0.0f, 0.0f));
        canvas->line(CVector3(), CVector3(l, 0.0f, 0.0f));
        canvas->newColour(CVector3(0.0f, 1.0f, 0.0f));
        canvas->line(CVector3(), CVector3(0.0f, l, 0.0f));
        canvas->newColour(CVector3(0.0f, 0.0f, 1.0f));
        canvas->line(CVector3(), CVector3(0.0f, 0.0f, l));
        canvas->endLines();
    }
    if (m_shape)
        m_shape->paint(painter);
    canvas->popMatrix();
}

void CQelPHBody::applyWorldWater()
{
    if (!m_world || !m_world->getWaterDepthCalculator())
        return;
    // Gravity is negated, so the vector passed points against it.
    applySwimmingForce(this, -m_world->getGravity(), m_world->getWaterDepthCalculator(), nullptr);
}

void CQelPHBody::stepController(double dt)
{
    if (m_controller)
        m_controller->step(this, dt, m_world ? m_world->getGravity() : CVector3());
}
