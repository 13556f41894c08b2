#include "action/ActionManager.h"

#include <algorithm>
#include <cstdint>

#include "entity/Entity.h"
#include "event/EventDeliver.h"
#include "io/NodeItem.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"

namespace QelGame {

namespace {

// The waiting actions: rows of a table that is neither written nor read
// back (reading a saved state leaves it without rows).
class ActionQueueItem : public CTableItem {
public:
    using CTableItem::CTableItem;
    CCacheList* rows(CNode* node) { return getTable(node); }
    void xwriteItem(CNode*, CXNode*, CWriteReadInterface*) override {}
    void xreadItem(CNode* node, CXNode*, CWriteReadInterface*) override
    {
        for (int i = getChildCount(node); i > 0; --i)
            removeChildNode(node, i - 1);
    }
};

} // namespace

// ---------------------------------------------------------------------------
ActionInstance::ActionInstance(ActionModul* modul, ActionManager* manager, CQelOB* context)
    : m_node(new CNode(modul->getInstanceDescription())), m_modul(modul), m_manager(manager), m_context(context)
{
    ++m_modul->m_instanceCount;
}

ActionInstance::~ActionInstance()
{
    m_modul->onDetach(m_context, m_entity, this);
    m_node.reset();
    --m_modul->m_instanceCount;
}

void ActionInstance::setEntity(Entity* entity)
{
    if (entity == m_entity)
        return;
    m_entity = entity;
    m_modul->onAttach(m_context, m_entity, this);
}

void ActionInstance::think(float seconds)
{
    m_modul->onThink(m_context, m_entity, this, static_cast<double>(seconds));
}

bool ActionInstance::preempt(int priority)
{
    m_modul->onPreempt(m_context, m_entity, this, priority);
    return true;
}

void ActionInstance::start()
{
    m_running = true;
    m_modul->onStart(m_context, m_entity, this);
}

void ActionInstance::abort()
{
    qel_refptr<ActionInstance> keep(this);
    m_modul->onEnd(m_context, m_entity, this);
    if (m_manager)
        m_manager->endAction(m_entity, this, false);
    else
        m_running = false;
}

void ActionInstance::end()
{
    qel_refptr<ActionInstance> keep(this);
    const bool done = m_modul->onEnd(m_context, m_entity, this);
    if (m_manager)
        m_manager->endAction(m_entity, this, !done);
    else
        m_running = false;
}

void ActionInstance::callLater(int code, double delay)
{
    if (delay == 0.0) {
        onTimer(code);
        return;
    }
    ServerCore* server = m_entity ? m_entity->getServer() : nullptr;
    if (EventDeliver* queue = server ? server->getEventDeliver() : nullptr)
        queue->addActionIn(this, delay, code);
}

void ActionInstance::onTimer(int code)
{
    m_modul->onTimer(m_context, m_entity, this, code);
}

int ActionInstance::getPriority()
{
    return m_modul->getPriority();
}

bool ActionInstance::needsThink()
{
    return m_modul->needsThink();
}

// ---------------------------------------------------------------------------
ActionModul::ActionModul(EntityClass* owner) : EntityModulContainer(owner), m_description(new CNodeDescription()) {}

ActionModul::~ActionModul() = default;

void ActionModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    if (!m_instanceItemsRegistered) {
        m_instanceItemsRegistered = true;
        registerInstanceItems(m_description.get());
    }
}

// ---------------------------------------------------------------------------
void ActionManager::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    if (m_queue || !stateDescription)
        return;
    auto* queue = new ActionQueueItem(getName() + u"action_queue", 0);
    m_rowItem = static_cast<CActionInstanceItem*>(
        queue->getChildDescription()->addItem(new CActionInstanceItem(CQelString(u"item"), 0)));
    m_queue = static_cast<CTableItem*>(stateDescription->addItem(queue));
    m_current = static_cast<CActionInstanceItem*>(
        stateDescription->addItem(new CActionInstanceItem(getName() + u"currentaction", 0)));
    property_detail::addDefaultItem(stateDescription, m_insertId, getName() + u"currentinsertid", 0);
}

