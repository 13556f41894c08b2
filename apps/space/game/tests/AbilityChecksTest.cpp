// Abilities as conditions and numbers: the yes/no check, the number per
// grade, and the item visibility check on an ability as an entity class
// file stores it and the store builds it again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/ObjectFile.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "rules/AbilityChecks.h"
#include "rules/GameAbilities.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"
#include "support/DescribedModuls.h"
#include "support/PlayerAbilities.h"
#include "support/ServerWorld.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Two entities to ask: the hero, whose class carries the player abilities, and a stone whose class
// has none. Both exist before each test body runs.
struct AbilityChecksTest : ::testing::Test, gametest::ServerWorld {
    AbilityChecksTest()
    {
        // The callback receives the class and builds the abilities on it, so the pointers in
        // abilities belong to the class of the hero and are used together with him.
        registerClass(u"Player", u"", nullptr, nullptr, [this](GameEntity* cls) { abilities.emplace(cls); });
        registerClass(u"Stone");
        hero = spawnPlayer(u"Player", netPlayer(), CVector3(0, 0, 0));
        stone = spawn(u"Stone", CVector3(0, 0, 0));
    }
    // Optional because it can only be built from the class, which does not exist until the
    // constructor body runs.
    std::optional<gametest::PlayerAbilities> abilities;
    EntityInstance* hero = nullptr;
    EntityInstance* stone = nullptr;
};

TEST_F(AbilityChecksTest, ACheckIsTrueWhenTheAbilityReachesItsMinimum)
{
    qel_refptr<CheckAbilitiyModul> expert(new CheckAbilitiyModul());
    expert->setAbilityName(u"gameabilities_FasterLearning");
    // A yes/no ability counts as 0 or 1 here, so a minimum of 1 asks whether the skill is learned.
    expert->setMinValue(1);
    EXPECT_EQ(toUtf8(expert->getClassName()), "CheckAbilitiyModul");
    EXPECT_FALSE(expert->getValue(hero));
    abilities->fasterLearning->setValue(hero, true);
    EXPECT_TRUE(expert->getValue(hero));
    // An entity without abilities, or no entity, reads 0.
    testsupport::LogCapture lines;
    EXPECT_FALSE(expert->getValue(stone));
    EXPECT_FALSE(expert->getValue(nullptr));
    // The stone reads 0 and 0 >= 0 holds. A missing ability is a low value and not a refusal, so a
    // minimum of 0 lets every entity through that reads 0.
    expert->setMinValue(0);
    EXPECT_TRUE(expert->getValue(stone));
    // The minimum itself counts as reached; a grade counts as clamped.
    expert->setAbilityName(u"gameabilities_Aikido");
    expert->setMinValue(3);
    // Aikido has the grades 0 to 3, so 9 is read as 3. That reaches a minimum of 3 but not one of
    // 4.
    abilities->aikido->setValue(hero, 9);
    EXPECT_TRUE(expert->getValue(hero));
    expert->setMinValue(4);
    EXPECT_FALSE(expert->getValue(hero));
}

TEST_F(AbilityChecksTest, TheNumberOfAGradeIsTakenFromTheListAndZeroOutsideIt)
{
    qel_refptr<AbilitiyToFloatModul> jump(new AbilitiyToFloatModul());
    jump->setAbilityName(u"gameabilities_Aikido");
    EXPECT_EQ(toUtf8(jump->getClassName()), "AbilitiyToFloatModul");
    EXPECT_EQ(jump->getValue(hero), 0.0f); // no numbers
    for (float v : {1.75f, 2.0f, 2.25f})
        jump->addValue(v);
    struct Row {
        int grade;
        float value;
    };
    // Four grades, three numbers; a grade beyond the grades reads the last.
    for (const Row& row : {Row{0, 1.75f}, Row{1, 2.0f}, Row{2, 2.25f}, Row{3, 0.0f}, Row{8, 0.0f}, Row{-1, 0.0f}}) {
        abilities->aikido->setValue(hero, row.grade);
        EXPECT_EQ(jump->getValue(hero), row.value) << row.grade;
    }
    // The fourth number fills index 3, and the clamped grade 8 now finds 2.5 there.
    jump->addValue(2.5f);
    abilities->aikido->setValue(hero, 8);
    EXPECT_EQ(jump->getValue(hero), 2.5f);
    // Having no abilities is not the same as lying outside the list: the stone reads grade 0 and
    // gets the first number, not 0.
    EXPECT_EQ(jump->getValue(stone), 1.75f); // no abilities: index 0
}

