// The sense manager of a server: the trigger classes it made, an index of
// triggers and an index of receiver records (any VolumeStructure), and the
// re-evaluation of moving triggers and receivers through the server's sense
// queue. Everything found in an index is taken in creation order, whatever
// order the index visits in. The manager neither owns entities nor
// receivers; when it goes, the triggers and records still alive are taken
// apart and no longer reach it.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "sense/Trigger.h"

class VolumeStructure;

namespace QelGame {
class Entity;
class EventDeliver;
class ServerCore;
} // namespace QelGame

namespace QelGraph {

// The parts of `now` that `before` does not cover: up to six disjoint boxes,
// cut off along x, then y, then z; `now` alone when the two do not overlap
// (boxes that only touch do not), nothing when `before` holds `now`.
std::vector<CBox> boxDifference(const CBox& now, const CBox& before);

class SenseManager : public CQelOB {
public:
    // Null indexes are replaced by scanning ones.
    SenseManager(QelGame::ServerCore* server, QelGame::EventDeliver* deliver, VolumeStructure* receiverIndex,
                 VolumeStructure* triggerIndex);
    ~SenseManager() override;
    SenseManager(const SenseManager&) = delete;
    SenseManager& operator=(const SenseManager&) = delete;

    QelGame::EventDeliver* getDeliver() const { return m_deliver; }
    QelGame::ServerCore* getServer() const { return m_server; }
    // The server's game time (0 without server).
    double getTime() const;

    // A new class of this manager, kept with a reference while it lives.
    TriggerClass* createTriggerClass(TriggerClass* parent);
    int getTriggerClassCount() const { return static_cast<int>(m_classes.size()); }
    TriggerClass* getTriggerClass(int index) const { return m_classes[static_cast<size_t>(index)].get(); }

    // A trigger at the position, connected to every receiver it reaches;
    // with a lifetime above 0 it is removed that many seconds later.
    qel_refptr<Trigger> emitTrigger(TriggerClass* triggerClass, QelGame::Entity* entity, ReferenceQelOB* data,
                                    float strength, const CVector3& position, double lifetime);
    // Takes every connection apart (senseEnd first where sensed) and leaves
    // the index; a second call does nothing.
    void removeTrigger(Trigger* trigger);

    // A record for the receiver, connected to every trigger it reaches;
    // adding a receiver twice keeps its record.
    void addSenseReceiver(SenseReceiver* receiver);
    // Takes the receiver's connections apart (senseEnd first where sensed),
    // leaves the index and gives the receiver null.
    void removeSenseReceiver(SenseReceiver* receiver);
    // Re-evaluates the receiver, at most once per 0.2 to 0.3 s; the rest is
    // queued once.
    void requestSenseUpdate(SenseReceiver* receiver);

    // The emitting entity goes: its triggers answer null from now on.
    void entityGone(QelGame::Entity* entity);

    float getReindexDistance() const { return m_reindexDistance; }
    int getSenseDataCount() const { return m_senseDataCount; }
    int getTriggerCount() const { return static_cast<int>(m_triggers.size()); }
    VolumeStructure* getReceiverIndex() const { return m_receiverIndex.get(); }
    VolumeStructure* getTriggerIndex() const { return m_triggerIndex.get(); }

    // The steps of the operations above.
    void addTrigger(Trigger* trigger);
    void reindexTrigger(Trigger* trigger, const CVector3& indexedPosition, const CVector3& position);
    void connectTriggerInBox(Trigger* trigger, const CBox& box);
    void updateSenseData(SenseData* record);

    // The earliest next evaluation after one at time t.
    static double nextUpdateAfter(double t);
    // Whether an evaluation asked for at time t may run now.
    static bool isDue(double t, double nextUpdate) { return t >= nextUpdate - 0.02; }

private:
    friend class SenseData;
    friend class Trigger;
    friend class TriggerConnection;
    uint64_t takeSequence() { return m_nextSequence++; }
    // Connects when the trigger and record are live, the class is accepted
    // and the two are not connected yet.
    void connect(Trigger* trigger, SenseData* record);
    std::vector<qel_refptr<SenseData>> findRecords(const CBox& box);
    std::vector<qel_refptr<Trigger>> findTriggers(const CBox& box);
    void forgetTrigger(Trigger* trigger);
    // After a move in its index: the connections that are not sensed and
    // whose partner's box no longer overlaps the new box are taken apart
    // (they are made again when the boxes meet), so that a trigger or
    // receiver that travels does not gather connections without end.
    void dropStrayConnections(TriggerConnectionSet& connections, const CBox& box, bool ofTrigger);

    QelGame::EventDeliver* m_deliver;
    QelGame::ServerCore* m_server;
    qel_refptr<VolumeStructure> m_receiverIndex;
    qel_refptr<VolumeStructure> m_triggerIndex;
    float m_reindexDistance = 1.0f;
    std::vector<qel_refptr<TriggerClass>> m_classes;
    int32_t m_senseDataCount = 0;
    uint64_t m_nextSequence = 1;
    // The live triggers and records by creation sequence, and the triggers
    // of each emitting entity.
    std::map<uint64_t, Trigger*> m_triggers;
    std::map<uint64_t, SenseData*> m_records;
    std::unordered_multimap<QelGame::Entity*, Trigger*> m_triggersByEntity;
};

} // namespace QelGraph
