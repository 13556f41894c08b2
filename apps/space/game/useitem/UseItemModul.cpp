#include "useitem/UseItemModul.h"

#include "entity/Entity.h"
#include "inventory/InventoryModul.h"

namespace QelGame {

void UseItemModul::takeFromHand(Entity* /*holder*/, Entity* item)
{
    if (item && item->getEntityState() > esEquiped)
        item->setEntityState(esEquiped);
}

void UseItemModul::returnToInventory(Entity* holder, Entity* item)
{
    // Only an item out for use: a stored one must not be stored twice.
    if (!item || item->getEntityState() < esUseAble)
        return;
    item->setEntityState(esUseAble);
    if (InventoryModul* inventory = InventoryModul::inventoryOf(holder))
        inventory->addItemFromUse(holder, item);
}

} // namespace QelGame
