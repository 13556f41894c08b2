// The events through which the key module, the AI and the connections of
// entity class files call the character movement: look speed, impulse,
// look-relative movement, look, stances and the jump. A value that is no
// number (from a damaged save, say) counts as 0.
#pragma once

#include <cmath>

#include "event/EventCompanions.h"
#include "movement/MovementModul.h"

namespace QelGame {

namespace movement_events {
// Infinities count as 0 as well as NaN. Once a NaN got into a stored look speed or movement, the
// adding methods could not bring it back to a number.
inline float finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
// Works on each component by itself, so (NaN, 2, infinity) becomes (0, 2, 0) and the usable part
// of a damaged vector survives.
inline CVector3 finite(const CVector3& v)
{
    return CVector3(finite(v.x), finite(v.y), finite(v.z));
}
} // namespace movement_events

// One vector parameter under the key, handed to the method.
#define ORB_MOVEMENT_VECTOR_EVENT(Method, Id, Key)                                                        \
    class Event_MovementModul_##Method : public ModulEvent<Event_MovementModul_##Method, Id, MovementModul> { \
    public:                                                                                               \
        CVector3 value{0, 0, 0};                                                                          \
        static auto params() { return std::make_tuple(eventParam(Key, &Event_MovementModul_##Method::value)); } \
        void call(MovementModul& m, EntityInterface* entity, Entity* /*sender*/)                          \
        {                                                                                                 \
            m.Method(entity, movement_events::finite(value));                                             \
        }                                                                                                 \
    };                                                                                                    \
    using Event_MovementModul_##Method##Creator = EventCreatorOf<Event_MovementModul_##Method>;

// No parameters.
#define ORB_MOVEMENT_PLAIN_EVENT(Method, Id, Call)                                                        \
    class Event_MovementModul_##Method : public ModulEvent<Event_MovementModul_##Method, Id, MovementModul> { \
    public:                                                                                               \
        void call(MovementModul& m, EntityInterface* entity, Entity* /*sender*/) { Call; }                \
    };                                                                                                    \
    using Event_MovementModul_##Method##Creator = EventCreatorOf<Event_MovementModul_##Method>;

// The first argument must be the exact name of a MovementModul method taking an entity and a
// vector, since the macro both calls it and builds the class and creator names from it.
// MovementModul.cpp registers the classes under those names. The number is the event's id and the
// text the key of its parameter, so files that use the event depend on both.
ORB_MOVEMENT_VECTOR_EVENT(setLookSpeed, 100, u"rotation")
ORB_MOVEMENT_VECTOR_EVENT(addLookSpeed, 101, u"rotation")
ORB_MOVEMENT_VECTOR_EVENT(applyImpulseIfOnGround, 102, u"direction")
ORB_MOVEMENT_VECTOR_EVENT(setLookMovement, 103, u"direction")
ORB_MOVEMENT_VECTOR_EVENT(addLookMovement, 104, u"direction")

class Event_MovementModul_addLook : public ModulEvent<Event_MovementModul_addLook, 105, MovementModul> {
public:
    // The defaults make a parameter that is not set add nothing to that angle.
    float x = 0;
    float y = 0;
    // Written out by hand because the vector macro handles a single parameter, while this event
    // has two plain floats.
    static auto params()
    {
        return std::make_tuple(eventParam(u"x", &Event_MovementModul_addLook::x),
                               eventParam(u"y", &Event_MovementModul_addLook::y));
    }
    // Both values are added to the look at once, without scaling by time; a steady turn is the job
    // of the look speed events.
    void call(MovementModul& m, EntityInterface* entity, Entity* /*sender*/)
    {
        m.addLook(entity, movement_events::finite(x), movement_events::finite(y));
    }
};
using Event_MovementModul_addLookCreator = EventCreatorOf<Event_MovementModul_addLook>;

// The third argument is a whole call on m and entity, the parameter names inside the macro, so
// extra fixed arguments can be written there.
ORB_MOVEMENT_PLAIN_EVENT(beginCrouch, 106, m.beginCrouch(entity))
ORB_MOVEMENT_PLAIN_EVENT(endCrouch, 107, m.endCrouch(entity))
ORB_MOVEMENT_PLAIN_EVENT(beginLie, 108, m.beginLie(entity))
ORB_MOVEMENT_PLAIN_EVENT(endLie, 109, m.endLie(entity))
// Always with the jump pause.
ORB_MOVEMENT_PLAIN_EVENT(dojump, 2110, m.dojump(entity, true))

#undef ORB_MOVEMENT_VECTOR_EVENT
#undef ORB_MOVEMENT_PLAIN_EVENT

} // namespace QelGame
