#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "io/ClassRegistry.h"
#include "logic/TriggerActivator.h"
#include "math/Vector.h"
#include "sense/DefaultSenseReceiverUnit.h"
#include "sense/SenseManager.h"
#include "sense/SenseReceiverModul.h"
#include "sense/Trigger.h"
#include "store/Descriptions.h"
#include "support/DescribedMembers.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A unit with a class given by its builder that records what it is told.
class RecordingUnit : public SenseReceiverUnit {
public:
    RecordingUnit(EntityClass* owner, QelGraph::TriggerClass* c) : SenseReceiverUnit(owner), triggerClass(c) {}
    QelGraph::TriggerClass* getTriggerClass() override { return triggerClass; }
    void senseBegin(Entity* entity, QelGraph::TriggerConnection* c) override { log.push_back({true, entity, c}); }
    void senseEnd(Entity* entity, QelGraph::TriggerConnection* c) override { log.push_back({false, entity, c}); }
    struct Call {
        bool begin;
        Entity* entity;
        QelGraph::TriggerConnection* connection;
    };
    QelGraph::TriggerClass* triggerClass;
    std::vector<Call> log;
};

// A listener that records its notices and may act during one.
class RecordingListener : public SenseReceiverEvent {
public:
    void senseBegin(Entity*, QelGraph::TriggerConnection*) override
    {
        ++begins;
        if (onBegin)
            onBegin();
    }
    void senseEnd(Entity*, QelGraph::TriggerConnection*) override
    {
        ++ends;
        if (onEnd)
            onEnd();
    }
    int begins = 0, ends = 0;
    std::function<void()> onBegin, onEnd;
};

// Listeners with a sense module: a default unit for "Wolves" and a
// recording unit for "Noise", both children; wolves with a default
// activator and noises with a plain one.
struct SenseReceiverTest : ::testing::Test, gametest::GameFixture {
    SenseReceiverTest()
    {
        QelGraph::SenseManager* senses = server->getSenseManager();
        wolfClass = senses->createTriggerClass(nullptr);
        server->registerTriggerClass(u"Wolves", wolfClass);
        noiseClass = senses->createTriggerClass(nullptr);

        listeners = makeClass(u"Listeners");
        modul = new SenseReceiverModul(listeners);
        modul->setName(u"senses");
        pack = new DefaultSenseReceiverUnit(listeners);
        pack->setName(u"pack");
        pack->setTriggerClassName(u"Wolves");
        modul->registerModul(pack);
        noises = new RecordingUnit(listeners, noiseClass);
        modul->registerModul(noises);
        listeners->registerModul(modul);
        listeners->compile();

        wolves = makeClass(u"Wolves");
        howl = new DefaultActivator(wolves);
        howl->setTriggerClassName(u"Wolves");
        howl->setNameObject(&wolfName);
        howl->setTagObject(&wolfTag);
        wolves->registerModul(howl);
        wolves->compile();

        bells = makeClass(u"Bells");
        ring = new TriggerActivator(bells);
        ring->setTriggerClass(noiseClass);
        bells->registerModul(ring);
        bells->compile();
    }
    entitytest::TestEntity* inWorld(EntityClass* cls, const CVector3& at)
    {
        entitytest::TestEntity* e = makePlacedEntity(cls, at);
        e->create();
        e->setEntityState(esWorld);
        return e;
    }
    // The sensed connection of the trigger, null when there is none.
    QelGraph::TriggerConnection* connectionOf(Entity* listener, QelGraph::Trigger* trigger)
    {
        SenseReceiverClass* receiver = modul->getReceiver(listener);
        if (receiver)
            for (const auto& [sequence, c] : receiver->getSensed())
                if (c->getTrigger() == trigger)
                    return c;
        return nullptr;
    }

