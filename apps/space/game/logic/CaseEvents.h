// The events of the case and condition modules.
#pragma once

#include "event/EventCompanions.h"
#include "logic/EventCaseModul.h"

namespace QelGame {

// Lets the case and condition modules be triggered by events. Each class names its module type as
// a template argument of ModulEvent, and its call passes the entity on to one method of that
// module, leaving the sender unused. The activateID event also carries a number, which params ties
// to the text name "id" and call hands over with the entity.
class Event_EventIf_activate : public ModulEvent<Event_EventIf_activate, 2001, EventIf> {
public:
    void call(EventIf& m, EntityInterface* entity, Entity* /*sender*/) { m.activate(entity); }
};
using Event_EventIf_activateCreator = EventCreatorOf<Event_EventIf_activate>;

class Event_EventCaseModul_activate : public ModulEvent<Event_EventCaseModul_activate, 2003, EventCaseModul> {
public:
    void call(EventCaseModul& m, EntityInterface* entity, Entity* /*sender*/) { m.activate(entity); }
};
using Event_EventCaseModul_activateCreator = EventCreatorOf<Event_EventCaseModul_activate>;

class Event_EventCaseModul_activateID : public ModulEvent<Event_EventCaseModul_activateID, 2004, EventCaseModul> {
public:
    // Stays 0 unless the parameter is set, so an event without it asks for case id 0.
    int id = 0;
    static auto params() { return std::make_tuple(eventParam(u"id", &Event_EventCaseModul_activateID::id)); }
    void call(EventCaseModul& m, EntityInterface* entity, Entity* /*sender*/) { m.activateID(entity, id); }
};
using Event_EventCaseModul_activateIDCreator = EventCreatorOf<Event_EventCaseModul_activateID>;

} // namespace QelGame
