// The events of the HUD inventory and the pick-up list: selection, use,
// throw away, erase, hide, the moves of a trade, the crafting calls and an
// announced addition.
#pragma once

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "hud/HUDInventory.h"
#include "hud/HUDInventoryList.h"

namespace QelGame {

// An event without parameters that calls Method on the HUD inventory.
template <class Self, int Id, void (HUDInventory::*Method)(Entity*)>
class HUDInventoryCall : public ModulEvent<Self, Id, HUDInventory> {
public:
    // Method is a template argument, so each event class is bound to its target at compile time
    // and needs no call of its own. The sender is not passed on.
    void call(HUDInventory& m, EntityInterface* entity, Entity* /*sender*/) { (m.*Method)(entity); }
};

// Event_HUDInventory_<name> without parameters, with its creator.
#define ORB_HUDINVENTORY_EVENT0(name, id)                                                         \
    class Event_HUDInventory_##name                                                               \
        : public HUDInventoryCall<Event_HUDInventory_##name, id, &HUDInventory::name> {};         \
    using Event_HUDInventory_##name##Creator = EventCreatorOf<Event_HUDInventory_##name>;

// The name is used twice, as the class suffix and as the HUDInventory method to call, so it must
// match a method that takes just an Entity*. The macro ends its own declarations, which is why
// these lines carry no semicolon.
ORB_HUDINVENTORY_EVENT0(updateDescription, 1088)
ORB_HUDINVENTORY_EVENT0(useSelectedItem, 166)
ORB_HUDINVENTORY_EVENT0(throwAwaySelectedItem, 167)
ORB_HUDINVENTORY_EVENT0(eraseSelectedItem, 1645)
ORB_HUDINVENTORY_EVENT0(hideCurrentItem, 169)
ORB_HUDINVENTORY_EVENT0(resetForeignEntity, 1588)
ORB_HUDINVENTORY_EVENT0(moveAllToOther, 1092)
ORB_HUDINVENTORY_EVENT0(resetCraftingToolType, 1090)

#undef ORB_HUDINVENTORY_EVENT0

class Event_HUDInventory_moveToOtherString
    : public ModulEvent<Event_HUDInventory_moveToOtherString, 1093, HUDInventory> {
public:
    // The fields hold the arguments between the filling of the event and call, which reads them as
    // they are then.
    CQelString name;
    int amount = 0;
    // Pairs each parameter name with the field that stores it. The text is separate from the C++
    // member, so renaming a field leaves the parameter name as it was, and a new field needs its
    // own entry here to be a parameter.
    static auto params()
    {
        return std::make_tuple(eventParam(u"name", &Event_HUDInventory_moveToOtherString::name),
                               eventParam(u"amount", &Event_HUDInventory_moveToOtherString::amount));
    }
    void call(HUDInventory& m, EntityInterface* entity, Entity* /*sender*/) { m.moveToOtherString(entity, name, amount); }
};
using Event_HUDInventory_moveToOtherStringCreator = EventCreatorOf<Event_HUDInventory_moveToOtherString>;

// Passes its count on unchanged, so any limit has to come from moveSelectedToOther. Without a
// given count the event asks for one.
class Event_HUDInventory_moveSelectedToOther
    : public ModulEvent<Event_HUDInventory_moveSelectedToOther, 1094, HUDInventory> {
public:
    int count = 1;
    static auto params() { return std::make_tuple(eventParam(u"count", &Event_HUDInventory_moveSelectedToOther::count)); }
    void call(HUDInventory& m, EntityInterface* entity, Entity* /*sender*/) { m.moveSelectedToOther(entity, count); }
};
using Event_HUDInventory_moveSelectedToOtherCreator = EventCreatorOf<Event_HUDInventory_moveSelectedToOther>;

// Unlike its neighbours it carries a type and no amount; the value, 1 unless set, reaches the
// inventory unchecked.
class Event_HUDInventory_moveIntelligentSelectedToOther
    : public ModulEvent<Event_HUDInventory_moveIntelligentSelectedToOther, 1095, HUDInventory> {
public:
    int type = 1;
    static auto params()
    {
        return std::make_tuple(eventParam(u"type", &Event_HUDInventory_moveIntelligentSelectedToOther::type));
    }
    void call(HUDInventory& m, EntityInterface* entity, Entity* /*sender*/)
    {
        m.moveIntelligentSelectedToOther(entity, type);
    }
};
using Event_HUDInventory_moveIntelligentSelectedToOtherCreator =
    EventCreatorOf<Event_HUDInventory_moveIntelligentSelectedToOther>;

// The count is a request, not a promise. HUDInventory::craftItem does nothing for a count below 1
// and, outside build mode, lowers it to what the stock allows: 10 with stock for 3 crafts 3.
class Event_HUDInventory_craftItem : public ModulEvent<Event_HUDInventory_craftItem, 1068, HUDInventory> {
public:
    int count = 1;
    static auto params() { return std::make_tuple(eventParam(u"count", &Event_HUDInventory_craftItem::count)); }
    void call(HUDInventory& m, EntityInterface* entity, Entity* /*sender*/) { m.craftItem(entity, count); }
};
using Event_HUDInventory_craftItemCreator = EventCreatorOf<Event_HUDInventory_craftItem>;

// Has the same shape as the craftItem event but calls automaticCraftItem under its own id.
class Event_HUDInventory_automaticCraftItem
    : public ModulEvent<Event_HUDInventory_automaticCraftItem, 1096, HUDInventory> {
public:
    // Starts at 64 where the craftItem event starts at 1, so leaving the parameter out of this
    // event asks for far more.
    int count = 64;
    static auto params() { return std::make_tuple(eventParam(u"count", &Event_HUDInventory_automaticCraftItem::count)); }
    void call(HUDInventory& m, EntityInterface* entity, Entity* /*sender*/) { m.automaticCraftItem(entity, count); }
};
using Event_HUDInventory_automaticCraftItemCreator = EventCreatorOf<Event_HUDInventory_automaticCraftItem>;

// Hands the tool name to the inventory as it is, with no test here that such a tool exists.
class Event_HUDInventory_setCraftingTool
    : public ModulEvent<Event_HUDInventory_setCraftingTool, 1091, HUDInventory> {
public:
    // Starts empty. HUDInventory::toolFits takes an empty current tool as fitting every recipe, so
    // an empty name is a meaningful value there.
    CQelString tool;
    static auto params() { return std::make_tuple(eventParam(u"tool", &Event_HUDInventory_setCraftingTool::tool)); }
    void call(HUDInventory& m, EntityInterface* entity, Entity* /*sender*/) { m.setCraftingTool(entity, tool); }
};
using Event_HUDInventory_setCraftingToolCreator = EventCreatorOf<Event_HUDInventory_setCraftingTool>;

// The third template argument is HUDInventoryList here, so call receives the list and not the
// HUDInventory that the other events of this header address.
class Event_HUDInventoryList_addItem : public ModulEvent<Event_HUDInventoryList_addItem, 1388, HUDInventoryList> {
public:
    CQelString name;
    int count = 1;
    static auto params()
    {
        return std::make_tuple(eventParam(u"name", &Event_HUDInventoryList_addItem::name),
                               eventParam(u"count", &Event_HUDInventoryList_addItem::count));
    }
    void call(HUDInventoryList& m, EntityInterface* entity, Entity* /*sender*/) { m.addItem(entity, name, count); }
};
using Event_HUDInventoryList_addItemCreator = EventCreatorOf<Event_HUDInventoryList_addItem>;

} // namespace QelGame
