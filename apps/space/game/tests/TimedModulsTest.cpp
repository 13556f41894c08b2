// The timer (countdown, think requests, saving, death, chains of firings)
// and the inhibitor on the game's server, and the timer's and the
// explosion's event classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "event/EventRegistration.h"
#include "event/EventSource.h"
#include "io/XmlDocument.h"
#include "modul/EntityModulContainer.h"
#include "property/EntityInstanceProperty.h"
#include "rules/FirstPersonGameRules.h"
#include "server/Server.h"
#include "store/Accessors.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"
#include "voxeltool/InhibitorModul.h"
#include "voxeltool/TimerEvents.h"
#include "voxeltool/TimerModul.h"
#include "voxeltool/VoxelExplosionEvents.h"
#include "voxeltool/VoxelExplosionModul.h"
#include "voxeltool/VoxelMeshEvents.h"

using namespace QelGame;

namespace {

// Detonators: entities of a class with the timer "timermodul", whose firings
// the log records with the think requests the entity held then.
struct TimerTest : ::testing::Test, gametest::ServerWorld {
    // The `timer` pointer is filled in by the registration callback, so the class has to be
    // registered before a test spawns or starts anything. The log is attached in the same callback
    // because the event source belongs to the timer made there. That source is per class, so one
    // watch catches the firings of every detonator, including one loaded from a document later.
    TimerTest()
    {
        registerClass(u"Detonator", u"", nullptr, nullptr, [&](GameEntity* cls) {
            timer = new TimerModul(cls);
            timer->setName(u"timermodul");
            cls->registerModul(timer);
            log.watch(timer->getEventSource(), timer, "fire");
        });
        // Reads `log.firings.back()`, which relies on the log storing a firing before it calls
        // `onFire`. Entry i of `thinkAtFiring` matches firing i only until a test clears
        // `log.firings`, since this vector is not cleared with it.
        log.onFire = [&](const std::string&) {
            thinkAtFiring.push_back(static_cast<Entity*>(log.firings.back().entity)->getThinkCount());
        };
        // A fixed seed gives the same random numbers on each run, so the random delay after a
        // death cannot make a test pass once and fail the next time.
        qelSrand(77);
    }
    // The world and the test hold it.
    EntityInstance* detonator()
    {
        // The raw pointer handed out stays valid only while one of the two holds the entity. A
        // test that takes it out of the world and clears `held` must not touch it afterwards.
        held.emplace_back(spawn(u"Detonator", CVector3(0, 0, 0)));
        return held.back().get();
    }
    // Ticks of the server until the first firing; -1 when none in `most`.
    int ticksToFire(double seconds, int most)
    {
        // Compares with the count at entry, so firings already in the log are not taken for new
        // ones. The answer counts from 1, and the remaining ticks are not run once a firing is
        // seen.
        const size_t before = log.firings.size();
        for (int tick = 1; tick <= most; ++tick) {
            server->think(seconds);
            if (log.firings.size() > before)
                return tick;
        }
        return -1;
    }

