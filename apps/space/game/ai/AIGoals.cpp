/*
 * Answers for each kind of goal whether it stays listed, how urgent it is and which behaviour tree
 * node carries it out. Needs, entity and AIController are reached through the goal's plain pointer
 * to its data on every call, so a cleared pointer takes effect at once. Most urgencies depend on
 * the AIController having a module of the goal's kind, and createGoalAI asks for the same kind.
 * Only attack and flee goals run out: their isValid changes the time-out that it tests.
 */
#include "ai/AIGoals.h"

#include <algorithm>

#include "ai/AIController.h"
#include "ai/AIControllerData.h"
#include "ai/GoalAIModul.h"
#include "entity/Entity.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "io/ValueText.h"
#include "server/ServerCore.h"
#include "text/NumberFormat.h"
#include "text/StringList.h"

namespace QelGame {

// Each class is registered with the same constant that its GetTypeCode returns, so the two cannot
// drift apart.
QEL_REGISTER_CLASS(CAIGoal, SCode(CAIGoal::classNumber));
QEL_REGISTER_CLASS(CAIIdleGoal, SCode(CAIIdleGoal::classNumber));
QEL_REGISTER_CLASS(CAIEatGoal, SCode(CAIEatGoal::classNumber));
QEL_REGISTER_CLASS(CAIDeadGoal, SCode(CAIDeadGoal::classNumber));
QEL_REGISTER_CLASS(CAIStressIdleGoal, SCode(CAIStressIdleGoal::classNumber));
QEL_REGISTER_CLASS(CAIAttackFleeGoal, SCode(CAIAttackFleeGoal::classNumber));
QEL_REGISTER_CLASS(CAIAttackGoal, SCode(CAIAttackGoal::classNumber));
QEL_REGISTER_CLASS(CAIFleeGoal, SCode(CAIFleeGoal::classNumber));
QEL_REGISTER_CLASS(CAITalkGoal, SCode(CAITalkGoal::classNumber));
QEL_REGISTER_CLASS(CAIQuestGoal, SCode(CAIQuestGoal::classNumber));

namespace {

// The goal module of the kind when the goal's data has a controller that
// names one; urgency when it does, else -1.
float urgencyWithModul(const AIController* controller, int kind, float urgency)
{
    return controller && controller->getGoalModul(kind) ? urgency : -1.0f;
}

GoalAIModul* modulOf(const AIController* controller, int kind)
{
    return controller ? controller->getGoalModul(kind) : nullptr;
}

// The entity of the code, looked up with the server of the data's entity
// (the running server when the data has none); null when it is gone.
Entity* findEntityOfCode(CAIControllerData* data, const SCode& code)
{
    // The running server also steps in when the data has an entity but that entity has no server.
    ServerCore* server = data && data->getEntity() ? data->getEntity()->getServer() : nullptr;
    if (!server)
        server = ServerCore::getInstance();
    return server ? server->getEntityCodeManager()->findEntity(code) : nullptr;
}

} // namespace

bool isAIEntityDead(Entity* entity)
{
    // The game's entities ask the game rules of their class; an entity
    // without any is not dead.
    return entity && entity->isDead();
}

// ------------------------------------------------------------------ CAIGoal

void CAIGoal::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    xreadVector3(m_position, node, info, u"Position", CVector3(0, 0, 0));
    xreadCode(m_entityCode, node, info, u"EntityCode", SCode());
    // The default -1 equals the member initializer; an attack or flee goal that holds it fails its
    // next isValid.
    xreadDouble(m_currentTimeOut, node, info, u"CurrentTimeOut", -1);
    xreadDouble(m_originalTimeOut, node, info, u"OriginalTimeOut", -1);
    xreadInt(m_goalState, node, info, u"GoalState", 1);
}

void CAIGoal::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteVector3(m_position, node, info, u"Position");
    xwriteCode(m_entityCode, node, info, u"EntityCode");
    xwriteDouble(m_currentTimeOut, node, info, u"CurrentTimeOut");
    xwriteDouble(m_originalTimeOut, node, info, u"OriginalTimeOut");
    // The writer takes the address of a base object pointer, and the address of m_controller has
    // another type, so a local copy is passed.
    CQelOB* controller = m_controller;
    xwriteReference(&controller, node, info, u"Controller");
    // The raised need is not archived, since the constructors of the attack and flee goals set it.
    xwriteInt(m_goalState, node, info, u"GoalState");
}

void CAIGoal::init(double timeOut)
{
    // Both start equal: isValid counts the current one down and refills it from the original.
    m_currentTimeOut = timeOut;
    m_originalTimeOut = timeOut;
}

bool CAIGoal::isValid(float /*dt*/, bool /*isCurrent*/)
{
    // Goals other than attack and flee keep this answer, so the validity check never removes them.
    return true;
}

float CAIGoal::getPriority()
{
    return 0.2f;
}

float CAIGoal::getUrgency()
{
    return 0.0f;
}

bool CAIGoal::isEating()
{
    return false;
}

void CAIGoal::writeDebugHTML(CStrings& list)
{
    // Class name and urgency are virtual, so derived goals print their own; the urgency is worked
    // out at the time of the dump.
    list.add(getClassName() + u"(" + getUrgency() + u") Position = " + vector3ToString(m_position) +
              u" TimeOut = " + doubleToString(m_currentTimeOut));
}

