/*
 * Works out a tool's damage from its base value, the holder's abilities and a random share; the
 * final damage source hands its context to computeDamage, so a context that is no EntityInterface
 * gives the base damage.
 */
#include "rules/FirstPersonDamageCalculator.h"

#include "entity/Entity.h"
#include "math/Numeric.h"

namespace QelGame {

float FirstPersonDamageCalculator::computeDamage(EntityInterface* tool)
{
    Entity* holder = tool ? tool->getInventoryParent() : nullptr;
    if (!holder)
        return m_baseDamage;
    const float strength = static_cast<float>(holder->getAbilityAsInt(u"gameabilities_strength"));
    const float agility = static_cast<float>(holder->getAbilityAsInt(u"gameabilities_agility"));
    // Drawn once per call; with base 10, agility 20 and r 0.25, type 7 gives 10 + 0.75 * 20 = 25.
    const float r = randomUnit();
    switch (m_damageType) {
    case 0:
        return m_baseDamage + r * strength;
    case 1:
    case 2:
        return m_baseDamage + r * strength * 0.5f;
    case 5:
    case 6:
        return m_baseDamage + r * agility;
    case 7:
        return m_baseDamage + (r + 0.5f) * agility;
    case 8:
        return r * m_baseDamage;
    case 9:
        return m_baseDamage + (0.2f * r + 0.8f) * strength;
    default:
        return m_baseDamage;
    }
}

float FirstPersonDamageCalculator::FinalDamageSource::getValue(Entity* context)
{
    return m_calculator->computeDamage(dynamic_cast<EntityInterface*>(context));
}

} // namespace QelGame
