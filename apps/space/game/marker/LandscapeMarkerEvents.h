// The update event of the landscape marker: no parameters.
#pragma once

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "marker/LandscapeMarker.h"

namespace QelGame {

class Event_LandscapeMarker_updateMarker
    : public ModulEvent<Event_LandscapeMarker_updateMarker, 3865, LandscapeMarker> {
public:
    void call(LandscapeMarker& m, EntityInterface* entity, Entity* /*sender*/) { m.updateMarker(entity); }
};
using Event_LandscapeMarker_updateMarkerCreator = EventCreatorOf<Event_LandscapeMarker_updateMarker>;

} // namespace QelGame
