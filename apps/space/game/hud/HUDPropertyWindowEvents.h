// The event that asks a property window element to rebuild its view.
#pragma once

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "hud/HUDPropertyWindow.h"

namespace QelGame {

// Accepted only by a HUDPropertyWindow.
class Event_HUDPropertyWindow_updateView
    : public ModulEvent<Event_HUDPropertyWindow_updateView, 62865, HUDPropertyWindow> {
public:
    void call(HUDPropertyWindow& window, EntityInterface* entity, Entity* /*sender*/) { window.updateView(entity); }
};
using Event_HUDPropertyWindow_updateViewCreator = EventCreatorOf<Event_HUDPropertyWindow_updateView>;

} // namespace QelGame
