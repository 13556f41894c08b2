// The goal modules: descriptions of a goal behaviour tree inside an entity
// class. GoalAIContainerModul is the module the class carries: it names the
// root goal module, keeps one runtime tree per entity in the entity's
// instance data (not saved: a loaded entity builds its tree anew) and
// processes it on every think. The goal modules create the runtime goals of
// their kinds and hold the settings those goals read; composites list their
// entries as GoalAI_SubGoal records, each naming a goal module with an
// optional condition and priority source.
#pragma once

#include "ai/GoalAIModul.h"
#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

namespace QelGame {

class BaseAIMovementModul;
class GoalAIContainerItem;

// One entry of a composite goal module's list.
class GoalAI_SubGoal : public ReferenceADR {
public:
    static constexpr int classNumber = 453432;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"GoalAI_SubGoal"); }
    // Parent "ReferenceADR": "Goal", "Condition", "Priority".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    GoalAIModul* getGoal() const { return m_goal; }
    void setGoal(GoalAIModul* goal) { m_goal = goal; }
    IValue<bool>* getCondition() const { return m_condition; }
    void setCondition(IValue<bool>* source) { m_condition = source; }
    IValue<float>* getPrioritySource() const { return m_priority; }
    void setPrioritySource(IValue<float>* source) { m_priority = source; }
    // True without a source.
    bool getConditionValue(Entity* entity) const;
    // 1 without a source.
    float getPriorityValue(Entity* entity) const;
    // Written into the entity's instance data when the source is an
    // instance property of the type; otherwise nothing happens.
    void setConditionValue(Entity* entity, bool value);
    void setPriorityValue(Entity* entity, float value);

private:
    GoalAIModul* m_goal = nullptr;      // not held
    IValue<bool>* m_condition = nullptr; // not held
    IValue<float>* m_priority = nullptr; // not held
};

// The entry list shared by the composite goal modules ("Goal"); releases
// its entries when it goes.
class GoalAI_SubGoalListModul : public GoalAIModul {
public:
    using EntryList = CReferenceGrowList<GoalAI_SubGoal>;

    explicit GoalAI_SubGoalListModul(EntityClass* owner) : GoalAIModul(owner) {}
    ~GoalAI_SubGoalListModul() override;

    CQelString getCategory() override { return CQelString(u"AI"); }
    // Parent "GoalAIModul": "Goal".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // ---- the list (indexes outside it answer null or change nothing;
    // insert takes 0 up to the count)
    const EntryList& getEntries() const { return m_entries; }
    GoalAI_SubGoal* getEntry(int index) const;
    int getEntryCount() const { return m_entries.getCount(); }
    void addEntry(GoalAI_SubGoal* entry);
    void insertEntry(int index, GoalAI_SubGoal* entry);
    void clearEntries();
    void removeEntryAt(int index);
    // An entry that is not in the list changes nothing.
    void removeEntry(GoalAI_SubGoal* entry);
    int indexOfEntry(GoalAI_SubGoal* entry) const;

private:
    EntryList m_entries;
};

class GoalAI_SelectorModul : public GoalAI_SubGoalListModul {
public:
    static constexpr int classNumber = 456343;
    using GoalAI_SubGoalListModul::GoalAI_SubGoalListModul;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"GoalAI_SelectorModul"); }
    GoalAI* createGoal(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_Container* container) override;
};

class GoalAI_SequenceModul : public GoalAI_SubGoalListModul {
public:
    static constexpr int classNumber = 3452345;
    using GoalAI_SubGoalListModul::GoalAI_SubGoalListModul;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"GoalAI_SequenceModul"); }
    GoalAI* createGoal(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_Container* container) override;
};

class GoalAI_PriorityModul : public GoalAI_SubGoalListModul {
public:
    static constexpr int classNumber = 8463351;
    static constexpr float defaultUpdateInterval = 1000000.0f;
    using GoalAI_SubGoalListModul::GoalAI_SubGoalListModul;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"GoalAI_PriorityModul"); }
    // After the list: "Repeat", "UpdateInterval".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    GoalAI* createGoal(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_Container* container) override;

    bool getRepeat() const { return m_repeat; }
    void setRepeat(bool repeat) { m_repeat = repeat; }
    // Seconds after which a running child is replaced by a new selection.
    float getUpdateInterval() const { return m_updateInterval; }
    void setUpdateInterval(float seconds) { m_updateInterval = seconds; }

private:
    bool m_repeat = true;
    float m_updateInterval = defaultUpdateInterval;
};

class GoalAI_AIControllerModul : public GoalAIModul {
public:
    static constexpr int classNumber = 8467218;
    using GoalAIModul::GoalAIModul;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"GoalAI_AIControllerModul"); }
    CQelString getCategory() override { return CQelString(u"AI"); }
    // Parent "GoalAIModul"; nothing of its own.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    GoalAI* createGoal(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_Container* container) override;
};

// A leaf that switches a steering behaviour on while it is active.
class GoalAI_MovementModul : public GoalAIModul {
public:
    static constexpr int classNumber = 45325423;
    using GoalAIModul::GoalAIModul;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"GoalAI_MovementModul"); }
    CQelString getCategory() override { return CQelString(u"AI"); }
    // Parent "GoalAIModul": "MovementModul".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children's items; then the module enters itself (once) among the
    // behaviour's controlling goal modules.
    void doRegister(CNodeDescription* stateDescription) override;
    GoalAI* createGoal(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_Container* container) override;

    BaseAIMovementModul* getMovementModul() const { return m_movement; }
    void setMovementModul(BaseAIMovementModul* modul) { m_movement = modul; }

private:
    BaseAIMovementModul* m_movement = nullptr; // not held
};

class GoalAIContainerModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 4623455;

    explicit GoalAIContainerModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"GoalAIContainerModul"); }
    CQelString getCategory() override { return CQelString(u"AI"); }
    // Parent "EntityModulContainer": "Root".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children's think (only in the world), then the entity's tree
    // whatever the entity's state.
    void think(EntityInterface* entity, double seconds) override;
    bool needThink() override { return true; }
    // After the children: notification 8 (the entity is made) builds the
    // entity's tree.
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;
    // The children's items, then "<name>Container".
    void doRegister(CNodeDescription* stateDescription) override;

    // The entity's container, made (with its root) when missing; null for
    // an entity whose instance data has no room for it.
    GoalAI_Container* getContainer(Entity* entity);
    // The stored container or null; never makes one.
    GoalAI_Container* findContainer(Entity* entity);
    // Replaces the entity's container (counted).
    void setContainer(Entity* entity, GoalAI_Container* container);
    // The container's dump, its lines joined by line feeds.
    virtual CQelString getDebugHTML(Entity* entity);

    GoalAIModul* getRoot() const { return m_root; }
    void setRoot(GoalAIModul* root) { m_root = root; }

private:
    GoalAIModul* m_root = nullptr;                  // not held
    GoalAIContainerItem* m_containerItem = nullptr; // owned by the state description
};

} // namespace QelGame
