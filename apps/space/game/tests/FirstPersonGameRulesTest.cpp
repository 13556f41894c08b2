// The first-person rules: health per entity, damage scaled by its type's
// factor, healing, death with its outputs, god mode and the impulse push.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityClass.h"
#include "math/Vector.h"
#include "rules/FirstPersonGameRules.h"
#include "support/EntityFixture.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/TableAbilities.h"

using namespace QelGame;

namespace {

struct FirstPersonGameRulesTest : ::testing::Test, gametest::GameFixture {
    // A class of hurtable monsters (health 100) whose game events and
    // outputs are watched.
    FirstPersonGameRulesTest()
    {
        cls = makeClass(u"Monster");
        rules = new FirstPersonGameRules(cls);
        cls->registerModul(rules);
        rules->setHurtAble(true);
        for (int kind : {FirstPersonGameRules::eventHurt, FirstPersonGameRules::eventHealed,
                         FirstPersonGameRules::eventDied})
            for (int type = 0; type < FirstPersonGameRules::kDamageTypeCount; ++type)
                log.watch(rules->createGameEvent(kind, type, -100000.0f, 100000.0f, false)->getSource(), rules,
                          "kind " + std::to_string(kind));
        log.watch(rules->getHurtEventSource(), rules, "hurt");
        log.watch(rules->getDieEventSource(), rules, "die");
    }
    entitytest::TestEntity* monster()
    {
        cls->compile();
        entitytest::TestEntity* e = makeEntity(cls);
        e->resurrect(); // a new entity: full health
        return e;
    }
    EntityClass* cls;
    FirstPersonGameRules* rules;
    gametest::FiringLog log;
};

TEST_F(FirstPersonGameRulesTest, AHitLowersTheHealthByTheScaledAmountAndReportsIt)
{
    entitytest::TestEntity* e = monster();
    EXPECT_EQ(rules->getHealth(e), 100);
    testsupport::LogCapture lines;
    rules->hurt(e, nullptr, 10, FirstPersonGameRules::damageGeneric);
    EXPECT_EQ(rules->getHealth(e), 90);
    EXPECT_TRUE(lines.contains("EntityHurt(Monster) = 10"));
    EXPECT_EQ(log.names(), (std::vector<std::string>{"hurt", "kind 0"}));
    EXPECT_FLOAT_EQ(log.firings[1].numbers.at(0), 0.9);

    // The type's factor scales the amount before anything sees it.
    rules->setDamageFactor(FirstPersonGameRules::damageBurn, 0.5f);
    log.firings.clear();
    rules->hurtNoSource(e, 5, FirstPersonGameRules::damageBurn);
    EXPECT_EQ(rules->getHealth(e), 87.5f);
    ASSERT_EQ(log.firings.size(), 2u);
    EXPECT_EQ(log.firings[0].numbers.at(0), 2.5);

    // A factor of 0: the hit is reported, the health stays, no game event.
    rules->setDamageFactor(FirstPersonGameRules::damageFall, 0);
    log.firings.clear();
    rules->hurt(e, nullptr, 40, FirstPersonGameRules::damageFall);
    EXPECT_EQ(rules->getHealth(e), 87.5f);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"hurt"}));

    // A type outside the table is no factor; a hit of one counts as type 0.
    lines.clear();
    rules->setDamageFactor(17, 3);
    log.firings.clear();
    rules->hurt(e, nullptr, 10, -1);
    EXPECT_EQ(lines.countContaining("outside 0..16"), 2);
    EXPECT_EQ(rules->getHealth(e), 77.5f);
    EXPECT_EQ(rules->getDamageFactor(17), 1);
    ASSERT_FALSE(log.firings.empty());
    EXPECT_EQ(log.firings[0].numbers.at(1), 0); // the hurt output's type

    // Amounts that are no number change nothing.
    log.firings.clear();
    rules->hurt(e, nullptr, std::nanf(""), 0);
    rules->hurt(e, nullptr, INFINITY, 0);
    EXPECT_EQ(rules->getHealth(e), 77.5f);
    EXPECT_TRUE(log.firings.empty());
    EXPECT_EQ(lines.countContaining("not finite"), 2);
}

