// The events of the effect module: a one-shot instance at a position (with
// or without a direction), and the attached instance switched on and off.
// A parameter without a source keeps its default: position (0, 0, 0),
// direction (0, 1, 0).
#pragma once

#include "effect/BaseEffect.h"
#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "math/Vector.h"

namespace QelGame {

class Event_BaseEffect_activate : public ModulEvent<Event_BaseEffect_activate, 1001, BaseEffect> {
public:
    CVector3 position = CVector3(0, 0, 0);
    static auto params() { return std::make_tuple(eventParam(u"position", &Event_BaseEffect_activate::position)); }
    void call(BaseEffect& effect, EntityInterface* entity, Entity* /*sender*/) { effect.activate(entity, position); }
};
using Event_BaseEffect_activateCreator = EventCreatorOf<Event_BaseEffect_activate>;

class Event_BaseEffect_activateDirection
    : public ModulEvent<Event_BaseEffect_activateDirection, 1002, BaseEffect> {
public:
    CVector3 position = CVector3(0, 0, 0);
    CVector3 direction = CVector3(0, 1, 0);
    static auto params()
    {
        return std::make_tuple(eventParam(u"position", &Event_BaseEffect_activateDirection::position),
                               eventParam(u"direction", &Event_BaseEffect_activateDirection::direction));
    }
    void call(BaseEffect& effect, EntityInterface* entity, Entity* /*sender*/)
    {
        effect.activateDirection(entity, position, direction);
    }
};
using Event_BaseEffect_activateDirectionCreator = EventCreatorOf<Event_BaseEffect_activateDirection>;

class Event_BaseEffect_enable : public ModulEvent<Event_BaseEffect_enable, 1003, BaseEffect> {
public:
    void call(BaseEffect& effect, EntityInterface* entity, Entity* /*sender*/) { effect.enable(entity); }
};
using Event_BaseEffect_enableCreator = EventCreatorOf<Event_BaseEffect_enable>;

class Event_BaseEffect_disable : public ModulEvent<Event_BaseEffect_disable, 1004, BaseEffect> {
public:
    void call(BaseEffect& effect, EntityInterface* entity, Entity* /*sender*/) { effect.disable(entity); }
};
using Event_BaseEffect_disableCreator = EventCreatorOf<Event_BaseEffect_disable>;

} // namespace QelGame
