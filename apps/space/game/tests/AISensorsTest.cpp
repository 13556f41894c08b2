/*
 * Exercises how sensed entities turn into notify ids for a monster's state machine. An
 * EnemyReceiver picks or loses an enemy when an entity speaks or falls silent, the default AI
 * sensor writes the event's items for that monster and sends an id, and each receiver in the
 * sender's list is told. The tests drive these steps alone and chained, then read back the ids
 * recorded in the fixture's shared log and the values kept per entity. Modules belong to the
 * entity class, while enemy, lost entity and event values are looked up with the monster passed
 * in.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/AIEventSender.h"
#include "ai/AIEventSenderEvents.h"
#include "ai/DefaultAISensor.h"
#include "ai/EnemyReceiver.h"
#include "ai/GlobalAIVars.h"
#include "ai/StateMachine.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "core/QelOB.h"
#include "io/XmlDocument.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "sense/SenseReceiverModul.h"
#include "support/EntityNodes.h"
#include "support/FiringLog.h"
#include "support/MonsterWorld.h"
#include "support/RecordingNet.h"
#include "support/RecordingStateMachine.h"

using namespace QelGame;
using gametest::RecordingStateMachine;

namespace {

using Calls = std::vector<std::string>;

// Compares each component on its own with a tolerance of 0.00001. The trace carries the caller's
// line, because a failure would otherwise point only into this helper.
void expectNearAt(const CVector3& got, const CVector3& want, int line)
{
    SCOPED_TRACE(line);
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}
// A macro is needed so that __LINE__ expands where the check is written; in a function it would
// give the function's own line.
#define expectNear(got, want) expectNearAt(got, want, __LINE__)

// Joins the test base with the shared monster world, so each test starts with a new world and an
// empty call log.
struct AISensorsTest : ::testing::Test, gametest::MonsterWorld {
    // A world object's motion: velocity and a heading turned to +x.
    void moving(entitytest::TestEntity* e, const CVector3& velocity)
    {
        netOf(e)->velocity = velocity;
        // The turn maps local (x, y, z) to (z, y, -x), so the forward vector (0, 0, 1) becomes (1,
        // 0, 0), the heading expected later.
        netOf(e)->turn = [](const CVector3& local) { return CVector3(local.z, local.y, -local.x); };
    }
};

// ------------------------------------------------------------ the sender

TEST_F(AISensorsTest, TheSenderFiresItsOutputThenEveryReceiverInListOrder)
{
    qel_refptr<BaseAIEventSender> sender(new BaseAIEventSender(monsters));
    gametest::FiringLog fired;
    fired.watch(sender->getNotifySource(), sender.get(), "notify");
    entitytest::TestEntity* monster = placeMonster();

    // Without receivers the output still fires, "P1" = the id.
    sender->notify(monster, 1004);
    ASSERT_EQ(fired.firings.size(), 1u);
    EXPECT_EQ(fired.firings[0].numbers, std::vector<double>{1004});
    EXPECT_TRUE(notified.calls.empty());

    // The same machine twice is told twice; the stored id goes by trigger.
    qel_refptr<RecordingStateMachine> other(new RecordingStateMachine(monsters, &notified, "b"));
    sender->addReceiver(machine);
    sender->addReceiver(other.get());
    sender->addReceiver(machine);
    sender->setNotifyId(1009);
    // Only the entity is passed here, so 1009 must come from the stored id, whereas the earlier
    // notify call brought its own 1004.
    sender->triggerNotifyEvent(monster);
    EXPECT_EQ(notified.calls, (Calls{"sm:1009", "b:1009", "sm:1009"}));
    EXPECT_EQ(notified.entities[0], monster);
    EXPECT_EQ(fired.firings.back().numbers, std::vector<double>{1009});
}

TEST_F(AISensorsTest, ReceiverListOperationsCheckTheirIndex)
{
    qel_refptr<BaseAIEventSender> sender(new BaseAIEventSender(monsters));
    qel_refptr<RecordingStateMachine> a(new RecordingStateMachine(monsters, &notified, "a"));
    qel_refptr<RecordingStateMachine> b(new RecordingStateMachine(monsters, &notified, "b"));
    qel_refptr<RecordingStateMachine> c(new RecordingStateMachine(monsters, &notified, "c"));
    sender->addReceiver(a.get());
    sender->addReceiver(c.get());
    // Inserting at 1 moves c from index 1 to 2 and gives a, b, c. The two calls after it use
    // indices outside the list and must leave this order and the count of 3 alone.
    sender->insertReceiver(1, b.get());
    sender->insertReceiver(5, c.get()); // past the end: nothing
    sender->insertReceiver(-1, c.get());
    ASSERT_EQ(sender->getReceiverCount(), 3);
    EXPECT_EQ(sender->getReceiver(1), b.get());
    EXPECT_EQ(sender->getReceiver(3), nullptr);
    EXPECT_EQ(sender->getReceiver(-1), nullptr);
    EXPECT_EQ(sender->indexOfReceiver(c.get()), 2);
    EXPECT_EQ(sender->indexOfReceiver(machine), -1);

    sender->removeReceiver(machine); // not listed: nothing
    sender->removeReceiverAt(7);
    sender->removeReceiverAt(-2);
    EXPECT_EQ(sender->getReceiverCount(), 3);
    sender->removeReceiver(a.get());
    // Removal closes the gap: b moves from index 1 to 0 and c from 2 to 1.
    EXPECT_EQ(sender->getReceiver(0), b.get());
    // A null entry is kept and told nothing.
    sender->addReceiver(nullptr);
    sender->notify(placeMonster(), 1);
    EXPECT_EQ(notified.calls, (Calls{"b:1", "c:1"}));

    // The list holds its receivers: they outlive the test's references.
    RecordingStateMachine* held = b.get();
    b = nullptr;
    // Reading the count through the raw pointer is valid only because the list still holds a
    // reference. After the list is cleared, held may dangle and must not be used.
    EXPECT_GE(held->getRefCount(), 1);
    sender->clearReceivers();
    EXPECT_EQ(sender->getReceiverCount(), 0);
}

TEST_F(AISensorsTest, TheRelayEventSendsTheRelaySensorsId)
{
    qel_refptr<RelaySensor> relay(new RelaySensor(monsters));
    relay->setNotifyId(1011);
    relay->addReceiver(machine);
    entitytest::TestEntity* monster = placeMonster();

    qel_refptr<Event_RelaySensor_triggerNotifyEventCreator> creator(new Event_RelaySensor_triggerNotifyEventCreator());
    EXPECT_EQ(creator->getParamCount(), 0);
    EXPECT_EQ(creator->getParamName(0), CQelString());
    EXPECT_EQ(creator->getParamType(0), 0);
    qel_refptr<Event> event(creator->createEvent(monster));
    EXPECT_EQ(event->getEventID(), 13000);
    // Whether the event can be sent directly depends on the module passed: the relay sensor is
    // accepted, the default AI sensor is not, even for the same monster.
    EXPECT_TRUE(event->isDirectCaller(monster, relay.get()));
    EXPECT_FALSE(event->isDirectCaller(monster, sensor));
    // The event carries no parameter, so the id that arrives is the 1011 stored in the relay.
    event->sendToModul(monster, monster, relay.get());
    EXPECT_EQ(notified.calls, (Calls{"sm:1011"}));
}

TEST_F(AISensorsTest, AFreshGlobalAIVarsGivesEveryEntityZeros)
{
    auto* vars = new GlobalAIVars(monsters);
    vars->setName(u"globalaivars");
    monsters->registerModul(vars);
    entitytest::TestEntity* first = placeMonster();
    entitytest::TestEntity* second = placeMonster();
    // The item names are the module's name followed by the value's own, as "globalaivars" and
    // "Time0" give "globalaivarsTime0". Renaming the module therefore changes the names of its
    // items.
    EXPECT_EQ(vars->getTime0Item()->getName(), CQelString(u"globalaivarsTime0"));
    EXPECT_EQ(vars->getInt0Item()->getName(), CQelString(u"globalaivarsInt0"));
    EXPECT_EQ(vars->getTime0(first), 0.0);
    EXPECT_EQ(vars->getTime1(first), 0.0);
    EXPECT_EQ(vars->getFloat0(first), 0.0f);
    EXPECT_EQ(vars->getInt0(first), 0);
    vars->setTime0(first, 2.5);
    vars->setInt0(first, 3);
    EXPECT_EQ(vars->getTime0(first), 2.5);
    EXPECT_EQ(vars->getInt0(first), 3);
    EXPECT_EQ(vars->getTime0(second), 0.0) << "one value per entity";
}

// ------------------------------------------------------------ the sensor

TEST_F(AISensorsTest, HurtSendsTheMappedIdThenHurt)
{
    entitytest::TestEntity* monster = placeMonster();
    entitytest::TestEntity* attacker = placeHuman(CVector3(9, 0, 0));
    sensor->addDamageNotify(3, 1020);
    sensor->addDamageNotify(3, 1030); // a type keeps its first mapping

    // Type 7 has no mapping, so the general hurt id 1008 goes out alone. The event items are
    // written all the same.
    sensor->sendHurt(monster, CVector3(1, 2, 3), CVector3(0, 0, 1), 7, attacker);
    EXPECT_EQ(notified.calls, (Calls{"sm:1008"})) << "unmapped damage type";
    expectNear(sensor->getEventPosition(monster), CVector3(1, 2, 3));
    expectNear(sensor->getEventDirection(monster), CVector3(0, 0, 1));
    EXPECT_EQ(sensor->getEventType(monster), 7);
    EXPECT_EQ(sensor->getEventEntity(monster), attacker);

    notified.clear();
    sensor->sendHurt(monster, CVector3(), CVector3(), 3, attacker);
    // Type 3 sends its own id before 1008. The second mapping to 1030 was ignored, so 1020 is the
    // id that arrives.
    EXPECT_EQ(notified.calls, (Calls{"sm:1020", "sm:1008"}));
}

TEST_F(AISensorsTest, TypedPositionWritesItsItemsAndSendsOnlyAMappedId)
{
    entitytest::TestEntity* monster = placeMonster(CVector3(1, 0, 0));
    sensor->sendTypedPosition(monster, 5, 0.5f, CVector3(1, 0, 4));
    // Type 5 is not mapped yet, so nothing is sent, but position, direction and type are stored.
    // The direction runs from the monster to the point: (1, 0, 4) minus (1, 0, 0) is (0, 0, 4),
    // divided by its length 4 to give (0, 0, 1).
    EXPECT_TRUE(notified.calls.empty());
    expectNear(sensor->getEventPosition(monster), CVector3(1, 0, 4));
    expectNear(sensor->getEventDirection(monster), CVector3(0, 0, 1));
    EXPECT_EQ(sensor->getEventType(monster), 5);

    sensor->addTypeNotify(5, 1040);
    // A point closer than 0.00001 leaves the difference undivided.
    sensor->sendTypedPosition(monster, 5, 0, CVector3(1.000001f, 0, 0));
    EXPECT_EQ(notified.calls, (Calls{"sm:1040"}));
    // The two bounds together pin the undivided difference of about 0.000001: a normalized
    // direction would have length 1 and fail the first, a direction set to zero would fail the
    // second.
    EXPECT_LT(sensor->getEventDirection(monster).length(), 0.00001f);
    EXPECT_GT(sensor->getEventDirection(monster).length(), 0.0f);
}

TEST_F(AISensorsTest, SendOperationsWriteOnlyTheirItems)
{
    entitytest::TestEntity* monster = placeMonster();
    entitytest::TestEntity* other = placeHuman(CVector3(2, 0, 0));
    // The direction (0, 1, 0) written here is replaced by the direction event that follows. The
    // later sends replace position and entity but leave direction and strength alone, which the
    // checks at the end rely on.
    sensor->send1000(monster, CVector3(1, 1, 1), CVector3(0, 1, 0), other);
    sensor->sendDirectionEvent(monster, 1018, 1.0f, CVector3(1, 0, 0));
    sensor->sendPositionEvent(monster, 1003, CVector3(4, 0, 0), nullptr);
    sensor->send1001(monster);
    sensor->send1002(monster);
    sensor->sendEnemyFound(monster, CVector3(), other);
    sensor->sendEnemyLost(monster, CVector3(), other);
    sensor->send1009(monster, CVector3(), other);
    sensor->send1010(monster, CVector3(), other);
    sensor->send1011(monster, CVector3(5, 5, 5), other);
    EXPECT_EQ(notified.calls, (Calls{"sm:1000", "sm:1018", "sm:1003", "sm:1001", "sm:1002", "sm:1004", "sm:1005",
                                     "sm:1009", "sm:1010", "sm:1011"}));
    expectNear(sensor->getEventPosition(monster), CVector3(5, 5, 5));
    // Direction is kept from the direction event.
    expectNear(sensor->getEventDirection(monster), CVector3(1, 0, 0));
    EXPECT_EQ(sensor->getEventStrength(monster), 1.0f);
    EXPECT_EQ(sensor->getEventType(monster), 0);
    EXPECT_EQ(sensor->getEventEntity(monster), other);
}

// ------------------------------------------------------------ the receiver

TEST_F(AISensorsTest, TheFirstSensedHumanIsTheEnemyUntilItIsLost)
{
    entitytest::TestEntity* monster = placeMonster();
    entitytest::TestEntity* first = placeHuman(CVector3(3, 0, 0));
    entitytest::TestEntity* second = placeHuman(CVector3(0, 0, 5));
    moving(first, CVector3(0, 0, 2));
    // The farthest side of this box lies 3 from the origin, at -3, and that is the radius expected
    // below.
    netOf(first)->box = CBox(-1, -2, -3, 1, 2, 2);

    speak(first);
    ASSERT_EQ(notified.calls, (Calls{"sm:1004"}));
    EXPECT_EQ(sensor->getEventEntity(monster), first);
    expectNear(sensor->getEventPosition(monster), CVector3(3, 0, 0));
    speak(second);
    EXPECT_EQ(notified.calls.size(), 1u) << "the first sensed entity stays the enemy";
    EXPECT_EQ(enemies->getEnemy(monster), first);
    expectNear(enemies->getEnemyPositionSource()->getValue(monster), CVector3(3, 0, 0));
    expectNear(enemies->getEnemyVelocitySource()->getValue(monster), CVector3(0, 0, 2));
    expectNear(enemies->getEnemyHeadingSource()->getValue(monster), CVector3(1, 0, 0));
    EXPECT_EQ(enemies->getEnemyRadiusSource()->getValue(monster), 3.0f);
    EXPECT_EQ(enemies->getEnemySource()->getValue(monster), first);

    // The end of an entity that is not the enemy sends nothing and leaves the enemy in place.
    fallSilent(second);
    EXPECT_EQ(notified.calls.size(), 1u);
    EXPECT_EQ(enemies->getEnemy(monster), first);

    // The entity is moved before it falls silent, so the stored position must be the one at the
    // moment of loss, (6, 0, 0), and not the (3, 0, 0) where it was first sensed.
    netOf(first)->position = CVector3(6, 0, 0);
    fallSilent(first);
    EXPECT_EQ(notified.calls, (Calls{"sm:1004", "sm:1005"}));
    EXPECT_FALSE(enemies->hasEnemy(monster));
    EXPECT_EQ(enemies->getEnemy(monster), nullptr);
    EXPECT_EQ(enemies->getLostEntity(monster), first);
    EXPECT_EQ(sensor->getEventEntity(monster), first);
    // The sources answer where the lost enemy was, moved and looked.
    netOf(first)->position = CVector3(50, 0, 0);
    expectNear(enemies->getEnemyPositionSource()->getValue(monster), CVector3(6, 0, 0));
    expectNear(enemies->getEnemyVelocity(monster), CVector3(0, 0, 2));
    expectNear(enemies->getEnemyHeading(monster), CVector3(1, 0, 0));
    // Unlike position, velocity and heading, the radius does not outlast the enemy: it drops from
    // 3 to 0 although the lost entity still has its box.
    EXPECT_EQ(enemies->getEnemyRadius(monster), 0.0f);

    // A new begin takes the next enemy and clears the lost one.
    fallSilent(second);
    speak(second);
    EXPECT_EQ(enemies->getEnemy(monster), second);
    EXPECT_EQ(enemies->getLostEntity(monster), nullptr);
}

TEST_F(AISensorsTest, NoTargetEntitiesAndUnsensedOnesAreNeverTaken)
{
    entitytest::TestEntity* monster = placeMonster();
    entitytest::TestEntity* hidden = placeHuman(CVector3(1, 0, 0));
    entitytest::TestEntity* seen = placeHuman(CVector3(2, 0, 0));
    entitytest::TestEntity* silent = placeHuman(CVector3(3, 0, 0));
    // The flag must be set before the entity speaks, because it is looked at when an enemy is
    // taken; an enemy already held is not dropped for it.
    hidden->setModifyFlags(EnemyReceiver::noTargetFlag);
    speak(hidden);
    EXPECT_FALSE(enemies->hasEnemy(monster));
    EXPECT_TRUE(notified.calls.empty());
    // A refused selection returns false and changes nothing. Flagged, unsensed and null entities
    // are refused alike.
    EXPECT_FALSE(enemies->selectEnemy(monster, hidden));
    EXPECT_FALSE(enemies->selectEnemy(monster, silent)) << "not sensed";
    EXPECT_FALSE(enemies->selectEnemy(monster, nullptr));
    EXPECT_FALSE(enemies->hasEnemy(monster));

    speak(seen);
    ASSERT_EQ(enemies->getEnemy(monster), seen);
    // The enemy stays when it becomes "notarget" while sensed.
    seen->setModifyFlags(EnemyReceiver::noTargetFlag);
    // Speaking does not make this entity the enemy, but it makes it sensed, which is why the
    // selection that failed above succeeds below.
    speak(silent);
    EXPECT_EQ(enemies->getEnemy(monster), seen);
    // Selecting replaces the enemy without notifying.
    notified.clear();
    EXPECT_TRUE(enemies->selectEnemy(monster, silent));
    EXPECT_EQ(enemies->getEnemy(monster), silent);
    EXPECT_TRUE(notified.calls.empty());
}

TEST_F(AISensorsTest, AMonsterWithoutSensorIsLoggedAndALostEnemyWithoutWorldObjectKeepsTheLastValues)
{
    entitytest::TestEntity* monster = placeMonster();
    entitytest::TestEntity* human = placeHuman(CVector3(4, 0, 0));
    speak(human);
    fallSilent(human);
    expectNear(enemies->getEnemyPosition(monster), CVector3(4, 0, 0));

    // The enemy is lost after its world object went: the last values stay.
    speak(human);
    ASSERT_EQ(enemies->getEnemy(monster), human);
    // The world object is taken away while the entity is still the enemy, so at the loss there is
    // no position to read. The values from the earlier loss, (4, 0, 0), must remain, and the lost
    // id still goes out.
    human->net = nullptr;
    human->releaseNetEntity();
    ASSERT_EQ(human->getEntity(), nullptr);
    fallSilent(human);
    EXPECT_FALSE(enemies->hasEnemy(monster));
    expectNear(enemies->getEnemyPosition(monster), CVector3(4, 0, 0));
    expectNear(sensor->getEventPosition(monster), CVector3(4, 0, 0));
    EXPECT_EQ(notified.calls, (Calls{"sm:1004", "sm:1005", "sm:1004", "sm:1005"}));

    // A class without a default AI sensor: the enemy is taken, one line.
    GameEntity* plain = makeGameClass(u"Plain");
    auto* plainSenses = new SenseReceiverModul(plain);
    plain->registerModul(plainSenses);
    auto* receiver = new EnemyReceiver(plain);
    receiver->setName(u"enemyreceiver");
    plain->registerModul(receiver);
    // This link hands sensed entities of the human trigger class to the receiver; registering the
    // two modules with the class does not by itself name what is to be sensed.
    plainSenses->registerUnit(server->getHumanTriggerClass(), receiver);
    entitytest::TestEntity* lonely = place(plain, CVector3(0, 0, 0));
    entitytest::TestEntity* visitor = placeHuman(CVector3(1, 0, 0));
    // The capture starts after the set-up, so the count of one covers only lines logged from the
    // visitor's speaking onwards.
    testsupport::LogCapture log;
    speak(visitor);
    EXPECT_EQ(receiver->getEnemy(lonely), visitor);
    EXPECT_EQ(log.countContaining("no default AI sensor"), 1);
}

TEST_F(AISensorsTest, FindingAndLosingTheEnemySwitchTheMonstersStateMachine)
{
    auto* root = new StateMachineModul(monsters);
    root->setName(u"statemachine");
    auto* idle = new BaseStateMachine(monsters);
    auto* chase = new BaseStateMachine(monsters);
    root->registerModul(idle);
    root->registerModul(chase);
    // Transitions name their target by index, so both children must be registered with the root
    // before the indices are asked for.
    idle->addTransition(DefaultAISensor::niEnemyFound, root->getIndexOfModul(chase));
    chase->addTransition(DefaultAISensor::niEnemyLost, root->getIndexOfModul(idle));
    root->setStartState(idle);
    monsters->registerModul(root);
    // The root is added beside the recording machine that the fixture's sensor already tells, so
    // one id both switches the state and shows up in the call log.
    sensor->addReceiver(root);

    entitytest::TestEntity* monster = placeMonster();
    entitytest::TestEntity* human = placeHuman(CVector3(2, 0, 0));
    // The monster is put into idle explicitly, so the check after speaking proves the change from
    // idle to chase by id 1004.
    root->setCurrentChild(monster, root->getIndexOfModul(idle));
    speak(human);
    EXPECT_EQ(root->getCurrentChild(monster), chase);
    fallSilent(human);
    EXPECT_EQ(root->getCurrentChild(monster), idle);
    EXPECT_EQ(notified.calls, (Calls{"sm:1004", "sm:1005"}));
}

TEST_F(AISensorsTest, TheLostEnemyItsLastValuesAndTheSensorItemsAreSavedWithTheMonster)
{
    auto* vars = new GlobalAIVars(monsters);
    vars->setName(u"globalaivars");
    monsters->registerModul(vars);
    // The extra module is registered before the class is compiled, and the instance is spawned
    // only afterwards, so the instance is made from the finished class.
    monsters->compile();
    EntityInstance* monster = spawnInstance(monsters);
    entitytest::TestEntity* lost = placeHuman(CVector3(7, 0, 0));
    entitytest::TestEntity* enemy = placeHuman(CVector3(1, 0, 0));
    speak(lost);
    fallSilent(lost);
    // The hurt event overwrites the sensor's items left by the loss, while the receiver keeps its
    // own lost position. After loading, the two must still differ: (1, 2, 3) in the sensor and (7,
    // 0, 0) in the receiver.
    sensor->sendHurt(monster, CVector3(1, 2, 3), CVector3(0, 1, 0), 4, enemy);
    vars->setTime0(monster, 12.5);
    vars->setInt0(monster, 2);

    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(monster, doc);
    EntityInstance* copy = makeInstance(nullptr);
    entitytest::loadEntityNode(copy, node);
    // The copy starts without a class and gets it from the saved node. The module lookups below
    // are meaningful only for an instance of this class, so the test stops here if it is missing.
    ASSERT_EQ(copy->getEntityClass(), monsters);
    EXPECT_EQ(enemies->getEnemy(copy), nullptr);
    EXPECT_EQ(enemies->getLostEntity(copy), lost);
    // Moving the lost entity after the load shows that (7, 0, 0) comes from the saved values and
    // not from the entity's present position.
    netOf(lost)->position = CVector3(40, 0, 0);
    expectNear(enemies->getEnemyPosition(copy), CVector3(7, 0, 0));
    expectNear(sensor->getEventPosition(copy), CVector3(1, 2, 3));
    EXPECT_EQ(sensor->getEventType(copy), 4);
    EXPECT_EQ(sensor->getEventEntity(copy), enemy);
    EXPECT_EQ(vars->getTime0(copy), 12.5);
    EXPECT_EQ(vars->getInt0(copy), 2);
}

TEST_F(AISensorsTest, TheCodeBuiltClassesKeepTheDefaultIdentity)
{
    qel_refptr<BaseAIEventSender> sender(new BaseAIEventSender(monsters));
    qel_refptr<RelaySensor> relay(new RelaySensor(monsters));
    qel_refptr<GlobalAIVars> vars(new GlobalAIVars(monsters));
    // The rows borrow their modules: the three smart pointers above and the fixture keep them
    // alive through the loop.
    struct Row {
        EntityModul* modul;
        const char16_t* name;
    };
    for (const Row& row : {Row{sender.get(), u"BaseAIEventSender"}, Row{relay.get(), u"RelaySensor"},
                           Row{vars.get(), u"GlobalAIVars"}, Row{sensor, u"DefaultAISensor"}}) {
        EXPECT_EQ(row.modul->getClassName(), CQelString(row.name));
        // These modules are constructed directly and not through a registry creator, and the type
        // code then stays the default one; only the class name tells them apart.
        EXPECT_EQ(row.modul->GetTypeCode(), SCode());
        EXPECT_EQ(row.modul->getCategory(), CQelString());
    }
}

} // namespace

// The helper macro ends with this file (test files are compiled together).
#undef expectNear
