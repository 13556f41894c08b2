// The HUD manager's events: fill and empty a HUD slot for the entity they
// are delivered to.
#pragma once

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "hud/HUDManager.h"

namespace QelGame {

// Carries the filling and emptying of a slot to the HUD manager, which finds the slot by name. The
// target is the entity whose view changes, while the "entity" parameter is the one whose class
// supplies the item; the two can differ, as with a player and the tool in hand.
class Event_HUDManager_loadSlot : public ModulEvent<Event_HUDManager_loadSlot, 501, HUDManager> {
public:
    CQelString slot;
    EventEntityParam entity;
    CQelString item;
    static auto params()
    {
        return std::make_tuple(eventParam(u"slot", &Event_HUDManager_loadSlot::slot),
                               eventParam(u"entity", &Event_HUDManager_loadSlot::entity),
                               eventParam(u"item", &Event_HUDManager_loadSlot::item));
    }
    void call(HUDManager& m, EntityInterface* target, Entity* /*sender*/)
    {
        m.loadSlot(target, slot, entity.get(), item);
    }
};
using Event_HUDManager_loadSlotCreator = EventCreatorOf<Event_HUDManager_loadSlot>;

// Needs only the slot name, because unloading stores a null entity and an empty item name.
class Event_HUDManager_unloadSlot : public ModulEvent<Event_HUDManager_unloadSlot, 502, HUDManager> {
public:
    CQelString slot;
    static auto params() { return std::make_tuple(eventParam(u"slot", &Event_HUDManager_unloadSlot::slot)); }
    void call(HUDManager& m, EntityInterface* target, Entity* /*sender*/) { m.unloadSlot(target, slot); }
};
using Event_HUDManager_unloadSlotCreator = EventCreatorOf<Event_HUDManager_unloadSlot>;

} // namespace QelGame
