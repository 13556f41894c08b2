#include "rules/AbilityChecks.h"

#include <cstddef>

#include "entity/Entity.h"

namespace QelGame {

namespace {
int abilityValue(Entity* entity, const CQelString& name)
{
    return entity ? entity->getAbilityAsInt(name) : 0;
}
} // namespace

bool CheckAbilitiyModul::getValue(Entity* entity)
{
    return abilityValue(entity, m_abilityName) >= m_minValue;
}

float AbilitiyToFloatModul::getValue(Entity* entity)
{
    const int index = abilityValue(entity, m_abilityName);
    if (index < 0 || static_cast<size_t>(index) >= m_values.size())
        return 0.0f;
    return m_values[static_cast<size_t>(index)];
}

} // namespace QelGame
