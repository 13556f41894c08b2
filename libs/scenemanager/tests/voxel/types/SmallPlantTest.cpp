// Small plants: the checked child lists, the draw sequence and its
// repeatability, the level-of-detail limits, the grow factor, colours, every
// shape's geometry, the leaf card, the caps and guards against trees and
// values that content never makes, and a field of plants and leaves painted
// in two cell orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/LogCapture.h"
#include "core/NoiseSeedScope.h"
#include "core/RefPtr.h"
#include "math/Matrix.h"
#include "math/Noise.h"
#include "support/FoliagePaintFixture.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/types/LeafNodeInfo.h"
#include "voxel/types/FoliagePaint.h"
#include "voxel/types/SmallPlant.h"
#include "voxel/world/OstrelController.h"

namespace {

using Polygons = std::vector<COstrelPaintPolygon>;

// Builds trees of plant items, paints single cells through the fixture and checks the recorded
// polygons: their number, positions, colours and texture coordinates. Items draw their random
// values from position noise through a counter in the paint context, so the tests also pin how
// many values each shape takes and in which order. Vertices are relative to their cell, in 1/1024
// of a voxel, and item sizes are in metres at four voxels each. The last test replaces the
// recording painter with the real one and compares the pools that two cell orders fill.
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kPlantType = 90;

// Vertices hold whole numbers in 1/1024 of a voxel, so 512 is half a voxel from the cell's corner.
// The cell's own position is not part of the result.
CVector3 voxels(const COstrelPaintVertex& v)
{
    return CVector3(float(v.x) / 1024.0f, float(v.y) / 1024.0f, float(v.z) / 1024.0f);
}

// The plain mean of the corners in use; the polygon must have at least one, since the sum is
// divided by the count.
CVector3 centroid(const COstrelPaintPolygon& p)
{
    CVector3 c(0, 0, 0);
    for (int i = 0; i < p.count; ++i)
        c = c + voxels(p.vertex[i]);
    return c * (1.0f / float(p.count));
}

// Compares order and raw bytes, so a vertex slot that a triangle does not use counts too. Painting
// therefore has to leave even the unused parts of a polygon repeatable.
bool samePolygons(const Polygons& a, const Polygons& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(COstrelPaintPolygon)) != 0)
            return false;
    return true;
}

// The largest distance of a vertex from the point, in voxels.
float reach(const Polygons& polygons, const CVector3& from)
{
    // Stays 0 for an empty list, so a plant that failed to paint shows up as a reach of 0 and
    // misses any expected size.
    float r = 0;
    for (const auto& p : polygons)
        for (int i = 0; i < p.count; ++i)
            r = std::max(r, (voxels(p.vertex[i]) - from).length());
    return r;
}

// Several callers pass item<T>().get() straight into a list. The temporary reference ends with
// that statement, and the reference held by the list keeps the item alive.
template <class T>
qel_refptr<T> item()
{
    return qel_refptr<T>(new T());
}

class SmallPlants : public scenetest::FoliagePaintFixture {
protected:
    void SetUp() override
    {
        FoliagePaintFixture::SetUp();
        plant = new CSmallPlantInfo(controller.get());
    }
    void TearDown() override
    {
        // The plant was created on the fixture's controller, so it is released before the fixture
        // is torn down.
        plant = nullptr;
        FoliagePaintFixture::TearDown();
    }
    // The counter is where the draws start, so another value gives the same cell another plant.
    // The grow level is stored in the cell, not in the plant.
    Polygons paint(const CIVector3& at = CIVector3(3, 40, 7), int lod = 0, int counter = 0, uint32_t grow = 0)
    {
        return paintCell(*plant, at, cellOfType(kPlantType, 0, grow), lod, counter);
    }
    // A grass tuft: a rotation of three bent flat stems with a leaf cloud
    // each, a fern, and random placement, rotation, scale and colour.
    void buildTuft()
    {
        auto rotation = item<CSmallPlantRotation>();
        rotation->setAmount(3);
        rotation->setVariance(30);
        auto stem = item<CSmallPlantStem>();
        stem->setRotationPerMeter(CVector3(20, 0, 0));
        stem->setRotationPerMeterVariance(CVector3(10, 10, 10));
        stem->setRandomSizeVariance(0.5f);
        stem->setRandomPosition(CVector3(0.1f, 0, 0.1f));
        auto cloud = item<CSmallPlantLeafCloud>();
        cloud->setAmount(2);
        cloud->setRandomBaseColor(CVector4(0.2f, 0.2f, 0, 0));
        cloud->setPosition(CVector3(0, 0.4f, 0));
        stem->addChildren(cloud.get());
        rotation->addChildren(stem.get());
        rotation->setRandomRotation(CVector3(10, 0, 10));
        rotation->setRandomScal(CVector3(0.2f, 0.2f, 0.2f));
        auto fern = item<CSmallPlantFern>();
        fern->setHeight(0.1f);
        fern->setHeightVariance(0.05f);
        // Values are drawn in the order of the tree, so swapping the rotation and the fern would
        // give each of them other numbers.
        plant->addChildren(rotation.get());
        plant->addChildren(fern.get());
    }

