// The events of the published bool's methods.
#pragma once

#include "event/EventCompanions.h"
#include "property/GameBoolProperty.h"

namespace QelGame {

// The ids do not follow the order of declaration: setTrue has 2008, setFalse 2005, swap 2006 and
// setValue 2007.
class Event_GameBoolProperty_setTrue : public ModulEvent<Event_GameBoolProperty_setTrue, 2008, GameBoolProperty> {
public:
    // The sender plays no part; only the slot of the given entity changes.
    void call(GameBoolProperty& p, EntityInterface* entity, Entity* /*sender*/) { p.setTrue(entity); }
};
using Event_GameBoolProperty_setTrueCreator = EventCreatorOf<Event_GameBoolProperty_setTrue>;

class Event_GameBoolProperty_setFalse : public ModulEvent<Event_GameBoolProperty_setFalse, 2005, GameBoolProperty> {
public:
    void call(GameBoolProperty& p, EntityInterface* entity, Entity* /*sender*/) { p.setFalse(entity); }
};
using Event_GameBoolProperty_setFalseCreator = EventCreatorOf<Event_GameBoolProperty_setFalse>;

// Unlike the setting events, this one depends on the slot's current value, so delivering it twice
// restores the value from before.
class Event_GameBoolProperty_swap : public ModulEvent<Event_GameBoolProperty_swap, 2006, GameBoolProperty> {
public:
    void call(GameBoolProperty& p, EntityInterface* entity, Entity* /*sender*/) { p.swap(entity); }
};
using Event_GameBoolProperty_swapCreator = EventCreatorOf<Event_GameBoolProperty_swap>;

// Without a bound source the event carries false.
class Event_GameBoolProperty_setValue : public ModulEvent<Event_GameBoolProperty_setValue, 2007, GameBoolProperty> {
public:
    bool b = false;
    // Ties the parameter name "b" to the member that call reads. The events of the ranged int name
    // theirs "v", so the names are not interchangeable.
    static auto params() { return std::make_tuple(eventParam(u"b", &Event_GameBoolProperty_setValue::b)); }
    void call(GameBoolProperty& p, EntityInterface* entity, Entity* /*sender*/) { p.setValue(entity, b); }
};
using Event_GameBoolProperty_setValueCreator = EventCreatorOf<Event_GameBoolProperty_setValue>;

} // namespace QelGame
