// The use-item module: the timeline of its actions on the game clock,
// commands and think of the current item, blocking, death, picking up,
// dropping, the per-entity keys with their archive, and its events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "action/ActionManager.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "inventory/ComplexInventoryModul.h"
#include "io/NodeItem.h"
#include "io/XmlDocument.h"
#include "item/ItemModul.h"
#include "modul/Value.h"
#include "server/ServerCore.h"
#include "support/EntityFixture.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/RegisteredEvent.h"
#include "support/UseItemWorld.h"
#include "text/TextConvert.h"
#include "useitem/UseItemAction.h"
#include "useitem/UseItemEvents.h"
#include "useitem/UseItemModul.h"

using namespace QelGame;

namespace {

// An output that fired and the seconds since the request when it did.
struct Stamp {
    std::string what;
    double at;
    bool operator==(const Stamp& o) const { return what == o.what && std::fabs(at - o.at) < 1e-9; }
};

std::ostream& operator<<(std::ostream& out, const Stamp& s)
{
    return out << s.what << "@" << s.at;
}

// The player with three tools whose state outputs are logged as "<tool>
// <output>": A and B share the primary slot, C (equip only) takes the
// shape slot. A and B have command 0 (single) and B command 1 (held); A
// counts the notices it gets.
struct Stage : gametest::UseItemWorld {
    Stage()
    {
        A = makeTool(u"ToolA", {0}, {.equip = 0.5, .unequip = 0.25, .use = 0.25, .unuse = 0.25});
        B = makeTool(u"ToolB", {0}, {.equip = 0.75, .unequip = 0.25, .use = 0.5, .unuse = 0.25});
        C = makeTool(u"ToolC", {1}, {.equip = 0.25, .unequip = 0.25}, ItemModul::utEquip);
        counting = new entitytest::CountingModul(A);
        A->registerModul(counting);
        thinks = new gametest::ThinkInfoLog(A);
        A->registerModul(thinks);
        watch(A, "A");
        watch(B, "B");
        watch(C, "C");
        log.watch(itemOf(A)->addCommand(0, true, 0.1), itemOf(A), "A command0");
        log.watch(itemOf(B)->addCommand(0, true, 0.1), itemOf(B), "B command0");
        log.watch(itemOf(B)->addCommand(1, false, 0.25), itemOf(B), "B command1");
        p = spawnPlayer();
        a = giveItem(p, A);
        b = giveItem(p, B);
        c = giveItem(p, C);
        log.firings.clear();
        run(10); // the clock away from 0, where no command may fire yet
    }
    void watch(GameEntity* cls, const std::string& name)
    {
        ItemModul* item = itemOf(cls);
        log.watch(item->getOnEquipSource(), item, name + " equip");
        log.watch(item->getOnUnEquipSource(), item, name + " unequip");
        log.watch(item->getOnUseSource(), item, name + " use");
        log.watch(item->getOnUnUseSource(), item, name + " unuse");
    }
    // Runs until the player is idle (at most the limit), stamping every
    // output that fired since the mark; answers the stamps.
    std::vector<Stamp> follow(double limit = 10)
    {
        const double t0 = mark;
        std::vector<Stamp> out;
        auto take = [&] {
            for (; seen < log.firings.size(); ++seen)
                out.push_back({log.firings[seen].source, server->getGameTime() - t0});
        };
        take();
        const double end = server->getGameTime() + limit;
        while (useItem->isBusy(p) && server->getGameTime() < end) {
            server->think(0.25);
            take();
        }
        idleAt = server->getGameTime() - t0;
        return out;
    }
    // Where the stamps count from.
    void markNow()
    {
        mark = server->getGameTime();
        seen = log.firings.size();
    }
    void makeCurrent(Entity* item)
    {
        ASSERT_TRUE(useItem->tryUseItem(p, item));
        follow();
        ASSERT_EQ(useItem->getCurrentItem(p), item);
    }
    int count(GameEntity* cls) { return bag->getItemCount(p, cls, false); }

