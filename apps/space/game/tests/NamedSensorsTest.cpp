/*
 * Shows that three named sensor classes behave just like the classes they build on. The helper run
 * puts two counting children under a sensor, takes it through one fixed life and returns what
 * happened as a Trace. Traces of the named sensors are then compared as a whole with those of
 * their bases, and casts show that the types still differ.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "sense/EntitySensor.h"
#include "sense/NamedSensors.h"
#include "support/EntityFixture.h"
#include "support/GameFixture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

using MakeSensor = std::function<EntityModulContainer*(EntityClass*)>;

// What the children of a sensor saw through one life: compile, create, think
// in and out of the world, a recursive and a plain event, precache, destroy.
struct Trace {
    // Asked before and after the class is compiled, so a trace also shows whether compiling
    // changes the answer.
    bool needThinkBefore, needThink, needEvents;
    // The creates, destroys and precaches are taken from the idle child, which shows whether these
    // calls reach a child that does not think.
    int thinks, idleThinks, creates, destroys, precaches;
    // Which child an event reached: 0 the thinker, 1 the idle one, -1 none.
    int recursiveHit, plainHit;
    std::string className;
    bool nullCode;

    // The default comparison takes in each field, so a field added later is compared without
    // further work here.
    bool operator==(const Trace&) const = default;
};

Trace run(const MakeSensor& make)
{
    // Each run has its own fixture, so no count carries over to the next sensor. The Trace keeps
    // numbers and text but no pointers, and can outlive it.
    gametest::GameFixture f;
    EntityClass* cls = f.makeClass(u"Sensing");
    EntityModulContainer* sensor = make(cls);
    auto* thinker = new CountingModul(cls, true, true);
    auto* idle = new CountingModul(cls);
    // The sensor joins the class and the children join the sensor before the class is compiled.
    cls->registerModul(sensor);
    sensor->registerModul(thinker);
    sensor->registerModul(idle);
    Trace t{};
    t.needThinkBefore = sensor->needThink();
    cls->compile();
    t.needThink = sensor->needThink();
    t.needEvents = sensor->needEvents();

    TestEntity* e = f.makeEntity(cls);
    sensor->create(e);
    sensor->think(e, 0.1); // not in the world yet
    e->setEntityState(esWorld);
    // The one think that counts: the earlier call, made outside the world, must not reach the
    // child, so 1 is expected in total.
    sensor->think(e, 0.1);
    qel_refptr<RecursiveHit> recursive(new RecursiveHit());
    sensor->receiveEvent(e, nullptr, recursive.get());
    qel_refptr<HitEvent> plain(new HitEvent());
    sensor->receiveEvent(e, nullptr, plain.get());
    // Called on the class and not on the sensor, so the count depends on the call being passed
    // down to the children.
    cls->precache();
    sensor->destroy(e);

    t.thinks = thinker->thinks;
    t.idleThinks = idle->thinks;
    t.creates = idle->creates;
    t.destroys = idle->destroys;
    t.precaches = idle->precaches;
    // Turns the module noted by the event into a number, since addresses differ from run to run
    // and could not be compared. Null gives -1.
    auto childOf = [&](EntityModul* m) { return m == thinker ? 0 : m == idle ? 1 : -1; };
    t.recursiveHit = childOf(recursive->lastModul);
    t.plainHit = childOf(plain->lastModul);
    t.className = sensor->getClassName() == CQelString(u"EntityModul") ? "EntityModul" : "other";
    t.nullCode = sensor->GetTypeCode().isNull();
    return t;
}

TEST(NamedSensors, EachBehavesAsItsBaseWithTheSameChildren)
{
    const Trace entitySensor = run([](EntityClass* c) { return new EntitySensor(c); });
    const Trace sensorModul = run([](EntityClass* c) { return new SensorModul(c); });
    // Fixes some of the base's own values first; without this, two traces in which nothing
    // happened would also count as equal.
    EXPECT_EQ(entitySensor.thinks, 1);
    EXPECT_EQ(entitySensor.recursiveHit, 0);
    EXPECT_EQ(entitySensor.plainHit, -1);

    struct Case {
        const char* name;
        MakeSensor make;
        const Trace& base;
    };
    const Case cases[] = {
        {"LineSensor", [](EntityClass* c) { return new LineSensor(c); }, entitySensor},
        {"LightSensor", [](EntityClass* c) { return new LightSensor(c); }, entitySensor},
        {"LifeTimeSensor", [](EntityClass* c) { return new LifeTimeSensor(c); }, sensorModul},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(run(c.make) == c.base);
    }
    // Told apart by their type only.
    gametest::GameFixture f;
    qel_refptr<EntityModul> line(new LineSensor(f.makeClass(u"A")));
    qel_refptr<EntityModul> life(new LifeTimeSensor(f.makeClass(u"B")));
    EXPECT_NE(dynamic_cast<EntitySensor*>(line.get()), nullptr);
    EXPECT_EQ(dynamic_cast<LightSensor*>(line.get()), nullptr);
    EXPECT_NE(dynamic_cast<SensorModul*>(life.get()), nullptr);
    // A LifeTimeSensor is a SensorModul but no EntitySensor, which is why its case above has the
    // other base trace.
    EXPECT_EQ(dynamic_cast<EntitySensor*>(life.get()), nullptr);
}

} // namespace