CNode* ActionManager::nodeOf(Entity* entity)
{
    if (!property_detail::holds(entity, m_queue) || !property_detail::holds(entity, m_current) ||
        !property_detail::holds(entity, m_insertId))
        return nullptr;
    return entity->getNode();
}

CCacheList* ActionManager::rowsOf(CNode* node)
{
    return static_cast<ActionQueueItem*>(m_queue)->rows(node);
}

ActionInstance* ActionManager::rowAction(CCacheList* rows, int row)
{
    return m_rowItem->get(static_cast<CNode*>(rows->get(row)));
}

void ActionManager::setRowAction(CCacheList* rows, int row, ActionInstance* action)
{
    m_rowItem->set(static_cast<CNode*>(rows->get(row)), action);
}

bool ActionManager::ranksBefore(ActionInstance* a, ActionInstance* b)
{
    const int pa = a->getPriority();
    const int pb = b->getPriority();
    return pa > pb || (pa == pb && a->getInsertId() < b->getInsertId());
}


void ActionManager::think(EntityInterface* entity, double seconds)
{
    if (CNode* node = nodeOf(entity)) {
        ActionInstance* current = m_current->get(node);
        if (current) {
            if (current->needsThink())
                current->think(static_cast<float>(seconds));
        } else if (m_queue->getChildCount(node) > 0) {
            updateQueue(entity);
        }
    }
    EntityModulContainer::think(entity, seconds);
}

void ActionManager::destroy(EntityInterface* entity)
{
    clearActions(entity);
    m_deferred.erase(std::remove(m_deferred.begin(), m_deferred.end(), static_cast<Entity*>(entity)),
                     m_deferred.end());
    EntityModulContainer::destroy(entity);
}

qel_refptr<ActionInstance> ActionManager::createInstance(Entity* entity, CQelOB* context, ActionModul* modul)
{
    qel_refptr<ActionInstance> instance(new ActionInstance(modul, this, context));
    if (entity)
        instance->setEntity(entity);
    return instance;
}

void ActionManager::startAction(Entity* entity, ActionInstance* instance)
{
    if (!instance)
        return;
    qel_refptr<ActionInstance> keep(instance);
    instance->setEntity(entity);
    instance->setManager(this);
    insertAction(entity, instance);
    updateQueue(entity);
}

bool ActionManager::isIdle(Entity* entity)
{
    CNode* node = nodeOf(entity);
    if (!node)
        return true;
    if (m_queue->getChildCount(node) > 0 && rowAction(rowsOf(node), 0))
        return false;
    return m_current->get(node) == nullptr;
}

ActionInstance* ActionManager::peekAction(Entity* entity)
{
    CNode* node = nodeOf(entity);
    return node && m_queue->getChildCount(node) > 0 ? rowAction(rowsOf(node), 0) : nullptr;
}

bool ActionManager::isQueueEmpty(Entity* entity)
{
    return peekAction(entity) == nullptr;
}

ActionInstance* ActionManager::getCurrentAction(Entity* entity)
{
    CNode* node = nodeOf(entity);
    return node ? m_current->get(node) : nullptr;
}

int ActionManager::getQueueLength(Entity* entity)
{
    CNode* node = nodeOf(entity);
    return node ? m_queue->getChildCount(node) : 0;
}

namespace {

// A queue entry's rank, read once: higher priority first, then the lower
// insertion number.
struct Rank {
    explicit Rank(ActionInstance* a) : priority(a->getPriority()), insertId(a->getInsertId()) {}
    bool before(const Rank& o) const { return priority > o.priority || (priority == o.priority && insertId < o.insertId); }
    int priority;
    int insertId;
};

} // namespace

