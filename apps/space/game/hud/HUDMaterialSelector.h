// The choice of the material variant of a block type: the selector serves
// the block type selected in a HUD inventory and keeps the choice in the
// public int property that the server links to that block type (the
// server's int links, block type to property id). The client shows the
// variants and calls setMaterial with the one clicked. Built by code.
#pragma once

#include "hud/BaseHUD.h"

namespace QelGame {

class HUDInventory;

class HUDMaterialSelector : public BaseHUD {
public:
    HUDMaterialSelector(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}
    CQelString getClassName() override { return CQelString(u"HUDMaterialSelector"); }

    // The HUD inventory served (not owned); its "BlockType" source becomes
    // the source of the selected block type.
    void setHUDInventory(HUDInventory* inventory);
    HUDInventory* getHUDInventory() const { return m_inventory; }

    // The selected block type; -1 without an inventory (no block).
    int getBlockType(Entity* entity);
    // The entity's choice for the block type, read through the public
    // properties of the entity's class; 0 when the block type has no
    // property linked, or without a game server.
    int getMaterial(Entity* entity);
    // Writes the choice the same way; nothing for a block type without a
    // linked property.
    void setMaterial(Entity* entity, int value);

private:
    // The public property id of the entity's block type; -1 when none.
    int materialProperty(Entity* entity);

    HUDInventory* m_inventory = nullptr;
    IValue<int>* m_blockType = nullptr;
};

} // namespace QelGame