    GameEntity* A = nullptr;
    GameEntity* B = nullptr;
    GameEntity* C = nullptr;
    entitytest::CountingModul* counting = nullptr;
    gametest::ThinkInfoLog* thinks = nullptr;
    EntityInstance* p = nullptr;
    EntityInstance* a = nullptr;
    EntityInstance* b = nullptr;
    EntityInstance* c = nullptr;
    gametest::FiringLog log;
    double mark = 0;
    size_t seen = 0;
    double idleAt = 0;
};

struct UseItemTest : ::testing::Test, Stage {};

TEST(UseItemTimeline, EachStepWaitsItsItemsTime)
{
    struct Row {
        const char* name;
        bool aCurrent;
        int request; // 0: tryUseItem B, 1: tryUseItem C, 2: useItem A
        std::vector<Stamp> expected;
        double idleAt;
    };
    const Row rows[] = {
        {"B while A is current in the same slot",
         true,
         0,
         {{"A unuse", 0}, {"A unequip", 0.25}, {"B equip", 0.5}, {"B use", 1.25}},
         1.75},
        {"B into an empty hand", false, 0, {{"B equip", 0}, {"B use", 0.75}}, 1.25},
        {"C (equip only) beside the current A", true, 1, {{"C equip", 0}}, 0.25},
        {"the current item once more", true, 2, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stage s;
        if (row.aCurrent)
            s.makeCurrent(s.a);
        s.markNow();
        if (row.request == 0)
            EXPECT_TRUE(s.useItem->tryUseItem(s.p, s.b));
        else if (row.request == 1)
            EXPECT_TRUE(s.useItem->tryUseItem(s.p, s.c));
        else
            s.useItem->useItem(s.p, s.a);
        EXPECT_EQ(s.follow(), row.expected);
        EXPECT_DOUBLE_EQ(s.idleAt, row.idleAt);
    }
}

TEST_F(UseItemTest, ASwitchLeavesTheNewToolInHandAndTheOldOneInTheInventory)
{
    makeCurrent(a);
    EXPECT_EQ(useItem->getSlotEntity(p, 0), a);
    ASSERT_TRUE(useItem->tryUseItem(p, b));
    // Busy until B's use time has passed: a quarter before, and at it.
    run(1.5);
    EXPECT_TRUE(useItem->isBusy(p));
    run(0.25);
    EXPECT_FALSE(useItem->isBusy(p));
    EXPECT_EQ(useItem->getCurrentItem(p), b);
    EXPECT_EQ(useItem->getSlotEntity(p, 0), b);
    EXPECT_EQ(b->getEntityState(), esUsed);
    EXPECT_EQ(a->getEntityState(), esInventory);
    EXPECT_EQ(count(A), 1);
    EXPECT_EQ(bag->getItemCount(p, B, true), 1); // out for use, still counted
}

// A key of the tool that comes while a switch still runs (the new tool is
// being taken out) is kept: once the entity is idle the tool in hand gets
// it, once. A click (press and release) fires a held command once and
// leaves it released; a key kept longer than its life is dropped.
TEST_F(UseItemTest, ACommandDuringASwitchReachesTheNewToolOnceWhenTheSwitchEnds)
{
    const auto firings = [&](const char* what) {
        return std::count_if(log.firings.begin(), log.firings.end(),
                             [&](const gametest::Firing& f) { return f.source == what; });
    };
    ASSERT_TRUE(useItem->tryUseItem(p, b));
    run(0.5); // within B's equip time
    useItem->command(p, 1);
    useItem->upcommand(p, 1);
    EXPECT_EQ(firings("B command1"), 0) << "nothing reaches a tool that is not in hand yet";
    follow();
    run(2.0);
    EXPECT_EQ(firings("B command1"), 1) << "the click's release came with it: the held command does not repeat";
    EXPECT_EQ(log.firings.back().p1, p);

    // Back to A: pressed twice while it is taken out, the same wish.
    ASSERT_TRUE(useItem->tryUseItem(p, a));
    run(0.25);
    useItem->command(p, 0);
    useItem->command(p, 0);
    follow();
    run(1.0);
    EXPECT_EQ(firings("A command0"), 1);
    EXPECT_EQ(firings("B command0"), 0);
    // Idle: a press reaches the tool at once; the release of a single
    // command is no press.
    useItem->command(p, 0);
    EXPECT_EQ(firings("A command0"), 2);
    useItem->upcommand(p, 0);
    EXPECT_EQ(firings("A command0"), 2);

    // Kept longer than its life (a long wait): dropped.
    run(1.0);
    useItem->block(p, UseItemModul::kPendingCommandLife + 1.0);
    useItem->command(p, 0);
    follow();
    run(1.0);
    EXPECT_EQ(firings("A command0"), 2);
}

TEST_F(UseItemTest, TheCurrentItemThinksWithTheTimeStepWhileTheEntityIsIdle)
{
    ASSERT_TRUE(useItem->tryUseItem(p, a));
    server->think(0.25); // still equipping
    EXPECT_TRUE(thinks->steps.empty());
    follow();
    thinks->steps.clear();
    server->think(0.25);

    server->think(0.125);
    EXPECT_EQ(thinks->steps, (std::vector<double>{0.25, 0.125}));
    a->setDeleteMe();
    server->think(0.25);
    EXPECT_EQ(thinks->steps.size(), 2u);
}

TEST_F(UseItemTest, BlockKeepsTheEntityBusyForItsTime)
{
    useItem->block(p, 0);
    EXPECT_FALSE(useItem->isBusy(p));

    makeCurrent(b);
    useItem->command(p, 1); // held: repeats with the item's think
    run(0.5);
    const std::vector<std::string> before = log.names();
    EXPECT_GE(std::count(before.begin(), before.end(), "B command1"), 2);
    markNow();
    useItem->block(p, 2.5);
    run(2.25);
    EXPECT_TRUE(useItem->isBusy(p));
    useItem->command(p, 0);
    EXPECT_FALSE(useItem->tryUseItem(p, a));
    EXPECT_FALSE(useItem->tryDropItem(p, c));
    EXPECT_FALSE(useItem->tryUnUseItem(p, b));
    EXPECT_TRUE(useItem->tryEquipItem(p, c)); // answers true, queues nothing
    EXPECT_EQ(actions->getQueueLength(p), 0);
    // Nothing fired while it waited; the tick that ends the wait hands the
    // press made meanwhile to the item (whose next press is then a tenth
    // away, so the held command waits for the next think).
    EXPECT_EQ(follow(), (std::vector<Stamp>{{"B command0", 2.5}}));
    EXPECT_DOUBLE_EQ(idleAt, 2.5);
    // Idle again: the held command repeats on the next thinks.
    run(0.5);
    const std::vector<std::string> after = log.names();
    EXPECT_GE(std::count(after.begin(), after.end(), "B command1"),
              std::count(before.begin(), before.end(), "B command1") + 1);
}

TEST_F(UseItemTest, AtTheEndOfABlockACurrentItemMarkedDeletemeIsPutBack)
{
    makeCurrent(b);
    b->setDeleteMe();
    useItem->block(p, 2.5);
    run(2.25);
    EXPECT_EQ(useItem->getCurrentItem(p), b);
    run(0.25);
    EXPECT_EQ(useItem->getCurrentItem(p), nullptr);
    EXPECT_EQ(useItem->getSlotEntity(p, 0), nullptr);
    // Back from use; a deleteme item counts as used up there.
    EXPECT_EQ(b->getEntityState(), esInventory);
    EXPECT_EQ(bag->getItemCount(p, B, true), 0);
}

TEST_F(UseItemTest, DeathPutsBackEverySlottedItemAndDropsTheActions)
{
    makeCurrent(a);
    ASSERT_TRUE(useItem->tryUseItem(p, c));
    follow();
    ASSERT_EQ(useItem->getSlotEntity(p, 1), c);
    useItem->block(p, 5);
    counting->notified.clear();
    p->notifyAll(0, nullptr);
    EXPECT_FALSE(useItem->isBusy(p));
    EXPECT_EQ(useItem->getCurrentItem(p), nullptr);
    EXPECT_EQ(useItem->getSlotEntity(p, 0), nullptr);
    EXPECT_EQ(useItem->getSlotEntity(p, 1), nullptr);
    EXPECT_EQ(a->getEntityState(), esInventory);
    EXPECT_EQ(c->getEntityState(), esInventory);
    EXPECT_EQ(count(A), 1);
    EXPECT_EQ(count(C), 1);
    // The hand is emptied without the current-item notice.
    for (int code : counting->notified)
        EXPECT_NE(code, 2);
    // The aborted wait's step arrives later and changes nothing.
    run(5.25);
    EXPECT_FALSE(useItem->isBusy(p));
    EXPECT_EQ(count(A), 1);
}

TEST_F(UseItemTest, OnDeathACurrentItemInNoSlotGoesBackToo)
{
    GameEntity* wand = makeTool(u"Wand", {}, {});
    EntityInstance* w = giveItem(p, wand);
    makeCurrent(w);
    ASSERT_EQ(useItem->getSlotEntity(p, 0), nullptr);
    p->notifyAll(0, nullptr);
    EXPECT_EQ(w->getEntityState(), esInventory);
    EXPECT_EQ(count(wand), 1);
}

TEST_F(UseItemTest, UnEquipEmptiesOnlyTheSlotsThatHoldTheItem)
{
    GameEntity* wide = makeTool(u"Wide", {0, 1}, {});
    EntityInstance* w = giveItem(p, wide);
    bag->extractItemForUse(p, w);
    useItem->doEquip(p, w);
    EXPECT_EQ(useItem->getSlotEntity(p, 1), w);
    bag->extractItemForUse(p, c);
    useItem->setSlotEntity(p, 1, c);
    c->setEntityState(esEquiped);
    useItem->doUnEquip(p, w);
    EXPECT_EQ(useItem->getSlotEntity(p, 0), nullptr);
    EXPECT_EQ(useItem->getSlotEntity(p, 1), c);
    EXPECT_EQ(count(wide), 1);
    // An item in the inventory is not stored a second time.
    useItem->doUnEquip(p, w);
    EXPECT_EQ(count(wide), 1);
}

TEST_F(UseItemTest, AnItemWithoutItemModuleIsNeverEquippedUsedOrDropped)
{
    GameEntity* rock = makeGameClass(u"Rock");
    EntityInstance* r = spawnItem(rock);
    bag->addItemFromWorld(p, r);
    EXPECT_FALSE(useItem->tryUseItem(p, r));
    EXPECT_FALSE(useItem->tryEquipItem(p, r));
    EXPECT_FALSE(useItem->tryDropItem(p, r));
    EXPECT_FALSE(useItem->tryPickUpItem(p, r));
    useItem->useItem(p, r);
    useItem->equipItem(p, r, false);
    useItem->dropItem(p, r);
    EXPECT_FALSE(useItem->isBusy(p));
    EXPECT_EQ(r->getEntityState(), esInventory);
    EXPECT_EQ(count(rock), 1);
    // Picked up without one, it only joins the inventory.
    EntityInstance* other = spawnItem(rock);
    useItem->pickUpItem(p, other);
    EXPECT_EQ(count(rock), 2);
    EXPECT_EQ(useItem->getCurrentItem(p), nullptr);
}

TEST_F(UseItemTest, SlotGroupsOutsideTheSlotListAreIgnored)
{
    GameEntity* odd = makeTool(u"Odd", {7, 0, -1}, {});
    EntityInstance* o = giveItem(p, odd);
    makeCurrent(o);
    EXPECT_EQ(useItem->getSlotEntity(p, 0), o);
    EXPECT_EQ(useItem->getSlotEntity(p, 7), nullptr);
    useItem->putAwayCurrentItem(p);
    EXPECT_EQ(useItem->getSlotEntity(p, 0), nullptr);
    EXPECT_EQ(count(odd), 1);
}

TEST_F(UseItemTest, DelaysThatAreNoFiniteNumberOrBelowZeroCountAsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, -1.0, inf, -inf}) {
        SCOPED_TRACE(bad);
        useItem->block(p, bad);
        EXPECT_FALSE(useItem->isBusy(p));
        itemOf(A)->setEquipTime(bad);
        itemOf(A)->setUseTime(bad);
        EXPECT_TRUE(useItem->tryUseItem(p, a));
        EXPECT_FALSE(useItem->isBusy(p));
        EXPECT_EQ(useItem->getCurrentItem(p), a);
        itemOf(A)->setUnUseTime(bad);
        itemOf(A)->setUnEquipTime(bad);
        useItem->putAwayCurrentItem(p);
        EXPECT_FALSE(useItem->isBusy(p));
        EXPECT_EQ(count(A), 1);
    }
}

