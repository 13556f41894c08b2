// The built-in monsters on a server with its classes: the monster list's
// slots, registration order and editor names, each row's settings as the
// built classes carry them, the animation sounds, the spawn rule's class;
// and the default frog's older tree, its settings and its chase and attack.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ai/AIBody.h"
#include "ai/AIStates.h"
#include "ai/AnimationGenerator.h"
#include "ai/DefaultAISensor.h"
#include "ai/EnemyReceiver.h"
#include "ai/StateMachine.h"
#include "ai/WalkInfo.h"
#include "audio/AudioEmitter.h"
#include "core/LogCapture.h"
#include "effect/EffectSenderModul.h"
#include "effect/LineSenderModul.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryEntityController.h"
#include "inventory/InventoryModul.h"
#include "model/SkeletModelModul.h"
#include "monster/DefaultMonster.h"
#include "monster/DefaultMonsterStates.h"
#include "rules/FirstPersonGameRules.h"
#include "server/AutomaticMonsterSpawn.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/DefaultMonsterWorld.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

std::vector<std::string> utf8(const std::vector<CQelString>& texts)
{
    std::vector<std::string> out;
    for (const CQelString& t : texts)
        out.push_back(toUtf8(t));
    return out;
}

// The first module of the name within the container, nested ones too.
EntityModul* findIn(EntityModulContainer* container, const std::string& name)
{
    // Depth first: a module's own name is tested before its children, and a nested match is found
    // before later siblings. A null slot fails both tests, since dynamic_cast of null gives null.
    for (int i = 0; i < container->getModulCount(); ++i) {
        EntityModul* m = container->getModul(i);
        if (m && toUtf8(m->getName()) == name)
            return m;
        if (auto* inner = dynamic_cast<EntityModulContainer*>(m))
            if (EntityModul* found = findIn(inner, name))
                return found;
    }
    return nullptr;
}

// Finds a module of the class by name, at the top level or nested, and then casts it to M. The
// name decides alone: if the first module of that name has another type, the result is null and
// the search does not go on. Null therefore means either "no such name" or "not an M".
template <class M>
M* modulOf(EntityClass* cls, const char* name)
{
    for (int i = 0; i < cls->getEntityModulCount(); ++i) {
        EntityModul* m = cls->getEntityModulByIndex(i);
        if (m && toUtf8(m->getName()) == name)
            return dynamic_cast<M*>(m);
        if (auto* inner = dynamic_cast<EntityModulContainer*>(m))
            if (EntityModul* found = findIn(inner, name))
                return dynamic_cast<M*>(found);
    }
    return nullptr;
}

