// The voxel tool's target boxes over a world in memory: stone below y 4,
// air above.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "support/VoxelToolWorld.h"
#include "voxeltool/PaintBox.h"
#include "voxeltool/ShapeGenerators.h"
#include "voxeltool/VoxelModul.h"
#include "voxeltool/VoxelModulEvents.h"

using namespace QelGame;

namespace {

struct VoxelTargetBoxTest : gametest::VoxelToolWorld {
    void SetUp() override
    {
        // The base fixture builds the world, so it has to run before the fill. The upper bound of
        // a box is exclusive: the topmost stone voxel has y 3.
        VoxelToolWorld::SetUp();
        fill(CIntBox(0, 0, 0, 32, 4, 32), kStone);
    }
    // The routine for a ray that hit the voxel's face with the normal.
    bool target(const CIVector3& voxel, const CVector3& normal, SVoxelTarget& out, bool messagesOn = true,
                const CVector3& direction = CVector3(0, 0, 0))
    {
        // The tool entity is made on first use and kept for later calls, so state held per entity
        // lasts through a test. A test may also set it beforehand.
        if (!entity)
            entity = looseTool();
        VoxelModul::Hit hit = hitOn(voxel, normal, direction);
        // Fresh parameters for each call: what a test reads afterwards comes from the last call
        // alone. Tests that need a generator in the parameters call getTargetBox directly, since
        // it would be lost here.
        params = SShapeToolParams();
        return tool->getTargetBox(entity, hit, out, messagesOn, tool->getPlaceObject() != nullptr, params);
    }
    CIntBox boxAt(const CIVector3& voxel, const CVector3& normal = CVector3(0, 1, 0))
    {
        SVoxelTarget out;
        // A refusal is recorded as a failure but does not stop the test; the caller then gets
        // whatever box was left in out.
        EXPECT_TRUE(target(voxel, normal, out));
        return out.box;
    }

    Entity* entity = nullptr;
    SShapeToolParams params;
};

TEST_F(VoxelTargetBoxTest, TheBrushMakesTheBoxItsNameSays)
{
    struct Case {
        int pen;
        CIVector3 voxel;
        CIntBox box;
    };
    // Each axis is rounded down to a multiple of its own length. Pen 2 has length 4, so voxel (-1,
    // 5, 9) gives minimum (-4, 4, 8) and maximum (0, 8, 12). Rounding goes toward minus infinity:
    // toward zero, x -1 would give 0 to 4 and the box would miss its target.
    const Case cases[] = {
        {0, CIVector3(-1, 5, 9), CIntBox(-1, 5, 9, 0, 6, 10)},
        {1, CIVector3(-1, 5, 9), CIntBox(-2, 4, 8, 0, 6, 10)},
        {2, CIVector3(-1, 5, 9), CIntBox(-4, 4, 8, 0, 8, 12)},
        // The flat boxes and bars: x by y by z as named, each axis on the
        // grid of its own length.
        {3, CIVector3(7, 5, 9), CIntBox(6, 4, 9, 8, 6, 10)},
        {4, CIVector3(7, 5, 9), CIntBox(6, 5, 8, 8, 6, 10)},
        {5, CIVector3(6, 5, 9), CIntBox(4, 4, 9, 8, 8, 10)},
        {6, CIVector3(6, 5, -3), CIntBox(4, 5, -4, 8, 6, 0)},
        {7, CIVector3(6, 5, 9), CIntBox(6, 4, 9, 7, 6, 10)},
        {8, CIVector3(6, 5, 9), CIntBox(6, 4, 9, 7, 8, 10)},
        // Outside the nine states: one voxel.
        {-1, CIVector3(6, 5, 9), CIntBox(6, 5, 9, 7, 6, 10)},
        {9, CIVector3(6, 5, 9), CIntBox(6, 5, 9, 7, 6, 10)},
    };
    std::vector<CQelString> names;
    VoxelModul::getBrushNames(names, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pen);
        // The pen state has to be set before the call, which reads it to choose the brush.
        pen.value = c.pen;
        const CIntBox box = boxAt(c.voxel);
        EXPECT_EQ(box, c.box);
        // Minimum inclusive, maximum exclusive.
        EXPECT_TRUE(box.m_min.x <= c.voxel.x && c.voxel.x < box.m_max.x && box.m_min.y <= c.voxel.y &&
                    c.voxel.y < box.m_max.y && box.m_min.z <= c.voxel.z && c.voxel.z < box.m_max.z)
            << "the box holds the target";
        // The states -1 and 9 have no name to compare with, though they do produce a box.
        if (c.pen >= 0 && c.pen < int(names.size())) {
            const std::string size = std::to_string(box.width()) + "x" + std::to_string(box.height()) + "x" +
                                     std::to_string(box.depth());
            EXPECT_EQ(size, toUtf8(names[size_t(c.pen)])) << "the HUD shows the brush by this name";
            EXPECT_EQ(toUtf8(VoxelModul::brushName(c.pen)), size);
        }
    }
    EXPECT_TRUE(VoxelModul::brushName(9).isEmpty());
    // Place single wins over the brush; place mode targets the voxel in
    // front of the face, even a face looking down.
    pen.value = 2;
    // Without this, pen 2 would answer a box of 4 x 4 x 4 for the same voxel.
    placeSingle.value = true;
    EXPECT_EQ(boxAt(CIVector3(6, 5, 9)), CIntBox(6, 5, 9, 7, 6, 10));
    placeMode.value = true;
    EXPECT_EQ(boxAt(CIVector3(6, 3, 9)), CIntBox(6, 4, 9, 7, 5, 10));
    // The normal is added to the hit voxel: y 3 becomes 4 for a face looking up and 2 for one
    // looking down. That target lies within the stone here and is still answered, so this step
    // does not ask for an empty cell.
    EXPECT_EQ(boxAt(CIVector3(6, 3, 9), CVector3(0, -1, 0)), CIntBox(6, 2, 9, 7, 3, 10));
    EXPECT_TRUE(messages().empty());
}

