// The item class builders on a server without content over the game folder:
// plain items and food with their item module and icons, books, the item
// module of tools with its HUD slots, the HUD picture item and the voxel
// tool module; and what each refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ItemAtlasLayout.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "core/RefPtr.h"
#include "effect/EffectSenderModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDItem.h"
#include "hud/HUDLayout.h"
#include "hud/HUDManagerEvents.h"
#include "inventory/InventoryEntityController.h"
#include "item/EntityDescription.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "itemclass/ItemClassKit.h"
#include "model/ItemModel.h"
#include "movement/NoneMovementModul.h"
#include "movement/BaseMovementModul.h"
#include "rules/FirstPersonGameRulesEvents.h"
#include "server/EntityFactory.h"
#include "support/CrosshairCells.h"
#include "support/FixedValue.h"
#include "support/ItemClassWorld.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelModul.h"

using namespace QelGame;

namespace {

std::string text(const CQelString& s) { return toUtf8(s); }

// Same order as atlasRect below, minimum x and y and then maximum x and y, so the two vectors
// compare directly.
std::vector<float> rectOf(const CRect& r) { return {r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y}; }

// The atlas rectangle of the game's icon of that name.
std::vector<float> atlasRect(const char* name)
{
    for (int i = 0; i < itematlas::iconCount(); ++i)
        if (std::string(itematlas::kIcons[i].name) == name) {
            const itematlas::Bounds b = itematlas::bounds(i);
            return {float(b.minX), float(b.minY), float(b.maxX), float(b.maxY)};
        }
    // ADD_FAILURE marks the test failed but lets it run on. The empty vector then cannot equal a
    // four-number rectangle, so the caller's comparison fails as well.
    ADD_FAILURE() << name << " is no icon of the atlas";
    return {};
}

// Wraps the item builders with fixed arguments, so a test names just what it varies. The server,
// the user with his bag and slots, and the rules come from ItemClassWorld.
struct ItemClassBuildersTest : ::testing::Test, gametest::ItemClassWorld {
    GameEntity* food(const char16_t* name, float health, const char16_t* description = u"")
    {
        // The same values come back in the plain item test: gravity level 3, weight 0.25 and cost
        // 2. A health of 0 makes a plain item, another finite health makes food.
        return items()->createSimpleInventoryItem(CQelString(name, false), CQelString(u"Bread"),
                                                  CQelString(description, false), CQelString(u"Bread"), 3,
                                                  CQelString(u"models/items/ozeitems.qel3d$BREAD"), 0.25f, 2.0f,
                                                  health, nullptr);
    }
    GameEntity* book(const char16_t* name)
    {
        return items()->createBookItem(CQelString(name, false), CQelString(u"Tutorial"), CQelString(u"Read me"),
                                       CQelString(u"Book_Tutorial"), 2, CQelString(u"models/items/ozeitems.qel3d$BOOK"),
                                       0.5f, 1.0f, CQelString(u"<b>Chapter</b><br>one"), nullptr);
    }
    // A tool description with the atlas's icons.
    static qel_refptr<CBaseEntityDescription> toolDescription()
    {
        // The two icons differ from each other and from the name passed to createToolItemModul, so
        // a mix-up shows in the rectangles. The list position 12 differs from the default 0, which
        // shows which builder copies it.
        qel_refptr<CBaseEntityDescription> d(new CBaseEntityDescription());
        d->setName(u"Item_Shovel");
        d->setItemName(u"Shovel");
        d->setItemDescription(u"Digs");
        d->setPrimaryIcon(u"Nail");
        d->setSecondaryIcon(u"Paper");
        d->setListPosition(12);
        d->setWeight(1.5f);
        return d;
    }
    // The on-use (load) or on-un-use (unload) events of the source, as the
    // HUD manager would receive them for the item entity.
    static std::vector<std::string> slotEvents(EventSource* source, EntityInterface* item)
    {
        // Creates the events for the item without sending them, so the slots stay as they are. A
        // line reads like "12 load AMMO PISTOLEAMMO (the item)", where 12 is the entry's kind. An
        // event of another type leaves just the number and a space, which makes the caller's
        // comparison fail.
        std::vector<std::string> out;
        for (int i = 0; i < source->getEventCount(); ++i) {
            const EventSource::OneEvent& entry = source->getEvent(i);
            // The creator hands over a new event, and the unique_ptr deletes it at the end of each
            // pass.
            std::unique_ptr<Event> event(entry.creator->createEvent(item));
            std::string line = std::to_string(entry.kind) + " ";
            if (auto* load = dynamic_cast<Event_HUDManager_loadSlot*>(event.get()))
                line += "load " + text(load->slot) + " " + text(load->item) +
                        (load->entity.get() == item ? " (the item)" : " (another entity)");
            else if (auto* unload = dynamic_cast<Event_HUDManager_unloadSlot*>(event.get()))
                line += "unload " + text(unload->slot);
            out.push_back(line);
        }
        return out;
    }
    int classNames() const { return static_cast<int>(server->getEntityClassNames().size()); }
};

// ---- plain items, food and books

TEST_F(ItemClassBuildersTest, APlainItemHasTheItemModuleOfItsDescriptionAndIsOnTheUserList)
{
    // Capturing starts before the item is built, so a complaint from the builder would be seen.
    // The streamed front() below is evaluated just when the check fails, that is when there is a
    // line to show.
    testsupport::LogCapture log;
    GameEntity* stone = food(u"Item_Stone", 0, u"Hard.");
    ASSERT_NE(stone, nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_EQ(server->getEntityClassByName(u"Item_Stone"), stone);
    EXPECT_EQ(stone->getClassDescription(), items()->getClassGroup(Server::groupItems));
    auto* model = dynamic_cast<ItemModel*>(stone->getModel());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(text(model->getModel()), "models/items/ozeitems.qel3d$BREAD");
    EXPECT_NE(dynamic_cast<RigidBodyMovement*>(stone->getMovement()), nullptr);
    // Building leaves the class uncompiled and unknown to the entity factory, though the server
    // already finds it by name. Finishing it is a separate step, as finishedBookItem shows for
    // books.
    EXPECT_FALSE(stone->isCompiled());
    EXPECT_EQ(items()->getEntityFactory()->findEntityClass(u"Item_Stone"), nullptr);
    // Plain items go on the user list as part of being built; books, tested further down, do not.
    ASSERT_EQ(items()->getUserEntityClassCount(), 1);
    EXPECT_EQ(items()->getUserEntityClass(0), stone);

    ItemModul* item = stone->getItemModul();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(text(item->getItemName()), "Bread");
    EXPECT_EQ(text(item->getItemDescription()), "Hard.");
    EXPECT_EQ(item->getCost(), 2.0f);
    EXPECT_EQ(item->getWeight(), 0.25f);
    EXPECT_EQ(item->getPriority(), 1);
    EXPECT_TRUE(item->getGroupAble());
    EXPECT_FALSE(item->getItemIsBook());
    ASSERT_NE(item->getGravityModifierLevel(), nullptr);
    EXPECT_EQ(item->getGravityModifierLevelValue(nullptr), 3);
    ASSERT_EQ(item->getSlotGroupCount(), 1);
    EXPECT_EQ(item->getSlotGroup(0), items()->getPrimarySlotIndex());
    // The inventory mode and the one visibility check come together on plain items; a book has
    // mode 0 and no check.
    EXPECT_EQ(item->getInventoryMode(), 4);
    ASSERT_EQ(item->getItemVisibilityCount(), 1);
    EXPECT_NE(dynamic_cast<ItemCheckInventoryMode*>(item->getItemVisibility(0)), nullptr);
    // The icon from the game's atlas.
    EXPECT_EQ(text(item->getItem_Icon_Primary()), "Bread");
    EXPECT_EQ(text(item->getBitmapFileName()), "hud/ozeitems1.png");
    EXPECT_EQ(rectOf(item->getBitmapRect()), atlasRect("Bread"));
    EXPECT_TRUE(item->getItem_Icon_Secondary().isEmpty());

    // Two items appear on the user list in the order they were built.
    GameEntity* second = food(u"Item_Pebble", 0);
    ASSERT_EQ(items()->getUserEntityClassCount(), 2);
    EXPECT_EQ(items()->getUserEntityClass(1), second);
    // Two references, and none left over from creating the class: if both lists let go, the class
    // is freed. A book has 1, as it is missing from the user list.
    EXPECT_EQ(stone->getRefCount(), 2); // the server's class list's and the user list's
}

TEST_F(ItemClassBuildersTest, FoodHealsByItsFullHealthAndIsUsedUp)
{
    // The expected hurt is the negated health, since healing is sent as negative damage. Its
    // literals are floats widened to double, because the recorded numbers are compared exactly and
    // -7.9 as a double is not the same value as -7.9f.
    struct Case {
        float health;
        const char* description;
        bool usable;
        float healthAfter;
        double hurt;
    };
    // The text shows the health cut to a whole number while the effect uses all of it: 7.9 reads
    // +7 but takes 50 to 57.9. The plus sign is fixed, so -3 reads +-3 and gives 47. 1e20 does not
    // fit an int, so the text stops at 2147483647 and the health at 100. With 0 nothing is
    // appended and the item has no use.
    const Case cases[] = {
        {0, "Crumbs.", false, 50, 0},
        {7.9f, "Crumbs.Health: +7<br>", true, 57.9f, -7.9f},
        {-3, "Crumbs.Health: +-3<br>", true, 47, 3},
        {1e20f, "Crumbs.Health: +2147483647<br>", true, 100, -1e20f},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        // The running number gives each case a class name of its own, because a name already taken
        // is refused.
        const CQelString name = fromUtf8("Item_Food" + std::to_string(index++));
        GameEntity* cls = food(name.c_str(), c.health, u"Crumbs.");
        ASSERT_NE(cls, nullptr);
        ItemModul* item = cls->getItemModul();
        EXPECT_EQ(text(item->getItemDescription()), c.description);
        EXPECT_EQ(item->getUseAble(), c.usable);
        // Food is used as a command, which acts at once, and an item without health keeps the use
        // type utUse. The destroy setting and the single on-use event are there just for food.
        EXPECT_EQ(item->getUseType(), c.usable ? ItemModul::utCommand : ItemModul::utUse);
        EXPECT_EQ(item->getDestroyAfterUsage() != nullptr, c.usable);
        ASSERT_EQ(item->getOnUseSource()->getEventCount(), c.usable ? 1 : 0);
        if (!c.usable)
            continue;
        const EventSource::OneEvent& heal = item->getOnUseSource()->getEvent(0);
        EXPECT_EQ(heal.kind, EventSource::tkGameRules);
        EXPECT_EQ(heal.delay, 0);
        EXPECT_EQ(heal.reloadTime, 0);
        EXPECT_NE(dynamic_cast<Event_FirstPersonGameRules_hurtNoSourceCreator*>(heal.creator.get()), nullptr);

        // Starting at 50 leaves room both ways, so a gain, a loss and the stop at 100 can be told
        // apart.
        rules->setHealth(user(), 50);
        // The log outlives a loop pass, so it is emptied here; the check for exactly one firing
        // then concerns this use alone.
        hurts.firings.clear();
        EntityInstance* bread = giveToUser(cls);
        // The call returns false for a command item although it took effect: the health has
        // changed and the bread is gone afterwards. The return value alone does not tell whether
        // the food was eaten.
        EXPECT_FALSE(useItem->tryUseItem(user(), bread));
        EXPECT_FLOAT_EQ(health(), c.healthAfter);
        ASSERT_EQ(hurts.firings.size(), 1u);
        EXPECT_EQ(hurts.firings[0].p1, nullptr) << "no source";
        EXPECT_EQ(hurts.firings[0].numbers, (std::vector<double>{c.hurt, 0}));
        EXPECT_EQ(bag->getItemCount(user(), cls, false), 0) << "used up";
    }
}

TEST_F(ItemClassBuildersTest, ABookIsReadNotUsedAndStaysOffTheUserList)
{
    GameEntity* tutorial = book(u"Item_Book");
    ASSERT_NE(tutorial, nullptr);
    ItemModul* item = tutorial->getItemModul();
    EXPECT_TRUE(item->getItemIsBook());
    EXPECT_FALSE(item->getUseAble());
    EXPECT_EQ(text(item->getItemBookText()), "<b>Chapter</b><br>one");
    EXPECT_EQ(text(item->getItemDescription()), "Read me");
    // A book carries its text in the item module and gets no on-use event, so reading it does not
    // pass through the use mechanism that food relies on.
    EXPECT_EQ(item->getInventoryMode(), 0);
    EXPECT_EQ(item->getItemVisibilityCount(), 0);
    EXPECT_EQ(item->getOnUseSource()->getEventCount(), 0);
    EXPECT_EQ(rectOf(item->getBitmapRect()), atlasRect("Book_Tutorial"));
    EXPECT_EQ(item->getGravityModifierLevelValue(nullptr), 2);
    EXPECT_FALSE(tutorial->isCompiled());
    EXPECT_EQ(items()->getUserEntityClassCount(), 0);
    // One reference fewer than a plain item, because the user list does not hold books. A caller
    // that needs the class beyond the server's list has to take its own reference.
    EXPECT_EQ(tutorial->getRefCount(), 1); // the server's class list's only

    // The finished variant also compiles and precaches the class, but still enters it neither in
    // the user list nor in the entity factory.
    GameEntity* finished = items()->finishedBookItem(
        u"Item_Book2", u"Tutorial", u"", u"Book_Tutorial", 2, u"models/items/ozeitems.qel3d$BOOK", 0.5f, 1.0f,
        u"text", nullptr);
    ASSERT_NE(finished, nullptr);
    EXPECT_TRUE(finished->isCompiled());
    EXPECT_TRUE(finished->isPrecached());
    EXPECT_EQ(items()->getUserEntityClassCount(), 0);
    EXPECT_EQ(items()->getEntityFactory()->findEntityClass(u"Item_Book2"), nullptr);
}

TEST_F(ItemClassBuildersTest, OnlyANamedIconTheAtlasLacksIsLogged)
{
    testsupport::LogCapture log;
    // An icon name that the atlas lacks does not stop the build: the item is made, one line is
    // logged and the bitmap file name stays empty.
    GameEntity* cls = items()->createSimpleInventoryItem(u"Item_Odd", u"Odd", u"", u"NoSuchIcon", 1, u"", 1, 1, 0,
                                                         nullptr);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Icon not found: NoSuchIcon"});
    EXPECT_TRUE(cls->getItemModul()->getBitmapFileName().isEmpty());
    log.clear();
    ASSERT_NE(food(u"Item_Fine", 0), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ItemClassBuildersTest, RefusedItemsLeaveNoClassBehind)
{
    ASSERT_NE(food(u"Item_Taken", 0), nullptr);
    testsupport::MessageBoxCapture boxes;
    testsupport::LogCapture log;
    // Counted after Item_Taken was built and before the refused calls, so both numbers must be the
    // same at the end. Names and tracked classes are counted apart, so a class left behind without
    // a name would show as well.
    const int names = classNames();
    const int tracked = server->getEntityClassCount();
    struct Case {
        const char* what;
        GameEntity* made;
        const char* line;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The builders run while this array is filled, so the log and message box captures have to be
    // in place above it. The book case shows that the names are shared between the builders: a
    // plain item blocks a book.
    const Case cases[] = {
        {"a name taken", food(u"Item_Taken", 0),
         "createSimpleInventoryItem: there is already a class named Item_Taken; nothing built"},
        {"a book of a name taken", book(u"Item_Taken"),
         "createBookItem: there is already a class named Item_Taken; nothing built"},
        {"no name", food(u"", 0), "createSimpleInventoryItem: no class name; nothing built"},
        {"a health that is not a number", food(u"Item_NaN", nan),
         "createSimpleInventoryItem: the health of Item_NaN is no finite number; nothing built"},
        {"an infinite health", food(u"Item_Inf", -inf),
         "createSimpleInventoryItem: the health of Item_Inf is no finite number; nothing built"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.made, nullptr);
        EXPECT_EQ(log.countContaining(c.line), 1);
    }
    // Together with the count of 1 for each reason, this rules out further lines: five refusals,
    // five lines.
    EXPECT_EQ(log.lines.size(), std::size(cases));
    EXPECT_EQ(boxes.boxes, 0);
    EXPECT_EQ(classNames(), names);
    EXPECT_EQ(server->getEntityClassCount(), tracked);
    EXPECT_EQ(items()->getUserEntityClassCount(), 1);
    // The finishing variant passes the refusal on as null instead of compiling a missing class. It
    // is called after the log was counted, so whatever it logs does not disturb that total.
    EXPECT_EQ(items()->finishedBookItem(u"Item_Taken", u"", u"", u"", 0, u"", 0, 0, u"", nullptr), nullptr);
}

// ---- the item base set-up

TEST_F(ItemClassBuildersTest, TheItemModuleOfADescriptionWithAndWithoutHUDSlots)
{
    GameEntity* plain = makeGameClass(u"Plain");
    qel_refptr<CBaseEntityDescription> d = toolDescription();
    // With the flag off the module gets names and icons but no events for the HUD slots.
    ItemModul* item = items()->createItemModul(plain, d.get(), false);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(plain->getItemModul(), item);
    EXPECT_EQ(text(item->getItemName()), "Shovel");
    EXPECT_EQ(rectOf(item->getBitmapRect()), atlasRect("Nail"));
    EXPECT_EQ(rectOf(item->getBitmapRectSecondary()), atlasRect("Paper"));
    EXPECT_EQ(text(item->getBitmapFileNameSecondary()), "hud/ozeitems1.png");
    EXPECT_EQ(item->getListPosition(), 0) << "the plain set-up leaves the list position";
    EXPECT_EQ(item->getOnUseSource()->getEventCount(), 0);
    EXPECT_EQ(item->getOnUnUseSource()->getEventCount(), 0);

    GameEntity* slotted = makeGameClass(u"Slotted");
    // The flag adds two events for use and two for un-use, a load and an unload each for the
    // ammunition and the crosshair slot. The description is the same object as before, so building
    // a module does not use it up.
    ItemModul* withSlots = items()->createItemModul(slotted, d.get(), true);
    ASSERT_NE(withSlots, nullptr);
    EXPECT_EQ(withSlots->getOnUseSource()->getEventCount(), 2);
    EXPECT_EQ(withSlots->getOnUnUseSource()->getEventCount(), 2);

    // No item: nothing made, whatever the flag.
    GameEntity* none = makeGameClass(u"None");
    // Comparing the number of class modules shows that no half-made module stays listed with the
    // class, which a null getItemModul alone would not reveal.
    const int modules = none->getClassModulCount();
    // A description that is no item is a normal answer and gives null without a log line. A
    // missing description is a caller's mistake and gives null with one.
    d->setIsItem(false);
    testsupport::LogCapture log;
    EXPECT_EQ(items()->createItemModul(none, d.get(), true), nullptr);
    EXPECT_EQ(none->getClassModulCount(), modules);
    EXPECT_EQ(none->getItemModul(), nullptr);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(items()->createItemModul(none, nullptr), nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>{"createItemModul: no class or no description; no item module made"});
}

// ---- building blocks

TEST_F(ItemClassBuildersTest, AToolIsUsedInThePrimarySlotAndAShapeEquippedInItsOwn)
{
    // A group of -1 stands for no group of its own: the tool goes to slot 0 and is used. With
    // group 1 the shape goes to slot 1 and is equipped. The other settings are the same for both.
    struct Case {
        int group;
        int slot;
        int useType;
    };
    int index = 0;
    for (const Case& c : {Case{-1, 0, ItemModul::utUse}, Case{1, 1, ItemModul::utEquip}}) {
        SCOPED_TRACE(c.group);
        GameEntity* cls = makeGameClass(fromUtf8("Tool" + std::to_string(index++)).c_str());
        qel_refptr<CBaseEntityDescription> d = toolDescription();
        ItemModul* item = items()->createToolItemModul(cls, u"Apple", 4, d.get(), c.group);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(cls->getItemModul(), item);
        EXPECT_EQ(item->getUseType(), c.useType);
        ASSERT_EQ(item->getSlotGroupCount(), 1);
        EXPECT_EQ(item->getSlotGroup(0), c.slot);
        EXPECT_EQ(item->getPriority(), 1);
        EXPECT_TRUE(item->getGroupAble());
        EXPECT_TRUE(item->getUseAble());
        // Here the list position 12 is taken from the description, unlike in createItemModul,
        // which leaves it at 0.
        EXPECT_EQ(item->getListPosition(), 12);
        EXPECT_EQ(item->getUseTime(), 0.3);
        EXPECT_EQ(item->getUnUseTime(), 0.3);
        EXPECT_EQ(item->getGravityModifierLevelValue(nullptr), 4);
        EXPECT_EQ(text(item->getItemName()), "Shovel");
        EXPECT_EQ(item->getWeight(), 1.5f);
        // The description's icons, not the name given.
        EXPECT_EQ(rectOf(item->getBitmapRect()), atlasRect("Nail"));
        EXPECT_EQ(rectOf(item->getBitmapRectSecondary()), atlasRect("Paper"));
        EXPECT_EQ(item->getOnUseSource()->getEventCount(), 2);
        EXPECT_EQ(item->getOnUnUseSource()->getEventCount(), 2);
    }
    testsupport::LogCapture log;
    // The class is valid and just the description is missing, which is enough for the refusal; the
    // log line names this builder and not createItemModul.
    EXPECT_EQ(items()->createToolItemModul(makeGameClass(u"Bare"), u"Apple", 4, nullptr, -1), nullptr);
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"createToolItemModul: no class or no description; no item module made"});
}

TEST_F(ItemClassBuildersTest, AToolInUseShowsItsAmmunitionAndCrosshairInTheUsersSlots)
{
    GameEntity* shovel = makeGameClass(u"Item_Shovel");
    shovel->setMovement(new NoneMovementModul(shovel));
    auto* toolHUD = new HUDManager(shovel);
    shovel->setHUDManager(toolHUD);
    auto* ammo = new HUDItem(shovel, toolHUD);
    // The names of this item and of the crosshair have to be the ones the load events carry, since
    // the slots are expected to end up with exactly these two HUD items.
    ammo->setName(u"PISTOLEAMMO");
    HUDItem* cross = gametest::addCrosshairItem(toolHUD, shovel, u"DIRTCROSS");
    qel_refptr<CBaseEntityDescription> d = toolDescription();
    ItemModul* item = items()->createToolItemModul(shovel, u"", 4, d.get(), -1);
    ASSERT_NE(item, nullptr);

    // The events are first made by hand for this instance and compared as text; the real use
    // follows below. If the slots come out wrong while the texts are right, the fault lies in the
    // delivery and not in the set-up.
    EntityInstance* tool = giveToUser(shovel);
    EXPECT_EQ(slotEvents(item->getOnUseSource(), tool),
              (std::vector<std::string>{"12 load AMMO PISTOLEAMMO (the item)", "12 load CROSS DIRTCROSS (the item)"}));
    EXPECT_EQ(slotEvents(item->getOnUnUseSource(), tool),
              (std::vector<std::string>{"12 unload AMMO", "12 unload CROSS"}));

    // From here on the events travel the whole way. The slots belong to the user, but they hold
    // the tool as their entity, so the HUD items are tied to the tool in his hand.
    takeIntoHand(tool);
    ASSERT_EQ(tool->getEntityState(), esUsed);
    EXPECT_EQ(ammoSlot->getSlotEntity(user()), tool);
    EXPECT_EQ(text(ammoSlot->getSlotName(user())), "PISTOLEAMMO");
    EXPECT_EQ(ammoSlot->getSlotItem(user()), ammo);
    EXPECT_EQ(crossSlot->getSlotEntity(user()), tool);
    EXPECT_EQ(crossSlot->getSlotItem(user()), cross);

    // Putting the tool away has to empty both slots; otherwise they would go on pointing at a tool
    // that is no longer in use.
    putAway(tool);
    EXPECT_EQ(ammoSlot->getSlotEntity(user()), nullptr);
    EXPECT_TRUE(ammoSlot->getSlotName(user()).isEmpty());
    EXPECT_EQ(crossSlot->getSlotItem(user()), nullptr);
}

TEST_F(ItemClassBuildersTest, AHUDBitmapItemHoldsOnePictureWithTwoRectangles)
{
    GameEntity* cls = makeGameClass(u"Item_Pistol");
    auto* toolHUD = new HUDManager(cls);
    cls->setHUDManager(toolHUD);
    HUDItem* item = gametest::addCrosshairItem(toolHUD, cls, u"PISTOLECROSS");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getHUDParent(), toolHUD);
    EXPECT_EQ(text(item->getName()), "PISTOLECROSS");
    EXPECT_NE(dynamic_cast<HUDLayerLayout*>(item->getLayout()), nullptr);
    ASSERT_EQ(item->getModulCount(), 1);
    auto* bitmap = dynamic_cast<HUDBitmap*>(item->getModul(0));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(text(bitmap->getImageName()), "hud/crosshairs1.png");
    EXPECT_TRUE(bitmap->getSecondImageName().isEmpty());
    EXPECT_EQ(bitmap->getKind(), 4);
    EXPECT_EQ(bitmap->getDrawMode(), 0);
    // No index source is set by the helper, which is why the first rectangle is the one drawn
    // later although two are registered.
    EXPECT_EQ(bitmap->getRectIndexSource(), nullptr);
    ASSERT_EQ(bitmap->getRectCount(), 2);
    // The class is compiled before the HUD manager is asked for the item by name.
    cls->compile();
    EXPECT_EQ(toolHUD->getItem(u"PISTOLECROSS"), item);
    // Without an index source the first rectangle is drawn; the second
    // is there for one.
    EXPECT_EQ(bitmap->getSourceRect(nullptr), gametest::crosshairRect(0));
    // A constant 1 stands in for a source that changes at run time: index 0 is the first
    // rectangle, so 1 has to give the second.
    gametest::FixedValue<int> second(1);
    bitmap->setRectIndexSource(&second);
    EXPECT_EQ(bitmap->getSourceRect(nullptr), gametest::crosshairRect(1));
}

TEST_F(ItemClassBuildersTest, TheVoxelModuleComesWithItsThreeEffectSenders)
{
    for (bool physical : {false, true}) {
        SCOPED_TRACE(physical);
        // Both passes work on the same server, so each needs a class name of its own.
        GameEntity* cls = makeGameClass(physical ? u"Item_Bench" : u"Item_Spade");
        auto* controller = new InventoryEntityController(cls);
        VoxelModul* tool = createVoxelModul(cls, controller, physical, nullptr, 4.0f);
        ASSERT_NE(tool, nullptr);
        std::vector<std::string> registered;
        for (int i = 0; i < cls->getEntityModulCount(); ++i)
            registered.push_back(text(cls->getEntityModulByIndex(i)->getName()));
        // Names are compared in index order, the tool module first and then its senders. The list
        // is exact, so the ray length module, which is made along with them, must not turn up
        // here.
        EXPECT_EQ(registered, (std::vector<std::string>{"voxelmodul", "placeeffect", "hiteffect", "noplaceeffect"}));
        EXPECT_EQ(tool->getRaySpaceMode(), 1);
        EXPECT_EQ(tool->getSecondaryMode(), 1);
        EXPECT_EQ(tool->getPlaceObject(), nullptr);
        EXPECT_EQ(tool->getMaterialController(), controller);
        EXPECT_EQ(tool->getPhysicalPlacementValue(nullptr), physical);
        ASSERT_NE(tool->getRayLengthSource(), nullptr);
        // The length of 4 passed to the builder is wrapped in a value source, so it is read
        // through getValue and not as a plain number.
        EXPECT_EQ(tool->getRayLengthSource()->getValue(nullptr), 4.0f);
        // The source is seen through its value interface, so the cast is needed to reach the
        // module behind it. Looking it up by its own class module index then shows that the class
        // lists it, although it has no place among the registered modules.
        auto* lengthModule = dynamic_cast<EntityModul*>(tool->getRayLengthSource());
        ASSERT_NE(lengthModule, nullptr);
        EXPECT_EQ(cls->getClassModul(lengthModule->getClassModulIndex()), lengthModule)
            << "listed with the class (and not registered)";
        // Pairs a sender with the name it is registered under and the effect it sends; the two
        // differ, such as placeeffect and voxel_place.
        struct Sender {
            EffectSenderModul* sender;
            const char* name;
            const char* effect;
        };
        for (const Sender& s : {Sender{tool->getPlaceEffect(), "placeeffect", "voxel_place"},
                                Sender{tool->getHitEffect(), "hiteffect", "voxel_hit"},
                                Sender{tool->getNoPlaceEffect(), "noplaceeffect", "voxel_noplace"}}) {
            ASSERT_NE(s.sender, nullptr) << s.name;
            EXPECT_EQ(text(s.sender->getName()), s.name);
            EXPECT_EQ(text(s.sender->getEffectName()), s.effect);
        }
        // The secondary action reuses the senders of the primary one, which is why three are
        // enough. Changing the effect of one therefore changes it for both actions.
        EXPECT_EQ(tool->getPlaceEffectSecondary(), tool->getPlaceEffect());
        EXPECT_EQ(tool->getHitEffectSecondary(), tool->getHitEffect());
    }
}

} // namespace