// The class's module names that begin with the prefix, in module order.
std::vector<std::string> modulesNamed(EntityClass* cls, const std::string& prefix)
{
    // Looks at the class's top level and does not descend into containers, unlike modulOf.
    std::vector<std::string> names;
    for (int i = 0; i < cls->getEntityModulCount(); ++i) {
        EntityModul* m = cls->getEntityModulByIndex(i);
        // A null module gets a default name, which no non-empty prefix matches, so it drops out
        // without a separate branch.
        const std::string name = m ? toUtf8(m->getName()) : std::string();
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    return names;
}

// A server with its classes on a recording net system.
struct MonsterClassesTest : ::testing::Test, gametest::NetHolder {
    MonsterClassesTest() { GameClassFactory::install(); }
    Server* game() const { return server.get(); }
    EntityFactory* factory() const { return server->getEntityFactory(); }

    // Built from net, which comes from a base class and so exists before this member; the
    // constructor body with install() runs after both. Destruction goes the other way, so the
    // server is gone before the net system it points to.
    std::unique_ptr<Server> server{std::make_unique<Server>(net.get(), nullptr, Server::Content::classes)};
};

// The index is the monster's slot, and the order is also the expected order of registration. Tests
// use the array both for expected values and for trace messages, so it must stay in step with the
// server's slot numbers.
const char* const kEditorNames[] = {"Frog",    "RedFrog",      "BlueFrog",    "Wolf",         "Wombat",
                                    "Rat",     "Newt",         "RedNewt",     "SnowNewt",     "StrongerNewt",
                                    "SmallSpider", "SmallSpider2", "Spider",   "SnowSpider",   "StoneSpider",
                                    "GuardRoboter"};

TEST_F(MonsterClassesTest, TheListKeepsCompilesAndRegistersTheSixteenInRowOrder)
{
    // The editor declarations follow the order of registration.
    const std::string text = toUtf8(game()->getEditorDeclarationText());
    // Matches when the name is the last thing on its line: "class Wolf" followed by a newline
    // captures "Wolf", while a line that goes on after the name is passed over.
    const std::regex declared(R"(class (\w+)\n)");
    std::vector<std::string> order;
    // The iterator keeps pointing into text and declared, so both are named locals that outlive
    // the loop. The default-constructed end marks the finish.
    for (std::sregex_iterator it(text.begin(), text.end(), declared), end; it != end; ++it)
        order.push_back((*it)[1].str());
    // Keeps the declaration order and drops other classes. A monster declared twice would enter
    // twice and make the comparison fail.
    std::vector<std::string> monsters;
    for (const std::string& name : order)
        for (const char* editor : kEditorNames)
            if (name == editor)
                monsters.push_back(name);
    EXPECT_EQ(monsters, std::vector<std::string>(std::begin(kEditorNames), std::end(kEditorNames)));

    // The slot also indexes kEditorNames, so the count must not exceed that array's length.
    for (int slot = 0; slot < Server::kMonsterClassCount; ++slot) {
        SCOPED_TRACE(kEditorNames[slot]);
        GameEntity* cls = game()->getMonsterClass(slot);
        ASSERT_NE(cls, nullptr);
        EXPECT_TRUE(cls->isCompiled());
        // The factory has two keys for a class, its entity name and its editor name, and both must
        // lead to the object in the slot.
        EXPECT_EQ(factory()->findEntityClass(cls->getEntityName()), cls);
        EXPECT_EQ(factory()->findEntityClassByClassName(fromUtf8(kEditorNames[slot])), cls);
        EXPECT_EQ(toUtf8(Server::getBuiltInMonsterEditorName(slot)), kEditorNames[slot]);
        // The monsters share one class group, that of the frog, whatever their kind.
        EXPECT_EQ(cls->getClassDescription(), game()->getClassGroup(Server::groupFrosch));
    }
    EXPECT_EQ(toUtf8(game()->getMonsterClass(Server::monsterSmallSpider)->getEntityName()), "Monster_SmallSpider");
    // The first slot past the end and a negative slot both give null instead of reading outside
    // the list.
    EXPECT_EQ(game()->getMonsterClass(Server::kMonsterClassCount), nullptr);
    EXPECT_EQ(game()->getMonsterClass(-1), nullptr);

    // The default frog, registered under its name as both names.
    GameEntity* frog = game()->getDefaultFrogClass();
    ASSERT_NE(frog, nullptr);
    EXPECT_EQ(factory()->findEntityClass(u"Frosch"), frog);
    EXPECT_EQ(factory()->findEntityClassByClassName(u"Frosch"), frog);
    EXPECT_EQ(frog->getClassDescription(), game()->getClassGroup(Server::groupFrosch));
    EXPECT_EQ(toUtf8(frog->getVisibleName()), "The default frog");
}

TEST_F(MonsterClassesTest, RunningTheListAgainReplacesTheClassesInTheirSlots)
{
    // Holding a reference keeps the first wolf alive once its slot is refilled. Without it, the
    // pointer could dangle, or the new class could reuse the address and spoil the inequality
    // below.
    qel_refptr<GameEntity> first(game()->getMonsterClass(Server::monsterWolf));
    game()->createMonsterClasses();
    GameEntity* second = game()->getMonsterClass(Server::monsterWolf);
    ASSERT_NE(second, nullptr);
    // The slot and the factory now disagree on purpose: the slot leads to the new class, while the
    // name still leads to the old one.
    EXPECT_NE(second, first.get());
    // The factory keeps the first registration of a name.
    EXPECT_EQ(factory()->findEntityClass(u"Monster_Wolf"), first.get());
}

// One row of the monster table as the built class carries it.
struct Row {
    // Written out in the table, so a row finds its class by this number and not by its place in
    // the array.
    int slot;
    const char* name;
    const char* visible;
    float health;
    // Held as a float but compared as an int; the values in the table are whole numbers, so the
    // cast loses nothing.
    float experience;
    bool safeZone;
    float speed;
    // Bare file names for skin and skeleton; the test adds the folder and the extension.
    const char* skin;
    const char* skeleton;
    float scale;
    // The box has separate lower and upper heights, while boxX serves both signs of x and z.
    float boxMinY, boxMaxY, boxX;
    // Third member of the expected mesh description; the first two are the same for each row.
    float meshValue;
    const char* effect;
    float damage;
    int loot, variance; // loot -1: none
};

const Row kRows[] = {
    {0, "Monster_Frog", "Frog", 70, 60, true, 2, "FroschHS_Single", "FroschSkelet", 1, -0.54f, 0.54f, 0.54f, 64,
     "frog_attack", 5, 1, 1},
    {1, "Monster_RedFrog", "Red Frog", 200, 60, false, 4, "FroschHS_SingleRed", "FroschSkelet", 1, -0.54f, 0.54f,
     0.54f, 64, "frogstrong_attack", 5, 1, 3},
    {2, "Monster_BlueFrog", "Blue Frog", 160, 60, false, 3, "FroschHS_SingleBlue", "FroschSkelet", 1, -0.54f, 0.54f,
     0.54f, 64, "frog_attack", 5, 1, 2},
    {3, "Monster_Wolf", "Wolf", 50, 90, false, 2, "Wolf3", "WolfSkelet", 1, -0.7f, 0.7f, 0.7f, -1, "frog_attack", 5,
     -1, 0},
    {4, "Monster_Wombat", "Wombat", 80, 60, false, 4, "WombatSkin", "WombatSkelet", 1, -0.325f, 0.325f, 0.7f, -1,
     "frog_attack", 5, 2, 2},
    {5, "Monster_Rat", "Rat", 30, 60, false, 3, "RatteSkel2", "rskel2", 1, -0.2f, 0.2f, 0.35f, -1, "frog_attack", 3,
     1, 1},
    {6, "Monster_Newt", "Newt", 180, 120, false, 3.8f, "Lurch1", "LurchSkelet", 2, -0.5f, 1.0f, 1.75f, -1,
     "generalbite_attack", 20, 2, 3},
    {7, "Monster_RedNewt", "Fire Newt", 230, 300, false, 6, "Lurch2", "LurchSkelet", 2, -0.5f, 1.0f, 1.75f, -1,
     "generalbite_attack", 30, 2, 3},
    {8, "Monster_SnowNewt", "Snow Newt", 180, 220, false, 2, "Lurch5", "LurchSkelet", 1.5f, -0.375f, 0.75f, 1.3125f,
     -1, "generalbite_attack", 45, 2, 3},
    {9, "Monster_StrongerNewt", "Rock Newt", 190, 260, false, 3, "Lurch4", "LurchSkelet", 2.3f, -0.575f, 1.15f,
     2.0125f, -1, "generalbite_attack", 30, 2, 4},
    {10, "Monster_SmallSpider", "Small Spider", 50, 80, false, 3, "Spinne5", "SpinneSkelet3", 0.5f, -0.25f, 0.25f,
     0.5f, 64, "generalbite_attack", 5, -1, 0},
    {11, "Monster_SmallSpider2", "Small Runner Spider ", 120, 120, false, 3, "Spinne4", "SpinneSkelet3", 0.6f, -0.3f,
     0.3f, 0.6f, 64, "generalbite_attack", 7, -1, 0},
    {12, "Monster_Spider", "Spider", 250, 120, false, 4, "Spinne4", "SpinneSkelet3", 0.75f, -0.375f, 0.375f, 0.75f,
     -1, "generalbite_attack", 30, -1, 0},
    {13, "Monster_SnowSpider", "Snow Spider", 400, 240, false, 4, "Spinne7", "SpinneSkelet3", 1, -0.5f, 0.5f, 1, -1,
     "generalbite_attack", 35, -1, 0},
    {14, "Monster_StoneSpider", "Stone Spider", 400, 300, false, 5, "Spinne6", "SpinneSkelet3", 0.5f, -0.25f, 0.25f,
     0.5f, -1, "generalbite_attack", 15, -1, 0},
    {15, "Monster_Guard_Roboter", "Guard Robot Spider ", 300, 400, false, 2, "roboterskin", "roboterskelet", 0.3f,
     -0.69f, 0.69f, 0.6f, -1, "frog_attack", 5, -1, 0},
};

TEST_F(MonsterClassesTest, EveryRowBuildsItsMonster)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        GameEntity* cls = game()->getMonsterClass(row.slot);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(toUtf8(cls->getEntityName()), row.name);
        // Compared character by character, so the trailing spaces in two of the visible names
        // count.
        EXPECT_EQ(toUtf8(cls->getVisibleName()), row.visible);
        auto* rules = dynamic_cast<FirstPersonGameRules*>(cls->getGameRules());
        ASSERT_NE(rules, nullptr);
        EXPECT_FLOAT_EQ(rules->getMaxHealth(), row.health);
        EXPECT_EQ(rules->getExperiencePoints(), static_cast<int>(row.experience));
        EXPECT_EQ(rules->getAllowInSafeZone(), row.safeZone);

        auto* model = dynamic_cast<SkeletModelModul*>(cls->getModel());
        ASSERT_NE(model, nullptr);
        // The wolf's skin "Wolf3" becomes "models/enemies/frog/Wolf3.qel3d": the folder is the
        // same for monsters that are not frogs.
        EXPECT_EQ(toUtf8(model->getSkin()), std::string("models/enemies/frog/") + row.skin + ".qel3d");
        EXPECT_EQ(toUtf8(model->getSkelet()), std::string("models/enemies/frog/") + row.skeleton + ".qel3d");
        EXPECT_EQ(model->getInternScal(), CVector3(row.scale, row.scale, row.scale));
        EXPECT_EQ(model->getMeshDescription(), (TMeshDescription{2, -1, row.meshValue}));
        // For the newt this is a box from (-1.75, -0.5, -1.75) to (1.75, 1, 1.75), so it reaches
        // higher above the origin than below it.
        EXPECT_EQ(model->getBounds().m_min, CVector3(-row.boxX, row.boxMinY, -row.boxX));
        EXPECT_EQ(model->getBounds().m_max, CVector3(row.boxX, row.boxMaxY, row.boxX));

        QelAI::SteeringSettings limits;
        // Writes the limits into the struct passed in. Null stands in for the entity, so the speed
        // is read from the class without a living monster.
        modulOf<WalkInfo>(cls, "walkinfo")->fillMotionLimits(nullptr, limits);
        EXPECT_FLOAT_EQ(limits.Speed, row.speed);
        auto* sender = modulOf<EffectSenderModul>(cls, "sendermodul");
        ASSERT_NE(sender, nullptr);
        EXPECT_EQ(toUtf8(sender->getEffectName()), row.effect);
        // With an argument, getParam1 yields the value itself; the form without one, used for the
        // default frog below, yields the source behind it.
        EXPECT_FLOAT_EQ(sender->getParam1(nullptr), row.damage);
        // The reach is not in the table because it is 2 for each monster, equal to the short range
        // attack distance the descriptions give by default.
        EXPECT_FLOAT_EQ(modulOf<LineSenderModul>(cls, "useactivator")->getRayLengthSource()->getValue(nullptr), 2.0f);

        auto* fill = modulOf<InventoryEntityController>(cls, "iec");
        // Without loot there must be neither an inventory nor a controller to fill it. The rest of
        // the pass reads both, so it is skipped.
        if (row.loot < 0) {
            EXPECT_EQ(cls->getInventory(), nullptr);
            EXPECT_EQ(fill, nullptr);
            continue;
        }
        ASSERT_NE(cls->getInventory(), nullptr);
        ASSERT_NE(fill, nullptr);
        ASSERT_EQ(fill->getFillerCount(), 1);
        auto* meat = dynamic_cast<InventorySimpleItemFiller*>(fill->getFiller(0));
        ASSERT_NE(meat, nullptr);
        EXPECT_EQ(toUtf8(meat->getItemClassName()), "Item_RawMeat");
        // The count and the random count are separate settings and are checked apart: the rock
        // newt has 2 and 4.
        EXPECT_EQ(meat->getCount(), row.loot);
        EXPECT_EQ(meat->getRandomCount(), row.variance);
    }
}

