// The first-person rules on the game server: their events, radius damage,
// experience for the killer, one death per death, regeneration on the
// one-second impulse, the dead of a loaded world, the shield, the damage
// calculator and the contacts of the body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/LogCapture.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "math/Numeric.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "movement/MovementModul.h"
#include "property/EntityInstanceProperty.h"
#include "rules/FirstPersonDamageCalculator.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/FirstPersonGameRulesEvents.h"
#include "rules/GameAbilities.h"
#include "server/NetInterfaces.h"
#include "server/ResurrectionServer.h"
#include "server/Server.h"
#include "support/DescribedMembers.h"
#include "support/EntityFixture.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/PlayerAbilities.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Fixture shared by the world tests: it joins the gtest base with ServerWorld, whose server, net,
// registerClass and spawn the helpers build on. Rules belong to a class, not to an entity, so one
// rules pointer serves all entities of that class and the entity is passed in with the call.
struct RulesWorld : ::testing::Test, gametest::ServerWorld {
    // A registered class "<name>" of the DamageAble group with hurtable
    // rules of health 100 (set up further before it is compiled).
    FirstPersonGameRules* livingClass(const char16_t* name,
                                      const std::function<void(GameEntity*, FirstPersonGameRules*)>& setUp = {})
    {
        // Filled inside the callback below. The pointer can be returned because registerClass runs
        // that callback before it comes back.
        FirstPersonGameRules* rules = nullptr;
        registerClass(name, u"", server->getClassGroup(Server::groupDamageAble), nullptr, [&](GameEntity* cls) {
            rules = new FirstPersonGameRules(cls);
            rules->setHurtAble(true);
            cls->setGameRules(rules);
            // An empty std::function tests false. Calling it without this check would throw
            // std::bad_function_call for the classes registered without a setup.
            if (setUp)
                setUp(cls, rules);
        });
        return rules;
    }
    // A new entity of the class at the position with full health.
    EntityInstance* living(const char16_t* name, const CVector3& position = CVector3(0, 0, 0))
    {
        EntityInstance* e = spawn(name, position);
        // Notification kind 1 gives the entity its start values, such as the start shield the
        // Knight test reads. An entity made with spawn alone has not been sent it by this helper.
        e->getEntityClass()->notifyAll(e, 1, nullptr);
        return e;
    }
    // Finds the rules through the entity's own class, so one test can read entities of several
    // classes. Both casts are unchecked: the class must carry FirstPersonGameRules, so this must
    // not be called for the Ghost of the radius test.
    static float healthOf(EntityInstance* e)
    {
        return static_cast<FirstPersonGameRules*>(static_cast<GameEntity*>(e->getEntityClass())->getGameRules())
            ->getHealth(e);
    }
    ResurrectionServer& resurrection() { return *server->getResurrectionServer(); }
};

// ---- events

struct EventRow {
    // One expected event. The vectors params and types run in parallel: entry i of types is the
    // type code of parameter i, here 15 for the entity, 1 for the float amount and 0 for the int
    // type.
    int id;
    const char* name;
    std::vector<std::string> params;
    std::vector<int> types;
};

