// The path controller's methods as events of the connections.
#pragma once

#include "event/EventCompanions.h"
#include "movement/PathMovement.h"

namespace QelGame {

// Each use makes one event class that calls the named controller method with the entity and
// ignores the sender, plus its creator alias.
#define ORB_PATH_EVENT(Method, Id)                                                                           \
    class Event_PathController_##Method : public ModulEvent<Event_PathController_##Method, Id, PathController> { \
    public:                                                                                                  \
        void call(PathController& m, EntityInterface* entity, Entity* /*sender*/) { m.Method(entity); }     \
    };                                                                                                       \
    using Event_PathController_##Method##Creator = EventCreatorOf<Event_PathController_##Method>;

// A method added here also needs its QEL_REGISTER_EVENT line in PathMovement.cpp, and its name
// must match a PathController method taking an EntityInterface.
ORB_PATH_EVENT(reachStart, 2066)
ORB_PATH_EVENT(reachEnd, 2067)
ORB_PATH_EVENT(teleportToStart, 2070)
ORB_PATH_EVENT(teleportToEnd, 2071)

#undef ORB_PATH_EVENT

} // namespace QelGame
