// The game rules module's game events and the hurting area's receiver.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "modul/Value.h"
#include "movement/SensorMovementModul.h"
#include "rules/GameHurtModul.h"
#include "rules/GameRulesModul.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;

namespace {

// One rules module on an otherwise plain class. Tests create events on it and learn which one a
// type, subtype and value select, either by asking for the event or by firing it.
struct GameRulesTest : ::testing::Test, gametest::GameFixture {
    GameRulesTest()
    {
        cls = makeClass(u"Monster");
        rules = new GameRulesModul(cls);
        cls->registerModul(rules);
    }
    // An event whose output is watched under the name.
    GameRulesEvent* event(int type, int subType, float start, bool isDefault, const std::string& name,
                          float end = 100000.0f)
    {
        // Without an explicit end the interval reaches up to 100000, the widest end that a fresh
        // event record has too.
        GameRulesEvent* made = rules->createGameEvent(type, subType, start, end, isDefault);
        log.watch(made->getSource(), rules, name);
        return made;
    }
    // The name of the event selected for (type, subType, value); "none".
    std::string selected(int type, int subType, float value)
    {
        // Turns the found event back into its test name by comparing pointers. An event that was
        // never passed to name() shows up as "unnamed", which keeps it apart from "none" for no
        // event at all.
        GameRulesEvent* found = rules->findGameEvent(type, subType, value);
        for (const auto& [name, made] : names)
            if (made == found)
                return name;
        return found ? "unnamed" : "none";
    }
    void name(const std::string& n, GameRulesEvent* e) { names.emplace_back(n, e); }

    EntityClass* cls;
    GameRulesModul* rules;
    gametest::FiringLog log;
    std::vector<std::pair<std::string, GameRulesEvent*>> names;
};

TEST_F(GameRulesTest, TheNewestEventOfTheSubtypeWhoseStartIsNotAboveTheValueIsSelected)
{
    // At 5 only the low event has started. At 15 both have, and the newer one wins; at exactly 10
    // it wins too, because a start equal to the value counts as reached.
    name("low", event(2, 3, 0, false, "low"));
    name("high", event(2, 3, 10, false, "high"));
    // Defaults step in when the wanted subtype has no match, whatever their own subtype is. For
    // subtype 3 at -1 the low event starts too late and so does the new default at 20, which
    // leaves the old default starting at -5; at -6 nothing is left.
    name("old default", event(2, 9, -5, true, "old default"));
    name("new default", event(2, 9, 20, true, "new default"));
    // Starts and ends at 0. Asked for at 1 it is passed over, and the old default is selected
    // instead.
    name("disabled", event(2, 4, 0, false, "disabled", 0));
    // The lower bound belongs to the interval: -100000 still selects this event, -100001 does not.
    name("wide", rules->createGameEvent(5, 0, -100000.0f, 100000.0f, false));
    struct Row {
        int type, subType;
        float value;
        const char* selects;
    };
    const Row rows[] = {
        {2, 3, 5, "low"},           {2, 3, 15, "high"},         {2, 3, 10, "high"},
        {2, 3, -1, "old default"},  {2, 3, -6, "none"},         {2, 7, 25, "new default"},
        {2, 7, 19, "old default"},  {2, 4, 1, "old default"},   {5, 0, -100000, "wide"},
        {5, 0, -100001, "none"},    {3, 3, 5, "none"},          {-1, 3, 5, "none"},
        {70000, 3, 5, "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + "/" + std::to_string(row.subType) + " at " +
                     std::to_string(row.value));
        EXPECT_EQ(selected(row.type, row.subType, row.value), row.selects);
    }
    // Looking up creates no managers.
    EXPECT_EQ(rules->getManagerCount(), 6);
}

TEST_F(GameRulesTest, FiringSendsTheSelectedEventWithTheValue)
{
    GameRulesEvent* low = event(1, 3, 0, false, "low");
    event(1, 3, 10, false, "high");
    cls->compile();
    entitytest::TestEntity* e = makeEntity(cls);
    // Three misses for different reasons: type 0 has no events, -1 lies below both starts with no
    // default to fall back on, and type 9 was never created. Each of them must return without
    // firing.
    rules->fireGameEvent(e, 0, 3, 5);
    rules->fireGameEvent(e, 1, 3, -1);
    rules->fireGameEvent(e, 9, 3, 5);
    EXPECT_TRUE(log.firings.empty());
    rules->fireGameEvent(e, 1, 3, 5.5f);
    rules->fireGameEvent(e, 1, 3, 12);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(log.firings[0].entity, e);
    // Read after the high event fired with 12. The low event still answers 5.5, so each event
    // keeps its own last value for the entity.
    auto* p1 = dynamic_cast<IValue<float>*>(low->getSource()->getParamSource(0));
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->getValue(e), 5.5f);
    // The event's output is a child of the rules module.
    EXPECT_GE(rules->getIndexOfModul(low->getSource()), 0);
    EXPECT_FALSE(rules->isDead(e));
}

