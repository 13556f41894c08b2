/*
 * Decides what a creature wants to do next from its needs and a list of competing goals. Sense
 * events add attack and flee goals or change their visibility; think then updates the needs, drops
 * goals that are no longer valid and picks the current goal by urgency. Loading has two phases:
 * xread fills the list and raises a pending flag, and settleRead cleans and links the goals at the
 * first later use. Methods that work on the goals therefore settle first, or rely on a caller that
 * did.
 */
#include "ai/AIControllerData.h"

#include <algorithm>
#include <string>

#include "ai/AIController.h"
#include "ai/AIDebugText.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "sense/Trigger.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "undo/ReferenceAdapter.h"

namespace QelGame {

QEL_REGISTER_CLASS(CAIControllerData, SCode(CAIControllerData::classNumber));

namespace {

// The sensed entity's code; false when the trigger or its entity is gone.
bool sensedCode(QelGraph::TriggerConnection* connection, SCode& code)
{
    QelGraph::Trigger* trigger = connection ? connection->getTrigger() : nullptr;
    Entity* sensed = trigger ? trigger->getEntity() : nullptr;
    if (!sensed)
        return false;
    code = sensed->getEntityCode();
    return true;
}

// The game seconds that pass in dt real seconds for the entity's world
// (60 a second without a net system).
double gameSeconds(Entity* entity, double dt)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    return net ? net->getDayTimeFactor(dt) : dt * 60.0;
}

// Drops an object that a read made for a place that keeps no reference:
// the read context holds it until the read is over (links into it may
// still be resolved), or it goes now when there is no such context.
void dropReadObject(CQelOB* object, CWriteReadInterface* info)
{
    auto* counted = dynamic_cast<ReferenceQelOB*>(object);
    if (auto* read = dynamic_cast<CReadInfo*>(info); read && counted) {
        read->holdCreated(counted);
        return;
    }
    if (counted) {
        // A count above 0 means that somebody else holds the object, so it must stay.
        if (counted->getRefCount() == 0)
            counted->dispose();
    } else {
        delete object;
    }
}

} // namespace

// ------------------------------------------------------------ the listener

void AIControllerSenseReceiverEvent::senseBegin(Entity* /*entity*/, QelGraph::TriggerConnection* connection)
{
    if (m_data)
        m_data->onEntitySensed(connection);
}

void AIControllerSenseReceiverEvent::senseEnd(Entity* /*entity*/, QelGraph::TriggerConnection* connection)
{
    if (m_data)
        m_data->onEntityLost(connection);
}

// --------------------------------------------------------------- the data

CAIControllerData::CAIControllerData() : m_listener(new AIControllerSenseReceiverEvent(this))
{
    // The order matters: at equal urgency think takes the goal that stands first in the list, and
    // sensed goals are added behind these four.
    addGoal(new CAIIdleGoal());
    addGoal(new CAIStressIdleGoal());
    addGoal(new CAIEatGoal());
    addGoal(new CAIDeadGoal());
}

CAIControllerData::~CAIControllerData()
{
    if (m_listener)
        m_listener->detach();
    m_currentGoal = nullptr;
    // Goals can outlive the data when something else holds them. The link is cleared just where it
    // still points here, so a goal that has passed to another controller keeps its new one.
    for (CAIGoal* goal : m_goals)
        if (goal && goal->getController() == this)
            goal->setController(nullptr);
}

