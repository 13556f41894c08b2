/*
 * Places, turns and measures entities through their NetEntity, and gives loose bodies their
 * rigid-body move type. The setters do nothing when the entity has no NetEntity of its own, while
 * the getters go through readingEntity and end in fixed values. A position read for a held entity
 * can therefore be its holder's, and writing it back does not move the holder.
 */
#include "movement/BaseMovementModul.h"
#include "server/EntityPositionIndex.h"

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "modul/Value.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(RigidBodyMovement, SCode(RigidBodyMovement::classNumber), rowRigidBodyMovement);

NetEntity* BaseMovementModul::readingEntity(Entity* entity)
{
    return entity ? entity->ei_getUseEntity() : nullptr;
}

void BaseMovementModul::setPosition(EntityInterface* entity, const CVector3& position)
{
    // Stands before the null check, so the notice goes out even when there is nothing to move.
    notePositionsMoved();
    if (NetEntity* net = entity ? entity->getEntity() : nullptr)
        net->setPosition(position);
}

CVector3 BaseMovementModul::getPosition(EntityInterface* entity)
{
    NetEntity* net = readingEntity(entity);
    return net ? net->getPosition() : CVector3(0, 0, 0);
}

void BaseMovementModul::setRotation(EntityInterface* entity, const NetRotation& rotation)
{
    if (NetEntity* net = entity ? entity->getEntity() : nullptr)
        net->setRotation(rotation);
}

NetRotation BaseMovementModul::getRotation(EntityInterface* entity)
{
    NetEntity* net = readingEntity(entity);
    return net ? net->getRotation() : NetRotation();
}

CBox BaseMovementModul::getBoundingBox(EntityInterface* entity)
{
    NetEntity* net = readingEntity(entity);
    return net ? net->getBoundingBox() : CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
}

bool BaseMovementModul::getMoveFlag(Entity* entity)
{
    return moveFlag ? moveFlag->getValue(entity) : false;
}

void RigidBodyMovement::createEntity(EntityInterface* entity)
{
    BaseMovementModul::createEntity(entity);
    if (NetEntity* net = entity->getEntity())
        net->setMoveType(moveTypeRigidBody, getMoveFlag(entity), nullptr);
    // Comes after setMoveType so that stored movement is applied on top of the move type and not
    // overwritten by it.
    entity->restoreEntityNode();
}

} // namespace QelGame