TEST_F(AbilityChecksTest, AVisibilityCheckIsReadAgainFromAStoredClass)
{
    // The player's grade decides.
    ItemEnvironment view;
    view.PlayerEntity = hero;
    // The hero starts at grade 0, below the minimum of 1, so the item is hidden until the grade is
    // raised. The player comes from the view; the two null arguments are not needed for this
    // check.
    ItemAbilitiesCheck technology(u"gameabilities_Aikido", 1);
    EXPECT_FALSE(technology.isVisible(nullptr, nullptr, view));
    abilities->aikido->setValue(hero, 1);
    EXPECT_TRUE(technology.isVisible(nullptr, nullptr, view));
    EXPECT_TRUE(ItemAbilitiesCheck(u"gameabilities_level", 0).isVisible(nullptr, nullptr, view));

    // An item class file with the check in the item's visibility list.
    EntityGeneralStore* store = entitytest::describedStore();
    qel_refptr<GameEntityInstance> stored(new GameEntityInstance());
    stored->setName(u"Book");
    qel_refptr<EntityModulInstance> item = entitytest::makeModulInstance(ItemModul::classNumber, u"Item");
    ASSERT_NE(item, nullptr);
    stored->pushBackModul(item.get());
    item->setEntityInstance(stored.get());
    auto* list = dynamic_cast<EntityModulListProperty*>(item->findProperty(u"ItemVisibility"));
    ASSERT_NE(list, nullptr);
    auto* listType = dynamic_cast<EntityModulListPropertyDesc*>(list->getDescription());
    ASSERT_NE(listType, nullptr);
    // The entry is looked up by its type name, so the case does not depend on where the check
    // stands in the list. The index is what addElement needs.
    int index = -1;
    for (int i = 0; i < listType->getTypes().getCount(); ++i)
        if (listType->getTypes().get(i)->getType() == u"ItemAbilitiesCheck")
            index = i;
    ASSERT_GE(index, 0) << "the editor offers the check in the list";
    EntityClassInstance* check = list->addElement(index);
    ASSERT_NE(check, nullptr);
    // Both properties are set as text, the number too. It comes back as the integer 2 once the
    // class has been built.
    dynamic_cast<EntityModulNormalProperty*>(check->findProperty(u"AbilityName"))
        ->setValue(u"gameabilities_Building_Technology");
    dynamic_cast<EntityModulNormalProperty*>(check->findProperty(u"MinValue"))->setValue(u"2");

    testsupport::TempFolder folder;
    const CQelString file = folder.wide("book.xmlentity");
    // Saving and loading return 0 on success.
    ASSERT_EQ(saveObjectToXMLFile(file, stored.get()), 0);
    CQelOB* object = nullptr;
    ASSERT_EQ(loadObjectFromXMLFile(file, nullptr, &object), 0);
    // An object of another type gives null from the cast, and the assert below stops the test
    // before it is used.
    qel_refptr<GameEntityInstance> loaded(dynamic_cast<GameEntityInstance*>(object));
    ASSERT_NE(loaded, nullptr);
    qel_refptr<EntityClass> built = store->createEntityClass(server.get(), loaded.get(), u"Book");
    auto* book = dynamic_cast<GameEntity*>(built.get());
    ASSERT_NE(book, nullptr);
    ItemModul* bookItem = book->getItemModul();
    ASSERT_NE(bookItem, nullptr);
    ASSERT_EQ(bookItem->getItemVisibilityCount(), 1);
    auto* read = dynamic_cast<ItemAbilitiesCheck*>(bookItem->getItemVisibility(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(toUtf8(read->getAbilityName()), "gameabilities_Building_Technology");
    EXPECT_EQ(read->getMinValue(), 2);
    // The item's level comes from the check itself: its ability is the building technology and its
    // minimum is 2. No separate field was set for it.
    EXPECT_EQ(bookItem->getBuildingTechnologyLevel(), 2);
}

} // namespace
