// The events of the bool instance property's methods.
#pragma once

#include "event/EventCompanions.h"
#include "property/BoolInstanceProperty.h"

namespace QelGame {

// The four events take the ids 9600 to 9603 in the order of declaration. Each receives the
// property module by reference and the entity separately, so the event object itself stores
// neither.
class Event_BoolInstanceProperty_setTrue
    : public ModulEvent<Event_BoolInstanceProperty_setTrue, 9600, BoolInstanceProperty> {
public:
    void call(BoolInstanceProperty& p, EntityInterface* entity, Entity* /*sender*/) { p.setTrue(entity); }
};
using Event_BoolInstanceProperty_setTrueCreator = EventCreatorOf<Event_BoolInstanceProperty_setTrue>;

class Event_BoolInstanceProperty_setFalse
    : public ModulEvent<Event_BoolInstanceProperty_setFalse, 9601, BoolInstanceProperty> {
public:
    void call(BoolInstanceProperty& p, EntityInterface* entity, Entity* /*sender*/) { p.setFalse(entity); }
};
using Event_BoolInstanceProperty_setFalseCreator = EventCreatorOf<Event_BoolInstanceProperty_setFalse>;

// Carries no value: what the property becomes is left to its own swap.
class Event_BoolInstanceProperty_swap : public ModulEvent<Event_BoolInstanceProperty_swap, 9602, BoolInstanceProperty> {
public:
    void call(BoolInstanceProperty& p, EntityInterface* entity, Entity* /*sender*/) { p.swap(entity); }
};
using Event_BoolInstanceProperty_swapCreator = EventCreatorOf<Event_BoolInstanceProperty_swap>;

class Event_BoolInstanceProperty_setValue
    : public ModulEvent<Event_BoolInstanceProperty_setValue, 9603, BoolInstanceProperty> {
public:
    // An event whose v is never set carries true, whereas the setValue event of GameBoolProperty
    // starts at false.
    bool v = true;
    // Ties the parameter name "v" to the member that call passes on. Renaming the member alone
    // leaves the parameter's name unchanged.
    static auto params() { return std::make_tuple(eventParam(u"v", &Event_BoolInstanceProperty_setValue::v)); }
    void call(BoolInstanceProperty& p, EntityInterface* entity, Entity* /*sender*/) { p.setValue(entity, v); }
};
using Event_BoolInstanceProperty_setValueCreator = EventCreatorOf<Event_BoolInstanceProperty_setValue>;

} // namespace QelGame