TEST_F(RulesWorld, TheFourEventsAreRegisteredWithTheirParametersDefaultsAndArchiveKeys)
{
    const EventRow rows[] = {
        {120, "Event_FirstPersonGameRules_use", {}, {}},
        {121, "Event_FirstPersonGameRules_hurt", {"amount", "type"}, {1, 0}},
        {176, "Event_FirstPersonGameRules_hurtNoSource", {"amount", "type"}, {1, 0}},
        {177, "Event_FirstPersonGameRules_hurtSource", {"entitysource", "amount", "type"}, {15, 1, 0}},
    };
    for (const EventRow& row : rows) {
        SCOPED_TRACE(row.name);
        gametest::expectRegisteredEvent(row.id, row.name);
        // The caller owns the made event, hence the unique_ptr. The assertion after it shows that
        // the registry can build the event, not merely name it.
        std::unique_ptr<Event> made(gametest::registeredEvent(row.name, row.id));
        ASSERT_NE(made, nullptr);
        // The class code derived from the event id must also find a creator, a second lookup
        // beside the one by name and id.
        CClassRTTI* creatorClass = CRTTIManager::getInstance()->findCreator(eventClassCode(row.id));
        ASSERT_NE(creatorClass, nullptr);
    }
    Event_FirstPersonGameRules_hurtSourceCreator source;
    Event_FirstPersonGameRules_hurtCreator hurt;
    Event_FirstPersonGameRules_useCreator use;
    EventCreator* creators[] = {&use, &hurt, &source};
    // Pairs creators[c] with its row, so both arrays must keep the same order. rows[2],
    // hurtNoSource, is left out here and has just its parameter count checked after the loop.
    const EventRow* rowOf[] = {&rows[0], &rows[1], &rows[3]};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(rowOf[c]->name);
        // An assertion, not an expectation: with differing counts the loop below would index
        // params and types past their end.
        ASSERT_EQ(creators[c]->getParamCount(), static_cast<int>(rowOf[c]->params.size()));
        for (int i = 0; i < creators[c]->getParamCount(); ++i) {
            EXPECT_EQ(toUtf8(creators[c]->getParamName(i)), rowOf[c]->params[static_cast<size_t>(i)]);
            EXPECT_EQ(creators[c]->getParamType(i), rowOf[c]->types[static_cast<size_t>(i)]);
        }
    }
    EXPECT_EQ(Event_FirstPersonGameRules_hurtNoSourceCreator().getParamCount(), 2);

    // Unbound: no source, amount 10, type 0.
    std::unique_ptr<Event> plain(source.createEvent(nullptr));
    auto* defaults = static_cast<Event_FirstPersonGameRules_hurtSource*>(plain.get());
    EXPECT_EQ(defaults->entitysource.get(), nullptr);
    EXPECT_EQ(defaults->amount, 10);
    EXPECT_EQ(defaults->type, 0);

    // Each parameter takes its bound source's value; the archive keeps
    // amount and type under their keys.
    livingClass(u"Wolf");
    EntityInstance* wolf = living(u"Wolf");
    qel_refptr<FixedModul<Entity*>> who(new FixedModul<Entity*>(nullptr));
    qel_refptr<FixedModul<float>> amount(new FixedModul<float>(nullptr));
    qel_refptr<FixedModul<int>> type(new FixedModul<int>(nullptr));
    who->setValue(wolf);
    amount->setValue(25);
    type->setValue(6);
    // The index is the parameter's position in the table above: 0 entitysource, 1 amount, 2 type.
    // The modul bound there must deliver the matching C++ type.
    source.setParamSource(0, who.get());
    source.setParamSource(1, amount.get());
    source.setParamSource(2, type.get());
    std::unique_ptr<Event> bound(source.createEvent(wolf));
    auto* filled = static_cast<Event_FirstPersonGameRules_hurtSource*>(bound.get());
    EXPECT_EQ(filled->entitysource.get(), wolf);
    EXPECT_EQ(filled->amount, 25);
    EXPECT_EQ(filled->type, 6);
    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    Event_FirstPersonGameRules_hurt toStore;
    // Both values differ from the defaults 10 and 0, so a read that did nothing could not pass.
    // 7.5 is exact in binary, which allows the plain comparison below.
    toStore.amount = 7.5f;
    toStore.type = 13;
    toStore.xwrite(doc->getRoot(), nullptr);
    Event_FirstPersonGameRules_hurt restored;
    restored.xread(doc->getRoot(), nullptr);
    EXPECT_EQ(restored.amount, 7.5f);
    EXPECT_EQ(restored.type, 13);
    qel_refptr<CXQelDocument> empty(new CXQelDocument());
    Event_FirstPersonGameRules_hurtNoSource missing;
    // Set away from the default first, so that the 10 expected below can come from xread alone and
    // not from the constructor.
    missing.amount = 3;
    missing.xread(empty->getRoot(), nullptr);
    EXPECT_EQ(missing.amount, 10) << "a missing key reads the default";
}

// Calls the events directly on the rules, without a map or trigger. The wolf goes from 100 to 70
// by the explicit 30, then to 50 by two hits of the default amount 10.
TEST_F(RulesWorld, TheEventsCallTheRulesOfTheTarget)
{
    FirstPersonGameRules* rules = livingClass(u"Wolf");
    EntityInstance* wolf = living(u"Wolf");
    EntityInstance* hunter = living(u"Wolf", CVector3(2, 0, 0));
    gametest::FiringLog log;
    log.watch(rules->getHurtEventSource(), rules, "hurt");
    log.watch(rules->getUseEventSource(), rules, "use");

    Event_FirstPersonGameRules_hurtSource bySource;
    bySource.entitysource.set(hunter);
    bySource.amount = 30;
    bySource.type = 4;
    // The rules accept the direct call as its target. The last line of the test is the
    // counterpart: the hurt event source, another modul, is refused.
    ASSERT_TRUE(bySource.isDirectCaller(wolf, rules));
    bySource.directCall(wolf, nullptr, &*rules);
    EXPECT_EQ(rules->getHealth(wolf), 70);
    Event_FirstPersonGameRules_hurt bySender; // the activating entity is the source
    bySender.directCall(wolf, hunter, rules);
    Event_FirstPersonGameRules_hurtNoSource byNobody;
    // The hunter is passed as the activating entity here too, but this event drops it: the third
    // firing carries a null source, while the second, sent the same way, names the hunter.
    byNobody.directCall(wolf, hunter, rules);
    Event_FirstPersonGameRules_use use;
    use.directCall(wolf, hunter, rules);
    EXPECT_EQ(rules->getHealth(wolf), 50);
    ASSERT_EQ(log.names(), (std::vector<std::string>{"hurt", "hurt", "hurt", "use"}));
    EXPECT_EQ(log.firings[0].p1, hunter);
    EXPECT_EQ(log.firings[0].numbers, (std::vector<double>{30, 4}));
    EXPECT_EQ(log.firings[1].p1, hunter);
    EXPECT_EQ(log.firings[2].p1, nullptr);
    EXPECT_EQ(log.firings[3].p1, hunter);
    EXPECT_FALSE(bySource.isDirectCaller(wolf, rules->getHurtEventSource()));
}

