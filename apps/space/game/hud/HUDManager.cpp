/*
 * Fills the manager's indexes while a HUD tree is registered and works out later what a slot
 * shows. Slots and items enter themselves with the manager at the root of their tree. Loading a
 * slot stores an entity and an item name for the viewing entity, and getSlotItem resolves that
 * pair through the HUD manager of the stored entity's class, which can belong to another tree than
 * the slot.
 */
#include "hud/HUDManager.h"

#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "hud/HUDItem.h"
#include "hud/HUDManagerEvents.h"
#include "hud/HUDSlot.h"
#include "property/ItemAccess.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_HUDManager_loadSlot);
QEL_REGISTER_EVENT(Event_HUDManager_unloadSlot);

namespace {

// The HUD manager at the root of the element's tree; null when the tree
// has none.
HUDManager* managerOf(BaseHUD* element)
{
    return dynamic_cast<HUDManager*>(element->getHUDManager());
}

} // namespace

// ---- HUDManager

void HUDManager::addSlot(HUDSlot* slot)
{
    if (!slot)
        return;
    m_slots.push_back(slot);
    // The index copies the name as it is now, so the slot must have its final name before it is
    // registered.
    m_slotsByName.add(slot->getName(), slot);
}

void HUDManager::addItem(BaseHUD* item)
{
    if (!item)
        return;
    m_items.push_back(item);
    m_itemsByName.add(item->getName(), item);
}

HUDSlot* HUDManager::getSlot(const CQelString& name) const { return m_slotsByName.find(name); }

BaseHUD* HUDManager::getItem(const CQelString& name) const { return m_itemsByName.find(name); }

void HUDManager::loadSlot(Entity* entity, const CQelString& slotName, Entity* slotEntity, const CQelString& itemName)
{
    if (HUDSlot* slot = getSlot(slotName))
        slot->setSlot(entity, slotEntity, itemName);
}

void HUDManager::unloadSlot(Entity* entity, const CQelString& slotName)
{
    if (HUDSlot* slot = getSlot(slotName))
        slot->setSlot(entity, nullptr, CQelString());
}

// ---- HUDSlot

void HUDSlot::doRegister(CNodeDescription* stateDescription)
{
    BaseHUD::doRegister(stateDescription);
    // A slot entity item that already exists marks an earlier registration, so a repeated call
    // adds neither more state items nor a second entry in the manager.
    if (m_slotEntity || !stateDescription)
        return;
    m_slotEntity = static_cast<CEntityItem*>(stateDescription->addItem(new CEntityItem(getName() + u"slotitem", 0, true)));
    property_detail::addDefaultItem(stateDescription, m_slotName, getName() + u"slotname", CQelString());
    if (HUDManager* manager = managerOf(this))
        manager->addSlot(this);
}

void HUDSlot::setSlot(Entity* entity, Entity* slotEntity, const CQelString& itemName)
{
    if (!property_detail::holds(entity, m_slotEntity))
        return;
    m_slotEntity->setEntity(entity->getNode(), slotEntity);
    property_detail::writeItem(entity, m_slotName, itemName);
}

Entity* HUDSlot::getSlotEntity(Entity* entity)
{
    return property_detail::holds(entity, m_slotEntity) ? m_slotEntity->getEntity(entity->getNode()) : nullptr;
}

CQelString HUDSlot::getSlotName(Entity* entity)
{
    return property_detail::readItem(entity, m_slotName, CQelString());
}

BaseHUD* HUDSlot::getSlotItem(Entity* entity)
{
    Entity* shown = getSlotEntity(entity);
    // A missing entity, a class that is no GameEntity, a class without a manager and an unknown
    // item name all end in null.
    auto* cls = shown ? dynamic_cast<GameEntity*>(shown->getEntityClass()) : nullptr;
    HUDManager* manager = cls ? cls->getHUDManager() : nullptr;
    return manager ? manager->getItem(getSlotName(entity)) : nullptr;
}

// ---- HUDItem

void HUDItem::doRegister(CNodeDescription* stateDescription)
{
    // Read before the base registration, which may change the compiled state; asked afterwards, a
    // first registration could pass for a repeated one.
    const bool first = !isCompiled();
    HUDContainer::doRegister(stateDescription);
    if (first)
        if (HUDManager* manager = managerOf(this))
            manager->addItem(this);
}

} // namespace QelGame
