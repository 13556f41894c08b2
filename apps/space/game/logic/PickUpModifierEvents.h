// The pick-up modifier called by an event: "e" the entity to pick up,
// "checkonly" whether only to ask. Without a hit record the distance is the
// one between the event's entity and "e".
#pragma once

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "logic/EntityModifiers.h"

namespace QelGame {

class Event_PickUpModifier_modify_entity
    : public ModulEvent<Event_PickUpModifier_modify_entity, 4523, PickUpModifier> {
public:
    EventEntityParam e;
    bool checkonly = false;
    static auto params()
    {
        return std::make_tuple(eventParam(u"e", &Event_PickUpModifier_modify_entity::e),
                               eventParam(u"checkonly", &Event_PickUpModifier_modify_entity::checkonly));
    }
    void call(PickUpModifier& m, EntityInterface* entity, Entity* /*sender*/)
    {
        m.modify_entity(entity, e.get(), checkonly, nullptr);
    }
};
using Event_PickUpModifier_modify_entityCreator = EventCreatorOf<Event_PickUpModifier_modify_entity>;

} // namespace QelGame
