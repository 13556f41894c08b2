// The emit event of the trigger emitter: no parameters.
#pragma once

#include "event/EventCompanions.h"
#include "sense/TriggerEmitter.h"

namespace QelGame {

class Event_TriggerEmitter_emitTrigger : public ModulEvent<Event_TriggerEmitter_emitTrigger, 2015, TriggerEmitter> {
public:
    void call(TriggerEmitter& m, EntityInterface* entity, Entity* /*sender*/) { m.emitTrigger(entity); }
};
using Event_TriggerEmitter_emitTriggerCreator = EventCreatorOf<Event_TriggerEmitter_emitTrigger>;

} // namespace QelGame
