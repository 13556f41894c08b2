// The relay sensor's event: it sends the receiving relay sensor's stored
// notify id. It carries no parameters.
#pragma once

#include "ai/AIEventSender.h"
#include "entity/Entity.h"
#include "event/EventCompanions.h"

namespace QelGame {

class Event_RelaySensor_triggerNotifyEvent
    : public ModulEvent<Event_RelaySensor_triggerNotifyEvent, 13000, RelaySensor> {
public:
    void call(RelaySensor& sensor, EntityInterface* entity, Entity* /*sender*/) { sensor.triggerNotifyEvent(entity); }
};
using Event_RelaySensor_triggerNotifyEventCreator = EventCreatorOf<Event_RelaySensor_triggerNotifyEvent>;

} // namespace QelGame