    TimerModul* timer = nullptr;
    gametest::FiringLog log;
    std::vector<int> thinkAtFiring;
    std::vector<qel_refptr<EntityInstance>> held;
};

TEST_F(TimerTest, ItFiresInTheTickTheTimeRunsOutAfterDroppingItsThinkRequest)
{
    EntityInstance* e = detonator();
    const int idle = e->getThinkCount();
    EXPECT_FALSE(timer->isRunning(e));
    // -1 is what a stopped timer reports. Zero or more therefore means started, which the death
    // tests build on.
    EXPECT_EQ(timer->getTriggerTime(e), -1.0);

    timer->triggerIn(e, 5);
    EXPECT_TRUE(timer->isRunning(e));
    EXPECT_EQ(e->getThinkCount(), idle + 1);
    // With 5 seconds and ticks of 1 the rest goes 4, 3, 2, 1, 0, and the tick that reaches 0
    // fires, not the one after it. These numbers are exact in binary, so rounding cannot shift the
    // result by a tick.
    EXPECT_EQ(ticksToFire(1.0, 10), 5);
    ASSERT_EQ(log.firings.size(), 1u);
    EXPECT_EQ(log.firings[0].entity, e);
    EXPECT_EQ(log.firings[0].p1, nullptr);
    EXPECT_EQ(thinkAtFiring[0], idle) << "the request goes before the event";
    EXPECT_FALSE(timer->isRunning(e));
    EXPECT_EQ(ticksToFire(1.0, 3), -1) << "it fires once";

    // A restart with 2 seconds left goes back to the full time, without a
    // second think request.
    timer->triggerIn(e, 5);
    // Three of the 5 seconds pass here. Without the restart the timer would fire 2 ticks later,
    // and the 5 expected below tells the two cases apart.
    server->think(3.0);
    timer->triggerIn(e, 5);
    EXPECT_EQ(e->getThinkCount(), idle + 1);
    EXPECT_EQ(ticksToFire(1.0, 10), 5);
}

TEST_F(TimerTest, NoTimeLeftFiresAtOnceAndLeavingTheWorldStopsItSilently)
{
    EntityInstance* e = detonator();
    const int idle = e->getThinkCount();
    // Zero, a negative time and NaN must all end the same way. NaN needs its own round because
    // every ordered comparison with it is false, so a plain test for "at most 0" would let it
    // through.
    for (double stop : {0.0, -1.0, double(NAN)}) {
        SCOPED_TRACE(stop);
        log.firings.clear();
        // The timer is started first so that a think request exists. The immediate firing then has
        // to give it back, or the count below would stay one above `idle`.
        timer->triggerIn(e, 5);
        timer->triggerIn(e, stop);
        EXPECT_EQ(log.firings.size(), 1u);
        EXPECT_FALSE(timer->isRunning(e));
        EXPECT_EQ(e->getThinkCount(), idle);
    }

    log.firings.clear();
    timer->triggerIn(e, 2);
    e->setEntityState(esNone);
    EXPECT_EQ(e->getThinkCount(), idle);
    // Four ticks are twice the 2 seconds that were set, so a timer still counting would show up
    // here.
    EXPECT_EQ(ticksToFire(1.0, 4), -1);
    // Back in the world it stays stopped.
    e->setEntityState(esWorld);
    EXPECT_FALSE(timer->isRunning(e));
    EXPECT_EQ(ticksToFire(1.0, 4), -1);

    // Setting the time directly does no think bookkeeping.
    timer->setTriggerTimeValue(e, 4);
    // Whether the timer runs is read from the stored time alone, so it counts as running although
    // no think request was added. Code that needs the request as well has to go through
    // `triggerIn`.
    EXPECT_TRUE(timer->isRunning(e));
    EXPECT_EQ(e->getThinkCount(), idle);
}

TEST_F(TimerTest, ASavedTimerRunsOnAfterLoading)
{
    EntityInstance* e = detonator();
    timer->triggerIn(e, 5);
    // Two of the 5 seconds are used up before saving, so the record must carry the remaining 3 and
    // not the full time.
    server->think(2.0);
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    server->writeEntity(*document->getRoot(), e);
    // The saved entity goes before its record comes back.
    e->setEntityState(esNone);
    // With the world left and this reference dropped, the test no longer holds the old entity. `e`
    // is not used from here on.
    held.clear();

    EntityInstance* loaded = server->readEntity(*document->getRoot(), nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(timer->isRunning(loaded));
    // The stored time alone would not be enough: loading has to leave the entity with a think
    // request too. Only "more than 0" is asked, not an exact number.
    EXPECT_GT(loaded->getThinkCount(), 0);
    EXPECT_DOUBLE_EQ(timer->getTriggerTime(loaded), 3.0);
    EXPECT_EQ(ticksToFire(1.0, 10), 3);
    // A single entry, belonging to the loaded entity, also shows that the old one never fired.
    ASSERT_EQ(log.firings.size(), 1u);
    EXPECT_EQ(log.firings[0].entity, loaded);
}

TEST_F(TimerTest, DeathStartsItWithinATenthOfASecondWhenTheSourceSaysSo)
{
    EntityInstance* e = detonator();
    // Without a source, with a false one and for other notifications
    // nothing starts.
    e->getEntityClass()->notifyAll(e, 0, nullptr);
    // Code 0 is the notification that counts as death here, and code 1 stands for any other. The
    // timer keeps only the address of a source, so these locals must stay alive as long as it is
    // set.
    gametest::FixedValue<bool> no(false), yes(true);
    timer->setStartOnDeathSource(&no);
    e->getEntityClass()->notifyAll(e, 0, nullptr);
    timer->setStartOnDeathSource(&yes);
    e->getEntityClass()->notifyAll(e, 1, nullptr);
    EXPECT_FALSE(timer->isRunning(e));

    // Twenty deaths sample the random delay many times. Each round ends with the timer stopped, so
    // the next one starts afresh.
    for (int death = 0; death < 20; ++death) {
        log.firings.clear();
        e->getEntityClass()->notifyAll(e, 0, nullptr);
        const double left = timer->getTriggerTime(e);
        EXPECT_GE(left, 0.0);
        EXPECT_LE(left, 0.1);
        // The tick is as long as the longest delay allowed, 0.1, so a running timer must fire
        // within this one tick. If it is no longer running, its one firing must already be in the
        // log, and the count below covers both cases.
        if (timer->isRunning(e)) {
            EXPECT_EQ(ticksToFire(0.1, 1), 1);
        }
        EXPECT_EQ(log.firings.size(), 1u);
    }

    // The per-entity value is written only into a per-entity property.
    timer->setStartOnDeathValue(e, false);
    // The source is still the fixed `yes`, which is no per-entity property, so writing false was
    // ignored and the answer stays true.
    EXPECT_TRUE(timer->getStartOnDeath(e));
    // The locals `no` and `yes` end before the fixture's world does, so the timer must let go of
    // them first.
    timer->setStartOnDeathSource(nullptr);
}

// A timer whose output starts the same timer with no time left: each start
// inside a firing waits for the next tick, so every tick fires once and the
// stack stays flat.
TEST_F(TimerTest, AStartWithoutTimeInsideAFiringWaitsForTheNextTick)
{
    EntityInstance* e = detonator();
    // Connects the timer's output to its own input. No parameter source is set on the creator, so
    // each event it makes carries a time of 0.
    timer->getEventSource()->addEventToModul(timer, new Event_TimerModul_triggerInCreator(), 0, 0);
    timer->triggerIn(e, 0);
    // The first start comes from outside a firing and fires at once. The start it causes comes
    // from inside that firing and is put off, which is why the timer still runs on the next line.
    EXPECT_EQ(log.firings.size(), 1u);
    EXPECT_TRUE(timer->isRunning(e));
    EXPECT_EQ(TimerModul::firingDepth(), 0);
    // Counting begins at 2 because the first firing needed no tick. After the think of round n the
    // log holds n firings, up to 5, and even a step of 0.05 is enough for a waiting start.
    for (int tick = 2; tick <= 5; ++tick) {
        server->think(0.05);
        EXPECT_EQ(log.firings.size(), size_t(tick));
    }
}

// Detonators in a row, 2 apart, each with 10 health: a timer whose output
// explodes the detonator (damage 100 within 5, so the next two die) and
// takes it out of the world, and a
// death that starts the timer with no time left. Every start comes inside
// another detonator's firing and waits for the next tick: the chain runs one
// link a tick and no firing happens inside another.
TEST(TimerModul, AChainOfDetonatorsEndsWithoutNestedFirings)
{
    gametest::ServerWorld world;
    TimerModul* timer = nullptr;
    // With a reach of 5 and a spacing of 2, the neighbours at distances 2 and 4 are hit and the
    // one at 6 is not. Damage of 100 is far more than the 10 health each has.
    gametest::FixedValue<float> noBlast(0.0f), damage(100.0f), reach(5.0f);
    gametest::FixedValue<bool> remove(true);
    world.registerClass(u"Detonator", u"", world.server->getClassGroup(Server::groupDamageAble), nullptr,
                        [&](GameEntity* cls) {
                            auto* rules = new FirstPersonGameRules(cls);
                            rules->setHurtAble(true);
                            rules->setStartHealth(10.0f);
                            cls->setGameRules(rules);
                            timer = new TimerModul(cls);
                            cls->registerModul(timer);
                            auto* explosion = new VoxelExplosionModul(cls);
                            cls->registerModul(explosion);
                            explosion->setRadiusSource(&noBlast);
                            explosion->setDamageSource(&damage);
                            explosion->setDamageRadiusSource(&reach);
                            explosion->setRemoveEntitySource(&remove);
                            // First half of the loop: the timer's firing sets off the explosion on
                            // the same entity.
                            timer->getEventSource()->addEventToModul(
                                explosion, new Event_VoxelExplosionModul_explosionCreator(), 0, 0);
                            // Second half: a death starts the victim's own timer. The creator has
                            // no time source, so the time is 0, and this start happens while the
                            // killer's timer is still firing.
                            rules->getDieEventSource()->addEventToModul(timer, new Event_TimerModul_triggerInCreator(),
                                                                        0, 0);
                        });
    std::vector<qel_refptr<EntityInstance>> row;
    // With world objects: the blast is centred on each.
    for (int i = 0; i < 8; ++i) {
        const CVector3 place(float(2 * i), 0, 0);
        row.emplace_back(world.spawn(u"Detonator", place));
        row.back()->setEntity(new entitytest::RecordingNetEntity(place));
    }
    gametest::FiringLog log;
    std::vector<int> depths;
    log.watch(timer->getEventSource(), timer, "fire");
    // The depth is taken during the firing, so 1 means the firing itself and nothing around it. A
    // start that fired at once inside another's output would record 2 or more.
    log.onFire = [&](const std::string&) { depths.push_back(TimerModul::firingDepth()); };

    // Called outside any firing, so the first detonator goes off here, before the first tick.
    timer->triggerIn(row[0].get(), 0);
    // Even at one detonator a tick the other seven need only 7 ticks, so 10 leave room for a wrong
    // second firing to appear.
    for (int tick = 0; tick < 10; ++tick)
        world.server->think(0.1);
    // The total alone could hide one detonator firing twice and another not at all, so the loop
    // below also counts per entity.
    ASSERT_EQ(log.firings.size(), row.size()) << "each detonator goes off once";
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(std::count_if(log.firings.begin(), log.firings.end(),
                                [&](const gametest::Firing& f) { return f.entity == row[i].get(); }),
                  1)
            << i;
    EXPECT_EQ(depths, std::vector<int>(row.size(), 1));
}

TEST(TimerModul, TheStartOnDeathValueReachesAPerEntityProperty)
{
    gametest::ServerWorld world;
    TimerModul* timer = nullptr;
    EntityInstanceBoolProperty* flag = nullptr;
    world.registerClass(u"Detonator", u"", nullptr, nullptr, [&](GameEntity* cls) {
        flag = new EntityInstanceBoolProperty(cls);
        flag->setName(u"armed");
        cls->registerModul(flag);
        timer = new TimerModul(cls);
        cls->registerModul(timer);
        // The property itself serves as the timer's source. That makes the per-entity write below
        // possible, unlike the fixed source in the death test above.
        timer->setStartOnDeathSource(flag);
    });
    EntityInstance* e = world.spawn(u"Detonator", CVector3(0, 0, 0));
    EXPECT_FALSE(timer->getStartOnDeath(e));
    timer->setStartOnDeathValue(e, true);
    EXPECT_TRUE(timer->getStartOnDeath(e));
    e->getEntityClass()->notifyAll(e, 0, nullptr);
    // A stopped timer would report -1, so any value from 0 up proves the start, whatever random
    // delay was drawn.
    EXPECT_GE(timer->getTriggerTime(e), 0.0) << "started";
}

// ---- the inhibitor

TEST(InhibitorModul, TheEntityIsFiledWithItsRadiusWhileInTheWorld)
{
    // Declared before the world so that it is destroyed after it: the inhibitor still has this
    // source set when the test ends.
    gametest::ValueByEntity<float> radius(24.0f);
    gametest::ServerWorld world;
    InhibitorModul* inhibitor = nullptr;
    world.registerClass(u"Campfire", u"", nullptr, nullptr, [&](GameEntity* cls) {
        inhibitor = new InhibitorModul(cls);
        cls->registerModul(inhibitor);
    });
    // No source is set yet and no entity is given, so 24 is the module's own default.
    EXPECT_FLOAT_EQ(inhibitor->getRadius(nullptr), 24.0f);

    EntityInstance* fire = world.spawn(u"Campfire", CVector3(0, 100, 0));
    EXPECT_EQ(world.server->getInhibitorCount(), 1);
    // The distance runs to the edge of the radius, not to the centre: 100 - 24 = 76.
    EXPECT_FLOAT_EQ(world.server->getInhibitorDistance(CVector3(0, 0, 0)), 76.0f);
    inhibitor->setRadiusSource(&radius);
    // The entity was filed before this value existed, yet the next query gives 100 - 90 = 10, so
    // the radius is read when asked and not kept from the spawn.
    radius.values[fire] = 90.0f;
    EXPECT_FLOAT_EQ(world.server->getInhibitorDistance(CVector3(0, 0, 0)), 10.0f) << "its own radius";
    // This point is 80 from the centre and inside the radius of 90. The difference would be -10,
    // and the answer stops at 0.
    EXPECT_FLOAT_EQ(world.server->getInhibitorDistance(CVector3(0, 20, 0)), 0.0f);

    fire->setEntityState(esNone);
    EXPECT_EQ(world.server->getInhibitorCount(), 0);
    // With no inhibitor filed the answer is the very large 1e10 and not 0, which would mean
    // standing inside one.
    EXPECT_FLOAT_EQ(world.server->getInhibitorDistance(CVector3(0, 0, 0)), 1e10f);
}

// ---- event classes

std::vector<uint8_t> codeBytes(const SCode& code)
{
    // The buffer has to hold all 16 bytes that the vector then copies.
    uint8_t bytes[16];
    code.toBytes(bytes);
    return std::vector<uint8_t>(bytes, bytes + 16);
}

TEST(TimedModulEvents, TheyAreRegisteredUnderTheirIdsAndCallOnlyTheirModule)
{
    struct Row {
        int id;
        const char* name;
        uint8_t low, high;
    };
    // `low` and `high` are the two bytes of the id, low byte first: 12430 is 0x308E, which gives
    // 0x8E and 0x30.
    const Row rows[] = {{12430, "Event_VoxelExplosionModul_explosion", 0x8E, 0x30},
                        {12431, "Event_TimerModul_triggerIn", 0x8F, 0x30},
                        {13205, "Event_VoxelMeshModul_updateElectronic_Switch", 0x95, 0x33}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gametest::expectRegisteredEvent(row.id, row.name);
        EXPECT_EQ(codeBytes(eventClassCode(row.id)),
                  (std::vector<uint8_t>{row.low, row.high, 0, 0, 0x00, 0x10, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}));
    }

    // Modules without a class and a null entity are enough, since the question asked below depends
    // only on the module passed in.
    qel_refptr<TimerModul> timer(new TimerModul(nullptr));
    qel_refptr<VoxelExplosionModul> explosion(new VoxelExplosionModul(nullptr));
    // A container holding a target as its child is no target itself.
    qel_refptr<EntityModulContainer> container(new EntityModulContainer(nullptr));
    container->registerModul(new TimerModul(nullptr));
    container->registerModul(new VoxelExplosionModul(nullptr));
    Event_TimerModul_triggerIn trigger;
    Event_VoxelExplosionModul_explosion blast;
    EXPECT_TRUE(trigger.isDirectCaller(nullptr, timer.get()));
    EXPECT_FALSE(trigger.isDirectCaller(nullptr, explosion.get()));
    EXPECT_FALSE(trigger.isDirectCaller(nullptr, container.get()));
    EXPECT_TRUE(blast.isDirectCaller(nullptr, explosion.get()));
    EXPECT_FALSE(blast.isDirectCaller(nullptr, timer.get()));
    EXPECT_FALSE(blast.isDirectCaller(nullptr, container.get()));

    Event_VoxelExplosionModul_explosionCreator blastCreator;
    EXPECT_EQ(blastCreator.getParamCount(), 0);
    // Index 0 is already past the end for a creator without parameters, and it answers an empty
    // name and type 0 instead of failing.
    EXPECT_EQ(toUtf8(blastCreator.getParamName(0)), "");
    EXPECT_EQ(blastCreator.getParamType(0), 0);
}

TEST(TimedModulEvents, TheTimerEventCarriesItsTimeThroughArchiveAndCreator)
{
    qel_refptr<CXMLDocument> doc(new CXMLDocument());
    Event_TimerModul_triggerIn event;
    event.time = 2.5f;
    CXNode* written = doc->getRoot()->addNode(u"written");
    event.xwrite(written, nullptr);
    // The fallback of -1 differs from the value written, so a missing property could not pass for
    // it.
    EXPECT_FLOAT_EQ(written->getPropFloat(u"time", -1), 2.5f);
    Event_TimerModul_triggerIn back;
    back.xread(written, nullptr);
    EXPECT_FLOAT_EQ(back.time, 2.5f);
    // `back` still holds 2.5 from the read before, so the 0 shows that a read overwrites the time
    // even when the node lacks it.
    back.xread(doc->getRoot()->addNode(u"empty"), nullptr);
    EXPECT_FLOAT_EQ(back.time, 0.0f) << "a missing time reads 0";

    Event_TimerModul_triggerInCreator creator;
    ASSERT_EQ(creator.getParamCount(), 1);
    EXPECT_EQ(toUtf8(creator.getParamName(0)), "time");
    EXPECT_EQ(creator.getParamType(0), 1);
    EXPECT_EQ(toUtf8(creator.getParamName(1)), "");
    EXPECT_EQ(creator.getParamType(1), 0);
    // The caller owns the event that `createEvent` returns. With no source set and no entity
    // given, its time stays 0.
    std::unique_ptr<Event> unbound(creator.createEvent(nullptr));
    EXPECT_FLOAT_EQ(static_cast<Event_TimerModul_triggerIn*>(unbound.get())->time, 0.0f);

    gametest::ServerWorld world;
    world.registerClass(u"Crate");
    EntityInstance* a = world.spawn(u"Crate", CVector3(0, 0, 0));
    EntityInstance* b = world.spawn(u"Crate", CVector3(0, 0, 0));
    // `a` has no entry and gets the default of 1, while `b` gets 7.5, so the two events show which
    // entity the source was asked for.
    gametest::ValueByEntity<float> time(1.0f);
    time.values[b] = 7.5f;
    qel_refptr<CUniversalIVarSourceAccessTemplate<float>> access(new CUniversalIVarSourceAccessTemplate<float>(&time));
    creator.setParamSource(0, access.get());
    gametest::ValueByEntity<float> stray(99.0f);
    qel_refptr<CUniversalIVarSourceAccessTemplate<float>> strayAccess(
        new CUniversalIVarSourceAccessTemplate<float>(&stray));
    // Index 1 is beyond the single parameter. The source must be ignored, or its 99 could turn up
    // as the time of an event.
    creator.setParamSource(1, strayAccess.get());
    std::unique_ptr<Event> forA(creator.createEvent(a));
    std::unique_ptr<Event> forB(creator.createEvent(b));
    EXPECT_FLOAT_EQ(static_cast<Event_TimerModul_triggerIn*>(forA.get())->time, 1.0f);
    EXPECT_FLOAT_EQ(static_cast<Event_TimerModul_triggerIn*>(forB.get())->time, 7.5f);
    EXPECT_EQ(time.asks, 2) << "once per event, for the entity given";
}

} // namespace