TEST_F(UseItemTest, AnActionWhoseItemIsGoneEndsAtOnce)
{
    for (int type = UseItemAction::atEquip; type <= UseItemAction::atUnUse; ++type) {
        SCOPED_TRACE(type);
        UseItemAction* action = useItem->getAction(type);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->getType(), type);
        qel_refptr<ActionInstance> instance = actions->createInstance(p, p, action);
        actions->startAction(p, instance.get());
        EXPECT_FALSE(useItem->isBusy(p));
    }
}

TEST_F(UseItemTest, ThePickUpAndDropActionsWorkWhenQueued)
{
    GameEntity* stone = makeTool(u"Stone", {}, {.pickUp = 0.5, .drop = 0.25});
    EntityInstance* x = spawnItem(stone);
    auto start = [&](int type) {
        UseItemAction* action = useItem->getAction(type);
        qel_refptr<ActionInstance> instance = actions->createInstance(p, p, action);
        action->setCurrentEntity(instance.get(), x);
        EXPECT_EQ(action->getCurrentEntity(instance.get()), x);
        markNow();
        actions->startAction(p, instance.get());
    };
    start(UseItemAction::atPickUp);
    EXPECT_EQ(x->getEntityState(), esInventory);
    EXPECT_EQ(count(stone), 1);
    follow();
    EXPECT_DOUBLE_EQ(idleAt, 0.5);
    start(UseItemAction::atDrop);
    EXPECT_EQ(x->getEntityState(), esWorld);
    EXPECT_EQ(count(stone), 0);
    follow();
    EXPECT_DOUBLE_EQ(idleAt, 0.25);
}