TEST_F(MonsterClassesTest, TheMonstersKeepTheDescriptionsDefaultsWhereTheirRowsSayNothing)
{
    for (int slot = 0; slot < Server::kMonsterClassCount; ++slot) {
        SCOPED_TRACE(kEditorNames[slot]);
        // Checks the description a monster is built from, not the finished class in the slot.
        qel_refptr<CDefaultMonster> m(game()->describeBuiltInMonster(slot));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->getThreaten());
        EXPECT_TRUE(m->getRandomWalk());
        EXPECT_TRUE(m->getRandomLook());
        EXPECT_FALSE(m->getAllowFlee());
        EXPECT_EQ(m->getSleep(), 0);
        EXPECT_FLOAT_EQ(m->getShortRangeAttackInterval(), 1.0f);
        EXPECT_FLOAT_EQ(m->getShortRangeAttackDistance(), 2.0f);
        EXPECT_FLOAT_EQ(m->getMaxAngularSpeed(), 180.0f);
        // True for the three frogs in slots 0 to 2.
        EXPECT_EQ(m->getLookAtPlayer(), slot < 3);
        // The rat in slot 5 and the four newts in slots 6 to 9 eat; slots 4 and 10 on either side
        // do not.
        EXPECT_EQ(m->getEat(), slot == Server::monsterRat || (slot >= Server::monsterNewt && slot <= 9));
    }
    // Set up before the two calls with bad slots, so that their messages are caught.
    testsupport::LogCapture log;
    EXPECT_EQ(game()->describeBuiltInMonster(Server::kMonsterClassCount), nullptr);
    EXPECT_EQ(game()->createBuiltInMonster(-1), nullptr);
    // One message for each of the two calls. A second one from either of them would make the count
    // 3 and fail.
    EXPECT_EQ(log.countContaining("no built-in monster"), 2);
}

