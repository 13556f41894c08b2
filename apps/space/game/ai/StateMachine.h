// Hierarchical state machines assembled from modules. Every state is a
// BaseStateMachine: it fires its EnterEvent and ExitEvent, maps notify ids to
// transitions and to event outputs, and tests its change actions on every
// think and notify. A StateMachineModul has one current child state per
// entity (kept in the entity's instance data under the module name followed
// by "CurrentChild", saved with the entity) and switches between its
// children; a ParallelStateModul runs all its child states at once.
//
// Child indices count every child, the event outputs included: the three
// outputs made by the constructor are children 0, 1 and 2, and each output
// made by addNotifyEvent is the next child. A state child is a child that
// is a BaseStateMachine; the walks over children skip the others.
//
// The root of a tree enters when the entity enters the world and leaves
// when it leaves; an entity read from a save resumes in its saved states
// without EnterEvents.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class BaseAIChangeAction;
class CAIControllerClass;
class ConditionsChangeAction;
class EventSource;
template <class... Ts>
class EventSourceNP;

// The event output fired for one notify id (made by addNotifyEvent).
class BaseStateMachine_BaseNotifyCaller : public ReferenceADR {
public:
    BaseStateMachine_BaseNotifyCaller(EventSource* source, int id) : m_source(source), m_id(id) {}
    EventSource* getSource() const { return m_source; }
    int getId() const { return m_id; }

private:
    EventSource* m_source; // a child of the state, which holds it
    int m_id;
};

class BaseStateMachine : public EntityModulContainer {
public:
    static constexpr int classNumber = 768594;
    // The notify id that reports the entity's death.
    static constexpr int dieNotifyId = 1003;
    // What selectChild answers for a change action without NextState: it
    // names no state, and its transition is skipped.
    static constexpr int noState = -2;

    using ChangeActionList = CReferenceGrowList<ConditionsChangeAction>;

    explicit BaseStateMachine(EntityClass* owner);
    ~BaseStateMachine() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"BaseStateMachine"); }
    // Parent "EntityModulContainer": the three event outputs and the
    // "ChangeAction" list.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The change-action pass; the children of a plain state do not think.
    void think(EntityInterface* entity, double seconds) override;
    CQelString getCategory() override { return CQelString(u"none"); }
    bool needThink() override { return true; }

    virtual bool isCurrentState(Entity* entity);
    // Registration also forgets what the parent was found to be.
    void doRegisterModul(CQelOB* parent) override;
    // A new child also makes the list of state children stale.
    void registerModul(EntityModul* modul) override;
    // A new event output, fired when the id is handled; the first output
    // made for an id stays the one that fires.
    virtual EventSource* addNotifyEvent(int id);
    // Handling the id switches this state's parent to the child index; the
    // first transition made for an id stays.
    virtual void addTransition(int id, int stateIndex);
    virtual void sendEnterEvent(Entity* entity);
    virtual void sendExitEvent(Entity* entity);
    // Switches the parent's current child (when the parent is a
    // StateMachineModul).
    virtual void changeToNewParentState(Entity* entity, int index);
    virtual int getIndexInParent(EntityModul* modul);
    virtual int getStateIndex() { return getIndexInParent(this); }
    virtual void notify(Entity* entity, int id);
    // This state's own part of a notify (its table entry for the id, then
    // its change actions); not virtual: every state handles an id alike,
    // and the walk through a machine's states calls it once per state.
    void handleNotify(Entity* entity, int id);
    // notify on this state, counted in the event layer's nesting guard.
    virtual void trigger_notifyEvent(Entity* entity, int id);
    // The entity's access object of its game entity's AI module; null when
    // there is none.
    virtual CAIControllerClass* getAIController(Entity* entity);
    virtual void finishState(Entity* entity, EventSource* source, int notifyId, int nextIndex);
    // The index of the action's NextState in this state's parent (-1 when
    // it is no child there, noState without NextState).
    virtual int selectChild(ConditionsChangeAction* action);
    virtual void onLeave(Entity* /*entity*/, ConditionsChangeAction* /*action*/) {}
    virtual BaseStateMachine* getRootStateMachine();

    // ---- members
    EventSource* getEnterEvent() const { return m_enterEvent; }
    EventSource* getExitEvent() const { return m_exitEvent; }
    EventSourceNP<int>* getNotifyEvent() const { return m_notifyEvent; }
    ChangeActionList& getChangeActions() { return m_changeActions; }
    void addChangeAction(ConditionsChangeAction* action);
    int getNotifyCallerCount() const { return m_notifyCallers.getCount(); }

protected:
    // handleNotify's body, written into the notify walks of the machines.
    void handleOwnNotify(Entity* entity, int id);
    // The change-action pass for the id (-1: during think).
    void runChangeActions(Entity* entity, int id);
    // The life cycle of a root machine: entering at enterCode (not for an
    // entity read from a save), leaving at leaveCode.
    void enterOrLeaveAsRoot(EntityInterface* entity, int code, int enterCode, int leaveCode);
    // The blend step of a condition transition under an animation trace.
    void blendStep(Entity* entity, ConditionsChangeAction* action);