void CAIControllerData::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xread(node, info);
    xreadFloat(m_hunger, node, info, u"Hunger", 0);
    xreadFloat(m_activity, node, info, u"Activity", 0);
    xreadFloat(m_fear, node, info, u"Fear", 0);
    m_currentGoal = nullptr;
    for (CAIGoal* goal : m_goals)
        if (goal && goal->getController() == this)
            goal->setController(nullptr);
    // A plain adapter over the list: the goals' links are resolved at the
    // end of the load, after which settleRead takes them over.
    xreadReferenceList(new CListReferenceAdapter<CAIGoal>(&m_goals),
                       node, info, u"AIGoal");
    m_readCurrent = nullptr;
    if (xreadReference(&m_readCurrent, node, info, u"CurrentGoal") && m_readCurrent) {
        // Written in full here, so it is none of the listed goals.
        dropReadObject(m_readCurrent, info);
        m_readCurrent = nullptr;
    }
    // Until settleRead runs, the list may hold null entries and the current goal is unset.
    m_readPending = true;
}

void CAIControllerData::xwrite(CXNode* node, CWriteReadInterface* info)
{
    // Without this, a save soon after a load would write the unsettled list and no current goal.
    settleRead();
    ReferenceADR::xwrite(node, info);
    xwriteFloat(m_hunger, node, info, u"Hunger");
    xwriteFloat(m_activity, node, info, u"Activity");
    xwriteFloat(m_fear, node, info, u"Fear");
    xwriteReferenceList(new CListReferenceAdapter<CAIGoal>(&m_goals),
                        node, info, u"AIGoal");
    CQelOB* current = m_currentGoal;
    xwriteReference(&current, node, info, u"CurrentGoal");
}

void CAIControllerData::settleRead()
{
    if (!m_readPending)
        return;
    // Cleared before the work, so a call back into this object while the goals are being linked
    // does not start the settling again.
    m_readPending = false;
    // Runs backwards, so a removal does not shift the entries still to be looked at. It comes
    // before the limit check so that null entries do not use up places.
    for (int i = m_goals.getCount() - 1; i >= 0; --i)
        if (!m_goals.get(i))
            m_goals.removeAt(i);
    if (m_goals.getCount() > maxArchivedGoals) {
        qelLogLine("CAIControllerData: " + std::to_string(m_goals.getCount()) + " goals read, the first " +
                   std::to_string(maxArchivedGoals) + " kept");
        while (m_goals.getCount() > maxArchivedGoals)
            m_goals.removeAt(m_goals.getCount() - 1);
    }
    // Stays null when the saved goal is not in the list, for example because it was cut off above;
    // the next think then chooses freely.
    m_currentGoal = nullptr;
    for (CAIGoal* goal : m_goals) {
        goal->setController(this);
        // By address only: what the reference named may be gone by now.
        if (static_cast<CQelOB*>(goal) == m_readCurrent)
            m_currentGoal = goal;
    }
    m_readCurrent = nullptr;
}

void CAIControllerData::think(double dt)
{
    settleRead();
    updateNeeds(dt);

    // Validation: an invalid goal leaves the list, and the same index is
    // looked at again.
    const float seconds = static_cast<float>(dt);
    for (int i = 0; i < m_goals.getCount();) {
        CAIGoal* goal = m_goals.get(i);
        if (goal && goal->isValid(seconds, goal == m_currentGoal))
            ++i;
        else
            dropGoalAt(i);
    }

    // Choice: the first goal of the highest urgency that is not below 0.
    CAIGoal* best = nullptr;
    float bestUrgency = 0;
    // The validation has removed null entries too, so none is checked for here. The strict
    // comparison keeps the earlier goal on a tie: with urgencies 0.4, 0.9, 0.9 and -1 the second
    // goal wins.
    for (CAIGoal* goal : m_goals) {
        const float urgency = goal->getUrgency();
        if (urgency >= 0 && (!best || urgency > bestUrgency)) {
            best = goal;
            bestUrgency = urgency;
        }
    }
    // With all urgencies below 0 the current goal, if there is one, simply stays.
    if (!best)
        return;
    if (!m_currentGoal) {
        m_currentGoal = best;
        return;
    }
    // The priority works as a margin that stops goals from flipping back and forth. A current goal
    // with urgency 0.5 and priority 0.2 gives way to an urgency above 0.701, not to 0.6.
    const float threshold = m_currentGoal->getUrgency() + m_currentGoal->getPriority();
    if (bestUrgency > threshold + 0.001f && best != m_currentGoal)
        m_currentGoal = best;
}

