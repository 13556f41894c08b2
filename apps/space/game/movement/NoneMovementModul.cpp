/*
 * Stores an entity's position and rotation as three vector items and mirrors each write to the
 * world object. The setters and getters all go through the item pointers that doRegister fills.
 * Reads come from the items alone, so an entity without a world object still answers with what was
 * last set.
 */
#include "movement/NoneMovementModul.h"
#include "server/EntityPositionIndex.h"

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "property/ItemAccess.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(NoneMovementModul, SCode(NoneMovementModul::classNumber), rowNoneMovementModul);

void NoneMovementModul::doRegister(CNodeDescription* stateDescription)
{
    BaseMovementModul::doRegister(stateDescription);
    const CVector3 zero(0, 0, 0);
    property_detail::addDefaultItem(stateDescription, m_position, getName() + u"position", zero);
    property_detail::addDefaultItem(stateDescription, m_rotation, getName() + u"rotation", zero);
    property_detail::addDefaultItem(stateDescription, m_rotation2, getName() + u"rotation2", zero);
}

void NoneMovementModul::setPosition(EntityInterface* entity, const CVector3& position)
{
    notePositionsMoved();
    property_detail::writeItem(entity, m_position, position);
    if (NetEntity* net = entity ? entity->getEntity() : nullptr)
        net->setPosition(position);
}

CVector3 NoneMovementModul::getPosition(EntityInterface* entity)
{
    return property_detail::readItem(entity, m_position, CVector3(0, 0, 0));
}

void NoneMovementModul::setRotation(EntityInterface* entity, const NetRotation& rotation)
{
    property_detail::writeItem(entity, m_rotation, rotation.angles);
    // The second vector packs the two values that do not fit in the angles: number 2 with the flag
    // set is stored as (2, 1, 0). getRotation must unpack the same slots.
    property_detail::writeItem(entity, m_rotation2, CVector3(rotation.number, rotation.flag ? 1.0f : 0.0f, 0));
    if (NetEntity* net = entity ? entity->getEntity() : nullptr)
        net->setRotation(rotation);
}

NetRotation NoneMovementModul::getRotation(EntityInterface* entity)
{
    const CVector3 second = property_detail::readItem(entity, m_rotation2, CVector3(0, 0, 0));
    NetRotation rotation;
    rotation.angles = property_detail::readItem(entity, m_rotation, CVector3(0, 0, 0));
    rotation.number = second.x;
    // The flag is stored as 1 or 0, so the halfway mark separates the two; the zero default reads
    // as not set.
    rotation.flag = second.y > 0.5f;
    return rotation;
}

} // namespace QelGame