    QelGraph::TriggerClass* wolfClass;
    QelGraph::TriggerClass* noiseClass;
    EntityClass* listeners;
    SenseReceiverModul* modul;
    DefaultSenseReceiverUnit* pack;
    RecordingUnit* noises;
    EntityClass* wolves;
    DefaultActivator* howl;
    gametest::FixedValue<CQelString> wolfName{CQelString(u"Akela")};
    gametest::FixedValue<int> wolfTag{7};
    EntityClass* bells;
    TriggerActivator* ring;
};

TEST_F(SenseReceiverTest, UnitsReceiveTheirClassesWhileInTheWorld)
{
    entitytest::TestEntity* ear = inWorld(listeners, CVector3(0, 0, 0));
    EXPECT_EQ(ear->getThinkCount(), 1) << "one reference for the entity's life";
    ASSERT_NE(modul->getReceiver(ear), nullptr);
    EXPECT_EQ(modul->getReceiver(ear)->getServer(), server.get());
    EXPECT_EQ(modul->getUnitCount(), 2);
    EXPECT_EQ(modul->findUnit(wolfClass), pack);
    EXPECT_EQ(pack->getReceiverModul(), modul);

    entitytest::TestEntity* wolf = inWorld(wolves, CVector3(1, 0, 0));
    entitytest::TestEntity* bell = inWorld(bells, CVector3(0, 0, 1));
    howl->activate(wolf);
    ring->activate(bell);

    const SensedEntityMap& sensed = pack->getSensedEntities(ear);
    ASSERT_EQ(sensed.size(), 1u);
    EXPECT_EQ(sensed.begin()->second.getEntity(), wolf);
    EXPECT_EQ(sensed.begin()->second.name, CQelString(u"Akela"));
    EXPECT_EQ(sensed.begin()->second.number, 7);
    ASSERT_EQ(noises->log.size(), 1u);
    EXPECT_EQ(noises->log[0].entity, ear);
    EXPECT_EQ(noises->log[0].connection->getTrigger(), ring->getTrigger(bell));

    // Moving away ends sensing at the next update of the receiver.
    netOf(ear)->position = CVector3(500, 0, 0);
    server->think(0.5);
    EXPECT_TRUE(pack->getSensedEntities(ear).empty());
    ASSERT_EQ(noises->log.size(), 2u);
    EXPECT_FALSE(noises->log[1].begin);

    netOf(ear)->position = CVector3(0, 0, 0);
    server->think(0.5);
    EXPECT_EQ(pack->getSensedEntities(ear).size(), 1u);

    // Leaving the world ends every sensed connection while the receiver is
    // still there, and the receiver goes.
    RecordingListener* listener = new RecordingListener();
    pack->addListener(ear, listener);
    ear->setEntityState(esInventory);
    EXPECT_EQ(listener->ends, 1);
    EXPECT_TRUE(pack->getSensedEntities(ear).empty());
    EXPECT_EQ(modul->getReceiver(ear), nullptr);
    EXPECT_EQ(server->getSenseManager()->getSenseDataCount(), 0);
    EXPECT_FALSE(noises->log.back().begin);
    EXPECT_EQ(ear->getThinkCount(), 1);
}

TEST_F(SenseReceiverTest, AnEntityThatGoesInTheWorldLeavesTheGraph)
{
    entitytest::TestEntity* ear = inWorld(listeners, CVector3(0, 0, 0));
    entitytest::TestEntity* bell = inWorld(bells, CVector3(0, 0, 1));
    ring->activate(bell);
    ASSERT_EQ(noises->log.size(), 1u);
    ear->setEntityState(esWorld);
    entities.erase(entities.begin());
    ear->setEntityState(esNone); // the world's reference was the last
    EXPECT_EQ(server->getSenseManager()->getSenseDataCount(), 0);
    ASSERT_EQ(noises->log.size(), 2u);
    EXPECT_FALSE(noises->log[1].begin) << "told while the entity still existed";
    // The bell's trigger lives on unconnected and is evaluated safely.
    netOf(bell)->position = CVector3(3, 0, 0);
    server->think(0.5);

    // An entity put in the world without being created runs no destroy:
    // its block deletes the receiver, which leaves the graph.
    entitytest::TestEntity* raw = makePlacedEntity(listeners, CVector3(0, 0, 0));
    raw->setEntityState(esWorld);
    EXPECT_EQ(server->getSenseManager()->getSenseDataCount(), 1);
    entities.pop_back();
    raw->setEntityState(esNone); // the world's reference was the last
    EXPECT_EQ(server->getSenseManager()->getSenseDataCount(), 0);
    server->think(0.5);
}