    qel_refptr<CSmallPlantInfo> plant;
};

} // namespace

TEST_F(SmallPlants, ChildListsCheckIndicesAndRefuseAnItemThatWouldContainItself)
{
    auto a = item<CSmallPlantRotation>();
    auto b = item<CSmallPlantStem>();
    auto c = item<CSmallPlantFern>();
    EXPECT_EQ(a->indexOfChildren(b.get()), -1);
    // Clearing a list that was never filled must not allocate, which the capacity of 0 shows.
    a->clearChildren();
    EXPECT_EQ(a->getChildrenCount(), 0);
    EXPECT_EQ(a->getChildrenList().getCapacity(), 0);

    EXPECT_EQ(a->addChildren(b.get()), b.get());
    EXPECT_TRUE(a->insertChildren(0, c.get()));
    EXPECT_TRUE(a->insertChildren(2, nullptr)); // null elements are kept (and skipped by painting)
    EXPECT_EQ(a->getChildrenCount(), 3);
    EXPECT_EQ(a->getChildren(0), c.get());
    EXPECT_EQ(a->indexOfChildren(b.get()), 1);

    // Out of range: refused, never undefined.
    EXPECT_EQ(a->getChildren(3), nullptr);
    EXPECT_EQ(a->getChildren(-1), nullptr);
    // An index equal to the count appends, as 2 did above; the list now holds c, b and null, so 5
    // lies past that and is refused.
    EXPECT_FALSE(a->insertChildren(5, b.get()));
    EXPECT_FALSE(a->deleteChildren(3));
    EXPECT_FALSE(a->removeChildren(item<CSmallPlantMesh>().get()));
    EXPECT_EQ(a->getChildrenCount(), 3);

    // A tree that would contain itself, directly or through a child.
    EXPECT_EQ(a->addChildren(a.get()), nullptr);
    // a already holds b, so this would close the loop a, b, a. Sharing is another matter: c may go
    // into b while it is also in a, but a may not go into c.
    EXPECT_EQ(b->addChildren(a.get()), nullptr);
    b->addChildren(c.get());
    EXPECT_FALSE(c->insertChildren(0, a.get()));
    EXPECT_EQ(c->getChildrenCount(), 0);

    EXPECT_TRUE(a->removeChildren(b.get()));
    // With b removed, index 0 is c, so the one entry left is the null element.
    EXPECT_TRUE(a->deleteChildren(0));
    EXPECT_EQ(a->getChildrenCount(), 1);
    EXPECT_EQ(b->getRefCount(), 1); // released by the list

    auto mesh = item<CSmallPlantMesh>();
    auto one = item<CSmallPlantOneMesh>();
    mesh->addChildMesh(one.get());
    // With one element, index 1 is the first one past the end; the lists of meshes and of the
    // plant itself follow the same rule as the item lists.
    EXPECT_EQ(mesh->getChildMesh(1), nullptr);
    EXPECT_FALSE(mesh->deleteChildMesh(1));
    EXPECT_EQ(mesh->indexOfChildMesh(one.get()), 0);

    plant->addChildren(a.get());
    EXPECT_FALSE(plant->insertChildren(-1, b.get()));
    EXPECT_EQ(plant->getChildren(1), nullptr);
}

TEST_F(SmallPlants, TheSameCellRepeatsItsPlantAndOtherCellsCountersAndSeedsChangeIt)
{
    // The noise seed is shared state and the expected differences depend on it, so the test fixes
    // it before the first paint.
    testsupport::NoiseSeedScope seed(4711);
    buildTuft();
    const Polygons first = paint();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(samePolygons(first, paint()));
    EXPECT_FALSE(samePolygons(first, paint(CIVector3(4, 40, 7))));
    EXPECT_FALSE(samePolygons(first, paint(CIVector3(3, 40, 7), 0, 5)));
    setNoiseSeed(99);
    EXPECT_FALSE(samePolygons(first, paint()));

    // Without random fields or rotation every cell paints the same plant
    // relative to itself.
    auto stem = item<CSmallPlantStem>();
    plant->clearChildren();
    plant->addChildren(stem.get());
    plant->setRandomRotation(false);
    // Equal bytes for two distant cells also show that no cell position gets into the vertices.
    EXPECT_TRUE(samePolygons(paint(CIVector3(0, 0, 0)), paint(CIVector3(70, 3, -9))));
}

