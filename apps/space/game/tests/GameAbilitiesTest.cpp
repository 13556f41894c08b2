// The ability set: per-entity values under "<name>Value", the name map
// (depth first, the first ability keeps a name), adding with its message,
// change output and level-up check, the value rules of the four kinds and
// the two list operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/NodeItem.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameAbilities.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "support/FiringLog.h"
#include "support/PlayerAbilities.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Builds a fresh server world and a "Player" class carrying the ability set for each test, then
// hands out players whose network messages can be read back. Abilities belong to the class and are
// shared by its entities, while values are passed and read per entity, so a test changes a value
// through an ability plus an entity and checks it through the entity or the recorded messages. A
// change to an ability itself, such as its default or maximum, affects the whole class, but ends
// with the fixture.
struct GameAbilitiesTest : ::testing::Test, gametest::ServerWorld {
    GameAbilitiesTest()
    {
        // The callback receives the class while it is being set up, which is when the abilities
        // are attached to it. It has to have run before a test body starts, because the tests
        // dereference both members it fills without checking them.
        registerClass(u"Player", u"", nullptr, nullptr, [this](GameEntity* cls) {
            abilities.emplace(cls);
            playerClass = cls;
        });
    }
    // A new player entity with its own network player (its messages).
    EntityInstance* player()
    {
        // The recorder is made before the entity because the spawn call takes it. Keeping the pair
        // in the map lets the messages of two players in one test stay apart.
        entitytest::RecordingNetPlayer* net = netPlayer();
        EntityInstance* e = spawnPlayer(u"Player", net, CVector3(0, 0, 0));
        nets[e] = net;
        return e;
    }
    // Takes entities made by player(). For another one the map's operator[] would insert a null
    // recorder, which the loop then dereferences.
    std::vector<std::string> messages(EntityInstance* e)
    {
        std::vector<std::string> out;
        for (const auto& m : nets[e]->messages)
            out.push_back(toUtf8(m.text));
        return out;
    }
    GameAbilities* set() { return abilities->set; }

    // Optional because its constructor needs the class, which is first available inside the
    // registration callback.
    std::optional<gametest::PlayerAbilities> abilities;
    GameEntity* playerClass = nullptr;
    std::map<EntityInstance*, entitytest::RecordingNetPlayer*> nets;
};

TEST_F(GameAbilitiesTest, EachEntityKeepsItsValuesInItemsNamedAfterTheAbility)
{
    // The per-entity storage is declared in the class's state description, so the item names are
    // checked there before an entity exists. An int, a bool, a text and a grade ability are
    // covered.
    std::vector<std::string> names;
    CNodeDescription* description = playerClass->getStateDescription();
    for (int i = 0; i < description->getItemCount(); ++i)
        names.push_back(toUtf8(description->getItem(i)->getName()));
    for (const char* item : {"gameabilities_nameValue", "gameabilities_strengthValue",
                             "gameabilities_FasterLearningValue", "gameabilities_AikidoValue"})
        EXPECT_NE(std::find(names.begin(), names.end(), item), names.end()) << item;

    EntityInstance* a = player();
    EntityInstance* b = player();
    EXPECT_EQ(toUtf8(a->getAbilityAsString(u"gameabilities_name")), "Tovak");
    EXPECT_EQ(a->getAbilityAsInt(u"gameabilities_strength"), 10);
    // Three kinds of value change on one player while the second stays untouched. If the values
    // lived in the shared ability objects, the later checks on b would read "Ana", 14 and 1.
    abilities->name->setValue(a, u"Ana");
    abilities->strength->setValue(a, 14);
    abilities->fasterLearning->setValue(a, true);
    EXPECT_EQ(toUtf8(a->getAbilityAsString(u"gameabilities_name")), "Ana");
    EXPECT_EQ(a->getAbilityAsInt(u"gameabilities_strength"), 14);
    // A yes/no ability read as a number gives 1 when learned and 0 when not.
    EXPECT_EQ(a->getAbilityAsInt(u"gameabilities_FasterLearning"), 1);
    EXPECT_EQ(toUtf8(b->getAbilityAsString(u"gameabilities_name")), "Tovak");
    EXPECT_EQ(b->getAbilityAsInt(u"gameabilities_strength"), 10);
    EXPECT_EQ(b->getAbilityAsInt(u"gameabilities_FasterLearning"), 0);
    // Only a text ability has a text.
    EXPECT_TRUE(a->getAbilityAsString(u"gameabilities_strength").isEmpty());

    // A default changed after the class was compiled reaches new entities
    // through their creation.
    abilities->strength->setDefaultValue(12);
    EXPECT_EQ(player()->getAbilityAsInt(u"gameabilities_strength"), 12);
}

