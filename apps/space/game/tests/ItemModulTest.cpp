#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "item/ItemModul.h"
#include "modul/Value.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "support/DescribedModuls.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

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
    EXPECT_FALSE(item->getAskPickUp() || item->getAskDrop() || item->getAskEquip() || item->getAskUnEquip() ||
                 item->getAskUse() || item->getAskUnUse());
    EXPECT_FALSE(item->getGroupAble());
    EXPECT_EQ(item->getGroupClass(), nullptr);

    entitytest::TestEntity* apple = makeEntity(cls);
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
    EXPECT_EQ(item->getModul(0), item->getOnAskPickUpSource());
    EXPECT_EQ(item->getModul(11), item->getOnUnEquipSource());
}

TEST_F(ItemModulTest, InputsGiveTheirSourcesValues)
{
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
    EXPECT_EQ(item->getAllowPickUp(), yes.get());
}

TEST_F(ItemModulTest, UseSlotsRaiseTheRangeErrorOutsideTheList)
{
    item->addSlotGroup(2);
    item->addSlotGroup(0);
    ASSERT_EQ(item->getSlotGroupCount(), 2);
    EXPECT_EQ(item->getSlotGroup(0), 2);
    EXPECT_EQ(item->getSlotGroup(1), 0);
    for (int bad : {-1, 2, 1000}) {
        try {
            item->getSlotGroup(bad);
            ADD_FAILURE() << bad;
        } catch (const CQelRangeException& e) {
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
    apple->setInventoryParent(holder);

    struct Case {
        int from, to;
        std::vector<std::string> fired;
    };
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
        log.firings.clear();
        item->fireStateChange(apple, c.from, c.to);
        EXPECT_EQ(log.names(), c.fired);
        for (const gametest::Firing& f : log.firings) {
            EXPECT_EQ(f.p1, holder);
            EXPECT_EQ(f.entity, apple);
        }
    }
}

// Keys in description order after the container's; the defaults as the
// class description records them.
TEST(ItemModulDescription, DescribesItsPropertiesInOrderWithTheirDefaults)
{
    EntityGeneralStore* store = entitytest::describedStore();
    qel_refptr<EntityClassDesc> desc = store->findType(SCode(ItemModul::classNumber));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(toUtf8(desc->getParent()), "EntityModulContainer");
    struct Row {
        const char* key;
        const char* defaultText;
    };
    const Row rows[] = {{"UseType", "0"},
                        {"GroupClass", nullptr},
                        {"DestroyAfterUsage", "0"},
                        {"PickUpTime", "0.000000"},
                        {"BitmapRect", "(0.000000, 0.000000) - (1.000000, 1.000000)"},
                        {"ItemName", ""},
                        {"GravityModifierLevel", "0"},
                        {"DoPush", "0"},
                        {"PushImpulse", "100.000000"},
                        {"InventoryTool", ""},
                        {"Priority", "0"}};
    auto& members = desc->getProperties();
    int previous = -1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        int at = -1;
        for (int i = 0; i < members.getCount(); ++i)
            if (toUtf8(members.get(i)->getName()) == row.key)
                at = i;
        ASSERT_GE(at, 0);
        EXPECT_GT(at, previous);
        previous = at;
        if (row.defaultText) {
            auto* withDefault = dynamic_cast<EntityModulPropertyDesc*>(members.get(at));
            ASSERT_NE(withDefault, nullptr);
            EXPECT_EQ(toUtf8(withDefault->getDefault()), row.defaultText);
        }
    }
    EXPECT_EQ(toUtf8(members.get(members.getCount() - 1)->getName()), "Priority");
}

} // namespace
