// The module that gives a creature needs and goals. The game entity class
// files it into its AI slot. For every entity of its class it keeps one
// CAIControllerData (the needs, the goal list, the current goal) in the
// entity's instance data and thinks it every tick; sensed entities reach it
// through the data's listener with the sense unit and become attack and
// flee goals. It does not act by itself: the goal AI runs the tree of the
// goal module that it names for the current goal's kind. It also hands out
// the per-entity access object through which state machines and steering
// read and drive the entity, and offers five value sources.
//
// Per-entity items, each named by the module name and a suffix:
// "AIControllerClass" (the access object, owned by the item: never saved,
// deleted when the instance data goes or a saved state is read),
// "AIControllerData" (the counted data, saved with the entity with its type
// code), "GoalState" (text) and "MinEnemyDistance" (float), which this
// module never writes.
#pragma once

#include "containers/GrowList.h"
#include "modul/EntityModulContainer.h"
#include "modul/NestedSource.h"
#include "movement/ModulInputs.h"

template <class T>
class CReferenceItemSubSystem;

namespace QelGame {

class CAIControllerClass;
class CAIControllerData;
class CBaseAIFriendEnemyDetection;
class DefaultSenseReceiverUnit;
class GoalAIModul;

class AIController : public EntityModulContainer {
public:
    static constexpr int classNumber = 937944;

    // The goal modules, in description order.
    enum GoalModulKind : int {
        goalAttack,
        goalIdle,
        goalStressIdle,
        goalFlee,
        goalEat,
        goalWalkToPosition,
        goalTalkToNPC,
        goalTalkToPlayer,
        goalGuard,
        goalDead,
        goalModulKindCount
    };
    // The friend/enemy rule lists, in description order.
    enum RuleListKind : int { rulesCombatTeam, rulesFriend, rulesEnemy, ruleListKindCount };
    using RuleList = CReferenceGrowList<CBaseAIFriendEnemyDetection>;

    // The default values of the four inputs.
    static constexpr float defaultIncreaseHungerPerGameHour = 1.0f;
    static constexpr float defaultDecreaseHungerPerGameHour = 2.0f;
    static constexpr float defaultFleeTimeOut = 120.0f;
    static constexpr float defaultAttackTimeOut = 120.0f;

    explicit AIController(EntityClass* owner);
    ~AIController() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AIController"); }
    // Parent "EntityModulContainer": "SenseUnit", the ten goal modules,
    // "GroupBehaviour", the three rule lists, the five sources and the
    // four inputs.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children's think (only in the world), then the entity's data,
    // whatever the entity's state.
    void think(EntityInterface* entity, double seconds) override;
    CQelString getCategory() override { return CQelString(u"AI"); }
    // The children's items, then the four items of the module.
    void doRegister(CNodeDescription* stateDescription) override;
    // Each after the children's: the entity's data exists and knows its
    // entity and controller.
    void create(EntityInterface* entity) override;
    void init(EntityInterface* entity) override;
    void destroy(EntityInterface* entity) override;
    void afterLoad(EntityInterface* entity) override;
    // The access object, the data, and the data's listener with the sense
    // unit.
    void createEntity(EntityInterface* entity) override;
    // The access object goes; the listener leaves the sense unit.
    void destroyEntity(EntityInterface* entity) override;
    bool needThink() override { return true; }

    // Deletes the entity's access object, if any.
    virtual void releaseEntityAccess(Entity* entity);
    // The entity's access object, made when missing; null for an entity
    // whose instance data has no room for the module's items (or that is no
    // EntityInterface).
    virtual CAIControllerClass* getEntityAccess(Entity* entity);

    // The entity's data (made when missing), with its entity and controller
    // set; null for an entity whose instance data has no room for it.
    CAIControllerData* getData(Entity* entity);

    // ---- plain members
    DefaultSenseReceiverUnit* getSenseUnit() const { return m_senseUnit; }
    void setSenseUnit(DefaultSenseReceiverUnit* unit) { m_senseUnit = unit; }
    // Null outside 0 .. goalModulKindCount - 1.
    GoalAIModul* getGoalModul(int kind) const;
    // Nothing outside 0 .. goalModulKindCount - 1.
    void setGoalModul(int kind, GoalAIModul* modul);
    GoalAIModul* getAttack() const { return m_goalModuls[goalAttack]; }
    void setAttack(GoalAIModul* modul) { m_goalModuls[goalAttack] = modul; }
    GoalAIModul* getIdle() const { return m_goalModuls[goalIdle]; }
    void setIdle(GoalAIModul* modul) { m_goalModuls[goalIdle] = modul; }
    GoalAIModul* getStressIdle() const { return m_goalModuls[goalStressIdle]; }
    void setStressIdle(GoalAIModul* modul) { m_goalModuls[goalStressIdle] = modul; }
    GoalAIModul* getFlee() const { return m_goalModuls[goalFlee]; }
    void setFlee(GoalAIModul* modul) { m_goalModuls[goalFlee] = modul; }
    GoalAIModul* getEat() const { return m_goalModuls[goalEat]; }
    void setEat(GoalAIModul* modul) { m_goalModuls[goalEat] = modul; }
    GoalAIModul* getWalkToPosition() const { return m_goalModuls[goalWalkToPosition]; }
    void setWalkToPosition(GoalAIModul* modul) { m_goalModuls[goalWalkToPosition] = modul; }
    GoalAIModul* getTalkToNPC() const { return m_goalModuls[goalTalkToNPC]; }
    void setTalkToNPC(GoalAIModul* modul) { m_goalModuls[goalTalkToNPC] = modul; }
    GoalAIModul* getTalkToPlayer() const { return m_goalModuls[goalTalkToPlayer]; }
    void setTalkToPlayer(GoalAIModul* modul) { m_goalModuls[goalTalkToPlayer] = modul; }
    GoalAIModul* getGuard() const { return m_goalModuls[goalGuard]; }
    void setGuard(GoalAIModul* modul) { m_goalModuls[goalGuard] = modul; }
    GoalAIModul* getDead() const { return m_goalModuls[goalDead]; }
    void setDead(GoalAIModul* modul) { m_goalModuls[goalDead] = modul; }
    bool getGroupBehaviour() const { return m_groupBehaviour; }
    void setGroupBehaviour(bool on) { m_groupBehaviour = on; }

