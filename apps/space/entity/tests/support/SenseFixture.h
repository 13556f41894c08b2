// A sense receiver that records what it is told, and a server with helpers
// to place receivers and emit triggers. Header only, so the benchmarks use
// it too.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/Random.h"
#include "core/RefPtr.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "server/ServerCore.h"

namespace sensetest {

// One begin or end call.
struct SenseCall {
    bool begin;
    int receiver;
    QelGraph::Trigger* trigger;
    bool operator==(const SenseCall&) const = default;
};

class RecordingReceiver : public QelGraph::SenseReceiver {
public:
    RecordingReceiver(int id, const CVector3& position, std::vector<SenseCall>* log = nullptr, float radius = 0.0f)
        : id(id), position(position), radius(radius), log(log)
    {
    }
    CVector3 getPosition() override
    {
        ++positionAsked;
        return position;
    }
    float getRadius() override { return radius; }
    void senseBegin(QelGraph::TriggerConnection* connection) override
    {
        ++begins;
        if (log)
            log->push_back({true, id, connection->getTrigger()});
        if (onBegin)
            onBegin(connection);
    }
    void senseEnd(QelGraph::TriggerConnection* connection) override
    {
        ++ends;
        if (log)
            log->push_back({false, id, connection->getTrigger()});
        if (onEnd)
            onEnd(connection);
    }
    // Every class when `accepts` is null, otherwise its kinds.
    bool acceptsTriggerClass(QelGraph::TriggerClass* triggerClass) override
    {
        return !accepts || (triggerClass && triggerClass->isKindOf(accepts));
    }
    int32_t createConnectionData(QelGraph::Trigger* trigger, uint8_t* area, int size) override
    {
        areaSize = size;
        area[0] = static_cast<uint8_t>(id);
        ++created;
        if (onCreate)
            onCreate(trigger);
        return created;
    }
    void releaseConnectionData(int32_t) override { ++released; }
    bool visibleTest(QelGraph::Trigger*, const CVector3&, int32_t) override { return visible; }
    float modifyStrength(QelGraph::Trigger*, float strength) override { return strength + bonus; }

    int id;
    CVector3 position;
    float radius;
    std::vector<SenseCall>* log;
    QelGraph::TriggerClass* accepts = nullptr;
    bool visible = true;
    float bonus = 0.0f;
    int begins = 0, ends = 0, created = 0, released = 0, positionAsked = 0, areaSize = 0;
    std::function<void(QelGraph::TriggerConnection*)> onBegin, onEnd;
    std::function<void(QelGraph::Trigger*)> onCreate;
};

// A server with its sense manager; the project generator is seeded, so the
// throttling spread is the same in every run.
struct SenseServer {
    explicit SenseServer(uint32_t seed = 1)
    {
        qelSrand(seed);
        server = std::make_unique<QelGame::ServerCore>();
        senses = server->getSenseManager();
    }
    ~SenseServer()
    {
        receivers.clear();
        server.reset();
    }
    RecordingReceiver* addReceiver(const CVector3& position, float radius = 0.0f)
    {
        receivers.push_back(std::make_unique<RecordingReceiver>(static_cast<int>(receivers.size()), position, &log,
                                                                radius));
        senses->addSenseReceiver(receivers.back().get());
        return receivers.back().get();
    }
    // A class without parent with the given values.
    QelGraph::TriggerClass* makeClass(float minimum, float perUnit, int32_t type = QelGraph::dtLinear,
                                      bool visibleTest = false)
    {
        QelGraph::TriggerClass* c = senses->createTriggerClass(nullptr);
        c->setValues({minimum, perUnit, type, 0.0, visibleTest});
        return c;
    }
    qel_refptr<QelGraph::Trigger> emit(QelGraph::TriggerClass* c, float strength, const CVector3& position,
                                       double lifetime = -1.0, QelGame::Entity* entity = nullptr)
    {
        return senses->emitTrigger(c, entity, nullptr, strength, position, lifetime);
    }
    // Advances the game time by the seconds and runs the queues.
    void advance(double seconds) { server->think(seconds); }

    std::unique_ptr<QelGame::ServerCore> server;
    QelGraph::SenseManager* senses = nullptr;
    std::vector<std::unique_ptr<RecordingReceiver>> receivers;
    std::vector<SenseCall> log;
};

} // namespace sensetest
