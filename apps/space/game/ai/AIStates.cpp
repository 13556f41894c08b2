/*
 * Runs the timed leaf states of a monster: idling, waiting, repeating an action and walking
 * relative to a target. Entering a state sets up its timer, if it uses one, and takes a think
 * reference; each think then runs the base class first, checks that the state is still current,
 * and only then does its own work; leaving gives the reference back. The states share one Time0
 * and one Int0 per entity through the AI variables, so a value is meaningful only to the state
 * that is current, and entering must write it afresh. Any finish may switch the state away, which
 * is why thinks stop as soon as it is no longer current.
 */
#include "ai/AIStates.h"

#include <typeinfo>

#include "ai/AIControllerClass.h"
#include "ai/AnimationGenerator.h"
#include "ai/GlobalAIVars.h"
#include "ai/WalkInfo.h"
#include "entity/Entity.h"
#include "event/EventSource.h"
#include "math/Numeric.h"

namespace QelGame {

namespace {

// Life-cycle code of an entity read from a saved game.
constexpr int kCodeLoaded = 5;
// Time0 of a wait or action that has ended: below the "running" bound.
constexpr double kEnded = -1000000.0;
// A timer above this bound is running or has just run out; one at or below it has already been
// handled. Timers go on counting down after the end, so they move away from the bound and the end
// is not handled twice.
constexpr double kRunningBound = -100000.0;

// A null entity counts as being destroyed, so the exit methods can use this one test before they
// fire outputs or touch the animation or the body.
bool destroying(Entity* entity) { return !entity || entity->isDestroyed(); }

} // namespace

// ------------------------------------------------------------ AITimedState

void AITimedState::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    BaseStateMachine::notifyAll(entity, code, argument);
    // Only the current state may take the reference again. Any other state will get no exit call
    // to match it, and the entity would go on thinking under that tag.
    if (code == kCodeLoaded && isCurrentState(entity))
        holdThink(entity);
}

void AITimedState::holdThink(Entity* entity)
{
    if (entity)
        entity->addThink(m_thinkTag);
}

void AITimedState::dropThink(Entity* entity)
{
    if (entity)
        entity->decThink(m_thinkTag);
}

double AITimedState::time0(Entity* entity)
{
    // Only the read reports the missing variables; the setters below skip the write silently.
    if (!m_aiVars) {
        m_missing.report(this, "AI variables");
        return 0.0;
    }
    return m_aiVars->getTime0(entity);
}

void AITimedState::setTime0(Entity* entity, double value)
{
    if (m_aiVars)
        m_aiVars->setTime0(entity, value);
}

int AITimedState::int0(Entity* entity) { return m_aiVars ? m_aiVars->getInt0(entity) : -1; }

void AITimedState::setInt0(Entity* entity, int value)
{
    if (m_aiVars)
        m_aiVars->setInt0(entity, value);
}

// The state is asked for again even when nextIndex is -1, because the output or the notify id may
// themselves lead to a switch.
bool AITimedState::finishAndStay(Entity* entity, EventSource* source, int notifyId, int nextIndex)
{
    finishState(entity, source, notifyId, nextIndex);
    return isCurrentState(entity);
}

// The animation argument only decides whether the state has an action at all, while value is what
// gets written. Leaving a state passes its own action with value 0, which clears the request
// without touching the generator for states that never set one.
void AITimedState::requestAnimation(Entity* entity, AnimationGenerator* generator, int animation, int value,
                                    bool start)
{
    if (animation == 0 || !generator)
        return;
    generator->setDefaultAnimation(entity, value);
    if (start)
        generator->startActionAnimation(entity);
}

// ------------------------------------------------------------ IdleStateMachine

IdleState* IdleStateMachine::addIdleState(double duration)
{
    // The local reference keeps the entry alive until the list has taken it; the plain pointer
    // returned stays valid as long as the list holds the entry.
    qel_refptr<IdleState> entry(
        new IdleState(duration, new EventSource(getEntityClass(), this), new EventSource(getEntityClass(), this)));
    m_idleStates.pushBack(entry.get());
    return entry.get();
}

IdleState* IdleStateMachine::getIdleState(int index) const
{
    return index >= 0 && index < m_idleStates.getCount() ? m_idleStates.get(index) : nullptr;
}

