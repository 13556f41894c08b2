/*
 * Registers the base goal module and supplies the defaults for its kinds: no runtime goal and a
 * neutral weight.
 */
#include "ai/GoalAIModul.h"

#include "class/ModulTable.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(GoalAIModul, SCode(GoalAIModul::classNumber), rowGoalAIModul);

void GoalAIModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
}

GoalAI* GoalAIModul::createGoal(Entity* /*entity*/, GoalAI* /*parent*/, Entity* /*owner*/,
                                GoalAI_Container* /*container*/)
{
    return nullptr;
}

float GoalAIModul::getPriority(Entity* /*entity*/, Entity* /*owner*/)
{
    // GoalAI_Priority multiplies this by the entry's Priority, so 1 leaves the entry's value
    // unchanged.
    return 1.0f;
}

} // namespace QelGame
