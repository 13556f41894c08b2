// The voxel generate target: wood tubes between consecutive pieces in the
// wood pass only (against tubes painted directly), leaf voxels in the leaf
// pass only with their shape fields (clamped first target, wrapping second),
// the later of two pieces in one voxel, leaves without shape, and the
// emissions that paint nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "containers/Array3DYContainer.h"
#include "core/NoiseSeedScope.h"
#include "support/PlantFixtures.h"
#include "voxel/generate/PostElements.h"
#include "voxel/generate/plants/VoxelGenerateTarget.h"

namespace {

using scenetest::constant;
using scenetest::ramp;
using scenetest::solidCells;
using scenetest::straightExtrusion;
using scenetest::voxelBox;

const SGeneratorWorld kWorld; // 4 voxels per metre, 0.25 m voxels

class VoxelTarget : public ::testing::Test {
protected:
    // Both passes of the plant at (4, 2, 4) m into a fresh box each; the
    // solid cells of each.
    void passes(CALElement* root, int& woodCells, int& leafCells)
    {
        plant->setElement(root);
        for (bool leafPass : {false, true}) {
            auto box = voxelBox(CIVector3(0, 0, 0), CIVector3(32, 48, 32));
            qel_refptr<CVoxelGenerateTarget> target(new CVoxelGenerateTarget(kWorld, box.get()));
            target->setLeafPass(leafPass);
            target->setLeafVariant(7);
            random.counter = 0;
            plant->generate(random, CVector3(4, 2, 4), CVector3(0, 0, 0), target.get());
            (leafPass ? leafCells : woodCells) = solidCells(*box);
            (leafPass ? leaves : wood) = box;
        }
    }