void CAIControllerData::updateNeeds(double dt)
{
    // Death freezes the needs: hunger, fear and activity keep their last values.
    if (isAIEntityDead(m_entity))
        return;
    if (!m_currentGoal || !m_currentGoal->isEating()) {
        const float perHour = m_controller ? m_controller->getIncreaseHungerPerGameHourValue(m_entity)
                                           : AIController::defaultIncreaseHungerPerGameHour;
        // From a rate per game hour to one per game second. With the default 1 and 60 game seconds
        // per real second, hunger grows by 1 a minute and goes from 0 to its cap of 2 in 120 real
        // seconds.
        const float rate = perHour / 60.0f / 60.0f;
        m_hunger = static_cast<float>(std::min(2.0, m_hunger + gameSeconds(m_entity, dt) * rate));
    } else if (m_hunger > 0) {
        // With the default 2, a hunger of 2 is gone after one game hour of eating; the max stops
        // it at 0.
        const float perHour = m_controller ? m_controller->getDecreaseHungerPerGameHourValue(m_entity)
                                           : AIController::defaultDecreaseHungerPerGameHour;
        const float rate = perHour / 60.0f / 60.0f;
        m_hunger = static_cast<float>(std::max(0.0, m_hunger - gameSeconds(m_entity, dt) * rate));
    }
    // The whole list counts, not just the current goal, and a goal that raises fear is not asked
    // about activity. Null entries are possible here because think validates the list after this
    // call.
    for (CAIGoal* goal : m_goals) {
        if (!goal)
            continue;
        if (goal->raisesFear())
            m_fear = 3;
        else if (goal->raisesActivity())
            m_activity = 3;
    }
    // Counted in real seconds, unlike hunger. While a goal keeps raising fear it stands at 3 - dt
    // after the update, say 2.9 for dt 0.1; about 3 seconds after the last such goal it passes 0
    // and goes on falling below it.
    m_fear = static_cast<float>(m_fear - dt);
    m_activity = static_cast<float>(m_activity - dt);
}

// Matches on goal type and entity code together, so one sensed entity can have an attack goal and
// a flee goal side by side.
template <class G>
G* CAIControllerData::findSensedGoal(const SCode& code)
{
    for (CAIGoal* goal : m_goals)
        if (auto* typed = dynamic_cast<G*>(goal); typed && typed->getEntityCode() == code)
            return typed;
    return nullptr;
}

// Sensing an entity again reuses its goal and just makes it visible, so repeated events do not
// pile up duplicates. The time-out is handed over when the goal is made, not on later sightings.
template <class G>
void CAIControllerData::senseGoal(const SCode& code, double timeOut)
{
    if (G* goal = findSensedGoal<G>(code)) {
        goal->setVisible(true);
        return;
    }
    // The local reference keeps the new goal alive until the list has taken it.
    qel_refptr<G> goal(new G());
    goal->setEntityCode(code);
    goal->setVisible(true);
    goal->init(timeOut);
    addGoal(goal.get());
}

// The goal stays in the list, merely marked as unseen; it leaves when its isValid fails in a later
// think.
template <class G>
void CAIControllerData::loseGoal(const SCode& code)
{
    if (G* goal = findSensedGoal<G>(code))
        goal->setVisible(false);
}

void CAIControllerData::onEntitySensed(QelGraph::TriggerConnection* connection)
{
    SCode code;
    if (!sensedCode(connection, code))
        return;
    // Must come before the search, or goals loaded for the same entity could be missed and made a
    // second time.
    settleRead();
    senseGoal<CAIAttackGoal>(code, m_controller ? m_controller->getAttackTimeOutValue(m_entity)
                                                : AIController::defaultAttackTimeOut);
    senseGoal<CAIFleeGoal>(code, m_controller ? m_controller->getFleeTimeOutValue(m_entity)
                                              : AIController::defaultFleeTimeOut);
}