void ActionManager::insertAction(Entity* entity, ActionInstance* instance)
{
    CNode* node = nodeOf(entity);
    if (!node || !instance)
        return;
    qel_refptr<ActionInstance> keep(instance);
    const int n = m_insertId->get(node);
    // Wraps instead of overflowing; the order within a priority is then
    // first in, first out again from the wrap on.
    m_insertId->set(node, static_cast<int>(static_cast<uint32_t>(n) + 1u));
    instance->setInsertId(n);
    m_queue->addChildNode(node);
    // Sift up: parents that rank after the instance move down a row.
    CCacheList* rows = rowsOf(node);
    const Rank rank(instance);
    int i = rows->getCount() - 1;
    while (i > 0) {
        const int parent = (i - 1) / 2;
        ActionInstance* above = rowAction(rows, parent);
        if (!rank.before(Rank(above)))
            break;
        setRowAction(rows, i, above);
        i = parent;
    }
    setRowAction(rows, i, instance);
}

qel_refptr<ActionInstance> ActionManager::popAction(Entity* entity)
{
    CNode* node = nodeOf(entity);
    const int count = node ? m_queue->getChildCount(node) : 0;
    if (count == 0)
        return nullptr;
    qel_refptr<ActionInstance> top(rowAction(rowsOf(node), 0));
    qel_refptr<ActionInstance> last(rowAction(rowsOf(node), count - 1));
    m_queue->removeChildNode(node, count - 1);
    const int size = count - 1;
    if (size == 0)
        return top;
    CCacheList* rows = rowsOf(node);
    // Sift the last action down from row 0: the child that ranks first
    // moves up while it ranks before the last action.
    const Rank moving(last.get());
    int a = 0;
    for (;;) {
        const int left = 2 * a + 1;
        if (left >= size)
            break;
        int c = left;
        ActionInstance* child = rowAction(rows, left);
        Rank childRank(child);
        if (left + 1 < size) {
            ActionInstance* right = rowAction(rows, left + 1);
            const Rank rightRank(right);
            if (rightRank.before(childRank)) {
                c = left + 1;
                child = right;
                childRank = rightRank;
            }
        }
        if (!childRank.before(moving))
            break;
        setRowAction(rows, a, child);
        a = c;
    }
    setRowAction(rows, a, last.get());
    return top;
}

void ActionManager::updateQueue(Entity* entity)
{
    if (!entity)
        return;
    if (std::find(m_deferred.begin(), m_deferred.end(), entity) == m_deferred.end())
        m_deferred.push_back(entity);
    if (m_updating)
        return;
    m_updating = true;
    // Every action starts at most once in one pass; one that ended itself
    // and came back waits for the entity's next think.
    std::vector<qel_refptr<ActionInstance>> started;
    while (!m_deferred.empty()) {
        Entity* next = m_deferred.front();
        m_deferred.erase(m_deferred.begin());
        updateOnce(next, started);
    }
    m_updating = false;
}

void ActionManager::updateOnce(Entity* entity, std::vector<qel_refptr<ActionInstance>>& started)
{
    CNode* node = nodeOf(entity);
    if (!node)
        return;
    ActionInstance* top = m_queue->getChildCount(node) > 0 ? rowAction(rowsOf(node), 0) : nullptr;
    qel_refptr<ActionInstance> current(m_current->get(node));
    if (current) {
        if (top && current->getPriority() < top->getPriority())
            current->preempt(top->getPriority());
        return;
    }
    if (!top)
        return;
    for (const auto& done : started)
        if (done.get() == top)
            return;
    qel_refptr<ActionInstance> next = popAction(entity);
    started.push_back(next);
    m_current->set(node, next.get());
    next->start();
}

void ActionManager::endAction(Entity* entity, ActionInstance* instance, bool requeue)
{
    if (!instance)
        return;
    qel_refptr<ActionInstance> keep(instance);
    instance->m_running = false;
    CNode* node = nodeOf(entity);
    if (node && m_current->get(node) == instance)
        m_current->set(node, nullptr);
    if (requeue)
        insertAction(entity, instance);
    updateQueue(entity);
}

void ActionManager::clearActions(Entity* entity)
{
    CNode* node = nodeOf(entity);
    if (!node)
        return;
    while (m_queue->getChildCount(node) > 0 && rowAction(rowsOf(node), 0))
        popAction(entity);
    if (ActionInstance* current = m_current->get(node))
        current->abort();
}

} // namespace QelGame
