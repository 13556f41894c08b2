// The abilities of the entities under one set of first-person rules (health,
// strength, the learned skills), asked by name. Without learned abilities a
// number ability is 0 and a text ability empty.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

namespace QelGame {

class Entity;

class GameAbilities : public ReferenceADR {
public:
    virtual int getAbilityAsInt(Entity* /*entity*/, const CQelString& /*name*/) { return 0; }
    // Empty for an ability that holds no text.
    virtual CQelString getAbilityAsString(Entity* /*entity*/, const CQelString& /*name*/) { return CQelString(); }
    // Nothing for a value of 0.
    virtual void addIntToAbility(Entity* /*entity*/, const CQelString& /*name*/, int /*value*/) {}
};

} // namespace QelGame
