// The events of the first-person rules: use, hurt (by the activating
// entity), hurt without source and hurt by a named source entity.
#pragma once

#include <tuple>

#include "event/EventCompanions.h"
#include "rules/FirstPersonGameRules.h"

namespace QelGame {

// The base template takes the class itself, a number and the rules type; call() is handed the
// rules object and forwards to one method. Entity and sender go on unchanged, since a use has no
// parameters of its own.
class Event_FirstPersonGameRules_use : public ModulEvent<Event_FirstPersonGameRules_use, 120, FirstPersonGameRules> {
public:
    void call(FirstPersonGameRules& m, EntityInterface* entity, Entity* sender) { m.use(entity, sender); }
};
using Event_FirstPersonGameRules_useCreator = EventCreatorOf<Event_FirstPersonGameRules_use>;

class Event_FirstPersonGameRules_hurt
    : public ModulEvent<Event_FirstPersonGameRules_hurt, 121, FirstPersonGameRules> {
public:
    // Starting values: with no parameters set, the hurt is 10 of type 0.
    float amount = 10;
    int type = 0;
    // Ties each parameter name to the member that holds it. call() reads those members, so a new
    // parameter needs a member, an entry here and a place in the call.
    static auto params()
    {
        return std::make_tuple(eventParam(u"amount", &Event_FirstPersonGameRules_hurt::amount),
                               eventParam(u"type", &Event_FirstPersonGameRules_hurt::type));
    }
    void call(FirstPersonGameRules& m, EntityInterface* entity, Entity* sender) { m.hurt(entity, sender, amount, type); }
};
using Event_FirstPersonGameRules_hurtCreator = EventCreatorOf<Event_FirstPersonGameRules_hurt>;

class Event_FirstPersonGameRules_hurtNoSource
    : public ModulEvent<Event_FirstPersonGameRules_hurtNoSource, 176, FirstPersonGameRules> {
public:
    float amount = 10;
    int type = 0;
    static auto params()
    {
        return std::make_tuple(eventParam(u"amount", &Event_FirstPersonGameRules_hurtNoSource::amount),
                               eventParam(u"type", &Event_FirstPersonGameRules_hurtNoSource::type));
    }
    // The sender is left unnamed because it is dropped: unlike the hurt event above, the rules get
    // no entity to hold responsible.
    void call(FirstPersonGameRules& m, EntityInterface* entity, Entity* /*sender*/)
    {
        m.hurtNoSource(entity, amount, type);
    }
};
using Event_FirstPersonGameRules_hurtNoSourceCreator = EventCreatorOf<Event_FirstPersonGameRules_hurtNoSource>;

class Event_FirstPersonGameRules_hurtSource
    : public ModulEvent<Event_FirstPersonGameRules_hurtSource, 177, FirstPersonGameRules> {
public:
    // Holds the source as a parameter object rather than an entity pointer; call() asks it for the
    // entity.
    EventEntityParam entitysource;
    float amount = 10;
    int type = 0;
    static auto params()
    {
        return std::make_tuple(eventParam(u"entitysource", &Event_FirstPersonGameRules_hurtSource::entitysource),
                               eventParam(u"amount", &Event_FirstPersonGameRules_hurtSource::amount),
                               eventParam(u"type", &Event_FirstPersonGameRules_hurtSource::type));
    }
    void call(FirstPersonGameRules& m, EntityInterface* entity, Entity* /*sender*/)
    {
        // get() runs at each call, so the source is looked up when the event fires, and it takes
        // the place the sender has in the plain hurt event.
        m.hurtSource(entity, entitysource.get(), amount, type);
    }
};
using Event_FirstPersonGameRules_hurtSourceCreator = EventCreatorOf<Event_FirstPersonGameRules_hurtSource>;

} // namespace QelGame
