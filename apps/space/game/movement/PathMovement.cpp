/*
 * Moves followers along chains of path nodes and runs a door that closes by itself. The controller
 * keeps a current and a next node per follower in the instance data; its getters first make sure
 * these are set up, then evaluate the node inputs at one of them. reachEnd and reachStart shift
 * the pair by one node and fire the reached output. The movement module turns a source and a
 * destination into a solid path and drives the world object forwards or backwards on it. The door
 * adds a state and a countdown on top, advanced by the arrival notifications and by think.
 */
#include "movement/PathMovement.h"

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityItem.h"
#include "event/EventCompanions.h"
#include "io/NodeItem.h"
#include "movement/PathEvents.h"
#include "property/ItemAccess.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_PathController_reachStart);
QEL_REGISTER_EVENT(Event_PathController_reachEnd);
QEL_REGISTER_EVENT(Event_PathController_teleportToStart);
QEL_REGISTER_EVENT(Event_PathController_teleportToEnd);

// ---------------------------------------------------------------- nodes

PathEntity::PathEntity(EntityClass* owner) : EntityModulContainer(owner), m_reached(new EventSource(owner, this)) {}

void PathEntity::fireReached(Entity* node)
{
    // A node that is no EntityInterface fires nothing.
    if (auto* target = dynamic_cast<EntityInterface*>(node))
        m_reached->sendEventsTo(target, target);
}

namespace {
// A destroyed entity is no node any more.
Entity* liveNode(Entity* node) { return node && !node->isDestroyed() ? node : nullptr; }
} // namespace

Entity* PathEntity::getNextNode(Entity* node) { return liveNode(valueAtNode<Entity*>(m_nextTarget, node, nullptr)); }
Entity* PathEntity::getPrevNode(Entity* node) { return liveNode(valueAtNode<Entity*>(m_prevTarget, node, nullptr)); }

// ---------------------------------------------------------------- controller

namespace {
enum NodeError { noError = 0, noStartNode = 1, noNextNode = 2 };
} // namespace

void PathController::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    if (!stateDescription)
        return;
    // An item is made only while its pointer is empty, so a repeated call adds no second reference
    // item.
    if (!m_current)
        m_current = static_cast<CEntityItem*>(
            stateDescription->addItem(new CEntityItem(getName() + u"_currentnode", 0, false)));
    if (!m_next)
        m_next = static_cast<CEntityItem*>(
            stateDescription->addItem(new CEntityItem(getName() + u"_nextnode", 0, false)));
    property_detail::addDefaultItem(stateDescription, m_error, getName() + u"_nodeerror", 0);
}

Entity* PathController::readNode(Entity* follower, CEntityItem* item)
{
    if (!property_detail::holds(follower, item))
        return nullptr;
    Entity* node = item->getEntity(follower->getNode());
    // Separates an empty reference, which needs no write, from one whose node was destroyed and
    // must be cleared.
    if (node && !liveNode(node)) {
        // A destroyed node is let go and reads as empty.
        item->setEntity(follower->getNode(), nullptr);
        return nullptr;
    }
    return node;
}

void PathController::writeNode(Entity* follower, CEntityItem* item, Entity* node)
{
    if (property_detail::holds(follower, item))
        item->setEntity(follower->getNode(), node);
}

void PathController::report(Entity* follower, int error, const char16_t* text)
{
    // Every source asks for the nodes, each tick: a failure is told once.
    if (readItem(follower, m_error) == error)
        return;
    // The stored code is what silences repeats. A different error is still reported, and a
    // successful set-up writes noError, so the same failure can be told again later.
    writeItem(follower, m_error, error);
    follower->entityError(0, CQelString(text));
}

Entity* PathController::ensureNodes(Entity* follower)
{
    if (!follower)
        return nullptr;
    // Only the current node decides whether a set-up is needed. When it is empty, because it was
    // destroyed or because a step ran off the chain, the follower begins again at the start node.
    if (Entity* current = readNode(follower, m_current))
        return current;
    Entity* start = liveNode(m_startNode ? m_startNode->getValue(follower) : nullptr);
    if (!start) {
        report(follower, noStartNode, noStartNodeText);
        return nullptr;
    }
    // Written before the successor is looked up, so a start node without one still stays current
    // and the next call returns it above without reaching the report.
    writeNode(follower, m_current, start);
    Entity* next = m_nodes ? m_nodes->getNextNode(start) : nullptr;
    if (!next) {
        report(follower, noNextNode, noNextNodeText);
        return nullptr;
    }
    writeNode(follower, m_next, next);
    writeItem(follower, m_error, static_cast<int>(noError));
    return start;
}

Entity* PathController::getCurrentNode(Entity* follower)
{
    ensureNodes(follower);
    // Reads the item again instead of using the result of ensureNodes, which is null when the
    // start node has no successor although that start node is now current.
    return readNode(follower, m_current);
}

Entity* PathController::getNextNode(Entity* follower)
{
    ensureNodes(follower);
    return readNode(follower, m_next);
}