// ---- radius damage

TEST_F(RulesWorld, RadiusDamageFallsOffWithDistanceAndSparesTheExplodingEntity)
{
    FirstPersonGameRules* rules = livingClass(u"Barrel");
    registerClass(u"Ghost", u"", server->getClassGroup(Server::groupDamageAble)); // no rules
    livingClass(u"Stone", [](GameEntity*, FirstPersonGameRules* r) { r->setDamageFactor(6, 0.5f); });
    EntityInstance* barrel = living(u"Barrel");
    EntityInstance* near = living(u"Barrel", CVector3(5, 0, 0));
    EntityInstance* edge = living(u"Barrel", CVector3(0, 0, 10));
    EntityInstance* stone = living(u"Stone", CVector3(0, 2.5f, 0));
    // In the DamageAble group but without rules. The damage loop meets it within the radius and
    // has to pass over it instead of using a null pointer.
    spawn(u"Ghost", CVector3(1, 0, 0));
    rules->doRadiusDamage(barrel, 10, 100, FirstPersonGameRules::damageBlast);
    EXPECT_EQ(healthOf(barrel), 100);
    EXPECT_FLOAT_EQ(healthOf(near), 50);
    EXPECT_EQ(healthOf(edge), 100);
    EXPECT_FLOAT_EQ(healthOf(stone), 100 - 75 * 0.5f) << "the stone's own factor applies";

    // Around another center; a hidden entity is spared.
    net->hitRay = [&](const CVector3&, const CVector3& direction, float, NetRayResult& hit) {
        if (direction.x > 0.5f)
            hit.distance = 1;
    };
    // The edge barrel is 5 from the new center and loses 20 * (1 - 5 / 10) = 10. The exploding
    // barrel is just as near and still keeps 100, so it is spared as the source and not because of
    // its distance.
    rules->doRadiusDamage(barrel, CVector3(0, 0, 5), 10, 20, 0);
    EXPECT_EQ(healthOf(barrel), 100);
    EXPECT_FLOAT_EQ(healthOf(edge), 90);
    EXPECT_FLOAT_EQ(healthOf(near), 50);

    // Nothing for amount 0 or what is no number.
    const size_t rays = net->rays.size();
    testsupport::LogCapture lines;
    rules->doRadiusDamage(barrel, 10, 0, 0);
    rules->doRadiusDamage(barrel, std::nanf(""), 10, 0);
    rules->doRadiusDamage(barrel, CVector3(INFINITY, 0, 0), 10, 10, 0);
    EXPECT_EQ(net->rays.size(), rays);
    EXPECT_EQ(lines.countContaining("not finite"), 2);
    EXPECT_FLOAT_EQ(healthOf(edge), 90);
}

// ---- death

TEST_F(RulesWorld, AKillGivesTheKillerExperienceAndADeathRunsOnceEvenWhenItsReceiversHitAgain)
{
    FirstPersonGameRules* hunterRules = nullptr;
    registerClass(u"Hunter", u"", nullptr, nullptr, [&](GameEntity* cls) {
        // A helper local to the callback; what the test keeps from it is the pointer to the rules
        // it put on the class.
        gametest::PlayerAbilities abilities(cls);
        hunterRules = abilities.rules;
    });
    FirstPersonGameRules* rules =
        livingClass(u"Deer", [](GameEntity*, FirstPersonGameRules* r) { r->setExperiencePoints(60); });
    EntityInstance* hunter = living(u"Hunter");
    EntityInstance* deer = living(u"Deer");
    gametest::FiringLog log;
    log.watch(rules->getDieEventSource(), rules, "die");
    // A die receiver that hits the deer again, as an explosion on death does.
    int again = 0;
    log.onFire = [&](const std::string& name) {
        // The log has already recorded the firing when onFire runs, so back() is the one being
        // handled.
        if (name == "die" && log.firings.back().entity == deer && again++ < 3) {
            EXPECT_EQ(rules->getHealth(deer), 5) << "the health before the hit while the death runs";
            rules->hurt(deer, hunter, 50, 0);
            rules->die(deer, hunter, 50, 0);
        }
    };
    rules->setHealth(deer, 5);
    // A hit of 10 on a health of 5. The stored health stays 5 while the die receivers run and is
    // set to 0 afterwards, not to -5. The nested hurt and die calls must leave no second firing,
    // list entry or reward.
    rules->hurt(deer, hunter, 10, 0);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"die"}));
    EXPECT_EQ(rules->getHealth(deer), 0);
    EXPECT_EQ(resurrection().getElementCount(), 1);
    EXPECT_EQ(hunter->getAbilityAsInt(AbilityNames::experience), 60);
    EXPECT_EQ(hunterRules->getExperiencePoints(), 60);

    // Killed by one without abilities or by nobody: no experience, and no
    // crash.
    EntityInstance* other = living(u"Deer");
    // The killer is a deer, whose class has no abilities to add experience to. The next call has
    // no killer at all. Both still count as deaths, so the list grows from 1 to 3 while the hunter
    // stays at 60.
    rules->hurt(other, deer, 500, 0);
    rules->hurt(living(u"Deer"), nullptr, 500, 0);
    EXPECT_EQ(hunter->getAbilityAsInt(AbilityNames::experience), 60);
    EXPECT_EQ(resurrection().getElementCount(), 3);
}

