// An ability name with the value it must reach: the condition that the
// ability checks (the yes/no module and the item visibility check) share.
#pragma once

#include "text/QelString.h"

namespace QelGame {

class Entity;

// The entity's value of the ability (Entity::getAbilityAsInt); 0 without an
// entity.
int abilityValueOf(Entity* entity, const CQelString& ability);

class AbilityMinimum {
public:
    AbilityMinimum() = default;
    AbilityMinimum(const CQelString& abilityName, int minValue) : m_abilityName(abilityName), m_minValue(minValue) {}

    const CQelString& getAbilityName() const { return m_abilityName; }
    void setAbilityName(const CQelString& name) { m_abilityName = name; }
    int getMinValue() const { return m_minValue; }
    void setMinValue(int value) { m_minValue = value; }
    // The entity's value is at least the minimum (the minimum itself
    // counts); without an entity the value is 0.
    bool isReachedBy(Entity* entity) const { return abilityValueOf(entity, m_abilityName) >= m_minValue; }

protected:
    CQelString m_abilityName;
    int m_minValue = 0;
};

} // namespace QelGame