// Falling back to the follower's own place gives a segment end that asks for no movement when the
// node is empty.
CVector3 PathController::positionOf(Entity* follower, Entity* node)
{
    if (node)
        return node->ei_getPosition();
    return follower ? follower->ei_getPosition() : CVector3(0, 0, 0);
}

CVector3 PathController::getStartPosition(Entity* follower)
{
    return positionOf(follower, getCurrentNode(follower));
}

CVector3 PathController::getEndPosition(Entity* follower)
{
    Entity* next = getNextNode(follower);
    return positionOf(follower, next);
}

bool PathController::getContinueStart(Entity* follower)
{
    Entity* next = getNextNode(follower);
    if (!next)
        return false;
    // The start-side value looks at the node ahead: the answer is yes unless that node waits for
    // an event. getContinueEnd asks the same of the current node.
    return !(m_nodes && valueAtNode(m_nodes->getWaitForEventInput(), next, false));
}

bool PathController::getContinueEnd(Entity* follower)
{
    Entity* current = getCurrentNode(follower);
    return !(m_nodes && valueAtNode(m_nodes->getWaitForEventInput(), current, false));
}

bool PathController::getReverse(Entity* follower)
{
    // The answer is constant, but the call still sets up the nodes and reports a failure when this
    // source is the first one read.
    ensureNodes(follower);
    return false;
}

bool PathController::getLoadNext(Entity* follower)
{
    Entity* next = getNextNode(follower);
    // Looks one node beyond the segment. On a path A, B, C with current A and next B this is true
    // because B has C; with current B and next C it is false.
    return m_nodes && next && m_nodes->getNextNode(next);
}

bool PathController::getLoadPrev(Entity* follower)
{
    Entity* current = getCurrentNode(follower);
    return m_nodes && current && m_nodes->getPrevNode(current);
}

double PathController::getStartWait(Entity* follower)
{
    Entity* current = getCurrentNode(follower);
    return m_nodes ? valueAtNode(m_nodes->getWaitTimeInput(), current, 0.0f) : 0.0;
}

double PathController::getEndWait(Entity* follower)
{
    Entity* next = getNextNode(follower);
    return m_nodes ? valueAtNode(m_nodes->getWaitTimeInput(), next, 0.0f) : 0.0;
}

float PathController::getCurrentSpeed(Entity* follower)
{
    Entity* current = getCurrentNode(follower);
    // The speed comes from the node the segment begins at, so it holds for the whole segment in
    // both directions.
    return m_nodes ? valueAtNode(m_nodes->getTargetSpeedInput(), current, 1.0f) : 1.0f;
}

// On a path A, B, C with current A and next B, this gives current B and next C, and B fires. One
// more step gives current C and an empty next, and C fires.
void PathController::reachEnd(EntityInterface* follower)
{
    ensureNodes(follower);
    Entity* reached = readNode(follower, m_next);
    // Held while the items let go of it.
    qel_refptr<Entity> hold(reached);
    writeNode(follower, m_current, reached);
    // The successor is asked of the local pointer, since m_next is being overwritten here.
    writeNode(follower, m_next, m_nodes && reached ? m_nodes->getNextNode(reached) : nullptr);
    if (m_nodes && reached)
        m_nodes->fireReached(reached);
}

void PathController::reachStart(EntityInterface* follower)
{
    Entity* reached = ensureNodes(follower);
    // Covers the start node without a successor: ensureNodes gives null on that first call, yet
    // the node was stored as current.
    if (!reached)
        reached = readNode(follower, m_current);
    qel_refptr<Entity> hold(reached);
    writeNode(follower, m_next, reached);
    // With current B and next C on a path A, B, C this gives current A and next B, and B fires. At
    // the first node the current becomes empty, and the next ensureNodes sets up from the start
    // node.
    writeNode(follower, m_current, m_nodes && reached ? m_nodes->getPrevNode(reached) : nullptr);
    if (m_nodes && reached)
        m_nodes->fireReached(reached);
}

void PathController::teleportToEnd(EntityInterface* follower)
{
    ensureNodes(follower);
    Entity* current = readNode(follower, m_current);
    Entity* next = readNode(follower, m_next);
    // The teleport input is read at the current node, as in teleportToStart, and not at the
    // target. Only the position changes; stepping the nodes is left to reachEnd and reachStart.
    if (m_nodes && next && valueAtNode(m_nodes->getTeleportInput(), current, false))
        follower->ei_setPosition(next->ei_getPosition());
}

void PathController::teleportToStart(EntityInterface* follower)
{
    ensureNodes(follower);
    Entity* current = readNode(follower, m_current);
    if (m_nodes && current && valueAtNode(m_nodes->getTeleportInput(), current, false))
        follower->ei_setPosition(current->ei_getPosition());
}

// ---------------------------------------------------------------- movement

bool PathMovementModul::isNear(EntityInterface* entity, const CVector3& point)
{
    NetEntity* net = entity ? entity->getEntity() : nullptr;
    // The comparison is strict and uses the world object's position, not the stored one: with a
    // limit of 0.0078125, a distance of 0.005 counts as arrived and 0.01 does not.
    return net && (net->getPosition() - point).length() < arrivalDistance;
}