void IdleStateMachine::sendEnterEvent(Entity* entity)
{
    BaseStateMachine::sendEnterEvent(entity);
    holdThink(entity);
    // Index -1 means no entry has been chosen yet, so leaving before the first choice fires no
    // EndEvent.
    setInt0(entity, -1);
    setTime0(entity, 0.0);
}

void IdleStateMachine::think(EntityInterface* entity, double seconds)
{
    BaseStateMachine::think(entity, seconds);
    if (m_idleStates.getCount() == 0 || !isCurrentState(entity))
        return;
    // The choice is made in the think after the timer drops below 0. With a duration of 1.0 and
    // thinks of 0.5 s the timer goes 1.0, 0.5, 0.0, -0.5, and the fourth think after the choice
    // picks again, possibly the same entry.
    const double t = time0(entity);
    if (t < 0.0) {
        const int index = randomInt(m_idleStates.getCount());
        IdleState* entry = m_idleStates.get(index);
        // Index and time are stored before the output fires, so if StartEvent makes the entity
        // leave this state, sendExitEvent already finds the new entry.
        setInt0(entity, index);
        setTime0(entity, entry->getDuration());
        fireForEntity(entry->getStartEvent(), entity);
    } else {
        setTime0(entity, t - seconds);
    }
}

void IdleStateMachine::sendExitEvent(Entity* entity)
{
    if (!destroying(entity)) {
        if (IdleState* entry = getIdleState(int0(entity)))
            fireForEntity(entry->getEndEvent(), entity);
    }
    dropThink(entity);
    BaseStateMachine::sendExitEvent(entity);
}

// ------------------------------------------------------------ WaitState

WaitState::WaitState(EntityClass* owner)
    : AITimedState(owner, "WaitState::enterState"), m_doneEvent(new EventSource(owner, this))
{
}

void WaitState::sendEnterEvent(Entity* entity)
{
    BaseStateMachine::sendEnterEvent(entity);
    setTime0(entity, getDuration(entity));
    holdThink(entity);
    requestAnimation(entity, m_generator, m_animation, m_animation, true);
}

void WaitState::think(EntityInterface* entity, double seconds)
{
    BaseStateMachine::think(entity, seconds);
    if (!isCurrentState(entity))
        return;
    // The source is read again in each think, so a duration that turns negative halts the
    // countdown where it stands.
    if (getDurationSource() && getDuration(entity) < 0.0f)
        return;
    // With 0.5 s to wait and thinks of 0.2 s the timer goes 0.5, 0.3, 0.1, -0.1, and the fourth
    // think finishes. The ended mark is written before finishState because a finish that enters
    // this state again stores a new duration, which a later write would destroy.
    const double t = time0(entity);
    if (t <= 0.0 && t > kRunningBound) {
        setTime0(entity, kEnded);
        finishState(entity, m_doneEvent, m_doneNotify, m_doneState);
    } else {
        setTime0(entity, t - seconds);
    }
}

void WaitState::sendExitEvent(Entity* entity)
{
    if (!destroying(entity))
        requestAnimation(entity, m_generator, m_animation, 0, true);
    dropThink(entity);
    BaseStateMachine::sendExitEvent(entity);
}

// ------------------------------------------------------------ ActionState

ActionState::ActionState(EntityClass* owner)
    : AITimedState(owner, "ActionState::enterState"), m_startEvent(new EventSource(owner, this)),
      m_hitEvent(new EventSource(owner, this)), m_repeatEvent(new EventSource(owner, this)),
      m_outOfRangeEvent(new EventSource(owner, this)), m_endEvent(new EventSource(owner, this))
{
}

void ActionState::sendEnterEvent(Entity* entity)
{
    BaseStateMachine::sendEnterEvent(entity);
    // Time0 holds what is left of the cycle. Immediate starts it at 0, the end of a cycle, instead
    // of letting a full Period run first.
    setTime0(entity, getImmediate(entity) ? 0.0 : static_cast<double>(getPeriod(entity)));
    holdThink(entity);
    requestAnimation(entity, m_generator, m_animation, m_animation, false);
    fireForEntity(m_startEvent, entity);
}

