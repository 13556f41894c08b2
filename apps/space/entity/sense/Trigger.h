// The sense graph: a Trigger is a point stimulus of a trigger class with a
// strength, placed by an emitting entity; a SenseReceiver is the listening
// object of a receiving module; the sense manager keeps one SenseData record
// per receiver and one TriggerConnection per trigger and receiver whose
// reaches overlap, and each connection tells its receiver when sensing
// begins and ends.
//
// Connections and connected triggers are kept in creation order, so begin
// and end calls come in the same order in every run. Every walk over them
// that may call a receiver visits the connections present when it starts
// and skips those taken apart meanwhile: a begin or end handler may remove
// triggers and receivers and emit new triggers.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "sense/SequenceSet.h"
#include "sense/TriggerClass.h"

namespace QelGame {
class Entity;
}

namespace QelGraph {

class SenseData;
class SenseManager;
class SenseUpdate;
class Trigger;
class TriggerConnection;
class TriggerUpdate;

// What a receiving module's per-entity listening object answers. Every
// operation has a neutral default; the record given by setSenseData is kept
// with a reference. A receiver that goes while it is still added leaves the
// sense graph first (without its own handlers, which are gone by then).
class SenseReceiver : public CQelOB {
public:
    SenseReceiver() = default;
    ~SenseReceiver() override;
    SenseReceiver(const SenseReceiver&) = delete;
    SenseReceiver& operator=(const SenseReceiver&) = delete;

