// The unit that class files configure by a trigger class name. Per entity
// it keeps the connections currently sensed with the entity that emitted
// each trigger and the name and number of its DefaultUserData, and tells
// the entity's listeners of every begin and end. Steering modules walk the
// sensed entities; the AI controller listens.
//
// The per-entity record (DefaultSenseReceiverUnitTemp) is made on first use
// and held by the entity's "<name>_defaultsensereceivertemp" item, so it
// goes with the entity's instance data (a load drops it). Listeners are
// held with a reference and told over a copy of the set, so one that is
// removed or released during a notice is not called afterwards and never
// dangles. The sensed records are kept sorted by the connections' creation
// sequence and hold each connection, so an iteration (SRU_Iterator) that
// keeps its place by key stays valid when connections end meanwhile. They
// lie in one array (new connections mostly go to its end), which the
// steering behaviours walk for every entity at every think; a record's
// address therefore holds only until the next change of the entity's
// records.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/RefPtr.h"
#include "sense/SenseReceiverModul.h"
#include "sense/Trigger.h"
#include "text/QelString.h"

template <class T>
class CReferenceItemNoSave;

namespace QelGame {

class DefaultSenseReceiverUnit;

// The listener interface of a DefaultSenseReceiverUnit.
class SenseReceiverEvent : public ReferenceADR {
public:
    virtual void senseBegin(Entity* entity, QelGraph::TriggerConnection* connection) = 0;
    virtual void senseEnd(Entity* entity, QelGraph::TriggerConnection* connection) = 0;
};

// One sensed connection of an entity.
struct SensedEntity {
    qel_refptr<QelGraph::TriggerConnection> connection;
    int32_t number = 0;
    CQelString name;
    // The entity that emitted the trigger; null once it is gone. The
    // steering behaviours ask it of every record at every think, so the
    // answer is kept beside the connection and taken again while no trigger
    // has lost its entity and no connection its trigger since
    // (QelGraph::currentTriggerEntityGeneration).
    Entity* getEntity() const
    {
        const uint64_t now = QelGraph::currentTriggerEntityGeneration();
        if (m_seenAt != now) {
            QelGraph::Trigger* trigger = connection ? connection->getTrigger() : nullptr;
            m_entity = trigger ? trigger->getEntity() : nullptr;
            m_seenAt = now;
        }
        return m_entity;
    }

private:
    mutable Entity* m_entity = nullptr;
    mutable uint64_t m_seenAt = 0; // the generation counts from 1
};

// Sorted by the connections' creation sequence, each key once.
using SensedEntityMap = std::vector<std::pair<uint64_t, SensedEntity>>;

class DefaultSenseReceiverUnitTemp : public ReferenceQelOB {
public:
    DefaultSenseReceiverUnitTemp(DefaultSenseReceiverUnit* unit, Entity* entity) : m_unit(unit), m_entity(entity) {}
    CQelString getClassName() override { return CQelString(u"DefaultSenseReceiverUnitTemp"); }

    DefaultSenseReceiverUnit* getUnit() const { return m_unit; }
    Entity* getEntity() const { return m_entity; }
    SensedEntityMap sensed;
    // Counts every insertion into and removal from `sensed` (whoever changes
    // the records counts it): a walk keeps its position while the count
    // stands.
    uint64_t changes = 0;
    std::vector<qel_refptr<SenseReceiverEvent>> listeners; // in the order added

private:
    DefaultSenseReceiverUnit* m_unit;
    Entity* m_entity;
};

// A walk over an entity's sensed map that keeps its place by key: the
// current record is the first one at or after the place, so entries removed
// meanwhile are skipped and entries added behind the place are met. The
// walk holds the entity's record, which stays while it does. While the map
// is unchanged (the record's `changes`), the walk steps its map position
// instead of searching the key again.
class SRU_Iterator : public ReferenceADR {
public:
    // At the end until beginIteration fills it.
    bool atEnd() const;
    // The current record; null at the end.
    const SensedEntity* get() const
    {
        if (!m_record)
            return nullptr;
        auto it = position();
        return it == m_record->sensed.end() ? nullptr : &it->second;
    }
    // The current record's sensed entity; null at the end.
    Entity* getEntity() const;
    void next();
    // visit(record) for the current record and each one that the steps of
    // next() would meet after it, to the end; the steps go straight along
    // the map while the visits leave it unchanged.
    template <class Visit>
    void walkOn(Visit&& visit);

private:
    friend class DefaultSenseReceiverUnit;
    // The map position of the key m_at, found when the record's change
    // count was m_changes; searched again when the count moved.
    SensedEntityMap::const_iterator position() const
    {
        if (m_placed && m_changes == m_record->changes)
            return m_it;
        return search();
    }
    SensedEntityMap::const_iterator search() const;
    // Places the walk at the map position under the record's present
    // change count.
    void placeAt(SensedEntityMap::const_iterator it) const
    {
        m_it = it;
        m_changes = m_record->changes;
        m_placed = true;
    }