TEST_F(GameRulesTest, AnEventRecordStartsWithTheWidestInterval)
{
    // A record made on its own, without the rules module, has no output yet; createGameEvent is
    // what supplies one.
    qel_refptr<GameRulesEvent> fresh(new GameRulesEvent());
    EXPECT_EQ(fresh->getInterval_Start(), -100000.0f);
    EXPECT_EQ(fresh->getInterval_End(), 100000.0f);
    EXPECT_EQ(fresh->getType(), 0);
    EXPECT_EQ(fresh->getSubType(), 0);
    EXPECT_FALSE(fresh->getDefault());
    EXPECT_EQ(fresh->getSource(), nullptr);
    GameRulesEvent* made = rules->createGameEvent(4, 2, 1.5f, 7, true);
    EXPECT_EQ(made->getType(), 4);
    EXPECT_EQ(made->getSubType(), 2);
    EXPECT_EQ(made->getInterval_Start(), 1.5f);
    EXPECT_EQ(made->getInterval_End(), 7.0f);
    EXPECT_TRUE(made->getDefault());
    EXPECT_EQ(rules->getManager(4)->getEventCount(), 1);
    // Making an event of type 4 also created the managers below it, so the one for type 3 exists
    // and is empty.
    EXPECT_EQ(rules->getManager(3)->getEventCount(), 0);
}

TEST_F(GameRulesTest, TypesAboveTheCapAreRefusedWithALogLine)
{
    // Must exist before the calls, as it collects the lines logged from now on.
    testsupport::LogCapture capture;
    EXPECT_EQ(rules->createGameEvent(GameRulesModul::maxEventType + 1, 0, 0, 1, false), nullptr);
    EXPECT_EQ(rules->createGameEvent(2000000000, 0, 0, 1, false), nullptr);
    EXPECT_EQ(rules->createGameEvent(-1, 0, 0, 1, false), nullptr);
    EXPECT_EQ(capture.countContaining("GameRulesModul: game event type"), 3);
    EXPECT_TRUE(capture.contains("type 2000000000 refused"));
    // A refused type leaves no trace. Had the number been used before the check, two billion
    // managers would have been asked for.
    EXPECT_EQ(rules->getManagerCount(), 0);
    EXPECT_NE(rules->createGameEvent(GameRulesModul::maxEventType, 0, 0, 1, false), nullptr);
    // The cap itself is allowed, and managers count from type 0, hence one more than the cap.
    EXPECT_EQ(rules->getManagerCount(), GameRulesModul::maxEventType + 1);
}

// A hurting area as the hurt class builds it: a sensor movement whose
// receiver for the "DamageAble" classes is the hurt module; the client's
// reports come through the area's world object.
struct HurtTest : ::testing::Test, gametest::GameFixture {
    HurtTest()
    {
        // The area itself has no class description, while the victims carry the one that the
        // receiver is registered for.
        area = makeGameClass(u"Hurt", nullptr);
        movement = new SensorMovementModul(area);
        area->setMovement(movement);
        hurt = new GameHurtModul(area);
        hurt->setName(u"hurtmodul");
        area->addModul(hurt);
        movement->addReceiver(damageAble.get(), hurt);
        area->compile();
        victims = makeGameClass(u"Player", damageAble.get());
        victims->compile();
        // Instances are spawned after both classes have been compiled.
        sensor = spawnInstance(area);
        player = spawnInstance(victims);
        other = spawnInstance(victims);
    }
    static entitytest::RecordingNetEntity* netOf(Entity* e)
    {
        // The cast is unchecked and relies on the recording net system having made the world
        // object.
        return static_cast<entitytest::RecordingNetEntity*>(e->ei_getEntity());
    }
    // The client reports the object touching, respectively leaving, the area.
    bool touch(Entity* object) { return netOf(sensor)->touch(netOf(object)); }
    bool untouch(Entity* object) { return netOf(sensor)->untouch(netOf(object)); }

