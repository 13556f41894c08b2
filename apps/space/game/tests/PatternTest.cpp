// The pattern generator: the voxel canvas, the plans and paints of the
// pattern modules, the sub-patterns and sub-models, and the run of a root
// generator between the building markers on the game server's world.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/BinaryDocument.h"
#include "io/FileSystem.h"
#include "io/XmlDocument.h"
#include "support/EntityNodes.h"
#include "server/EntityFactory.h"
#include "math/Noise.h"
#include "pattern/PatternCollection.h"
#include "pattern/PatternPaint.h"
#include "pattern/PatternRoot.h"
#include "pattern/VoxelCanvas.h"
#include "support/VoxelMemoryWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

using Voxels = Array3DYContainer<TOstrelData>;

// SetUp binds these ids to block names on the controller, so a material set by name can be counted
// by number.
constexpr uint32_t kStoneWall = 2, kPlanks = 6;

// Records the box and node of every paint.
class Probe : public CPattern_Base {
public:
    using CPattern_Base::CPattern_Base;
    // Draws nothing, so the test block stays empty under a probe. Both lists grow together:
    // boxes[i] and nodes[i] belong to the same call.
    void paint(CPattern_GenerationInfo*, CPattern_CreationNode* node, const CBox& box) override
    {
        boxes.push_back(box);
        nodes.push_back(node);
    }
    // Nothing clears the list between runs, so a probe painted twice holds the older box at index
    // 0.
    std::vector<CBox> boxes;
    // Plain pointers into the painter's tree; compare them while the test still holds that
    // painter.
    std::vector<CPattern_CreationNode*> nodes;
};

// Fixture for patterns painted straight onto a small voxel block through a canvas, without a root
// generator. The world of the base class is used by the run tests further down. Lengths in
// patterns are units of four voxels, so a pattern box of 1 x 1 x 1 covers 64 cells.
struct PatternTest : gametest::VoxelMemoryWorld {
    void SetUp() override
    {
        VoxelMemoryWorld::SetUp();
        controller->setBlockTypeName(int32_t(kStoneWall), u"StoneWall");
        controller->setBlockTypeName(int32_t(kPlanks), u"Planks");
        cls = makeGameClass(u"Patterns");
        block = new Voxels();
        // The origin is in voxels: 24 cells from -8 reach up to 15 on each axis, which is -2 to 4
        // in pattern units. Negative coordinates can thus be tested too.
        block->m_origin = CIVector3(-8, -8, -8);
        block->m_array.setSize(24, 24, 24);
        canvas = new CVoxelCanvas_Ostrel(controller.get(), block.get(), CIVector3(0, 0, 0));
    }
    // Builds a module and registers it with the fixture's class. The tests keep the plain pointer
    // and never delete it.
    template <class T>
    T* make()
    {
        auto* p = new T(cls);
        cls->registerModul(p);
        return p;
    }
    // Plans the root on the test block's canvas and paints it into the box.
    qel_refptr<CPattern_Painter> paint(CPattern_Base* root, const CBox& box, CPattern_Collection* collection = nullptr)
    {
        // The plan comes first, as painting works on the node tree and sizes it leaves behind. The
        // painter is returned so that a test can still inspect both; a caller that ignores it only
        // wants the voxels.
        qel_refptr<CPattern_Painter> painter(new CPattern_Painter(canvas.get(), root, collection));
        painter->plan();
        painter->paint(box);
        return painter;
    }
    // The voxels of the test block of the type, and their bounds.
    int count(uint32_t type, CIntBox* bounds = nullptr)
    {
        int n = 0;
        // The start value lets the first match set both corners. With no match it stays as it is,
        // which is why the cases without cells expect MAXINIT.
        CIntBox b = CIntBox::MAXINIT();
        const CIntBox all = block->getBox();
        // The block's maximum is exclusive.
        for (int z = all.m_min.z; z < all.m_max.z; ++z)
            for (int x = all.m_min.x; x < all.m_max.x; ++x)
                for (int y = all.m_min.y; y < all.m_max.y; ++y)
                    if (block->getData(CIVector3(x, y, z)).getType() == type) {
                        ++n;
                        b.m_min = CIVector3(std::min(b.m_min.x, x), std::min(b.m_min.y, y), std::min(b.m_min.z, z));
                        // The maximum is one past the last voxel, so cells 0 to 3 give bounds of 0
                        // to 4.
                        b.m_max = CIVector3(std::max(b.m_max.x, x + 1), std::max(b.m_max.y, y + 1),
                                            std::max(b.m_max.z, z + 1));
                    }
        // Written even when nothing was found, so a variable used for several counts never keeps
        // the bounds of an earlier one.
        if (bounds)
            *bounds = b;
        return n;
    }
    // Painting leaves the cells outside its own boxes alone, so a test that paints again clears
    // the block first or counts old voxels as well.
    void clearBlock() { block->m_array.fill(TOstrelData()); }
    std::vector<std::string> messagesOf(entitytest::RecordingNetPlayer* p)
    {
        std::vector<std::string> texts;
        for (const auto& m : p->messages)
            texts.push_back(toUtf8(m.text));
        return texts;
    }

    GameEntity* cls = nullptr;
    qel_refptr<Voxels> block;
    qel_refptr<CVoxelCanvas_Ostrel> canvas;
};

// Compares each coordinate on its own, so a failure shows which side is off.
void expectBox(const CIntBox& b, const CIntBox& expected)
{
    EXPECT_EQ(b.m_min.x, expected.m_min.x);
    EXPECT_EQ(b.m_min.y, expected.m_min.y);
    EXPECT_EQ(b.m_min.z, expected.m_min.z);
    EXPECT_EQ(b.m_max.x, expected.m_max.x);
    EXPECT_EQ(b.m_max.y, expected.m_max.y);
    EXPECT_EQ(b.m_max.z, expected.m_max.z);
}

// The float form allows a few units in the last place, since these corners are sums of borders,
// sizes and positions.
void expectBox(const CBox& b, const CBox& expected)
{
    EXPECT_FLOAT_EQ(b.m_min.x, expected.m_min.x);
    EXPECT_FLOAT_EQ(b.m_min.y, expected.m_min.y);
    EXPECT_FLOAT_EQ(b.m_min.z, expected.m_min.z);
    EXPECT_FLOAT_EQ(b.m_max.x, expected.m_max.x);
    EXPECT_FLOAT_EQ(b.m_max.y, expected.m_max.y);
    EXPECT_FLOAT_EQ(b.m_max.z, expected.m_max.z);
}

} // namespace

// ------------------------------------------------------------------ canvas

