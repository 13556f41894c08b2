// The game server's tick: its order, the three impulses, burning voxels of
// entities, day and night and advancing the sky clock.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/EventDeliver.h"
#include "math/Box.h"
#include "rules/FirstPersonGameRules.h"
#include "server/Server.h"
#include "support/FiringLog.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"

using namespace QelGame;

namespace {

// Records its delivery in the shared order.
class MarkElement : public DeliverElement {
public:
    // Keeps only a pointer to the list, so the list must live as long as the element may be
    // delivered.
    MarkElement(std::vector<std::string>* order, std::string name) : order(order), name(std::move(name)) {}
    void deliver() override { order->push_back(name); }
    std::vector<std::string>* order;
    std::string name;
};

// An entity of the think list that records its thinking; it may bring
// another entity into the list while it thinks.
class ThinkProbe : public EntityInterface {
public:
    ThinkProbe(ServerCore* server, std::vector<std::string>* order, std::string name)
        : EntityInterface(server), order(order), name(std::move(name))
    {
    }
    // The entry carries the tick length as std::to_string prints it, with six decimals: "first
    // 0.500000". Adding the joining entity here changes the think list while the server walks it,
    // and clearing the pointer makes that happen only once.
    void think(double seconds) override
    {
        order->push_back(name + " " + std::to_string(seconds));
        if (joining) {
            getServer()->addThinkEntity(joining);
            joining = nullptr;
        }
    }
    std::vector<std::string>* order;
    std::string name;
    Entity* joining = nullptr;
};

// Records its think calls in a shared list. The list has to be set before the first tick, as think
// writes through the pointer without checking it.
class ThinkingModServer : public gametest::RecordingModServer {
public:
    void think(double seconds, ReferenceADR*) override { order->push_back("mod " + std::to_string(seconds)); }
    std::vector<std::string>* order = nullptr;
};

// Adds hurtable barrels and the shared order list to the server world. As a member of the derived
// struct, order is destroyed before the ServerWorld base, so nothing may still write to it while
// that base is torn down.
struct ServerTickTest : ::testing::Test, gametest::ServerWorld {
    // A class of hurtable barrels (health 100).
    GameEntity* barrels()
    {
        // The callback gives the class its rules during registration, before a barrel can be
        // spawned from it.
        return registerClass(u"Barrel", u"", nullptr, nullptr, [](GameEntity* cls) {
            auto* rules = new FirstPersonGameRules(cls);
            rules->setHurtAble(true);
            cls->setGameRules(rules);
        });
    }
    static float healthOf(EntityInstance* e)
    {
        // The cast is unchecked, so this may be called only for entities of the class barrels()
        // makes; a class without game rules would end in a null pointer.
        return static_cast<FirstPersonGameRules*>(e->getGameEntityClass()->getGameRules())->getHealth(e);
    }
    std::vector<std::string> order;
};

TEST_F(ServerTickTest, ATickRunsQueuesThenThinkersThenModServersAtTheNewGameTime)
{
    qel_refptr<ThinkingModServer> mod(new ThinkingModServer());
    mod->order = &order;
    server->addModServer(mod.get());
    qel_refptr<ThinkProbe> first(new ThinkProbe(server.get(), &order, "first"));
    qel_refptr<ThinkProbe> late(new ThinkProbe(server.get(), &order, "late"));
    // The late probe is not added by the test; it enters the list only through the thinking of the
    // first.
    first->joining = late.get();
    server->addThinkEntity(first.get());
    // Due times are inclusive and measured against the advanced clock: a tick of 0.5 delivers the
    // elements due at 0.5 and leaves the one due at 0.6 in its queue.
    server->getEventDeliver()->addElementIn(new MarkElement(&order, "due at 0.5"), 0.5);
    server->getSenseDeliver()->addElementIn(new MarkElement(&order, "sense due at 0.5"), 0.5);
    server->getEventDeliver()->addElementIn(new MarkElement(&order, "due at 0.6"), 0.6);

    server->think(0.5);
    EXPECT_DOUBLE_EQ(server->getGameTime(), 0.5);
    // The late joiner thinks in the tick it joined.
    EXPECT_EQ(order, (std::vector<std::string>{"due at 0.5", "sense due at 0.5", "first 0.500000",
                                               "late 0.500000", "mod 0.500000"}));
    // Both probes are taken off the think list before the references held here end.
    server->removeThinkEntity(first.get());
    server->removeThinkEntity(late.get());
}

TEST_F(ServerTickTest, AZeroTickDeliversWhatIsDueAndClearsEveryImpulse)
{
    // The countdowns start at 0, so the first tick takes each of them below 0 and sets all three
    // flags. One period is then added: 0 - 0.25 + 1 leaves 0.75 for the one-second impulse.
    server->think(0.25);
    EXPECT_TRUE(server->isOneSecondImpulse());
    EXPECT_TRUE(server->isHalfSecondImpulse());
    EXPECT_TRUE(server->isTwoSecondImpulse());
    server->getEventDeliver()->addElementIn(new MarkElement(&order, "now"), 0);
    // No time passes, yet the queue is still run, and an element with delay 0 is due. The
    // countdowns are above 0, so each flag is cleared; a flag lasts for one tick only.
    server->think(0);
    EXPECT_EQ(order, (std::vector<std::string>{"now"}));
    EXPECT_FALSE(server->isOneSecondImpulse());
    EXPECT_FALSE(server->isHalfSecondImpulse());
    EXPECT_FALSE(server->isTwoSecondImpulse());
}

TEST_F(ServerTickTest, ImpulsesComeOncePerPeriodOfGameTime)
{
    // Ticks of 0.3: in 29 ticks (8.7 seconds) the one-second flag comes 9
    // times, the half-second one 18 and the two-second one 5 times (the
    // first tick sets all three); each countdown stays within one tick
    // below 0 and its period.
    int ones = 0, halves = 0, twos = 0;
    // The order has to match the impulse indices, since the loop reads the countdown and the
    // period with the same i.
    const double periods[] = {1.0, 0.5, 2.0};
    for (int tick = 0; tick < 29; ++tick) {
        server->think(0.3);
        for (int i = 0; i < Server::impulseCount; ++i) {
            EXPECT_GT(server->getImpulseCountdown(i), -0.3) << tick;
            EXPECT_LE(server->getImpulseCountdown(i), periods[i]) << tick;
        }
        // A flag adds 1 when it is set. It comes when the game time passes a multiple of the
        // period, counting 0: up to 8.7 these are 0 to 8 for one second (9), 0 to 8.5 for half a
        // second (18) and 0, 2, 4, 6, 8 for two seconds (5).
        ones += server->isOneSecondImpulse();
        halves += server->isHalfSecondImpulse();
        twos += server->isTwoSecondImpulse();
        if (tick == 0) {
            EXPECT_TRUE(server->isOneSecondImpulse() && server->isHalfSecondImpulse() &&
                        server->isTwoSecondImpulse());
        }
    }
    EXPECT_EQ(ones, 9);
    EXPECT_EQ(halves, 18);
    EXPECT_EQ(twos, 5);
}

TEST_F(ServerTickTest, AfterALongFrameTheFlagComesAgainInTheNextTicks)
{
    // One period is added per tick: 0 - 2.5 + 1, then + 1 twice more.
    server->think(2.5);
    EXPECT_TRUE(server->isOneSecondImpulse());
    EXPECT_DOUBLE_EQ(server->getImpulseCountdown(Server::impulseOneSecond), -1.5);
    // The remaining debt is paid off without any time passing: -1.5 becomes -0.5 here and 0.5 in
    // the next tick. Both ticks set the flag, because the countdown is tested before the period is
    // added.
    server->think(0);
    EXPECT_TRUE(server->isOneSecondImpulse());
    server->think(0);
    EXPECT_TRUE(server->isOneSecondImpulse());
    // The countdown begins this tick at 0.5, above 0, so the flag stays clear and no period is
    // added.
    server->think(0);
    EXPECT_FALSE(server->isOneSecondImpulse());
    EXPECT_DOUBLE_EQ(server->getImpulseCountdown(Server::impulseOneSecond), 0.5);
    // An index that names no impulse answers 0.
    EXPECT_EQ(server->getImpulseCountdown(7), 0.0);
}

TEST_F(ServerTickTest, ATouchedVoxelBurnsTheOneEntityWhoseBoxHoldsIt)
{
    barrels();
    registerClass(u"Crate");
    auto* alone = spawn(u"Barrel", CVector3(0, 0, 0));
    auto* left = spawn(u"Barrel", CVector3(5, 0, 0));
    auto* right = spawn(u"Barrel", CVector3(6, 0, 0));
    auto* crate = spawn(u"Crate", CVector3(9, 0, 0));
    EXPECT_TRUE(server->ostrel_addToVoxelStructure(alone, CIntBox(0, 0, 0, 2, 2, 2)));
    // The boxes of left and right overlap in x from 6 to 7, so voxel (6, 0, 0) lies in both. An
    // ambiguous voxel burns neither of them.
    EXPECT_TRUE(server->ostrel_addToVoxelStructure(left, CIntBox(5, 0, 0, 7, 1, 1)));
    EXPECT_TRUE(server->ostrel_addToVoxelStructure(right, CIntBox(6, 0, 0, 8, 1, 1)));
    EXPECT_TRUE(server->ostrel_addToVoxelStructure(crate, CIntBox(9, 0, 0, 10, 1, 1)));
    gametest::FiringLog hurts;
    auto* rules = static_cast<FirstPersonGameRules*>(alone->getGameEntityClass()->getGameRules());
    hurts.watch(rules->getHurtEventSource(), rules, "hurt");
    EXPECT_EQ(healthOf(alone), 100);

    server->addVoxelTouch(CIVector3(1, 1, 1));
    server->addVoxelTouch(CIVector3(1, 1, 1)); // held once
    server->addVoxelTouch(CIVector3(6, 0, 0)); // two boxes hold it
    server->addVoxelTouch(CIVector3(9, 0, 0)); // a crate has no rules
    // The upper corner of a box is exclusive: the box of alone ends at 2, so it holds x = 0 and 1
    // but not 2.
    server->addVoxelTouch(CIVector3(2, 0, 0)); // no box holds it
    // Five touches were added, one of them twice, which leaves four voxels. Whether an entity is
    // there is decided only in the tick.
    EXPECT_EQ(server->getVoxelBoxes().getTouchedVoxels().size(), 4u);
    server->think(0.1);
    // One burn takes 5 of the 100 health. Had the repeated touch counted twice, 90 would be left.
    EXPECT_EQ(healthOf(alone), 95);
    ASSERT_EQ(hurts.firings.size(), 1u);
    EXPECT_EQ(hurts.firings[0].entity, alone);
    // P2 the amount, P3 the type: burn.
    EXPECT_EQ(hurts.firings[0].numbers, (std::vector<double>{5.0, 8.0}));
    EXPECT_EQ(healthOf(left), 100);
    EXPECT_EQ(healthOf(right), 100);
    EXPECT_TRUE(server->getVoxelBoxes().getTouchedVoxels().empty());
    // The tick before emptied the touched voxels, so another tick without a new touch does no
    // further harm.
    server->think(0.1);
    EXPECT_EQ(healthOf(alone), 95);
}

TEST_F(ServerTickTest, DayRunsFromSixToTwentyBothIncluded)
{
    // The times are seconds since midnight: 6 * 3600 = 21600 and 20 * 3600 = 72000. The rows next
    // to each limit lie a tenth of a second outside it.
    const std::pair<double, bool> rows[] = {{0, false},      {21599.9, false}, {21600, true},
                                            {43200, true},   {72000, true},    {72000.1, false},
                                            {86399.9, false}};
    for (const auto& [time, day] : rows) {
        net->dayTime = time;
        EXPECT_EQ(server->isDay(), day) << time;
        // Night is exactly the opposite of day, so no time is both or neither.
        EXPECT_EQ(server->isNight(), !day) << time;
    }
}

TEST_F(ServerTickTest, AdvancingTheClockPastMidnightCountsTheDayOn)
{
    struct Row {
        double now;
        double to;
        int day;
    };
    // From 80000 the target 28800 lies behind, so it is reached on the next day, 4. From 20000 it
    // is still ahead on day 3. A target equal to the present time counts as a full day on, giving
    // 4.
    const Row rows[] = {{80000, 28800, 4}, {20000, 28800, 3}, {28800, 28800, 4}};
    for (const Row& row : rows) {
        net->dayTime = row.now;
        // The day is set back for every row, as the call before may have moved it on.
        net->currentDay = 3;
        server->advanceDayTimeTo(row.to);
        EXPECT_EQ(net->dayTime, row.to);
        EXPECT_EQ(net->currentDay, row.day) << row.now;
    }
}

} // namespace
