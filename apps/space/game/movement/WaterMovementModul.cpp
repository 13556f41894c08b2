/*
 * Makes the entity's world object move as water from creation until teardown, when it gets the
 * empty move type. The base class runs first in both, and the water value is read only once, at
 * creation.
 */
#include "movement/WaterMovementModul.h"

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "modul/Value.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(WaterMovementModul, SCode(WaterMovementModul::classNumber), rowWaterMovementModul);

float WaterMovementModul::getWaterValue(Entity* entity)
{
    return m_water ? m_water->getValue(entity) : 1.0f;
}

void WaterMovementModul::createEntity(EntityInterface* entity)
{
    BaseMovementModul::createEntity(entity);
    if (NetEntity* net = entity ? entity->ei_getEntity() : nullptr)
        net->setWaterMoveType(getWaterValue(entity));
}

void WaterMovementModul::destroyEntity(EntityInterface* entity)
{
    BaseMovementModul::destroyEntity(entity);
    if (!entity)
        return;
    if (NetEntity* net = entity->ei_getEntity())
        net->setMoveType(moveTypeEmpty, false, nullptr);
    // Also runs when the entity has no world object; only a null entity returns earlier.
    entity->restoreEntityNode();
}

} // namespace QelGame
