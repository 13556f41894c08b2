// The door control's commands as events of the connections.
#pragma once

#include "event/EventCompanions.h"
#include "movement/DoorControl.h"

namespace QelGame {

// Method is pasted into the class names and also called on the door, so it must name a public
// DoorControl method that takes just the entity; the sender is dropped. With openDoor the macro
// yields Event_DoorControl_openDoor and Event_DoorControl_openDoorCreator.
#define ORB_DOOR_EVENT(Method, Id)                                                                         \
    class Event_DoorControl_##Method : public ModulEvent<Event_DoorControl_##Method, Id, DoorControl> {     \
    public:                                                                                                \
        void call(DoorControl& door, EntityInterface* entity, Entity* /*sender*/) { door.Method(entity); } \
    };                                                                                                     \
    using Event_DoorControl_##Method##Creator = EventCreatorOf<Event_DoorControl_##Method>;

// DoorControl.cpp registers these classes by name, so a renamed command has to change there too.
ORB_DOOR_EVENT(activate, 3701)
ORB_DOOR_EVENT(openDoor, 3702)
ORB_DOOR_EVENT(closeDoor, 3703)

#undef ORB_DOOR_EVENT

} // namespace QelGame