TEST_F(GameAbilitiesTest, TheListGivesEveryAbilityInNameOrder)
{
    GameAbilities::AbilityList list;
    set()->getAbilityList(list);
    std::vector<std::string> names;
    for (const auto& [name, ability] : list) {
        names.push_back(toUtf8(name));
        EXPECT_EQ(ability->getGameAbilities(), set());
    }
    // The order compares character codes, so the capitals in "Aikido" and "FasterLearning" come
    // before the lower-case names. Group names are absent, although groups are modules in the same
    // tree.
    EXPECT_EQ(names, (std::vector<std::string>{"gameabilities_Aikido", "gameabilities_FasterLearning",
                                               "gameabilities_exp", "gameabilities_health",
                                               "gameabilities_learningpoints", "gameabilities_level", "gameabilities_name",
                                               "gameabilities_regeneration", "gameabilities_strength"}));
    // The queries go to the class's set, so they work with a null entity.
    EXPECT_TRUE(set()->hasAbility(nullptr, u"gameabilities_Aikido"));
    EXPECT_FALSE(set()->hasAbility(nullptr, u"gameabilitiesgroup_body"));
    EXPECT_EQ(set()->getAbilityByName(u"gameabilities_Aikido"), abilities->aikido);
}

TEST_F(GameAbilitiesTest, TheFirstAbilityMetDepthFirstKeepsItsName)
{
    GameEntity* cls = registerClass(u"Twins", u"", nullptr, nullptr, [](GameEntity* c) {
        auto* set = new GameAbilities(c);
        c->registerModul(set);
        // The tree is set > outer > inner > "Deep", with "Late" directly under the set. A walk by
        // levels would meet "Late" first; going depth first reaches "Deep" first, which is what
        // the lookup below tells apart.
        auto* outer = gametest::PlayerAbilities::add<GameAbilityGroup>(set, c, u"outer", u"Outer");
        auto* inner = gametest::PlayerAbilities::add<GameAbilityGroup>(outer, c, u"inner", u"Inner");
        gametest::PlayerAbilities::add<IntGameAbility>(inner, c, u"twin", u"Deep");
        gametest::PlayerAbilities::add<IntGameAbility>(set, c, u"twin", u"Late");
    });
    auto* set = static_cast<GameAbilities*>(cls->getEntityModulByClassName(u"GameAbilities"));
    ASSERT_NE(set, nullptr);
    BaseGameAbility* found = set->getAbilityByName(u"twin");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(toUtf8(found->getPublicName()), "Deep");
    // Index 0 is the outer group and index 1 is "Late". Losing the name does not detach an
    // ability: it still knows its set, though the name lookup leads to the other one.
    auto* late = static_cast<BaseGameAbility*>(set->getModul(1));
    EXPECT_EQ(late->getGameAbilities(), set);
    // Registering again adds nothing and keeps the first.
    set->doRegister(cls->getStateDescription());
    EXPECT_EQ(set->getAbilityByName(u"twin"), found);
}

