// The base of the goal modules: pure descriptions inside an entity class,
// each creating the runtime goal of its kind for an entity and holding the
// settings that goal reads. The AI controller names one such module per
// kind of AI goal and builds that goal's tree through createGoal.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class Entity;
class GoalAI;
class GoalAI_Container;

class GoalAIModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 7453323;

    explicit GoalAIModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"GoalAIModul"); }
    CQelString getCategory() override { return CQelString(u"none"); }
    // No properties of its own; parent "EntityModulContainer".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // A new, inactive runtime goal of the module's kind (reference count 0)
    // for the entity, under the parent (null for a root), with the owner and
    // the container of its tree; null for the plain base.
    virtual GoalAI* createGoal(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_Container* container);
    // The module's own weight in a priority selection.
    virtual float getPriority(Entity* entity, Entity* owner);
};

} // namespace QelGame