TEST_F(SmallPlants, DrawsFollowTheFixedOrderOfEveryShape)
{
    // Rotation of two: 9 + 2 x (1 + 9 + fern 1); stem: 9 + 4 + cloud (9 + 3);
    // mesh: 9 + 1; rectangle: 9.
    auto rotation = item<CSmallPlantRotation>();
    // The items here have default settings and still take their draws. Setting a variance on one
    // item therefore does not shift the values of the items painted after it.
    rotation->setAmount(2);
    rotation->addChildren(item<CSmallPlantFern>().get());
    auto stem = item<CSmallPlantStem>();
    stem->addChildren(item<CSmallPlantLeafCloud>().get());
    auto mesh = item<CSmallPlantMesh>();
    mesh->addChildMesh(item<CSmallPlantOneMesh>().get());
    plant->addChildren(rotation.get());
    plant->addChildren(stem.get());
    plant->addChildren(mesh.get());
    plant->addChildren(item<CSmallPlantRectangle>().get());
    paint(CIVector3(1, 2, 3), 0, 7);
    // The starting counter 7 is included: 31 for the rotation, 25 for the stem, 10 for the mesh
    // and 9 for the rectangle end at 82.
    EXPECT_EQ(lastDrawCounter, 7 + 31 + 25 + 10 + 9);
    // A rotation of one draws nothing for its angle.
    rotation->setAmount(1);
    paint();
    // This paint starts at 0. The rotation takes its own 9 draws and then 9 + 1 for its only
    // child, 19 in all.
    EXPECT_EQ(lastDrawCounter, 19 + 25 + 10 + 9);
}

TEST_F(SmallPlants, LevelsOfDetailStopAtTheBlockTypesLimitAndAtMaxLod)
{
    plant->addChildren(item<CSmallPlantStem>().get());
    EXPECT_FALSE(paint(CIVector3(3, 40, 7), 4).empty());
    plant->setMaxLod(99);
    // Both limits name the first level that is not painted, and the lower one wins. Here level 5
    // meets the block type's 5 although the plant allows 99; below, a plant limit of 0 stops even
    // level 0.
    EXPECT_TRUE(paint(CIVector3(3, 40, 7), 5).empty()); // the block type's maxPaintLod 5
    plant->setMaxLod(0);
    EXPECT_TRUE(paint(CIVector3(3, 40, 7), 0).empty());
    controller->getBlockInfo(int32_t(kPlantType))->maxPaintLod = 8;
    // With the limits at 8 and 20, level 6 is painted, which shows that the block type's 5 was
    // what stopped the plant before.
    plant->setMaxLod(20);
    EXPECT_FALSE(paint(CIVector3(3, 40, 7), 6).empty());
}

TEST_F(SmallPlants, TheGrowFactorScalesTheWholePlantFromTenPercent)
{
    auto stem = item<CSmallPlantStem>();
    stem->setHeight(1.0f);
    plant->addChildren(stem.get());
    plant->setRandomRotation(false);
    plant->setScalWithGrowLevel(true);
    const CVector3 base = plant->getOrigin();
    const float full = reach(paint(CIVector3(3, 40, 7), 0, 0, 15), base);
    // One metre is 4 voxels of height and the stem reaches half a voxel to the side, so the
    // farthest corner is about 4.03 voxels from the origin.
    EXPECT_NEAR(full, std::sqrt(4.0f * 4.0f + 0.5f * 0.5f), 0.01f);
    // Level 0 still paints a plant, at a tenth of the size: about 0.4 voxels instead of 4.03.
    EXPECT_NEAR(reach(paint(CIVector3(3, 40, 7), 0, 0, 0), base), 0.1f * full, 0.01f);
    EXPECT_FALSE(plant->setMaxGrowLevel(0));
    EXPECT_EQ(plant->getMaxGrowLevel(), 15);
    EXPECT_TRUE(plant->setMaxGrowLevel(10));
    // The factor is measured against the plant's own limit: after lowering it from 15 to 10, level
    // 10 is already full size.
    EXPECT_NEAR(reach(paint(CIVector3(3, 40, 7), 0, 0, 10), base), full, 0.01f);
}

TEST_F(SmallPlants, ColoursTakeRedGreenAndAlphaFromTheItemAndBlueFromTheShade)
{
    auto cloud = item<CSmallPlantLeafCloud>();
    cloud->setBaseColor(CVector4(0.5f, 0.5f, 0.5f, 1.0f));
    TOstrelData cell = cellOfType(kPlantType);
    TOstrelPaintContext context = contextFor(CIVector3(1, 1, 1), cell);
    // Channels are cut to whole numbers, so 0.5 x 255 = 127.5 gives 127. The third byte comes out
    // as 255 despite the blue of 0.5, because it is reserved for the shade that painting writes
    // later.
    const uint32_t c = cloud->calcColor(context);
    EXPECT_EQ(c & 0xFF, 127u);
    EXPECT_EQ((c >> 8) & 0xFF, 127u);
    EXPECT_EQ((c >> 16) & 0xFF, 255u);
    EXPECT_EQ(c >> 24, 255u);
    EXPECT_EQ(context.drawCounter, 3);

    // A painted card keeps red, green and alpha; the shade fills blue (1
    // without advanced materials).
    cloud->setAmount(1);
    plant->addChildren(cloud.get());
    const Polygons cards = paint();
    ASSERT_EQ(cards.size(), 3u);
    for (const auto& p : cards)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p.vertex[i].colour, 0xFFFF7F7Fu);
}

