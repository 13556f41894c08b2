/*
 * Checks the shape generators from pen state to shaped voxels. A pen state and a precision level
 * select a generator's state. State and facing then give a box whose minimum is the origin, and
 * createOutput and prepareOutput supply a voxel shaper together with the axis and rotation pair it
 * works with. The plain tests need only the generators and their parameters, while the fixtures
 * add a slot entity or a small voxel world served through a recording net. Facing is a quarter
 * turn from 0 to 3, and box maxima are exclusive throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/QelString.h"
#include "text/TextConvert.h"
#include "voxel/world/ShapeGenerators.h"
#include "voxeltool/OstrelToolInfo.h"
#include "voxeltool/ShapeGenerators.h"
#include "voxeltool/ShapeModul.h"
#include "voxeltool/ShapeToolParams.h"
#include "voxeltool/VoxelBlock.h"

using namespace QelGame;

namespace {

// Converts to UTF-8 so that names compare with plain literals and a failed check prints readable
// text.
std::string text(const CQelString& s)
{
    return toUtf8(s);
}

// Gives the size alone, for checks that do not care where the box lies.
CIVector3 extents(CBlockShapeGenerator& g, int state, int facing)
{
    return g.getBox(state, facing).size();
}

// One row of the box table. The reference pointer owns the generator that the table creates with
// new, so it is released together with the row.
struct BoxCase {
    const char* what;
    qel_refptr<CBlockShapeGenerator> generator;
    int state;
    int facing;
    CIVector3 extents;
};

TEST(ShapeGenerators, BoxesOfTheTableForEveryFacing)
{
    // An odd facing swaps the x and z extents of even ones. High ramp 5, for example, is 2 x 4 x 4
    // at facing 0 and 4 x 4 x 2 at facing 1. Shapes with equal x and z extents look the same from
    // each side.
    const BoxCase cases[] = {
        {"box 0", new CBoxShapeGenerator(), 0, 0, {1, 1, 1}},
        {"box 1", new CBoxShapeGenerator(), 1, 3, {2, 2, 2}},
        {"box 2", new CBoxShapeGenerator(), 2, 1, {4, 4, 4}},
        {"flat 0", new CFlatBoxShapeGenerator(), 0, 0, {1, 1, 1}},
        {"flat 5", new CFlatBoxShapeGenerator(), 5, 1, {2, 4, 2}},
        {"flat 11", new CFlatBoxShapeGenerator(), 11, 2, {8, 4, 8}},
        {"wall 2 facing 0", new CWallBoxShapeGenerator(), 2, 0, {1, 4, 4}},
        {"wall 2 facing 2", new CWallBoxShapeGenerator(), 2, 2, {1, 4, 4}},
        {"wall 2 facing 1", new CWallBoxShapeGenerator(), 2, 1, {4, 4, 1}},
        {"wall 1 facing 3", new CWallBoxShapeGenerator(), 1, 3, {2, 2, 1}},
        {"bar 2", new CBarBoxShapeGenerator(), 2, 1, {1, 4, 1}},
        {"h. bar 3 facing 0", new CHorizontalBarBoxShapeGenerator(), 3, 0, {1, 1, 8}},
        {"h. bar 3 facing 3", new CHorizontalBarBoxShapeGenerator(), 3, 3, {8, 1, 1}},
        {"felling 1", new CBoxVelmorthsShapeGenerator(), 1, 1, {4, 2, 4}},
        {"lying cylinder 1 facing 0", new CCylinderShapeGenerator(false, false, 12, 0), 1, 0, {2, 1, 1}},
        {"lying cylinder 1 facing 1", new CCylinderShapeGenerator(false, false, 12, 0), 1, 1, {1, 1, 2}},
        {"lying cylinder 7 facing 2", new CCylinderShapeGenerator(false, false, 12, 0), 7, 2, {2, 4, 4}},
        {"pillar 9", new CCylinderShapeGenerator(false, false, 12, 1), 9, 3, {8, 1, 8}},
        {"ramp 2", new CRampShapeGenerator(), 2, 1, {4, 4, 4}},
        {"low ramp 1", new CLowSlopeRampShapeGenerator(), 1, 0, {4, 2, 4}},
        {"high ramp 0", new CHighSlopeRampShapeGenerator(), 0, 0, {1, 2, 1}},
        {"high ramp 5 facing 0", new CHighSlopeRampShapeGenerator(), 5, 0, {2, 4, 4}},
        {"high ramp 5 facing 1", new CHighSlopeRampShapeGenerator(), 5, 1, {4, 4, 2}},
        {"stairs 2", new CStairsShapeGenerator(), 2, 2, {4, 4, 4}},
        {"low stairs 1", new CLowSlopeStairsShapeGenerator(), 1, 2, {4, 2, 4}},
        {"high stairs 5 facing 3", new CHighSlopeStairsShapeGenerator(), 5, 3, {4, 4, 2}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CIntBox box = c.generator->getBox(c.state, c.facing);
        // The box is relative to the placing position, so its maximum equals its size. Code
        // further down relies on this when it uses m_max as the size.
        EXPECT_EQ(box.m_min, CIVector3(0, 0, 0));
        EXPECT_EQ(box.m_max, c.extents);
        // The grid step equals the extents, so neighbouring boxes meet without overlap. The
        // felling box is the exception: it moves by single voxels in x and z and by its full
        // height in y, so state 1 steps by (1, 2, 1).
        if (dynamic_cast<CBoxVelmorthsShapeGenerator*>(c.generator.get()))
            EXPECT_EQ(c.generator->getGridStep(c.state, c.facing), CIVector3(1, c.extents.y, 1));
        else
            EXPECT_EQ(c.generator->getGridStep(c.state, c.facing), c.extents);
    }
}

TEST(ShapeGenerators, KindsStateCountsAndPrecision)
{
    struct Row {
        qel_refptr<CBlockShapeGenerator> generator;
        int kind;
        int states;
        int precision; // of state 1
    };
    // The third constructor argument of the cylinder is its number of states, so the 7 here comes
    // back from getStateCount.
    const Row rows[] = {
        {new CBoxShapeGenerator(), 0, 3, 1},          {new CFlatBoxShapeGenerator(), 0, 12, 2},
        {new CWallBoxShapeGenerator(), 0, 3, 2},      {new CBarBoxShapeGenerator(), 0, 3, 2},
        {new CHorizontalBarBoxShapeGenerator(), 0, 4, 2}, {new CBoxVelmorthsShapeGenerator(), 0, 3, 2},
        {new CCylinderShapeGenerator(true, true, 7, 1), 1, 7, 3}, {new CRampShapeGenerator(), 1, 3, 3},
        {new CLowSlopeRampShapeGenerator(), 1, 2, 3}, {new CHighSlopeRampShapeGenerator(), 1, 6, 3},
        {new CStairsShapeGenerator(), 1, 3, 3},       {new CLowSlopeStairsShapeGenerator(), 1, 2, 3},
        {new CHighSlopeStairsShapeGenerator(), 1, 6, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(text(r.generator->getClassName()));
        EXPECT_EQ(r.generator->getKind(), r.kind);
        EXPECT_EQ(r.generator->getStateCount(), r.states);
        EXPECT_EQ(r.generator->getRequiredPrecision(1), r.precision);
    }
    // The required precision may differ between the states of one generator: box states 0 and 1
    // need level 1, while state 2 needs only level 0. The getState checks below depend on these
    // values.
    CBoxShapeGenerator box;
    EXPECT_EQ(box.getRequiredPrecision(2), 0);
    EXPECT_EQ(box.getRequiredPrecision(0), 1);
}

TEST(ShapeGenerators, NamesCarryTheExtentsOfFacingZero)
{
    // getName takes no facing, so the text shows the facing 0 extents even for shapes that turn.
    // High ramp 5 reads (2, 4, 4) although facing 1 places it as (4, 4, 2).
    EXPECT_EQ(text(CBoxShapeGenerator().getName(1)), "Box (2, 2, 2)");
    EXPECT_EQ(text(CFlatBoxShapeGenerator().getName(5)), "Flat Box (2, 4, 2)");
    EXPECT_EQ(text(CFlatBoxShapeGenerator().getName(11)), "Flat Box (8, 4, 8)");
    EXPECT_EQ(text(CWallBoxShapeGenerator().getName(2)), "Wall (1, 4, 4)");
    EXPECT_EQ(text(CBarBoxShapeGenerator().getName(2)), "Flat Box (1, 4, 1)");
    EXPECT_EQ(text(CHorizontalBarBoxShapeGenerator().getName(1)), "Flat Box (1, 1, 2)");
    EXPECT_EQ(text(CBoxVelmorthsShapeGenerator().getName(2)), "Velmorths Box (4, 4, 4)");
    EXPECT_EQ(text(CCylinderShapeGenerator(false, false, 12, 0).getName(1)), "Cylinder (2, 1, 1)");
    EXPECT_EQ(text(CCylinderShapeGenerator(true, true, 12, 1).getName(4)), "Cylinder Complement (2, 2, 2)");
    EXPECT_EQ(text(CRampShapeGenerator().getName(0)), "Ramp (1, 1, 1)");
    EXPECT_EQ(text(CLowSlopeRampShapeGenerator().getName(0)), "Low Slope Ramp (2, 1, 2)");
    EXPECT_EQ(text(CHighSlopeRampShapeGenerator().getName(5)), "High Slope Ramp (2, 4, 4)");
    EXPECT_EQ(text(CStairsShapeGenerator().getName(2)), "Stairs (4, 4, 4)");
    EXPECT_EQ(text(CLowSlopeStairsShapeGenerator().getName(1)), "Low Slope Stairs (4, 2, 4)");
    EXPECT_EQ(text(CHighSlopeStairsShapeGenerator().getName(0)), "High Slope Stairs (1, 2, 1)");
}

TEST(ShapeGenerators, StateFromThePenStateAndThePrecisionLevel)
{
    // A state qualifies when its required precision does not exceed the level. At level 10 all
    // three box states do, so pen state 3 wraps to 0 and 8 wraps to 2.
    CBoxShapeGenerator box;
    // The level every caller passes: pen mod count.
    EXPECT_EQ(box.getState(3, 10), 0);
    // At level 0 only state 2 remains, as states 0 and 1 need level 1.
    EXPECT_EQ(box.getState(8, 10), 2);
    // A low level skips the states it does not reach.
    EXPECT_EQ(box.getState(0, 0), 2);
    // The C++ remainder of a negative number is negative or zero, so the count has to be added
    // back: -1 becomes 2 with three states, and -3 becomes 0.
    EXPECT_EQ(box.getState(1, 1), 1);
    // A negative pen state still gives a state of the generator.
    EXPECT_EQ(box.getState(-1, 10), 2);
    EXPECT_EQ(box.getState(-3, 10), 0);
    CFlatBoxShapeGenerator flat;
    // -13 goes below zero by more than one whole round of 12: the remainder is -1, which becomes
    // 11.
    EXPECT_EQ(flat.getState(-13, 10), 11);
    // No state qualifies: pen mod count.
    CStairsShapeGenerator stairs;
    // Stairs state 1 needs level 3, so level 2 is too low and the plain rule applies: 7 mod 3 is
    // 1.
    EXPECT_EQ(stairs.getState(7, 2), 1);
    // A generator without states answers 0.
    CCylinderShapeGenerator none(false, false, 0, 0);
    // With a count of 0 a modulo would divide by zero, so this case must be answered before any
    // wrapping.
    EXPECT_EQ(none.getState(5, 10), 0);
}

TEST(ShapeGenerators, StrayStatesGiveSaneBoxes)
{
    CFlatBoxShapeGenerator flat;
    // A negative state gives the same 1 x 1 x 1 box as state 0.
    EXPECT_EQ(extents(flat, -4, 0), CIVector3(1, 1, 1));
    // Larger pillar states have larger boxes, so a very high state must not push the extents past
    // the int range into zero or negative values.
    CCylinderShapeGenerator big(false, false, 1000, 1);
    const CIVector3 e = extents(big, 999, 0);
    EXPECT_GT(e.x, 0);
    EXPECT_GT(e.y, 0);
}

TEST(ShapeGenerators, OutputPairs)
{
    SShapeToolParams params;
    SShapeOrientation pair;
    CRampShapeGenerator ramp;
    CHighSlopeRampShapeGenerator highRamp;
    // facing, looking level, looking up.
    const int expected[4][2][2] = {{{0, 0}, {0, 3}}, {{2, 3}, {2, 2}}, {{0, 1}, {0, 2}}, {{2, 0}, {2, 1}}};
    for (int facing = 0; facing < 4; ++facing)
        for (int up = 0; up < 2; ++up) {
            SCOPED_TRACE(std::to_string(facing) + (up ? " up" : " level"));
            params.facing = facing;
            // A y component of 0.1 is already enough to count as looking up.
            params.direction = CVector3(0.7f, up ? 0.1f : 0.0f, 0.7f);
            ramp.prepareOutput(pair, params);
            EXPECT_EQ(pair.axis, expected[facing][up][0]);
            EXPECT_EQ(pair.rotation, expected[facing][up][1]);
            // The reset keeps the result of the first ramp from passing for that of the high ramp.
            pair = SShapeOrientation();
            highRamp.prepareOutput(pair, params);
            EXPECT_EQ(pair.axis, expected[facing][up][0]);
            EXPECT_EQ(pair.rotation, expected[facing][up][1]);
        }
    // Looking down counts as level; another facing keeps the pair.
    params.facing = 1;
    params.direction = CVector3(0, -0.5f, 1);
    CLowSlopeRampShapeGenerator().prepareOutput(pair, params);
    EXPECT_EQ(pair.axis, 2);
    EXPECT_EQ(pair.rotation, 3);
    // The values 7 and 9 occur in no expected pair, so a write for the out-of-range facing 4 would
    // show.
    pair.axis = 7;
    pair.rotation = 9;
    params.facing = 4;
    ramp.prepareOutput(pair, params);
    EXPECT_EQ(pair.axis, 7);
    EXPECT_EQ(pair.rotation, 9);

    for (int facing = 0; facing < 4; ++facing) {
        params.facing = facing;
        // Stairs keep axis 1 and use the facing itself as the rotation. An upright cylinder, last
        // argument 1, ignores the facing. A lying one, last argument 0, depends only on whether
        // the facing is even or odd.
        CLowSlopeStairsShapeGenerator().prepareOutput(pair, params);
        EXPECT_EQ(pair.axis, 1);
        EXPECT_EQ(pair.rotation, facing);
        CCylinderShapeGenerator(false, false, 12, 1).prepareOutput(pair, params);
        EXPECT_EQ(pair.axis, 1);
        EXPECT_EQ(pair.rotation, 0);
        CCylinderShapeGenerator(true, false, 12, 0).prepareOutput(pair, params);
        EXPECT_EQ(pair.axis, facing % 2 == 0 ? 2 : 0);
        EXPECT_EQ(pair.rotation, facing % 2 == 0 ? 0 : 1);
    }
    // The box generators leave the pair alone.
    pair.axis = 5;
    CBoxShapeGenerator().prepareOutput(pair, params);
    EXPECT_EQ(pair.axis, 5);
}

struct ShapeOutputTest : ::testing::Test, gametest::GameFixture {
    // The base fixture is constructed before this body runs, so makeEntity can be used here. The
    // slot entity is required, since createOutput makes nothing without one.
    ShapeOutputTest() { params.slotEntity = makeEntity(makeClass(u"Shape")); }
    SShapeToolParams params;
    qel_refptr<CBaseOstrelGenerator> output;
    SShapeOrientation pair;
};

TEST_F(ShapeOutputTest, RampsStairsAndCylindersMakeTheirOutputGenerator)
{
    CRampShapeGenerator().createOutput(output, pair, params);
    EXPECT_EQ(text(output->getClassName()), "CRampGenerator");
    CHighSlopeRampShapeGenerator().createOutput(output, pair, params);
    EXPECT_EQ(text(output->getClassName()), "CRampGenerator");
    CLowSlopeStairsShapeGenerator().createOutput(output, pair, params);
    EXPECT_EQ(text(output->getClassName()), "CStairsGenerator");
    CCylinderShapeGenerator(true, false, 12, 1).createOutput(output, pair, params);
    // The cast proves the type and gives access to the two flags, which come from the first two
    // constructor arguments in that order. The pointer is borrowed from output, so it has to be
    // fetched again after the next createOutput replaces the generator.
    auto* cylinder = dynamic_cast<CCylinderGenerator*>(output.get());
    ASSERT_NE(cylinder, nullptr);
    EXPECT_TRUE(cylinder->isInverted());
    EXPECT_FALSE(cylinder->getSecondFlag());
    CCylinderShapeGenerator(false, true, 12, 1).createOutput(output, pair, params);
    cylinder = dynamic_cast<CCylinderGenerator*>(output.get());
    ASSERT_NE(cylinder, nullptr);
    EXPECT_FALSE(cylinder->isInverted());
    EXPECT_TRUE(cylinder->getSecondFlag());

    // The box generators and a missing slot entity make none.
    CBaseOstrelGenerator* before = output.get();
    CFlatBoxShapeGenerator().createOutput(output, pair, params);
    EXPECT_EQ(output.get(), before);
    params.slotEntity = nullptr;
    CStairsShapeGenerator().createOutput(output, pair, params);
    EXPECT_EQ(output.get(), before);
}

// The cells of a placed box after the shape's output generator: 0 emptied,
// 1 full, 2 shaped.
std::vector<int> shapedCells(CBlockShapeGenerator& shape, int state, const SShapeToolParams& params)
{
    // Works only for shapes that make an output generator and with a slot entity in params.
    // Otherwise output stays null and the shapeVoxel call below would dereference it.
    qel_refptr<CBaseOstrelGenerator> output;
    SShapeOrientation pair;
    shape.createOutput(output, pair, params);
    shape.prepareOutput(pair, params);
    const CIntBox box = shape.getBox(state, params.facing);
    const SShapeBox shapeBox{0, 0, 0, box.m_max.x, box.m_max.y, box.m_max.z};
    std::vector<int> cells;
    // The loop order fixes the index of a cell as (y * size.z + z) * size.x + x, and both callers
    // depend on it.
    for (int y = 0; y < box.m_max.y; ++y)
        for (int z = 0; z < box.m_max.z; ++z)
            for (int x = 0; x < box.m_max.x; ++x) {
                // Each position starts as a fresh full voxel of a nonzero type, so type 0
                // afterwards means that the shaper emptied it.
                TOstrelData cell;
                cell.setType(5);
                output->shapeVoxel(cell, shapeBox, CIVector3(x, y, z), pair, 0, false);
                cells.push_back(cell.getType() == 0 ? 0 : getShapeMode(cell) == 0 ? 1 : 2);
            }
    return cells;
}

// The voxels per column along x that stairs keep over a full box, at z 0.
std::vector<int> stairColumns(CBlockShapeGenerator& stairs, int state, const SShapeToolParams& params)
{
    const CIVector3 size = stairs.getBox(state, params.facing).size();
    const std::vector<int> cells = shapedCells(stairs, state, params);
    std::vector<int> columns(size_t(size.x), 0);
    // With z at 0 the cell index shrinks to y * size.z * size.x + x. Shaped voxels count as kept,
    // just like full ones.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            columns[size_t(x)] += cells[size_t(y * size.z * size.x + x)] != 0 ? 1 : 0;
    return columns;
}

TEST_F(ShapeOutputTest, StairsClimbAwayFromTheBuilder)
{
    params.facing = 2;
    CStairsShapeGenerator stairs;
    // State 2 is 4 x 4 x 4 and rises one voxel per column towards larger x at facing 2.
    EXPECT_EQ(stairColumns(stairs, 2, params), (std::vector<int>{1, 2, 3, 4}));
    CLowSlopeStairsShapeGenerator low;
    // The low slope is 4 x 2 x 4, so two columns share each height.
    EXPECT_EQ(stairColumns(low, 1, params), (std::vector<int>{1, 1, 2, 2}));
    CHighSlopeStairsShapeGenerator high;
    // State 3 facing 2: 2 x 4 x 2, two voxels per column.
    EXPECT_EQ(stairColumns(high, 3, params), (std::vector<int>{2, 4}));
}

TEST_F(ShapeOutputTest, APillarIsRoundInTheGroundPlaneAndItsComplementTheRest)
{
    // State 6: 4 x 1 x 4, the cross-section in x-z.
    CCylinderShapeGenerator pillar(false, false, 12, 1);
    // With a single layer the index is z * 4 + x. Cells 5, 6, 9 and 10 are therefore the inner 2 x
    // 2, and 0, 3, 12 and 15 are the corners.
    const std::vector<int> round = shapedCells(pillar, 6, params);
    CCylinderShapeGenerator complement(true, false, 12, 1);
    const std::vector<int> rest = shapedCells(complement, 6, params);
    ASSERT_EQ(round.size(), 16u);
    ASSERT_EQ(rest.size(), 16u);
    // The centre is solid in the pillar and gone from the complement; the
    // corners are cut in the pillar and kept in the complement.
    for (int i : {5, 6, 9, 10}) {
        EXPECT_EQ(round[size_t(i)], 1) << i;
        EXPECT_EQ(rest[size_t(i)], 0) << i;
    }
    // Corner cells may be partly shaped, so the checks only rule out a full voxel in the pillar
    // and an empty one in the complement.
    for (int i : {0, 3, 12, 15}) {
        EXPECT_NE(round[size_t(i)], 1) << i;
        EXPECT_NE(rest[size_t(i)], 0) << i;
    }
}

// A felling box over a world whose block modules make type 17 wood (the
// wood tool breaks it well) and type 18 leaves (the wood tool hardly does).
struct FellingTest : ::testing::Test, gametest::GameFixture {
    FellingTest()
    {
        // The array spans -20 to 19 in x and z and 0 to 15 in y, which leaves room on all sides of
        // the target for the search, negative coordinates included.
        world->m_origin = CIVector3(-20, 0, -20);
        // ASSERT macros cannot be used in a constructor because they return from the function,
        // hence EXPECT.
        EXPECT_TRUE(world->m_array.setSizeChecked(CIVector3(40, 16, 40)));
        net->voxelWorld = world;
        user = makeEntity(makeClass(u"Axeman"));
        addBlock(u"Trunk", 17, 1.0f);
        addBlock(u"Leaves", 18, 0.1f);
    }
    void addBlock(const char16_t* name, int type, float woodFactor)
    {
        auto* block = new VoxelBlock(makeClass(name));
        block->setBlockType(type);
        // The factor stored under the wood tool kind is what separates wood from leaves: 1.0 is
        // taken by the felling box, 0.1 is not.
        block->getToolInfo()->setEntry(CBoxVelmorthsShapeGenerator::kWoodToolKind, woodFactor);
        gameServer()->setVoxelBlock(type, block);
        // The list holds a reference to the module for as long as the fixture lives.
        blocks.emplace_back(block);
    }
    void put(int x, int y, int z, int type)
    {
        TOstrelData cell;
        cell.setType(uint32_t(type));
        world->setData(CIVector3(x, y, z), cell);
    }
    qel_refptr<Array3DYContainer<TOstrelData>> world{new Array3DYContainer<TOstrelData>};
    std::vector<qel_refptr<VoxelBlock>> blocks;
    qel_refptr<CBoxVelmorthsShapeGenerator> felling{new CBoxVelmorthsShapeGenerator()};
    entitytest::TestEntity* user = nullptr;
    // Covers x and z from 0 to 3 and the layers 4 and 5, the 4 x 2 x 4 size of felling state 1.
    const CIntBox target{0, 4, 0, 4, 6, 4};
};

TEST_F(FellingTest, TakesTheWoodWithinFourVoxels)
{
    // Wood inside the target also sets the edge of the result: the smallest z found is 1, so the
    // box shrinks there from 0 to 1.
    put(1, 4, 1, 17);
    put(7, 5, 2, 17);  // 4 beyond the box's last column
    put(-4, 4, 3, 17); // 4 before its first
    put(8, 4, 0, 17);  // 5 away: stays
    put(2, 4, -5, 17); // 5 away: stays
    put(2, 6, 2, 17);  // above the box's height: stays
    // This cell lies within reach, so counting it would pull the minimum z down to -4.
    put(1, 4, -4, 18); // leaves: stay
    put(3, 4, 5, 30);  // no block module: stays
    CIntBox box = target;
    felling->adjustBox(user, box);
    // The result is the tight bounds of the wood found, not a union with the target. Wood at x -4,
    // 1 and 7 gives -4 to 8, y 4 and 5 gives 4 to 6, and z 1 to 3 gives 1 to 4.
    EXPECT_EQ(box.m_min, CIVector3(-4, 4, 1));
    EXPECT_EQ(box.m_max, CIVector3(8, 6, 4));
    ASSERT_FALSE(net->voxelReads.empty());
    // The region read is the target grown by four voxels in x and z, with its height unchanged.
    EXPECT_EQ(net->voxelReads.back().m_min, CIVector3(-4, 4, -4));
    EXPECT_EQ(net->voxelReads.back().m_max, CIVector3(8, 6, 8));
}

TEST_F(FellingTest, LeavesTheBoxWhenLockedOrWithoutWood)
{
    put(1, 4, 1, 18);
    CIntBox box = target;
    felling->adjustBox(user, box);
    EXPECT_EQ(box, target);

    // With wood in place, only the lock can now keep the box from changing.
    put(1, 4, 1, 17);
    // The locked column sits at the corner (-4, -4) of the search region, outside the target
    // itself. One locked spot anywhere in the grown region must therefore be enough to stop the
    // change.
    net->locked = [](const CIntBox& asked) { return asked.intersect(CIntBox(-4, 0, -4, -3, 16, -3)); };
    const size_t reads = net->voxelReads.size();
    felling->adjustBox(user, box);
    EXPECT_EQ(box, target);
    // The unchanged number of reads shows that the lock test comes before the world is read.
    EXPECT_EQ(net->voxelReads.size(), reads);
    ASSERT_FALSE(net->lockTests.empty());
    EXPECT_EQ(net->lockTests.back(), CIntBox(-4, 4, -4, 8, 6, 8));

    // Without a user nothing is read.
    felling->adjustBox(nullptr, box);
    EXPECT_EQ(box, target);
    // The other generators keep the box.
    CBoxShapeGenerator().adjustBox(user, box);
    EXPECT_EQ(box, target);
}

// The line shapes compute nothing and never fail.
class TestTwoLine : public CTwoLineGenerator {
public:
    int getKind() override { return 0; }
};
class TestPolyLine : public CPolyLineGenerator {
public:
    int getKind() override { return 0; }
};

TEST(ShapeGenerators, LineShapesArePlaceholders)
{
    SShapeToolParams params;
    // Six different values make any changed or swapped component visible.
    const CIntBox given(1, 2, 3, 4, 5, 6);
    CIntBox box = given;
    qel_refptr<TestTwoLine> two(new TestTwoLine());
    two->getBox(box, params);
    EXPECT_EQ(box, given);
    qel_refptr<CBaseOstrelGenerator> output;
    two->createOutput(output, params);
    // The pointer starts out null and must still be null after the call.
    EXPECT_EQ(output.get(), nullptr);
    qel_refptr<TestPolyLine> poly(new TestPolyLine());
    poly->getBox(box, params);
    EXPECT_EQ(box, given);
    EXPECT_TRUE(poly->allowsPlacing());
    EXPECT_TRUE(poly->getInfoText().isEmpty());
}

TEST(ShapeModul, HoldsItsGeneratorByReference)
{
    qel_refptr<ShapeModul> modul(new ShapeModul(nullptr));
    EXPECT_EQ(text(modul->getClassName()), "ShapeModul");
    EXPECT_EQ(modul->getShapeGenerator(), nullptr);
    EXPECT_EQ(modul->getShapeValue(), 0);
    qel_refptr<CShapeGenerator> ramp(new CRampShapeGenerator());
    modul->setShapeGenerator(ramp.get());
    // One reference belongs to the local pointer and one to the module. Setting another generator
    // gives the module's one back, which brings the count down to 1.
    EXPECT_EQ(ramp->getRefCount(), 2);
    // No local pointer holds the stairs, so the module's reference is what keeps them alive.
    modul->setShapeGenerator(new CStairsShapeGenerator());
    EXPECT_EQ(ramp->getRefCount(), 1);
    modul->setShapeValue(4);
    EXPECT_EQ(modul->getShapeValue(), 4);
    // Drops the module while it still holds the stairs, so its cleanup runs inside the test. The
    // ramp is unaffected, as its local pointer still owns it.
    modul = nullptr;
}

} // namespace
