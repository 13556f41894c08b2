// Long-running actions of an entity: one current action at a time, further
// ones waiting in a priority queue kept in the entity's instance data.
//
//   ActionModul         what one kind of action does, through its hooks; it
//                       lays out the per-action data block;
//   ActionInstance      one queued or running action of one entity: the
//                       module, the entity, its data block, its insertion
//                       number (first in, first out within a priority);
//   ActionManager       the module that keeps, per entity, the queue (a
//                       binary max-heap over the rows of "<name>action_queue"),
//                       the current action and the next insertion number;
//   CActionInstanceItem the instance-data item holding one action instance.
//
// Saved queues are not restored: an action instance has no class creator,
// so the queue and the current action are neither written nor read back,
// and an entity read from a save starts idle (its insertion number is kept).
#pragma once

#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "event/ActionStep.h"
#include "io/ReferenceItem.h"
#include "modul/EntityModulContainer.h"

class CCacheList;
class CNode;
class CNodeDescription;
class CTableItem;
template <class T>
class CDefaultItem;

namespace QelGame {

class ActionManager;
class ActionModul;

class ActionInstance : public ActionStep {
public:
    // Its data block is laid out by the module's description; the module
    // counts it among its live instances.
    ActionInstance(ActionModul* modul, ActionManager* manager, CQelOB* context);
    // The module's onDetach, then the data block goes and the count drops.
    ~ActionInstance() override;
    ActionInstance(const ActionInstance&) = delete;
    ActionInstance& operator=(const ActionInstance&) = delete;

    virtual void setManager(ActionManager* manager) { m_manager = manager; }
    // A different entity is stored and the module's onAttach runs.
    virtual void setEntity(Entity* entity);
    Entity* getEntity() override { return m_entity; }
    virtual void think(float seconds);
    // The module's onPreempt decides whether and when to end; true.
    virtual bool preempt(int priority);
    virtual void start();
    virtual void finish() { end(); }
    // The module's onEnd (its answer ignored); the entity goes on with the
    // next action.
    virtual void abort();
    // The module's onEnd; when it answers false the action waits again,
    // behind the actions of its priority. The entity goes on with the next.
    virtual void end();
    // The module's onTimer with the code: at once for a delay of 0, else
    // from the server's delayed-event queue when the delay has passed.
    virtual void callLater(int code, double delay);
    virtual void onTimer(int code);
    virtual int getPriority();
    virtual void setInsertId(int id) { m_insertId = id; }
    virtual int getInsertId() { return m_insertId; }
    virtual bool needsThink();
    void runStep(int id) override { onTimer(id); }

    CNode* getNode() const { return m_node.get(); }
    ActionModul* getActionModul() const { return m_modul; }
    ActionManager* getManager() const { return m_manager; }
    CQelOB* getContext() const { return m_context; }
    bool isRunning() const { return m_running; }

private:
    friend class ActionManager;
    std::unique_ptr<CNode> m_node;
    ActionModul* m_modul;                // not held
    ActionManager* m_manager;            // not held
    CQelOB* m_context;                   // not held; passed to every hook
    Entity* m_entity = nullptr;          // not held
    int32_t m_insertId = 0;
    bool m_running = false;
};

class ActionModul : public EntityModulContainer {
public:
    explicit ActionModul(EntityClass* owner);
    ~ActionModul() override;

    // The container's items, then (once) the per-action items through
    // registerInstanceItems.
    void doRegister(CNodeDescription* stateDescription) override;

    virtual void onAttach(CQelOB* /*context*/, Entity* /*entity*/, ActionInstance* /*instance*/) {}
    virtual void onDetach(CQelOB* /*context*/, Entity* /*entity*/, ActionInstance* /*instance*/) {}
    virtual void onStart(CQelOB* /*context*/, Entity* /*entity*/, ActionInstance* /*instance*/) {}
    // False puts the action back into the queue.
    virtual bool onEnd(CQelOB* /*context*/, Entity* /*entity*/, ActionInstance* /*instance*/) { return true; }
    virtual void onPreempt(CQelOB* /*context*/, Entity* /*entity*/, ActionInstance* /*instance*/, int /*priority*/) {}
    virtual void onThink(CQelOB* /*context*/, Entity* /*entity*/, ActionInstance* /*instance*/, double /*seconds*/) {}
    virtual void onTimer(CQelOB* /*context*/, Entity* /*entity*/, ActionInstance* /*instance*/, int /*code*/) {}
    // The items of the per-action data block.
    virtual void registerInstanceItems(CNodeDescription* /*description*/) {}
    virtual bool needsThink() { return false; }
    virtual int getPriority() { return 1; }