TEST_F(UseItemTest, AutoUseOnPickUpSwitchesOnlyToAStrictlyHigherPriority)
{
    itemOf(A)->setPriority(1);
    makeCurrent(a);
    GameEntity* same = makeTool(u"Same", {0}, {}, ItemModul::utUse, 1);
    GameEntity* better = makeTool(u"Better", {0}, {}, ItemModul::utUse, 2);
    EntityInstance* s = spawnItem(same);
    useItem->pickUpItem(p, s);
    EXPECT_EQ(useItem->getCurrentItem(p), a);
    EXPECT_EQ(s->getEntityState(), esInventory);
    EXPECT_EQ(count(same), 1);
    EntityInstance* h = spawnItem(better);
    useItem->pickUpItem(p, h);
    follow();
    EXPECT_EQ(useItem->getCurrentItem(p), h);
    EXPECT_EQ(a->getEntityState(), esInventory);
    // Switched off, a pick-up only fills the inventory.
    useItem->setAutoUseOnPickUp(false);
    GameEntity* best = makeTool(u"Best", {0}, {}, ItemModul::utUse, 9);
    useItem->pickUpItem(p, spawnItem(best));
    EXPECT_EQ(useItem->getCurrentItem(p), h);
    EXPECT_EQ(count(best), 1);
}