TEST_F(PatternTest, TheCanvasFillsRoundedVoxelBoxesInsideItsBlock)
{
    // Corners are multiplied by 4 and rounded, halves away from zero. 0.1 becomes 0.4 and rounds
    // to 0, so that box has no width; -0.125 and 0.125 become -1 and 1, which gives the two cells
    // -1 and 0.
    struct Case {
        CBox box;
        int cells;
        CIntBox bounds;
    } cases[] = {
        {CBox(0, 0, 0, 1, 1, 1), 64, CIntBox(0, 0, 0, 4, 4, 4)},
        {CBox(0, 0, 0, 0.1f, 1, 1), 0, CIntBox::MAXINIT()},
        {CBox(-0.125f, 0, 0, 0.125f, 0.25f, 0.25f), 2, CIntBox(-1, 0, 0, 1, 1, 1)},
        // Far larger than the block: only the block is filled.
        {CBox(-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f), 24 * 24 * 24, CIntBox(-8, -8, -8, 16, 16, 16)},
        // NaN spreads through the transformed bounds: nothing is filled.
        {CBox(std::nanf(""), 0, 0, 1, 1, 1), 0, CIntBox::MAXINIT()},
    };
    canvas->setMaterial(u"StoneWall");
    for (const Case& c : cases) {
        // Without this the cells of the previous case would be counted again.
        clearBlock();
        canvas->fillBox(c.box);
        CIntBox bounds;
        EXPECT_EQ(count(kStoneWall, &bounds), c.cells);
        expectBox(bounds, c.bounds);
    }
    // The cell holds only the type.
    clearBlock();
    canvas->setVoxel(CVector3(0, 0, 0));
    const TOstrelData cell = block->getData(CIVector3(0, 0, 0));
    EXPECT_EQ(cell.getData1(), kStoneWall);
    EXPECT_EQ(cell.getData2(), 0u);
    EXPECT_EQ(cell.getData3(), 0u);
}

TEST_F(PatternTest, TheMatrixMovesBoxesButNotSingleVoxels)
{
    canvas->setMaterial(u"StoneWall");
    EXPECT_TRUE(canvas->pushMatrix());
    // One unit in x moves the box by 4 voxels, to 4 through 7.
    canvas->translate(CVector3(1, 0, 0));
    canvas->fillBox(CBox(0, 0, 0, 1, 1, 1));
    CIntBox bounds;
    EXPECT_EQ(count(kStoneWall, &bounds), 64);
    expectBox(bounds, CIntBox(4, 0, 0, 8, 4, 4));
    clearBlock();
    // The translation is still in force here, yet the voxel lands at 0 and not at 4.
    canvas->setVoxel(CVector3(0, 0, 0));
    EXPECT_EQ(block->getData(CIVector3(0, 0, 0)).getType(), kStoneWall);
    EXPECT_EQ(canvas->popMatrix(), 0);
    // Popping an empty stack keeps the matrix.
    canvas->translate(CVector3(0, 1, 0));
    // Nothing was pushed this time, so the step of 1 in y survives the pop and the next box starts
    // at y = 4. Its x is back at 0, because the earlier pop undid that translation.
    EXPECT_EQ(canvas->popMatrix(), 0);
    clearBlock();
    canvas->fillBox(CBox(0, 0, 0, 1, 1, 1));
    count(kStoneWall, &bounds);
    expectBox(bounds, CIntBox(0, 4, 0, 4, 8, 4));
    // A name the world does not know paints 45.
    canvas->setMaterial(u"NoSuchBlock");
    EXPECT_EQ(canvas->getBlockType(), 45);
}