TEST_F(GameAbilitiesTest, AddingReportsPositiveAmountsChangesTheValueAndFiresTheChangeOutput)
{
    gametest::FiringLog log;
    log.watch(abilities->strength->getChangeEventSource(), abilities->strength, "strength changed");
    log.watch(abilities->learningPoints->getChangeEventSource(), abilities->learningPoints, "points changed");
    EntityInstance* e = player();

    // Adding zero is no change, so the output stays silent.
    e->addIntToAbility(u"gameabilities_strength", 0);
    EXPECT_TRUE(log.firings.empty());
    // From the default 10, +3 and then -5 give 8. Both steps fire the output, but the loss is not
    // announced, and the message shows the amount added, not the new total. The 4 learning points
    // fire their output without any message, so a positive amount alone does not guarantee one.
    e->addIntToAbility(u"gameabilities_strength", 3);
    e->addIntToAbility(u"gameabilities_strength", -5);
    e->addIntToAbility(u"gameabilities_learningpoints", 4);
    EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_strength"), 8);
    EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_learningpoints"), 4);
    EXPECT_EQ(messages(e), (std::vector<std::string>{"Strength: 3"}));
    EXPECT_EQ(log.names(), (std::vector<std::string>{"strength changed", "strength changed", "points changed"}));
    EXPECT_EQ(log.firings[0].entity, e);

    // Int values stop at the ends of their range.
    abilities->strength->setValue(e, INT_MAX - 1);
    e->addIntToAbility(u"gameabilities_strength", 10);
    EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_strength"), INT_MAX);
}

TEST_F(GameAbilitiesTest, EachKindHasItsOwnValueRule)
{
    EntityInstance* e = player();
    // A yes/no skill: 1 and -1 learn it, nothing unlearns it.
    struct Row {
        int amount;
        bool learned;
    };
    // The rows run on one entity and build on each other, so their order matters. 2 and 0 leave
    // the skill unlearned, -1 learns it, and -2 and 1 then find it learned and must leave it so.
    for (const Row& row : {Row{2, false}, Row{0, false}, Row{-1, true}, Row{-2, true}, Row{1, true}}) {
        abilities->fasterLearning->addValueAsInt(e, row.amount);
        EXPECT_EQ(abilities->fasterLearning->getValue(e), row.learned) << row.amount;
    }

    // A grade: never above maxValue by adding, any value by setting, read
    // within the grades.
    LevelGameAbility* aikido = abilities->aikido;
    aikido->addValueAsInt(e, 3);
    EXPECT_EQ(aikido->getValue(e), 3);
    // 3 + 5 would be 8 but stops at the maximum of 4. The stored value is then 4 while the read as
    // a number gives 3, the last index of four grades counted from 0.
    aikido->addValueAsInt(e, 5);
    EXPECT_EQ(aikido->getValue(e), 4);
    EXPECT_EQ(aikido->getValueAsInt(e), 3); // four grades
    // The subtraction starts from the stored 4, not from the 3 that was read: 4 - 9 = -5. There is
    // no lower limit, neither on adding nor on reading.
    aikido->addValueAsInt(e, -9);
    EXPECT_EQ(aikido->getValueAsInt(e), -5);
    // A maximum of 0 is a real ceiling and does not mean "no limit": 0 + 1 stays 0. Setting
    // ignores the ceiling, as 77 shows.
    aikido->setMaxValue(0);
    aikido->setValue(e, 0);
    aikido->addValueAsInt(e, 1);
    EXPECT_EQ(aikido->getValue(e), 0);
    aikido->setValue(e, 77);
    EXPECT_EQ(aikido->getValue(e), 77);

    // Text abilities take no amounts; the base has no value.
    abilities->name->addValueAsInt(e, 5);
    EXPECT_EQ(toUtf8(abilities->name->getValue(e)), "Tovak");
    EXPECT_EQ(abilities->name->getValueAsInt(e), 0);
    qel_refptr<BaseGameAbility> plain(new BaseGameAbility());
    plain->addValueAsInt(e, 3);
    EXPECT_EQ(plain->getValueAsInt(e), 0);
    EXPECT_TRUE(plain->getAbilityValueAsString(e, 100).isEmpty());
}