TEST_F(FirstPersonGameRulesTest, EveryHitLogsItsLineAndFiresItsOutputsInOrder)
{
    // One monster through a row of hits: the whole line each logs, the
    // outputs it fires (the hurt output with the scaled amount first) and
    // the health it leaves.
    struct Hit {
        float amount;
        int type;
        const char* line;
        std::vector<std::string> outputs;
        float health;
    };
    rules->setDamageFactor(FirstPersonGameRules::damageBurn, 0.5f);
    const std::vector<Hit> hits = {
        {10, 0, "EntityHurt(Monster) = 10", {"hurt", "kind 0"}, 90},
        {2.5f, FirstPersonGameRules::damageBurn, "EntityHurt(Monster) = 2.5", {"hurt", "kind 0"}, 88.75f},
        {-0.1f, 0, "EntityHurt(Monster) = -0.1", {"hurt", "kind 1"}, 88.85f},
        {0.00001f, 0, "EntityHurt(Monster) = 1e-05", {"hurt", "kind 0"}, 88.84999f},
        {-0.0f, 0, "EntityHurt(Monster) = -0", {"hurt"}, 88.84999f},
        {-1000, 0, "EntityHurt(Monster) = -1000", {"hurt", "kind 1"}, 100},
        {1234567, 0, "EntityHurt(Monster) = 1.23457e+06", {"hurt", "die", "kind 2"}, 0},
        {3, 0, "EntityHurt(Monster) = 3", {"hurt"}, 0},
    };
    entitytest::TestEntity* e = monster();
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.line);
        testsupport::LogCapture lines;
        log.firings.clear();
        rules->hurt(e, nullptr, hit.amount, hit.type);
        EXPECT_EQ(lines.lines, (std::vector<std::string>{hit.line}));
        EXPECT_EQ(log.names(), hit.outputs);
        ASSERT_FALSE(log.firings.empty());
        EXPECT_EQ(log.firings[0].numbers.at(0), hit.amount * rules->getDamageFactor(hit.type));
        EXPECT_FLOAT_EQ(rules->getHealth(e), hit.health);
    }

    // The class's name as it is, whatever its length or letters.
    struct Named {
        std::u16string name;
        float amount;
        std::string line;
    };
    const std::vector<Named> named = {
        {u"Gr\u00fcnling", 3, "EntityHurt(Gr\xc3\xbcnling) = 3"},
        {std::u16string(300, u'x'), 3, "EntityHurt(" + std::string(300, 'x') + ") = 3"},
        // Around the 256 bytes a line takes without allocating: the longest
        // line that fits, and one a few bytes longer.
        {std::u16string(228, u'y'), -1.2345678e-30f, "EntityHurt(" + std::string(228, 'y') + ") = -1.23457e-30"},
        {std::u16string(230, u'z'), -1.2345678e-30f, "EntityHurt(" + std::string(230, 'z') + ") = -1.23457e-30"},
        {u"Monster", 3, "EntityHurt(Monster) = 3"},
    };
    for (const Named& hit : named) {
        SCOPED_TRACE(hit.line.substr(0, 40));
        EntityClass* other = makeClass(hit.name.c_str());
        other->compile();
        testsupport::LogCapture lines;
        rules->hurt(makeEntity(other), nullptr, hit.amount, 0);
        EXPECT_EQ(lines.lines, (std::vector<std::string>{hit.line}));
    }
}

TEST_F(FirstPersonGameRulesTest, HealingIsCappedAtTheMaximumAndTheDeadStayDead)
{
    entitytest::TestEntity* e = monster();
    entitytest::TestEntity* killer = makeEntity(cls);
    rules->setHealth(e, 90);
    rules->hurt(e, nullptr, -30, 0);
    EXPECT_EQ(rules->getHealth(e), 100);
    EXPECT_EQ(log.names().back(), "kind 1");
    EXPECT_FLOAT_EQ(log.firings.back().numbers.at(0), 1.0);

    rules->setHealth(e, 5);
    log.firings.clear();
    rules->hurt(e, killer, 10, 0);
    EXPECT_EQ(rules->getHealth(e), 0);
    EXPECT_TRUE(rules->isDead(e));
    EXPECT_EQ(log.names(), (std::vector<std::string>{"hurt", "die", "kind 2"}));
    EXPECT_EQ(log.firings[1].p1, killer);
    // A dead entity can neither be hurt nor healed; the hurt output still
    // hears of it.
    log.firings.clear();
    rules->hurt(e, killer, 10, 0);
    rules->hurt(e, killer, -50, 0);
    EXPECT_EQ(rules->getHealth(e), 0);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"hurt", "hurt"}));
    // Resurrected, it is whole again.
    e->resurrect();
    EXPECT_EQ(rules->getHealth(e), 100);
    EXPECT_FALSE(rules->isDead(e));
}

