/*
 * Looks up a float in a list by an entity's ability value; a null entity reads as 0 and so gets
 * the first entry.
 */
#include "rules/AbilityChecks.h"

#include <cstddef>

#include "entity/Entity.h"

namespace QelGame {

int abilityValueOf(Entity* entity, const CQelString& ability)
{
    return entity ? entity->getAbilityAsInt(ability) : 0;
}

float AbilitiyToFloatModul::getValue(Entity* entity)
{
    const int index = abilityValueOf(entity, m_abilityName);
    if (index < 0 || static_cast<size_t>(index) >= m_values.size())
        return 0.0f;
    return m_values[static_cast<size_t>(index)];
}

} // namespace QelGame