TEST_F(VoxelTargetBoxTest, TheHitNormalMustBeOfUnitLength)
{
    struct Case {
        float length;
        bool accepted;
    };
    // A deviation of 0.05 either way passes, while 1.1 and 0.85 are refused. The exact limits in
    // between are not fixed by this test.
    for (const Case c : {Case{1.05f, true}, Case{0.95f, true}, Case{1.1f, false}, Case{0.85f, false}}) {
        SCOPED_TRACE(c.length);
        // The player collects messages over all calls, so they are cleared to leave just those of
        // this case.
        player->messages.clear();
        SVoxelTarget out;
        EXPECT_EQ(target(CIVector3(4, 3, 4), CVector3(0, c.length, 0), out), c.accepted);
        EXPECT_EQ(messages(), c.accepted ? std::vector<std::string>{}
                                         : std::vector<std::string>{"Cannot determine surface direction"});
    }
    // Without messages the refusal is silent.
    player->messages.clear();
    SVoxelTarget out;
    EXPECT_FALSE(target(CIVector3(4, 3, 4), CVector3(0, 1.1f, 0), out, false));
    EXPECT_TRUE(messages().empty());
}

TEST_F(VoxelTargetBoxTest, TheHitVoxelIsReadAndItsLockRefuses)
{
    SVoxelTarget out;
    ASSERT_TRUE(target(CIVector3(4, 3, 4), CVector3(0, 1, 0), out));
    EXPECT_EQ(out.voxel.getType(), kStone);
    EXPECT_EQ(out.boxCopy, out.box);
    EXPECT_EQ(out.orientation, -1);

    // The predicate is true for exactly the one-voxel box of the target, so the refusal also shows
    // that the lock is asked with the finished box.
    net->locked = [](const CIntBox& b) { return b == CIntBox(4, 3, 4, 5, 4, 5); };
    EXPECT_FALSE(target(CIVector3(4, 3, 4), CVector3(0, 1, 0), out));
    EXPECT_EQ(messages(), std::vector<std::string>{"The engine has locked this area"});
}

