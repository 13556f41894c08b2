// The events of the use-item module: key presses and releases forwarded as
// commands, a block of the entity for a time, and the use of an item of a
// named class.
#pragma once

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "useitem/UseItemModul.h"

namespace QelGame {

// Shows the pattern of the events here: the class hands itself to ModulEvent as a template
// argument, params() ties a field to its name, and call() passes the field to the module.
class Event_UseItemModul_command : public ModulEvent<Event_UseItemModul_command, 140, UseItemModul> {
public:
    int command = 0;
    // Holds a pointer to the member, not a value, so no event object is needed to list the
    // parameters. A new field needs an entry here as well as its use in call().
    static auto params() { return std::make_tuple(eventParam(u"command", &Event_UseItemModul_command::command)); }
    void call(UseItemModul& m, EntityInterface* entity, Entity* /*sender*/) { m.command(entity, command); }
};
using Event_UseItemModul_commandCreator = EventCreatorOf<Event_UseItemModul_command>;

class Event_UseItemModul_block : public ModulEvent<Event_UseItemModul_block, 141, UseItemModul> {
public:
    float time = 0;
    static auto params() { return std::make_tuple(eventParam(u"time", &Event_UseItemModul_block::time)); }
    void call(UseItemModul& m, EntityInterface* entity, Entity* /*sender*/)
    {
        // The time goes on unchecked, zero and negative values included. Widening keeps the
        // float's rounding: 0.1f arrives as about 0.1000000015.
        m.block(entity, static_cast<double>(time));
    }
};
using Event_UseItemModul_blockCreator = EventCreatorOf<Event_UseItemModul_block>;

class Event_UseItemModul_useByEntityClassString
    : public ModulEvent<Event_UseItemModul_useByEntityClassString, 142, UseItemModul> {
public:
    // Starts empty without an initializer, unlike the number fields; an empty name is passed on
    // like any other.
    CQelString name;
    static auto params()
    {
        return std::make_tuple(eventParam(u"name", &Event_UseItemModul_useByEntityClassString::name));
    }
    void call(UseItemModul& m, EntityInterface* entity, Entity* /*sender*/) { m.useByEntityClassString(entity, name); }
};
using Event_UseItemModul_useByEntityClassStringCreator = EventCreatorOf<Event_UseItemModul_useByEntityClassString>;

// Has the same parameter name as the command event, so only the event class tells a release from a
// press.
class Event_UseItemModul_upcommand : public ModulEvent<Event_UseItemModul_upcommand, 143, UseItemModul> {
public:
    int command = 0;
    static auto params() { return std::make_tuple(eventParam(u"command", &Event_UseItemModul_upcommand::command)); }
    void call(UseItemModul& m, EntityInterface* entity, Entity* /*sender*/) { m.upcommand(entity, command); }
};
using Event_UseItemModul_upcommandCreator = EventCreatorOf<Event_UseItemModul_upcommand>;

} // namespace QelGame
