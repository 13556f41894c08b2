/*
 * Fires a TriggerEmitter on one of two placed entities and checks the trigger that results: its
 * entity, position, strength, lifetime and data. The fixture joins the parts: emitTrigger goes
 * through the sense manager to a receiver at the origin, whose onBegin callback stores the trigger
 * in sensed, and the tests read it there. A test that emits again sets sensed to null first, so
 * that an earlier trigger cannot pass for the new one. Lifetimes are checked by advancing the
 * server with think.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "event/Event.h"
#include "event/EventRegistration.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "sense/TriggerEmitter.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"
#include "support/SenseFixture.h"

using namespace QelGame;

namespace {

// The entity is public so that a test can change the answer, even to null, after the source has
// been connected.
class EntityValue : public IValue<Entity*> {
public:
    explicit EntityValue(Entity* e) : entity(e) {}
    Entity* getValue(Entity*) override { return entity; }
    Entity* entity;
};

class FloatValue : public IValue<float> {
public:
    explicit FloatValue(float v) : value(v) {}
    float getValue(Entity*) override { return value; }
    float value;
};

// An emitter that attaches a marker object and remembers where it was asked.
class MarkingEmitter : public TriggerEmitter {
public:
    using TriggerEmitter::TriggerEmitter;
    qel_refptr<ReferenceQelOB> getTriggerData(Entity*, const CVector3& position) override
    {
        askedAt = position;
        return marker;
    }
    qel_refptr<ReferenceQelOB> marker{new ReferenceQelOB()};
    CVector3 askedAt;
};

// An emitter on a class, two placed entities and a receiver at the origin
// that records which triggers it senses.
struct TriggerEmitterTest : ::testing::Test, entitytest::ServerFixture {
    TriggerEmitterTest()
    {
        cls = makeClass(u"Quake");
        emitter = new MarkingEmitter(cls);
        cls->registerModul(emitter);
        cls->compile();
        source = place(CVector3(1, 0, 0));
        other = place(CVector3(2, 0, 0));
        QelGraph::SenseManager* senses = server->getSenseManager();
        noise = senses->createTriggerClass(nullptr);
        emitter->setTriggerClass(noise);
        receiver = std::make_unique<sensetest::RecordingReceiver>(0, CVector3(0, 0, 0));
        senses->addSenseReceiver(receiver.get());
        // The callback overwrites sensed on every begin, so a test sees the latest trigger only.
        receiver->onBegin = [this](QelGraph::TriggerConnection* c) { sensed = c->getTrigger(); };
    }
    // Drops the receiver before any other member. Left to reverse declaration order, nets and
    // sensed would be released while the receiver still existed.
    ~TriggerEmitterTest() override { receiver.reset(); }
    entitytest::TestEntity* place(const CVector3& at)
    {
        entitytest::TestEntity* e = makeEntity(cls);
        // The vector holds the counted reference and the entity gets the bare pointer. Growth of
        // the vector moves the references and not the objects, so the net of an entity placed
        // earlier stays valid.
        nets.emplace_back(new entitytest::RecordingNetEntity(at));
        e->net = nets.back().get();
        return e;
    }

    EntityClass* cls;
    MarkingEmitter* emitter;
    entitytest::TestEntity* source;
    entitytest::TestEntity* other;
    QelGraph::TriggerClass* noise;
    std::unique_ptr<sensetest::RecordingReceiver> receiver;
    // A counted reference, so that isRemoved can still be asked after the trigger's lifetime has
    // run out.
    qel_refptr<QelGraph::Trigger> sensed;
    std::vector<qel_refptr<entitytest::RecordingNetEntity>> nets;
};

TEST_F(TriggerEmitterTest, WithoutSourcesOneSecondAtTheEmitter)
{
    emitter->emitTrigger(source);
    ASSERT_NE(sensed, nullptr);
    EXPECT_EQ(sensed->getEntity(), source);
    EXPECT_EQ(sensed->getTriggerClass(), noise);
    EXPECT_FLOAT_EQ(sensed->getStrength(), 1.0f);
    EXPECT_FLOAT_EQ(sensed->getPosition().x, 1.0f);
    EXPECT_EQ(sensed->getData(), emitter->marker.get());
    EXPECT_EQ(server->getSenseManager()->getTriggerCount(), 1);

    // The steps bracket the lifetime: 0.9 s is still inside it, and 0.9 + 0.2 = 1.1 s is past it.
    server->think(0.9);
    EXPECT_FALSE(sensed->isRemoved());
    server->think(0.2);
    EXPECT_TRUE(sensed->isRemoved()) << "the lifetime of 1 s has passed";
    EXPECT_EQ(receiver->ends, 1);
}

TEST_F(TriggerEmitterTest, OriginSourcePlacesButDoesNotName)
{
    EXPECT_EQ(emitter->getOrigin(source), nullptr) << "no fall back on the emitting entity";
    EntityValue origin(other);
    emitter->setOriginSource(&origin);
    EXPECT_EQ(emitter->getOrigin(source), other);
    emitter->emitTrigger(source);
    ASSERT_NE(sensed, nullptr);
    // The source stands at x = 1 and the other entity at x = 2, so 2 here proves that the origin
    // gave the position, while getEntity still names the source.
    EXPECT_FLOAT_EQ(sensed->getPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(emitter->askedAt.x, 2.0f);
    EXPECT_EQ(sensed->getEntity(), source);

    // An origin source that yields none falls back on the emitter.
    origin.entity = nullptr;
    sensed = nullptr;
    // The origin source is still connected but now gives null, which is a different case from the
    // first getOrigin call, where none was connected.
    emitter->emitTrigger(source);
    ASSERT_NE(sensed, nullptr);
    EXPECT_FLOAT_EQ(sensed->getPosition().x, 1.0f);
}

TEST_F(TriggerEmitterTest, StrengthAndLifetimeSources)
{
    FloatValue strength(3.0f), lifetime(0.0f);
    emitter->setStrengthSource(&strength);
    emitter->setLifetimeSource(&lifetime);
    emitter->emitTrigger(source);
    ASSERT_NE(sensed, nullptr);
    EXPECT_FLOAT_EQ(sensed->getStrength(), 3.0f);
    // Thirty seconds is far beyond the default of one second, so a 0 that was replaced by the
    // default would show here.
    server->think(30.0);
    EXPECT_FALSE(sensed->isRemoved()) << "a lifetime of 0 is never removed by time";
    EXPECT_EQ(receiver->ends, 0);
}

TEST_F(TriggerEmitterTest, StrengthsAndLifetimesThatAreNoNumbersCountAsOne)
{
    for (const float broken : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(broken);
        // These sources live for one pass, so each pass has to connect its own pair before it
        // emits.
        FloatValue strength(broken), lifetime(broken);
        emitter->setStrengthSource(&strength);
        emitter->setLifetimeSource(&lifetime);
        sensed = nullptr;
        emitter->emitTrigger(source);
        ASSERT_NE(sensed, nullptr);
        EXPECT_FLOAT_EQ(sensed->getStrength(), 1.0f);
        server->think(0.9);
        EXPECT_FALSE(sensed->isRemoved());
        server->think(0.2);
        EXPECT_TRUE(sensed->isRemoved()) << "removed after the default lifetime";
    }
}

TEST_F(TriggerEmitterTest, TheEmitEventAndTheFrameworkEvent)
{
    std::unique_ptr<Event> event(EventRegistry::getInstance()->createEventByName("Event_TriggerEmitter_emitTrigger"));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getEventID(), 2015);
    EXPECT_TRUE(event->GetTypeCode() == eventClassCode(2015));
    qel_refptr<entitytest::CountingModul> plain(new entitytest::CountingModul(cls));
    // Both calls pass the same entity, so the module alone decides the answer.
    EXPECT_FALSE(event->isDirectCaller(source, plain.get()));
    EXPECT_TRUE(event->isDirectCaller(source, emitter));
    // Of the two entities passed, the trigger names the second, the source.
    event->sendToModul(other, source, emitter);
    ASSERT_NE(sensed, nullptr);
    EXPECT_EQ(sensed->getEntity(), source);

    sensed = nullptr;
    // All three calls return 0, so only sensed tells whether a trigger went out: 999 sends none,
    // 1000 from the emitter module sends none, and 1000 from an entity sends one in that entity's
    // name.
    EXPECT_EQ(emitter->receiveEvent(source, 999, 0, nullptr, nullptr), 0);
    EXPECT_EQ(sensed, nullptr);
    EXPECT_EQ(emitter->receiveEvent(emitter, 1000, 0, nullptr, nullptr), 0) << "a sender that is no entity";
    EXPECT_EQ(sensed, nullptr);
    EXPECT_EQ(emitter->receiveEvent(other, 1000, 0, nullptr, nullptr), 0);
    ASSERT_NE(sensed, nullptr);
    EXPECT_EQ(sensed->getEntity(), other);
}

} // namespace