private:
    EventSource* m_enterEvent;
    EventSource* m_exitEvent;
    EventSourceNP<int>* m_notifyEvent;
    ChangeActionList m_changeActions;
    CReferenceGrowList<BaseStateMachine_BaseNotifyCaller> m_notifyCallers;
    // What a notify id does here, sorted by id: its transition and its
    // event output (the first made for the id of each). Few ids per state,
    // so one binary search over a small array answers both.
    struct NotifyEntry {
        int id;
        qel_refptr<BaseAIChangeAction> transition;
        // The output's source (held by its caller, a child of this state),
        // kept here so that a notify reaches it without the caller.
        EventSource* output;
    };
    std::vector<NotifyEntry> m_notifyTable;
    NotifyEntry* findNotify(int id);
    // What handleNotify does for an id the table holds (its transition and
    // output, then the change actions), out of the way of the states that
    // do not handle it.
    void handleNotifyEntry(NotifyEntry* entry, Entity* entity, int id);
    NotifyEntry& notifyEntry(int id);
    // What the parent is, found at the first question after registration
    // (it is asked at every think of every state).
    enum class ParentKind : uint8_t { unknown, machine, state, other };
    ParentKind m_parentKind = ParentKind::unknown;
    BaseStateMachine* m_parentState = nullptr;

protected:
    // The state children in index order, for the walks over all of them;
    // made again whenever a child was added since (children are only
    // added, all through registerModul).
    const std::vector<BaseStateMachine*>& stateChildren()
    {
        if (m_stateListStale)
            renewStateChildren();
        return m_stateList;
    }

private:
    void renewStateChildren();
    std::vector<BaseStateMachine*> m_stateList;
    bool m_stateListStale = true;

protected:
    // The child at the index as a state, null when it is none or the index
    // is no child's (from the same list, so as current as it).
    BaseStateMachine* stateByIndex(int index)
    {
        if (m_stateListStale)
            renewStateChildren();
        return static_cast<size_t>(index) < m_stateByIndex.size() ? m_stateByIndex[static_cast<size_t>(index)]
                                                                  : nullptr;
    }

private:
    std::vector<BaseStateMachine*> m_stateByIndex;
};

class StateMachineModul : public BaseStateMachine {
public:
    static constexpr int classNumber = 7567844;

    explicit StateMachineModul(EntityClass* owner) : BaseStateMachine(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"StateMachineModul"); }
    // After the base's: "StartState", "DieState", "ResetOnEnter".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Only in the world: the current child's think, then the machine's own
    // change actions.
    void think(EntityInterface* entity, double seconds) override;
    // Only to the current child; dropped without one.
    using BaseStateMachine::receiveEvent;
    void receiveEvent(EntityInterface* target, Entity* sender, Event* event) override;
    // The children's, then the per-entity current-child item.
    void doRegister(CNodeDescription* stateDescription) override;
    // A loaded index that names no state child falls back to the start
    // index (a save of an older class layout).
    void afterLoad(EntityInterface* entity) override;
    // The root enters at entry into the world (not when read from a save)
    // and leaves when taken out.
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;

    void sendEnterEvent(Entity* entity) override;
    void sendExitEvent(Entity* entity) override;
    void notify(Entity* entity, int id) override;

    // The index must be -1 or that of a state child; anything else is
    // ignored with one log line.
    void setCurrentChild(Entity* entity, int index);
    // -1 for an entity whose instance data has no room for the item.
    int getCurrentChildIndex(Entity* entity);
    BaseStateMachine* getCurrentChild(Entity* entity);
    int getStartIndex();
    int getDieIndex();
    // -1 or the index of a child that is a state.
    bool isValidChildIndex(int index);
    // The animation trace this machine drives, -1 for none: condition
    // transitions of its children then set no blending time.
    virtual int getBlendTraceIndex() { return -1; }

    BaseStateMachine* getStartState() const { return m_startState; }
    void setStartState(BaseStateMachine* state) { m_startState = state; }
    BaseStateMachine* getDieState() const { return m_dieState; }
    void setDieState(BaseStateMachine* state) { m_dieState = state; }
    bool getResetOnEnter() const { return m_resetOnEnter; }
    void setResetOnEnter(bool reset) { m_resetOnEnter = reset; }

private:
    void storeIndex(Entity* entity, int index);
    // A current index read from a save that names no state child becomes
    // the start index, with one log line.
    void checkLoadedIndex(Entity* entity);
    BaseStateMachine* stateAt(int index);

    CDefaultItem<int>* m_currentChildItem = nullptr; // owned by the state description
    BaseStateMachine* m_startState = nullptr;
    BaseStateMachine* m_dieState = nullptr;
    bool m_resetOnEnter = false;
};

class ParallelStateModul : public BaseStateMachine {
public:
    static constexpr int classNumber = 589544;

    explicit ParallelStateModul(EntityClass* owner) : BaseStateMachine(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ParallelStateModul"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    CQelString getCategory() override { return CQelString(u"Logic"); }
    // Its own change actions whatever the entity's state, then (in the
    // world) every child that thinks.
    void think(EntityInterface* entity, double seconds) override;
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;

    void sendEnterEvent(Entity* entity) override;
    void sendExitEvent(Entity* entity) override;
    // The state children first, then its own handling.
    void notify(Entity* entity, int id) override;

    // Whether the life cycle enters at codes 6 and 7 (true) or 8 and 9.
    virtual bool isParallel() { return true; }

private:
    template <class F>
    void forEachState(F f);
};

} // namespace QelGame
