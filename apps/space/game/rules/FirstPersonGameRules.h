// The game rules of the player and the monsters: health, damage, death and
// the abilities. Entities find their abilities through the rules in their
// class's game rules slot.
#pragma once

#include "core/RefPtr.h"
#include "rules/GameAbilities.h"
#include "rules/GameRulesModul.h"

namespace QelGame {

class FirstPersonGameRules : public GameRulesModul {
public:
    explicit FirstPersonGameRules(EntityClass* owner) : GameRulesModul(owner), m_abilities(new GameAbilities()) {}
    CQelString getClassName() override { return CQelString(u"FirstPersonGameRules"); }
    // Damage of the type to the entity (source: who caused it, may be null);
    // hurtSource is the form that names its source, hurtOverTime deals the
    // amount per second of the elapsed time. The health they take comes
    // with the rules' health and damage.
    virtual void hurt(EntityInterface* /*entity*/, Entity* /*source*/, float /*amount*/, int /*damageType*/) {}
    virtual void hurtSource(EntityInterface* /*entity*/, Entity* /*source*/, float /*amount*/, int /*damageType*/) {}
    virtual void hurtOverTime(EntityInterface* /*entity*/, double /*seconds*/, float /*amount*/) {}
    // Damage of the type that no entity caused (burning voxels, items that
    // heal with a negative amount).
    virtual void hurtNoSource(EntityInterface* /*entity*/, float /*amount*/, int /*damageType*/) {}
    // The entity's maximum health; 0 until the rules compute health.
    virtual float getCalcedMaxHealth(EntityInterface* /*entity*/) { return 0; }
    // Whether a placed entity of the class comes back near the player start.
    bool getAllowInSafeZone() const { return m_allowInSafeZone; }
    void setAllowInSafeZone(bool allow) { m_allowInSafeZone = allow; }
    // Never null.
    GameAbilities* getAbilities() const { return m_abilities.get(); }
    // Null keeps the abilities there are.
    void setAbilities(GameAbilities* abilities)
    {
        if (abilities)
            m_abilities = abilities;
    }

private:
    bool m_allowInSafeZone = true;
    qel_refptr<GameAbilities> m_abilities;
};

} // namespace QelGame