TEST_F(RulesWorld, AnEntityLoadedDeadGoesBackOnTheResurrectionList)
{
    gametest::FixedValue<float> wait(12);
    FirstPersonGameRules* rules = livingClass(u"Deer", [&](GameEntity*, FirstPersonGameRules* r) {
        r->setResurrectionType(ResurrectionServer::rtResurrect);
        r->setResurrectionTime(&wait);
    });
    EntityInstance* alive = living(u"Deer");
    EntityInstance* dead = living(u"Deer");
    // Sets the health directly, without a hit, to imitate a state that was saved after the death.
    rules->setHealth(dead, 0);
    // The living deer is loaded as well, to show that afterLoad puts an entity on the list by its
    // health: the single element found below has to be the dead one.
    rules->afterLoad(alive);
    rules->afterLoad(dead);
    ASSERT_EQ(resurrection().getElementCount(), 1);
    const ResurrectionElement* element = resurrection().getElement(0);
    EXPECT_EQ(element->entity, dead);
    EXPECT_EQ(element->damageType, 0);
    EXPECT_EQ(element->resurrectionType, ResurrectionServer::rtResurrect);
    // The waiting time comes from the bound resurrection time. The difference is compared because
    // the server time at registration does not matter here.
    EXPECT_EQ(element->due - element->registered, 12.0);
}

// ---- regeneration

TEST_F(RulesWorld, RegenerationAddsItsStrengthOncePerSecondUpToTheMaximumAndNotForTheDead)
{
    gametest::FixedValue<float> strength(1);
    FirstPersonGameRules* rules = livingClass(u"Troll", [&](GameEntity*, FirstPersonGameRules* r) {
        r->setRegeneration(true);
        r->setRegenerationStrength(&strength);
    });
    EntityInstance* troll = living(u"Troll");
    EntityInstance* corpse = living(u"Troll");
    // Half a point below the maximum, so that one impulse of strength 1 would reach 100.5 and must
    // be cut to 100.
    rules->setHealth(troll, 99.5f);
    rules->setHealth(corpse, 0);
    server->think(0.25); // the first tick: the impulse of second 0
    // Read back and not assumed, since the impulse of the first tick may already have healed the
    // troll. The loop then needs no more than that the value stays the same between impulses.
    const float first = rules->getHealth(troll);
    for (int frame = 0; frame < 3; ++frame) {
        server->think(0.25);
        EXPECT_EQ(rules->getHealth(troll), first) << "between two impulses";
    }
    // The fifth tick of 0.25 reaches the next whole second and brings the second impulse.
    server->think(0.25);
    EXPECT_EQ(rules->getHealth(troll), 100);
    rules->setHealth(troll, 97);
    // Four ticks span one second and so contain exactly one impulse. Starting at 97 keeps the
    // result 98 clear of the maximum, which shows the bare strength.
    for (int frame = 0; frame < 4; ++frame)
        server->think(0.25);
    EXPECT_EQ(rules->getHealth(troll), 98);
    EXPECT_EQ(rules->getHealth(corpse), 0);
}

TEST_F(RulesWorld, TheRegenerationThinkGoesWithTheEntityEvenWhenTheFlagChanged)
{
    FirstPersonGameRules* rules =
        livingClass(u"Troll", [](GameEntity*, FirstPersonGameRules* r) { r->setRegeneration(true); });
    livingClass(u"Rock");
    EntityInstance* troll = living(u"Troll");
    EntityInstance* rock = living(u"Rock");
    const int trollThinks = troll->getThinkCount();
    const int rockThinks = rock->getThinkCount();
    // The flag is cleared after the troll got its think. Removal must go by what the entity holds;
    // going by the flag would leave the think behind on the entity.
    rules->setRegeneration(false);
    rules->destroyEntity(troll);
    EXPECT_EQ(troll->getThinkCount(), trollThinks - 1);
    rules->destroyEntity(troll); // a second removal takes nothing more
    EXPECT_EQ(troll->getThinkCount(), trollThinks - 1);
    // Switched on after the rock was made: its removal takes nothing.
    FirstPersonGameRules* rockRules = static_cast<FirstPersonGameRules*>(
        static_cast<GameEntity*>(rock->getEntityClass())->getGameRules());
    // The opposite case: the flag says regeneration, but the rock was made without that think, so
    // the count must not drop below what it had.
    rockRules->setRegeneration(true);
    rockRules->destroyEntity(rock);
    EXPECT_EQ(rock->getThinkCount(), rockThinks);
}