TEST_F(SmallPlants, AdvancedMaterialsShadeFromParamBAtTheBaseToParamAAway)
{
    qel_refptr<COstrelController> deferred = makeDeferredController();
    qel_refptr<CSmallPlantInfo> shaded(new CSmallPlantInfo(deferred.get()));
    auto stem = item<CSmallPlantStem>();
    // One division gives a single segment of two crossed quads, with vertex 0 at the base and
    // vertex 1 at the top. The two ends of the shading can then be read from one polygon.
    stem->setDivision(1);
    stem->setHeight(1.0f);
    shaded->addChildren(stem.get());
    shaded->setRandomRotation(false);
    shaded->setParamA(0.5f);
    shaded->setParamB(0.2f);
    const Polygons p = paintCell(*shaded, CIVector3(0, 0, 0), cellOfType(kPlantType));
    ASSERT_EQ(p.size(), 2u);
    // The expected byte goes through the same float steps and the same cut to int as a shade
    // would, so rounding cannot make the two differ by one.
    EXPECT_EQ((p[0].vertex[0].colour >> 16) & 0xFF, uint32_t(int((1.0f - 0.2f) * 255.0f))); // base
    EXPECT_EQ((p[0].vertex[1].colour >> 16) & 0xFF, uint32_t(int((1.0f - 0.5f) * 255.0f))); // 4 voxels up
    // Without advanced materials every shade is 1.
    plant->addChildren(stem.get());
    plant->setParamA(0.5f);
    plant->setRandomRotation(false);
    EXPECT_EQ(paint(CIVector3(0, 0, 0))[0].vertex[1].colour, 0xFFFFFFFFu);
    // The plant goes before the controller it was created on.
    shaded = nullptr;
    deferred = nullptr;
}

TEST_F(SmallPlants, ARotationRepeatsItsChildrenAroundTheVerticalWithItsVariance)
{
    auto rotation = item<CSmallPlantRotation>();
    rotation->setAmount(3);
    rotation->setVariance(20);
    auto marker = item<CSmallPlantRectangle>();
    marker->setPosition(CVector3(0.25f, 0, 0)); // one voxel out
    rotation->addChildren(marker.get());
    plant->addChildren(rotation.get());
    plant->setRandomRotation(false);
    const CIVector3 at(5, 6, 7);
    const Polygons polygons = paint(at);
    ASSERT_EQ(polygons.size(), 12u);
    for (int i = 0; i < 3; ++i) {
        // The rotation's own 9 draws come first, then per copy its angle and
        // the child's 9.
        const float d = noise3D(CIVector3(at.x, at.y + 10 + 10 * i, at.z));
        // The variance of 20 is centred on the even spacing of 120 degrees: in copy 1, d = 0.25
        // asks for 120 + 5 = 125 degrees, and d = 0.5 for exactly 120.
        const float want = float(i) * 120.0f + (0.5f - d) * 20.0f;
        const CVector3 p = voxels(polygons[size_t(4 * i)].vertex[0]) - plant->getOrigin();
        // A positive turn about the vertical takes +x towards -z, hence the minus sign. atan2
        // returns -180 to 180 while the third copy asks for about 240, so the comparison is made
        // modulo 360.
        const float got = std::atan2(-p.z, p.x) * 180.0f / kPi;
        EXPECT_NEAR(std::remainder(got - want, 360.0f), 0.0f, 0.1f) << i;
        EXPECT_NEAR(p.length(), 1.0f, 0.002f);
    }
}

TEST_F(SmallPlants, StemsPaintCrossedQuadsOrTubesByLevelAndCarryTheirChildren)
{
    auto stem = item<CSmallPlantStem>();
    stem->setDivision(4);
    plant->addChildren(stem.get());
    EXPECT_EQ(paint().size(), 8u); // two quads per segment
    stem->setStemType(1);
    // Caps 2 (n - 2) triangles, then n sides per segment.
    Polygons tube = paint(CIVector3(3, 40, 7), 0);
    // At level 0 the tube has n = 5 sides: 2 x 3 cap triangles and 5 x 4 side quads. The caps are
    // painted first, so index 6 is the first side. At level 1, n falls to 3, giving 2 and 12.
    ASSERT_EQ(tube.size(), 6u + 20u);
    EXPECT_EQ(tube[0].count, 3);
    EXPECT_EQ(tube[6].count, 4);
    EXPECT_EQ(paint(CIVector3(3, 40, 7), 1).size(), 2u + 12u);

    // Type 2 narrows to a point: every top cap vertex is on the axis.
    stem->setStemType(2);
    plant->setRandomRotation(false);
    tube = paint();
    const COstrelPaintPolygon& top = tube[1];
    EXPECT_EQ(top.vertex[0].x, top.vertex[1].x);
    EXPECT_EQ(top.vertex[1].z, top.vertex[2].z);
    // The default stem is two voxels high, so its tip lies at 2048.
    EXPECT_EQ(top.vertex[0].y, 2048);

    // Type 6 paints only its children; a child sits at its own height on
    // the stem.
    stem->setStemType(6);
    auto child = item<CSmallPlantRectangle>();
    child->setPosition(CVector3(0, 0.25f, 0));
    stem->addChildren(child.get());
    const Polygons onlyChild = paint();
    ASSERT_EQ(onlyChild.size(), 4u);
    // The child's 0.25 m equal one voxel, or 1024, measured from the foot of the stem. A stem that
    // paints nothing itself still places its children.
    EXPECT_EQ(onlyChild[0].vertex[0].y, 1024);
    // Division 0: no sides, round caps stay.
    stem->setStemType(1);
    stem->setDivision(0);
    // The child added above still hangs on the stem: its 4 triangles follow the 6 of the caps, and
    // no side quad is painted.
    EXPECT_EQ(paint().size(), 6u + 4u);
}

