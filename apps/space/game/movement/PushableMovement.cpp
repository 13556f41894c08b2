/*
 * Puts an entity's world object under one of two pushable move types at creation.
 */
#include "movement/PushableMovement.h"

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(PushableMovement, SCode(PushableMovement::classNumber), rowPushableMovement);

void PushableMovement::createEntity(EntityInterface* entity)
{
    BaseMovementModul::createEntity(entity);
    if (!entity)
        return;
    if (NetEntity* net = entity->ei_getEntity())
        net->setMoveType(m_variant ? moveTypePushableVariant : moveTypePushable, getMoveFlag(entity), nullptr);
    // Comes last, so that stored movement meets a body already set to its move type.
    entity->restoreEntityNode();
}

} // namespace QelGame