TEST_F(UseItemTest, PickingUpNeedsAnAllowingSourceAndMayDestroyTheItem)
{
    GameEntity* coin = makeTool(u"Coin", {}, {});
    itemOf(coin)->setUseAble(false);
    EntityInstance* first = spawnItem(coin);
    EXPECT_FALSE(useItem->tryPickUpItem(p, first)); // no AllowPickUp source
    gametest::FixedValue<bool> allow(true), destroy(false);
    itemOf(coin)->setAllowPickUp(&allow);
    EXPECT_TRUE(useItem->pickUpEntity(p, first));
    EXPECT_EQ(count(coin), 1);
    // A DestroyAfterPickUp source is looked at, not its value.
    itemOf(coin)->setDestroyAfterPickUp(&destroy);
    EntityInstance* second = spawnItem(coin);
    EXPECT_TRUE(useItem->tryPickUpItem(p, second));
    EXPECT_EQ(count(coin), 1);
    EXPECT_EQ(second->getInventoryParent(), nullptr);
    allow.value = false;
    EXPECT_FALSE(useItem->tryPickUpItem(p, spawnItem(coin)));
}

TEST_F(UseItemTest, ACommandItemFiresItsOnUseOutputAndAnswersFalse)
{
    GameEntity* potion = makeTool(u"Potion", {0}, {}, ItemModul::utCommand);
    gametest::FiringLog used;
    used.watch(itemOf(potion)->getOnUseSource(), itemOf(potion), "potion use");
    EntityInstance* drink = giveItem(p, potion);
    EXPECT_FALSE(useItem->tryUseItem(p, drink));
    ASSERT_EQ(used.names(), (std::vector<std::string>{"potion use"}));
    EXPECT_EQ(used.firings[0].p1, p);
    EXPECT_EQ(useItem->getCurrentItem(p), nullptr);
    EXPECT_EQ(count(potion), 1);
    // Destroyed after use, it leaves the inventory.
    gametest::FixedValue<bool> destroy(true);
    itemOf(potion)->setDestroyAfterUsage(&destroy);
    EXPECT_FALSE(useItem->tryUseItem(p, drink));
    EXPECT_EQ(count(potion), 0);
}

