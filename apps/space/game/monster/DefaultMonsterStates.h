// The decision logic of a default monster. CDefaultMonster_Controller sits
// as "statecontroller" beside the monster's state machine "statemachine" in
// the parallel state "mainstatemachine"; it keeps per entity the controller
// state the monster is in (2001 deciding .. 2011 dying) and moves the state
// machine by raising notify ids equal to those states, to which the
// decision state "statecontroller_idle" (a CDefaultMonster_Idle) has one
// transition each; 2000 sends every state back to the decision state.
// While idle it draws activities (random walk, eating, random look, looking
// at the enemy) with their durations, sleeps by day or by night, reacts to
// found enemies and to hits by the description's Hostile mode and flees when
// its health runs low.
//
// Every random draw is randomUnit: the activity, then its duration, then
// the z, y and x offsets of a random target. The line "Found Target By
// <Name> mode <Hostile>" goes to the log sink.
//
// Per-entity items, each the module name followed by: "CurrentState"
// (2001), "SubCurrentState" (0: CurrentState is in force; 1: the change to
// it waits until the decision state is entered), "NextThink" (seconds to
// the next decision, 0) and "UserTargetPosition" (the random target).
#pragma once

#include "ai/StateMachine.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "modul/NestedSource.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class CDefaultMonster;
class CDefaultMonster_Controller;
class DefaultAISensor;
class EnemyReceiver;

// The decision state: entering and leaving it tells the controller.
class CDefaultMonster_Idle : public BaseStateMachine {
public:
    explicit CDefaultMonster_Idle(EntityClass* owner) : BaseStateMachine(owner) {}
    CQelString getClassName() override { return CQelString(u"CDefaultMonster_Idle"); }

    // The EnterEvent, then the controller's onIdleEntered.
    void sendEnterEvent(Entity* entity) override;
    // The ExitEvent, then the controller's onIdleLeft.
    void sendExitEvent(Entity* entity) override;

    void setController(CDefaultMonster_Controller* controller) { m_controller = controller; }
    CDefaultMonster_Controller* getController() const { return m_controller; }

private:
    CDefaultMonster_Controller* m_controller = nullptr; // not held: a module of the class
};

class CDefaultMonster_Controller : public BaseStateMachine {
public:
    // The controller states (the values of CurrentState) and the notify id
    // that returns every state to the decision state.
    enum State : int {
        stBackToIdle = 2000,
        stDeciding = 2001,
        stIdle = 2002,
        stEat = 2003,
        stSleep = 2004,
        stRandomWalk = 2005,
        stRandomLook = 2006,
        stLookAtPlayer = 2007,
        stGoForEnemy = 2008,
        stAttack = 2009,
        stFlee = 2010,
        stDie = 2011,
        stThreatenDone = 2012
    };
    // The notifications of the sensor and the states: the controller reacts
    // to 1004 and 1008, the states of a default monster switch on them all.
    static constexpr int enemyFoundNotify = 1004;
    static constexpr int enemyLostNotify = 1005;
    static constexpr int arrivedNotify = 1006;
    static constexpr int outOfRangeNotify = 1007;
    static constexpr int hurtNotify = 1008;
    static constexpr int otherSensorNotify = 1009;
    // The action animations the states ask the animation generator for (5
    // plays none: the start and the end of the sleep).
    static constexpr int attackAnimation = 1;
    static constexpr int threatenAnimation = 3;
    static constexpr int sleepAnimation = 4;
    static constexpr int sleepTransitionAnimation = 5;
    // Sleeping is examined this often, the flee test while fighting this often.
    static constexpr float sleepCheckSeconds = 5.0f;
    static constexpr float fleeCheckSeconds = 1.0f;
    // Below this fraction of its maximum health a monster that may flee flees.
    static constexpr float fleeHealthFraction = 0.25f;

    explicit CDefaultMonster_Controller(EntityClass* owner);
    ~CDefaultMonster_Controller() override;
    CQelString getClassName() override { return CQelString(u"CDefaultMonster_Controller"); }

    // The change actions, then (in the world, alive) the decision loop.
    void think(EntityInterface* entity, double seconds) override;
    // The container's items, then the four items.
    void doRegister(CNodeDescription* stateDescription) override;
    // The EnterEvent, then CurrentState 2001, SubCurrentState 0, NextThink 0.
    void sendEnterEvent(Entity* entity) override;
    // The base handling, then 1004 (enemy found) and 1008 (hit).
    void notify(Entity* entity, int id) override;

    // The target of a random walk or look; nothing for a dead monster.
    virtual void prepareState(Entity* entity, int state);
    virtual void storeState(Entity* entity, int state, int sub);
    virtual void changeState(Entity* entity, int state);
    virtual void onTargetFound(Entity* entity, int id);
    virtual void onIdleEntered(Entity* entity);
    virtual void onIdleLeft(Entity* /*entity*/) {}
    virtual CVector3 getUserTargetPosition(Entity* entity);

    // ---- the per-entity items (a block without room for them reads the
    // defaults and keeps nothing)
    int getCurrentState(Entity* entity);
    void setCurrentState(Entity* entity, int state);
    int getSubCurrentState(Entity* entity);
    void setSubCurrentState(Entity* entity, int sub);
    float getNextThink(Entity* entity);
    void setNextThink(Entity* entity, float seconds);
    void setUserTargetPosition(Entity* entity, const CVector3& position);

    // ---- the members the builder sets
    void setIdle(CDefaultMonster_Idle* idle) { m_idle = idle; }
    CDefaultMonster_Idle* getIdle() const { return m_idle; }
    // Held: the previous description is let go.
    void setMonster(CDefaultMonster* monster);
    CDefaultMonster* getMonster() const { return m_monster.get(); }
    // Not held: the sensor holds the controller as one of its receivers,
    // so a reference back would keep both (and the class) alive for ever.
    void setSensor(DefaultAISensor* sensor) { m_sensor = sensor; }
    DefaultAISensor* getSensor() const { return m_sensor; }
    void setEnemyReceiver(EnemyReceiver* receiver) { m_enemyReceiver = receiver; }
    EnemyReceiver* getEnemyReceiver() const { return m_enemyReceiver; }

    using TargetPositionSource =
        NestedSource<CDefaultMonster_Controller, CVector3, &CDefaultMonster_Controller::getUserTargetPosition>;
    TargetPositionSource* getTargetPositionSource() { return &m_targetPositionSource; }

private:
    // The decision of state 2001; answers NextThink.
    float decide(Entity* entity, float next);
    bool isDead(Entity* entity);
    bool hasEnemy(Entity* entity);
    bool isDay(Entity* entity);
    bool isNight(Entity* entity);

    CDefaultMonster_Idle* m_idle = nullptr; // not held
    qel_refptr<CDefaultMonster> m_monster;
    DefaultAISensor* m_sensor = nullptr; // not held: a module of the class
    EnemyReceiver* m_enemyReceiver = nullptr; // not held
    CDefaultItem<int>* m_currentState = nullptr; // owned by the state description
    CDefaultItem<int>* m_subCurrentState = nullptr;
    CDefaultItem<float>* m_nextThink = nullptr;
    CDefaultItem<CVector3>* m_userTargetPosition = nullptr;
    TargetPositionSource m_targetPositionSource{this};
};

} // namespace QelGame