    qel_refptr<DefaultSenseReceiverUnitTemp> m_record;
    uint64_t m_at = 0;
    mutable SensedEntityMap::const_iterator m_it;
    mutable uint64_t m_changes = 0;
    mutable bool m_placed = false;
};

inline void SRU_Iterator::next()
{
    if (!m_record)
        return;
    // From the key of the record last reached, also when that record has
    // gone meanwhile: the first key after it.
    auto it = position();
    if (it != m_record->sensed.end() && it->first == m_at)
        ++it;
    if (it == m_record->sensed.end()) {
        m_record = nullptr;
        m_placed = false;
    } else {
        m_at = it->first;
        m_it = it;
    }
}

template <class Visit>
void SRU_Iterator::walkOn(Visit&& visit)
{
    while (m_record) {
        auto it = position();
        const auto end = m_record->sensed.end();
        if (it == end)
            return;
        const uint64_t changes = m_record->changes;
        for (;;) {
            m_at = it->first;
            m_it = it;
            visit(it->second);
            if (m_record->changes != changes)
                break;
            if (++it == end) {
                m_record = nullptr;
                m_placed = false;
                return;
            }
        }
        // The visit changed the map: the next step searches the place again.
        next();
    }
}

class DefaultSenseReceiverUnit : public SenseReceiverUnit {
public:
    static constexpr int classNumber = 7456555;

    explicit DefaultSenseReceiverUnit(EntityClass* owner) : SenseReceiverUnit(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"DefaultSenseReceiverUnit"); }
    CQelString getCategory() override { return CQelString(u"childchecubunt"); }
    // "TriggerClass" under "SenseReceiverUnit".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children's items, then "<name>_defaultsensereceivertemp".
    void doRegister(CNodeDescription* stateDescription) override;

    // The server's class of the trigger class name, from the name alone
    // (the module asks before this unit registers); null for an empty name.
    QelGraph::TriggerClass* getTriggerClass() override;
    // Records the connection once (its emitter, and the name and number of
    // a DefaultUserData, else "" and 0), then tells every listener.
    void senseBegin(Entity* entity, QelGraph::TriggerConnection* connection) override;
    // Tells every listener, then forgets the connection.
    void senseEnd(Entity* entity, QelGraph::TriggerConnection* connection) override;

    // Each listener once; null does nothing.
    virtual void addListener(Entity* entity, SenseReceiverEvent* listener);
    virtual void removeListener(Entity* entity, SenseReceiverEvent* listener);
    // The entity's sensed connections (empty for a block without room).
    virtual const SensedEntityMap& getSensedEntities(Entity* entity);
    // Places the iterator at the entity's first record and answers it; null
    // when nothing is sensed.
    virtual const SensedEntity* beginIteration(Entity* entity, SRU_Iterator* iterator);

    // The entity's record, made when missing; null for a block without room.
    DefaultSenseReceiverUnitTemp* getRecord(Entity* entity);

    const CQelString& getTriggerClassName() const { return m_triggerClassName; }
    void setTriggerClassName(const CQelString& name) { m_triggerClassName = name; }

private:
    CQelString m_triggerClassName;
    CReferenceItemNoSave<DefaultSenseReceiverUnitTemp>* m_recordItem = nullptr; // owned by the state description
};

} // namespace QelGame
