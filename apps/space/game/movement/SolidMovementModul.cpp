/*
 * Runs the state machine behind two-position movements, leaving the drive itself to the subclass.
 * moveTowards starts the drive and sets a moving state; think then polls for the end, sets the
 * state of rest, stops the drive and informs the outputs and the control. The think reference
 * follows the state: taken on leaving rest, kept through a reversal, and given back on arrival or
 * destruction.
 */
#include "movement/SolidMovementModul.h"

#include "core/Log.h"
#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "event/EventSource.h"
#include "io/NodeItem.h"
#include "modul/NestedSource.h"
#include "movement/SolidMovementEvents.h"
#include "property/ItemAccess.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_SolidMovementModul_moveToSource);
QEL_REGISTER_EVENT(Event_SolidMovementModul_moveToDest);
QEL_REGISTER_EVENT(Event_SolidMovementModul_stopCurrentMove);
QEL_REGISTER_EVENT(Event_SolidMovementModul_continueCurrentMove);
QEL_REGISTER_EVENT(Event_SolidMovementModul_updatePath);

SolidMovementModul::SolidMovementModul(EntityClass* owner) : BaseMovementModul(owner)
{
    // Construction order is the children's order: with the three unnamed outputs between, m_arrive
    // is the sixth, m_startMove the seventh and m_stop the eighth.
    m_arriveSource = new EventSource(owner, this);
    m_arriveDest = new EventSource(owner, this);
    // Three outputs nothing fires; they keep the children's order.
    for (int i = 0; i < 3; ++i)
        new EventSource(owner, this);
    m_arrive = new EventSource(owner, this);
    m_startMove = new EventSource(owner, this);
    m_stop = new EventSource(owner, this);
}

SolidMovementModul::~SolidMovementModul() = default;

void SolidMovementModul::doRegister(CNodeDescription* stateDescription)
{
    BaseMovementModul::doRegister(stateDescription);
    // The module's name goes in front without a separator, so a module named "door" gets
    // "doorpathmodul_state".
    property_detail::addDefaultItem(stateDescription, m_state, getName() + u"pathmodul_state", 0);
    property_detail::addDefaultItem(stateDescription, m_source, getName() + u"pathmodul_source", CVector3(0, 0, 0));
    property_detail::addDefaultItem(stateDescription, m_dest, getName() + u"pathmodul_destination",
                                    CVector3(0, 0, 0));
}

int SolidMovementModul::getMovementState(Entity* entity) { return readItem(entity, m_state); }
void SolidMovementModul::setMovementState(Entity* entity, int state) { writeItem(entity, m_state, state); }
CVector3 SolidMovementModul::getStoredSource(Entity* entity) { return readItem(entity, m_source); }
CVector3 SolidMovementModul::getStoredDest(Entity* entity) { return readItem(entity, m_dest); }

void SolidMovementModul::storePositions(Entity* entity, const CVector3& source, const CVector3& dest)
{
    writeItem(entity, m_source, source);
    writeItem(entity, m_dest, dest);
}

bool SolidMovementModul::isMoving(Entity* entity)
{
    const int state = getMovementState(entity);
    return state == movingToSource || state == movingToDest;
}

void SolidMovementModul::moveTowards(EntityInterface* entity, bool dest)
{
    const int state = getMovementState(entity);
    const int end = dest ? atDest : atSource;
    // Already there: only this end's own output and notification repeat. The drive, the state, the
    // think reference and the general arrive and stop outputs are left alone.
    if (state == end) {
        (dest ? m_arriveDest : m_arriveSource)->sendEvents(entity);
        if (dest)
            notifyArriveDest(entity);
        else
            notifyArriveSource(entity);
        return;
    }
    if (dest)
        startMoveToDest(entity);
    else
        startMoveToSource(entity);
    // The test below needs the state read at the top, not this new one. Going to the destination
    // from 0 takes a think reference; turning round from 2 does not, because the entity still
    // holds the one from its first start.
    setMovementState(entity, dest ? movingToDest : movingToSource);
    // From the other end at rest into motion.
    if (state == (dest ? atSource : atDest))
        entity->addThink(thinkReason);
    m_startMove->sendEvents(entity);
    notifyStartMove(entity);
}

