// The event that tells every bridge of a HUD element that its data changed.
#pragma once

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "hud/BaseHUD.h"

namespace QelGame {

// Accepted by every HUD element.
class Event_BaseHUD_notifyDataChange : public ModulEvent<Event_BaseHUD_notifyDataChange, 3088, BaseHUD> {
public:
    void call(BaseHUD& element, EntityInterface* entity, Entity* /*sender*/) { element.notifyDataChange(entity); }
};
using Event_BaseHUD_notifyDataChangeCreator = EventCreatorOf<Event_BaseHUD_notifyDataChange>;

} // namespace QelGame