TEST_F(GameAbilitiesTest, UnknownNamesAndEntitiesWithoutASetReadZeroAndLogOnce)
{
    EntityInstance* e = player();
    testsupport::LogCapture lines;
    EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_none"), 0);
    EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_none"), 0);
    e->addIntToAbility(u"gameabilities_none", 4);
    EXPECT_TRUE(e->getAbilityAsString(u"gameabilities_none").isEmpty());
    // Two number reads, one add and one text read of the same unknown name share a single log
    // line.
    EXPECT_EQ(lines.countContaining("gameabilities_none"), 1);
    EXPECT_TRUE(nets[e]->messages.empty());

    // The report is once per class and name in the process: a name of its
    // own for every run of the test.
    static int run = 0;
    const CQelString name = CQelString(u"gameabilities_strength") + ++run;
    registerClass(u"Rock");
    EntityInstance* rock = spawn(u"Rock", CVector3(0, 0, 0));
    // Drops what the first half and the spawn logged, so the count covers the three calls below.
    lines.clear();
    EXPECT_EQ(rock->getAbilityAsInt(name), 0);
    rock->addIntToAbility(name, 3);
    EXPECT_EQ(rock->getAbilityAsInt(name), 0);
    EXPECT_EQ(lines.countContaining("Rock has no first-person rules"), 1);
}

TEST_F(GameAbilitiesTest, EnoughExperienceRaisesTheLevelOnceAndHeals)
{
    for (bool faster : {false, true}) {
        SCOPED_TRACE(faster);
        // A new player per pass, so experience, level and messages start from nothing again.
        EntityInstance* e = player();
        e->resurrect(); // full health: 100
        abilities->rules->setHealth(e, 95);
        abilities->fasterLearning->setValue(e, faster);
        // 249 is one short of the 250 needed at level 0, and the next single point crosses the
        // line.
        e->addIntToAbility(u"gameabilities_exp", 249);
        EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_level"), 0);
        e->addIntToAbility(u"gameabilities_exp", 1);
        EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_level"), 1);
        // Faster learning raises the gain from 5 points to 7.
        EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_learningpoints"), faster ? 7 : 5);
        EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_health"), 110);
        EXPECT_EQ(abilities->rules->getHealth(e), 105); // healed 10, within the new maximum
        // The experience message precedes those of the level-up it causes. The learning points
        // gained are not announced.
        EXPECT_EQ(messages(e), (std::vector<std::string>{"Exp: 249", "Exp: 1", "Level: 1", "Health: 10"}));
    }

    // From 0 to 800 at once: one level; the next gain gives the next.
    EntityInstance* e = player();
    // 800 passes both 250 and 750, yet one addition checks for a single level. The next point
    // makes 801, which still exceeds 750, so level 2 follows; 802 is short of 1500.
    e->addIntToAbility(u"gameabilities_exp", 800);
    EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_level"), 1);
    e->addIntToAbility(u"gameabilities_exp", 1);
    EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_level"), 2);
    e->addIntToAbility(u"gameabilities_exp", 1);
    EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_level"), 2); // 1500 for level 3
}

TEST_F(GameAbilitiesTest, TheLevelUpNumbersAndTheHealthMaximumComeFromTheRules)
{
    FirstPersonGameRules* rules = abilities->rules;
    // The argument is the current level and the result the total experience for the next one. The
    // steps grow by 250 per level: 250, then 250 + 500 = 750, and 250 + 500 + 750 + 1000 + 1250 =
    // 3750 at level 4.
    EXPECT_EQ(rules->getLevelUp(nullptr, 0), 250);
    EXPECT_EQ(rules->getLevelUp(nullptr, 1), 750);
    EXPECT_EQ(rules->getLevelUp(nullptr, 4), 3750);
    // A level from a damaged save cannot overflow the arithmetic.
    EXPECT_EQ(rules->getLevelUp(nullptr, INT_MAX), INT_MAX);
    EXPECT_EQ(rules->getLevelUp(nullptr, -2), 0);
    EXPECT_EQ(rules->getNewLearningPoints(nullptr), 5);

    // A new entity whose health ability is 120 starts with 120 (100 %).
    abilities->health->setDefaultValue(120);
    EntityInstance* e = player();
    e->resurrect();
    EXPECT_EQ(rules->getCalcedMaxHealth(e), 120);
    EXPECT_EQ(rules->getHealth(e), 120);
    // Without abilities the maximum is MaxHealth again.
    rules->setAbilities(nullptr);
    EXPECT_EQ(rules->getCalcedMaxHealth(e), 100);
    EXPECT_EQ(e->getAbilityAsInt(u"gameabilities_health"), 0);
}