    CNodeDescription* getInstanceDescription() const { return m_description.get(); }
    // Action instances of this module that are alive.
    int getInstanceCount() const { return m_instanceCount; }

private:
    friend class ActionInstance;
    int32_t m_instanceCount = 0;
    std::unique_ptr<CNodeDescription> m_description;
    bool m_instanceItemsRegistered = false;
};

// Holds one reference to an action instance, null by default. Nothing of it
// is saved; reading a saved state drops what it held.
class CActionInstanceItem : public CReferenceItemNoSave<ActionInstance> {
public:
    using CReferenceItemNoSave<ActionInstance>::CReferenceItemNoSave;
};

class ActionManager : public EntityModulContainer {
public:
    explicit ActionManager(EntityClass* owner) : EntityModulContainer(owner) {}

    // The container's items, then "<name>action_queue" (rows with the item
    // "item"), "<name>currentaction" and "<name>currentinsertid".
    void doRegister(CNodeDescription* stateDescription) override;
    // The current action thinks when it asks for it. An entity left idle
    // with a waiting action (one that ended itself while it started) starts
    // it here.
    void think(EntityInterface* entity, double seconds) override;
    bool needThink() override { return true; }
    // Every action of the entity is dropped or aborted first.
    void destroy(EntityInterface* entity) override;

    // A new instance with an empty data block; with an entity, the module's
    // onAttach runs at once. The caller fills the block, then starts it.
    qel_refptr<ActionInstance> createInstance(Entity* entity, CQelOB* context, ActionModul* modul);
    // Queues the action and lets the entity go on.
    void startAction(Entity* entity, ActionInstance* instance);
    // False when an action waits; otherwise true exactly without a current
    // action.
    bool isIdle(Entity* entity);
    ActionInstance* peekAction(Entity* entity);
    bool isQueueEmpty(Entity* entity);
    // Every waiting action is released unstarted, the current one aborted:
    // the entity ends idle.
    void clearActions(Entity* entity);
    // The end of the current action: it stops running and stops being
    // current, is queued again when asked, and the next action starts.
    void endAction(Entity* entity, ActionInstance* instance, bool requeue);

    // The queue itself: insert with a new insertion number, take the first.
    void insertAction(Entity* entity, ActionInstance* instance);
    qel_refptr<ActionInstance> popAction(Entity* entity);
    // Starts the first waiting action on an idle entity, or tells the
    // current action that a more urgent one waits.
    void updateQueue(Entity* entity);

    ActionInstance* getCurrentAction(Entity* entity);
    int getQueueLength(Entity* entity);
    // a ranks before b: higher priority, or equal and inserted earlier.
    static bool ranksBefore(ActionInstance* a, ActionInstance* b);

private:
    // The entity's block when it holds the manager's items, else null.
    CNode* nodeOf(Entity* entity);
    CCacheList* rowsOf(CNode* node);
    ActionInstance* rowAction(CCacheList* rows, int row);
    void setRowAction(CCacheList* rows, int row, ActionInstance* action);
    void updateOnce(Entity* entity, std::vector<qel_refptr<ActionInstance>>& started);

    CTableItem* m_queue = nullptr;             // owned by the state description
    CActionInstanceItem* m_rowItem = nullptr;  // owned by the table's row description
    CActionInstanceItem* m_current = nullptr;  // owned by the state description
    CDefaultItem<int>* m_insertId = nullptr;   // owned by the state description
    // Queue updates asked for while one runs; the running one takes them in
    // turn, so an action that ends itself as it starts does not nest.
    bool m_updating = false;
    std::vector<Entity*> m_deferred;
};

} // namespace QelGame