TEST_F(UseItemTest, AnItemTakenOutAndRefusedGoesBackIntoTheInventory)
{
    // By list position while busy, by class when it may not be used.
    useItem->block(p, 1);
    useItem->useInventoryItem(p, 0);
    EXPECT_EQ(count(A) + count(B) + count(C), 3);
    run(1);
    itemOf(B)->setUseAble(false);
    EXPECT_TRUE(useItem->equipItemOfClass(p, B));
    EXPECT_EQ(count(B), 1);
    EXPECT_EQ(useItem->getCurrentItem(p), nullptr);
    // Refused by the item's answer to the ask.
    gametest::FixedValue<bool> refuse(false);
    itemOf(A)->setAskUse(true);
    itemOf(A)->setAllowUse(&refuse);
    EXPECT_TRUE(useItem->equipItemOfClass(p, A));
    EXPECT_FALSE(useItem->tryUseItem(p, a));
    EXPECT_EQ(a->getEntityState(), esInventory);
    EXPECT_EQ(useItem->getCurrentItem(p), nullptr);
    useItem->useInventoryItem(p, 99);
    useItem->useInventoryItem(p, -1);
    EXPECT_EQ(count(A) + count(B) + count(C), 3);
}

TEST_F(UseItemTest, UseByEntityClassSkipsAClassItsSlotsHoldAlready)
{
    useItem->useByEntityClassString(p, u"ToolA");
    follow();
    EXPECT_EQ(useItem->getCurrentItem(p), a);
    giveItem(p, A);
    EXPECT_FALSE(useItem->equipItemOfClass(p, A));
    EXPECT_EQ(count(A), 1);
    useItem->useByEntityClassString(p, u"NoSuchTool");
    useItem->useByEntityClassString(p, u"");
    EXPECT_EQ(useItem->getCurrentItem(p), a);
}

TEST_F(UseItemTest, DroppingPutsTheItemBesideTheEntityOutOfTheInventory)
{
    makeCurrent(a);
    EXPECT_TRUE(useItem->tryDropItem(p, a));
    EXPECT_EQ(a->getEntityState(), esWorld);
    EXPECT_EQ(a->getInventoryParent(), nullptr);
    EXPECT_EQ(count(A), 0);
    EXPECT_EQ(useItem->getSlotEntity(p, 0), nullptr);
    EXPECT_EQ(useItem->getCurrentItem(p), nullptr);
    // The drop may be refused by the item.
    gametest::FixedValue<bool> refuse(false);
    itemOf(B)->setAskDrop(true);
    itemOf(B)->setAllowDrop(&refuse);
    EXPECT_FALSE(useItem->tryDropItem(p, b));
    EXPECT_EQ(count(B), 1);
}