TEST_F(PatternTest, ConversionsSaturate)
{
    // The second argument is an offset in voxels added after rounding: 0.1 gives 0 + 3 = 3. The
    // sum stops at the int32 limits instead of wrapping, and NaN counts as 0, which leaves the
    // offset 7.
    EXPECT_EQ(CVoxelCanvas_Ostrel::toVoxel(0.125f, 0), 1);
    EXPECT_EQ(CVoxelCanvas_Ostrel::toVoxel(-0.125f, 0), -1);
    EXPECT_EQ(CVoxelCanvas_Ostrel::toVoxel(0.1f, 3), 3);
    EXPECT_EQ(CVoxelCanvas_Ostrel::toVoxel(1e30f, 5), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(CVoxelCanvas_Ostrel::toVoxel(-1e30f, -5), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(CVoxelCanvas_Ostrel::toVoxel(std::nanf(""), 7), 7);
}

// ------------------------------------------------------------ base and group

TEST_F(PatternTest, GroupsPairTheirTargetedReferencesWithTheirNodes)
{
    auto* group = make<CPattern_Group>();
    auto* a = make<Probe>();
    auto* b = make<Probe>();
    a->size = CVector3(2, 1, 1);
    b->size = CVector3(3, 2, 1);
    b->minSize = CVector3(1, 1, 1);
    // A reference without a target gets no node, so node indices run behind child indices: a is
    // child 1 but node 0. Pairing them by the same index would hand each probe the wrong node.
    group->addChild(nullptr);
    group->addChild(a);
    group->addChild(b);
    // Applied to the canvas, so it does not show in the boxes the probes record; the border below
    // does.
    group->position = CVector3(1, 0, 0);
    group->border1 = CVector3(0.5f, 0, 0);
    qel_refptr<CPattern_Painter> painter = paint(group, CBox(0, 0, 0, 5, 5, 5));
    CPattern_CreationNode* node = painter->getNode();
    ASSERT_EQ(node->getChildCount(), 2);
    ASSERT_EQ(a->nodes.size(), 1u);
    ASSERT_EQ(b->nodes.size(), 1u);
    EXPECT_EQ(a->nodes[0], node->getChild(0));
    EXPECT_EQ(b->nodes[0], node->getChild(1));
    EXPECT_EQ(b->nodes[0]->minSize, CVector3(1, 1, 1));
    // Each child at inner.min with its own Size (the translation is the
    // canvas's).
    expectBox(a->boxes[0], CBox(0.5f, 0, 0, 2.5f, 1, 1));
    // The x extent is the border 0.5 plus the size 3.
    expectBox(b->boxes[0], CBox(0.5f, 0, 0, 3.5f, 2, 1));
    // The base plan of the group: borders around MinSize and MaxSize.
    EXPECT_EQ(painter->getMinSize(), CVector3(0.5f, 0, 0));
    // The default maximum of 10 plus the border of 0.5 in x. The children do not enter: b asks for
    // at least 1 in y and z, yet the group's minimum there is 0.
    EXPECT_EQ(painter->getMaxSize(), CVector3(10.5f, 10, 10));
    EXPECT_EQ(group->toString(), CQelString(u"Group"));
    EXPECT_EQ(group->getCategory(), CQelString(u"Dungeon"));
}

TEST_F(PatternTest, TheHashRepeatsForASeedAndStaysInRange)
{
    // The hash is built on the seeded noise, so the seed is fixed before any value is compared.
    setNoiseSeed(7);
    const CBox box(1, 2, 3, 4, 5, 6);
    // With one candidate the index can only be 0.
    EXPECT_EQ(patternRandomIndex(box, 3, 1), 0);
    const int first = patternRandomIndex(box, 3, 5);
    // The same box, salt and count give the same index again; no call leaves state behind that
    // changes the next one.
    EXPECT_EQ(patternRandomIndex(box, 3, 5), first);
    for (int salt = 0; salt < 50; ++salt) {
        const int i = patternRandomIndex(box, salt, 7);
        EXPECT_GE(i, 0);
        EXPECT_LT(i, 7);
    }
    EXPECT_EQ(patternRandomFloat(CVector3(0, 0, 0), 0), interpolatedNoise3D(CVector3(0, 0, 0)));
    // The salt moves the point at which the noise is read: the origin with salt 0 reads it at the
    // origin, while (0.5, 0, 0) with salt 1 reads it at (4, 8, 0).
    EXPECT_EQ(patternRandomFloat(CVector3(0.5f, 0, 0), 1), interpolatedNoise3D(CVector3(4, 8, 0)));
}

TEST_F(PatternTest, CyclesAndDeepTreesPlanAndPaintBounded)
{
    // The capture has to exist before the paint, whose messages it counts.
    testsupport::LogCapture log;
    auto* a = make<CPattern_Group>();
    auto* b = make<CPattern_Group>();
    auto* wall = make<CPattern_Box>();
    a->addChild(b);
    // Closes the cycle a, b, a. The wall is added after it, so the plan must step over the
    // repeated group and carry on with the next child.
    b->addChild(a);
    b->addChild(wall);
    paint(a, CBox(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(log.countContaining("contains itself"), 1);
    EXPECT_EQ(count(kStoneWall), 64);

    // A shared sub-tree twice per level grows no further than the cap.
    std::vector<CPattern_Group*> levels;
    // Each level refers to the next one twice, so the last of the 40 levels would occur 2^39 times
    // in a full plan. No group contains itself here, so the check for cycles does not stop the
    // growth.
    for (int i = 0; i < 40; ++i)
        levels.push_back(make<CPattern_Group>());
    for (int i = 0; i + 1 < 40; ++i) {
        levels[size_t(i)]->addChild(levels[size_t(i) + 1]);
        levels[size_t(i)]->addChild(levels[size_t(i) + 1]);
    }
    const auto start = std::chrono::steady_clock::now();
    qel_refptr<CPattern_Painter> painter = paint(levels[0], CBox(0, 0, 0, 1, 1, 1));
    EXPECT_LE(painter->getInfo()->getPlanNodes(), CPattern_GenerationInfo::kMaxPlanNodes);
    // One message for the whole plan, however many nodes the cap turns away.
    EXPECT_EQ(log.countContaining("more than 65536 nodes"), 1);
    // A wide limit: it tells bounded work from an endless expansion and does not measure speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(PatternTest, NestedGroupsPaintWhereTheyBelongUpToTheStackDepth)
{
    testsupport::LogCapture log;
    // 40 groups each moved 0.25 in x; a voxel box at every level.
    std::vector<CPattern_Group*> levels;
    for (int i = 0; i < 40; ++i) {
        levels.push_back(make<CPattern_Group>());
        levels.back()->position = CVector3(0.25f, 0, 0);
        auto* cell = make<CPattern_Box>();
        // A quarter unit is one voxel, so each level that gets painted adds exactly one cell.
        cell->size = CVector3(0.25f, 0.25f, 0.25f);
        levels.back()->addChild(cell);
        if (i > 0)
            levels[size_t(i) - 1]->addChild(levels.back());
    }
    // The block is laid out anew as a long strip, since 40 steps in x would leave the usual 24
    // cells. Cells missing from the count are then due to the stack and not to the edge of the
    // block.
    block->m_origin = CIVector3(0, 0, 0);
    block->m_array.setSize(64, 4, 4);
    paint(levels[0], CBox(0, 0, 0, 0.25f, 0.25f, 0.25f));
    // Level i paints the voxel x = i + 1; 31 levels fit the stack.
    CIntBox bounds;
    EXPECT_EQ(count(kStoneWall, &bounds), 31);
    // 31 cells in the span 1 to 32 leave no gap, so the nine deeper levels are dropped whole and
    // not painted at a wrong place.
    expectBox(bounds, CIntBox(1, 0, 0, 32, 1, 1));
    EXPECT_EQ(log.countContaining("transform stack"), 1);
}

// ----------------------------------------------------------------- layouts

TEST_F(PatternTest, LayersPlanTheCommonRangeAndSizeEachChild)
{
    struct Case {
        // The common range runs from the largest minimum to the smallest maximum. For 1..5 and
        // 2..3 that is 2..3. For 4..5 and 1..2 the ranges do not meet: the maximum 2 stands and
        // the minimum 4 is lowered to it.
        float aMin, aMax, bMin, bMax, lo, hi;
    } cases[] = {{1, 5, 2, 3, 2, 3}, {4, 5, 1, 2, 2, 2}};
    for (const Case& c : cases) {
        auto* layers = make<CPattern_LayoutLayer>();
        auto* a = make<Probe>();
        auto* b = make<Probe>();
        a->minSize = CVector3(c.aMin, 0, 0);
        a->maxSize = CVector3(c.aMax, 10, 10);
        b->minSize = CVector3(c.bMin, 0, 0);
        b->maxSize = CVector3(c.bMax, 10, 10);
        layers->addChild(a);
        layers->addChild(b);
        layers->border1 = CVector3(0.5f, 0, 0);
        qel_refptr<CPattern_Painter> painter = paint(layers, CBox(0, 0, 0, 1, 1, 1));
        // The layout's border is added to both ends of the range: 2 becomes 2.5.
        EXPECT_FLOAT_EQ(painter->getMinSize().x, c.lo + 0.5f);
        EXPECT_FLOAT_EQ(painter->getMaxSize().x, c.hi + 0.5f);
    }
    auto* layers = make<CPattern_LayoutLayer>();
    auto* a = make<Probe>();
    auto* b = make<Probe>();
    a->minSize = CVector3(2, 0, 0);
    a->maxSize = CVector3(3, 10, 10);
    b->minSize = CVector3(12, 0, 0);
    b->maxSize = CVector3(20, 10, 10);
    layers->addChild(a);
    layers->addChild(b);
    // The box is 10 long in x and each child clamps that to its own range: a to 3, hence 1 to 4,
    // and b to 12, hence 1 to 13. A child's minimum wins even where it reaches out of the layout's
    // box.
    paint(layers, CBox(1, 0, 0, 11, 10, 10));
    expectBox(a->boxes.at(0), CBox(1, 0, 0, 4, 10, 10));
    expectBox(b->boxes.at(0), CBox(1, 0, 0, 13, 10, 10));
}

TEST_F(PatternTest, BorderLayoutsStackSidesAndFillTheCentre)
{
    auto* border = make<CPattern_LayoutBorder>();
    auto* left = make<Probe>();
    auto* right = make<Probe>();
    auto* centre = make<Probe>();
    auto* floor1 = make<Probe>();
    auto* floor2 = make<Probe>();
    auto* odd = make<Probe>();
    // Here 1 is the low x side, 2 the high x side, 3 the low y side and 7 the centre. A side uses
    // its Size only for its thickness, as with the 2 here, and stretches along the other axes.
    left->borderAlign = 1;
    left->size = CVector3(2, 1, 1);
    right->borderAlign = 2;
    right->size = CVector3(3, 1, 1);
    centre->borderAlign = 7;
    floor1->borderAlign = floor2->borderAlign = 3;
    odd->borderAlign = 9;
    for (CPattern_Base* p : std::initializer_list<CPattern_Base*>{left, right, centre, floor1, floor2, odd})
        border->addChild(p);
    paint(border, CBox(0, 0, 0, 10, 10, 10));
    // Sides 1 and 2 lie between the y sides (two floors of 1).
    expectBox(left->boxes.at(0), CBox(0, 2, 0, 2, 10, 10));
    expectBox(right->boxes.at(0), CBox(7, 2, 0, 10, 10, 10));
    // What the sides leave over: x from 2 to 10 - 3 = 7, and y from 2 upwards.
    expectBox(centre->boxes.at(0), CBox(2, 2, 0, 7, 10, 10));
    expectBox(floor1->boxes.at(0), CBox(0, 0, 0, 10, 1, 10));
    // Children on the same side stack inwards in the order they were added.
    expectBox(floor2->boxes.at(0), CBox(0, 1, 0, 10, 2, 10));
    // Align 9 gets a box of 32 a side, larger than the layout's own 10.
    expectBox(odd->boxes.at(0), CBox(0, 0, 0, 32, 32, 32));
    // The plan: open on axes where a group has no children.
    qel_refptr<CPattern_Painter> painter = paint(border, CBox(0, 0, 0, 10, 10, 10));
    // The two sides need 2 + 3 = 5 in x. The maximum is the same 5 on top of 100000, the value
    // that stands for an open axis.
    EXPECT_FLOAT_EQ(painter->getMinSize().x, 5.0f);
    EXPECT_FLOAT_EQ(painter->getMaxSize().x, 100005.0f);
}

TEST_F(PatternTest, RandomLayersRepeatTheirChoice)
{
    setNoiseSeed(11);
    auto* random = make<CPattern_LayoutRandomLayer>();
    std::vector<Probe*> probes;
    for (int i = 0; i < 4; ++i) {
        probes.push_back(make<Probe>());
        random->addChild(probes.back());
    }
    // Two separate painters get the same box, so both must settle on the same child.
    paint(random, CBox(0, 0, 0, 3, 3, 3));
    paint(random, CBox(0, 0, 0, 3, 3, 3));
    int chosen = -1, total = 0;
    for (int i = 0; i < 4; ++i) {
        total += int(probes[size_t(i)]->boxes.size());
        if (!probes[size_t(i)]->boxes.empty())
            chosen = i;
    }
    // One child per paint, not all four.
    EXPECT_EQ(total, 2);
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(probes[size_t(chosen)]->boxes.size(), 2u);
    // The choice is the hash of the painted box with salt 0 over the number of children, so moving
    // the box may change it.
    EXPECT_EQ(chosen, patternRandomIndex(CBox(0, 0, 0, 3, 3, 3), 0, 4));

    auto* single = make<CPattern_LayoutRandomLayer>();
    auto* only = make<Probe>();
    single->addChild(only);
    // The box moves each time, which changes the input of the hash, but a lone child is still
    // chosen in all five runs.
    for (int i = 0; i < 5; ++i)
        paint(single, CBox(float(i), 0, 0, float(i) + 2, 2, 2));
    EXPECT_EQ(only->boxes.size(), 5u);
}

TEST_F(PatternTest, BoxLayoutsShareTheirMainAxis)
{
    auto* layout = make<CPattern_LayoutBox>();
    for (int axis = 0; axis < 3; ++axis) {
        layout->layoutAxis = axis;
        const CVector3 v(1, 2, 3);
        // The two conversions undo each other on the three real axes.
        EXPECT_EQ(layout->fromLayoutAxes(layout->toLayoutAxes(v)), v);
    }
    layout->layoutAxis = 5;
    // An axis outside 0 to 2 yields the zero vector.
    EXPECT_EQ(layout->toLayoutAxes(CVector3(1, 2, 3)), CVector3());

    layout->layoutAxis = 0;
    auto* fixed = make<Probe>();
    auto* a = make<Probe>();
    auto* b = make<Probe>();
    // Weight 0 marks a child that keeps its own Size along the main axis; the others divide what
    // is left by weight.
    fixed->weight = 0;
    fixed->size = CVector3(1.1f, 1, 1);
    a->weight = 1;
    b->weight = 3;
    a->maxSize = b->maxSize = CVector3(100, 100, 100);
    layout->addChild(fixed);
    layout->addChild(a);
    layout->addChild(b);
    paint(layout, CBox(0, 0, 0, 9, 2, 2));
    // The fixed child rounds 1.1 to 1; 8 left are shared 1 : 3.
    expectBox(fixed->boxes.at(0), CBox(0, 0, 0, 1, 2, 2));
    // The shares are 8 * 1/4 = 2 and 8 * 3/4 = 6, laid end to end after the fixed child. Across
    // the main axis each child takes the full 2.
    expectBox(a->boxes.at(0), CBox(1, 0, 0, 3, 2, 2));
    expectBox(b->boxes.at(0), CBox(3, 0, 0, 9, 2, 2));
}

// ---------------------------------------------------------------- painting

TEST_F(PatternTest, BoxesFillTheirInnerBox)
{
    auto* box = make<CPattern_Box>();
    paint(box, CBox(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(count(kStoneWall), 64);
    clearBlock();
    // Takes one voxel off both x ends, so 0 to 4 shrinks to 1 to 3 and 2 x 4 x 4 = 32 cells
    // remain.
    box->border1 = CVector3(0.25f, 0, 0);
    paint(box, CBox(0, 0, 0, 1, 1, 1));
    CIntBox bounds;
    EXPECT_EQ(count(kStoneWall, &bounds), 32);
    expectBox(bounds, CIntBox(1, 0, 0, 3, 4, 4));
    // The box painted above with its initial element type; none of these values paints any
    // StoneWall.
    for (int type : {1, 2, 3, 4, 5, 6, -1}) {
        clearBlock();
        box->elementType = type;
        paint(box, CBox(0, 0, 0, 1, 1, 1));
        EXPECT_EQ(count(kStoneWall), 0) << type;
    }
}

TEST_F(PatternTest, StairsRiseFromTheMinimumSide)
{
    auto* stairs = make<CPattern_Stairs>();
    // A block other than the boxes' StoneWall, to show that the pattern's own block type reaches
    // the canvas.
    stairs->blockType = u"Planks";
    paint(stairs, CBox(0, 0, 0, 2, 2, 1));
    // Four steps of 2 voxels, 1 to 4 voxels high, 4 deep.
    for (int step = 0; step < 4; ++step)
        for (int x = 2 * step; x < 2 * step + 2; ++x)
            for (int y = 0; y < 8; ++y)
                EXPECT_EQ(block->getData(CIVector3(x, y, 0)).getType(), y <= step ? kPlanks : 0u)
                    << x << " " << y;
    // The sum catches voxels outside the z = 0 slice checked above: 4 * (2 + 4 + 6 + 8) = 80.
    EXPECT_EQ(count(kPlanks), 4 * (2 * 1 + 2 * 2 + 2 * 3 + 2 * 4));

    clearBlock();
    // 1.5 units of length hold three steps of 2 voxels, so the stairs end at height 3 although the
    // box is 8 voxels high. They start at x = 4, the low side of the box and not the world's zero.
    paint(stairs, CBox(1, 0, 0, 2.5f, 2, 1));
    CIntBox bounds;
    count(kPlanks, &bounds);
    expectBox(bounds, CIntBox(4, 0, 0, 10, 3, 4));

    clearBlock();
    // Turns the run onto z: 2 units there hold four steps, which gives the height of 4, while x is
    // now the width.
    stairs->rotationCode = 1;
    paint(stairs, CBox(0, 0, 0, 1, 2, 2));
    count(kPlanks, &bounds);
    expectBox(bounds, CIntBox(0, 0, 0, 4, 4, 8));

    // None of these widths gives a usable number of steps, so nothing is painted and the loop over
    // the steps must still end.
    for (float width : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        clearBlock();
        // Back to a valid rotation, so the width alone explains the empty result.
        stairs->rotationCode = 0;
        stairs->stepWidth = width;
        paint(stairs, CBox(0, 0, 0, 2, 2, 1));
        EXPECT_EQ(count(kPlanks), 0);
    }
    // A valid width again, so that only the rotation code 4 can be the reason for the empty
    // result.
    stairs->stepWidth = 0.5f;
    stairs->rotationCode = 4;
    paint(stairs, CBox(0, 0, 0, 2, 2, 1));
    EXPECT_EQ(count(kPlanks), 0);
}

TEST_F(PatternTest, MeshesFillRunsOfTheirColumns)
{
    auto* mesh = new CPattern_Mesh(cls);
    cls->registerModul(mesh);
    EXPECT_EQ(mesh->GetTypeCode(), SCode(CPattern_Base::classNumber));
    // A column without runs takes a single zero byte, its count. The default range is 5 x 5
    // columns, x running fastest, so 25 bytes describe an empty mesh.
    std::vector<uint8_t> bytes(25, 0);
    mesh->setData(bytes.data(), bytes.size());
    EXPECT_EQ(mesh->countColumns(), 25);
    // Column (1, 2) is the count at 2 * 5 + 1; its run (0, 32).
    bytes[11] = 1;
    const uint8_t run[4] = {0, 0, 32, 0};
    // The run goes straight after its column's count at 11, which pushes the later counts back by
    // four bytes. The column count stays 25, as the reader has to skip the run's bytes to find the
    // next count.
    bytes.insert(bytes.begin() + 12, run, run + 4);
    // Passed again because the insert changed the size and may have moved the vector's storage.
    mesh->setData(bytes.data(), bytes.size());
    EXPECT_EQ(mesh->countColumns(), 25);
    paint(mesh, CBox(0, 0, 0, 2, 2, 2));
    CIntBox bounds;
    EXPECT_EQ(count(kStoneWall, &bounds), 4);
    // One voxel wide at x = 1 and z = 2. The run of 0 to 32 becomes four voxels in y.
    expectBox(bounds, CIntBox(1, 0, 2, 2, 4, 3));

    // A short encoding and a huge range end with the bytes.
    const uint8_t shortBytes[] = {3, 0, 0, 32};
    mesh->setData(shortBytes, sizeof shortBytes);
    // The range spans more columns than an int32 can hold, so neither its width nor a full walk
    // over it is usable. The data decides when reading stops.
    mesh->rangeMin = CIVector3(-2000000000, 0, -2000000000);
    mesh->rangeMax = CIVector3(2000000000, 0, 2000000000);
    clearBlock();
    paint(mesh, CBox(0, 0, 0, 2, 2, 2));
    EXPECT_EQ(count(kStoneWall), 0);
    // The column that was cut short still counts.
    EXPECT_EQ(mesh->countColumns(), 1);

    // Rows of no column read no byte: an inverted x range with a huge z
    // range paints and counts nothing at once, instead of stepping through
    // every row.
    mesh->setData(bytes.data(), bytes.size());
    mesh->rangeMin = CIVector3(5, 0, -2000000000);
    mesh->rangeMax = CIVector3(4, 0, 2000000000);
    clearBlock();
    paint(mesh, CBox(0, 0, 0, 2, 2, 2));
    EXPECT_EQ(count(kStoneWall), 0);
    EXPECT_EQ(mesh->countColumns(), 0);
}

// ------------------------------------------------------------ sub-patterns

TEST_F(PatternTest, CollectionsPickByThemeAndHash)
{
    qel_refptr<CPattern_Collection> collection(new CPattern_Collection());
    EXPECT_EQ(collection->getCollectionName(), CQelString(u"Collection"));
    auto* first = make<CPattern_BuildingPattern>();
    auto* second = make<CPattern_BuildingPattern>();
    auto* themed = make<CPattern_BuildingPattern>();
    for (auto* p : {first, second, themed})
        p->setName(u"Room");
    // The name serves the picks below, which find all three patterns by it, while getName stays
    // empty.
    EXPECT_TRUE(first->getName().isEmpty());
    // A pattern without a theme fits every request; one with a theme fits its own theme or a
    // request that names none.
    themed->theme = u"T";
    collection->addPattern(first);
    collection->addPattern(second);
    collection->addPattern(themed);
    for (int r = 0; r < 6; ++r) {
        CPattern_BuildingPattern* expected[] = {first, second, themed};
        // Without a requested theme all three are candidates, in the order they were added, and
        // the number is taken modulo their count.
        EXPECT_EQ(collection->pickPattern(u"Room", u"", r), expected[r % 3]);
    }
    EXPECT_EQ(collection->pickPattern(u"Room", u"T", 2), themed);
    // For "T" all three still qualify, so 4 % 3 = 1 gives the second: a matching theme admits a
    // pattern but does not prefer it.
    EXPECT_EQ(collection->pickPattern(u"Room", u"T", 4), second);
    // "Other" rules out the themed pattern. Two candidates remain and 3 % 2 = 1 gives the second,
    // where three candidates would have given the first.
    EXPECT_EQ(collection->pickPattern(u"Room", u"Other", 3), second);
    EXPECT_EQ(collection->pickPattern(u"Hall", u"", 0), nullptr);
    collection->removePattern(themed);
    // After the removal 2 % 2 = 0, so the same request that gave the themed pattern now gives the
    // first.
    EXPECT_EQ(collection->pickPattern(u"Room", u"T", 2), first);
}

TEST_F(PatternTest, SubPatternsUseOneSaltEachAndRepeatInANewRun)
{
    setNoiseSeed(3);
    qel_refptr<CPattern_Collection> collection(new CPattern_Collection());
    std::vector<CPattern_BuildingPattern*> rooms;
    for (int i = 0; i < 5; ++i) {
        rooms.push_back(make<CPattern_BuildingPattern>());
        rooms.back()->setName(u"Room");
        // A different minimum for each room, so the planned range tells which one was picked.
        rooms.back()->minSize = CVector3(float(i), 0, 0);
        rooms.back()->border1 = CVector3(0.5f, 0, 0);
        collection->addPattern(rooms.back());
    }
    auto* group = make<CPattern_Group>();
    auto* a = make<CPattern_SubPattern>();
    auto* b = make<CPattern_SubPattern>();
    a->patternNameToPick = b->patternNameToPick = u"Room";
    group->addChild(a);
    group->addChild(b);
    // A fresh painter for each plan, over the same group and collection. The salt ends at 2
    // because each of the two sub-patterns takes one value.
    const auto plan = [&] {
        qel_refptr<CPattern_Painter> painter(new CPattern_Painter(canvas.get(), group, collection.get()));
        painter->plan();
        EXPECT_EQ(painter->getInfo()->salt, 2);
        return painter;
    };
    qel_refptr<CPattern_Painter> one = plan(), two = plan();
    for (int i = 0; i < 2; ++i) {
        CPattern_CreationNode* node = one->getNode()->getChild(i);
        // The expected draw: sub-pattern i uses salt i at the origin, scaled to 65536 steps. The
        // salts must be handed out in child order from 0 in each plan, or the draws would differ
        // between runs.
        const int r = int(patternRandomFloat(CVector3(), i) * 65536.0f) % 65536;
        EXPECT_EQ(node->getRandom(), r);
        // Asserted, as the next lines read this child.
        ASSERT_EQ(node->getChildCount(), 1);
        // The draw modulo the five rooms: 12, for example, gives rooms[2], whose planned minimum
        // in x is 2 + 0.5 = 2.5.
        CPattern_BuildingPattern* picked = rooms[size_t(r % 5)];
        EXPECT_EQ(node->getChild(0)->getPattern(), picked);
        // The picked pattern's range with its borders.
        EXPECT_FLOAT_EQ(node->minSize.x, picked->minSize.x + 0.5f);
        // The second painter drew the same numbers, so a plan made again picks the same rooms.
        EXPECT_EQ(two->getNode()->getChild(i)->getRandom(), r);
    }
    // Nothing of the name: the own range and no paint.
    auto* missing = make<CPattern_SubPattern>();
    missing->patternNameToPick = u"Hall";
    qel_refptr<CPattern_Painter> none = paint(missing, CBox(0, 0, 0, 1, 1, 1), collection.get());
    EXPECT_EQ(none->getNode()->getChildCount(), 0);
}

// ------------------------------------------------------------------ the run

namespace {

// Adds a root generator to the fixture, with an entity for it to run on and a player who receives
// its messages. The order matters: mark the box and call rootOver first, then patternEntity, which
// compiles the class with the modules registered so far. The results are read from the world and
// its recorded writes, not from the test block.
struct PatternRunTest : PatternTest {
    // A root generator of a new class over the target.
    CPattern_Root_Generator* rootOver(CPattern_Base* target)
    {
        auto* root = new CPattern_Root_Generator(cls);
        cls->registerModul(root);
        root->setName(u"root");
        root->setTarget(target);
        return root;
    }
    entitytest::TestEntity* patternEntity()
    {
        // Compiled here and not in rootOver, so that a test can register several modules before
        // the first entity is made.
        cls->compile();
        entitytest::TestEntity* e = makeEntity(cls);
        // The entity gets a plain pointer; the fixture's own reference keeps the player alive.
        e->player = messages.get();
        return e;
    }
    qel_refptr<entitytest::RecordingNetPlayer> messages{new entitytest::RecordingNetPlayer()};
};

} // namespace

TEST_F(PatternRunTest, WithoutTargetOrMarkersNothingIsWritten)
{
    CPattern_Root_Generator* root = rootOver(nullptr);
    entitytest::TestEntity* e = patternEntity();
    root->createEntity(e);
    EXPECT_EQ(messagesOf(messages.get()), std::vector<std::string>{"CPattern_Root_Generator has no target!"});
    root->setTarget(make<CPattern_Box>());
    messages->messages.clear();
    // The same entity again: the run that failed for want of a target did not mark it as painted,
    // so this one gets as far as the search for markers.
    root->createEntity(e);
    EXPECT_EQ(messagesOf(messages.get()),
              std::vector<std::string>{
                  "CPattern_Root_Generator: Could not find origin and target entity for preview of dungeon."});
    EXPECT_TRUE(net->voxelWrites.empty());
}

TEST_F(PatternRunTest, TheRunPaintsOnceBlockByBlockAndEmptiesTheRest)
{
    auto* wall = make<CPattern_Box>();
    // Equal minimum and maximum fix the plan at one unit, whatever the size of the marked box.
    wall->minSize = CVector3(1, 1, 1);
    wall->maxSize = CVector3(1, 1, 1);
    CPattern_Root_Generator* root = rootOver(wall);
    fill(CIntBox(0, 0, 0, 32, 32, 32), 1);
    // In x and z the box lies strictly between the markers, 2 to 12. In y it starts at the origin
    // marker's own height and ends below the target, 2 to 10. Both marker cells are therefore
    // outside it, and they are the 2 taken off the count of untouched cells below.
    markBox(CIVector3(1, 2, 1), CIVector3(12, 10, 12));
    // Leaves only the writes of the run itself to be counted.
    net->voxelWrites.clear();
    entitytest::TestEntity* e = patternEntity();
    root->createEntity(e);
    ASSERT_EQ(net->voxelWrites.size(), 1u);
    expectBox(net->voxelWrites[0].box, CIntBox(2, 2, 2, 12, 10, 12));
    EXPECT_EQ(net->voxelWrites[0].mode, 5);
    // The box of 10 x 8 x 10 is painted at the plan's size: 4 voxels.
    EXPECT_EQ(countType(CIntBox(2, 2, 2, 6, 6, 6), kStoneWall), 64);
    // The rest of the box is emptied, not left as it was: 800 - 64 = 736 cells turn from 1 to 0.
    EXPECT_EQ(countType(CIntBox(2, 2, 2, 12, 10, 12), 0), 10 * 8 * 10 - 64);
    // Nothing outside the box changes.
    EXPECT_EQ(countType(CIntBox(0, 0, 0, 32, 32, 32), 1), 32 * 32 * 32 - 10 * 8 * 10 - 2);
    EXPECT_TRUE(root->hasPainted(e));
    // Once per entity.
    root->createEntity(e);
    EXPECT_EQ(net->voxelWrites.size(), 1u);
}

TEST_F(PatternRunTest, WideBoxesSplitIntoBlocksAndLockedOnesAreLeftOut)
{
    auto* group = make<CPattern_Group>();
    CPattern_Root_Generator* root = rootOver(group);
    // The box spans x from 0 to 65, one voxel past the block border at 64, so the second write is
    // a slice one voxel thick.
    markBox(CIVector3(-1, 0, 0), CIVector3(65, 3, 2));
    net->voxelWrites.clear();
    net->locked = [](const CIntBox& b) { return b.m_min.z > 100; };
    // The group has no children, yet both blocks are written: an empty plan still clears the box.
    root->createEntity(patternEntity());
    ASSERT_EQ(net->voxelWrites.size(), 2u);
    expectBox(net->voxelWrites[0].box, CIntBox(0, 0, 1, 64, 3, 2));
    expectBox(net->voxelWrites[1].box, CIntBox(64, 0, 1, 65, 3, 2));

    testsupport::LogCapture log;
    net->voxelWrites.clear();
    // Matches the second of the two blocks only.
    net->locked = [](const CIntBox& b) { return b.m_min.x == 64; };
    CPattern_Root_Generator* second = rootOver(group);
    second->setName(u"second");
    // Without a target the first root has nothing to paint, so the writes below come from the
    // second.
    root->setTarget(nullptr);
    entitytest::TestEntity* e = patternEntity();
    // Calls the build with a box, without any search for markers.
    second->build(e, gameServer(), CIntBox(0, 0, 1, 65, 3, 2));
    EXPECT_EQ(net->voxelWrites.size(), 1u);
    // The locked block is left out and counted, while the other one is still written.
    EXPECT_EQ(second->getSkippedBlocks(), 1);
    EXPECT_TRUE(log.contains("1 locked blocks"));
}

TEST_F(PatternRunTest, LargeBoxesPaintAtMostThePlansMaximum)
{
    net->voxelWorld->m_array.setSize(64, 16, 64);
    // A box with the default MaxSize (10, 10, 10) fills its paint box.
    CPattern_Root_Generator* root = rootOver(make<CPattern_Box>());
    // 60 voxels are 15 units, which the plan cuts to its maximum of 10, so 40 x 40 cells are
    // filled in a layer one voxel high.
    markBox(CIVector3(-1, 0, -1), CIVector3(60, 1, 60));
    root->createEntity(patternEntity());
    EXPECT_EQ(countType(CIntBox(0, 0, 0, 64, 1, 64), kStoneWall), 40 * 40);
}

TEST_F(PatternRunTest, OversizedBoxesAreRefused)
{
    CPattern_Root_Generator* root = rootOver(make<CPattern_Box>());
    // 4097 x 1 x 4097 is 16785409 cells, just above the limit of 16777216 that the message names.
    markBox(CIVector3(-1, 0, -1), CIVector3(4097, 1, 4097));
    net->voxelWrites.clear();
    const auto start = std::chrono::steady_clock::now();
    root->createEntity(patternEntity());
    EXPECT_TRUE(net->voxelWrites.empty());
    ASSERT_EQ(messages->messages.size(), 1u);
    EXPECT_NE(toUtf8(messages->messages[0].text).find("16777216"), std::string::npos);
    // The refusal has to come before any work on the cells.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(PatternRunTest, TheBuildCommandMakesThePatternClassAtTheOrigin)
{
    CPattern_Root_Generator* root = rootOver(make<CPattern_Box>());
    cls->compile();
    // The command looks the class up by this name; the test makes no entity itself.
    gameServer()->getEntityFactory()->addEntityClass(u"Pattern_Test", u"", cls);
    entitytest::RecordingNetPlayer* commander = markBox(CIVector3(1, 0, 1), CIVector3(8, 6, 8));
    net->voxelWrites.clear();
    gameServer()->executePlayerCommand(commander, Server::cmdBuildPattern, u"Pattern_Test", CVector3(), 0);
    ASSERT_EQ(net->voxelWrites.size(), 1u);
    expectBox(net->voxelWrites[0].box, CIntBox(2, 0, 2, 8, 6, 8));
    // Looks only at the 4 x 4 x 4 corner next to the origin marker, which must be filled
    // completely.
    EXPECT_EQ(countType(CIntBox(2, 0, 2, 6, 4, 6), kStoneWall), 64);
    (void)root;
    gameServer()->executePlayerCommand(commander, Server::cmdBuildPattern, u"Pattern_None", CVector3(), 0);
    // Asserted because back() needs at least one message.
    ASSERT_FALSE(commander->messages.empty());
    EXPECT_EQ(toUtf8(commander->messages.back().text), "EntityClass not found: Pattern_None");
}

// ------------------------------------------------------------- sub-models

namespace {

// Fixture for patterns whose children come from a file. It mounts a temporary folder as an
// archive, so the tests name files relative to it.
struct SubModelTest : PatternTest {
    void SetUp() override
    {
        PatternTest::SetUp();
        std::filesystem::create_directories(temp.file("content/patterns"));
        folder = fromUtf8(temp.file("content") + "/");
        CFileSystem::getInstance()->addArchive(folder, CQelString(u"filesystem"));
        // The cache of sub-models is shared by the whole process. Clearing it before and after
        // each test keeps a tree read from one test's folder from answering in another.
        CPattern_Instanced::clearSubModelCache();
    }
    void TearDown() override
    {
        CPattern_Instanced::clearSubModelCache();
        CFileSystem::getInstance()->removeArchive(folder);
        PatternTest::TearDown();
    }
    // "patterns/ruins.xqel": the sub-model "Ruin1" with a box, a mesh, an
    // alternative of two boxes, a reference and an unknown element.
    void writeRuins()
    {
        qel_refptr<CXQelDocument> doc(new CXQelDocument());
        CXNode* ruin = doc->getRoot()->addNode(u"Ruin1");
        CXNode* box = ruin->addNode(u"Box");
        // The corners become a position and a size: 0.25 to 0.75 in x gives position 0.25 and size
        // 0.5.
        box->setPropVector(u"boundmin", CVector3(0.25f, 0, 0));
        box->setPropVector(u"boundmax", CVector3(0.75f, 0.5f, 0.25f));
        box->setPropString(u"blocktype", u"Planks");
        CXNode* mesh = ruin->addNode(u"Mesh");
        mesh->setPropVector(u"intmin", CVector3(0, 0, 0));
        // The fraction is cut off, so 1.9 ends the range at column 1.
        mesh->setPropVector(u"intmax", CVector3(1.9f, 0, 0));
        const uint8_t bytes[] = {1, 0, 0, 32, 0, 0, 0};
        mesh->setPropBinary(u"meshdata", bytes, int(sizeof bytes));
        CXNode* alternatives = ruin->addNode(u"Or");
        for (int i = 0; i < 2; ++i)
            alternatives->addNode(u"OrElement")->addNode(u"Box");
        ruin->addNode(u"Ref")->setPropString(u"target", u"Room");
        // An element of no known pattern; it must be skipped without spoiling the others.
        ruin->addNode(u"Tree");
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_EQ(doc->saveToFile(fromUtf8(temp.file("content/patterns/ruins.xqel"))), 0);
    }
    CPattern_Instanced* instanced(const char16_t* file, const char16_t* subModel)
    {
        auto* p = make<CPattern_Instanced>();
        p->xmlFileName = file;
        p->subModel = subModel;
        // Builds the children from the file, so the file name and the sub-model must be set before
        // it.
        p->reservedHookB(cls);
        return p;
    }
    CQelString folder;
};

std::vector<std::string> childNames(CPattern_Base* container)
{
    std::vector<std::string> names;
    // A reference without a target shows up as "-", so it still takes its place in the list.
    for (CPattern_Child* c : container->getChildren())
        names.push_back(c->getTarget() ? toUtf8(c->getTarget()->getName()) : "-");
    return names;
}

} // namespace

TEST_F(SubModelTest, ElementsBuildNamedPatternsFromOneReadOfTheFile)
{
    writeRuins();
    // The count runs for the whole process: servers built by other tests
    // read the shipped patterns' sub-models too.
    const int readsBefore = CPattern_Instanced::getSubModelReads();
    CPattern_Instanced* one = instanced(u"patterns/ruins.xqel", u"Ruin1");
    // The backslash spells the same path, so this must be served by the first read.
    CPattern_Instanced* two = instanced(u"patterns\\ruins.xqel", u"Ruin1");
    EXPECT_EQ(CPattern_Instanced::getSubModelReads() - readsBefore, 1);
    // Running the hook again must not add the children a second time.
    one->reservedHookB(cls);
    // Each name is the element's kind and its index in the file. The unknown element has left no
    // entry.
    const std::vector<std::string> expected{"Box0", "Mesh1", "Or2", "Ref3"};
    EXPECT_EQ(childNames(one), expected);
    EXPECT_EQ(childNames(two), expected);
    auto* box = dynamic_cast<CPattern_Box*>(one->getChildren().get(0)->getTarget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->position, CVector3(0.25f, 0, 0));
    EXPECT_EQ(box->size, CVector3(0.5f, 0.5f, 0.25f));
    EXPECT_EQ(box->blockType, CQelString(u"Planks"));
    auto* mesh = dynamic_cast<CPattern_Mesh*>(one->getChildren().get(1)->getTarget());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->rangeMax.x, 1);
    EXPECT_EQ(mesh->getData().size(), 7u);
    CPattern_Base* alternatives = one->getChildren().get(2)->getTarget();
    // Both alternatives carry the same name, so only their position tells them apart.
    EXPECT_EQ(childNames(alternatives), (std::vector<std::string>{"Group2", "Group2"}));
    auto* ref = dynamic_cast<CPattern_SubPattern*>(one->getChildren().get(3)->getTarget());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->patternNameToPick, CQelString(u"Room"));

    // Elements land where the file places them.
    clearBlock();
    // Drops the references only; the box is still registered with the class, so it can be added
    // again and painted alone.
    one->clearChildren();
    one->addChild(box);
    paint(one, CBox(0, 0, 0, 2, 2, 2));
    CIntBox bounds;
    // The box keeps its own size of 2 x 2 x 1 voxels, starting at x = 1, although the paint box is
    // 8 voxels a side.
    EXPECT_EQ(count(kPlanks, &bounds), 2 * 2 * 1);
    expectBox(bounds, CIntBox(1, 0, 0, 3, 2, 1));
}

TEST_F(SubModelTest, MissingOrRefusedFilesAndNodesBuildNothingAndSaySo)
{
    writeRuins();
    testsupport::LogCapture log;
    CPattern_Instanced* missing = instanced(u"patterns/none.xqel", u"Ruin1");
    EXPECT_TRUE(log.contains("CPattern_Instanced: patterns/none.xqel could not be loaded!"));
    CPattern_Instanced* noNode = instanced(u"patterns/ruins.xqel", u"Ruin9");
    EXPECT_TRUE(log.contains("CPattern_Instanced: The subnode 'Ruin9' in 'patterns/ruins.xqel' was not found"));
    EXPECT_EQ(missing->getChildren().getCount(), 0);
    EXPECT_EQ(noNode->getChildren().getCount(), 0);
    // Kept in a variable outside the loop, as the list of names holds only a pointer into it.
    const std::u16string disk = std::u16string(1, kDiskPathMark) + u"/etc/x";
    // A step to the parent folder, an absolute path and a marked disk path are all turned down
    // with the message of a file that cannot be loaded.
    for (const char16_t* name : {u"../x.xqel", u"/etc/x", disk.c_str()}) {
        // Cleared for each name, so the count of 1 belongs to this name alone.
        log.clear();
        CPattern_Instanced* refused = instanced(name, u"Ruin1");
        EXPECT_EQ(refused->getChildren().getCount(), 0);
        EXPECT_EQ(log.countContaining("could not be loaded!"), 1);
    }
}

TEST_F(PatternRunTest, AHugePlanPaintsOnlyTheMarkedBoxQuickly)
{
    // Room above the marked box, to show that nothing is painted past its top at y = 64.
    net->voxelWorld->m_array.setSize(80, 80, 80);
    auto* wall = make<CPattern_Box>();
    // 1000 units are 4000 voxels on each axis, 64 billion cells in all. Painting has to clip to
    // the marked box before it steps through cells to stay within the second.
    wall->minSize = CVector3(1000, 1000, 1000);
    wall->maxSize = CVector3(1000, 1000, 1000);
    CPattern_Root_Generator* root = rootOver(wall);
    markBox(CIVector3(-1, 0, -1), CIVector3(64, 64, 64));
    const auto start = std::chrono::steady_clock::now();
    root->createEntity(patternEntity());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(countType(CIntBox(0, 0, 0, 64, 64, 64), kStoneWall), 64 * 64 * 64);
    EXPECT_EQ(countType(CIntBox(0, 64, 0, 64, 80, 64), kStoneWall), 0);
}

TEST_F(PatternRunTest, AnEntitySavedAfterItsRunAndReadBackPaintsNothing)
{
    CPattern_Root_Generator* root = rootOver(make<CPattern_Box>());
    markBox(CIVector3(1, 0, 1), CIVector3(8, 6, 8));
    cls->compile();
    EntityInstance* first = makeInstance(cls);
    net->voxelWrites.clear();
    root->createEntity(first);
    ASSERT_EQ(net->voxelWrites.size(), 1u);
    // What the player built in the box since must stay when the game loads.
    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(first, doc);
    // Made without a class, which has to come from the node.
    EntityInstance* back = makeInstance(nullptr);
    entitytest::loadEntityNode(back, node);
    ASSERT_EQ(back->getEntityClass(), cls);
    net->voxelWrites.clear();
    // The mark of a finished run travels with the saved entity. This is a different object from
    // the one that painted, so a mark tied to the first object alone would let it write again.
    root->createEntity(back);
    EXPECT_TRUE(net->voxelWrites.empty());
    // A new entity of the class paints again.
    root->createEntity(makeInstance(cls));
    EXPECT_EQ(net->voxelWrites.size(), 1u);
}
