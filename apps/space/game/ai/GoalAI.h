// The runtime of goal behaviour trees. Every entity whose class carries a
// goal container module gets its own tree of goal objects, built lazily
// from the class's goal modules and processed once per think: leaves switch
// steering on while they are active, composites start their module's
// entries one after another (sequence, selector), by score (priority) or
// run the tree of the AI controller's current goal.
//
// A composite keeps its sub-goals in an intrusive list (the links live in
// the goals) holding one counted reference to each; the front sub-goal is
// the one being processed, and at most one finished sub-goal leaves the
// list per call.
//
// Goal graphs come from class files and the editor, so a composite may name
// itself among its entries. Goals deeper than maxDepth in a tree are never
// built: the composite that would build one fails instead, and the first
// such refusal of a container is written to the log.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "ai/AIGoals.h"
#include "core/RefPtr.h"

class CStrings;

namespace QelGame {

class CAIControllerData;
class Entity;
class GoalAIModul;
class GoalAI_Container;
class GoalAIContainerModul;
class GoalAI_MovementModul;

enum GoalState : int32_t { gsInactive = 0, gsActive = 1, gsCompleted = 2, gsFailed = 3 };

class GoalAI : public ReferenceADR {
public:
    // Goals of a tree lie at most this many levels below its root.
    static constexpr int maxDepth = 64;

    GoalAI(Entity* entity, GoalAI* parent, Entity* owner, GoalAIModul* modul, GoalAI_Container* container);
    ~GoalAI() override;
    GoalAI(const GoalAI&) = delete;
    GoalAI& operator=(const GoalAI&) = delete;

    // Inactive: becomes active, then activate.
    virtual void activateIfInactive();
    // Failed: activate again.
    virtual void reactivateIfFailed();
    virtual void setState(GoalState state);
    virtual void activate();
    virtual void process(double seconds);
    virtual void onProcess(double seconds);
    virtual void terminate();
    // Nothing in the system sends messages; the protocol answers false.
    virtual bool handleMessage(CQelOB* message);
    virtual bool handleOwnMessage(CQelOB* message);
    virtual GoalState processSubgoals(double seconds);
    virtual void addSubgoal(GoalAI* goal);
    virtual void removeAllSubgoals();
    // "<li><class name><br>", "</li>".
    virtual void writeDebugHTML(CStrings& list);
    // The entity's data is going: every goal of the subtree gives back what
    // it holds in it and forgets the entity, owner and container.
    virtual void entityGone();

    GoalState getState() const { return m_state; }
    GoalAI* getParent() const { return m_parent; }
    Entity* getOwner() const { return m_owner; }
    Entity* getEntity() const { return m_entity; }
    GoalAIModul* getModul() const { return m_modul; }
    GoalAI_Container* getContainer() const { return m_container; }
    // 0 for a root, one more per parent.
    int getDepth() const { return m_depth; }

    // ---- links of the parent's sub-goal list
    GoalAI* getNext() const { return m_next; }
    GoalAI* getPrevious() const { return m_previous; }
    bool isInList() const { return m_inList; }

protected:
    // A new child from the module for this goal's entity, owner and
    // container, with this goal as parent; null when the module makes none.
    GoalAI* createChild(GoalAIModul* modul);
    // Whether children of this goal lie within maxDepth; the first refusal
    // of a container (every refusal without one) is logged.
    bool mayHaveChildren();

private:
    friend class GoalAI_Group;

    GoalAI* m_parent;   // not held
    Entity* m_owner;    // not held
    Entity* m_entity;   // not held
    GoalAIModul* m_modul; // not held; lives with the entity class
    GoalAI_Container* m_container; // not held
    GoalState m_state = gsInactive;
    GoalAI* m_next = nullptr;
    GoalAI* m_previous = nullptr;
    bool m_inList = false;
    int32_t m_depth;
};

class GoalAI_Atomic : public GoalAI {
public:
    using GoalAI::GoalAI;
};

// While active, the entity's GoalControl count of the module's steering
// behaviour is one higher. A leaf destroyed while active gives its count
// back; the count never goes below 0.
class GoalAI_Movement : public GoalAI_Atomic {
public:
    GoalAI_Movement(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_MovementModul* modul,
                    GoalAI_Container* container);
    ~GoalAI_Movement() override;

    void setState(GoalState state) override;
    void entityGone() override;

private:
    void count(int step);
};

class GoalAI_Group : public GoalAI {
public:
    using GoalAI::GoalAI;
    // Unlinks and releases the sub-goals without terminating them.
    ~GoalAI_Group() override;

    void process(double seconds) override;
    void terminate() override;
    bool handleMessage(CQelOB* message) override;
    GoalState processSubgoals(double seconds) override;
    void addSubgoal(GoalAI* goal) override;
    void removeAllSubgoals() override;
    void writeDebugHTML(CStrings& list) override;
    void entityGone() override;

    virtual bool reactivatesOnFailure() { return true; }
    // "<ul>", each sub-goal's lines front to back, "</ul>".
    virtual void writeSubgoalsHTML(CStrings& list);

