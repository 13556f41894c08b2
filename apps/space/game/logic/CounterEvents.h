// The events of the counter's methods.
#pragma once

#include "event/EventCompanions.h"
#include "logic/Counter.h"

namespace QelGame {

// Connects events to the counter's inc, dec and reset. Each call passes on the entity it is given,
// so that entity's own count changes, and it ignores the sender. None of them has parameters; the
// step and the reset value are the counter's affair.
class Event_Counter_inc : public ModulEvent<Event_Counter_inc, 2019, Counter> {
public:
    void call(Counter& m, EntityInterface* entity, Entity* /*sender*/) { m.inc(entity); }
};
using Event_Counter_incCreator = EventCreatorOf<Event_Counter_inc>;

class Event_Counter_dec : public ModulEvent<Event_Counter_dec, 2020, Counter> {
public:
    void call(Counter& m, EntityInterface* entity, Entity* /*sender*/) { m.dec(entity); }
};
using Event_Counter_decCreator = EventCreatorOf<Event_Counter_dec>;

class Event_Counter_reset : public ModulEvent<Event_Counter_reset, 2021, Counter> {
public:
    void call(Counter& m, EntityInterface* entity, Entity* /*sender*/) { m.reset(entity); }
};
using Event_Counter_resetCreator = EventCreatorOf<Event_Counter_reset>;

} // namespace QelGame
