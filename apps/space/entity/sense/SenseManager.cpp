/*
 * Links triggers to the receivers whose boxes overlap theirs and keeps those links right as either
 * side moves. A new or moved trigger queries the receiver index, a new or moved record queries the
 * trigger index, and connect makes the link for each pair that passes its tests. After a move past
 * the re-index distance only the newly covered space is queried. Receiver handlers can run inside
 * these steps and may remove the very object at work, so the code holds references and asks
 * isRemoved again afterwards. The queue entries at the end run postponed evaluations and timed
 * removals.
 */
#include "sense/SenseManager.h"

#include <algorithm>

#include "containers/VolumeStructure.h"
#include "event/EventDeliver.h"
#include "math/Numeric.h"
#include "sense/SenseUpdates.h"
#include "server/ServerCore.h"

namespace QelGraph {

namespace {
// Collects what an index query finds, held, in creation order.
template <class T>
class Finder : public CVolumeVisitor {
public:
    // The index hands back a bare pointer, so T must be the type that was inserted: Trigger for
    // the trigger index, SenseData for the receiver index.
    void visit(void* element) override { found.emplace_back(static_cast<T*>(element)); }
    std::vector<qel_refptr<T>> sorted()
    {
        std::sort(found.begin(), found.end(), [](const qel_refptr<T>& a, const qel_refptr<T>& b) {
            return a->getSequence() < b->getSequence();
        });
        // Moves the list out, so a finder serves one query. The references keep the results alive
        // while the caller connects them one by one and handlers run.
        return std::move(found);
    }
    std::vector<qel_refptr<T>> found;
};
} // namespace

// Cuts slabs off a working box w and shrinks w after each cut, which keeps the parts disjoint.
// With now from (0,0,0) to (4,4,4) and before from (1,1,0) to (5,5,4), x gives the slab 0 to 1
// with full y and z, y gives the slab 0 to 1 with x only from 1 to 4, and z gives nothing. The
// volumes are 16 + 12 = 28, which is 64 minus the shared 36.
std::vector<CBox> boxDifference(const CBox& now, const CBox& before)
{
    const CBox& a = now;
    const CBox& b = before;
    const bool overlap = a.m_min.x < b.m_max.x && b.m_min.x < a.m_max.x && a.m_min.y < b.m_max.y &&
                         b.m_min.y < a.m_max.y && a.m_min.z < b.m_max.z && b.m_min.z < a.m_max.z;
    // The cuts rely on an overlap: with boxes apart, an edge of b lies outside a and a slab would
    // reach beyond a.
    if (!overlap)
        return {a};
    std::vector<CBox> parts;
    CBox w = a;
    const auto cut = [&](float CVector3::*axis) {
        if (a.m_min.*axis < b.m_min.*axis) {
            CBox part = w;
            part.m_max.*axis = b.m_min.*axis;
            parts.push_back(part);
            w.m_min.*axis = b.m_min.*axis;
        }
        if (a.m_max.*axis > b.m_max.*axis) {
            CBox part = w;
            part.m_min.*axis = b.m_max.*axis;
            parts.push_back(part);
            w.m_max.*axis = b.m_max.*axis;
        }
    };
    cut(&CVector3::x);
    cut(&CVector3::y);
    cut(&CVector3::z);
    return parts;
}

SenseManager::SenseManager(QelGame::ServerCore* server, QelGame::EventDeliver* deliver,
                           VolumeStructure* receiverIndex, VolumeStructure* triggerIndex)
    : m_deliver(deliver), m_server(server),
      m_receiverIndex(receiverIndex ? receiverIndex : new DefaultVolumeStructure()),
      m_triggerIndex(triggerIndex ? triggerIndex : new DefaultVolumeStructure())
{
}

SenseManager::~SenseManager()
{
    // Records first: their connections end with senseEnd while the
    // triggers still stand.
    while (!m_records.empty()) {
        qel_refptr<SenseData> record(m_records.begin()->second);
        record->takeApart();
        // With the manager cleared, the record's destructor skips its own map erase and count,
        // which is why both are done here.
        record->m_manager = nullptr;
        m_records.erase(record->getSequence());
        if (SenseReceiver* receiver = record->getReceiver())
            if (receiver->getSenseData() == record.get())
                receiver->setSenseData(nullptr);
        --m_senseDataCount;
    }
    while (!m_triggers.empty()) {
        qel_refptr<Trigger> trigger(m_triggers.begin()->second);
        removeTrigger(trigger.get());
        // Must come before m_entity is cleared, since the entity is the key to the trigger's entry
        // in m_triggersByEntity. It also erases the map entry that drives this loop.
        forgetTrigger(trigger.get());
        trigger->m_manager = nullptr;
        trigger->m_entity = nullptr;
        triggerEntitiesChanged();
    }
    for (auto& c : m_classes)
        c->managerGone();
    m_classes.clear();
}

double SenseManager::getTime() const
{
    return m_server ? m_server->getGameTime() : 0.0;
}

// After an evaluation at 10.0 the next is due between 10.2 and 10.3; the random share keeps
// objects evaluated together from staying in step.
double SenseManager::nextUpdateAfter(double t)
{
    return t + 0.2 + 0.1 * static_cast<double>(randomUnit());
}

TriggerClass* SenseManager::createTriggerClass(TriggerClass* parent)
{
    m_classes.emplace_back(new TriggerClass(this, parent));
    return m_classes.back().get();
}

qel_refptr<Trigger> SenseManager::emitTrigger(TriggerClass* triggerClass, QelGame::Entity* entity,
                                              ReferenceQelOB* data, float strength, const CVector3& position,
                                              double lifetime)
{
    const double t = getTime();
    qel_refptr<Trigger> trigger(new Trigger(this, triggerClass, entity, data, strength, position, t));
    addTrigger(trigger.get());
    // A handler run by addTrigger may have removed the trigger already, and then no timer is
    // needed. The deleter holds a reference, so the trigger lives at least until its entry is
    // done.
    if (lifetime > 0.0 && m_deliver && !trigger->isRemoved())
        m_deliver->addElementIn(new TriggerDeleter(trigger.get()), lifetime);
    return trigger;
}

void SenseManager::addTrigger(Trigger* trigger)
{
    if (!trigger || trigger->isRemoved() || trigger->isIndexed())
        return;
    m_triggerIndex->insert(trigger, trigger->getBox());
    // Indexed before it is connected, so that a receiver added by a handler meanwhile finds this
    // trigger by its own query.
    trigger->m_indexed = true;
    connectTriggerInBox(trigger, trigger->getBox());
}

void SenseManager::connectTriggerInBox(Trigger* trigger, const CBox& box)
{
    // A trigger without class reaches nobody.
    if (!trigger->getTriggerClass())
        return;
    for (const auto& record : findRecords(box))
        connect(trigger, record.get());
}

// Tested for each pair at the last moment: the callers walk lists collected before earlier
// handlers ran, so by now either side may be gone or the pair may be linked.
void SenseManager::connect(Trigger* trigger, SenseData* record)
{
    if (trigger->isRemoved() || record->isRemoved() || !record->wantsTrigger(trigger))
        return;
    qel_refptr<TriggerConnection> connection(new TriggerConnection(trigger, record));
    connection->attach();
}

std::vector<qel_refptr<SenseData>> SenseManager::findRecords(const CBox& box)
{
    Finder<SenseData> finder;
    m_receiverIndex->queryBox(box, &finder);
    return finder.sorted();
}

std::vector<qel_refptr<Trigger>> SenseManager::findTriggers(const CBox& box)
{
    Finder<Trigger> finder;
    m_triggerIndex->queryBox(box, &finder);
    return finder.sorted();
}

void SenseManager::reindexTrigger(Trigger* trigger, const CVector3& indexedPosition, const CVector3& position)
{
    // Moves of up to the re-index distance leave the index alone. The negated test also turns away
    // a distance that is no number.
    if (!trigger->isIndexed() || !(indexedPosition.distanceTo(position) > m_reindexDistance))
        return;
    m_triggerIndex->remove(trigger);
    const CBox before = trigger->getBox();
    trigger->m_indexed = false;
    trigger->m_indexedPosition = position;
    trigger->computeBox();
    m_triggerIndex->insert(trigger, trigger->getBox());
    trigger->m_indexed = true;
    // Strays go before new links are made. The caller has updated the connections by now, so those
    // out of reach are no longer sensed and can be dropped.
    dropStrayConnections(trigger->m_connections, trigger->getBox(), true);
    if (trigger->isRemoved())
        return;
    // Receivers in the space shared with the old box were already offered this trigger, so only
    // the new parts are searched. A receiver that reaches into two parts is found twice, and
    // wantsTrigger refuses the second.
    for (const CBox& part : boxDifference(trigger->getBox(), before)) {
        // A handler may have removed the trigger meanwhile.
        if (trigger->isRemoved())
            return;
        connectTriggerInBox(trigger, part);
    }
}

// Sensed connections are spared here, as their end is for update to decide. Disconnecting erases
// from the set being visited, which walk allows.
void SenseManager::dropStrayConnections(TriggerConnectionSet& connections, const CBox& box, bool ofTrigger)
{
    connections.walk([&](TriggerConnection* connection) {
        if (connection->isDead() || connection->isSensed())
            return;
        Trigger* trigger = connection->getTrigger();
        SenseData* record = connection->getSenseData();
        if (!trigger || !record)
            return;
        if (!boxesOverlap(ofTrigger ? record->getBox() : trigger->getBox(), box))
            connection->disconnect();
    });
}

void SenseManager::removeTrigger(Trigger* trigger)
{
    if (!trigger || trigger->isRemoved())
        return;
    qel_refptr<Trigger> hold(trigger);
    // Set before the loop, because the trigger is still in the index: a handler may add a receiver
    // that finds it, and connect then refuses.
    trigger->m_removed = true;
    while (!trigger->m_connections.empty()) {
        TriggerConnection* first = trigger->m_connections.first();
        if (first->isDead()) {
            // Being taken apart further up the stack, which finishes it.
            trigger->m_connections.erase(trigger->m_connections.firstSequence());
            continue;
        }
        first->disconnect();
    }
    if (trigger->isIndexed())
        m_triggerIndex->remove(trigger);
    trigger->m_indexed = false;
    trigger->m_data = nullptr;
}

void SenseManager::addSenseReceiver(SenseReceiver* receiver)
{
    if (!receiver)
        return;
    if (SenseData* present = receiver->getSenseData())
        if (present->getSenseManager() == this && !present->isRemoved())
            return;
    qel_refptr<SenseData> record(new SenseData(this, receiver));
    // Gives the receiver its record and computes the box that the index insertion below needs.
    // Both steps call the receiver, which may take the record out again.
    record->open();
    if (record->isRemoved())
        return;
    m_receiverIndex->insert(record.get(), record->getBox());
    record->m_indexed = true;
    for (const auto& trigger : findTriggers(record->getBox())) {
        if (record->isRemoved())
            return;
        connect(trigger.get(), record.get());
    }
}

void SenseManager::removeSenseReceiver(SenseReceiver* receiver)
{
    if (!receiver)
        return;
    qel_refptr<SenseData> record(receiver->getSenseData());
    if (!record || record->getSenseManager() != this)
        return;
    record->takeApart();
    // A handler may have given the receiver a new record meanwhile.
    if (receiver->getSenseData() == record.get())
        receiver->setSenseData(nullptr);
}

// With the next update due at 10.25, a request at 10.24 runs at once thanks to the 0.02 tolerance,
// while one at 10.10 is queued for 0.15 seconds. Without a queue an early request is dropped.
void SenseManager::requestSenseUpdate(SenseReceiver* receiver)
{
    SenseData* record = receiver ? receiver->getSenseData() : nullptr;
    if (!record || record->getSenseManager() != this || record->isRemoved() || record->m_pendingUpdate)
        return;
    const double t = getTime();
    if (isDue(t, record->m_nextUpdate)) {
        record->m_nextUpdate = nextUpdateAfter(t);
        updateSenseData(record);
        return;
    }
    if (m_deliver) {
        qel_refptr<SenseUpdate> entry(new SenseUpdate(record));
        record->m_pendingUpdate = entry.get();
        m_deliver->addElementIn(entry.get(), record->m_nextUpdate - t);
    }
}

void SenseManager::updateSenseData(SenseData* record)
{
    if (!record || record->isRemoved())
        return;
    qel_refptr<SenseData> hold(record);
    SenseReceiver* receiver = record->getReceiver();
    // A receiver still near its indexed position keeps its box and index entry; only the strengths
    // of its present connections are evaluated again.
    if (!receiver || !(receiver->getPosition().distanceTo(record->getIndexedPosition()) > m_reindexDistance)) {
        record->updateConnections();
        return;
    }
    if (record->m_indexed)
        m_receiverIndex->remove(record);
    // Cleared while handlers run in updatePosition, so that takeApart does not remove the record
    // from the index a second time.
    record->m_indexed = false;
    const CBox before = record->getBox();
    record->updatePosition();
    if (record->isRemoved())
        return;
    m_receiverIndex->insert(record, record->getBox());
    record->m_indexed = true;
    dropStrayConnections(record->m_connections, record->getBox(), false);
    for (const CBox& part : boxDifference(record->getBox(), before))
        for (const auto& trigger : findTriggers(part)) {
            if (record->isRemoved())
                return;
            connect(trigger.get(), record);
        }
}

void SenseManager::entityGone(QelGame::Entity* entity)
{
    auto [from, to] = m_triggersByEntity.equal_range(entity);
    // Cleared in every trigger before the entries go; otherwise forgetTrigger would later look up
    // an entity that no longer exists.
    for (auto it = from; it != to; ++it)
        it->second->m_entity = nullptr;
    if (from != to)
        triggerEntitiesChanged();
    m_triggersByEntity.erase(from, to);
}

void SenseManager::forgetTrigger(Trigger* trigger)
{
    if (trigger->isIndexed())
        m_triggerIndex->remove(trigger);
    trigger->m_indexed = false;
    m_triggers.erase(trigger->getSequence());
    if (QelGame::Entity* entity = trigger->getEntity()) {
        auto [from, to] = m_triggersByEntity.equal_range(entity);
        for (auto it = from; it != to; ++it)
            if (it->second == trigger) {
                // The erase invalidates the iterator, so the loop must stop here. A trigger has at
                // most one entry.
                m_triggersByEntity.erase(it);
                break;
            }
    }
}

// ------------------------------------------------------------ queue entries

void SenseUpdate::deliver()
{
    if (SenseData* record = m_record)
        if (SenseManager* manager = record->getSenseManager()) {
            // Released before finish runs. If that was the last reference, the record's destructor
            // detaches this entry and finish finds null.
            qel_refptr<SenseData> hold(record);
            manager->updateSenseData(record);
        }
    // Cleared after the evaluation, so a request made by a handler during it finds an update
    // pending and is ignored.
    finish();
}

void SenseUpdate::discard()
{
    finish();
}

void SenseUpdate::finish()
{
    if (m_record && m_record->m_pendingUpdate == this)
        m_record->m_pendingUpdate = nullptr;
    m_record = nullptr;
}

// Covers an entry that is dropped without being delivered or discarded; a stale pending pointer
// would block later updates of the trigger.
TriggerUpdate::~TriggerUpdate()
{
    finish();
}

void TriggerUpdate::deliver()
{
    if (m_trigger)
        m_trigger->update();
    finish();
}

void TriggerUpdate::discard()
{
    finish();
}

void TriggerUpdate::finish()
{
    if (m_trigger && m_trigger->m_pendingUpdate == this)
        m_trigger->m_pendingUpdate = nullptr;
}

void TriggerDeleter::deliver()
{
    // The trigger may have been removed by hand before its time ran out, or may have outlived its
    // manager.
    if (m_trigger && !m_trigger->isRemoved())
        if (SenseManager* manager = m_trigger->getSenseManager())
            manager->removeTrigger(m_trigger.get());
    m_trigger = nullptr;
}

} // namespace QelGraph
