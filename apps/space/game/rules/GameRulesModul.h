// The base of the modules that hold an entity's game rules: whether it is
// dead, and the rules kinds that hurt and heal it. The game entity class
// files it into its game rules slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class GameRulesModul : public EntityModulContainer {
public:
    explicit GameRulesModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"GameRulesModul"); }
    // Nobody dies under the base rules.
    virtual bool isDead(EntityInterface* /*entity*/) { return false; }
};

} // namespace QelGame