// ---- shield and hurt amount

struct ShieldRow {
    // One hit: the shield before it, the raw damage, the shield left and the health lost.
    float shield;
    float hit;
    float shieldAfter;
    float healthLost;
};

// A shielded hit costs the shield 0.3 per point of damage and lets 0.2 through to the health.
// Shield 50 against 100 pays 30, leaving 20, and the health loses 20. Shield 10 pays for a third
// of the hit: that third costs 6.67 health, the unprotected two thirds 66.67, together 73.33.
TEST_F(RulesWorld, TheShieldTakesItsShareOfAHitAndTheHurtAmountScalesHitsOnly)
{
    FirstPersonGameRules* rules = livingClass(u"Knight", [](GameEntity*, FirstPersonGameRules* r) {
        r->setUseShield(true);
        r->setStartShield(40);
    });
    gametest::FiringLog log;
    log.watch(rules->createGameEvent(FirstPersonGameRules::eventShield, 0, -100000.0f, 100000.0f, true)->getSource(),
              rules, "shield");
    EntityInstance* knight = living(u"Knight");
    EXPECT_EQ(rules->getShield(knight), 40) << "kind 1 gives the start shield";
    const ShieldRow rows[] = {
        {50, 100, 20, 20},
        {10, 100, 0, 100 * 2.0f / 3 + 0.2f * 100 / 3},
        {0, 10, 0, 10},
    };
    for (const ShieldRow& row : rows) {
        SCOPED_TRACE(row.shield);
        rules->setHealth(knight, 100);
        rules->setShield(knight, row.shield);
        // Cleared after the setters and right before the hit, so the single firing expected below
        // belongs to the hit.
        log.firings.clear();
        rules->hurt(knight, nullptr, row.hit, 0);
        EXPECT_NEAR(rules->getShield(knight), row.shieldAfter, 1e-4);
        EXPECT_NEAR(100 - rules->getHealth(knight), row.healthLost, 1e-3);
        ASSERT_EQ(log.names(), (std::vector<std::string>{"shield"}));
        // The event carries the shield as a fraction of the maximum 100, so a shield of 20 is
        // reported as 0.2. It fires for the row without a shield too, with 0.
        EXPECT_NEAR(log.firings[0].numbers.at(0), row.shieldAfter / 100, 1e-6);
    }
    // A maximum shield of 0 reports 0, not a division by 0.
    rules->setMaxShield(0);
    rules->setShield(knight, 10);
    log.firings.clear();
    rules->hurt(knight, nullptr, 10, 0);
    ASSERT_EQ(log.firings.size(), 1u);
    EXPECT_EQ(log.firings[0].numbers.at(0), 0);

    // The hurt amount multiplies hits, not heals, and only its own type.
    rules->setShield(knight, 0);
    gametest::FixedValue<float> half(0.5f);
    rules->setHurtAmount(2, &half);
    // 17 is outside the damage types: the setter stores nothing, the getter answers null and the
    // factor falls back to the neutral 1.
    rules->setHurtAmount(17, &half);
    EXPECT_EQ(rules->getHurtAmount(17), nullptr);
    EXPECT_EQ(rules->getFloatHurtAmount(knight, 17), 1);
    rules->setHealth(knight, 80);
    // The factor 0.5 of type 2 turns 20 into 10, so 80 becomes 70. The negative amount after it is
    // a heal and counts in full, giving 90. Type 3 has no factor, so its 20 is taken whole and
    // leaves 70.
    rules->hurt(knight, nullptr, 20, 2);
    EXPECT_EQ(rules->getHealth(knight), 70);
    rules->hurt(knight, nullptr, -20, 2);
    EXPECT_EQ(rules->getHealth(knight), 90);
    rules->hurt(knight, nullptr, 20, 3);
    EXPECT_EQ(rules->getHealth(knight), 70);
}

// ---- damage calculator

class Holder : public entitytest::TestEntity {
public:
    using TestEntity::TestEntity;
    int getAbilityAsInt(const CQelString& name) override
    {
        return name == u"gameabilities_agility" ? 4 : name == u"gameabilities_strength" ? 6 : 0;
    }
};

// The lowest and highest damage allowed for one damage type with base damage 10 and the Holder
// above.
struct CalculatorRow {
    int type;
    float low;
    float high;
};