TEST_F(GameAbilitiesTest, TheRulesDescribeTheirSetAsAPointerToAGameAbilitiesModule)
{
    qel_refptr<EntityClassDesc> described = EntityGeneralStore::getInstance()->describeObject(abilities->rules);
    ASSERT_NE(described, nullptr);
    // The cast also yields null when the property is missing, so the assertion below covers both a
    // missing property and one of the wrong kind.
    auto* pointer = dynamic_cast<EntityModulPointerPropertyDesc*>(described->findProperty(u"Abilities"));
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(toUtf8(pointer->getType()), "GameAbilities");
    EXPECT_EQ(abilities->rules->getAbilities(), set());
}

TEST_F(GameAbilitiesTest, TheDependsAndGradeListsHoldOneReferenceAndRefuseNull)
{
    qel_refptr<BoolGameAbility> skill(new BoolGameAbility());
    qel_refptr<IntGameAbility> a(new IntGameAbility()), b(new IntGameAbility()), stranger(new IntGameAbility());
    EXPECT_EQ(skill->addDepends(nullptr), nullptr);
    // An ability cannot depend on itself; the refusal looks the same as for null.
    EXPECT_EQ(skill->addDepends(skill.get()), nullptr);
    skill->addDepends(a.get());
    // Inserting at 0 puts b before a. Index 5 lies beyond the two entries and is refused.
    EXPECT_TRUE(skill->insertDepends(0, b.get()));
    EXPECT_FALSE(skill->insertDepends(5, b.get()));
    ASSERT_EQ(skill->getDependsCount(), 2);
    EXPECT_EQ(skill->getDepends(0), b.get());
    EXPECT_EQ(skill->getDepends(2), nullptr);
    // One reference is held by the local pointer and one by the list. Removing or clearing must
    // give back exactly the list's share, hence the counts of 1 further down.
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(skill->indexOfDepends(a.get()), 1);
    EXPECT_EQ(skill->indexOfDepends(stranger.get()), -1);
    EXPECT_FALSE(skill->removeDepends(stranger.get()));
    EXPECT_TRUE(skill->removeDepends(b.get()));
    EXPECT_EQ(b->getRefCount(), 1);
    // After b is removed, a is the sole entry at index 0, so 1 is out of range.
    EXPECT_FALSE(skill->deleteDepends(1));
    skill->clearDepends();
    EXPECT_EQ(a->getRefCount(), 1);

    qel_refptr<LevelGameAbility> graded(new LevelGameAbility());
    qel_refptr<LevelGameAbilityName> white(new LevelGameAbilityName(u"White"));
    EXPECT_EQ(white->getLearningPoints(), 10);
    EXPECT_EQ(graded->addStateNames(nullptr), nullptr);
    graded->addStateNames(white.get());
    // The new name goes straight to the list without a local pointer, so the list is what keeps it
    // alive. It pushes "White" to index 1, the index deleted below.
    graded->insertStateNames(0, new LevelGameAbilityName(u"None", 0));
    EXPECT_EQ(toUtf8(graded->getStateNames(0)->getPublicName()), "None");
    EXPECT_EQ(graded->indexOfStateNames(white.get()), 1);
    EXPECT_TRUE(graded->deleteStateNames(1));
    EXPECT_EQ(white->getRefCount(), 1);
}

} // namespace
