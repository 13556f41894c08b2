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
    // Never null.
    GameAbilities* getAbilities() const { return m_abilities.get(); }
    // Null keeps the abilities there are.
    void setAbilities(GameAbilities* abilities)
    {
        if (abilities)
            m_abilities = abilities;
    }

private:
    qel_refptr<GameAbilities> m_abilities;
};

} // namespace QelGame
