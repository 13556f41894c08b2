// A place in the HUD that shows, separately for every entity, an element
// borrowed from another entity: per entity it stores an entity reference
// and an item name (saved with the entity, the reference found again by its
// entity code after loading), and shows the item of that name in the HUD
// manager of the referenced entity's class.
#pragma once

#include "hud/BaseHUD.h"
#include "io/NodeItem.h"

namespace QelGame {

class CEntityItem;

class HUDSlot : public BaseHUD {
public:
    HUDSlot(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}

    // Adds "<name>slotitem" (the entity, saved with the reference) and
    // "<name>slotname" (the item name, empty), then joins the HUD manager's
    // slots.
    void doRegister(CNodeDescription* stateDescription) override;

    void setSlot(Entity* entity, Entity* slotEntity, const CQelString& itemName);
    Entity* getSlotEntity(Entity* entity);
    CQelString getSlotName(Entity* entity);
    // The item of the stored name in the HUD manager of the slot entity's
    // game class; null without entity, manager or item of that name.
    BaseHUD* getSlotItem(Entity* entity);

    CEntityItem* getSlotEntityItem() const { return m_slotEntity; }
    CDefaultItem<CQelString>* getSlotNameItem() const { return m_slotName; }

private:
    CEntityItem* m_slotEntity = nullptr;
    CDefaultItem<CQelString>* m_slotName = nullptr;
};

} // namespace QelGame