void CAIControllerData::onEntityLost(QelGraph::TriggerConnection* connection)
{
    SCode code;
    if (!sensedCode(connection, code))
        return;
    settleRead();
    loseGoal<CAIAttackGoal>(code);
    loseGoal<CAIFleeGoal>(code);
}

CAIGoal* CAIControllerData::getCurrentGoal()
{
    settleRead();
    return m_currentGoal;
}

void CAIControllerData::setCurrentGoal(CAIGoal* goal)
{
    // Settling later would overwrite the goal set here. The goal is not looked up in the list, and
    // dropGoalAt clears the current goal just when a listed entry goes, so callers should pass a
    // listed goal or null.
    settleRead();
    if (goal != m_currentGoal)
        m_currentGoal = goal;
}

// ----------------------------------------------------------- the goal list

void CAIControllerData::checkIndex(int index, int limit)
{
    // The limit is the count for access and count + 1 for inserting: with 3 goals, getGoal takes 0
    // to 2 and insertGoal 0 to 3. The exception reports the count in both cases.
    if (index < 0 || index >= limit)
        throw CQelRangeException(index, m_goals.getCount());
}

int CAIControllerData::getGoalCount()
{
    settleRead();
    return m_goals.getCount();
}

CAIGoal* CAIControllerData::getGoal(int index)
{
    settleRead();
    checkIndex(index, m_goals.getCount());
    return m_goals.get(index);
}

void CAIControllerData::addGoal(CAIGoal* goal)
{
    settleRead();
    if (goal)
        goal->setController(this);
    // Null is stored as well; the validation in the next think removes it.
    m_goals.pushBack(goal);
}

void CAIControllerData::insertGoal(int index, CAIGoal* goal)
{
    settleRead();
    checkIndex(index, m_goals.getCount() + 1);
    if (goal)
        goal->setController(this);
    m_goals.insertAt(index, goal);
}

void CAIControllerData::clearGoals()
{
    settleRead();
    while (m_goals.getCount() > 0)
        dropGoalAt(m_goals.getCount() - 1);
}

void CAIControllerData::removeGoalAt(int index)
{
    settleRead();
    checkIndex(index, m_goals.getCount());
    dropGoalAt(index);
}

void CAIControllerData::removeGoal(CAIGoal* goal)
{
    const int index = indexOfGoal(goal);
    if (index >= 0)
        dropGoalAt(index);
}

int CAIControllerData::indexOfGoal(CAIGoal* goal)
{
    settleRead();
    return m_goals.indexOf(goal);
}

// Does not check the index or settle a pending read; callers must have done both.
void CAIControllerData::dropGoalAt(int index)
{
    CAIGoal* goal = m_goals.get(index);
    if (goal && goal == m_currentGoal)
        m_currentGoal = nullptr;
    // Keeps the goal alive past removeAt, since its controller is still read and cleared below. A
    // goal listed twice keeps its controller until the last entry goes.
    qel_refptr<CAIGoal> leaving(goal);
    m_goals.removeAt(index);
    // A goal that lives on elsewhere no longer answers for this data.
    if (goal && goal->getController() == this && m_goals.indexOf(goal) < 0)
        goal->setController(nullptr);
}

void CAIControllerData::writeDebugHTML(CStrings& list)
{
    settleRead();
    writeAIControllerDebugHTML(list, m_hunger, m_activity, m_fear, m_currentGoal, m_goals, m_entity);
}

void CAIControllerData::setSenseListener(AIControllerSenseReceiverEvent* listener)
{
    // Going on with the same listener would detach the one that stays in use.
    if (listener == m_listener.get())
        return;
    if (m_listener)
        m_listener->detach();
    m_listener = listener;
}

} // namespace QelGame