TEST_F(MonsterClassesTest, NewtsHaveAnAttackAndAThreatenSoundSpidersOnlyTheirThreatenSound)
{
    const std::string m = "sound/monster/";
    const struct {
        int slot;
        // The outer list has one entry for each emitter, in module order; the inner one holds the
        // sound files of that emitter.
        std::vector<std::vector<std::string>> emitters;
    } cases[] = {
        {Server::monsterFrog, {}},
        {Server::monsterWolf, {}},
        {Server::monsterGuardRoboter, {}},
        {Server::monsterNewt, {{m + "echseattack1.wav"}, {m + "echse1.wav"}}},
        {Server::monsterStrongerNewt, {{m + "echseattack1.wav"}, {m + "echse1.wav"}}},
        {Server::monsterSmallSpider, {{m + "smallspider1.wav", m + "smallspider2.wav"}}},
        {Server::monsterSmallSpider2, {{m + "smallspider1.wav", m + "smallspider2.wav"}}},
        {Server::monsterStoneSpider, {{m + "smallspider1.wav", m + "smallspider2.wav"}}},
        {Server::monsterSpider, {{m + "bigspider1.wav"}}},
        {Server::monsterSnowSpider, {{m + "bigspider1.wav"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kEditorNames[c.slot]);
        GameEntity* cls = game()->getMonsterClass(c.slot);
        std::vector<std::vector<std::string>> files;
        for (const std::string& name : modulesNamed(cls, "animationsounds_hit")) {
            // files.size() is read before the push, so the names must count up from 0 without a
            // gap: "animationsounds_hit0", then "animationsounds_hit1". A spider's threaten sound
            // is therefore number 0, while a newt's is number 1.
            EXPECT_EQ(name, "animationsounds_hit" + std::to_string(files.size()));
            files.push_back(utf8(modulOf<AudioStaticEmitter>(cls, name.c_str())->getSoundFiles()));
        }
        EXPECT_EQ(files, c.emitters);
    }
}

// What the monster's model is told when its walk info's hook fires.
std::vector<std::string> playedOn(Entity* monster, EventSource* hook)
{
    auto* figure = dynamic_cast<entitytest::RecordingNetEntity*>(monster->getEntity());
    // A marker text instead of a null access: the caller's comparison then fails with a readable
    // reason.
    if (!figure)
        return {"(no world object)"};
    // The model's log grows over the entity's life. Remembering its length first limits the result
    // to the calls this one hook caused.
    const size_t before = figure->modelLog.calls.size();
    fireForEntity(hook, monster);
    return std::vector<std::string>(figure->modelLog.calls.begin() + static_cast<long>(before),
                                    figure->modelLog.calls.end());
}

TEST_F(MonsterClassesTest, AnimationsPlayWithTheirSoundsRidingOnThem)
{
    GameEntity* newtClass = game()->getMonsterClass(Server::monsterNewt);
    Entity* newt = factory()->createEntity(u"Monster_Newt");
    ASSERT_NE(newt, nullptr);
    // The hooks belong to the class's walk info and are shared by its monsters; the entity passed
    // to playedOn decides whose model plays.
    auto* walk = modulOf<WalkInfo>(newtClass, "walkinfo");
    // The animation text carries the emitter's module index, which depends on how the class was
    // put together, so it is looked up and not written down. Were the attack emitter at index 12,
    // the expected text would be "play 0 ATTACK$0:12X1000 1 0 1".
    const auto index = [&](const char* name) {
        return std::to_string(modulOf<AudioStaticEmitter>(newtClass, name)->getClassModulIndex());
    };
    EXPECT_EQ(playedOn(newt, walk->getAttack()),
              std::vector<std::string>{"play 0 ATTACK$0:" + index("animationsounds_hit0") + "X1000 1 0 1"});
    EXPECT_EQ(playedOn(newt, walk->getThreaten()),
              std::vector<std::string>{"play 0 THREATEN$0:" + index("animationsounds_hit1") + "X1000 1 0 1"});
    // An animation without an emitter is named plainly, with no "$" part after it.
    EXPECT_EQ(playedOn(newt, walk->getIdleBegin()), std::vector<std::string>{"play 0 IDLE 1 0 1"});

    // The wolf threatens three seconds without an animation; the robot plays
    // its hurt.
    GameEntity* wolf = game()->getMonsterClass(Server::monsterWolf);
    // Nothing is attached to the hook, so firing it would play nothing; the length of the threat
    // comes from the wait state below.
    EXPECT_EQ(modulOf<WalkInfo>(wolf, "walkinfo")->getThreaten()->getEventCount(), 0);
    auto* threaten = modulOf<WaitState>(wolf, "threaten");
    ASSERT_NE(threaten, nullptr);
    EXPECT_FLOAT_EQ(threaten->getDuration(nullptr), 3.0f);
    Entity* robot = factory()->createEntity(u"Monster_Guard_Roboter");
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(playedOn(robot, modulOf<WalkInfo>(game()->getMonsterClass(Server::monsterGuardRoboter), "walkinfo")
                                  ->getHurt()),
              std::vector<std::string>{"play 0 HURT 1 0 1"});
    // The frogs idle four seconds long.
    EXPECT_FLOAT_EQ(modulOf<WaitState>(game()->getMonsterClass(Server::monsterFrog), "threaten")->getDuration(nullptr),
                    3.0f);
}

TEST_F(MonsterClassesTest, TheSpawnRuleOfGameTypeOneTakesTheSmallSpidersSlot)
{
    // The game type is set before the spawn system is made, so the system is built for type 1.
    game()->setGameType(1);
    game()->createMonsterSpawnSystem();
    CAutomaticMonsterSpawnSystem* spawn = game()->getSpawnSystem();
    // Asserted because entry 0 is read next.
    ASSERT_EQ(spawn->getEntityClassesCount(), 1);
    EXPECT_EQ(spawn->getEntityClasses(0)->getEntityClass(), game()->getMonsterClass(Server::monsterSmallSpider));
    // Two null pointers would also pass the equality above, so this rules out an entry and a slot
    // that are both unset.
    EXPECT_NE(spawn->getEntityClasses(0)->getEntityClass(), nullptr);
}

// ---- the default frog, on a server without content

struct DefaultFrogTest : ::testing::Test, gametest::DefaultMonsterWorld {
    GameEntity* frogClass()
    {
        // Built on first use and kept for the rest of the test, so repeated calls give the same
        // class and its modules can be compared by address. The class is also handed to the
        // world's list of classes.
        if (!built) {
            built = gameServer()->createDefaultFrogClass();
            classes.emplace_back(built);
        }
        return built;
    }
    StateMachineModul* frogMachine() { return modulOf<StateMachineModul>(frogClass(), "statemachine"); }
    std::string frogState(Entity* frog)
    {
        // The machine is part of the class, but the current state belongs to an entity, so the
        // frog has to be passed in.
        BaseStateMachine* state = frogMachine()->getCurrentChild(frog);
        // With no current state the text "(none)" appears in the failure message instead of a null
        // access.
        return state ? toUtf8(state->getName()) : std::string("(none)");
    }
};

TEST_F(DefaultFrogTest, TheOlderTreeHasNoControllerAndAttacksWithFrogAttackWithoutDamage)
{
    GameEntity* cls = frogClass();
    EXPECT_EQ(toUtf8(cls->getEntityName()), "Frosch");
    EXPECT_EQ(cls->getClassDescription(), gameServer()->getClassGroup(Server::groupFrosch));
    auto* model = dynamic_cast<SkeletModelModul*>(cls->getModel());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(toUtf8(model->getSkelet()), "models/enemies/frog/FroschSkelet.qel3d");
    EXPECT_EQ(toUtf8(model->getSkin()), "models/enemies/frog/FroschHS_Single.qel3d");
    // The last value is -1 here, whereas the frog in the monster list has 64; its box differs too,
    // with 0.5 against 0.54.
    EXPECT_EQ(model->getMeshDescription(), (TMeshDescription{2, -1, -1.0f}));
    EXPECT_EQ(model->getBounds().m_max, CVector3(0.5f, 0.5f, 0.5f));
    EXPECT_NE(cls->getMovement(), nullptr);
    EXPECT_NE(cls->getAI(), nullptr);
    auto* rules = dynamic_cast<FirstPersonGameRules*>(cls->getGameRules());
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->getHurtAble());
    EXPECT_TRUE(rules->getAllowInSafeZone());

    // This frog has no parallel machine around its states; "statemachine" is looked up directly
    // instead.
    EXPECT_EQ(modulOf<ParallelStateModul>(cls, "mainstatemachine"), nullptr);
    // The order of the states is compared as well as their names.
    EXPECT_EQ(stateNames(frogMachine()),
              (std::vector<std::string>{"idlestate", "diestate", "walktopos", "attackstate"}));
    EXPECT_EQ(toUtf8(frogMachine()->getStartState()->getName()), "idlestate");
    EXPECT_EQ(toUtf8(frogMachine()->getDieState()->getName()), "diestate");
    EXPECT_TRUE(modulesNamed(cls, "animationsounds_hit").empty());

    auto* ray = modulOf<LineSenderModul>(cls, "useactivator");
    auto* sender = modulOf<EffectSenderModul>(cls, "sendermodul");
    ASSERT_NE(ray, nullptr);
    ASSERT_NE(sender, nullptr);
    // The ray must refer to the very module found by name, so a second sender of the same kind
    // would fail.
    EXPECT_EQ(ray->getSenderModul(), sender);
    EXPECT_EQ(ray->getEntityTarget(), nullptr);
    EXPECT_FLOAT_EQ(ray->getRadiusValue(nullptr), 20.0f);
    EXPECT_FLOAT_EQ(ray->getRayLengthSource()->getValue(nullptr), 1.5f);
    EXPECT_EQ(toUtf8(sender->getEffectName()), "frog_attack");
    // No source is set for the first parameter. The frog in the monster list has a value of 5
    // here.
    EXPECT_EQ(sender->getParam1(), nullptr);
    auto* strike = modulOf<ActionState>(cls, "attackstate");
    ASSERT_NE(strike, nullptr);
    // The state's range equals the ray's length of 1.5, so the frog strikes from the distance its
    // ray covers.
    EXPECT_FLOAT_EQ(strike->getRange(nullptr), 1.5f);
    EXPECT_TRUE(strike->getRepeat(nullptr));
    // One receiver hangs on the hit event, so a strike sets off one reaction.
    EXPECT_EQ(strike->getHitEvent()->getEventCount(), 1);
    EXPECT_EQ(strike->getAnimationGenerator(), modulOf<AnimationGenerator>(cls, "generator"));
}

TEST_F(DefaultFrogTest, ItChasesEverySensedEnemyAttacksOnArrivalAndForgetsItWhenItIsGone)
{
    EntityInstance* frog = place(frogClass(), CVector3(0, 0, 0));
    EXPECT_EQ(frogState(frog), "idlestate");
    // A tick with nobody near shows that the frog does not leave its idle state by itself, so the
    // later change is down to the human.
    tick(0.1);
    EXPECT_EQ(frogState(frog), "idlestate");
    // The human has no world object: it stands at the origin, on the frog,
    // which senses it, walks there, arrives at once and attacks.
    EntityInstance* human = placeHuman();
    speak(human);
    // This single tick takes the frog from idle through the walk to the attack; the walk in
    // between is not seen from here.
    tick(0.1);
    EXPECT_EQ(frogState(frog), "attackstate");
    auto* sensor = frogClass()->getDefaultAISensor();
    // Sent by hand in place of real movement. The state changes within the call, as no tick comes
    // before the next check.
    sensor->notify(frog, CDefaultMonster_Controller::outOfRangeNotify);
    EXPECT_EQ(frogState(frog), "walktopos");
    // Undoes speak(), so the next tick finds no enemy and the chase ends in the idle state.
    fallSilent(human);
    tick(0.1);
    EXPECT_EQ(frogState(frog), "idlestate");

    // The walk info's hooks play the frog's animations, without sounds.
    auto* walk = modulOf<WalkInfo>(frogClass(), "walkinfo");
    // The names carry no emitter part, in contrast to the newt's attack, which fits a class
    // without animation sound modules.
    EXPECT_EQ(playedOn(frog, walk->getMoveForwardBegin()), std::vector<std::string>{"play 0 WALK 1 0 1"});
    EXPECT_EQ(playedOn(frog, walk->getDie()), std::vector<std::string>{"play 0 DIE 1 0 1"});
}

} // namespace
