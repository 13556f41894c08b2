/*
 * Drives a monster by a timer and by events, with both ending in changeState. think counts
 * NextThink down and picks the next state once it has run out, while notify lets found enemies and
 * hits do so in between. changeState raises the wanted id directly if the decision state is
 * current; otherwise it parks the state with SubCurrentState 1 until onIdleEntered raises it. The
 * controller is a module of the class, so whatever belongs to a single monster lives in the
 * per-entity items and not in members. Without a description neither think nor notify picks a
 * state.
 */
#include "monster/DefaultMonsterStates.h"

#include <string>

#include "ai/AIControllerClass.h"
#include "ai/DefaultAISensor.h"
#include "ai/EnemyReceiver.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "math/Numeric.h"
#include "monster/DefaultMonster.h"
#include "property/ItemAccess.h"
#include "server/Server.h"
#include "text/TextConvert.h"

namespace QelGame {

// ------------------------------------------------------------ CDefaultMonster_Idle

void CDefaultMonster_Idle::sendEnterEvent(Entity* entity)
{
    BaseStateMachine::sendEnterEvent(entity);
    // The base entry runs first because the controller's answer can raise an id that leaves this
    // state again at once.
    if (m_controller)
        m_controller->onIdleEntered(entity);
}

void CDefaultMonster_Idle::sendExitEvent(Entity* entity)
{
    BaseStateMachine::sendExitEvent(entity);
    if (m_controller)
        m_controller->onIdleLeft(entity);
}

// ------------------------------------------------------------ CDefaultMonster_Controller

CDefaultMonster_Controller::CDefaultMonster_Controller(EntityClass* owner) : BaseStateMachine(owner) {}

// Defined here, where CDefaultMonster is a complete type for the counted reference; the header
// only forward-declares it.
CDefaultMonster_Controller::~CDefaultMonster_Controller() = default;

void CDefaultMonster_Controller::setMonster(CDefaultMonster* monster)
{
    m_monster = monster;
}

void CDefaultMonster_Controller::doRegister(CNodeDescription* stateDescription)
{
    BaseStateMachine::doRegister(stateDescription);
    // The item names begin with getName(), so the module needs its name before it registers.
    property_detail::addDefaultItem(stateDescription, m_currentState, getName() + u"CurrentState",
                                    static_cast<int>(stDeciding));
    property_detail::addDefaultItem(stateDescription, m_subCurrentState, getName() + u"SubCurrentState", 0);
    property_detail::addDefaultItem(stateDescription, m_nextThink, getName() + u"NextThink", 0.0f);
    property_detail::addDefaultItem(stateDescription, m_userTargetPosition, getName() + u"UserTargetPosition",
                                    CVector3(0, 0, 0));
}

int CDefaultMonster_Controller::getCurrentState(Entity* entity) { return readItem(entity, m_currentState); }
void CDefaultMonster_Controller::setCurrentState(Entity* entity, int state) { writeItem(entity, m_currentState, state); }
int CDefaultMonster_Controller::getSubCurrentState(Entity* entity) { return readItem(entity, m_subCurrentState); }
void CDefaultMonster_Controller::setSubCurrentState(Entity* entity, int sub) { writeItem(entity, m_subCurrentState, sub); }
float CDefaultMonster_Controller::getNextThink(Entity* entity) { return readItem(entity, m_nextThink); }
void CDefaultMonster_Controller::setNextThink(Entity* entity, float seconds) { writeItem(entity, m_nextThink, seconds); }

CVector3 CDefaultMonster_Controller::getUserTargetPosition(Entity* entity)
{
    return readItem(entity, m_userTargetPosition);
}

void CDefaultMonster_Controller::setUserTargetPosition(Entity* entity, const CVector3& position)
{
    writeItem(entity, m_userTargetPosition, position);
}

void CDefaultMonster_Controller::sendEnterEvent(Entity* entity)
{
    BaseStateMachine::sendEnterEvent(entity);
    // Starts with no change pending and the timer due: 0 minus the seconds of the first tick is
    // not above 0, so the first think already decides.
    setCurrentState(entity, stDeciding);
    setSubCurrentState(entity, 0);
    setNextThink(entity, 0.0f);
}

bool CDefaultMonster_Controller::isDead(Entity* entity)
{
    CAIControllerClass* body = getAIController(entity);
    // A monster without an AI body counts as alive.
    return body && body->isDead();
}

bool CDefaultMonster_Controller::hasEnemy(Entity* entity)
{
    return m_enemyReceiver && m_enemyReceiver->hasEnemy(entity);
}

bool CDefaultMonster_Controller::isDay(Entity* entity)
{
    ServerCore* core = entity ? entity->getServer() : nullptr;
    if (auto* server = dynamic_cast<Server*>(core))
        return server->isDay();
    const double time = core ? core->getDayTime() : 12.0;
    return time >= 21600 && time <= 72000;
}

bool CDefaultMonster_Controller::isNight(Entity* entity)
{
    return !isDay(entity);
}

void CDefaultMonster_Controller::storeState(Entity* entity, int state, int sub)
{
    setCurrentState(entity, state);
    setSubCurrentState(entity, sub);
}

// A request for the state already stored is dropped, even while that state is still pending.
// Asking for 2005 with the decision state current stores (2005, 0) and raises 2005. From eating it
// stores (2005, 1) and raises 2000, and onIdleEntered does the rest.
void CDefaultMonster_Controller::changeState(Entity* entity, int state)
{
    if (state == getCurrentState(entity))
        return;
    if (m_idle && m_idle->isCurrentState(entity)) {
        storeState(entity, state, 0);
        getRootStateMachine()->trigger_notifyEvent(entity, state);
        prepareState(entity, state);
    } else {
        // Every state answers 2000 by returning to the decision state, whose
        // entry completes the change.
        storeState(entity, state, 1);
        // The pending mark has to be stored before this call, since entering the decision state
        // makes onIdleEntered read it.
        getRootStateMachine()->trigger_notifyEvent(entity, stBackToIdle);
    }
}

void CDefaultMonster_Controller::onIdleEntered(Entity* entity)
{
    // A 1 means changeState sent the machine here on the way to the stored state. A 0 means the
    // previous state ended by itself, so the controller goes back to deciding and the next due
    // think picks something new.
    if (getSubCurrentState(entity) == 1) {
        const int state = getCurrentState(entity);
        storeState(entity, state, 0);
        getRootStateMachine()->trigger_notifyEvent(entity, state);
        prepareState(entity, state);
    } else {
        changeState(entity, stDeciding);
    }
}

// Moves the target away from the monster's present position by up to the described distance on
// each axis, in either direction. A draw of 0.75 with an extent of 4 gives (0.75 - 0.5) * 2 * 4 =
// 2. Other states leave the old target in place.
void CDefaultMonster_Controller::prepareState(Entity* entity, int state)
{
    if (!m_monster || isDead(entity))
        return;
    CVector3 extent;
    if (state == stRandomWalk)
        extent = m_monster->RandomWalkDistance;
    else if (state == stRandomLook)
        extent = m_monster->RandomLookDistance;
    else
        return;
    CAIControllerClass* body = getAIController(entity);
    const CVector3 position = body ? body->getPosition() : entity->getPosition();
    // The draws go to z, y and x, in that order.
    const float z = (randomUnit() - 0.5f) * 2.0f * extent.z;
    // Separate statements fix the order of the draws; C++ leaves the order of evaluation open for
    // arguments within one call.
    const float y = (randomUnit() - 0.5f) * 2.0f * extent.y;
    const float x = (randomUnit() - 0.5f) * 2.0f * extent.x;
    setUserTargetPosition(entity, position + CVector3(x, y, z));
}

void CDefaultMonster_Controller::notify(Entity* entity, int id)
{
    handleNotify(entity, id);
    if (id == enemyFoundNotify) {
        onTargetFound(entity, id);
        return;
    }
    if (id != hurtNotify || !m_monster || !m_enemyReceiver)
        return;
    Entity* attacker = m_sensor ? m_sensor->getEventEntity(entity) : nullptr;
    switch (m_monster->Hostile) {
    // A timid monster flees once it is hit, and only if the attacker was accepted as its enemy; a
    // shy one already flees on sight in onTargetFound.
    case CDefaultMonster::hostileTimid:
        if (m_enemyReceiver->selectEnemy(entity, attacker))
            changeState(entity, stFlee);
        break;
    case CDefaultMonster::hostilePeaceful:
    case CDefaultMonster::hostileByNight:
    case CDefaultMonster::hostileByDay: {
        const int current = getCurrentState(entity);
        // A monster already chasing or attacking keeps its enemy: the state tests come first, so
        // selectEnemy is not even called then.
        if (current != stGoForEnemy && current != stAttack && m_enemyReceiver->selectEnemy(entity, attacker))
            changeState(entity, stAttack);
        break;
    }
    default:
        break;
    }
}

void CDefaultMonster_Controller::onTargetFound(Entity* entity, int id)
{
    handleNotify(entity, id);
    // A sleeping monster ignores enemies it finds; a hit can still rouse it through notify.
    if (id != enemyFoundNotify || !m_monster || getCurrentState(entity) == stSleep)
        return;
    qelLogLine("Found Target By " + toUtf8(m_monster->Name) + " mode " + std::to_string(m_monster->Hostile));
    switch (m_monster->Hostile) {
    case CDefaultMonster::hostileShy:
        changeState(entity, stFlee);
        break;
    case CDefaultMonster::hostileByNight:
        if (isNight(entity))
            changeState(entity, stGoForEnemy);
        break;
    case CDefaultMonster::hostileByDay:
        if (isDay(entity))
            changeState(entity, stGoForEnemy);
        break;
    case CDefaultMonster::hostileAlways:
        changeState(entity, stGoForEnemy);
        break;
    default:
        break;
    }
}

float CDefaultMonster_Controller::decide(Entity* entity, float next)
{
    // An enemy found earlier is offered again here, because the hour may have changed since: a
    // monster hostile by night starts its hunt at dusk this way. If the mode does not react, the
    // state stays 2001 and an ordinary activity is drawn.
    if (hasEnemy(entity)) {
        onTargetFound(entity, enemyFoundNotify);
        if (getCurrentState(entity) != stDeciding)
            return next;
    }
    const CDefaultMonster& m = *m_monster;
    int activity = stIdle;
    float minTime = 0.0f;
    float maxTime = 0.0f;
    bool fixedZero = false;
    const float r = randomUnit();
    // A switched-off activity becomes idling but keeps its own times: a draw of 0.35 without Eat
    // idles between EatMinTime and EatMaxTime.
    if (r < 0.3f) {
        activity = m.RandomWalk ? stRandomWalk : stIdle;
        minTime = m.RandomWalkMinTime;
        maxTime = m.RandomWalkMaxTime;
    } else if (r < 0.4f) {
        activity = m.Eat ? stEat : stIdle;
        minTime = m.EatMinTime;
        maxTime = m.EatMaxTime;
    } else if (r < 0.6f) {
        activity = m.RandomLook ? stRandomLook : stIdle;
        minTime = m.RandomLookMinTime;
        maxTime = m.RandomLookMaxTime;
    } else if (m.LookAtPlayer && hasEnemy(entity)) {
        activity = stLookAtPlayer;
        minTime = m.LookAtPlayerMinTime;
        maxTime = m.LookAtPlayerMaxTime;
    } else {
        fixedZero = true;
    }
    // With fixedZero no second number is drawn and the idling ends on the next tick. Otherwise
    // times of 2 and 6 with a draw of 0.5 give 4 seconds.
    const float duration = fixedZero ? 0.0f : minTime + randomUnit() * (maxTime - minTime);
    switch (m.Sleep) {
    case CDefaultMonster::sleepNever:
        changeState(entity, activity);
        return duration;
    case CDefaultMonster::sleepByDay:
    case CDefaultMonster::sleepByNight:
        if (m.Sleep == CDefaultMonster::sleepByDay ? isDay(entity) : isNight(entity)) {
            // The next tick handles the sleep.
            changeState(entity, stSleep);
            return next;
        }
        changeState(entity, activity);
        return duration;
    default:
        return next;
    }
}

void CDefaultMonster_Controller::think(EntityInterface* entity, double seconds)
{
    BaseStateMachine::think(entity, seconds);
    if (!entity || entity->getEntityState() != esWorld || !m_monster || isDead(entity))
        return;
    const float next = getNextThink(entity) - static_cast<float>(seconds);
    const int current = getCurrentState(entity);
    // The countdown goes on while a change is pending, so an overdue timer acts on the first tick
    // after it completes. States outside 2001 to 2010, such as dying, only count.
    if (next > 0.0f || getSubCurrentState(entity) != 0 || current < stDeciding || current > stFlee) {
        setNextThink(entity, next);
        return;
    }
    switch (current) {
    case stDeciding:
        setNextThink(entity, decide(entity, next));
        break;
    case stIdle:
    case stEat:
    case stRandomWalk:
    case stRandomLook:
    case stLookAtPlayer:
        changeState(entity, stDeciding);
        setNextThink(entity, next);
        break;
    case stSleep: {
        const int sleep = m_monster->Sleep;
        const bool keepSleeping = (sleep == CDefaultMonster::sleepByDay && isDay(entity)) ||
                                  (sleep == CDefaultMonster::sleepByNight && isNight(entity)) ||
                                  (sleep != CDefaultMonster::sleepNever && sleep != CDefaultMonster::sleepByDay &&
                                   sleep != CDefaultMonster::sleepByNight);
        if (!keepSleeping)
            changeState(entity, stDeciding);
        // Also set after waking, so the first decision follows five seconds later.
        setNextThink(entity, sleepCheckSeconds);
        break;
    }
    case stGoForEnemy:
    case stAttack: {
        CAIControllerClass* body = getAIController(entity);
        // The comparison is strict: of 200 maximum health, 50 still fights and 49 flees.
        if (m_monster->AllowFlee && body && body->getHealthFraction() < fleeHealthFraction)
            changeState(entity, stFlee);
        setNextThink(entity, fleeCheckSeconds);
        break;
    }
    // The timer does not end a flight; entering the decision state does, through onIdleEntered.
    default: // stFlee
        setNextThink(entity, fleeCheckSeconds);
        break;
    }
}

} // namespace QelGame
