// The module that steers an entity by its goals. The game entity class files
// it into its AI slot; the goals and their rules build on it.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class CBaseAIFriendEnemyDetection;

class AIController : public EntityModulContainer {
public:
    explicit AIController(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"AIController"); }

    // Whether a friend/enemy rule list accepts the class: the rules in
    // order, null entries skipped; the first that names the class decides
    // (false for a Not rule, else true); none: false.
    static bool matchesRules(CBaseAIFriendEnemyDetection* const* rules, int count, EntityClass* entityClass);
    template <class RuleList>
    static bool matchesRules(const RuleList& rules, EntityClass* entityClass)
    {
        return matchesRules(rules.getData(), rules.getCount(), entityClass);
    }
};

} // namespace QelGame
