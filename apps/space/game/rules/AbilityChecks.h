// Abilities turned into what other modules read without knowing abilities:
// a yes/no value (the ability reaches a minimum) and a number taken from a
// list by the ability's value (one number per grade, say). Both read the
// entity's ability by name (Entity::getAbilityAsInt) and keep nothing per
// entity; an entity without the ability reads 0. Built in code, not
// creatable by name. The item visibility condition on an ability is
// ItemAbilitiesCheck (item/ItemVisibility.h).
#pragma once

#include <vector>

#include "modul/Value.h"
#include "rules/AbilityMinimum.h"
#include "text/QelString.h"

namespace QelGame {

class CheckAbilitiyModul : public EntityModulContainer, public IValue<bool>, public AbilityMinimum {
public:
    explicit CheckAbilitiyModul(EntityClass* owner = nullptr) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"CheckAbilitiyModul"); }
    // The entity's ability value is at least the minimum.
    bool getValue(Entity* entity) override { return isReachedBy(entity); }
};

class AbilitiyToFloatModul : public EntityModulContainer, public IValue<float> {
public:
    explicit AbilitiyToFloatModul(EntityClass* owner = nullptr) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"AbilitiyToFloatModul"); }
    // The number at the index of the entity's ability value; 0 for an index
    // outside the list (a negative value included).
    float getValue(Entity* entity) override;
    virtual void addValue(float value) { m_values.push_back(value); }

    const CQelString& getAbilityName() const { return m_abilityName; }
    void setAbilityName(const CQelString& name) { m_abilityName = name; }
    int getValueCount() const { return static_cast<int>(m_values.size()); }

private:
    CQelString m_abilityName;
    std::vector<float> m_values;
};

} // namespace QelGame
