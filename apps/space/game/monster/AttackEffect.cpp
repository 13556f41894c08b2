/*
 * Defines the members that hold or release an EntityClass, which the header only forward-declares.
 */
#include "monster/AttackEffect.h"

#include "entity/EntityClass.h"

namespace QelGame {

CAttackEffect::CAttackEffect() = default;
CAttackEffect::~CAttackEffect() = default;

void CAttackEffect::setEntityClass(EntityClass* entityClass)
{
    m_entityClass = entityClass;
}

} // namespace QelGame