void ActionState::think(EntityInterface* entity, double seconds)
{
    BaseStateMachine::think(entity, seconds);
    if (!isCurrentState(entity))
        return;
    const double period = getPeriod(entity);
    const double hit = getHitTime(entity);
    const double t0 = time0(entity);
    // Elapsed time is Period minus the timer. With Period 1.0, HitTime 0.3, a timer of 0.8 and a
    // think of 0.2 s, it goes from 0.2 to 0.4 and the hit falls in this think. The lower end is
    // included and the upper is not, so a moment on the border of two thinks belongs to the later
    // one.
    const double t1 = t0 - seconds;
    // The elapsed cycle time passes the hit moment in this think.
    if (period - t0 <= hit && hit < period - t1) {
        if (!finishAndStay(entity, m_hitEvent, m_hitNotify, -1))
            return;
        requestAnimation(entity, m_generator, m_animation, m_animation, true);
    }
    setTime0(entity, t1);
    // A distance equal to Range is already out of range. Without a state to switch to, the output
    // fires again in each think that finds the target out there.
    if (getRangeSource()) {
        const float range = getRange(entity);
        CAIControllerClass* body = getAIController(entity);
        if (range > 0.0f && body && (body->getPosition() - getTargetPosition(entity)).length() >= range) {
            if (!finishAndStay(entity, m_outOfRangeEvent, m_outOfRangeNotify, m_outOfRangeState))
                return;
        }
    }
    // The test uses the timer from before this think, so a cycle closes one think after it passes
    // 0. A repeat starts from the full Period and drops the overshoot; otherwise the ended mark
    // keeps EndEvent from firing again while the state stays current.
    if (t0 > kRunningBound && t0 < 0.0) {
        if (getRepeat(entity)) {
            setTime0(entity, period);
            finishState(entity, m_repeatEvent, m_repeatNotify, -1);
        } else {
            setTime0(entity, kEnded);
            fireForEntity(m_endEvent, entity);
        }
    }
}

void ActionState::sendExitEvent(Entity* entity)
{
    if (!destroying(entity))
        requestAnimation(entity, m_generator, m_animation, 0, false);
    dropThink(entity);
    BaseStateMachine::sendExitEvent(entity);
}

// ------------------------------------------------------------ WalkToPositionState

WalkToPositionState::WalkToPositionState(EntityClass* owner)
    : AITimedState(owner, "WalkToPositionState::enterState"), m_nearEvent(new EventSource(owner, this)),
      m_farEvent(new EventSource(owner, this)), m_arrivedEvent(new EventSource(owner, this))
{
}

void WalkToPositionState::sendEnterEvent(Entity* entity)
{
    BaseStateMachine::sendEnterEvent(entity);
    holdThink(entity);
}

void WalkToPositionState::sendExitEvent(Entity* entity)
{
    dropThink(entity);
    // Clearing the motion here keeps the entity from walking or turning on with the last steering
    // after the state has gone.
    if (!destroying(entity)) {
        if (CAIControllerClass* body = getAIController(entity)) {
            body->setMoveVector(CVector3(0, 0, 0));
            body->setLookSpeed(CVector3(0, 0, 0));
        }
    }
    BaseStateMachine::sendExitEvent(entity);
}

bool WalkToPositionState::fillLimits(Entity* entity, QelAI::SteeringSettings& limits)
{
    limits.SetYToZero = getFlat(entity) ? 1 : 0;
    if (!m_walkInfo) {
        m_missing.report(this, "walk info");
        return false;
    }
    m_walkInfo->fillMotionLimits(entity, limits);
    return true;
}

float WalkToPositionState::getArrivedDistance(Entity* entity)
{
    QelAI::SteeringSettings limits;
    // The result is ignored on purpose of the sum below: without walk info the StopRadius that
    // SteeringSettings starts with is used.
    fillLimits(entity, limits);
    return arrivedDistanceFrom(entity, limits.StopRadius);
}

float WalkToPositionState::arrivedDistanceFrom(Entity* entity, float stopRadius)
{
    // For example, StopRadius 0.5, TargetRadius 1.0 and an own radius of 0.4 give 1.9, or 1.5
    // without AddOwnRadius.
    float distance = stopRadius + getTargetRadius(entity);
    if (m_addOwnRadius && entity)
        distance += entity->getEntityRadius();
    return distance;
}