TEST_F(SenseReceiverTest, RegisteringUnits)
{
    // A second unit for a class keeps the first mapping but learns the
    // module; a plain unit registers under the null class, once.
    qel_refptr<RecordingUnit> second(new RecordingUnit(listeners, noiseClass));
    modul->addUnit(second.get());
    EXPECT_EQ(modul->findUnit(noiseClass), noises);
    EXPECT_EQ(second->getReceiverModul(), modul);

    EntityClass* plainClass = makeClass(u"Plain");
    auto* plainModul = new SenseReceiverModul(plainClass);
    auto* first = new SenseReceiverUnit(plainClass);
    auto* unnamed = new DefaultSenseReceiverUnit(plainClass);
    plainModul->registerModul(first);
    plainModul->registerModul(unnamed);
    plainClass->registerModul(plainModul);
    plainClass->compile();
    EXPECT_EQ(plainModul->getUnitCount(), 1);
    EXPECT_EQ(plainModul->findUnit(nullptr), first);
    EXPECT_EQ(unnamed->getReceiverModul(), plainModul);
    EXPECT_TRUE(plainModul->acceptsTriggerClass(nullptr, nullptr));
    EXPECT_FALSE(plainModul->acceptsTriggerClass(nullptr, noiseClass));

    // Without a module a unit collects nothing.
    qel_refptr<SenseReceiverUnit> loose(new SenseReceiverUnit(listeners));
    std::vector<QelGraph::TriggerConnection*> none;
    loose->getConnections(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(SenseReceiverTest, RepeatedBeginsAndUnknownEnds)
{
    entitytest::TestEntity* ear = inWorld(listeners, CVector3(0, 0, 0));
    entitytest::TestEntity* wolf = inWorld(wolves, CVector3(1, 0, 0));
    howl->activate(wolf);
    QelGraph::TriggerConnection* c = connectionOf(ear, howl->getTrigger(wolf));
    ASSERT_NE(c, nullptr);
    RecordingListener* listener = new RecordingListener();
    pack->addListener(ear, listener);
    pack->addListener(ear, listener);

    // The same begin again: one set entry and one record (the first, kept
    // as it was), the unit and the listener told again.
    wolfName.value = CQelString(u"Other");
    SenseReceiverClass* receiver = modul->getReceiver(ear);
    receiver->senseBegin(c);
    EXPECT_EQ(receiver->getSensed().size(), 1u);
    ASSERT_EQ(pack->getSensedEntities(ear).size(), 1u);
    EXPECT_EQ(pack->getSensedEntities(ear).begin()->second.name, CQelString(u"Akela"));
    EXPECT_EQ(listener->begins, 1) << "added twice, told once";

    // An end of a connection the receiver does not hold still reaches the
    // unit.
    receiver->senseEnd(c);
    EXPECT_TRUE(receiver->getSensed().empty());
    EXPECT_EQ(listener->ends, 1);
    receiver->senseEnd(c);
    EXPECT_EQ(listener->ends, 2);
    EXPECT_TRUE(pack->getSensedEntities(ear).empty());
}

TEST_F(SenseReceiverTest, CollectingConnectionsByUnit)
{
    entitytest::TestEntity* ear = inWorld(listeners, CVector3(0, 0, 0));
    entitytest::TestEntity* wolf = inWorld(wolves, CVector3(1, 0, 0));
    entitytest::TestEntity* bell = inWorld(bells, CVector3(0, 0, 1));
    entitytest::TestEntity* bell2 = inWorld(bells, CVector3(0, 0, 2));
    ring->activate(bell);
    howl->activate(wolf);
    ring->activate(bell2);

    std::vector<QelGraph::TriggerConnection*> ofNoise, ofPack, ofOther;
    noises->getConnections(ear, ofNoise);
    ASSERT_EQ(ofNoise.size(), 2u);
    EXPECT_EQ(ofNoise[0]->getTrigger(), ring->getTrigger(bell));
    EXPECT_EQ(ofNoise[1]->getTrigger(), ring->getTrigger(bell2));
    pack->getConnections(ear, ofPack);
    ASSERT_EQ(ofPack.size(), 1u);
    EXPECT_EQ(ofPack[0]->getTrigger(), howl->getTrigger(wolf));
    // A unit that shares a class with a mapped unit gets none of them.
    qel_refptr<RecordingUnit> second(new RecordingUnit(listeners, noiseClass));
    modul->addUnit(second.get());
    second->getConnections(ear, ofOther);
    EXPECT_TRUE(ofOther.empty());
    // Nothing for an entity out of the world.
    ofNoise.clear();
    noises->getConnections(wolf, ofNoise);
    EXPECT_TRUE(ofNoise.empty());
}

TEST_F(SenseReceiverTest, IteratingTheSensedEntities)
{
    entitytest::TestEntity* ear = inWorld(listeners, CVector3(0, 0, 0));
    SRU_Iterator empty;
    EXPECT_EQ(pack->beginIteration(ear, &empty), nullptr);
    EXPECT_TRUE(empty.atEnd());

    std::vector<entitytest::TestEntity*> pack3;
    for (int i = 0; i < 3; ++i) {
        pack3.push_back(inWorld(wolves, CVector3(static_cast<float>(i + 1), 0, 0)));
        howl->activate(pack3.back());
    }
    std::vector<Entity*> walked;
    qel_refptr<SRU_Iterator> it(new SRU_Iterator());
    for (const SensedEntity* r = pack->beginIteration(ear, it.get()); r; it->next(), r = it->get()) {
        walked.push_back(r->getEntity());
        // The record being read and the next one end meanwhile.
        if (walked.size() == 1) {
            howl->deactivate(pack3[0]);
            howl->deactivate(pack3[1]);
        }
    }
    EXPECT_EQ(walked, (std::vector<Entity*>{pack3[0], pack3[2]}));
    EXPECT_TRUE(it->atEnd());
    EXPECT_EQ(it->getEntity(), nullptr);
}

TEST_F(SenseReceiverTest, ConnectionsThatBeginDuringTheWalkAreMet)
{
    entitytest::TestEntity* ear = inWorld(listeners, CVector3(0, 0, 0));
    std::vector<entitytest::TestEntity*> pack4;
    for (int i = 0; i < 4; ++i)
        pack4.push_back(inWorld(wolves, CVector3(static_cast<float>(i + 1), 0, 0)));
    howl->activate(pack4[0]);
    howl->activate(pack4[1]);
    std::vector<Entity*> walked;
    SRU_Iterator it;
    for (const SensedEntity* r = pack->beginIteration(ear, &it); r; it.next(), r = it.get()) {
        walked.push_back(r->getEntity());
        // At the first record one begins behind the place; at the last the
        // record being read ends and another begins behind it.
        if (walked.size() == 1) {
            howl->activate(pack4[2]);
        } else if (walked.size() == 3) {
            howl->deactivate(pack4[2]);
            howl->activate(pack4[3]);
        }
    }
    EXPECT_EQ(walked, (std::vector<Entity*>{pack4[0], pack4[1], pack4[2], pack4[3]}));
    // A second walk over the unchanged map.
    walked.clear();
    for (const SensedEntity* r = pack->beginIteration(ear, &it); r; it.next(), r = it.get())
        walked.push_back(r->getEntity());
    EXPECT_EQ(walked, (std::vector<Entity*>{pack4[0], pack4[1], pack4[3]}));
}

TEST_F(SenseReceiverTest, AWalkOnMeetsWhatTheStepsMeet)
{
    entitytest::TestEntity* ear = inWorld(listeners, CVector3(0, 0, 0));
    std::vector<entitytest::TestEntity*> wolf;
    for (int i = 0; i < 5; ++i)
        wolf.push_back(inWorld(wolves, CVector3(static_cast<float>(i + 1), 0, 0)));
    // At the visit of the given number, what changes the map.
    const struct {
        const char* what;
        std::vector<int> before;
        int at;
        std::vector<int> end, begin;
        std::vector<int> met;
    } cases[] = {
        {"unchanged", {0, 1, 2}, 0, {}, {}, {0, 1, 2}},
        {"the record being read and the next end", {0, 1, 2}, 1, {0, 1}, {}, {0, 2}},
        {"one begins behind the place", {0, 1}, 1, {}, {2}, {0, 1, 2}},
        {"the last record ends and another begins", {0, 1, 2}, 3, {2}, {3}, {0, 1, 2, 3}},
        {"everything behind the place ends", {0, 1, 2, 3}, 2, {2, 3}, {}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i : c.before)
            howl->activate(wolf[static_cast<size_t>(i)]);
        std::vector<Entity*> met;
        SRU_Iterator it;
        ASSERT_NE(pack->beginIteration(ear, &it), nullptr);
        it.walkOn([&](const SensedEntity& record) {
            met.push_back(record.getEntity());
            if (static_cast<int>(met.size()) == c.at) {
                for (int i : c.end)
                    howl->deactivate(wolf[static_cast<size_t>(i)]);
                for (int i : c.begin)
                    howl->activate(wolf[static_cast<size_t>(i)]);
            }
        });
        std::vector<Entity*> expected;
        for (int i : c.met)
            expected.push_back(wolf[static_cast<size_t>(i)]);
        EXPECT_EQ(met, expected);
        EXPECT_TRUE(it.atEnd());
        for (entitytest::TestEntity* w : wolf)
            howl->deactivate(w);
    }
}

TEST_F(SenseReceiverTest, ASensedEntityThatGoesIsNullAtTheNextWalk)
{
    entitytest::TestEntity* ear = inWorld(listeners, CVector3(0, 0, 0));
    entitytest::TestEntity* first = inWorld(wolves, CVector3(1, 0, 0));
    entitytest::TestEntity* second = inWorld(wolves, CVector3(2, 0, 0));
    // A lasting trigger outlives its emitter, so its record stays sensed.
    qel_refptr<QelGraph::Trigger> lasting =
        server->getSenseManager()->emitTrigger(wolfClass, first, nullptr, 1.0f, CVector3(1, 0, 0), -1);
    howl->activate(second);
    const auto walk = [&] {
        std::vector<Entity*> seen;
        SRU_Iterator it;
        for (const SensedEntity* r = pack->beginIteration(ear, &it); r; it.next(), r = it.get())
            seen.push_back(r->getEntity());
        return seen;
    };
    ASSERT_EQ(walk(), (std::vector<Entity*>{first, second}));
    EXPECT_EQ(walk(), (std::vector<Entity*>{first, second})) << "the same when asked again";

    // The first emitter goes between two walks, then during a walk the
    // second one goes and a third begins behind the place.
    for (auto it = entities.begin(); it != entities.end(); ++it)
        if (it->get() == first) {
            entities.erase(it);
            break;
        }
    first->setEntityState(esNone); // the world's reference was the last
    ASSERT_EQ(lasting->getEntity(), nullptr);
    EXPECT_EQ(walk(), (std::vector<Entity*>{nullptr, second}));
    entitytest::TestEntity* third = inWorld(wolves, CVector3(3, 0, 0));
    std::vector<Entity*> seen;
    SRU_Iterator it;
    for (const SensedEntity* r = pack->beginIteration(ear, &it); r; it.next(), r = it.get()) {
        seen.push_back(r->getEntity());
        if (seen.size() == 1) {
            howl->deactivate(second);
            howl->activate(third);
        }
    }
    EXPECT_EQ(seen, (std::vector<Entity*>{nullptr, third}));
    // A record that names an entity from now on while the walks go on.
    howl->activate(second);
    EXPECT_EQ(walk(), (std::vector<Entity*>{nullptr, third, second}));
}

TEST_F(SenseReceiverTest, ListenersRemovedOrReleasedDuringANotice)
{
    entitytest::TestEntity* ear = inWorld(listeners, CVector3(0, 0, 0));
    entitytest::TestEntity* wolf = inWorld(wolves, CVector3(1, 0, 0));
    qel_refptr<RecordingListener> a(new RecordingListener());
    qel_refptr<RecordingListener> b(new RecordingListener());
    qel_refptr<RecordingListener> c(new RecordingListener());
    pack->addListener(ear, a.get());
    pack->addListener(ear, b.get());
    pack->addListener(ear, c.get());
    RecordingListener* bRaw = b.get();
    b = nullptr; // the unit holds the only reference
    // a removes itself and b; b is not told any more; c still is.
    a->onBegin = [&] {
        pack->removeListener(ear, a.get());
        pack->removeListener(ear, bRaw);
    };
    howl->activate(wolf);
    EXPECT_EQ(a->begins, 1);
    EXPECT_EQ(c->begins, 1);
    // c removes itself while it is told of the end.
    c->onEnd = [&] { pack->removeListener(ear, c.get()); };
    howl->deactivate(wolf);
    EXPECT_EQ(a->ends, 0);
    EXPECT_EQ(c->ends, 1);
    pack->removeListener(ear, c.get());
    pack->removeListener(ear, nullptr);
}

TEST_F(SenseReceiverTest, TheRecordGoesWithTheEntity)
{
    // The record holds the listener; the entity's block releases both.
    qel_refptr<RecordingListener> listener(new RecordingListener());
    {
        entitytest::TestEntity* ear = inWorld(listeners, CVector3(0, 0, 0));
        pack->addListener(ear, listener.get());
        EXPECT_EQ(listener->getRefCount(), 2);
        entities.clear();
        ear->setEntityState(esNone); // the world's reference was the last
    }
    EXPECT_EQ(listener->getRefCount(), 1);
}

TEST(SenseReceiverRegistration, ClassesAndDescriptions)
{
    struct Row {
        int code;
        const char* name;
        const char* category;
        const char* parent;
        std::vector<std::string> keys;
    };
    const Row rows[] = {
        {674843, "SenseReceiverModul", "AI", "EntityModulContainer", {}},
        {465045, "SenseReceiverUnit", "none", "EntityModulContainer", {}},
        {7456555, "DefaultSenseReceiverUnit", "childchecubunt", "SenseReceiverUnit", {"TriggerClass"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(SCode(row.code));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(toUtf8(creator->getClassName()), row.name);
        auto* desc = dynamic_cast<EntityModulDesc*>(gametest::describedClass(row.code));
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(toUtf8(desc->getCategory()), row.category);
        EXPECT_EQ(toUtf8(desc->getParent()), row.parent);
        EXPECT_EQ(gametest::describedKeys(row.code), row.keys);
    }
    EXPECT_EQ(gametest::describedDefault(7456555, "TriggerClass"), "");
    auto* modulDesc = dynamic_cast<EntityModulDesc*>(gametest::describedClass(674843));
    ASSERT_NE(modulDesc, nullptr);
    ASSERT_EQ(modulDesc->getAllowChildTypes().getCount(), 1);
    EXPECT_EQ(toUtf8(modulDesc->getAllowChildTypes().get(0)->getName()), "DefaultSenseReceiverUnit");
}

} // namespace
