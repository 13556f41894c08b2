// The listening object of one receiving entity in the sense graph: it
// answers the sense manager with the entity's position and a box of half
// edge 0.5, keeps the connections it currently senses (by creation order)
// and hands the begin and end of each to the module that made it, which
// also decides which trigger classes the entity listens to. The other
// answers of the receiver interface keep the base's neutral ones: no
// connection data (0), every trigger visible, the strength unchanged.
#pragma once

#include <cstdint>
#include <map>

#include "sense/Trigger.h"

namespace QelGame {

class Entity;
class ServerCore;

// What the receiving module answers for one of its entities.
class SenseReceiverHandlers {
public:
    virtual void dispatchSenseBegin(Entity* entity, QelGraph::TriggerConnection* connection) = 0;
    virtual void dispatchSenseEnd(Entity* entity, QelGraph::TriggerConnection* connection) = 0;
    virtual bool acceptsTriggerClass(Entity* entity, QelGraph::TriggerClass* triggerClass) = 0;

protected:
    ~SenseReceiverHandlers() = default;
};

class SenseReceiverClass : public QelGraph::SenseReceiver {
public:
    // Neither the module nor the entity is held; the server is the entity's.
    SenseReceiverClass(SenseReceiverHandlers* modul, Entity* entity);
    // The sensed set empties without a handler call; the sense data goes
    // with the base.
    ~SenseReceiverClass() override = default;

    // The entity's position as its movement gives it.
    CVector3 getPosition() override;
    float getRadius() override { return 0.5f; }
    // Enters the connection once, then tells the module every time.
    void senseBegin(QelGraph::TriggerConnection* connection) override;
    // Tells the module, then removes the connection.
    void senseEnd(QelGraph::TriggerConnection* connection) override;
    bool acceptsTriggerClass(QelGraph::TriggerClass* triggerClass) override;

    Entity* getEntity() const { return m_entity; }
    ServerCore* getServer() const { return m_server; }
    SenseReceiverHandlers* getModul() const { return m_modul; }
    // The sensed connections by creation sequence.
    const std::map<uint64_t, QelGraph::TriggerConnection*>& getSensed() const { return m_sensed; }

private:
    SenseReceiverHandlers* m_modul;
    Entity* m_entity;
    ServerCore* m_server;
    std::map<uint64_t, QelGraph::TriggerConnection*> m_sensed;
};

} // namespace QelGame