TEST_F(VoxelTargetBoxTest, FacingAndDirectionGoIntoTheShapeParameters)
{
    struct Case {
        CVector3 direction;
        int facing;
    };
    // Facing counts -x, +z, +x, -z as 0 to 3. The direction of length 2 checks that the stored one
    // is brought to unit length, and straight down has no horizontal part, so it needs a fixed
    // answer.
    const Case cases[] = {
        {CVector3(-1, 0, 0), 0}, {CVector3(0, 0, 1), 1}, {CVector3(1, 0, 0), 2},
        {CVector3(0, 0, -2), 3}, {CVector3(0, -1, 0), 2}, // straight down: as toward +x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        SVoxelTarget out;
        ASSERT_TRUE(target(CIVector3(4, 3, 4), CVector3(0, 1, 0), out, true, c.direction));
        EXPECT_EQ(params.facing, c.facing);
        EXPECT_NEAR(params.direction.length(), 1.0f, 1e-6f);
    }
}

// A block generator whose box is 2 x 1 x 3 on a grid of 2, 1, 3.
class FlatGenerator : public CBlockShapeGenerator {
public:
    CIntBox getBox(int, int) override { return CIntBox(0, 0, 0, 2, 1, 3); }
    CIVector3 getGridStep(int, int) override { return CIVector3(2, 1, 3); }
    // Notes the box without changing it, so the test can see how often and with what the tool
    // calls this.
    void adjustBox(Entity*, CIntBox& box) override { adjusted.push_back(box); }
    std::vector<CIntBox> adjusted;
};

TEST_F(VoxelTargetBoxTest, ABlockGeneratorSnapsItsBoxToItsGrid)
{
    qel_refptr<FlatGenerator> generator(new FlatGenerator());
    entity = looseTool();
    VoxelModul::Hit hit = hitOn(CIVector3(-3, 5, -1), CVector3(0, 1, 0));
    SShapeToolParams p;
    // The parameters take a plain pointer; the reference above keeps the generator alive during
    // the call.
    p.generator = generator.get();
    SVoxelTarget out;
    ASSERT_TRUE(tool->getTargetBox(entity, hit, out, true, false, p));
    // Steps of 2, 1 and 3 round (-3, 5, -1) down to (-4, 5, -3). Adding the generator's size of 2
    // x 1 x 3 gives the maximum (-2, 6, 0).
    EXPECT_EQ(out.box, CIntBox(-4, 5, -3, -2, 6, 0));
    EXPECT_EQ(p.gridStep, CIVector3(2, 1, 3));
    // Called exactly once, after the snapping, with the box that is answered.
    EXPECT_EQ(generator->adjusted, std::vector<CIntBox>{out.box});
}

class TwoLine : public CTwoLineGenerator {
public:
    int getKind() override { return 0; }
};

TEST_F(VoxelTargetBoxTest, LineGeneratorsWithoutClicksTakeTheTargetVoxel)
{
    qel_refptr<TwoLine> twoLine(new TwoLine());
    entity = looseTool();
    // A brush of 4 x 4 x 4 is selected on purpose: the single voxel expected below shows that the
    // line generator does not take the brush's box.
    pen.value = 2;
    for (CShapeGenerator* g : {static_cast<CShapeGenerator*>(twoLine.get())}) {
        VoxelModul::Hit hit = hitOn(CIVector3(5, 5, 5), CVector3(0, 1, 0));
        SShapeToolParams p;
        p.generator = g;
        SVoxelTarget out;
        ASSERT_TRUE(tool->getTargetBox(entity, hit, out, true, false, p));
        EXPECT_EQ(out.box, CIntBox(5, 5, 5, 6, 6, 6));
        // With a click, the box runs from the click to the snapped target.
        tool->getPaintBox(entity)->addClickPoint(CIVector3(1, 2, 3));
        ASSERT_TRUE(tool->getTargetBox(entity, hit, out, true, false, p));
        EXPECT_EQ(out.box, CIntBox(1, 2, 3, 5, 5, 5));
    }
}

