// The two events of the state machines, each with one int "v": switching
// the parent of the receiving state to child v, and handing notify id v to
// the receiving state. Any BaseStateMachine takes them as direct receiver.
#pragma once

#include <tuple>

#include "ai/StateMachine.h"
#include "entity/Entity.h"
#include "event/EventCompanions.h"

namespace QelGame {

class Event_BaseStateMachine_changeToNewParentState
    : public ModulEvent<Event_BaseStateMachine_changeToNewParentState, 13001, BaseStateMachine> {
public:
    int v = 0;
    static auto params() { return std::make_tuple(eventParam(u"v", &Event_BaseStateMachine_changeToNewParentState::v)); }
    void call(BaseStateMachine& state, EntityInterface* entity, Entity* /*sender*/);
};
using Event_BaseStateMachine_changeToNewParentStateCreator =
    EventCreatorOf<Event_BaseStateMachine_changeToNewParentState>;

class Event_BaseStateMachine_trigger_notifyEvent
    : public ModulEvent<Event_BaseStateMachine_trigger_notifyEvent, 13002, BaseStateMachine> {
public:
    int v = 0;
    static auto params() { return std::make_tuple(eventParam(u"v", &Event_BaseStateMachine_trigger_notifyEvent::v)); }
    void call(BaseStateMachine& state, EntityInterface* entity, Entity* /*sender*/);
};
using Event_BaseStateMachine_trigger_notifyEventCreator = EventCreatorOf<Event_BaseStateMachine_trigger_notifyEvent>;

} // namespace QelGame