    // ---- the rule lists (kind 0 .. ruleListKindCount - 1; another kind
    // throws CQelRangeException, as do indexes outside the list; insert
    // takes 0 up to the count).
    RuleList& getRuleList(int kind);
    int getRuleCount(int kind);
    CBaseAIFriendEnemyDetection* getRule(int kind, int index);
    void addRule(int kind, CBaseAIFriendEnemyDetection* rule);
    void insertRule(int kind, int index, CBaseAIFriendEnemyDetection* rule);
    void clearRules(int kind);
    void removeRuleAt(int kind, int index);
    // A rule that is not in the list changes nothing.
    void removeRule(int kind, CBaseAIFriendEnemyDetection* rule);
    int indexOfRule(int kind, CBaseAIFriendEnemyDetection* rule);

    // Whether a friend/enemy rule list accepts the class: the rules in
    // order, null entries skipped; the first that names the class decides
    // (false for a Not rule, else true); none: false.
    static bool matchesRules(CBaseAIFriendEnemyDetection* const* rules, int count, EntityClass* entityClass);
    template <class RuleList>
    static bool matchesRules(const RuleList& rules, EntityClass* entityClass)
    {
        return matchesRules(rules.getData(), rules.getCount(), entityClass);
    }

    // ---- per-entity values
    CQelString getGoalState(Entity* entity);
    void setGoalState(Entity* entity, const CQelString& state);
    float getMinEnemyDistance(Entity* entity);
    void setMinEnemyDistance(Entity* entity, float distance);
    // The data made sure of; the zero vector.
    CVector3 getEnemyPosition(Entity* entity);
    CVector3 getFleePosition(Entity* entity);
    CVector3 getGuardPosition(Entity* entity);

    using GoalStateSource = NestedSource<AIController, CQelString, &AIController::getGoalState>;
    using MinEnemyDistanceSource = NestedSource<AIController, float, &AIController::getMinEnemyDistance>;
    using EnemyPositionSource = NestedSource<AIController, CVector3, &AIController::getEnemyPosition>;
    using FleePositionSource = NestedSource<AIController, CVector3, &AIController::getFleePosition>;
    using GuardPositionSource = NestedSource<AIController, CVector3, &AIController::getGuardPosition>;
    GoalStateSource* getGoalStateSource() { return &m_goalStateSource; }
    MinEnemyDistanceSource* getMinEnemyDistanceSource() { return &m_minEnemyDistanceSource; }
    EnemyPositionSource* getEnemyPositionSource() { return &m_enemyPositionSource; }
    FleePositionSource* getFleePositionSource() { return &m_fleePositionSource; }
    GuardPositionSource* getGuardPositionSource() { return &m_guardPositionSource; }

    // The inputs (get, set, the value for an entity with the default when
    // unset, the write of a value into a per-entity float property).
    ORB_MODUL_INPUT(float, IncreaseHungerPerGameHour, defaultIncreaseHungerPerGameHour)
    ORB_MODUL_INPUT(float, DecreaseHungerPerGameHour, defaultDecreaseHungerPerGameHour)
    ORB_MODUL_INPUT(float, FleeTimeOut, defaultFleeTimeOut)
    ORB_MODUL_INPUT(float, AttackTimeOut, defaultAttackTimeOut)

private:
    // The item that owns the access objects.
    class AccessItem;

    DefaultSenseReceiverUnit* m_senseUnit = nullptr;
    GoalAIModul* m_goalModuls[goalModulKindCount] = {};
    CReferenceItemSubSystem<CAIControllerData>* m_dataItem = nullptr; // owned by the state description
    bool m_groupBehaviour = false;
    RuleList m_rules[ruleListKindCount];
    CDefaultItem<CQelString>* m_goalStateItem = nullptr;
    GoalStateSource m_goalStateSource{this};
    CDefaultItem<float>* m_minEnemyDistanceItem = nullptr;
    MinEnemyDistanceSource m_minEnemyDistanceSource{this};
    EnemyPositionSource m_enemyPositionSource{this};
    FleePositionSource m_fleePositionSource{this};
    GuardPositionSource m_guardPositionSource{this};
    AccessItem* m_accessItem = nullptr;
};

} // namespace QelGame
