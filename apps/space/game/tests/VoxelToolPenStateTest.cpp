/*
 * Checks a tool property that works on the pen state of the entity carrying the tool. A call on
 * penState goes from the tool through inparent to the builder, and there to the property with the
 * same id, penMode. Stepping moves that value around a ring of nine states, while
 * adjustToPrecision moves a state passed in until the precision level permits it. The level comes
 * from the abilities in the builder's game rules, which the tests change in place.
 */
#include <gtest/gtest.h>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "property/IntInstanceProperty.h"
#include "property/PublicProperties.h"
#include "rules/FirstPersonGameRules.h"
#include "support/GameFixture.h"
#include "support/TableAbilities.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelToolPenState.h"

using namespace QelGame;

namespace {

// A builder with the public pen state (id 2) and a building precision from
// its ability table, carrying a tool whose selector steps the pen state.
struct PenStateTest : ::testing::Test, gametest::GameFixture {
    PenStateTest()
    {
        GameEntity* builders = makeGameClass(u"Builder");
        penMode = new PublicWriteAbleIntProperty(builders);
        penMode->setName(CQelString(u"ozepenmode"));
        penMode->setPropertyID(2);
        builders->registerModul(penMode);
        auto* rules = new FirstPersonGameRules(builders);
        // The member initialiser has already made abilities when this body runs. The rules refer
        // to the same object whose precision adjusted() changes later.
        rules->setAbilities(abilities.get());
        builders->setGameRules(rules);
        builder = spawnInWorld(builders);

        EntityClass* tools = makeClass(u"Tool");
        auto* inparent = new InventoryEntitySource(tools);
        inparent->setName(CQelString(u"inparent"));
        tools->registerModul(inparent);
        penState = new ReadForeignPropertyInt_VoxelTool(tools);
        penState->setName(CQelString(u"penstate"));
        penState->setMinValue(0);
        // The upper limit is exclusive: the states are 0 to 8, and 8 is followed by 0.
        penState->setMaxValue(9);
        penState->setPropertyID(2);
        penState->setForeignEntity(inparent);
        tools->registerModul(penState);
        tools->compile();
        tool = makeEntity(tools);
        tool->create();
        tool->setInventoryParent(builder);
    }
    int adjusted(int level, int state, int step)
    {
        abilities->buildingPrecision = level;
        // state is taken by reference and changed in place, so the parameter holds the result
        // afterwards.
        penState->adjustToPrecision(tool, state, step);
        return state;
    }

    qel_refptr<gametest::TableAbilities> abilities{new gametest::TableAbilities()};
    PublicWriteAbleIntProperty* penMode = nullptr;
    ReadForeignPropertyInt_VoxelTool* penState = nullptr;
    EntityInstance* builder = nullptr;
    entitytest::TestEntity* tool = nullptr;
};

TEST_F(PenStateTest, StepsThroughZeroToEightAndWrapsBothWays)
{
    EXPECT_EQ(toUtf8(penState->getClassName()), "ReadForeignPropertyInt_VoxelTool");
    penState->setValue(tool, 8);
    EXPECT_EQ(penState->getValue(tool), 8);
    penState->increment(tool);
    // Read at the builder and not through the tool, this shows where the write went: (8 + 1) % 9 =
    // 0.
    EXPECT_EQ(penMode->getEntityValue(builder), 0);
    penState->increment(tool);
    EXPECT_EQ(penState->getValue(tool), 1);
    penState->decrement(tool);
    penState->decrement(tool);
    EXPECT_EQ(penState->getValue(tool), 8);
    penState->decrement(tool);
    EXPECT_EQ(penState->getValue(tool), 7);

    // Without an inventory parent nothing changes.
    tool->setInventoryParent(nullptr);
    penState->increment(tool);
    penState->decrement(tool);
    EXPECT_EQ(penMode->getEntityValue(builder), 7);
}

TEST_F(PenStateTest, AdjustsToTheStatesThePrecisionAllows)
{
    struct Case {
        int level, state, step, expected;
    };
    // A permitted state stays; otherwise it moves by step, wrapping at 9, until one is permitted.
    // At level 0, state 3 runs up through 8, 0 and 1 to 2. States out of range are brought back as
    // well: 12 gives 13 % 9 = 4, and -1 gives -2 + 9 = 7. Step 0 leaves 5 alone, although level 1
    // does not permit it.
    const Case cases[] = {
        {0, 2, 1, 2},  {0, 3, 1, 2},  {0, 0, -1, 2}, {0, 5, -1, 2}, {1, 0, 1, 1},  {1, 3, -1, 2},
        {1, 4, 1, 1},  {2, 7, 1, 7},  {3, 0, 1, 0},  {2, 12, 1, 4}, {2, -1, -1, 7}, {1, 5, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " state " << c.state << " step " << c.step);
        EXPECT_EQ(adjusted(c.level, c.state, c.step), c.expected);
    }
    // A level that allows no state stops after its steps where it stands.
    EXPECT_EQ(adjusted(4, 3, 1), (3 + 1001) % 9);
    // Without a foreign entity the state stays.
    tool->setInventoryParent(nullptr);
    // With a parent, level 0 would have taken 5 on to 2.
    EXPECT_EQ(adjusted(0, 5, 1), 5);
}

} // namespace
