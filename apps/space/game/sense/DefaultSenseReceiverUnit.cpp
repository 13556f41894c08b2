/*
 * Keeps for each entity a record of what it senses and who listens. getRecord makes the record on
 * first use and stores it in an unsaved item of the entity's node; senseBegin and senseEnd update
 * its list, sorted by connection sequence, and tell the listeners. Each insertion or removal
 * raises the record's change count. SRU_Iterator remembers a key, from which search finds its
 * place in the list again.
 */
#include "sense/DefaultSenseReceiverUnit.h"

#include <algorithm>
#include <utility>

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "io/ReferenceItem.h"
#include "logic/TriggerActivator.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(DefaultSenseReceiverUnit, SCode(DefaultSenseReceiverUnit::classNumber),
                         rowDefaultSenseReceiverUnit);

// ------------------------------------------------------------ the iterator

namespace {

// The first record whose key is not below the key.
template <class Records>
auto firstAtOrAfter(Records& records, uint64_t key)
{
    // The binary search relies on the records being sorted by key, which senseBegin maintains by
    // inserting at the place found here. With keys 3, 5 and 9, key 6 gives the record of 9 and key
    // 10 gives the end.
    return std::lower_bound(records.begin(), records.end(), key,
                            [](const auto& record, uint64_t k) { return record.first < k; });
}

} // namespace

SensedEntityMap::const_iterator SRU_Iterator::search() const
{
    // If the record with key m_at has been erased, this lands on the next higher key, so the walk
    // goes on without skipping a record.
    placeAt(firstAtOrAfter(std::as_const(m_record->sensed), m_at));
    return m_it;
}

bool SRU_Iterator::atEnd() const
{
    return get() == nullptr;
}

Entity* SRU_Iterator::getEntity() const
{
    const SensedEntity* record = get();
    return record ? record->getEntity() : nullptr;
}

// ---------------------------------------------------------------- the unit

void DefaultSenseReceiverUnit::describeProperties(CEntityModulDescOperator* op, int flags)
{
    SenseReceiverUnit::describeProperties(op, flags);
    op->setParent(u"SenseReceiverUnit");
    op->addProperty(u"TriggerClass", new CUniversalVarAccessTemplate<CQelString>(&m_triggerClassName), CQelString());
}

void DefaultSenseReceiverUnit::doRegister(CNodeDescription* stateDescription)
{
    SenseReceiverUnit::doRegister(stateDescription);
    // The item is added once; a further call keeps the pointer from the first.
    if (!m_recordItem && stateDescription)
        m_recordItem = static_cast<CReferenceItemNoSave<DefaultSenseReceiverUnitTemp>*>(stateDescription->addItem(
            new CReferenceItemNoSave<DefaultSenseReceiverUnitTemp>(getName() + u"_defaultsensereceivertemp", 0)));
}

QelGraph::TriggerClass* DefaultSenseReceiverUnit::getTriggerClass()
{
    // The name is looked up on each call, so a changed TriggerClass property counts from the next
    // call on.
    ServerCore* server = getServer();
    return server ? server->getTriggerClassByName(m_triggerClassName) : nullptr;
}

// Null when the entity does not hold the item. Otherwise the record exists afterwards, even if the
// caller just wanted to read.
DefaultSenseReceiverUnitTemp* DefaultSenseReceiverUnit::getRecord(Entity* entity)
{
    if (!property_detail::holds(entity, m_recordItem))
        return nullptr;
    DefaultSenseReceiverUnitTemp* record = m_recordItem->get(entity->getNode());
    if (!record) {
        qel_refptr<DefaultSenseReceiverUnitTemp> made(new DefaultSenseReceiverUnitTemp(this, entity));
        m_recordItem->set(entity->getNode(), made.get());
        record = made.get();
    }
    return record;
}

namespace {
// Each listener of the copy that is still in the set when its turn comes.
template <class F>
void tellListeners(const qel_refptr<DefaultSenseReceiverUnitTemp>& record, F call)
{
    // The loop runs over a copy because a listener may add or remove listeners, which could
    // invalidate iterators into the live list. The copy also keeps each listener alive during its
    // call. With A, B and C in the set, if A removes B, B is skipped and C is still told; a
    // listener added by A waits for the next event.
    const std::vector<qel_refptr<SenseReceiverEvent>> copy = record->listeners;
    for (const auto& listener : copy)
        if (std::find(record->listeners.begin(), record->listeners.end(), listener) != record->listeners.end())
            call(listener.get());
}
} // namespace