    // Member initialisers run before the constructor body, so the description exists when the
    // receiver and the victims' class ask for it.
    qel_refptr<GameClassDescription> damageAble{new GameClassDescription(u"DamageAble")};
    GameEntity* area;
    GameEntity* victims;
    SensorMovementModul* movement;
    GameHurtModul* hurt;
    EntityInstance* sensor;
    EntityInstance* player;
    EntityInstance* other;
};

TEST_F(HurtTest, EveryEnterHoldsOneThinkReferenceUntilItsLeave)
{
    // A reference that does not belong to the hurt module. If the module gave back more than it
    // took, this one would vanish and the count would fall below before.
    sensor->addThink("someone else");
    const int before = sensor->getThinkCount();
    ASSERT_TRUE(touch(player));
    ASSERT_TRUE(touch(player));
    ASSERT_TRUE(untouch(player));
    // Two enters took two references and one leave gave one back, so one is still held for the
    // player although a leave was reported.
    EXPECT_EQ(sensor->getThinkCount(), before + 1);
    EXPECT_EQ(hurt->getHeldThinks(sensor), 1);
    EXPECT_TRUE(untouch(player));
    // A leave without an enter of its own takes nobody's reference.
    EXPECT_TRUE(untouch(other));
    // A third leave after two enters. The report is accepted, but there is nothing left to give
    // back.
    EXPECT_TRUE(untouch(player));
    EXPECT_EQ(sensor->getThinkCount(), before);
    EXPECT_TRUE(hurt->needThink());
}

TEST_F(HurtTest, AnAreaLeavingTheWorldGivesBackWhatIsInsideOnce)
{
    sensor->addThink("someone else");
    touch(player);
    touch(other);
    // One reference from someone else, one for the player and one for the other.
    EXPECT_EQ(sensor->getThinkCount(), 3);
    sensor->setEntityState(esInventory); // no leaves are reported
    EXPECT_EQ(sensor->getThinkCount(), 1);
    EXPECT_EQ(hurt->getHeldThinks(sensor), 0);
    sensor->setEntityState(esWorld);
    touch(player);
    untouch(player);
    // Its reference was already given back when the area left the world. Giving it back again
    // would take the foreign one and bring the count from 1 to 0.
    untouch(other); // left while the area was gone
    EXPECT_EQ(sensor->getThinkCount(), 1);
    // A new enter counts normally again; the late leave has left no debt behind.
    touch(other);
    EXPECT_EQ(sensor->getThinkCount(), 2);
}

TEST_F(HurtTest, TheDamageInputsAreKeptForTheArea)
{
    // Unconnected inputs read as zero.
    EXPECT_EQ(hurt->getDamagePerSecondValue(sensor), 0.0f);
    EXPECT_EQ(hurt->getDamageTypeValue(sensor), 0);
    gametest::FixedValue<float> perSecond(10);
    gametest::FixedValue<int> type(2);
    hurt->setDamagePerSecond(&perSecond);
    hurt->setDamageType(&type);
    EXPECT_EQ(hurt->getDamagePerSecondValue(sensor), 10.0f);
    EXPECT_EQ(hurt->getDamageTypeValue(sensor), 2);
    touch(player);
    server->think(1.0); // the area ticks and deals nothing
    // The reference taken for the player's touch is still held after the tick, and the area is the
    // one entity the server has to think for.
    EXPECT_EQ(sensor->getThinkCount(), 1);
    EXPECT_EQ(server->getThinkCount(), 1);
}

} // namespace
