/*
 * Checks the item module through direct calls on a module that the fixture builds for one class.
 * Values are read through per-entity getters, first with no input set, then with fixed modules and
 * per-entity properties plugged in as inputs. Events are followed by watching the module's sources
 * in a firing log, both for state changes and for the questions asked before an action. The last
 * test needs no fixture, as it reads only the registered class description.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "item/ItemModul.h"
#include "modul/Value.h"
#include "property/EntityInstanceProperty.h"
#include "support/DescribedMembers.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// The class must be declared before the module, since members are initialised in that order and
// the module's constructor takes the class.
struct ItemModulTest : ::testing::Test, gametest::GameFixture {
    EntityClass* cls = makeClass(u"Apple");
    qel_refptr<ItemModul> item{new ItemModul(cls)};
};

TEST_F(ItemModulTest, AFreshModuleHasTheDocumentedValues)
{
    EXPECT_EQ(item->getItemName(), CQelString(u"UNKNOWN"));
    EXPECT_EQ(item->getOzeBlockType(), 37);
    EXPECT_EQ(item->getUseType(), ItemModul::utUse);
    EXPECT_EQ(item->getBitmapRect(), CRect(0, 0, 1, 1));
    EXPECT_EQ(item->getBitmapRectSecondary(), CRect(0, 0, 1, 1));
    for (double t : {item->getPickUpTime(), item->getDropTime(), item->getEquipTime(), item->getUnEquipTime(),
                     item->getUseTime(), item->getUnUseTime()})
        EXPECT_EQ(t, 0.0);
    EXPECT_FALSE(item->getUseAble());
    // Joined into one expectation, so a failure says that some ask flag is set but not which one.
    EXPECT_FALSE(item->getAskPickUp() || item->getAskDrop() || item->getAskEquip() || item->getAskUnEquip() ||
                 item->getAskUse() || item->getAskUnUse());
    EXPECT_FALSE(item->getGroupAble());
    EXPECT_EQ(item->getGroupClass(), nullptr);

    entitytest::TestEntity* apple = makeEntity(cls);
    // Without an input, picking up is refused while the other five actions are allowed. An item
    // therefore needs an explicit input before it can be picked up.
    EXPECT_FALSE(item->getAllowPickUpValue(apple));
    EXPECT_TRUE(item->getAllowDropValue(apple));
    EXPECT_TRUE(item->getAllowEquipValue(apple));
    EXPECT_TRUE(item->getAllowUnEquipValue(apple));
    EXPECT_TRUE(item->getAllowUseValue(apple));
    EXPECT_TRUE(item->getAllowUnUseValue(apple));
    EXPECT_EQ(item->getPushImpulseValue(apple), 100.0f);
    EXPECT_EQ(item->getQualityValue(apple), 1.0f);
    EXPECT_EQ(item->getGravityModifierLevelValue(apple), 0);
    EXPECT_FALSE(item->getDoPushValue(apple));
    EXPECT_FALSE(item->getDestroyAfterUsageValue(apple));
    EXPECT_FALSE(item->getDestroyAfterPickUpValue(apple));

    // The twelve sources are its children.
    EXPECT_EQ(item->getModulCount(), 12);
    // Checks the two ends of the child order: the pick-up question comes first and the unequip
    // event last. Code that reaches the sources by index depends on this order.
    EXPECT_EQ(item->getModul(0), item->getOnAskPickUpSource());
    EXPECT_EQ(item->getModul(11), item->getOnUnEquipSource());
}

TEST_F(ItemModulTest, InputsGiveTheirSourcesValues)
{
    // One fixed module feeds two inputs below, so an input is just a reference to a value source
    // and may be shared.
    qel_refptr<FixedModul<bool>> yes(new FixedModul<bool>(cls));
    yes->setValue(true);
    qel_refptr<FixedModul<float>> impulse(new FixedModul<float>(cls));
    impulse->setValue(250);
    qel_refptr<FixedModul<int>> level(new FixedModul<int>(cls));
    level->setValue(3);
    item->setAllowPickUp(yes.get());
    item->setDoPush(yes.get());
    item->setPushImpulse(impulse.get());
    item->setGravityModifierLevel(level.get());
    entitytest::TestEntity* apple = makeEntity(cls);
    EXPECT_TRUE(item->getAllowPickUpValue(apple));
    EXPECT_TRUE(item->getDoPushValue(apple));
    EXPECT_EQ(item->getPushImpulseValue(apple), 250.0f);
    EXPECT_EQ(item->getGravityModifierLevelValue(apple), 3);
    // The plain getter returns the connected input itself, while the getters ending in Value ask
    // that input for an entity's value.
    EXPECT_EQ(item->getAllowPickUp(), yes.get());
}

TEST_F(ItemModulTest, PerEntityWritesReachOnlyInstancePropertiesOfTheirType)
{
    auto* push = new EntityInstanceBoolProperty(cls);
    push->setName(u"push");
    auto* impulse = new EntityInstanceFloatProperty(cls);
    impulse->setName(u"impulse");
    impulse->setDefault(100);
    cls->registerModul(push);
    cls->registerModul(impulse);
    // The properties are registered and the class compiled before the entities are made, so that
    // both entities come from a class that already knows them.
    cls->compile();
    item->setDoPush(push);
    item->setPushImpulse(impulse);
    entitytest::TestEntity* a = makeEntity(cls);
    entitytest::TestEntity* b = makeEntity(cls);
    item->setDoPushValue(a, true);
    // Writes through the input into the property of this one entity. Afterwards a reads 40 while b
    // still reads the default of 100.
    item->setPushImpulseValue(a, 40);
    EXPECT_TRUE(item->getDoPushValue(a));
    EXPECT_FALSE(item->getDoPushValue(b));
    EXPECT_EQ(item->getPushImpulseValue(a), 40.0f);
    EXPECT_EQ(item->getPushImpulseValue(b), 100.0f);

    // A fixed value is no per-entity property: nothing is written.
    qel_refptr<FixedModul<int>> level(new FixedModul<int>(cls));
    level->setValue(2);
    item->setGravityModifierLevel(level.get());
    // The write of 5 is dropped without an error, because the input is a fixed module. The getter
    // still answers 2.
    item->setGravityModifierLevelValue(a, 5);
    EXPECT_EQ(item->getGravityModifierLevelValue(a), 2);
    item->setDestroyAfterUsageValue(a, true); // no input at all
    EXPECT_FALSE(item->getDestroyAfterUsageValue(a));
}

TEST_F(ItemModulTest, UseSlotsRaiseTheRangeErrorOutsideTheList)
{
    // The values are deliberately not in ascending order, so the reads below show that the list
    // keeps the order of adding and does not sort.
    item->addSlotGroup(2);
    item->addSlotGroup(0);
    ASSERT_EQ(item->getSlotGroupCount(), 2);
    EXPECT_EQ(item->getSlotGroup(0), 2);
    EXPECT_EQ(item->getSlotGroup(1), 0);
    // With two entries the valid indexes are 0 and 1. The cases are one below the start, the first
    // index past the end, and one far outside.
    for (int bad : {-1, 2, 1000}) {
        try {
            item->getSlotGroup(bad);
            // Reached only when no exception was thrown, and then reports the index that was
            // wrongly accepted.
            ADD_FAILURE() << bad;
        } catch (const CQelRangeException& e) {
            // The exception carries the index as it was asked for, also when negative, together
            // with the size of the list.
            EXPECT_EQ(e.getIndex(), bad);
            EXPECT_EQ(e.getCount(), 2);
        }
    }
}

// The state walk fires each step's source with the item's holder as P1.
TEST_F(ItemModulTest, StateChangesFireTheirStepsInOrder)
{
    gametest::FiringLog log;
    log.watch(item->getOnPickUpSource(), item.get(), "pickup");
    log.watch(item->getOnDropSource(), item.get(), "drop");
    log.watch(item->getOnUseSource(), item.get(), "use");
    log.watch(item->getOnUnUseSource(), item.get(), "unuse");
    log.watch(item->getOnEquipSource(), item.get(), "equip");
    log.watch(item->getOnUnEquipSource(), item.get(), "unequip");
    entitytest::TestEntity* apple = makeEntity(cls);
    entitytest::TestEntity* holder = makeEntity(cls);
    // The holder has to be set before the walk, since it is what the firings must carry as their
    // first parameter.
    apple->setInventoryParent(holder);

    struct Case {
        int from, to;
        std::vector<std::string> fired;
    };
    // The cases describe a ladder. None and world share the lowest step, then come inventory,
    // useable, equipped and used. Going up from world to used fires pickup, then equip, then use,
    // and nothing between inventory and useable. Going down fires the counterparts in reverse, so
    // equipped to useable gives just unequip. A move between none and world, or to the same state,
    // fires nothing.
    const Case cases[] = {
        {esWorld, esUsed, {"pickup", "equip", "use"}},
        {esNone, esUsed, {"pickup", "equip", "use"}},
        {esUsed, esNone, {"unuse", "unequip", "drop"}},
        {esInventory, esUseAble, {}},
        {esUseAble, esInventory, {}},
        {esNone, esWorld, {}},
        {esWorld, esNone, {}},
        {esEquiped, esEquiped, {}},
        {esEquiped, esUseAble, {"unequip"}},
        {esInventory, esWorld, {"drop"}},
        {esNone, 9, {}}, // no state: nothing walks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // All cases share one log, so it is emptied before each walk.
        log.firings.clear();
        // Both states are passed in as arguments. The test does not move the apple itself.
        item->fireStateChange(apple, c.from, c.to);
        EXPECT_EQ(log.names(), c.fired);
        // For the cases that expect no firing this loop has nothing to check, and the comparison
        // of names above is the whole test.
        for (const gametest::Firing& f : log.firings) {
            EXPECT_EQ(f.p1, holder);
            EXPECT_EQ(f.entity, apple);
        }
    }
}

// An allow input that answers whether the item's inventory parent is the
// expected entity when it is asked.
class ParentIs : public EntityModul, public IValue<bool> {
public:
    ParentIs(EntityClass* owner, Entity* expected) : EntityModul(owner), expected(expected) {}
    // Looks up the parent at the moment of the question, so it reveals a holder that is swapped in
    // only for the duration of the call. A null context answers false.
    bool getValue(Entity* context) override { return context && context->getInventoryParent() == expected; }
    Entity* expected;
};

// Each ask fires its source with the acting entity, then answers the allow
// input or its unset value; pick-up and drop let the input see the acting
// entity as the holder, and the holder is put back.
TEST_F(ItemModulTest, AsksFireTheirSourceAndAnswerTheAllowInput)
{
    entitytest::TestEntity* apple = makeEntity(cls);
    entitytest::TestEntity* holder = makeEntity(cls);
    entitytest::TestEntity* picker = makeEntity(cls);
    // The real holder differs from the acting entity on purpose. The input can answer true only
    // while the picker stands in as the parent.
    apple->setInventoryParent(holder);
    qel_refptr<ParentIs> pickerHolds(new ParentIs(cls, picker));
    using Ask = bool (ItemModul::*)(EntityInterface*, Entity*);
    using Setter = void (ItemModul::*)(IValue<bool>*);
    // Method pointers let one loop run all six questions. The field unset is the answer expected
    // without an allow input, and asHolder tells whether the input is expected to see the acting
    // entity as the holder.
    struct Row {
        const char* name;
        Ask ask;
        Setter setAllow;
        ItemModul::StateSource* source;
        bool unset;
        bool asHolder;
    };
    const Row rows[] = {
        {"pickup", &ItemModul::askPickUp, &ItemModul::setAllowPickUp, item->getOnAskPickUpSource(), false, true},
        {"drop", &ItemModul::askDrop, &ItemModul::setAllowDrop, item->getOnAskDropSource(), true, true},
        {"use", &ItemModul::askUse, &ItemModul::setAllowUse, item->getOnAskUseSource(), true, false},
        {"unuse", &ItemModul::askUnUse, &ItemModul::setAllowUnUse, item->getOnAskUnUseSource(), true, false},
        {"equip", &ItemModul::askEquip, &ItemModul::setAllowEquip, item->getOnAskEquipSource(), true, false},
        {"unequip", &ItemModul::askUnEquip, &ItemModul::setAllowUnEquip, item->getOnAskUnEquipSource(), true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new log for each row, so that the single firing expected below belongs to this
        // question alone.
        gametest::FiringLog log;
        log.watch(row.source, item.get(), row.name);
        // First round, without an input: the answer is the row's unset value, and the source fires
        // even when the answer is no, as with pick-up.
        EXPECT_EQ((item.get()->*row.ask)(apple, picker), row.unset);
        ASSERT_EQ(log.firings.size(), 1u);
        EXPECT_EQ(log.firings[0].p1, picker);
        EXPECT_EQ(apple->getInventoryParent(), holder);
        (item.get()->*row.setAllow)(pickerHolds.get());
        // Second round, with the input connected. For pick-up the picker is the parent during the
        // call, so the answer turns from false to true. For use the parent stays the holder, so it
        // turns from true to false.
        EXPECT_EQ((item.get()->*row.ask)(apple, picker), row.asHolder);
        EXPECT_EQ(apple->getInventoryParent(), holder);
        (item.get()->*row.setAllow)(nullptr);
    }
}

// Keys in description order; the defaults as the class description
// records them.
TEST(ItemModulDescription, DescribesItsPropertiesInOrderWithTheirDefaults)
{
    const std::vector<std::string> keys = gametest::describedKeys(ItemModul::classNumber);
    const std::vector<std::string> expected = {
        "UseType", "GroupClass", "DestroyAfterUsage", "PickUpTime", "DropTime", "EquipTime", "UnEquipTime",
        "UseTime", "UnUseTime", "BitmapFileName", "BitmapFileXML", "BitmapAlpha", "BitmapRect",
        "BitmapFileNameSecondary", "BitmapFileSecondaryXML", "BitmapAlphaSecondary", "BitmapRectSecondary",
        "Item_Icon_Primary", "Item_Icon_Secondary", "Item_Icon_Mode", "Cost", "Weight", "GroupAble",
        "ListPosition", "ItemName", "ItemDescription", "ItemIsBook", "ItemBookText", "HelpString",
        "GravityModifierLevel", "DoPush", "PushImpulse", "InventoryTool", "InventoryMode", "ItemVisibility", "AskPickUp", "AskDrop",
        "AskEquip", "AskUnEquip", "AskUse", "AskUnUse", "UseAble", "Priority"};
    // Order counts as well as content: a new property has to be entered here at the position where
    // it is described.
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(toUtf8(gametest::describedClass(ItemModul::classNumber)->getParent()), "EntityModulContainer");
    struct Row {
        const char* key;
        const char* defaultText;
    };
    // Defaults are recorded as text: flags and enumerations as whole numbers, floats with six
    // decimals, a rectangle as its two corners. They are separate from what a constructed module
    // holds, so ItemName is empty here although a fresh module answers "UNKNOWN".
    const Row rows[] = {{"UseType", "0"},
                        {"DestroyAfterUsage", "0"},
                        {"PickUpTime", "0.000000"},
                        {"BitmapRect", "(0.000000, 0.000000) - (1.000000, 1.000000)"},
                        {"ItemName", ""},
                        {"GroupAble", "0"},
                        {"GravityModifierLevel", "0"},
                        {"DoPush", "0"},
                        {"PushImpulse", "100.000000"},
                        {"InventoryTool", ""},
                        {"Priority", "0"}};
    for (const Row& row : rows)
        EXPECT_EQ(gametest::describedDefault(ItemModul::classNumber, row.key), row.defaultText) << row.key;
}

} // namespace