    GoalAI* getFront() const { return m_front; }
    GoalAI* getBack() const { return m_back; }
    int getSubgoalCount() const { return m_count; }

protected:
    // The heading line of the dump.
    virtual const char16_t* heading() { return u"<li>GoalAI_Group: <br>"; }

private:
    // Unlinks the front and releases the list's reference to it.
    void popFront();

    GoalAI* m_front = nullptr; // held by the list
    GoalAI* m_back = nullptr;
    int32_t m_count = 0;
};

class GoalAI_SubGoalListModul;

// The walk over a list module's entries shared by the sequence and the
// selector: each activation starts the entry at the index and moves past
// it; a fresh goal object starts at the first entry.
class GoalAI_EntryWalk : public GoalAI_Group {
public:
    GoalAI_EntryWalk(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_SubGoalListModul* modul,
                     GoalAI_Container* container);
    void activate() override;
    void process(double seconds) override;
    int getIndex() const { return m_index; }

protected:
    // The state in which activation starts nothing more.
    virtual GoalState stopState() = 0;
    // The state after which the next entry starts.
    virtual GoalState nextState() = 0;

private:
    int32_t m_index = 0;
};

// Starts its module's entries one after another while they complete.
class GoalAI_Sequence : public GoalAI_EntryWalk {
public:
    using GoalAI_EntryWalk::GoalAI_EntryWalk;

protected:
    const char16_t* heading() override { return u"<li>GoalAI_Sequence: <br>"; }
    GoalState stopState() override { return gsFailed; }
    GoalState nextState() override { return gsCompleted; }
};

// Starts its module's entries one after another while they fail.
class GoalAI_Selector : public GoalAI_EntryWalk {
public:
    using GoalAI_EntryWalk::GoalAI_EntryWalk;

protected:
    const char16_t* heading() override { return u"<li>GoalAI_Selector: <br>"; }
    GoalState stopState() override { return gsCompleted; }
    GoalState nextState() override { return gsFailed; }
};

class GoalAI_PriorityModul;

// Starts the best-scoring entry; re-selects when the child ends or the
// module's UpdateInterval has passed, while the module repeats.
class GoalAI_Priority : public GoalAI_Group {
public:
    GoalAI_Priority(Entity* entity, GoalAI* parent, Entity* owner, GoalAI_PriorityModul* modul,
                    GoalAI_Container* container);
    void activate() override;
    void process(double seconds) override;
    // The index of the best entry (the earliest of equal scores), -1 for
    // none.
    virtual int selectSubGoal();
    double getTimer() const { return m_timer; }

protected:
    const char16_t* heading() override { return u"<li>GoalAI_Priority: <br>"; }

private:
    GoalAI_PriorityModul* priorityModul() const;
    double m_timer = 0;
};

// Runs the tree of the AI controller's current goal for the entity and
// rebuilds it when the current goal changes or the tree ends; the ended
// tree's outcome is stored into its goal. It holds a counted reference to
// that goal, so a goal that the controller drops meanwhile is not freed
// under it. It never ends towards its parent.
class GoalAI_AIController : public GoalAI_Group {
public:
    using GoalAI_Group::GoalAI_Group;
    void activate() override;
    void process(double seconds) override;
    // The heading, the controller data's lines, "</li>".
    void writeDebugHTML(CStrings& list) override;
    CAIGoal* getAIGoal() const { return m_aiGoal.get(); }

private:
    // The entity's controller data, null without an AI controller.
    CAIControllerData* controllerData();
    qel_refptr<CAIGoal> m_aiGoal;
};

// The holder of one entity's tree: built with the root from the container
// module's Root, processed by the module's think.
class GoalAI_Container : public ReferenceADR {
public:
    GoalAI_Container(Entity* entity, GoalAIContainerModul* modul);
    // Releases the root without terminating the tree.
    ~GoalAI_Container() override;
    GoalAI_Container(const GoalAI_Container&) = delete;
    GoalAI_Container& operator=(const GoalAI_Container&) = delete;

    // "AIController:<br>", "<ul>", the root's lines, "</ul>".
    virtual void writeDebugHTML(CStrings& list);
    // Processes the root; a failed root is terminated and starts again on
    // the next think.
    virtual void think(double seconds);
    // The entity's data is going: the tree gives back what it holds in it
    // and is released; the container forgets the entity.
    void entityGone();

    GoalAI* getRoot() const { return m_root.get(); }
    Entity* getEntity() const { return m_entity; }
    GoalAIContainerModul* getModul() const { return m_modul; }

    // Whether the first refusal of a goal beyond GoalAI::maxDepth was
    // logged; set by the refusal.
    bool depthReported() const { return m_depthReported; }
    void setDepthReported() { m_depthReported = true; }

private:
    qel_refptr<GoalAI> m_root;
    Entity* m_entity;              // not held
    GoalAIContainerModul* m_modul; // not held
    bool m_depthReported = false;
};

} // namespace QelGame