TEST_F(RulesWorld, TheCalculatorRaisesTheBaseDamageByTheHoldersAbilitiesPerType)
{
    qel_refptr<FirstPersonDamageCalculator> calculator(new FirstPersonDamageCalculator(nullptr));
    EXPECT_EQ(toUtf8(calculator->getClassName()), "FirstPersonDamageCalculator");
    calculator->setBaseDamage(10);
    entitytest::TestEntity tool(server.get());
    Holder holder(server.get());
    // Must run before the tool gets its inventory parent: without a holder there are no abilities
    // to ask and the base damage comes back unchanged.
    EXPECT_EQ(calculator->getFinalDamageSource()->getValue(&tool), 10) << "held by nobody";
    // The calculator finds the holder through the tool's inventory parent, although getValue is
    // given the tool itself. From here on type 0, for one, reaches up to 10 + 6 = 16, while types
    // 3, 4, 10 and -1 stay at the base 10.
    tool.setInventoryParent(&holder);
    const CalculatorRow rows[] = {
        {0, 10, 16}, {1, 10, 13}, {2, 10, 13}, {3, 10, 10}, {4, 10, 10}, {5, 10, 14},
        {6, 10, 14}, {7, 12, 16}, {8, 0, 10},  {9, 14.8f, 16}, {10, 10, 10}, {-1, 10, 10},
    };
    // A fixed seed makes the draws repeatable, so the check on their spread cannot fail by chance
    // on some runs.
    qelSrand(7);
    for (const CalculatorRow& row : rows) {
        SCOPED_TRACE(row.type);
        calculator->setDamageType(row.type);
        float lowest = 1e9f, highest = -1e9f;
        for (int draw = 0; draw < 200; ++draw) {
            const float damage = calculator->getFinalDamageSource()->getValue(&tool);
            lowest = std::min(lowest, damage);
            highest = std::max(highest, damage);
        }
        EXPECT_GE(lowest, row.low - 1e-4f);
        EXPECT_LE(highest, row.high + 1e-4f);
        // The bounds alone would also accept a constant result. For type 0, with a range of 10 to
        // 16, the draws have to lie more than 3 apart. Rows with equal bounds are skipped because
        // a spread of 0 can never exceed 0.
        if (row.low != row.high) {
            EXPECT_GT(highest - lowest, 0.5f * (row.high - row.low)) << "draws spread over the range";
        }
    }
}

// ---- contacts and air

TEST_F(RulesWorld, TheBodysContactsReachTheMovementAndTheContactOutput)
{
    FirstPersonGameRules* rules = nullptr;
    MovementModul* movement = nullptr;
    registerClass(u"Walker", u"", nullptr, nullptr, [&](GameEntity* cls) {
        rules = new FirstPersonGameRules(cls);
        rules->setHurtAble(true);
        cls->setGameRules(rules);
        movement = new MovementModul(cls);
        cls->setMovement(movement);
    });
    EntityInstance* walker = living(u"Walker");
    EntityInstance* other = living(u"Walker", CVector3(1, 0, 0));
    qel_refptr<entitytest::RecordingNetEntity> body(new entitytest::RecordingNetEntity(CVector3(0, 0, 0)));
    qel_refptr<entitytest::RecordingNetEntity> otherBody(new entitytest::RecordingNetEntity(CVector3(1, 0, 0)));
    qel_refptr<entitytest::RecordingNetEntity> lonely(new entitytest::RecordingNetEntity(CVector3(1, 0, 0)));
    // The user data is the way back from a body to its entity. The lonely body gets none, which
    // makes it a contact partner without an entity.
    body->setUserData(walker);
    otherBody->setUserData(other);
    walker->setEntity(body.get());
    // createEntity puts the collision response on the body, so the body has to be attached first.
    // It is called by hand because the walker was spawned before it had this body.
    rules->createEntity(walker);
    NetCollisionResponse* response = body->getCollisionResponse();
    ASSERT_NE(response, nullptr);

    // A landing at -30: (30 - 15) / (45 - 15) * 100 = 50 of type 3.
    gametest::FiringLog log;
    log.watch(rules->getHurtEventSource(), rules, "hurt");
    log.watch(rules->getContactEventSource(), rules, "contact");
    const CVector3 landing(0, -30, 0);
    // This path leads through the movement, which turns the landing into a hit. It fires hurt and
    // no contact, as the log below shows.
    response->onContactPoint(body.get(), &landing);
    EXPECT_EQ(rules->getHealth(walker), 50);
    ASSERT_EQ(log.names(), (std::vector<std::string>{"hurt"}));
    EXPECT_EQ(log.firings[0].numbers, (std::vector<double>{50, 3}));

    const CVector3 point(0.5f, 0, 0);
    response->onBodyContact(body.get(), otherBody.get(), &point, 1, 1.0 / 60);
    response->onBodyContact(body.get(), lonely.get(), &point, 1, 1.0 / 60); // no entity: nothing
    // A contact without a partner body must not be followed to its user data. Of the three body
    // contacts just the first gives an event, and its p1 is the other walker.
    response->onBodyContact(body.get(), nullptr, &point, 1, 1.0 / 60);
    ASSERT_EQ(log.names(), (std::vector<std::string>{"hurt", "contact"}));
    EXPECT_EQ(log.firings[1].p1, other);

    // Takes the response off the body again. The pointer fetched above must not be used after
    // this.
    rules->destroyEntity(walker);
    EXPECT_EQ(body->getCollisionResponse(), nullptr);
    // The walker lets go of the body before the local references to it end. The cast gives the
    // null its pointer type for the call.
    walker->setEntity(static_cast<NetEntity*>(nullptr));
}

