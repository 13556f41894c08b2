// The events of the inventory grid.
#pragma once

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "hud/HUDInventoryGrid.h"

namespace QelGame {

// Hands a crafting request to the inventory grid, for the entity the event is delivered to; the
// sender is ignored. The count stays 1 unless the "count" parameter sets it.
class Event_HUDInventoryGrid_craftItem : public ModulEvent<Event_HUDInventoryGrid_craftItem, 168, HUDInventoryGrid> {
public:
    int count = 1;
    static auto params() { return std::make_tuple(eventParam(u"count", &Event_HUDInventoryGrid_craftItem::count)); }
    void call(HUDInventoryGrid& m, EntityInterface* entity, Entity* /*sender*/) { m.craftItem(entity, count); }
};
using Event_HUDInventoryGrid_craftItemCreator = EventCreatorOf<Event_HUDInventoryGrid_craftItem>;

} // namespace QelGame