void DefaultSenseReceiverUnit::senseBegin(Entity* entity, QelGraph::TriggerConnection* connection)
{
    // The counted reference keeps the record alive while listeners run, even if one of them makes
    // the entity's item drop it.
    qel_refptr<DefaultSenseReceiverUnitTemp> record = getRecord(entity);
    QelGraph::Trigger* trigger = connection ? connection->getTrigger() : nullptr;
    if (!record || !trigger)
        return;
    SensedEntity sensed;
    sensed.connection = connection;
    // Trigger data of another kind leaves name and number at their defaults; the connection is
    // recorded all the same.
    if (auto* data = dynamic_cast<DefaultUserData*>(trigger->getData())) {
        sensed.name = data->getName();
        sensed.number = data->getNumber();
    }
    const uint64_t key = connection->getSequence();
    auto at = firstAtOrAfter(record->sensed, key);
    // A connection already in the list is neither stored twice nor counted as a change, but the
    // listeners are told again.
    if (at == record->sensed.end() || at->first != key) {
        record->sensed.emplace(at, key, std::move(sensed));
        ++record->changes;
    }
    // The listeners are told after the insertion, so they already find the new record in
    // getSensedEntities.
    tellListeners(record, [&](SenseReceiverEvent* listener) { listener->senseBegin(entity, connection); });
}

void DefaultSenseReceiverUnit::senseEnd(Entity* entity, QelGraph::TriggerConnection* connection)
{
    qel_refptr<DefaultSenseReceiverUnitTemp> record = getRecord(entity);
    if (!record || !connection)
        return;
    // The listeners are told before the removal, so they can still look up the record of the
    // connection that ends.
    tellListeners(record, [&](SenseReceiverEvent* listener) { listener->senseEnd(entity, connection); });
    const uint64_t key = connection->getSequence();
    // Searched after the listeners have run, since a listener may change the list and a position
    // found earlier would then be stale.
    auto at = firstAtOrAfter(record->sensed, key);
    if (at != record->sensed.end() && at->first == key) {
        record->sensed.erase(at);
        ++record->changes;
    }
}

void DefaultSenseReceiverUnit::addListener(Entity* entity, SenseReceiverEvent* listener)
{
    DefaultSenseReceiverUnitTemp* record = getRecord(entity);
    if (!record || !listener)
        return;
    // A listener is held once however often it is added, so it is told once per event and a single
    // removeListener takes it out.
    if (std::find(record->listeners.begin(), record->listeners.end(), listener) == record->listeners.end())
        record->listeners.emplace_back(listener);
}

void DefaultSenseReceiverUnit::removeListener(Entity* entity, SenseReceiverEvent* listener)
{
    DefaultSenseReceiverUnitTemp* record = getRecord(entity);
    if (!record)
        return;
    auto it = std::find(record->listeners.begin(), record->listeners.end(), listener);
    if (it != record->listeners.end()) {
        // The listener may go with its last reference: out of the set first.
        qel_refptr<SenseReceiverEvent> leaving = std::move(*it);
        record->listeners.erase(it);
    }
}

const SensedEntityMap& DefaultSenseReceiverUnit::getSensedEntities(Entity* entity)
{
    // The shared empty list gives callers a valid reference when there is no record. Otherwise the
    // result is the live list, which later senseBegin and senseEnd calls change.
    static const SensedEntityMap none;
    DefaultSenseReceiverUnitTemp* record = getRecord(entity);
    return record ? record->sensed : none;
}

const SensedEntity* DefaultSenseReceiverUnit::beginIteration(Entity* entity, SRU_Iterator* iterator)
{
    if (!iterator)
        return nullptr;
    DefaultSenseReceiverUnitTemp* record = getRecord(entity);
    iterator->m_record = record;
    if (record && !record->sensed.empty()) {
        // The walk starts on the first record: its place is known without
        // searching its key.
        iterator->placeAt(record->sensed.begin());
        // The key is kept beside the position so that search can find the place again once the
        // list has changed.
        iterator->m_at = iterator->m_it->first;
    } else {
        // No key lies below 0, so a search from here gives the first record, should one have been
        // added by then.
        iterator->m_at = 0;
        iterator->m_placed = false;
    }
    return iterator->get();
}

} // namespace QelGame
