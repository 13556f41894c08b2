/*
 * Carries out the life of a link between a trigger and a receiver's record, and the teardown of
 * either end. A connection joins the sets of both sides, then update compares each new verdict
 * with the last and tells the receiver only of changes. A moved trigger updates its connections
 * when due, or later through the queue, and then lets the manager re-index it. Teardown marks the
 * object removed or dead first and empties its sets afterwards, since handlers called on the way
 * can come back into the same methods.
 */
#include "sense/Trigger.h"

#include "containers/VolumeStructure.h"
#include "event/EventDeliver.h"
#include "sense/SenseManager.h"
#include "sense/SenseUpdates.h"

namespace QelGraph {

namespace {
CBox boxAround(const CVector3& p, float r)
{
    return CBox(CVector3(p.x - r, p.y - r, p.z - r), CVector3(p.x + r, p.y + r, p.z + r));
}
} // namespace

// ---------------------------------------------------------------- receiver

SenseReceiver::~SenseReceiver()
{
    if (SenseData* record = m_senseData.get()) {
        // The handlers of this receiver are gone already.
        record->m_receiver = nullptr;
        // Still unlinks every connection and leaves the index, but receiver() now answers null, so
        // no call reaches the half-destroyed object.
        record->takeApart();
        m_senseData = nullptr;
    }
}

void SenseReceiver::setSenseData(SenseData* record)
{
    m_senseData = record;
}

SenseData* SenseReceiver::getSenseData()
{
    return m_senseData.get();
}

// ----------------------------------------------------------------- trigger

Trigger::Trigger(SenseManager* manager, TriggerClass* triggerClass, QelGame::Entity* entity, ReferenceQelOB* data,
                 float strength, const CVector3& position, double time)
    : m_class(triggerClass), m_data(data), m_entity(entity), m_strength(strength), m_time(time),
      m_position(position), m_indexedPosition(position), m_manager(manager),
      m_sequence(manager ? manager->takeSequence() : 0)
{
    computeBox();
    if (m_manager) {
        // Both maps hold plain pointers, so the destructor has to take the entries out again
        // through forgetTrigger.
        m_manager->m_triggers.emplace(m_sequence, this);
        if (m_entity)
            m_manager->m_triggersByEntity.emplace(m_entity, this);
    }
}

Trigger::~Trigger()
{
    if (m_manager)
        m_manager->forgetTrigger(this);
}

float Trigger::getRadius() const
{
    return m_class ? m_class->getReach(m_strength) : 0.0f;
}

void Trigger::computeBox()
{
    // Built around the indexed position, not the current one, so the box agrees with the index
    // entry while the trigger drifts within the re-index distance.
    m_box = boxAround(m_indexedPosition, getRadius());
}

double Trigger::getTravelDelay(const CVector3& point) const
{
    return m_class ? m_class->getTravelSpeed() * m_position.distanceTo(point) : 0.0;
}

double Trigger::getArrivalTime(const CVector3& point) const
{
    return (m_manager ? m_manager->getTime() : 0.0) - getTravelDelay(point);
}

std::vector<TriggerConnection*> Trigger::getConnections() const
{
    return m_connections.list();
}

void Trigger::setPosition(const CVector3& position)
{
    // Stored even when no evaluation follows: a pending update reads the position when it runs, so
    // several moves in a row cost one evaluation at the latest place.
    m_position = position;
    // A removed trigger has nothing left to evaluate.
    if (!m_manager || m_removed || m_pendingUpdate)
        return;
    const double t = m_manager->getTime();
    if (SenseManager::isDue(t, m_nextUpdate)) {
        // Set before the evaluation, so that a handler that moves the
        // trigger again is throttled like everyone else.
        m_nextUpdate = SenseManager::nextUpdateAfter(t);
        update();
        return;
    }
    if (QelGame::EventDeliver* queue = m_manager->getDeliver()) {
        qel_refptr<TriggerUpdate> entry(new TriggerUpdate(this));
        m_pendingUpdate = entry.get();
        // With the next update due at 10.25, a move at 10.10 waits 0.15 seconds.
        queue->addElementIn(entry.get(), m_nextUpdate - t);
    }
}

void Trigger::update()
{
    qel_refptr<Trigger> hold(this);
    // Connections first: those now out of reach lose their sensed state here, and only then can
    // re-indexing drop them as strays.
    m_connections.walk([](TriggerConnection* connection) { connection->update(); });
    if (m_manager)
        m_manager->reindexTrigger(this, m_indexedPosition, m_position);
}

// -------------------------------------------------------------- connection

TriggerConnection::TriggerConnection(Trigger* trigger, SenseData* record)
    : m_trigger(trigger), m_senseData(record), m_sequence(record->m_manager ? record->m_manager->takeSequence() : 0)
{
}

void TriggerConnection::attach()
{
    Trigger* trigger = m_trigger.get();
    if (SenseReceiver* r = receiver()) {
        // Runs before the connection is in any set, so nothing else can reach it while the
        // receiver prepares its data. The handle is passed back to visibleTest and
        // releaseConnectionData.
        m_handle = r->createConnectionData(trigger, m_area, static_cast<int>(sizeof m_area));
        // The receiver may have taken the trigger or itself out meanwhile.
        if (trigger->isRemoved() || !m_senseData->m_receiver || m_senseData->isRemoved()) {
            m_dead = true;
            if (SenseReceiver* still = receiver())
                still->releaseConnectionData(m_handle);
            m_senseData = nullptr;
            m_trigger = nullptr;
            triggerEntitiesChanged();
            return;
        }
    }
    // The connection sets are keyed by the connection's sequence, the record's trigger set by the
    // trigger's. The latter is what wantsTrigger asks to prevent a second link for the pair.
    trigger->m_connections.insert(m_sequence, this);
    m_senseData->m_connections.insert(m_sequence, this);
    m_senseData->m_triggers.insert(trigger->getSequence(), trigger);
    update();
}

SenseReceiver* TriggerConnection::receiver() const
{
    return m_senseData ? m_senseData->m_receiver : nullptr;
}

// Runs from the cheap tests to the costly one and stops at the first failure, with m_strength left
// at the last value computed. With a minimum of 2, a strength of 10 that distance lowers to 3 and
// the receiver to 1 fails with m_strength at 1, and visibleTest is not asked.
bool TriggerConnection::updateStrength()
{
    Trigger* trigger = m_trigger.get();
    SenseReceiver* r = receiver();
    TriggerClass* c = trigger ? trigger->getTriggerClass() : nullptr;
    if (!c || !r)
        return false;
    // Each test is written so that a strength that is no number fails it.
    const float minimum = c->getMinimumSense();
    float s = trigger->getStrength();
    m_strength = s;
    if (!(s >= minimum))
        return false;
    s = c->getStrengthAt(s, r->getPosition().distanceTo(trigger->getPosition()));
    m_strength = s;
    if (!(s >= minimum))
        return false;
    s = r->modifyStrength(trigger, s);
    m_strength = s;
    if (!(s >= minimum))
        return false;
    if (!c->getVisibleTest())
        return true;
    return r->visibleTest(trigger, trigger->getPosition(), m_handle);
}

// Returns true only when the sensed state changed and this call handled it, not whether the
// trigger is sensed.
bool TriggerConnection::update()
{
    if (m_dead)
        return false;
    const bool sensed = updateStrength();
    // Asked again because updateStrength calls the receiver, which may have disconnected this
    // connection.
    if (m_dead || sensed == m_sensed)
        return false;
    // Stored before the handler runs, so an update nested in the handler compares with the new
    // state and does not report the same change twice.
    m_sensed = sensed;
    // The connection and its record stay while the receiver's handler runs.
    qel_refptr<TriggerConnection> hold(this);
    // A record in its destructor must not be held: dropping that reference would destroy it a
    // second time.
    qel_refptr<SenseData> record(m_senseData && !m_senseData->m_destroying ? m_senseData : nullptr);
    if (SenseReceiver* r = receiver()) {
        if (sensed)
            r->senseBegin(this);
        else
            r->senseEnd(this);
    }
    return true;
}

void TriggerConnection::disconnect()
{
    if (m_dead)
        return;
    qel_refptr<TriggerConnection> hold(this);
    // The same rule as in update: no reference is taken to a record that is being destroyed.
    qel_refptr<SenseData> record(m_senseData && !m_senseData->m_destroying ? m_senseData : nullptr);
    // Dead first: a handler that takes the same connection apart again
    // finds it done.
    m_dead = true;
    if (m_sensed)
        if (SenseReceiver* r = receiver())
            r->senseEnd(this);
    m_sensed = false;
    if (SenseReceiver* r = receiver())
        r->releaseConnectionData(m_handle);
    // The connection's own reference keeps the trigger alive through these erasures. Taking the
    // trigger out of the record's set lets the pair be linked again when the boxes meet later.
    if (Trigger* trigger = m_trigger.get()) {
        trigger->m_connections.erase(m_sequence);
        if (m_senseData)
            m_senseData->m_triggers.erase(trigger->getSequence());
    }
    if (m_senseData)
        m_senseData->m_connections.erase(m_sequence);
    // Dropped last, as both were needed to reach the sets above. Clearing them also breaks the
    // cycle in which the sets hold the connection and it holds the trigger.
    m_senseData = nullptr;
    m_trigger = nullptr;
    triggerEntitiesChanged();
}

// ------------------------------------------------------------------ record

SenseData::SenseData(SenseManager* manager, SenseReceiver* receiver)
    : m_manager(manager), m_receiver(receiver), m_sequence(manager ? manager->takeSequence() : 0)
{
    if (m_manager) {
        ++m_manager->m_senseDataCount;
        m_manager->m_records.emplace(m_sequence, this);
    }
}

// The caller must already hold a reference. updateConnections takes and drops one of its own,
// which would destroy a record that nobody holds.
void SenseData::open()
{
    if (m_receiver)
        m_receiver->setSenseData(this);
    updatePosition();
}

SenseData::~SenseData()
{
    // Set first, so that the teardown below takes no new references to this record.
    m_destroying = true;
    takeApart();
    if (m_manager) {
        m_manager->m_records.erase(m_sequence);
        --m_manager->m_senseDataCount;
    }
}

// Marked removed before anything else, so connect refuses links that handlers try to make while
// the loop runs. Each disconnect erases its own entry, which ends the loop. A second call finds
// nothing left to do.
void SenseData::takeApart()
{
    m_removed = true;
    if (m_pendingUpdate) {
        m_pendingUpdate->detach();
        m_pendingUpdate = nullptr;
    }
    if (m_indexed && m_manager)
        m_manager->getReceiverIndex()->remove(this);
    m_indexed = false;
    while (!m_connections.empty()) {
        TriggerConnection* first = m_connections.first();
        if (first->isDead()) {
            // Being taken apart further up the stack, which finishes it.
            m_connections.erase(m_connections.firstSequence());
            continue;
        }
        first->disconnect();
    }
    m_triggers.clear();
}

CVector3 SenseData::getPosition()
{
    return m_receiver ? m_receiver->getPosition() : m_position;
}

void SenseData::updatePosition()
{
    if (m_receiver) {
        // Position and box are renewed before the connections are updated, so handlers already see
        // the new values.
        m_position = m_receiver->getPosition();
        m_box = boxAround(m_position, m_receiver->getRadius());
    }
    updateConnections();
}

void SenseData::updateConnections()
{
    // A handler may drop the last other reference, and the set must outlive the walk.
    qel_refptr<SenseData> hold(m_destroying ? nullptr : this);
    m_connections.walk([](TriggerConnection* connection) { connection->update(); });
}

// The last test refuses a trigger that is linked already, so the manager may offer the same one
// repeatedly.
bool SenseData::wantsTrigger(Trigger* trigger)
{
    return trigger && m_receiver && !m_removed && trigger->getTriggerClass() &&
           m_receiver->acceptsTriggerClass(trigger->getTriggerClass()) && !m_triggers.contains(trigger->getSequence());
}

std::vector<TriggerConnection*> SenseData::getConnections() const
{
    return m_connections.list();
}

} // namespace QelGraph
