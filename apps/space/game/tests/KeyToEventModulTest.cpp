// The key module: which key module an automated test drives, and how key
// masks and mouse motion become press, held, release and mouse events,
// for the entity itself and for the vehicle it rides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "io/NodeItem.h"
#include "key/AutomatedTestInterface.h"
#include "key/KeyToEventModul.h"
#include "movement/MovementControls.h"
#include "movement/MovementModul.h"
#include "movement/WalkMovement.h"
#include "rules/GameRulesModul.h"
#include "server/Server.h"
#include "support/DescribedModuls.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/ScriptedTestInterface.h"

using namespace QelGame;

namespace {

struct AutomatedTestHandOver : ::testing::Test, gametest::TestInterfaceHolder, gametest::GameFixture {
    AutomatedTestHandOver() { server->setAutomatedTestInterface(tests.get()); }
};

TEST_F(AutomatedTestHandOver, TheKeyModuleMadeLastIsDrivenUntilItGoes)
{
    // A class holds its modules until it goes (the server holds its
    // classes until they are untracked).
    qel_refptr<EntityClass> early(new EntityClass(server.get(), CQelString(u"Early")));
    qel_refptr<EntityClass> late(new EntityClass(server.get(), CQelString(u"Late")));
    new KeyToEventModul(early.get());
    auto* last = new KeyToEventModul(late.get());
    EXPECT_EQ(tests->getKeyModul(), last);

    // One that is not driven leaves the driven one in place.
    server->untrackEntityClass(early.get());
    early.release();
    EXPECT_EQ(tests->getKeyModul(), last);
    // The driven one goes: the interface keeps no pointer to it.
    server->untrackEntityClass(late.get());
    late.release();
    EXPECT_EQ(tests->getKeyModul(), nullptr);
    EXPECT_EQ(tests->handed.size(), 3u);
}

TEST_F(AutomatedTestHandOver, ModulesWithoutOwnerAreNeverHandedOver)
{
    qel_refptr<KeyToEventModul> driven(new KeyToEventModul(makeClass(u"Player")));
    // The store makes a prototype of every registered module type without
    // an owner, and its registrars make key modules the same way.
    entitytest::describedStore();
    {
        qel_refptr<KeyToEventModul> prototype(new KeyToEventModul(nullptr));
        prototype->addKeyReaction(NetKey::JUMP);
        EXPECT_EQ(prototype->getServer(), nullptr);
        EXPECT_EQ(tests->getKeyModul(), driven.get());
    }
    EXPECT_EQ(tests->getKeyModul(), driven.get());
    EXPECT_EQ(tests->handed.size(), 1u);
}

} // namespace

namespace {

// Rules under which every entity of the class is dead while they say so.
class SwitchedRules : public GameRulesModul {
public:
    explicit SwitchedRules(EntityClass* owner) : GameRulesModul(owner) {}
    bool isDead(EntityInterface* /*entity*/) override { return dead; }
    bool dead = false;
};

// A control that lets nothing but the use key through and writes into the
// firing log when its user leaves.
class LoggedSeat : public NoneMovementControl {
public:
    LoggedSeat(EntityClass* owner, gametest::FiringLog* log) : NoneMovementControl(owner), log(log) {}
    void userLeft(Entity* /*vehicle*/, Entity* user, int /*flag*/) override
    {
        log->firings.push_back({"seat told", user, nullptr, false});
    }
    gametest::FiringLog* log;
};

// Walking players with a key module and switchable rules; seats that take
// a player and pass only the use key; every reaction's three outputs and the
// mouse outputs watched in one log.
struct KeysTest : ::testing::Test, gametest::TestInterfaceHolder, gametest::GameFixture {
    KeysTest()
    {
        server->setAutomatedTestInterface(tests.get());
        players = makeGameClass(u"Player");
        keys = new KeyToEventModul(players);
        players->setKeyModul(keys);
        players->setMovement(new WalkMovement(players));
        rules = new SwitchedRules(players);
        players->setGameRules(rules);
        log.watch(keys->getMouseSource(), keys, "mouse");
    }
    // Riders leave their seats as they leave the world, which fires into
    // the log: they leave while it is there.
    ~KeysTest() override { gameServer()->removeEntities(false); }
    void react(KeyToEventModul* modul, uint64_t mask, const std::string& name)
    {
        KeyReaction* reaction = modul->addKeyReaction(mask);
        log.watch(reaction->getPressSource(), modul, name + " press");
        log.watch(reaction->getHeldSource(), modul, name + " held");
        log.watch(reaction->getReleaseSource(), modul, name + " release");
    }
    // A seat class with its key module; its control is a logged none
    // control.
    KeyToEventModul* makeSeats()
    {
        seats = makeGameClass(u"Seat");
        auto* seatKeys = new KeyToEventModul(seats);
        seats->setKeyModul(seatKeys);
        seats->setSpecialMovement(new LoggedSeat(seats, &log));
        log.watch(seatKeys->getMouseSource(), seatKeys, "seat mouse");
        return seatKeys;
    }
    // The names fired since the last call.
    std::vector<std::string> fired()
    {
        std::vector<std::string> names = log.names();
        log.firings.clear();
        return names;
    }
    std::vector<double> lastMouse() const { return log.firings.back().numbers; }

