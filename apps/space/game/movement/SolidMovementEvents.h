// The solid movement's methods as events of the connections.
#pragma once

#include "event/EventCompanions.h"
#include "movement/SolidMovementModul.h"

namespace QelGame {

// Call is pasted into the body as it stands, so it has to use the parameter names m and entity;
// the sender is unnamed and out of its reach. The method name is joined into both the class name
// and its Creator alias.
#define ORB_SOLID_EVENT(Method, Id, Call)                                                                   \
    class Event_SolidMovementModul_##Method                                                                 \
        : public ModulEvent<Event_SolidMovementModul_##Method, Id, SolidMovementModul> {                    \
    public:                                                                                                 \
        void call(SolidMovementModul& m, EntityInterface* entity, Entity* /*sender*/) { Call; }             \
    };                                                                                                      \
    using Event_SolidMovementModul_##Method##Creator = EventCreatorOf<Event_SolidMovementModul_##Method>;

// Gives Event_SolidMovementModul_moveToSource with the number 110. The updatePath event below
// passes keepState false, unlike init and stopMovement, which pass true.
ORB_SOLID_EVENT(moveToSource, 110, m.moveToSource(entity))
ORB_SOLID_EVENT(moveToDest, 111, m.moveToDest(entity))
ORB_SOLID_EVENT(stopCurrentMove, 112, m.stopCurrentMove(entity))
ORB_SOLID_EVENT(continueCurrentMove, 113, m.continueCurrentMove(entity))
ORB_SOLID_EVENT(updatePath, 2068, m.updatePath(entity, false))

#undef ORB_SOLID_EVENT

} // namespace QelGame