TEST_F(UseItemTest, SlotsAndTheCurrentItemAreKeptUnderTheModulesKeysAndArchived)
{
    qel_refptr<UseItemModul> spare(new UseItemModul(nullptr));
    EXPECT_EQ(spare->addItemSlot(u"ONE"), 0);
    EXPECT_EQ(spare->addItemSlot(u"TWO"), 1);
    EXPECT_EQ(toUtf8(spare->getItemSlot(1)->getName()), "TWO");
    EXPECT_EQ(spare->getItemSlot(2), nullptr);
    EXPECT_EQ(toUtf8(spare->getClassName()), "AktuatorModul");
    // The actions, registered in the order pick up, drop, equip, unequip,
    // use, unuse, wait (after the activation output).
    std::vector<int> types;
    for (int i = 0; i < spare->getModulCount(); ++i)
        if (auto* action = dynamic_cast<UseItemAction*>(spare->getModul(i)))
            types.push_back(action->getType());
    EXPECT_EQ(types, (std::vector<int>{2, 3, 0, 1, 4, 5, 6}));

    std::vector<std::string> keys;
    CNodeDescription* description = player->getStateDescription();
    for (int i = 0; i < description->getItemCount(); ++i)
        keys.push_back(toUtf8(description->getItem(i)->getName()));
    for (const char* key : {"default_useitemmoduluseitem", "default_useitemmodulitemslot",
                            "default_useitemmodul_SHAPESLOTitemslot"})
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 1) << key;

    makeCurrent(a);
    ASSERT_TRUE(useItem->tryUseItem(p, c));
    follow();
    CXMLDocument doc;
    EntityInstance* back = load(save(p, doc));
    Entity* current = useItem->getCurrentItem(back);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->getEntityClass(), A);
    EXPECT_EQ(current->getEntityState(), esUsed);
    EXPECT_EQ(useItem->getSlotEntity(back, 0), current);
    ASSERT_NE(useItem->getSlotEntity(back, 1), nullptr);
    EXPECT_EQ(useItem->getSlotEntity(back, 1)->getEntityClass(), C);
}

TEST_F(UseItemTest, TheEventsReachTheModuleWithTheirParameters)
{
    gametest::expectRegisteredEvent(140, "Event_UseItemModul_command");
    gametest::expectRegisteredEvent(141, "Event_UseItemModul_block");
    gametest::expectRegisteredEvent(142, "Event_UseItemModul_useByEntityClassString");
    gametest::expectRegisteredEvent(143, "Event_UseItemModul_upcommand");
    struct Row {
        qel_refptr<EventCreator> creator;
        const char* param;
        int type;
    };
    Row rows[] = {{qel_refptr<EventCreator>(new Event_UseItemModul_commandCreator()), "command", 0},
                  {qel_refptr<EventCreator>(new Event_UseItemModul_blockCreator()), "time", 1},
                  {qel_refptr<EventCreator>(new Event_UseItemModul_useByEntityClassStringCreator()), "name", 4},
                  {qel_refptr<EventCreator>(new Event_UseItemModul_upcommandCreator()), "command", 0}};
    for (Row& row : rows) {
        SCOPED_TRACE(row.param);
        ASSERT_EQ(row.creator->getParamCount(), 1);
        EXPECT_EQ(toUtf8(row.creator->getParamName(0)), row.param);
        EXPECT_EQ(row.creator->getParamType(0), row.type);
        std::unique_ptr<Event> event(row.creator->createEvent(p));
        ASSERT_NE(event, nullptr);
        EXPECT_TRUE(event->isDirectCaller(p, useItem));
        EXPECT_FALSE(event->isDirectCaller(p, actions));
    }

    // The block time comes from the creator's source, then the command is
    // refused while the entity waits.
    makeCurrent(b);
    qel_refptr<FixedModul<float>> seconds(new FixedModul<float>(nullptr));
    seconds->setValue(0.75f);
    qel_refptr<Event_UseItemModul_blockCreator> blockCreator(new Event_UseItemModul_blockCreator());
    blockCreator->setParamSource(0, seconds.get());
    std::unique_ptr<Event> blockEvent(blockCreator->createEvent(p));
    blockEvent->directCall(p, p, useItem);
    Event_UseItemModul_command press;
    press.directCall(p, p, useItem);
    EXPECT_TRUE(useItem->isBusy(p));
    run(0.75);
    EXPECT_FALSE(useItem->isBusy(p));
    press.directCall(p, p, useItem);
    const std::vector<std::string> names = log.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "B command0"), 1);
}

} // namespace