    GameEntity* players;
    KeyToEventModul* keys;
    SwitchedRules* rules;
    GameEntity* seats = nullptr;
    gametest::FiringLog log;
};

using Names = std::vector<std::string>;

TEST_F(KeysTest, PressAndReleaseFollowTheChangesOfTheMask)
{
    react(keys, NetKey::FORWARD | NetKey::BACKWARD, "walk");
    react(keys, NetKey::FORWARD, "forward");
    react(keys, NetKey::JUMP, "jump");
    EntityInstance* player = spawnInWorld(players);
    struct Row {
        uint64_t mask;
        Names fired;
    };
    const Row rows[] = {
        {NetKey::FORWARD, {"walk press", "forward press"}},
        // The second key of a reaction that is down fires nothing more.
        {NetKey::FORWARD | NetKey::BACKWARD, {}},
        {NetKey::FORWARD | NetKey::BACKWARD, {}},
        {NetKey::BACKWARD | NetKey::JUMP, {"forward release", "jump press"}},
        {NetKey::TAB, {"walk release", "jump release"}},
        {0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        EXPECT_EQ(keys->setKeys(player, row.mask), row.mask);
        EXPECT_EQ(fired(), row.fired);
        EXPECT_EQ(keys->getCurrentKeys(player), row.mask);
    }
}

TEST_F(KeysTest, HeldOutputsFireAtEveryThinkWhileTheirKeysAreDown)
{
    react(keys, NetKey::FORWARD | NetKey::BACKWARD, "walk");
    react(keys, NetKey::JUMP, "jump");
    EntityInstance* player = spawnInWorld(players);
    EXPECT_TRUE(keys->needThink());
    keys->think(player, 0.1);
    EXPECT_EQ(fired(), Names{});

    keys->setKeys(player, NetKey::BACKWARD | NetKey::JUMP);
    fired();
    keys->think(player, 0.1);
    keys->think(player, 0.1);
    EXPECT_EQ(fired(), (Names{"walk held", "jump held", "walk held", "jump held"}));
    keys->setKeys(player, NetKey::JUMP);
    fired();
    keys->think(player, 0.1);
    EXPECT_EQ(fired(), Names{"jump held"});
}

TEST_F(KeysTest, TheKeyBlockTakesTheWalkingKeysOfTheLowWordOnly)
{
    react(keys, NetKey::FORWARD, "forward");
    gametest::FixedValue<bool> blocked(true);
    keys->setKeyBlockSource(&blocked);
    EntityInstance* player = spawnInWorld(players);
    struct Row {
        uint64_t mask;
        uint64_t kept;
    };
    const Row rows[] = {
        {~0ull, 0xFFFFFFFFfe78ffffull},
        {NetKey::FORWARD | NetKey::BACKWARD | NetKey::JUMP | NetKey::STRAFELEFT | NetKey::STRAFERIGHT, 0},
        {NetKey::FORWARD | NetKey::DUCK | NetKey::WALK | NetKey::TAB, NetKey::DUCK | NetKey::WALK | NetKey::TAB},
        // The upper word keeps the bits that sit where the walking keys
        // sit in the low word.
        {NetKey::FORWARD << 32, NetKey::FORWARD << 32},
    };
    for (const Row& row : rows)
        EXPECT_EQ(keys->setKeys(player, row.mask), row.kept) << row.mask;
    EXPECT_EQ(fired(), Names{});

    // The block goes while FORWARD is held: the next keys press it.
    keys->setKeys(player, NetKey::FORWARD);
    blocked.value = false;
    EXPECT_EQ(fired(), Names{});
    keys->setKeys(player, NetKey::FORWARD);
    EXPECT_EQ(fired(), Names{"forward press"});
}

TEST_F(KeysTest, ADeadEntityReleasesItsKeysAndMakesNoMouseMotion)
{
    react(keys, NetKey::JUMP, "jump");
    EntityInstance* player = spawnInWorld(players);
    keys->setKeys(player, NetKey::JUMP);
    keys->mouseMove(player, 3, 4);
    EXPECT_EQ(lastMouse(), (std::vector<double>{3, 4}));
    fired();

    rules->dead = true;
    EXPECT_EQ(keys->setKeys(player, NetKey::JUMP), 0u);
    keys->mouseMove(player, 3, 4);
    EXPECT_EQ(lastMouse(), (std::vector<double>{0, 0}));
    EXPECT_EQ(fired(), (Names{"jump release", "mouse"}));
}

TEST_F(KeysTest, ARunningTestReplacesKeysAndMouseMotion)
{
    react(keys, NetKey::JUMP, "jump");
    EntityInstance* player = spawnInWorld(players);
    tests->mouse = CVector2(2, 5);
    // No test runs: the player's own input counts.
    EXPECT_EQ(keys->setKeys(player, NetKey::FORWARD), NetKey::FORWARD);
    keys->mouseMove(player, 1, 1);
    EXPECT_EQ(lastMouse(), (std::vector<double>{1, 1}));
    EXPECT_EQ(tests->mouseTakes, 0);

    tests->run(NetKey::JUMP);
    EXPECT_EQ(keys->setKeys(player, NetKey::FORWARD), NetKey::JUMP);
    keys->mouseMove(player, 9, 9);
    EXPECT_EQ(lastMouse(), (std::vector<double>{2, 5}));
    // Taken motion starts again at nothing.
    keys->mouseMove(player, 9, 9);
    EXPECT_EQ(lastMouse(), (std::vector<double>{0, 0}));
    EXPECT_EQ(fired(), (Names{"mouse", "jump press", "mouse", "mouse"}));
}

TEST_F(KeysTest, ARiderHandsKeysAndMouseToItsVehicleFirst)
{
    react(keys, NetKey::FORWARD, "forward");
    react(keys, NetKey::USEITEM, "use");
    KeyToEventModul* seatKeys = makeSeats();
    react(seatKeys, NetKey::FORWARD, "seat forward");
    EntityInstance* seat = spawnInWorld(seats);
    EntityInstance* player = spawnInWorld(players);
    MovementModul::movementOf(player)->enterSpecialMovement(player, seat);

    // The seat gets everything; its control lets only the use key on.
    EXPECT_EQ(keys->setKeys(player, NetKey::FORWARD | NetKey::USEITEM), NetKey::USEITEM);
    EXPECT_EQ(seatKeys->getCurrentKeys(seat), NetKey::FORWARD | NetKey::USEITEM);
    keys->mouseMove(player, 3, -2);
    EXPECT_EQ(log.firings[2].numbers, (std::vector<double>{3, -2}));
    EXPECT_EQ(lastMouse(), (std::vector<double>{0, 0}));
    EXPECT_EQ(fired(), (Names{"seat forward press", "use press", "seat mouse", "mouse"}));

    // A running test's motion is taken once and reaches the seat.
    tests->run(NetKey::FORWARD);
    tests->mouse = CVector2(7, 1);
    keys->mouseMove(player, 0, 0);
    EXPECT_EQ(tests->mouseTakes, 1);
    EXPECT_EQ(log.firings[0].numbers, (std::vector<double>{7, 1}));
    EXPECT_EQ(keys->setKeys(player, 0), 0u);
    EXPECT_EQ(fired(), (Names{"seat mouse", "mouse", "use release"}));
}

TEST_F(KeysTest, LeavingAVehicleReleasesItsKeysBeforeTheControlIsTold)
{
    KeyToEventModul* seatKeys = makeSeats();
    react(seatKeys, NetKey::FORWARD, "seat forward");
    EntityInstance* seat = spawnInWorld(seats);
    EntityInstance* player = spawnInWorld(players);
    MovementModul* movement = MovementModul::movementOf(player);
    movement->enterSpecialMovement(player, seat);
    keys->setKeys(player, NetKey::FORWARD);
    fired();

    // Even a running test's keys do not hold them.
    tests->run(NetKey::FORWARD);
    movement->leaveSpecialMovement(player);
    EXPECT_EQ(fired(), (Names{"seat forward release", "seat told"}));
    EXPECT_EQ(seatKeys->getCurrentKeys(seat), 0u);
    // Out of the seat the keys stay with the player.
    keys->setKeys(player, NetKey::FORWARD);
    EXPECT_EQ(seatKeys->getCurrentKeys(seat), 0u);
}

// Two riders in each other (a damaged save can hold that): keys and mouse
// motion go round a bounded number of times and come back.
TEST_F(KeysTest, ARingOfRidersEndsAtTheDepthBound)
{
    react(keys, NetKey::JUMP, "jump");
    EntityInstance* a = spawnInWorld(players);
    EntityInstance* b = spawnInWorld(players);
    CEntityItem* ride = nullptr;
    CNodeDescription* layout = players->getStateDescription();
    const CQelString rideName = players->getMovement()->getName() + u"SpecialMovement";
    for (int i = 0; i < layout->getItemCount(); ++i)
        if (layout->getItem(i)->getName() == rideName)
            ride = static_cast<CEntityItem*>(layout->getItem(i));
    ASSERT_NE(ride, nullptr);
    ride->setEntity(a->getNode(), b);
    ride->setEntity(b->getNode(), a);

    EXPECT_EQ(keys->setKeys(a, NetKey::JUMP), NetKey::JUMP);
    keys->mouseMove(a, 1, 1);
    const Names names = fired();
    EXPECT_EQ(std::count(names.begin(), names.end(), "jump press"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "mouse"), KeyToEventModul::maxPassDepth + 1);
    ride->setEntity(a->getNode(), nullptr);
    ride->setEntity(b->getNode(), nullptr);
}

} // namespace
