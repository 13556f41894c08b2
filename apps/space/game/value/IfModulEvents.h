// The event that triggers an IfModul; it carries nothing.
#pragma once

#include "event/EventCompanions.h"
#include "value/IfModul.h"

namespace QelGame {

class Event_IfModul_trigger : public ModulEvent<Event_IfModul_trigger, 16542, IfModul> {
public:
    void call(IfModul& modul, EntityInterface* entity, Entity* /*sender*/) { modul.trigger(entity); }
};
using Event_IfModul_triggerCreator = EventCreatorOf<Event_IfModul_trigger>;

} // namespace QelGame
