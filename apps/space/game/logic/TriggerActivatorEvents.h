// The switch events of the trigger activators: no parameters.
#pragma once

#include "event/EventCompanions.h"
#include "logic/TriggerActivator.h"

namespace QelGame {

// Switches the activator on for the event's entity and ignores the sender. Sending it again while
// the entity has its trigger changes nothing, so several sources may send it.
class Event_TriggerActivator_activate : public ModulEvent<Event_TriggerActivator_activate, 2016, TriggerActivator> {
public:
    void call(TriggerActivator& m, EntityInterface* entity, Entity* /*sender*/) { m.activate(entity); }
};
using Event_TriggerActivator_activateCreator = EventCreatorOf<Event_TriggerActivator_activate>;

// For an entity that is off this does nothing, so a sender need not ask for the state first.
class Event_TriggerActivator_deactivate
    : public ModulEvent<Event_TriggerActivator_deactivate, 2017, TriggerActivator> {
public:
    void call(TriggerActivator& m, EntityInterface* entity, Entity* /*sender*/) { m.deactivate(entity); }
};
using Event_TriggerActivator_deactivateCreator = EventCreatorOf<Event_TriggerActivator_deactivate>;

// The one switch event whose direction depends on the state it meets: an entity with a trigger
// loses it, one without gets it.
class Event_TriggerActivator_swap : public ModulEvent<Event_TriggerActivator_swap, 2018, TriggerActivator> {
public:
    void call(TriggerActivator& m, EntityInterface* entity, Entity* /*sender*/) { m.swap(entity); }
};
using Event_TriggerActivator_swapCreator = EventCreatorOf<Event_TriggerActivator_swap>;

} // namespace QelGame