GoalAI* CAIGoal::createGoalAI(Entity* /*entity*/, int /*unused*/, GoalAI* /*parent*/, Entity* /*owner*/,
                              GoalAI_Container* /*container*/)
{
    // Talk and quest goals inherit this and have no tree node to offer.
    return nullptr;
}

AIController* CAIGoal::getAIController() const
{
    return m_controller ? m_controller->getController() : nullptr;
}

GoalAI* CAIGoal::createFrom(GoalAIModul* modul, Entity* entity, GoalAI* parent, Entity* owner,
                            GoalAI_Container* container)
{
    return modul ? modul->createGoal(entity, parent, owner, container) : nullptr;
}

// ------------------------------------------------------------ the standing

GoalAI* CAIIdleGoal::createGoalAI(Entity* entity, int, GoalAI* parent, Entity* owner, GoalAI_Container* container)
{
    return createFrom(modulOf(getAIController(), AIController::goalIdle), entity, parent, owner, container);
}

float CAIEatGoal::getUrgency()
{
    const float hunger = getController() ? getController()->getHunger() : 0.0f;
    // Hunger 0.3 gives 0.3 and hunger 1.7 gives 1. A goal without data has no AIController either,
    // so it answers -1 and not the 0 read above.
    return urgencyWithModul(getAIController(), AIController::goalEat, std::min(hunger, 1.0f));
}

GoalAI* CAIEatGoal::createGoalAI(Entity* entity, int, GoalAI* parent, Entity* owner, GoalAI_Container* container)
{
    return createFrom(modulOf(getAIController(), AIController::goalEat), entity, parent, owner, container);
}

float CAIDeadGoal::getUrgency()
{
    // No module is asked for here, so a dead entity answers 10000 even where createGoalAI finds no
    // Dead module and returns null.
    return getController() && isAIEntityDead(getController()->getEntity()) ? 10000.0f : -1.0f;
}

GoalAI* CAIDeadGoal::createGoalAI(Entity* entity, int, GoalAI* parent, Entity* owner, GoalAI_Container* container)
{
    return createFrom(modulOf(getAIController(), AIController::goalDead), entity, parent, owner, container);
}

float CAIStressIdleGoal::getUrgency()
{
    const float fear = getController() ? getController()->getFear() : 0.0f;
    // A Fear of 3 is capped to 2, which lies above the 0.5 of the idle goal and below the 5 of an
    // attack goal.
    return urgencyWithModul(getAIController(), AIController::goalStressIdle, std::min(fear, 2.0f));
}

GoalAI* CAIStressIdleGoal::createGoalAI(Entity* entity, int, GoalAI* parent, Entity* owner,
                                        GoalAI_Container* container)
{
    return createFrom(modulOf(getAIController(), AIController::goalStressIdle), entity, parent, owner, container);
}

// ------------------------------------------------------ attack and flee

void CAIAttackFleeGoal::xread(CXNode* node, CWriteReadInterface* info)
{
    CAIGoal::xread(node, info);
    xreadBool(m_visible, node, info, u"Visible", true);
}

void CAIAttackFleeGoal::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CAIGoal::xwrite(node, info);
    xwriteBool(m_visible, node, info, u"Visible");
}

bool CAIAttackFleeGoal::isValid(float dt, bool /*isCurrent*/)
{
    // The goal knows its entity only by code and looks it up on each check, so no pointer can
    // outlive the entity. This comes first: even a visible goal ends once the entity is gone.
    if (!findEntityOfCode(getController(), getEntityCode()))
        return false;
    // Tested before the refill, so a goal that has run out, or never got a time-out through init,
    // is not revived by being visible.
    if (getCurrentTimeOut() < 0)
        return false;
    if (m_visible) {
        // Refilled on every check while visible, so the countdown starts from the full time once
        // the entity is lost.
        setCurrentTimeOut(getOriginalTimeOut());
        return true;
    }
    // Each call uses up dt, so a second check in the same tick would shorten the goal's life.
    setCurrentTimeOut(getCurrentTimeOut() - dt);
    // Exactly 0 still counts as valid. With a time-out of 10 and a dt of 0.5, the twentieth check
    // after the loss reaches 0 and passes, and the next reaches -0.5 and fails.
    return getCurrentTimeOut() >= 0;
}

float CAIAttackGoal::getUrgency()
{
    return urgencyWithModul(getAIController(), AIController::goalAttack, 5.0f);
}

GoalAI* CAIAttackGoal::createGoalAI(Entity* entity, int, GoalAI* parent, Entity* owner, GoalAI_Container* container)
{
    return createFrom(modulOf(getAIController(), AIController::goalAttack), entity, parent, owner, container);
}

float CAIFleeGoal::getUrgency()
{
    // With a module the answer is 0, which is still a candidate, unlike -1. In the list the goal
    // also works through the fear it raises, which feeds the urgency of the stress idle goal.
    return urgencyWithModul(getAIController(), AIController::goalFlee, 0.0f);
}

GoalAI* CAIFleeGoal::createGoalAI(Entity* entity, int, GoalAI* parent, Entity* owner, GoalAI_Container* container)
{
    return createFrom(modulOf(getAIController(), AIController::goalFlee), entity, parent, owner, container);
}

} // namespace QelGame