TEST_F(SmallPlants, TheTextureOrientationMapsAlongAndAcross)
{
    auto stem = item<CSmallPlantStem>();
    stem->setDivision(1);
    plant->addChildren(stem.get());
    struct Row {
        int orientation;
        float u1, v1; // vertex 1 is (along 1, across 0)
    };
    // Orientation 0 uses (along, across) as (u, v) and 1 swaps them. Orientations 2 and 3 both put
    // vertex 1 at (0, 0), so this table cannot tell them apart; the checks after the loop add
    // vertex 2 for orientation 3, the last value the loop sets.
    for (const Row& row : {Row{0, 1, 0}, Row{1, 0, 1}, Row{2, 0, 0}, Row{3, 0, 0}}) {
        stem->setTextureOrientation(row.orientation);
        const Polygons p = paint();
        EXPECT_EQ(p[0].vertex[1].u, row.u1) << row.orientation;
        EXPECT_EQ(p[0].vertex[1].v, row.v1) << row.orientation;
    }
    // Vertex 2 of orientation 3: (across 1, 1 - along 1).
    EXPECT_EQ(paint()[0].vertex[2].u, 1.0f);
    EXPECT_EQ(paint()[0].vertex[2].v, 0.0f);
}

TEST_F(SmallPlants, FernsDroopByTheirHeightAndPaintQuadsAfterAnyOtherShape)
{
    auto rhombus = item<CSmallPlantRhombus>();
    auto fern = item<CSmallPlantFern>();
    // The rhombus goes first because it paints triangles: the fern has to set its own corner count
    // of 4 rather than continue with 3.
    fern->setFernAngle(90); // lying along +z
    plant->addChildren(rhombus.get());
    plant->addChildren(fern.get());
    plant->setRandomRotation(false);
    Polygons p = paint();
    ASSERT_EQ(p.size(), 4u + 8u);
    EXPECT_EQ(p[0].count, 3);
    for (size_t i = 4; i < p.size(); ++i) {
        EXPECT_EQ(p[i].count, 4);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(p[i].vertex[v].y, 0) << "flat with height 0";
    }
    // Height 0.25 m: the tips at (1, +-1) lie one voxel below the straight
    // frond, the root stays.
    fern->setHeight(0.25f);
    p = paint();
    // The droop is the sum of two halves of the height of 1024: 512 along the frond and 512 across
    // it. The tip has both, the edge at the root only the second, and the root neither.
    EXPECT_EQ(p.back().vertex[0].y, -1024); // P(1, 1)
    EXPECT_EQ(p[4].vertex[1].y, 0);         // P(0, 0), the root
    EXPECT_EQ(p[4].vertex[2].y, -512);      // P(0, -1) droops by the width part only
}

TEST_F(SmallPlants, LayersAreRaisedAtTheirRimAndFlatWithBorderZero)
{
    auto rectangle = item<CSmallPlantRectangle>();
    rectangle->setBorderPosition(0);
    rectangle->setSize(CVector2(0.5f, 0.25f));
    plant->addChildren(rectangle.get());
    plant->setRandomRotation(false);
    Polygons p = paint();
    ASSERT_EQ(p.size(), 4u);
    // The initialisers run from left to right, so minZ and maxZ start from the extremes just given
    // to minX and maxX, which lie far outside the coordinates of this small layer.
    int minX = 1 << 30, maxX = -(1 << 30), minZ = minX, maxZ = maxX;
    for (const auto& q : p)
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(q.vertex[v].y, 0);
            minX = std::min(minX, q.vertex[v].x), maxX = std::max(maxX, q.vertex[v].x);
            minZ = std::min(minZ, q.vertex[v].z), maxZ = std::max(maxZ, q.vertex[v].z);
        }
    // A size of 0.5 by 0.25 m is 2 by 1 voxels.
    EXPECT_EQ(maxX - minX, 2 * 1024);
    EXPECT_EQ(maxZ - minZ, 1 * 1024);
    rectangle->setBorderPosition(0.25f);
    p = paint();
    // The border of 0.25 m is 1024 units: a corner is raised by all of it, the middle of an edge
    // by half.
    EXPECT_EQ(p[0].vertex[1].y, 512);  // edge middle
    EXPECT_EQ(p[0].vertex[2].y, 1024); // corner
}

