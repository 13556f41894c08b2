/*
 * Tests a goal against the entity's inventory, looked up anew on each call, so no result is
 * cached.
 */
#include "inventory/GoalObjects.h"

#include "entity/Entity.h"
#include "inventory/InventoryModul.h"

namespace QelGame {

// The base keeps only the entity's address as a number; m_entity is the counted reference.
CEntityGoalObject::CEntityGoalObject(Entity* entity, EntityClass* itemClass, int count)
    : CBaseGoalObject(reinterpret_cast<intptr_t>(entity)), m_entity(entity), m_class(itemClass), m_count(count)
{
}

CEntityGoalObject::~CEntityGoalObject() = default;

bool CEntityGoalObject::isReached()
{
    InventoryModul* inventory = InventoryModul::inventoryOf(m_entity.get());
    return inventory && inventory->getItemCount(m_entity.get(), m_class, false) >= m_count;
}

} // namespace QelGame
