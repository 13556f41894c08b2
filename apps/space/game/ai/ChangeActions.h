// How a state leaves itself for a sibling. By notify id: addTransition makes
// an AIChangeAction that switches the state's parent to a target index when
// the id is handled. By condition: a ConditionsChangeAction of the state's
// "ChangeAction" list holds ActionConditions (all active ones must hold)
// and names the NextState. These records belong to an entity class and keep
// no per-entity data.
#pragma once

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "modul/Value.h"

namespace QelGame {

class BaseStateMachine;
class Entity;

class BaseAIChangeAction : public ReferenceQelOB {
public:
    int getNotifyId() const { return m_notifyId; }
    void setNotifyId(int id) { m_notifyId = id; }
    virtual void execute(BaseStateMachine* /*machine*/, Entity* /*entity*/) {}

private:
    int m_notifyId = 0;
};

class AIChangeAction : public BaseAIChangeAction {
public:
    AIChangeAction(int id, int targetIndex) : m_targetIndex(targetIndex) { setNotifyId(id); }
    int getTargetIndex() const { return m_targetIndex; }
    // changeToNewParentState(entity, target index) on the machine.
    void execute(BaseStateMachine* machine, Entity* entity) override;

private:
    int m_targetIndex;
};

class ActionCondition : public ReferenceADR {
public:
    static constexpr int classNumber = 568743;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ActionCondition"); }
    // Parent "ReferenceADR": "Active".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Whether the condition holds for the entity while the notify id is
    // handled (-1: during think). The base always holds.
    virtual bool holds(Entity* /*entity*/, int /*id*/) { return true; }

    bool getActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

private:
    bool m_active = false;
};

// The comparisons of the number conditions: any other value holds.
enum ActionCompare : int { cmGreater = 0, cmLess = 1 };

class ActionBoolCondition : public ActionCondition {
public:
    static constexpr int classNumber = 854436;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ActionBoolCondition"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The input (false without one) equals Value.
    bool holds(Entity* entity, int id) override;

    bool getValue() const { return m_value; }
    void setValue(bool value) { m_value = value; }
    IValue<bool>* getInput() const { return m_input; }
    void setInput(IValue<bool>* input) { m_input = input; }

private:
    bool m_value = false;
    IValue<bool>* m_input = nullptr;
};

class ActionTriggerCondition : public ActionCondition {
public:
    static constexpr int classNumber = 7453543;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ActionTriggerCondition"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Only while the id AIEvent is handled, never during think.
    bool holds(Entity* entity, int id) override;

    int getAIEvent() const { return m_aiEvent; }
    void setAIEvent(int id) { m_aiEvent = id; }

private:
    int m_aiEvent = 0;
};

class ActionFloatCondition : public ActionCondition {
public:
    static constexpr int classNumber = 6463434;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ActionFloatCondition"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The input (0 without one) compared with Value as Compare says.
    bool holds(Entity* entity, int id) override;

    float getValue() const { return m_value; }
    void setValue(float value) { m_value = value; }
    int getCompare() const { return m_compare; }
    void setCompare(int compare) { m_compare = compare; }
    IValue<float>* getInput() const { return m_input; }
    void setInput(IValue<float>* input) { m_input = input; }

private:
    float m_value = 0;
    int m_compare = cmGreater;
    IValue<float>* m_input = nullptr;
};

class ActionIntCondition : public ActionCondition {
public:
    static constexpr int classNumber = 6854643;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ActionIntCondition"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    bool holds(Entity* entity, int id) override;

    int getValue() const { return m_value; }
    void setValue(int value) { m_value = value; }
    int getCompare() const { return m_compare; }
    void setCompare(int compare) { m_compare = compare; }
    IValue<int>* getInput() const { return m_input; }
    void setInput(IValue<int>* input) { m_input = input; }

private:
    int m_value = 0;
    int m_compare = cmGreater;
    IValue<int>* m_input = nullptr;
};

class ConditionsChangeAction : public ReferenceADR {
public:
    static constexpr int classNumber = 65356332;
    using ConditionList = CReferenceGrowList<ActionCondition>;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ConditionsChangeAction"); }
    // Parent "ReferenceADR": "ExitTime", "TransitionTime", "NextState",
    // "Condition".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // True when at least one condition is active and every active one
    // holds; id is the notify id being handled (-1 during think).
    virtual bool check(Entity* entity, int id);

    bool getExitTime() const { return m_exitTime; }
    void setExitTime(bool exitTime) { m_exitTime = exitTime; }
    IValue<float>* getTransitionTime() const { return m_transitionTime; }
    void setTransitionTime(IValue<float>* input) { m_transitionTime = input; }
    // The input's value for the entity; without input the description's
    // default, 0.25 seconds.
    float getTransitionTimeValue(Entity* entity) const;
    BaseStateMachine* getNextState() const { return m_nextState; }
    void setNextState(BaseStateMachine* state) { m_nextState = state; }
    int getCachedIndex() const { return m_cachedIndex; }
    void setCachedIndex(int index) { m_cachedIndex = index; }
    ConditionList& getConditions() { return m_conditions; }
    void addCondition(ActionCondition* condition) { m_conditions.pushBack(condition); }

    static constexpr float defaultTransitionTime = 0.25f;

private:
    bool m_exitTime = false;
    IValue<float>* m_transitionTime = nullptr;
    BaseStateMachine* m_nextState = nullptr;
    int m_cachedIndex = 0;
    ConditionList m_conditions;
};

} // namespace QelGame