TEST_F(SmallPlants, AMeshItemFansLargePolygonsAndSkipsWhatItCannotPaint)
{
    qel_refptr<CSmallPlantMeshData> data(new CSmallPlantMeshData());
    std::vector<float> six;
    for (int k = 0; k < 6; ++k) {
        const float a = float(k) / 6.0f * 2.0f * kPi;
        // Eleven floats per corner: position, an upward normal, then u and v, then three more. u
        // holds the corner's own number, so the checks below can read from a painted vertex which
        // corner it came from.
        const float corner[11] = {std::cos(a), 0, std::sin(a), 0, 1, 0, float(k), 0, 0, 0, 1};
        six.insert(six.end(), corner, corner + 11);
    }
    data->addPolygon(six.data(), 6);
    // The face of two corners must disappear without disturbing its neighbours: the hexagon gives
    // 6 - 2 = 4 triangles, the last face stays one quad, and 5 polygons remain.
    data->addPolygon(six.data(), 2); // not a face
    data->addPolygon(six.data(), 4);
    auto mesh = item<CSmallPlantMesh>();
    auto empty = item<CSmallPlantOneMesh>();
    mesh->addChildMesh(empty.get());
    plant->addChildren(mesh.get());
    EXPECT_TRUE(paint().empty()); // no mesh in the chosen element
    // The element was already in the list when it had no mesh, and is filled in place. It is the
    // only one, so the random choice between elements always lands on it.
    empty->setMesh(data.get());
    const Polygons p = paint();
    ASSERT_EQ(p.size(), 5u);
    const int fan[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(p[size_t(t)].count, 3);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(p[size_t(t)].vertex[s].u, float(fan[t][s])) << t;
        EXPECT_EQ(p[size_t(t)].vertex[0].ny, 1.0f); // normals as the mesh has them
    }
    EXPECT_EQ(p[4].count, 4);
}

TEST_F(SmallPlants, ALeafCloudDropsLeavesFromTheEndWithTheLevelOfDetail)
{
    auto cloud = item<CSmallPlantLeafCloud>();
    cloud->setAmount(3);
    plant->addChildren(cloud.get());
    // Level 3 has to come out empty because no leaf is left, 3 - 3 = 0, and not because the
    // plant's own limit was reached.
    plant->setMaxLod(10);
    const auto levels = paintLevels(*plant, CIVector3(2, 9, 4), cellOfType(kPlantType), 4);
    EXPECT_EQ(levels[0].size(), 9u);
    EXPECT_EQ(levels[1].size(), 6u);
    EXPECT_EQ(levels[2].size(), 3u);
    EXPECT_EQ(levels[3].size(), 0u);
    for (size_t card = 0; card < 2; ++card) {
        // Each leaf is three polygons, so 3 x card is its first one. Comparing centres pins where
        // a leaf sits and leaves its orientation open.
        const CVector3 a = centroid(levels[0][3 * card]), b = centroid(levels[1][3 * card]);
        EXPECT_NEAR((a - b).length(), 0.0f, 0.002f) << card;
    }
    // Only-y cards: two crossed quads per leaf.
    cloud->setOnlyYRotation(true);
    EXPECT_EQ(paint().size(), 6u);
}

TEST_F(SmallPlants, ALeafCardIsThreeQuadsThroughItsCentreAndTheFlatOneKeepsTheFirstShade)
{
    TOstrelData cell = cellOfType(kPlantType);
    TFoliagePaint context(contextFor(CIVector3(0, 0, 0), cell));
    scenetest::RecordingPainter painter;
    context.painter = &painter;
    COstrelPaintPolygon polygon;
    const float box[6] = {0, 0, 0, 1, 2, 1};
    // The box of 1 x 2 x 1 is centred on the given point, so it stands on y = 0. The 0x11 in the
    // third byte must not survive: the shade overwrites it.
    paintLeafCard(context, polygon, CVector3(0.5f, 1, 0.5f), CMatrix(), box, COstrelTextureRect(), CVector3(0, 0, 0),
                  0x80112233u);
    ASSERT_EQ(painter.polygons.size(), 3u);
    const COstrelPaintPolygon& upright = painter.polygons[0].polygon;
    const COstrelPaintPolygon& flat = painter.polygons[1].polygon;
    // Default shade: 1 - t with t the height above the origin (0..1).
    EXPECT_EQ(upright.vertex[0].colour, 0x80FF2233u); // y 0
    EXPECT_EQ(upright.vertex[1].colour, 0x80002233u); // y 2, held at 1
    for (int i = 0; i < 4; ++i) {
        // The flat quad lies wholly at height 1, where its own shade would be 1 - 1 = 0 in every
        // corner. It shows FF and 00 instead, because it reuses what the first upright quad
        // computed.
        EXPECT_EQ(flat.vertex[i].colour, upright.vertex[i].colour);
        EXPECT_EQ(flat.vertex[i].y, 1024);
        // The card hands the polygon back white, so the next shape painted with it does not start
        // with this card's colours.
        EXPECT_EQ(polygon.vertex[i].colour, 0xFFFFFFFFu);
    }
    // The third quad stands in the plane x = 0.5, through the middle of the card.
    EXPECT_EQ(painter.polygons[2].polygon.vertex[0].x, 512);
}

