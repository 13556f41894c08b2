// The event of the light module.
#pragma once

#include "effect/LightModul.h"
#include "event/EventCompanions.h"

namespace QelGame {

class Event_LightModul_updateLight : public ModulEvent<Event_LightModul_updateLight, 3760, LightModul> {
public:
    void call(LightModul& m, EntityInterface* entity, Entity* /*sender*/) { m.updateLight(entity); }
};
using Event_LightModul_updateLightCreator = EventCreatorOf<Event_LightModul_updateLight>;

} // namespace QelGame