bool PathMovementModul::isAtSource(EntityInterface* entity) { return isNear(entity, getStoredSource(entity)); }
bool PathMovementModul::isAtDest(EntityInterface* entity) { return isNear(entity, getStoredDest(entity)); }

void PathMovementModul::drive(EntityInterface* entity, float speed)
{
    // The move is relative to the path: a speed of 3 gives (3, 0, 0) towards the destination, (-3,
    // 0, 0) towards the source, and 0 stops.
    if (NetEntity* net = entity ? entity->getEntity() : nullptr)
        net->setSelfMove(CVector3(speed, 0, 0));
}

void PathMovementModul::stopMoving(EntityInterface* entity) { drive(entity, 0.0f); }
void PathMovementModul::startMoveToDest(EntityInterface* entity) { drive(entity, getSpeed(entity)); }
void PathMovementModul::startMoveToSource(EntityInterface* entity) { drive(entity, -getSpeed(entity)); }

void PathMovementModul::updatePath(EntityInterface* entity, bool keepState)
{
    if (!keepState)
        setMovementState(entity, atSource);
    const CVector3 source = getSourcePosition(entity);
    const CVector3 dest = getDestPosition(entity);
    // Must come before the isAtDest check below, which compares with the stored destination and
    // would otherwise test the previous one.
    storePositions(entity, source, dest);
    const bool flag = getMoveFlag(entity);
    const float force = getForce(entity);
    if (NetEntity* net = entity->getEntity())
        net->setSolidPathMoveType(source, dest, force, NetRotation(), flag);
    if (!keepState && isAtDest(entity))
        setMovementState(entity, atDest);
}

// ---------------------------------------------------------------- slide door

void SlideDoorMovementModul::doRegister(CNodeDescription* stateDescription)
{
    PathMovementModul::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_doorState, getName() + u"doorstate", 0);
    property_detail::addDefaultItem(stateDescription, m_closeTime, getName() + u"closetime", 0.0);
}

int SlideDoorMovementModul::getDoorState(Entity* entity) { return readItem(entity, m_doorState); }
void SlideDoorMovementModul::setDoorState(Entity* entity, int state) { writeItem(entity, m_doorState, state); }
double SlideDoorMovementModul::getCloseTime(Entity* entity) { return readItem(entity, m_closeTime); }
void SlideDoorMovementModul::setCloseTime(Entity* entity, double seconds) { writeItem(entity, m_closeTime, seconds); }

void SlideDoorMovementModul::open(EntityInterface* entity)
{
    // Also keeps the think references balanced: a second open while the door is moving or open
    // would add one that the single release on closing does not give back.
    if (getDoorState(entity) != doorClosed)
        return;
    entity->addThink(thinkReason);
    setDoorState(entity, doorOpening);
    moveToDest(entity);
}

void SlideDoorMovementModul::notifyArriveDest(EntityInterface* entity)
{
    PathMovementModul::notifyArriveDest(entity);
    // The state is checked so that an arrival reported while the door is already open does not
    // restart the countdown.
    if (getDoorState(entity) != doorOpening)
        return;
    setDoorState(entity, doorOpen);
    setCloseTime(entity, getCloseDelaySourceValue(entity));
}

void SlideDoorMovementModul::notifyArriveSource(EntityInterface* entity)
{
    PathMovementModul::notifyArriveSource(entity);
    if (getDoorState(entity) != doorClosing)
        return;
    setDoorState(entity, doorClosed);
    setCloseTime(entity, 0.0);
    // Pairs with the addThink in open or afterLoad; the check above lets it run once per closing.
    entity->decThink(thinkReason);
}

void SlideDoorMovementModul::think(EntityInterface* entity, double seconds)
{
    // The tick of the arrival does not count: the whole delay is waited.
    const bool wasOpen = getDoorState(entity) == doorOpen;
    // May report the arrival and so change the door state, which is why the state is tested both
    // before and after it.
    PathMovementModul::think(entity, seconds);
    if (!wasOpen || getDoorState(entity) != doorOpen)
        return;
    const double left = getCloseTime(entity) - seconds;
    // A remainder of exactly 0 waits one more tick. With a delay of 0.5 and ticks of 0.25, the
    // ticks after the arrival leave 0.25, then 0, and the third gives -0.25 and starts the
    // closing.
    if (left < 0) {
        setCloseTime(entity, 0.0);
        // Set before the drive starts, so that an arrival reported from within moveToSource finds
        // the door closing and can finish it.
        setDoorState(entity, doorClosing);
        moveToSource(entity);
    } else {
        setCloseTime(entity, left);
    }
}

void SlideDoorMovementModul::afterLoad(EntityInterface* entity)
{
    PathMovementModul::afterLoad(entity);
    if (entity->getEntityState() == esWorld && isActive(getDoorState(entity)))
        entity->addThink(thinkReason);
}

void SlideDoorMovementModul::destroy(EntityInterface* entity)
{
    // The door state tells whether a reference is held: states 1 to 3 hold one, 0 holds none.
    if (isActive(getDoorState(entity)))
        entity->decThink(thinkReason);
    PathMovementModul::destroy(entity);
}

} // namespace QelGame