void SolidMovementModul::moveToSource(EntityInterface* entity) { moveTowards(entity, false); }
void SolidMovementModul::moveToDest(EntityInterface* entity) { moveTowards(entity, true); }

void SolidMovementModul::stopCurrentMove(EntityInterface* entity)
{
    // The state stays at 2 or 3, which is how continueCurrentMove knows the direction to resume.
    stopMoving(entity);
    m_stop->sendEvents(entity);
}

void SolidMovementModul::continueCurrentMove(EntityInterface* entity)
{
    // No think reference is taken here, since an entity in a moving state kept its own through the
    // stop.
    const int state = getMovementState(entity);
    if (state == movingToSource)
        startMoveToSource(entity);
    else if (state == movingToDest)
        startMoveToDest(entity);
    else
        return;
    m_startMove->sendEvents(entity);
    notifyStartMove(entity);
}

void SolidMovementModul::notifyArriveSource(EntityInterface* entity)
{
    // The control is optional; without one this and the other notifications do nothing.
    if (m_control)
        m_control->onArriveSource(entity);
}
void SolidMovementModul::notifyArriveDest(EntityInterface* entity)
{
    if (m_control)
        m_control->onArriveDest(entity);
}
void SolidMovementModul::notifyArrive(EntityInterface* entity)
{
    if (m_control)
        m_control->onArrive(entity);
}
void SolidMovementModul::notifyStartMove(EntityInterface* entity)
{
    if (m_control)
        m_control->onStartMove(entity);
}
void SolidMovementModul::notifyStopMove(EntityInterface* entity)
{
    if (m_control)
        m_control->onStopMove(entity);
}

void SolidMovementModul::think(EntityInterface* entity, double seconds)
{
    BaseMovementModul::think(entity, seconds);
    if (!entity->getEntity())
        return;
    if (m_control)
        m_control->onMoveThink(entity, seconds);
    // Read after the control's tick, so a state changed there already counts in this check.
    const int state = getMovementState(entity);
    if (state == movingToSource && isAtSource(entity)) {
        // The state and the think reference are settled before anything else is told. stopMoving
        // may choose its drive by the state, and a connection that answers an arrival with a new
        // move must find the entity at rest, or moveTowards would take no new reference.
        setMovementState(entity, atSource);
        entity->decThink(thinkReason);
        stopMoving(entity);
        m_stop->sendEvents(entity);
        m_arriveSource->sendEvents(entity);
        m_arrive->sendEvents(entity);
        notifyArriveSource(entity);
        notifyArrive(entity);
        notifyStopMove(entity);
        qelLogLine("SolidMovement::doArriveSource");
    } else if (state == movingToDest && isAtDest(entity)) {
        // Mirrors the branch above, except that the control hears of the stop before the arrivals
        // here and after them there.
        entity->decThink(thinkReason);
        setMovementState(entity, atDest);
        stopMoving(entity);
        m_stop->sendEvents(entity);
        m_arriveDest->sendEvents(entity);
        m_arrive->sendEvents(entity);
        notifyStopMove(entity);
        notifyArriveDest(entity);
        notifyArrive(entity);
        qelLogLine("SolidMovement::doArriveDest");
    }
}

void SolidMovementModul::init(EntityInterface* entity)
{
    BaseMovementModul::init(entity);
    // Goes to the subclass, so its joint or path exists once this init returns, and an override
    // can start a move after calling it.
    updatePath(entity, true);
}

void SolidMovementModul::afterLoad(EntityInterface* entity)
{
    BaseMovementModul::afterLoad(entity);
    // The state comes back with the stored items, but the think reference has to be taken again,
    // or the arrival of a move saved in state 2 or 3 would not be noticed.
    if (entity->getEntityState() == esWorld && isMoving(entity))
        entity->addThink(thinkReason);
}

void SolidMovementModul::destroy(EntityInterface* entity)
{
    // An entity at rest gave its reference back on arrival, so decThink here would be one too many
    // for it.
    if (isMoving(entity))
        entity->decThink(thinkReason);
    BaseMovementModul::destroy(entity);
}

void SolidMovementModul::stopMovement(EntityInterface* entity)
{
    BaseMovementModul::stopMovement(entity);
    updatePath(entity, true);
}

} // namespace QelGame