    testsupport::NoiseSeedScope seed{5};
    TPlantRandom random;
    qel_refptr<CALPlant> plant{new CALPlant()};
    qel_refptr<Array3DYContainer<TOstrelData>> wood, leaves;
};

TEST_F(VoxelTarget, WoodPaintsTubesBetweenConsecutivePieces)
{
    int woodCells = 0, leafCells = 0;
    passes(straightExtrusion(5, u"LSystem: Linked Circle"), woodCells, leafCells);
    EXPECT_EQ(leafCells, 0);
    // Four sections of radius 0.25 m (StdSize times size 1) one metre each.
    auto reference = voxelBox(CIVector3(0, 0, 0), CIVector3(32, 48, 32));
    TOstrelData cell;
    cell.setType(6);
    for (int i = 0; i < 4; ++i)
        paintTube(kWorld, reference.get(), CVector3(4, 2.0f + i, 4), CVector3(4, 3.0f + i, 4), 0.25f, 0.25f, cell);
    ASSERT_GT(solidCells(*reference), 0);
    EXPECT_EQ(woodCells, solidCells(*reference));
    const size_t n = reference->m_array.getCellCount();
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(wood->m_array.getData()[i], reference->m_array.getData()[i]) << i;

    // The closed chain paints the same; a chain of one piece nothing.
    int closedCells = 0;
    passes(straightExtrusion(5, u"LSystem: Linked Circle Closed"), closedCells, leafCells);
    EXPECT_EQ(closedCells, woodCells);
    passes(straightExtrusion(1, u"LSystem: Linked Circle"), woodCells, leafCells);
    EXPECT_EQ(woodCells + leafCells, 0);
    passes(straightExtrusion(5, u"LSystem: Linked circle"), woodCells, leafCells);
    EXPECT_EQ(woodCells + leafCells, 0);
}

TEST_F(VoxelTarget, LeavesAreOneVoxelPerPieceWithTheirShape)
{
    int woodCells = 0, leafCells = 0;
    CALExtrusion* e = straightExtrusion(3, u"Base: Leafs");
    e->setResX(20);
    passes(e, woodCells, leafCells);
    EXPECT_EQ(woodCells, 0);
    ASSERT_EQ(leafCells, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TOstrelData& c = leaves->getData(CIVector3(16, 8 + 4 * i, 16));
        EXPECT_EQ(c.getType(), 43u);
        // radius 0.25: 4 x 0.25 = 1; 2 x 0.25 x bottom radius 1 = 0.5 -> 0.
        EXPECT_EQ(c.getTargetPosition(), CIVector3(1, 0, 0));
        EXPECT_EQ(c.getTargetPosition2(), CIVector3(-12, 1, 7)); // resX 20 stored as 4
        EXPECT_EQ(c.getData1() & ~0xFFFFu, 0u);
        EXPECT_EQ(c.getData3(), 0u);
    }
}

TEST_F(VoxelTarget, TheLaterPieceInAVoxelWinsAndShapesClamp)
{
    // Three pieces at one place whose sizes grow: radius = 0.25 s^2.
    struct Case {
        float lastSize;
        float bottomRadius;
        CIVector3 target;
    } cases[] = {
        {3.0f, 1.0f, CIVector3(9, 0, 1)},               // 4 x 2.25; 2 x 0.75
        {std::sqrt(40.0f), 1.0f, CIVector3(15, 0, 3)},  // radius 10: 40 held at 15
        {1.0f, -100.0f, CIVector3(1, 0, -16)},           // 2 x 0.25 x -100 held at -16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastSize);
        CALExtrusion* e = straightExtrusion(3, u"Base: Leafs");
        e->setTranslation(constant(CVector3(0, 0, 0)));
        e->setSize(new CVectorDefinition());
        e->getSize()->setX(ramp(1.0f, c.lastSize));
        e->setBottomRadius(c.bottomRadius);
        int woodCells = 0, leafCells = 0;
        passes(e, woodCells, leafCells);
        ASSERT_EQ(leafCells, 1);
        EXPECT_EQ(leaves->getData(CIVector3(16, 8, 16)).getTargetPosition(), c.target);
    }
}

TEST_F(VoxelTarget, LeavesWithoutShapeAndEmissionsThatPaintNothing)
{
    auto box = voxelBox(CIVector3(0, 0, 0), CIVector3(32, 48, 32));
    qel_refptr<CVoxelGenerateTarget> target(new CVoxelGenerateTarget(kWorld, box.get()));
    target->setLeafPass(true);
    target->setLeafShape(false);
    target->setLeafType(0x10023);
    target->setWoodType(0x10006);
    plant->setElement(straightExtrusion(2, u"Base: Leafs"));
    plant->generate(random, CVector3(4, 2, 4), CVector3(0, 0, 0), target.get());
    EXPECT_EQ(box->getData(CIVector3(16, 8, 16)), TOstrelData(0x23, 0, 0)); // low 16 bits, nothing else
    EXPECT_EQ(solidCells(*box), 2);

    // An empty list, no brush, an unknown shape.
    auto untouched = voxelBox(CIVector3(0, 0, 0), CIVector3(8, 8, 8));
    qel_refptr<CVoxelGenerateTarget> other(new CVoxelGenerateTarget(kWorld, untouched.get()));
    CReferenceList<CALElementInfo> none;
    qel_refptr<CBrushInfo> brush(new CBrushInfo());
    const CQelString leafName(u"Base: Leafs");
    brush->shapeName = &leafName;
    other->setLeafPass(true);
    other->emit(none, CVector3(), CVector3(), CVector3(1, 1, 1), brush.get(), CQelString());
    CReferenceList<CALElementInfo> one;
    one.pushBack(new CALElementInfo());
    other->emit(one, CVector3(), CVector3(), CVector3(1, 1, 1), nullptr, CQelString());
    const CQelString unknown(u"Base: Leaf");
    brush->shapeName = &unknown;
    other->emit(one, CVector3(), CVector3(), CVector3(1, 1, 1), brush.get(), CQelString());
    EXPECT_EQ(solidCells(*untouched), 0);
    brush->shapeName = &leafName;
    other->emit(one, CVector3(), CVector3(), CVector3(1, 1, 1), brush.get(), CQelString());
    EXPECT_EQ(solidCells(*untouched), 1); // the info at the origin
}

} // namespace