// The share is (30 - used) / 30 * 100: 15 seconds used leave 50. At 45 seconds the formula would
// give -50, which is cut to 0.
TEST_F(RulesWorld, TheRestOfAirIsTheShareOfTheUnderWaterTimeLeft)
{
    FirstPersonGameRules* rules = nullptr;
    MovementModul* movement = nullptr;
    gametest::FixedValue<float> limit(30);
    registerClass(u"Diver", u"", nullptr, nullptr, [&](GameEntity* cls) {
        rules = new FirstPersonGameRules(cls);
        cls->setGameRules(rules);
        movement = new MovementModul(cls);
        movement->setMaxUnderWaterTime(&limit);
        cls->setMovement(movement);
    });
    FirstPersonGameRules* dryRules = livingClass(u"Rock");
    EntityInstance* diver = living(u"Diver");
    const std::pair<double, float> rows[] = {{0, 100}, {15, 50}, {30, 0}, {45, 0}};
    for (const auto& [used, rest] : rows) {
        movement->setUnderWaterTime(diver, used);
        EXPECT_FLOAT_EQ(rules->getRestAirProcentSource()->getValue(diver), rest) << used;
    }
    EXPECT_EQ(dryRules->getRestAirProcent(living(u"Rock")), 1) << "a movement that is no MovementModul";
}

// ---- numbers and sources

TEST_F(RulesWorld, TheValueSourcesAnswerForTheEntityAndAZeroMaximumGivesZeroPercent)
{
    FirstPersonGameRules* rules = nullptr;
    registerClass(u"Player", u"", nullptr, nullptr, [&](GameEntity* cls) {
        gametest::PlayerAbilities abilities(cls);
        rules = abilities.rules;
        // Differs from the 100 used by the other classes, so the 120 read below can only come from
        // the ability. It serves as the maximum as well, which is why the percentage is 100 and
        // not 120.
        abilities.health->setDefaultValue(120);
    });
    EntityInstance* player = living(u"Player");
    EXPECT_EQ(rules->getHealthSource()->getValue(player), 120) << "the ability, not StartHealth";
    EXPECT_EQ(rules->getHealthProcentSource()->getValue(player), 100);
    EXPECT_EQ(rules->getHealthMaxSource()->getValue(player), 120);
    EXPECT_EQ(rules->getShieldSource()->getValue(player), 0);
    EXPECT_EQ(rules->getShieldMaxSource()->getValue(player), 100);
    EXPECT_FALSE(rules->getDeadSource()->getValue(player));

    FirstPersonGameRules* zero = livingClass(u"Zero", [](GameEntity*, FirstPersonGameRules* r) { r->setMaxHealth(0); });
    EntityInstance* nothing = living(u"Zero");
    zero->setHealth(nothing, 5);
    EXPECT_EQ(zero->getHealthProcent(nothing), 0);
    // Without health the start health itself.
    FirstPersonGameRules* statue = livingClass(u"Statue", [](GameEntity*, FirstPersonGameRules* r) {
        r->setHurtAble(false);
        r->setStartHealth(70);
    });
    EntityInstance* stone = living(u"Statue");
    EXPECT_EQ(statue->getHealthProcent(stone), 70);
    EXPECT_FALSE(statue->getDeadSource()->getValue(stone));

    // The need is 250 times the sum of 1 to level + 1: level 1 gives 250 * 3 = 750 and level 4
    // gives 250 * 15 = 3750. The highest int level is held at the highest int instead of
    // overflowing, and a negative level counts as 0.
    const std::pair<int, int> levels[] = {{0, 250}, {1, 750}, {4, 3750}, {2147483647, 2147483647}, {-3, 250}};
    for (const auto& [level, needed] : levels)
        EXPECT_EQ(rules->getLevelUp(player, level), needed) << level;
    EXPECT_EQ(rules->getNewLearningPoints(player), 5);
}