TEST_F(SmallPlants, CapsAndGuardsStopTreesAndValuesContentNeverMakes)
{
    struct Case {
        const char* what;
        std::function<void(CSmallPlantInfo&)> build;
        // The number of polygons after any cap has been applied; a null text in the next field
        // means that nothing may be logged.
        size_t polygons;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"null child", [](CSmallPlantInfo& p) { p.addChildren(nullptr), p.addChildren(item<CSmallPlantRhombus>().get()); },
         4, nullptr},
        {"nested 40 deep",
         [](CSmallPlantInfo& p) {
             // Built from the inside out, with the rectangle at the bottom of 40 rotations. The
             // depth limit of 32 ends the descent before the rectangle is reached, so nothing is
             // painted.
             qel_refptr<CSmallPlantItem> top = item<CSmallPlantRectangle>();
             for (int i = 0; i < 40; ++i) {
                 qel_refptr<CSmallPlantItem> r = item<CSmallPlantRotation>();
                 r->addChildren(top.get());
                 top = r;
             }
             p.addChildren(top.get());
         },
         0, "deeper than 32"},
        {"rotation amount",
         [](CSmallPlantInfo& p) {
             auto r = item<CSmallPlantRotation>();
             r->setAmount(100000);
             r->addChildren(item<CSmallPlantRhombus>().get());
             p.addChildren(r.get());
         },
         4 * 64, "rotation amount 100000 held at 64"},
        {"leaf amount",
         [](CSmallPlantInfo& p) {
             auto c = item<CSmallPlantLeafCloud>();
             // The amount is held at 256 leaves of three quads each, so 768 polygons remain of
             // about a billion leaves.
             c->setAmount(1 << 30);
             p.addChildren(c.get());
         },
         3 * 256, "leaf amount"},
        {"stem divisions",
         [](CSmallPlantInfo& p) {
             auto s = item<CSmallPlantStem>();
             s->setDivision(1 << 20);
             p.addChildren(s.get());
         },
         2 * 64, "stem divisions"},
        {"polygons of one cell",
         [](CSmallPlantInfo& p) {
             auto r = item<CSmallPlantRotation>();
             // Each amount is within its own cap, but together they ask for 64 x 64 x 2 = 8192
             // quads, so only the limit for the whole cell can stop them at 4096.
             r->setAmount(64);
             auto s = item<CSmallPlantStem>();
             s->setDivision(64);
             r->addChildren(s.get());
             p.addChildren(r.get());
         },
         4096, "more than 4096 polygons"},
        {"fern of size 0",
         [](CSmallPlantInfo& p) {
             auto f = item<CSmallPlantFern>();
             // All eight quads are still painted although they have no area. The loop below then
             // checks that their normals stay finite.
             f->setSize(CVector2(0, 0));
             f->setHeight(1);
             f->setDistanceShading(true);
             p.setParamC(0);
             p.addChildren(f.get());
         },
         8, nullptr},
        {"narrowing stem of length 0",
         [](CSmallPlantInfo& p) {
             auto s = item<CSmallPlantStem>();
             s->setStemType(2);
             s->setHeight(0);
             p.addChildren(s.get());
         },
         0, nullptr},
        {"non-finite scale",
         [](CSmallPlantInfo& p) {
             auto r = item<CSmallPlantRhombus>();
             r->setScal(CVector3(INFINITY, 1, 1));
             p.addChildren(r.get());
         },
         0, nullptr},
    };
    for (const Case& c : cases) {
        plant = new CSmallPlantInfo(controller.get());
        c.build(*plant);
        // Starts after the plant is built, so only messages from painting are counted. It spans
        // both paints of the case, which is how a message repeated by the second paint would be
        // noticed.
        testsupport::LogCapture log;
        const Polygons p = paint();
        EXPECT_EQ(p.size(), c.polygons) << c.what;
        for (const auto& q : p)
            for (int v = 0; v < q.count; ++v)
                EXPECT_TRUE(q.vertex[v].x != kBadCoordinate && std::isfinite(q.vertex[v].nx)) << c.what;
        paint();
        if (c.logged)
            EXPECT_EQ(log.countContaining(c.logged), 1) << c.what << " logs once";
        else
            EXPECT_TRUE(log.lines.empty()) << c.what;
    }
}

