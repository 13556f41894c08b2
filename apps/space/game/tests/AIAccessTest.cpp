/*
 * Checks what an AI controller can read and drive through its access object, how friend and enemy
 * rules choose classes, how the AI records survive being written and read, and what the debug text
 * looks like. The access tests set values on a recording world object, call the access object and
 * compare what was recorded. The rule tests use a small tree of class descriptions, while the
 * record and debug text tests compare against exact values and lines. Each fixture is built afresh
 * for each test, so changes to classes and rules don't carry over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIController.h"
#include "ai/AIControllerData.h"
#include "ai/AIControllerClass.h"
#include "ai/AIDebugText.h"
#include "ai/AIEvent.h"
#include "ai/FriendEnemyRules.h"
#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "math/Vector.h"
#include "movement/WalkMovement.h"
#include "rules/FirstPersonGameRules.h"
#include "support/ArchiveBytes.h"
#include "support/GameFixture.h"
#include "support/RecordingModel.h"
#include "support/RecordingNet.h"
#include "text/StringList.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Compares each component with the few-ulp tolerance of EXPECT_FLOAT_EQ. A failure is reported at
// these lines rather than at the caller, so the component is known but the failing call has to be
// found from the values.
void expectVector(const CVector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// A walking creature with first-person rules (health 100) and a model that
// records what it plays, steered by an AI controller.
struct AIAccessTest : ::testing::Test, gametest::GameFixture {
    // Each module is made for the class and then filed in its slot; the access object finds
    // movement, model and rules through the class, as the test of a class without them shows.
    AIAccessTest()
    {
        creatures = makeGameClass(u"Creature");
        movement = new WalkMovement(creatures);
        creatures->setMovement(movement);
        rules = new FirstPersonGameRules(creatures);
        rules->setHurtAble(true);
        creatures->setGameRules(rules);
        model = new gametest::RecordingModel(creatures);
        creatures->setModel(model);
        controller = new AIController(creatures);
        creatures->setAI(controller);
    }
    // The cast is unchecked: it relies on the fixture giving spawned entities a recording body. An
    // entity without a world object would yield null, which is why the first test asserts the
    // pointer before using it.
    entitytest::RecordingNetEntity* netOf(Entity* e) { return static_cast<entitytest::RecordingNetEntity*>(e->getEntity()); }

    GameEntity* creatures;
    WalkMovement* movement;
    FirstPersonGameRules* rules;
    gametest::RecordingModel* model;
    AIController* controller;
};

TEST_F(AIAccessTest, TheAccessObjectReadsTheWorldObjectAndDrivesTheModules)
{
    EntityInstance* e = spawnInWorld(creatures);
    entitytest::RecordingNetEntity* body = netOf(e);
    ASSERT_NE(body, nullptr);
    body->position = CVector3(1, 2, 3);
    body->velocity = CVector3(0, -1, 0);
    body->rotation.angles = CVector3(10, 20, 30);
    // Maps (x, y, z) to (z, y, -x), a quarter turn about y. The forward direction (0, 0, 1) thus
    // becomes (1, 0, 0), which is expected below although the angles are 10, 20, 30: the direction
    // comes from this function, not from the angles.
    body->turn = [](const CVector3& v) { return CVector3(v.z, v.y, -v.x); };
    // A state other than 0 is needed here, as 0 is also what an entity without a world object
    // reports.
    body->water.state = 2;
    body->ground.onGround = true;
    body->ground.inGroundContact = true;

    CAIControllerClass access(controller, e);
    EXPECT_EQ(access.getController(), controller);
    EXPECT_EQ(access.getEntity(), e);
    EXPECT_EQ(access.getMovement(), movement);
    EXPECT_EQ(access.getModel(), model);
    expectVector(access.getPosition(), 1, 2, 3);
    expectVector(access.getVelocity(), 0, -1, 0);
    expectVector(access.getRotation(), 10, 20, 30);
    expectVector(access.getForwardDirection(), 1, 0, 0);
    EXPECT_EQ(access.getWaterLevel(), 2);
    EXPECT_TRUE(access.getGroundFlag());

    // Walking: the movement makes the move the world object's self-move.
    access.setMoveVector(CVector3(0, 0, 4));
    // Stops the test when no move was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(body->selfMoves.empty());
    expectVector(body->selfMoves.back(), 0, 0, 4);
    expectVector(access.getSelfMove(), 0, 0, 4);
    access.setLookSpeed(CVector3(0, 45, 0));
    // Read once through the access object and once from the movement module, which shows that both
    // see the same stored look speed.
    expectVector(access.getLookSpeed(), 0, 45, 0);
    expectVector(movement->getLookSpeed(e), 0, 45, 0);
    server->setGameTime(10);
    access.jump(3, 4);
    // Only the number of impulses is checked, not how the two jump arguments shape the impulse.
    EXPECT_EQ(body->impulses.size(), 1u);

    // Every animation variant plays the animation on the figure.
    access.playAnimation(1, u"walk");
    access.playAnimationA(2, u"run", 1, 2, 3);
    access.playAnimationB(3, u"die", 1, 2, 3, 4, 5);
    // The count has to be asserted before the entries are indexed. It also shows that each variant
    // plays exactly one animation, so none is dropped or played twice.
    ASSERT_EQ(model->played.size(), 3u);
    EXPECT_EQ(model->played[0].first, e);
    EXPECT_EQ(toUtf8(model->played[0].second), "walk");
    EXPECT_EQ(toUtf8(model->played[1].second), "run");
    EXPECT_EQ(toUtf8(model->played[2].second), "die");

    // The frames are the world object's.
    expectVector(access.toWorld(CVector3(1, 0, 0)), 2, 2, 3);
    // A normal is turned but not moved: (1, 0, 0) becomes (0, 0, -1). The point above has the
    // position added, (1, 2, 3) + (1, 0, 0) = (2, 2, 3).
    expectVector(access.toWorldNormal(CVector3(1, 0, 0)), 0, 0, -1);
    body->groupOrigin = CVector3(0, 10, 0);
    // The origin was changed after the access object was made, so the value has to be read at the
    // time of the call. The point and the normal differ by just that origin: (-1, 0, -2) + (0, 10,
    // 0) = (-1, 10, -2).
    expectVector(access.toGroup(CVector3(1, 0, 2)), -1, 10, -2);
    expectVector(access.toGroupNormal(CVector3(1, 0, 2)), -1, 0, -2);

    // Other entities as their movement reports them.
    EntityInstance* other = spawnInWorld(creatures);
    // Given values unlike those of the first entity, so an answer taken from the access object's
    // own entity would show.
    netOf(other)->position = CVector3(7, 8, 9);
    netOf(other)->rotation.angles = CVector3(0, 90, 0);
    expectVector(access.getEntityPosition(other), 7, 8, 9);
    expectVector(access.getEntityRotation(other), 0, 90, 0);
    // A null entity is allowed and answers the origin.
    expectVector(access.getEntityPosition(nullptr), 0, 0, 0);

    // The reserved operations answer zero and do nothing.
    float distance = 5;
    CVector3 normal(1, 1, 1);
    // The distance goes in as 5 so that a write to it would be noticed; a start of 0 could hide
    // one.
    EXPECT_EQ(access.reservedQueryA(CVector3(), CVector3(1, 0, 0), distance, normal), 0);
    EXPECT_EQ(distance, 5);
    expectVector(access.reservedVectorA(), 0, 0, 0);
    expectVector(access.reservedVectorC(1, 2), 0, 0, 0);
    EXPECT_EQ(access.reservedQueryE(), 0);
    EXPECT_EQ(access.reservedValueA(3), 0);
}

TEST_F(AIAccessTest, HealthComesFromTheFirstPersonRules)
{
    EntityInstance* e = spawnInWorld(creatures);
    e->notifyAll(1, nullptr); // a new entity: full health
    CAIControllerClass access(controller, e);
    EXPECT_EQ(access.getHealth(), 100);
    EXPECT_EQ(access.getMaxHealth(), 100);
    EXPECT_FLOAT_EQ(access.getHealthFraction(), 1);
    EXPECT_FALSE(access.isDead());
    rules->setHealth(e, 25);
    // 25 of 100 gives 0.25, which a float holds exactly.
    EXPECT_FLOAT_EQ(access.getHealthFraction(), 0.25f);
    rules->setHealth(e, 0);
    EXPECT_TRUE(access.isDead());
    EXPECT_FLOAT_EQ(access.getHealthFraction(), 0);
    // No maximum to measure against: the fraction stays a number.
    rules->setHealth(e, 30);
    rules->setMaxHealth(0);
    // Dividing 30 by a maximum of 0 would give infinity; the expected answer is 1, the same as for
    // full health.
    EXPECT_FLOAT_EQ(access.getHealthFraction(), 1);
}

TEST_F(AIAccessTest, AClassWithoutMovementModelOrRulesIsAliveAndIgnoresDriving)
{
    // A class of its own with nothing but an AI controller, because the fixture's creatures have
    // all the modules filed.
    GameEntity* stones = makeGameClass(u"Stone");
    auto* ai = new AIController(stones);
    stones->setAI(ai);
    EntityInstance* e = spawnInWorld(stones);
    CAIControllerClass access(ai, e);
    EXPECT_EQ(access.getMovement(), nullptr);
    EXPECT_EQ(access.getModel(), nullptr);
    // The four driving calls must simply return; the zero vectors checked after them show that
    // nothing was stored for a later read.
    access.setMoveVector(CVector3(1, 0, 0));
    access.setLookSpeed(CVector3(0, 1, 0));
    access.jump(0, 0);
    access.playAnimation(0, u"idle");
    expectVector(access.getSelfMove(), 0, 0, 0);
    expectVector(access.getLookSpeed(), 0, 0, 0);
    // Health 0 does not mean dead here: without rules there is no health to lose, so the entity
    // counts as alive with a full fraction of 1.
    EXPECT_FALSE(access.isDead());
    EXPECT_EQ(access.getHealth(), 0);
    EXPECT_FLOAT_EQ(access.getHealthFraction(), 1);

    // Without world object: at the origin, unturned, facing +z, at rest.
    stones->setNeedEntity(false);
    // The class was switched before this instance is made, and the instance is created directly
    // instead of being spawned in the world, so it has no body to read from.
    EntityInstance* bare = makeInstance(stones);
    bare->create();
    CAIControllerClass unplaced(ai, bare);
    expectVector(unplaced.getPosition(), 0, 0, 0);
    expectVector(unplaced.getRotation(), 0, 0, 0);
    expectVector(unplaced.getForwardDirection(), 0, 0, 1);
    // With no frame to apply, the point comes back unchanged.
    expectVector(unplaced.toWorld(CVector3(1, 2, 3)), 1, 2, 3);
    EXPECT_EQ(unplaced.getWaterLevel(), 0);
    EXPECT_FALSE(unplaced.getGroundFlag());
    qel_refptr<CStringList> list(new CStringList());
    appendAISelfMoveHTML(*list, bare);
    // The label is compared exactly as the code writes it, with six decimals per component.
    EXPECT_EQ(toUtf8(list->getText()), "SelfMode: (0.000000, 0.000000, 0.000000)<br>");
}

// The class descriptions Animal > Monster > Wolf and Animal > Deer, and a
// Plant beside them.
struct FriendEnemyRulesTest : ::testing::Test, gametest::GameFixture {
    FriendEnemyRulesTest()
        : animal(new GameClassDescription(u"Animal")), monster(new GameClassDescription(u"Monster", animal.get())),
          wolf(new GameClassDescription(u"Wolf", monster.get())), deer(new GameClassDescription(u"Deer", animal.get())),
          plant(new GameClassDescription(u"Plant"))
    {
    }
    static CFriendEnemyClass* classRule(const char16_t* name, bool refuse = false)
    {
        auto* rule = new CFriendEnemyClass();
        rule->setClassType(name);
        rule->setNot(refuse);
        return rule;
    }
    // Members are initialised in the order declared here, not in that of the constructor's list. A
    // parent has to stand before its children, because monster and deer take animal.get() and wolf
    // takes monster.get().
    qel_refptr<GameClassDescription> animal, monster, wolf, deer, plant;
};

TEST_F(FriendEnemyRulesTest, TheFirstMatchingRuleDecidesAndANotRuleRefuses)
{
    // The order matters. Wolf descends from Monster, so the first rule refuses it and the later
    // Animal rule, which would accept it, is never reached. Deer is no Monster, passes over the
    // null entry and is accepted by the Animal rule. Plant matches nothing and is refused.
    CReferenceGrowList<CBaseAIFriendEnemyDetection> rules;
    rules.pushBack(classRule(u"Monster", true));
    rules.pushBack(nullptr);
    rules.pushBack(classRule(u"Animal"));
    struct Row {
        GameClassDescription* description;
        bool accepted;
    };
    const Row rows[] = {{monster.get(), false}, {wolf.get(), false}, {animal.get(), true},
                        {deer.get(), true},     {plant.get(), false}, {nullptr, false}};
    for (const Row& row : rows) {
        // Names the row in a failure message, since the check sits in a loop.
        SCOPED_TRACE(row.description ? toUtf8(row.description->getName()) : "none");
        EntityClass* cls = makeGameClass(u"", row.description);
        EXPECT_EQ(AIController::matchesRules(rules, cls), row.accepted);
    }
    CReferenceGrowList<CBaseAIFriendEnemyDetection> none;
    // An empty list accepts nobody, even a class that the rules above would accept.
    EXPECT_FALSE(AIController::matchesRules(none, makeGameClass(u"Any", animal.get())));
    EXPECT_FALSE(AIController::matchesRules(rules, nullptr));
}

TEST_F(FriendEnemyRulesTest, AnEntityRuleNamesOneClassExactly)
{
    CReferenceGrowList<CBaseAIFriendEnemyDetection> rules;
    auto* rule = new CFriendEnemyEntity();
    rule->setEntityClass(u"Wolf_Grey");
    rules.pushBack(rule);
    // The description plays no part.
    EXPECT_TRUE(AIController::matchesRules(rules, makeGameClass(u"Wolf_Grey", plant.get())));
    // The comparison is case-sensitive and covers the whole name: neither "wolf_grey" nor
    // "Wolf_Grey2" passes, though both have the Wolf description.
    EXPECT_FALSE(AIController::matchesRules(rules, makeGameClass(u"wolf_grey", wolf.get())));
    EXPECT_FALSE(AIController::matchesRules(rules, makeGameClass(u"Wolf_Grey2", wolf.get())));
    // A class rule of no name names nothing.
    rules.insertAt(0, classRule(u"", true));
    EXPECT_TRUE(AIController::matchesRules(rules, makeGameClass(u"Wolf_Grey", plant.get())));
}

TEST(AIRecords, RulesAndEventsAreRegisteredAndReadBackEqual)
{
    struct Row {
        int code;
        const char* name;
    };
    const Row rows[] = {{854642, "CBaseAIFriendEnemyDetection"},
                        {745443, "CFriendEnemyClass"},
                        {564343, "CFriendEnemyEntity"},
                        {85675, "CAIEvent"}};
    CRTTIManager* registry = CRTTIManager::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CClassRTTI* creator = registry->findCreator(SCode(row.code));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(toUtf8(creator->getClassName()), row.name);
        // Walks the whole registry because findCreator returns a single creator and would not
        // reveal a second one under the same code or name. Each bool adds 1 when it matches, so
        // both sums have to end at 1.
        int sameCode = 0, sameName = 0;
        for (int i = 0; i < registry->getCreatorCount(); ++i) {
            CClassRTTI* other = registry->getCreator(i);
            sameCode += other->getObjectCode() == SCode(row.code);
            sameName += toUtf8(other->getClassName()) == row.name;
        }
        EXPECT_EQ(sameCode, 1);
        EXPECT_EQ(sameName, 1);
    }

    qel_refptr<CFriendEnemyClass> byClass(new CFriendEnemyClass());
    byClass->setNot(true);
    byClass->setAggression(0.25f);
    byClass->setFear(3);
    // The name contains characters that XML reserves, so it only compares equal if they survive
    // writing and reading.
    byClass->setClassType(u"Monster <&>");
    qel_refptr<CFriendEnemyClass> classBack = entitytest::rereadObject<CFriendEnemyClass>(byClass.get());
    ASSERT_TRUE(classBack);
    EXPECT_TRUE(classBack->getNot());
    // Exact comparison is meant: 0.25 and 3 have exact float forms, so any difference is a real
    // loss.
    EXPECT_EQ(classBack->getAggression(), 0.25f);
    EXPECT_EQ(classBack->getFear(), 3.0f);
    EXPECT_EQ(toUtf8(classBack->getClassType()), "Monster <&>");

    // Only the class name is set; the other fields have to come back with the defaults false, 1
    // and 0.1. Since 0.1 has no exact float form, that check also demands that reading yields the
    // very same float.
    qel_refptr<CFriendEnemyEntity> byEntity(new CFriendEnemyEntity());
    byEntity->setEntityClass(u"Wolf");
    qel_refptr<CFriendEnemyEntity> entityBack = entitytest::rereadObject<CFriendEnemyEntity>(byEntity.get());
    ASSERT_TRUE(entityBack);
    EXPECT_FALSE(entityBack->getNot());
    EXPECT_EQ(entityBack->getAggression(), 1.0f);
    EXPECT_EQ(entityBack->getFear(), 0.1f);
    EXPECT_EQ(toUtf8(entityBack->getEntityClass()), "Wolf");

    qel_refptr<CAIEvent> event(new CAIEvent());
    event->setPosition(CVector3(1, -2, 3.5f));
    event->setStrength(0.5f);
    qel_refptr<CAIEvent> eventBack = entitytest::rereadObject<CAIEvent>(event.get());
    ASSERT_TRUE(eventBack);
    EXPECT_TRUE(eventBack->getPosition() == CVector3(1, -2, 3.5f));
    EXPECT_EQ(eventBack->getStrength(), 0.5f);
}

TEST(AIRecords, MissingKeysReadAsTheDefaults)
{
    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"empty");
    qel_refptr<CReadInfo> read(new CReadInfo());
    qel_refptr<CFriendEnemyClass> rule(new CFriendEnemyClass());
    // Each field first gets a value unlike its default. If xread skipped an absent key instead of
    // resetting the field, the old value would remain and the check would fail.
    rule->setNot(true);
    rule->setAggression(7);
    rule->setFear(7);
    rule->setClassType(u"Old");
    rule->xread(node, read.get());
    EXPECT_FALSE(rule->getNot());
    EXPECT_EQ(rule->getAggression(), 1.0f);
    EXPECT_EQ(rule->getFear(), 0.1f);
    EXPECT_TRUE(rule->getClassType().isEmpty());
    qel_refptr<CAIEvent> event(new CAIEvent());
    event->setPosition(CVector3(1, 1, 1));
    event->setStrength(9);
    event->xread(node, read.get());
    EXPECT_TRUE(event->getPosition() == CVector3(0, 0, 0));
    EXPECT_EQ(event->getStrength(), 1.0f);
}

// A goal that writes one line of its own.
struct LineGoal {
    std::string line;
    // The debug writer accepts this type although it has no base class, so it needs no more of a
    // goal than this method. It is const because the goals are passed as pointers to const.
    void writeDebugHTML(CStrings& list) const { list.add(fromUtf8(line)); }
};

// Copies the list into standard strings, so that a whole text can be compared at once and a
// mismatch prints both sides.
std::vector<std::string> linesOf(CStrings& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.size(); ++i)
        lines.push_back(toUtf8(list.get(i)));
    return lines;
}

TEST_F(AIAccessTest, TheDebugTextListsNeedsCurrentGoalGoalsAndSelfMove)
{
    EntityInstance* e = spawnInWorld(creatures);
    // Put straight into the recording body without going through the movement; the last line of
    // the text has to show this entry.
    netOf(e)->selfMoves.push_back(CVector3(0, 0, 1.5f));
    const LineGoal idle{"Idle"}, eat{"Eat"};
    // The null in the middle has to give an empty <li> pair rather than be skipped or followed.
    // Eat is both the current goal and in the list, so its line appears twice.
    const LineGoal* goals[] = {&idle, nullptr, &eat};
    qel_refptr<CStringList> list(new CStringList());
    writeAIControllerDebugHTML(*list, 0.5f, -1.25f, 3, &eat, goals, e);
    const std::vector<std::string> expected = {
        "CAIControllerData(Hunger = 0.500000, Activity = -1.250000, Fear = 3.000000) <br>",
        "CurrentGoal: <br>",
        "Eat",
        "<ul>",
        "<li>",
        "Idle",
        "</li>",
        "<li>",
        "</li>",
        "<li>",
        "Eat",
        "</li>",
        "</ul>",
        "SelfMode: (0.000000, 0.000000, 1.500000)<br>",
    };
    EXPECT_EQ(linesOf(*list), expected);

    // No current goal and no goals.
    qel_refptr<CStringList> empty(new CStringList());
    const LineGoal* const* noGoals = nullptr;
    // A range whose begin and end are the same pointer. With null for both, a loop over it ends at
    // once and nothing is dereferenced.
    struct Range {
        const LineGoal* const* b;
        const LineGoal* const* begin() const { return b; }
        const LineGoal* const* end() const { return b; }
    };
    // The cast gives the null goal a type from which the goal class can be deduced; a bare nullptr
    // has none. The null entity at the end has to produce a zero self-move.
    writeAIControllerDebugHTML(*empty, 0, 0, 0, static_cast<const LineGoal*>(nullptr), Range{noGoals}, nullptr);
    const std::vector<std::string> bare = {
        "CAIControllerData(Hunger = 0.000000, Activity = 0.000000, Fear = 0.000000) <br>",
        "CurrentGoal: <br>",
        "None: <br>",
        "<ul>",
        "</ul>",
        "SelfMode: (0.000000, 0.000000, 0.000000)<br>",
    };
    EXPECT_EQ(linesOf(*empty), bare);
}

TEST(AIDebugText, NewControllerDataListsItsFourStandingGoalsIdleFirst)
{
    qel_refptr<CAIControllerData> data(new CAIControllerData());
    qel_refptr<CStringList> list(new CStringList());
    data->writeDebugHTML(*list);
    const std::vector<std::string> lines = linesOf(*list);
    // Guards the indexed reads that follow; a short list ends the test here instead of reading
    // past its end.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "CAIControllerData(Hunger = 0.000000, Activity = 0.000000, Fear = 0.000000) <br>");
    EXPECT_EQ(lines[2], "None: <br>");
    int entries = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "<li>")
            ++entries;
    // Counts opening tags, so a null entry would count as well; the check is on the number of
    // goals, not on their kinds.
    EXPECT_EQ(entries, 4);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[3], "<ul>");
    EXPECT_EQ(lines[4], "<li>");
    // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
    // goal's line is left open, and the whole line is printed on failure.
    EXPECT_EQ(lines[5].rfind("CAIIdleGoal(", 0), 0u) << lines[5];
    EXPECT_EQ(lines.back(), "SelfMode: (0.000000, 0.000000, 0.000000)<br>");
}

} // namespace