TEST_F(RulesWorld, TheInputsAnswerTheirDefaultsAndTheValueSettersWriteOnlyInstanceProperties)
{
    EntityInstanceBoolProperty* usable = nullptr;
    EntityInstanceFloatProperty* wait = nullptr;
    FirstPersonGameRules* lever = livingClass(u"Lever", [&](GameEntity* cls, FirstPersonGameRules* r) {
        // The property is one modul of the class but holds a value per entity. That is why writing
        // it for a leaves b as it was.
        usable = new EntityInstanceBoolProperty(cls);
        usable->setName(u"usable");
        cls->registerModul(usable);
        wait = new EntityInstanceFloatProperty(cls);
        wait->setName(u"wait");
        cls->registerModul(wait);
        r->setUseAble(usable);
        r->setResurrectionTime(wait);
        r->setRegenerationStrength(wait);
    });
    EntityInstance* a = living(u"Lever");
    EntityInstance* b = living(u"Lever");
    lever->setUseAbleValue(a, true);
    lever->setResurrectionTimeValue(a, 7);
    EXPECT_TRUE(lever->getUseAbleValue(a));
    EXPECT_FALSE(lever->getUseAbleValue(b));
    EXPECT_EQ(lever->getResurrectionTimeValue(a), 7);
    EXPECT_EQ(lever->getRegenerationStrengthValue(a), 7) << "one property behind two inputs";
    // No source is bound to this input, so there is nowhere to write and the getter keeps
    // answering the default 50.
    lever->setFireDamageValue(a, 3); // unbound: nothing
    EXPECT_EQ(lever->getFireDamageValue(a), 50);

    FirstPersonGameRules* rules = livingClass(u"Crate");
    EntityInstance* crate = living(u"Crate");
    EXPECT_FALSE(rules->getUseAbleValue(crate));
    EXPECT_EQ(rules->getRegenerationStrengthValue(crate), 1);
    EXPECT_EQ(rules->getFireDamageValue(crate), 50);
    EXPECT_EQ(rules->getResurrectionTimeValue(crate), 60);
    EXPECT_EQ(rules->getMaterialType(), FirstPersonGameRules::materialWood);
    EXPECT_EQ(rules->getExperiencePoints(), 60);
    gametest::FixedValue<float> fixed(5);
    rules->setFireDamage(&fixed);
    rules->setFireDamageValue(crate, 9); // a fixed source takes nothing
    EXPECT_EQ(rules->getFireDamageValue(crate), 5);
    // The loss of 10 is the bound fire damage 5 times the 2 passed here, so this has to come after
    // setFireDamage replaced the default 50.
    rules->hurtOverTime(crate, 2, 1);
    EXPECT_EQ(rules->getHealth(crate), 90);
    EXPECT_EQ(CQelString(FirstPersonGameRules::materialName(9)), CQelString(u"QEL_MAT_MONSTER"));
    EXPECT_EQ(CQelString(FirstPersonGameRules::materialName(21)), CQelString(u"QEL_MAT_AIR"));
    // 21 is the last material; the number after it answers null. The pointer is compared directly,
    // not wrapped in a string as in the lines above.
    EXPECT_EQ(FirstPersonGameRules::materialName(22), nullptr);
}

} // namespace

namespace {

// Reads just the class description, so it needs no world and uses a plain TEST. The names are
// compared in order, so adding, moving or renaming a described member means changing this list
// too.
TEST(FirstPersonRulesDescription, TheMembersAreDescribedInTheirOrderWithTheirDefaults)
{
    std::vector<std::string> expected = {
        "UseAble",      "AllowInSafeZone", "Regeneration",     "RegenerationStrength", "FireDamage",
        "MaterialType", "Abilities",       "ExperiencePoints", "ResurrectionTime",     "ResurrectionType",
        "HurtAble",     "UseShield",       "MaxHealth",        "MaxShield",            "StartHealth",
        "StartShield",  "Health",          "HealthInProcente", "RestAirProcent",       "Shield",
        "Dead",         "HealthMax",       "ShieldMax",        "use",                  "hurtNoSource",
        "hurtSource",
    };
    // One factor per damage type follows the fixed members, in the order of the type numbers, so
    // the names are taken from the rules and not repeated here.
    for (int type = 0; type < FirstPersonGameRules::kDamageTypeCount; ++type)
        expected.push_back(toUtf8(CQelString(FirstPersonGameRules::damageTypeName(type))));
    const std::vector<std::string> keys = gametest::describedKeys(FirstPersonGameRules::classNumber);
    // Guards the next line: with fewer keys than expected, keys.end() minus the size would point
    // before the beginning.
    ASSERT_GE(keys.size(), expected.size());
    // Compares the tail alone, so further keys may stand before these members. The cast keeps the
    // offset signed.
    EXPECT_EQ(std::vector<std::string>(keys.end() - static_cast<long>(expected.size()), keys.end()), expected);
    // Defaults are compared as text, so the form counts: switches and whole numbers read as plain
    // integers, floats with six decimals.
    const std::pair<const char*, const char*> defaults[] = {
        {"UseAble", "0"},         {"AllowInSafeZone", "1"}, {"MaterialType", "3"},   {"ExperiencePoints", "60"},
        {"ResurrectionType", "1"}, {"HurtAble", "0"},       {"StartShield", "0.000000"}, {"Fall_Damage", "1.000000"},
    };
    for (const auto& [key, text] : defaults)
        EXPECT_EQ(gametest::describedDefault(FirstPersonGameRules::classNumber, key), text) << key;
}

} // namespace