namespace {

// Every live triangle of a pool as the bytes of its three vertex records and
// its block material, sorted: the pool's content without the order in which
// vertices and triangles were added.
std::vector<std::vector<uint8_t>> poolContent(const CGlobalMaterialInstance& pool)
{
    std::vector<std::vector<uint8_t>> out;
    for (int t = 0; t < pool.getIndexCount() / 3; ++t) {
        const SGlobal_TriData material = pool.getTriangleMaterial(t);
        if (material == CGlobalMaterialInstance::kFreeTriangle)
            continue;
        // The material comes first in the record, so triangles that share their corners but not
        // their material stay different.
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&material),
                                   reinterpret_cast<const uint8_t*>(&material) + sizeof(material));
        for (int k = 0; k < 3; ++k) {
            // The index is resolved to the vertex itself, so the numbering of the vertices, which
            // depends on the painting order, does not enter the record. The order of the three
            // corners does.
            const SGlobalCompressedVertex& v = pool.vertex(int(pool.getIndex(3 * t + k)));
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v),
                         reinterpret_cast<const uint8_t*>(&v) + sizeof(v));
        }
        out.push_back(std::move(bytes));
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(SmallPlants, AFieldOfPlantsAndLeavesGivesTheSamePoolsInAnyCellOrder)
{
    testsupport::NoiseSeedScope seed(20261219);
    setMaterial(0, 0, false, false);
    // Sends the leaves' material 86 to group 1 while the plants' material 0 goes to group 0, so
    // each kind can be counted in a pool of its own.
    setMaterial(86, 1, false, true);
    buildTuft();
    qel_refptr<COstrelNodeInfo> wood(new COstrelNodeInfo(controller.get()));
    qel_refptr<CLeafNodeInfo> leaf(new CLeafNodeInfo(controller.get(), wood.get(), 86));
    struct Cell {
        CIVector3 at;
        TOstrelData data;
        COstrelNodeInfo* node;
    };
    std::vector<Cell> cells;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            // Each of the four kinds gets 64 of the 256 cells: 128 plants, 64 sheets and 64
            // clouds, with neighbours of different kinds side by side.
            const int kind = (x * 7 + z * 3) % 4;
            const uint32_t sheet = 16 | 17 << 5 | 18 << 10 | 4 << 15 | 2 << 20 | 17u << 25;
            const uint32_t cloud = 20 | 18 << 5 | 18 << 10 | 19 << 15 | 20 << 20 | 16u << 25;
            if (kind < 2)
                cells.push_back({CIVector3(x, 10, z), cellOfType(kPlantType, 0, uint32_t(x % 16)), plant.get()});
            else
                cells.push_back({CIVector3(x, 10, z), cellOfType(kind == 2 ? 41 : 43, kind == 2 ? sheet : cloud),
                                 leaf.get()});
        }
    auto paintField = [&](const std::vector<int>& order) {
        qel_refptr<CStdOstrelPainter> painter(
            new CStdOstrelPainter(&port, controller.get(), 4, 0, CIVector3(0, 0, 0)));
        for (int i : order) {
            // Taken by reference, because a paint context holds pointers to the position and the
            // cell; both stay in the vector while the node paints.
            Cell& c = cells[size_t(i)];
            // Nodes paint in coordinates relative to their cell, so the painter must be told the
            // cell first.
            painter->setBlock(c.at, 0.25f);
            // A new context for each cell starts the draws over. If the counter ran on from cell
            // to cell, a plant would depend on what was painted before it.
            TOstrelPaintContext context = contextFor(c.at, c.data);
            context.painter = painter.get();
            c.node->paint(context);
        }
        std::vector<std::vector<std::vector<uint8_t>>> pools;
        for (int g = 0; g < 2; ++g) {
            const CGlobalMaterialInstance* pool = painter->findMaterialInstance(g);
            pools.push_back(pool ? poolContent(*pool) : std::vector<std::vector<uint8_t>>());
        }
        return pools;
    };
    std::vector<int> rows(cells.size()), columns;
    for (size_t i = 0; i < cells.size(); ++i)
        rows[i] = int(i);
    for (int x = 15; x >= 0; --x)
        for (int z = 0; z < 16; ++z)
            columns.push_back(z * 16 + x);
    const auto first = paintField(rows);
    const auto second = paintField(columns);
    // Two empty pools would also be equal, so the field must first be shown to have painted a good
    // number of triangles of both kinds.
    ASSERT_GT(first[0].size(), 192u * 10); // triangles of the plants
    ASSERT_GT(first[1].size(), 64u * 64);  // of the leaves
    EXPECT_EQ(first[0].size(), second[0].size());
    EXPECT_TRUE(first == second);
    // The grids are static and outlive the painters, which were local to paintField, so they are
    // given back here.
    CPainterHashGrids::destroy();
}