    virtual CVector3 getPosition() { return CVector3(); }
    // Half the size of the receiver's box.
    virtual float getRadius() { return 0.0f; }
    virtual void senseBegin(TriggerConnection* /*connection*/) {}
    virtual void senseEnd(TriggerConnection* /*connection*/) {}
    virtual bool acceptsTriggerClass(TriggerClass* /*triggerClass*/) { return false; }
    virtual void setSenseData(SenseData* record);
    // Once per new connection, with the connection's receiver area of
    // `size` (16) bytes; the handle comes back in releaseConnectionData and
    // visibleTest.
    virtual int32_t createConnectionData(Trigger* /*trigger*/, uint8_t* /*area*/, int /*size*/) { return 0; }
    virtual void releaseConnectionData(int32_t /*handle*/) {}
    virtual bool visibleTest(Trigger* /*trigger*/, const CVector3& /*position*/, int32_t /*handle*/)
    {
        return true;
    }
    virtual SenseData* getSenseData();
    virtual float modifyStrength(Trigger* /*trigger*/, float strength) { return strength; }

private:
    qel_refptr<SenseData> m_senseData;
};

// Counts, process-wide, every time a trigger loses its emitting entity or a
// connection its trigger (from 1). While the count stands, the entity that
// a connection's trigger names is the one it named before, so a holder of a
// connection may keep that entity beside it and take it again without the
// walk through connection and trigger.
inline std::atomic<uint64_t> triggerEntityGeneration{1};
inline uint64_t currentTriggerEntityGeneration()
{
    return triggerEntityGeneration.load(std::memory_order_relaxed);
}
inline void triggerEntitiesChanged()
{
    triggerEntityGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Connections by creation sequence.
using TriggerConnectionSet = SequenceSet<TriggerConnection>;

class Trigger : public ReferenceQelOB {
public:
    // Position and indexed position take the given position; the box is
    // computed at once. A null class reaches 0 and is never connected.
    Trigger(SenseManager* manager, TriggerClass* triggerClass, QelGame::Entity* entity, ReferenceQelOB* data,
            float strength, const CVector3& position, double time);
    // Leaves the manager's bookkeeping and the trigger index.
    ~Trigger() override;
    CQelString getClassName() override { return CQelString(u"Trigger"); }

    TriggerClass* getTriggerClass() const { return m_class.get(); }
    // The emitting entity; null once it is gone.
    QelGame::Entity* getEntity() const { return m_entity; }
    ReferenceQelOB* getData() const { return m_data.get(); }
    float getStrength() const { return m_strength; }
    // The game time of creation.
    double getTime() const { return m_time; }
    const CVector3& getPosition() const { return m_position; }
    const CVector3& getIndexedPosition() const { return m_indexedPosition; }
    const CBox& getBox() const { return m_box; }
    bool isRemoved() const { return m_removed; }
    bool isIndexed() const { return m_indexed; }
    // The reach: see TriggerClass::getReach.
    float getRadius() const;
    // TravelSpeed x the distance to the point; 0 without class.
    double getTravelDelay(const CVector3& point) const;
    // Game time minus the travel delay to the point.
    double getArrivalTime(const CVector3& point) const;
    SenseManager* getSenseManager() const { return m_manager; }
    uint64_t getSequence() const { return m_sequence; }
    int getConnectionCount() const { return m_connections.size(); }
    // The connections in creation order.
    std::vector<TriggerConnection*> getConnections() const;
    bool hasPendingUpdate() const { return m_pendingUpdate != nullptr; }
    double getNextUpdateTime() const { return m_nextUpdate; }

    // Moves the trigger; at most one evaluation per 0.2 to 0.3 s, the rest
    // is queued once.
    void setPosition(const CVector3& position);
    // Every connection now, then a new place in the index when the trigger
    // has moved far enough.
    void update();

private:
    friend class SenseManager;
    friend class TriggerConnection;
    friend class TriggerUpdate;
    void computeBox();

    qel_refptr<TriggerClass> m_class;
    qel_refptr<ReferenceQelOB> m_data;
    QelGame::Entity* m_entity;
    float m_strength;
    double m_time;
    CVector3 m_position;
    CVector3 m_indexedPosition;
    CBox m_box;
    SenseManager* m_manager;
    bool m_removed = false;
    TriggerConnectionSet m_connections;
    double m_nextUpdate = 0.0;
    bool m_indexed = false;
    TriggerUpdate* m_pendingUpdate = nullptr;
    uint64_t m_sequence;
};

// One trigger as sensed by one receiver.
class TriggerConnection : public ReferenceQelOB {
public:
    // Not connected yet: the sense manager attaches it.
    TriggerConnection(Trigger* trigger, SenseData* record);
    CQelString getClassName() override { return CQelString(u"TriggerConnection"); }

    // Null once the connection is taken apart.
    Trigger* getTrigger() const { return m_trigger.get(); }
    SenseData* getSenseData() const { return m_senseData; }
    float getStrength() const { return m_strength; }
    bool isSensed() const { return m_sensed; }
    bool isDead() const { return m_dead; }
    int32_t getReceiverHandle() const { return m_handle; }
    uint8_t* getReceiverArea() { return m_area; }
    uint64_t getSequence() const { return m_sequence; }

    // Whether the receiver senses the trigger now; stores the strength.
    bool updateStrength();
    // Evaluates and, when sensed changes, tells the receiver; true then.
    // A dead connection does nothing.
    bool update();
    // Ends sensing (senseEnd when sensed) and takes the connection out of
    // its trigger and record; once.
    void disconnect();

private:
    friend class SenseData;
    friend class SenseManager;
    SenseReceiver* receiver() const;
    // Asks the receiver for its handle, enters the connection in its
    // trigger and record and evaluates it once (which may call senseBegin).
    void attach();

    qel_refptr<Trigger> m_trigger;
    SenseData* m_senseData;
    int32_t m_handle = 0;
    uint8_t m_area[16] = {};
    float m_strength = 0.0f;
    bool m_sensed = false;
    bool m_dead = false;
    uint64_t m_sequence;
};

// The sense manager's record of one receiver.
class SenseData : public ReferenceQelOB {
public:
    // Raises the manager's count; the sense manager opens it.
    SenseData(SenseManager* manager, SenseReceiver* receiver);
    // Detaches a pending update, takes every connection apart, leaves the
    // receiver index and lowers the count.
    ~SenseData() override;
    CQelString getClassName() override { return CQelString(u"SenseData"); }

    // Position and box from the receiver, then every connection.
    void updatePosition();
    // Every connection, in creation order.
    void updateConnections();
    // The receiver accepts the trigger's class and is not connected to it.
    bool wantsTrigger(Trigger* trigger);
    // The receiver's current position (the indexed one: getIndexedPosition).
    CVector3 getPosition();
    const CVector3& getIndexedPosition() const { return m_position; }
    const CBox& getBox() const { return m_box; }
    SenseReceiver* getReceiver() const { return m_receiver; }
    SenseManager* getSenseManager() const { return m_manager; }
    uint64_t getSequence() const { return m_sequence; }
    bool isRemoved() const { return m_removed; }
    bool hasPendingUpdate() const { return m_pendingUpdate != nullptr; }
    double getNextUpdateTime() const { return m_nextUpdate; }
    int getConnectionCount() const { return m_connections.size(); }
    std::vector<TriggerConnection*> getConnections() const;

private:
    friend class SenseManager;
    friend class SenseReceiver;
    friend class SenseUpdate;
    friend class TriggerConnection;
    // Gives itself to the receiver and takes the receiver's position.
    void open();
    // Ends every connection and the pending update and leaves the index;
    // the record is never connected again.
    void takeApart();

    TriggerConnectionSet m_connections;
    SequenceSet<Trigger> m_triggers;
    double m_nextUpdate = 0.0;
    SenseUpdate* m_pendingUpdate = nullptr;
    SenseManager* m_manager;
    SenseReceiver* m_receiver;
    CVector3 m_position;
    CBox m_box;
    uint64_t m_sequence;
    bool m_indexed = false;
    bool m_removed = false;
    bool m_destroying = false;
};

} // namespace QelGraph
