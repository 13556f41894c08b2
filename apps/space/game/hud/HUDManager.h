// The root of an entity class's HUD tree, which the game entity class files
// into its HUD manager slot; it answers itself as the HUD manager of the
// tree. It indexes the tree's HUD slots and HUD items by module name: a slot
// shows, per entity, the item of a stored name from the HUD manager of a
// stored entity's class (the tool a player holds shows its own display).
#pragma once

#include <map>
#include <vector>

#include "hud/BaseHUD.h"

namespace QelGame {

class HUDSlot;

class HUDManager : public BaseHUD {
public:
    explicit HUDManager(EntityClass* owner) : BaseHUD(owner, nullptr) {}
    CQelString getClassName() override { return CQelString(u"HUDManager"); }
    BaseHUD* getHUDManager() override { return this; }

    // Both keep every element in the order added; by name only the first
    // one of a name is found.
    void addSlot(HUDSlot* slot);
    void addItem(BaseHUD* item);
    // Null when no slot or item of the name was added.
    HUDSlot* getSlot(const CQelString& name) const;
    BaseHUD* getItem(const CQelString& name) const;
    int getSlotCount() const { return static_cast<int>(m_slots.size()); }
    int getItemCount() const { return static_cast<int>(m_items.size()); }

    // For this entity, the named slot shows the item of that name from the
    // slot entity's HUD; an unknown slot name does nothing.
    void loadSlot(Entity* entity, const CQelString& slotName, Entity* slotEntity, const CQelString& itemName);
    // For this entity, the named slot shows nothing: no entity, empty name.
    void unloadSlot(Entity* entity, const CQelString& slotName);

private:
    // The elements are child modules of the tree, which holds them as long
    // as the manager lives; these only point to them.
    std::vector<HUDSlot*> m_slots;
    std::map<CQelString, HUDSlot*> m_slotsByName;
    std::vector<BaseHUD*> m_items;
    std::map<CQelString, BaseHUD*> m_itemsByName;
};

} // namespace QelGame