TEST_F(FirstPersonGameRulesTest, ADeathOfATypeWithItsOwnDieOutputFiresOnlyThatOne)
{
    const int children = rules->getModulCount();
    EventSource1P<Entity*>* burnt = rules->getDieEventSourceForType(FirstPersonGameRules::damageBurn);
    EXPECT_EQ(rules->getDieEventSourceForType(FirstPersonGameRules::damageBurn), burnt);
    EXPECT_EQ(rules->getModulCount(), children + 1);
    EXPECT_EQ(rules->getDieEventSourceForType(17), nullptr);
    log.watch(burnt, rules, "burnt");
    entitytest::TestEntity* e = monster();
    rules->hurtOverTime(e, 2.0, 1.0f); // 50 a second
    EXPECT_EQ(log.names(), (std::vector<std::string>{"hurt", "burnt", "kind 2"}));
    EXPECT_FLOAT_EQ(log.firings.back().numbers.at(0), 100.0);
    EXPECT_TRUE(rules->isDead(e));
}

TEST_F(FirstPersonGameRulesTest, WithoutHealthAnEntityReportsItsStartHealthAndNeverDies)
{
    rules->setHurtAble(false);
    rules->setStartHealth(70);
    entitytest::TestEntity* e = monster();
    rules->hurt(e, nullptr, 500, 0);
    EXPECT_EQ(rules->getHealth(e), 70);
    EXPECT_FALSE(rules->isDead(e));
    EXPECT_FALSE(rules->hasHealthItem());
    // Switched on after the class was compiled, there is still no health.
    rules->setHurtAble(true);
    rules->hurt(e, nullptr, 500, 0);
    EXPECT_FALSE(rules->isDead(e));
    EXPECT_EQ(log.names(), (std::vector<std::string>{"hurt", "hurt"}));
}

TEST_F(FirstPersonGameRulesTest, GodModeOnlyHearsOfTheHit)
{
    entitytest::TestEntity* e = monster();
    e->setModifyFlags(QEL_MODIFYFLAGS_GOD_MODE);
    rules->hurt(e, nullptr, 500, 0);
    EXPECT_EQ(rules->getHealth(e), 100);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"hurt"}));
}

TEST_F(FirstPersonGameRulesTest, LinkedAbilitiesGiveTheMaximumHealth)
{
    EXPECT_EQ(rules->getCalcedMaxHealth(nullptr), 100);
    // Abilities without "gameabilities_health" make the maximum 0.
    rules->setAbilities(new gametest::TableAbilities());
    entitytest::TestEntity* e = monster();
    EXPECT_EQ(rules->getCalcedMaxHealth(e), 0);
    EXPECT_EQ(rules->getHealth(e), 0);
}

TEST_F(FirstPersonGameRulesTest, AnImpulseHitPushesAwayFromTheAttackerAndUp)
{
    entitytest::TestEntity* e = monster();
    qel_refptr<entitytest::RecordingNetEntity> body(new entitytest::RecordingNetEntity(CVector3(0, 0, 0)));
    body->mass = 10;
    e->net = body.get();
    entitytest::TestEntity* attacker = makePlacedEntity(cls, CVector3(3, 0, 0));
    rules->hurt(e, attacker, 40, FirstPersonGameRules::damageMechanicalImpulse);
    ASSERT_EQ(body->impulses.size(), 1u);
    const CVector3 push = body->impulses[0];
    EXPECT_NEAR(push.x, -20 / std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(push.y, 20 / std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(push.z, 0, 1e-6);
    // Other types push nothing, nor does a heal of an impulse type.
    rules->hurt(e, attacker, 40, FirstPersonGameRules::damageGeneric);
    rules->hurt(e, attacker, -40, FirstPersonGameRules::damageCutImpulse);
    EXPECT_EQ(body->impulses.size(), 1u);
    e->net = nullptr;
}

TEST(FirstPersonGameRulesNames, TheSeventeenDamageTypesAreNamedInOrder)
{
    EXPECT_EQ(CQelString(FirstPersonGameRules::damageTypeName(0)), CQelString(u"Generic_Damage"));
    EXPECT_EQ(CQelString(FirstPersonGameRules::damageTypeName(8)), CQelString(u"Burn_Damage"));
    EXPECT_EQ(CQelString(FirstPersonGameRules::damageTypeName(14)), CQelString(u"UnterWater_Damage"));
    EXPECT_EQ(CQelString(FirstPersonGameRules::damageTypeName(16)), CQelString(u"CutImpulse_Damage"));
    EXPECT_EQ(FirstPersonGameRules::damageTypeName(-1), nullptr);
    EXPECT_EQ(FirstPersonGameRules::damageTypeName(17), nullptr);
}

} // namespace