TEST_F(VoxelTargetBoxTest, AnEntityHitWithoutVoxelIsOnlyAnObjectToCollect)
{
    VoxelMeshModul* chest = meshClass(u"Chest", {CIntBox(0, 0, 0, 2, 1, 1)});
    chest->setExpandBox(0.05f);
    EntityInstance* object = objectOf(chest);
    chest->setEntityPlacement(object, CIVector3(6, 4, 6), 0);

    entity = looseTool();
    VoxelModul::Hit hit = hitOn(CIVector3(0, 0, 0), CVector3(0, 1, 0));
    // Together with hitEntity this describes a ray that struck an entity and no voxel; the voxel
    // (0, 0, 0) above is only a filler.
    hit.voxelOrientation = -1;
    hit.hitEntity = object;
    SVoxelTarget out;
    ASSERT_TRUE(tool->getTargetBox(entity, hit, out, true, false, params));
    // The class's box of 2 x 1 x 1 moved to the placement (6, 4, 6).
    EXPECT_EQ(out.box, CIntBox(6, 4, 6, 8, 5, 7));
    // The hit is an in-out argument: its voxel is replaced by the object's position. The calls
    // below go on with this changed hit.
    EXPECT_EQ(hit.voxel, CIVector3(6, 4, 6));
    // The margin comes from the class's expand box value and is kept apart from the whole-voxel
    // box.
    EXPECT_FLOAT_EQ(out.margin, 0.05f);

    // Place mode, or an entity without voxel mesh, is refused.
    placeMode.value = true;
    EXPECT_FALSE(tool->getTargetBox(entity, hit, out, true, false, params));
    placeMode.value = false;
    hit.hitEntity = looseTool();
    EXPECT_FALSE(tool->getTargetBox(entity, hit, out, true, false, params));
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(messages(), (std::vector<std::string>{"Cannot build on an object", "Cannot build on an object"}));
}

TEST_F(VoxelTargetBoxTest, AnObjectVoxelTargetsTheWholePlacedObject)
{
    VoxelMeshModul* chest = meshClass(u"Chest", {CIntBox(0, 0, 0, 2, 2, 1)});
    EntityInstance* object = objectOf(chest);
    chest->placeEntity(object, CIVector3(6, 4, 6), 0);
    // Placing the object must have filled its cells with placeholders; without that the hit below
    // would meet plain air and test something else.
    ASSERT_EQ(cell(7, 5, 6).getType(), kPlaceholder);

    SVoxelTarget out;
    ASSERT_TRUE(target(CIVector3(7, 5, 6), CVector3(1, 0, 0), out));
    // The hit cell is the object's far upper one, yet the box starts at the placement (6, 4, 6)
    // and spans the full 2 x 2 x 1.
    EXPECT_EQ(out.box, CIntBox(6, 4, 6, 8, 6, 7));

    // A placeholder voxel without a filed object.
    cell(20, 4, 20).setType(kPlaceholder);
    // The cell was marked by hand, so no object can be found for it; the call must refuse with a
    // message and not answer a one-voxel box.
    EXPECT_FALSE(target(CIVector3(20, 4, 20), CVector3(0, 1, 0), out));
    EXPECT_EQ(messages(), std::vector<std::string>{"The object is not completely loaded"});
}

TEST_F(VoxelTargetBoxTest, TheBrushNamesAreListedInPenStateOrder)
{
    std::vector<CQelString> names;
    VoxelModul::getBrushNames(names, false);
    // The names are appended, not replaced: nine from each call make 18, and index 9 is the first
    // of the second list. With true that first name is blank, while the first call lists it as
    // 1x1x1.
    VoxelModul::getBrushNames(names, true);
    ASSERT_EQ(names.size(), 18u);
    EXPECT_EQ(toUtf8(names[0]), "1x1x1");
    EXPECT_EQ(toUtf8(names[3]), "2x2x1");
    EXPECT_EQ(toUtf8(names[8]), "1x4x1");
    EXPECT_TRUE(names[9].isEmpty());
}

// Uses no fixture, since the registration can be checked without a voxel world.
TEST(VoxelModulEvents, TheDisablePaintBoxEventIsRegistered)
{
    gametest::expectRegisteredEvent(542, "Event_VoxelModul_disablePaintBox");
}

} // namespace
