// A server core with one entity class and helpers to make entities of it:
// the real classes, no content.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/GameEntityEditor.h"
#include "event/Event.h"
#include "modul/EntityModul.h"
#include "modul/Value.h"
#include "server/ServerCore.h"

namespace entitytest {

// An entity of the framework's own kind.
class TestEntity : public QelGame::EntityInterface {
public:
    explicit TestEntity(QelGame::ServerCore* server) : QelGame::EntityInterface(server) {}
    // A world object set here stands in for the installed one.
    QelGame::NetEntity* getEntity() override { return net ? net : EntityInterface::getEntity(); }
    QelGame::NetPlayer* ei_getPlayer() override { return player; }
    // The map group the entity stands for being placed from.
    CQelOB* getNetGroup() override { return group; }
    QelGame::NetEntity* net = nullptr;
    QelGame::NetPlayer* player = nullptr;
    CQelOB* group = nullptr;
};

// A module that counts its hooks and what it received.
class CountingModul : public QelGame::EntityModul {
public:
    explicit CountingModul(QelGame::EntityClass* owner, bool think = false, bool events = false)
        : EntityModul(owner), wantThink(think), wantEvents(events)
    {
    }
    void think(QelGame::EntityInterface*, double) override { ++thinks; }
    void create(QelGame::EntityInterface*) override { ++creates; }
    void destroy(QelGame::EntityInterface*) override { ++destroys; }
    void createEntity(QelGame::EntityInterface*) override { ++createEntities; }
    void destroyEntity(QelGame::EntityInterface*) override { ++destroyEntities; }
    void notifyAll(QelGame::EntityInterface*, int code, CQelOB*) override { notified.push_back(code); }
    void precache() override { ++precaches; }
    bool needThink() override { return wantThink; }
    bool needEvents() override { return wantEvents; }

    bool wantThink;
    bool wantEvents;
    int thinks = 0, creates = 0, destroys = 0, createEntities = 0, destroyEntities = 0, precaches = 0;
    std::vector<int> notified;
};

// An event that calls hit() on a CountingModul and counts Destroy.
class HitEvent : public QelGame::Event {
public:
    bool isDirectCaller(QelGame::EntityInterface*, QelGame::EntityModul* m) override
    {
        return dynamic_cast<CountingModul*>(m) != nullptr;
    }
    void directCall(QelGame::EntityInterface* entity, QelGame::Entity* sender, QelGame::EntityModul* m) override
    {
        ++calls;
        lastEntity = entity;
        lastSender = sender;
        lastModul = m;
        if (onCall)
            onCall(entity, sender, m);
    }
    void Destroy() override { ++destroys; }
    CQelString getClassName() override { return CQelString(u"HitEvent"); }

    int calls = 0, destroys = 0;
    QelGame::Entity* lastEntity = nullptr;
    QelGame::Entity* lastSender = nullptr;
    QelGame::EntityModul* lastModul = nullptr;
    std::function<void(QelGame::EntityInterface*, QelGame::Entity*, QelGame::EntityModul*)> onCall;
};

// A HitEvent that containers pass on to their children.
struct RecursiveHit : HitEvent {
    bool isRecursive() override { return true; }
};

// Makes HitEvents that share one counter record; the parameter slot, when
// bound to an IValue<int>, is read into lastParam at creation.
class HitCreator : public QelGame::EventCreator {
public:
    QelGame::Event* createEvent(QelGame::EntityInterface* entity) override
    {
        auto* event = new HitEvent();
        event->onCall = [this](QelGame::EntityInterface* e, QelGame::Entity* s, QelGame::EntityModul* m) {
            calls.push_back({e, s, m});
        };
        if (source)
            lastParam = source->getValue(entity);
        ++created;
        return event;
    }
    int getParamCount() override { return 1; }
    CQelString getParamName(int index) override { return index == 0 ? CQelString(u"value") : CQelString(); }
    int getParamType(int /*index*/) override { return 0; }
    void setParamSource(int index, CQelOB* access) override
    {
        if (index == 0)
            source = dynamic_cast<QelGame::IValue<int>*>(access);
    }

    struct Call {
        QelGame::EntityInterface* entity;
        QelGame::Entity* sender;
        QelGame::EntityModul* modul;
    };
    std::vector<Call> calls;
    int created = 0;
    int lastParam = -1;
    QelGame::IValue<int>* source = nullptr;
};

// An entity class with standard module slots and an editor declaration, as
// game entity classes have.
class SlotClass : public QelGame::EntityClass {
public:
    SlotClass(QelGame::ServerCore* server, const CQelString& name) : EntityClass(server, name) {}
    bool isGameEntity() override { return true; }
    QelGame::EntityModul* getStandardModul(int kind) override
    {
        return kind >= 0 && kind < 13 ? slots[kind] : nullptr;
    }
    // Its editor declaration; reset it to detach the editor.
    QelGame::GameEntityEditor* getEditor() override { return editor.get(); }
    QelGame::EntityModul* slots[13] = {};
    std::unique_ptr<QelGame::GameEntityEditor> editor = std::make_unique<QelGame::GameEntityEditor>();
};

// A bare server core by default; a fixture of a library above gives the
// server it runs on (the game's tests give the game's server).
struct ServerFixture {
    ServerFixture() : ServerFixture(std::make_unique<QelGame::ServerCore>()) {}
    explicit ServerFixture(std::unique_ptr<QelGame::ServerCore> made) : server(std::move(made)) {}
    SlotClass* makeSlotClass(const char16_t* name)
    {
        auto* cls = new SlotClass(server.get(), CQelString(name, false));
        classes.emplace_back(cls);
        return cls;
    }
    QelGame::EntityClass* makeClass(const char16_t* name)
    {
        classes.emplace_back(new QelGame::EntityClass(server.get(), CQelString(name, false)));
        return classes.back().get();
    }
    // A compiled class with one counting module registered.
    struct CountingClass {
        QelGame::EntityClass* cls;
        CountingModul* modul;
    };
    CountingClass makeCountingClass(const char16_t* name)
    {
        QelGame::EntityClass* cls = makeClass(name);
        auto* modul = new CountingModul(cls);
        cls->registerModul(modul);
        cls->compile();
        return {cls, modul};
    }
    TestEntity* makeEntity(QelGame::EntityClass* cls)
    {
        entities.emplace_back(new TestEntity(server.get()));
        entities.back()->setEntity(cls);
        return entities.back().get();
    }
    ~ServerFixture()
    {
        entities.clear();
        classes.clear();
        server.reset();
    }

    std::unique_ptr<QelGame::ServerCore> server;
    std::vector<qel_refptr<QelGame::EntityClass>> classes;
    std::vector<qel_refptr<TestEntity>> entities;
};

} // namespace entitytest
