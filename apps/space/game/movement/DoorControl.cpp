/*
 * Turns door commands into moves of the linked movement and keeps the door state of each entity in
 * a state item made by doRegister. The commands read that state to choose a direction, moveTo
 * records it and starts the move, and the arrival callbacks later write open or closed.
 */
#include "movement/DoorControl.h"

#include "movement/DoorControlEvents.h"

#include "event/EventCompanions.h"
#include "io/NodeItem.h"
#include "property/ItemAccess.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_DoorControl_activate);
QEL_REGISTER_EVENT(Event_DoorControl_openDoor);
QEL_REGISTER_EVENT(Event_DoorControl_closeDoor);

void DoorControl::doRegister(CNodeDescription* stateDescription)
{
    MovementControl::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_state, getName() + u"State", 0);
}

int DoorControl::getState(Entity* entity) { return readItem(entity, m_state); }
void DoorControl::setState(Entity* entity, int state) { writeItem(entity, m_state, state); }

bool DoorControl::isMoveAble(Entity* entity)
{
    // The cast folds both bounds into one comparison: -1 becomes a huge unsigned number and fails
    // just as 4 does, while 0 to 3 pass.
    return static_cast<unsigned>(getState(entity)) <= closing;
}

// Uses m_movement unchecked, so every caller has to test it first.
void DoorControl::moveTo(EntityInterface* entity, bool dest)
{
    setState(entity, dest ? opening : closing);
    if (dest)
        m_movement->moveToDest(entity);
    else
        m_movement->moveToSource(entity);
}

void DoorControl::activate(EntityInterface* entity)
{
    if (!m_movement)
        return;
    const int state = getState(entity);
    if (state == closed || state == closing)
        moveTo(entity, true);
    else if (state == opening || state == open)
        moveTo(entity, false);
}

void DoorControl::openDoor(EntityInterface* entity)
{
    const int state = getState(entity);
    // A door that is already opening or open is left alone, so repeated calls do not start the
    // move again.
    if (m_movement && (state == closed || state == closing))
        moveTo(entity, true);
}

void DoorControl::closeDoor(EntityInterface* entity)
{
    const int state = getState(entity);
    if (m_movement && (state == opening || state == open))
        moveTo(entity, false);
}

} // namespace QelGame