void WalkToPositionState::think(EntityInterface* entity, double seconds)
{
    BaseStateMachine::think(entity, seconds);
    if (!isCurrentState(entity))
        return;
    QelAI::SteeringSettings limits;
    if (!fillLimits(entity, limits))
        return;
    // The arrived distance reads the limits a second time; where those
    // reads are constants the first ones serve (a linked source, random or
    // timed, is read again as before). A class that gives its own arrived
    // distance or limits is asked as before.
    if (typeid(*this) == typeid(WalkToPositionState) && typeid(*m_walkInfo) == typeid(WalkInfo) &&
        readsTheSame(getFlatSource()) && m_walkInfo->motionLimitsFixed())
        limits.StopRadius = arrivedDistanceFrom(entity, limits.StopRadius);
    else
        limits.StopRadius = getArrivedDistance(entity);
    CAIControllerClass* body = getAIController(entity);
    if (!body) {
        m_missing.report(this, "AI controller");
        return;
    }
    const CVector3 target = getTargetPosition(entity);
    const float d = (body->getPosition() - target).length();
    // The fallback of -1 lies below any distance, so an unset NearDistance never triggers this
    // output.
    if (getNearDistance(entity) > d && !finishAndStay(entity, m_nearEvent, m_nearNotify, m_nearState))
        return;
    if (d > getFarDistance(entity) && !finishAndStay(entity, m_farEvent, m_farNotify, m_farState))
        return;

    QelAI::SteeringOutput output;
    bool arrives = false;
    bool arrived = false;
    bool stuckTestRuns = false;
    switch (m_mode) {
    case mArriveDynamic:
        arrives = stuckTestRuns = true;
        arrived = QelAI::arrive(*body, target, limits, output);
        break;
    case mArriveKinematic:
        arrives = stuckTestRuns = true;
        // This call is given no output to fill, so in this mode the steering output comes from
        // face alone.
        arrived = QelAI::arriveOnHeading(*body, target, limits);
        QelAI::face(*body, target, limits, output);
        break;
    case mArriveAndFace:
        arrives = stuckTestRuns = true;
        arrived = QelAI::arrive(*body, target, limits, output);
        QelAI::face(*body, target, limits, output);
        break;
    case mFace:
        QelAI::face(*body, target, limits, output);
        break;
    case mFaceTravel:
        QelAI::faceForward(*body, limits, output);
        break;
    case mFlee:
        stuckTestRuns = true;
        QelAI::flee(*body, target, limits, output);
        break;
    default:
        break;
    }
    const float dt = static_cast<float>(seconds);
    // This stands before applySteering because a finish that leaves the state has already zeroed
    // the body's motion in sendExitEvent, and applying the steering afterwards would set it moving
    // again.
    if (arrives && arrived && !finishAndStay(entity, m_arrivedEvent, m_arrivedNotify, -1))
        return;
    if (stuckTestRuns)
        stuckTest(entity, *body, dt);
    applySteering(entity, dt, limits, output);
}

void WalkToPositionState::stuckTest(Entity* entity, CAIControllerClass& body, float dt)
{
    // The walk info is used without a test because think returns earlier when there is none.
    if (!m_jumpWhenStuck || !m_walkInfo->getCanJump(entity))
        return;
    const CVector3 wanted = body.getSelfMove();
    const CVector3 moving = body.getVelocity();
    const float reset = m_walkInfo->getJumpDelay(entity);
    const float a = wanted.length();
    const float b = moving.length();
    bool stuck = false;
    // Stuck means moving at a quarter of the wanted speed or less, or straight against the wanted
    // direction: wanting 4.0 and moving at 1.0 counts, 1.1 the same way does not. A wanted speed
    // of 0.1 or less is treated as standing still by choice.
    if (a > 0.1f) {
        CVector3 ua = wanted;
        CVector3 ub = moving;
        ua.normalize();
        ub.normalize();
        stuck = b <= 0.25f * a || ua.dotProduct(ub) <= -1.0f;
    }
    if (!stuck) {
        m_walkInfo->setJumpCountDown(entity, reset);
        return;
    }
    // Only unbroken stuck time counts, since any free think above restores the full delay. With a
    // delay of 1.0 and thinks of 0.4 s the countdown goes 0.6, 0.2, -0.2, and the third stuck
    // think jumps.
    const float left = m_walkInfo->getJumpCountDown(entity) - dt;
    if (left < 0.0f) {
        body.jump(0.0f, 0.0f);
        m_walkInfo->setJumpCountDown(entity, reset);
    } else {
        m_walkInfo->setJumpCountDown(entity, left);
    }
}

void WalkToPositionState::applySteering(Entity* entity, float dt, QelAI::SteeringSettings& limits,
                                        QelAI::SteeringOutput& output)
{
    if (CAIControllerClass* body = getAIController(entity))
        applySteeringToBody(*body, dt, limits, output);
}

} // namespace QelGame
