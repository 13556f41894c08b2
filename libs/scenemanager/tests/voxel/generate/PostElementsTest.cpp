// Post elements and the painting primitives: dots and boxes clipped to the
// buffer, the stone's extent, rim densities and kept water bits (the same
// cells when drawn piece by piece), tubes against an independent distance
// along every axis, the balls at coincident ends, soft edges, and inputs
// (huge radii and positions, NaN) that must cost no more than the buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/NoiseSeedScope.h"
#include "support/PlantFixtures.h"
#include "voxel/generate/PostElements.h"

namespace {

using scenetest::solidCells;
using scenetest::voxelBox;

const SGeneratorWorld kWorld; // 4 voxels per metre

// The cell painted by most of these tests. Its third word is 0, which stands for full density:
// StoneTest finds that same 0 in each cell with density 64.
TOstrelData stoneCell() { return TOstrelData(2, 0x1234, 0); }

// Distance of p from the segment a-b (an independent form: clamped
// projection).
float segmentDistance(const CVector3& a, const CVector3& b, const CVector3& p)
{
    const CVector3 d = b - a;
    const float l2 = d.dotProduct(d);
    // Clamping t to 0..1 keeps the nearest point on the segment, and a segment without length uses
    // t = 0, which avoids dividing by zero. For a = (0,0,0), b = (4,0,0) and p = (-0.4,1,0), t is
    // -0.1, clamped to 0, and the distance is about 1.077, where tubeDistance gives 1.
    const float t = l2 > 0.0f ? std::clamp((p - a).dotProduct(d) / l2, 0.0f, 1.0f) : 0.0f;
    return (a + d * t - p).length();
}

TEST(PostElements, DotOutsideTheBufferChangesNothingButReportsItsBox)
{
    auto box = voxelBox(CIVector3(0, 0, 0), CIVector3(8, 8, 8));
    qel_refptr<CGenerateSingleDotElement> dot(new CGenerateSingleDotElement(kWorld, CIVector3(20, 3, -1), stoneCell()));
    dot->apply(box.get(), nullptr);
    EXPECT_EQ(solidCells(*box), 0);
    // The reported box follows from the position alone and is not clipped to the buffer. Its upper
    // corner is exclusive, so a single voxel gives a maximum one above the minimum on each axis.
    const CIntBox b = dot->getBox();
    EXPECT_EQ(b.m_min, CIVector3(20, 3, -1));
    EXPECT_EQ(b.m_max, CIVector3(21, 4, 0));
    EXPECT_EQ(dot->getPriority(), 0);

    dot->setPosition(CIVector3(2, 3, 4));
    dot->apply(box.get(), nullptr);
    EXPECT_EQ(solidCells(*box), 1);
    EXPECT_EQ(box->getData(CIVector3(2, 3, 4)), stoneCell());
}

TEST(PostElements, BuildBoxClearsItsVoxelsAndIsClipped)
{
    auto box = voxelBox(CIVector3(-4, -4, -4), CIVector3(16, 16, 16));
    box->m_array.fill(stoneCell());
    qel_refptr<CGenerateBuildBoxElement> clear(
        new CGenerateBuildBoxElement(kWorld, CIntBox(0, 0, 0, 8, 8, 8), TOstrelData()));
    EXPECT_EQ(clear->getPosition(), CIVector3(0, 0, 0));
    clear->apply(box.get(), nullptr);
    // The buffer runs from -4 to 11 on each axis and contains the whole box, so exactly 8 * 8 * 8
    // = 512 cells are cleared. The next two lines pin the exclusive upper corner: 7 is cleared, 8
    // is not.
    EXPECT_EQ(16 * 16 * 16 - solidCells(*box), 512);
    EXPECT_EQ(box->getData(CIVector3(7, 7, 7)), TOstrelData());
    EXPECT_EQ(box->getData(CIVector3(8, 7, 7)), stoneCell());

    // Partly and wholly outside, and inverted: only the overlap changes.
    box->m_array.fill(stoneCell());
    // The overlap with the buffer is x and z from 10 to 11 and all 16 cells in y, so 2 * 16 * 2 =
    // 64 cells change. The three calls after it, one outside, one inverted and one without a
    // buffer, must leave that number as it is.
    fillVoxelBox(box.get(), CIVector3(10, -100, 10), CIVector3(1000, 100, 1000), TOstrelData());
    EXPECT_EQ(16 * 16 * 16 - solidCells(*box), 2 * 16 * 2);
    fillVoxelBox(box.get(), CIVector3(100, 0, 0), CIVector3(200, 4, 4), TOstrelData());
    fillVoxelBox(box.get(), CIVector3(4, 4, 4), CIVector3(0, 0, 0), TOstrelData());
    fillVoxelBox(nullptr, CIVector3(0, 0, 0), CIVector3(4, 4, 4), TOstrelData());
    EXPECT_EQ(16 * 16 * 16 - solidCells(*box), 2 * 16 * 2);
}

class StoneTest : public ::testing::Test {
protected:
    // The seed is a fixture member, so it is set before the test body runs and holds until the
    // body has ended, and the stones do not depend on what ran before.
    testsupport::NoiseSeedScope seed{4711};
    // Water amount 5 and type 2 with input and output directions.
    const TOstrelData wet{1, 0x77, 0x25u | (3u << 6) | (4u << 10)};
    const CIVector3 at{37, 20, -15};
};

TEST_F(StoneTest, CoversItsOffsetsWithRimDensitiesAndKeepsWater)
{
    qel_refptr<CGenerateStoneElement> stone(
        new CGenerateStoneElement(kWorld, at, CVector3(1.0f, 1.0f, 1.0f), 0.5f, 33));
    const CIntBox b = stone->getBox();
    // A radius of 1 m is 4 voxels, so the box reaches from 37 - 4 = 33 to 37 + 4 = 41 inclusive,
    // with an exclusive end of 42. The painted offsets stop at +3, as the loop below checks, so
    // the box is one voxel wider than the cells on each upper side.
    EXPECT_EQ(b.m_min, CIVector3(33, 16, -19));
    EXPECT_EQ(b.m_max, CIVector3(42, 25, -10));
    EXPECT_EQ(b.width(), 9);

    auto box = voxelBox(CIVector3(at.x - 8, at.y - 8, at.z - 8), CIVector3(16, 16, 16));
    // Filling with a wet cell of another type serves two ends: untouched cells can be told by
    // comparing with it, and the painted ones show what becomes of water that was there before.
    box->m_array.fill(wet);
    stone->apply(box.get(), nullptr);
    int full = 0, rim = 0;
    for (int z = -8; z < 8; ++z)
        for (int x = -8; x < 8; ++x)
            for (int y = -8; y < 8; ++y) {
                const TOstrelData& c = box->getData(CIVector3(at.x + x, at.y + y, at.z + z));
                if (c == wet)
                    continue;
                SCOPED_TRACE(testing::Message() << x << "," << y << "," << z);
                ASSERT_TRUE(x >= -4 && x < 4 && y >= -4 && y < 4 && z >= -4 && z < 4);
                EXPECT_EQ(c.getData1(), 33u);
                EXPECT_EQ(c.getData2(), 0u);
                const int density = c.getVoxelDensity();
                ASSERT_EQ(density % 8, 0);
                ASSERT_GE(density, 8);
                if (density == 64) {
                    ++full;
                    // A full cell leaves no room for water, so the whole third word must be 0. A
                    // rim cell keeps the amount and type in the lowest bits; the mask leaves out
                    // the top byte because the density there differs from cell to cell.
                    EXPECT_EQ(c.getData3(), 0u);
                } else {
                    ++rim;
                    EXPECT_EQ(c.getData3() & 0x00FFFFFFu, 0x25u); // water kept, directions gone
                }
            }
    EXPECT_EQ(box->getData(at).getVoxelDensity(), 64);
    // Without these two checks the loop would also pass for a stone that painted just its centre,
    // or had no rim at all.
    EXPECT_GT(full, 0);
    EXPECT_GT(rim, 0);
}

TEST_F(StoneTest, DrawnPieceByPieceGivesTheSameCells)
{
    qel_refptr<CGenerateStoneElement> stone(
        new CGenerateStoneElement(kWorld, at, CVector3(1.5f, 0.75f, 1.25f), 0.0f, 2));
    // The stone reaches 6, 3 and 5 voxels from its centre, so this buffer of 24 voxels around it
    // holds all of it and can serve as the reference for the pieces.
    auto whole = voxelBox(CIVector3(at.x - 12, at.y - 12, at.z - 12), CIVector3(24, 24, 24));
    stone->apply(whole.get(), nullptr);
    ASSERT_GT(solidCells(*whole), 0);
    // The first two pieces share the plane x = 0, where a seam would show, and the third starts at
    // odd offsets and overlaps the second. Equal cells mean that the shape depends on world
    // positions and not on the origin of the buffer being drawn.
    for (const CIVector3& corner : {CIVector3(-8, -8, -8), CIVector3(0, -8, -8), CIVector3(-3, 1, 2)}) {
        auto part = voxelBox(CIVector3(at.x + corner.x, at.y + corner.y, at.z + corner.z), CIVector3(8, 8, 8));
        stone->apply(part.get(), nullptr);
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                for (int y = 0; y < 8; ++y) {
                    const CIVector3 p(part->m_origin.x + x, part->m_origin.y + y, part->m_origin.z + z);
                    ASSERT_EQ(part->getData(p), whole->getData(p));
                }
    }
}

TEST_F(StoneTest, HugeOrBrokenSizesCostOnlyTheBuffer)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto box = voxelBox(CIVector3(at.x - 4, at.y - 4, at.z - 4), CIVector3(8, 8, 8));
    // The radius would span billions of voxels, so the loops have to be limited to the buffer
    // before they start. The stone covers the buffer completely, hence all 512 cells are solid.
    qel_refptr<CGenerateStoneElement> huge(new CGenerateStoneElement(kWorld, at, CVector3(1e9f, 1e9f, 1e9f), 0, 2));
    huge->apply(box.get(), nullptr);
    EXPECT_EQ(solidCells(*box), 8 * 8 * 8);
    qel_refptr<CGenerateStoneElement> endless(new CGenerateStoneElement(kWorld, at, CVector3(inf, inf, inf), 0, 2));
    auto all = voxelBox(box->m_origin, CIVector3(8, 8, 8));
    endless->apply(all.get(), nullptr);
    EXPECT_EQ(solidCells(*all), 8 * 8 * 8);
    // One NaN component or negative sizes must paint nothing at all. Each size gets a fresh
    // buffer, since the one above is already full.
    for (const CVector3& size : {CVector3(nan, 1, 1), CVector3(-2, -2, -2)}) {
        qel_refptr<CGenerateStoneElement> none(new CGenerateStoneElement(kWorld, at, size, 0, 2));
        auto empty = voxelBox(box->m_origin, CIVector3(8, 8, 8));
        none->apply(empty.get(), nullptr);
        EXPECT_EQ(solidCells(*empty), 0);
    }
    // Boxes at the ends of the coordinate range are held there.
    qel_refptr<CGenerateStoneElement> far(
        new CGenerateStoneElement(kWorld, CIVector3(INT32_MAX, 0, INT32_MIN), CVector3(inf, 1, 1), 0, 2));
    const CIntBox b = far->getBox();
    EXPECT_EQ(b.m_max.x, INT32_MAX);
    EXPECT_EQ(b.m_min.z, INT32_MIN);
    // The centre lies at the lowest coordinate. The lower bound would be 4 voxels less and is
    // held, while the upper one is still exact: 4 voxels of radius plus 1 for the exclusive end.
    EXPECT_EQ(b.m_max.z, INT32_MIN + 5);
    far->apply(box.get(), nullptr);
}

TEST(PaintTube, TubeDistanceIsTheAxisNearTheSegmentElseTheEnds)
{
    const CVector3 a(0, 0, 0), b(4, 0, 0), dir(1, 0, 0);
    struct Case {
        CVector3 p;
        float d;
    } cases[] = {
        {CVector3(2, 1, 0), 1.0f},     // beside the middle
        {CVector3(-0.4f, 1, 0), 1.0f}, // within 0.45 before a: still the axis
        {CVector3(-1, 0, 0), 1.0f},    // beyond: from a
        {CVector3(7, 4, 0), 5.0f},     // beyond b
    };
    // The direction has to be of unit length and 4 is the length of the segment; both are passed
    // in, so the function need not derive them for each voxel. The last case is off b by (3, 4,
    // 0), which gives 5.
    for (const Case& c : cases)
        EXPECT_NEAR(tubeDistance(a, b, dir, 4.0f, c.p), c.d, 1e-5f) << c.p.x;
}

// Every voxel within the smaller radius of the tube's distance is the cell,
// every voxel beyond the larger radius and its soft edge is untouched.
void expectTube(const CVector3& a, const CVector3& b, float r0, float r1)
{
    SCOPED_TRACE(testing::Message() << "tube (" << a.x << "," << a.y << "," << a.z << ")-(" << b.x << "," << b.y
                                    << "," << b.z << ") r " << r0 << " " << r1);
    auto box = voxelBox(CIVector3(-8, -8, -8), CIVector3(48, 48, 48));
    paintTube(kWorld, box.get(), a, b, r0, r1, stoneCell());
    // The two ends must differ here, because the direction is divided by this length. Coincident
    // ends have their own test below.
    const float l = (b - a).length();
    const CVector3 dir = (b - a) * (1.0f / l);
    int painted = 0, inside = 0;
    for (int z = -8; z < 40; ++z)
        for (int x = -8; x < 40; ++x)
            for (int y = -8; y < 40; ++y) {
                const CVector3 p(x / 4.0f, y / 4.0f, z / 4.0f);
                const TOstrelData& c = box->getData(CIVector3(x, y, z));
                const float d = tubeDistance(a, b, dir, l, p);
                // The 0.25 is the width of one voxel, over which the edge fades out. Voxels
                // between the two limits are not checked, as the radius changes along the tube.
                // The second condition also asks for the true segment distance, since near the
                // ends tubeDistance still measures from the axis and can be too small.
                if (d > std::max(r0, r1) + 0.25f)
                    ASSERT_EQ(c, TOstrelData()) << x << "," << y << "," << z;
                else if (d <= std::min(r0, r1) && segmentDistance(a, b, p) <= std::min(r0, r1)) {
                    ASSERT_EQ(c, stoneCell()) << x << "," << y << "," << z;
                    ++inside;
                }
                painted += c.getType() != 0;
            }
    // Guards against a tube that misses the voxel grid, for which the loop would assert nothing
    // about painted cells.
    EXPECT_GT(inside, 0);
    EXPECT_GE(painted, inside);
}

TEST(PaintTube, PaintsTheTubeAlongEveryDominantAxis)
{
    expectTube(CVector3(1, 2, 2), CVector3(6, 2, 2), 0.5f, 0.5f);       // x
    expectTube(CVector3(2, 6, 2), CVector3(2.5f, 1, 2.2f), 0.75f, 0.4f); // -y
    expectTube(CVector3(2, 2, 0.5f), CVector3(3, 2.5f, 7), 0.3f, 0.9f);  // z, thicker at its end
    expectTube(CVector3(0.5f, 0.5f, 0.5f), CVector3(6, 6, 6), 1.0f, 0.5f); // diagonal
}

TEST(PaintTube, CoincidentEndsPaintABallOfTheLargerRadius)
{
    // The first two pairs are the same radii in both orders, so the result must not depend on
    // which end is the thicker. The third is thinner than a voxel and is raised to 0.125 m, half a
    // voxel, so that the voxel at the centre is still painted.
    for (auto radii : {std::pair{0.5f, 1.25f}, std::pair{1.25f, 0.5f}, std::pair{0.05f, 0.0f}}) {
        const CVector3 c(3, 3, 3);
        auto box = voxelBox(CIVector3(0, 0, 0), CIVector3(24, 24, 24));
        paintTube(kWorld, box.get(), c, c, radii.first, radii.second, stoneCell());
        const float r = std::max({radii.first, radii.second, 0.125f});
        for (int z = 0; z < 24; ++z)
            for (int x = 0; x < 24; ++x)
                for (int y = 0; y < 24; ++y) {
                    const float d = (CVector3(x / 4.0f, y / 4.0f, z / 4.0f) - c).length();
                    const TOstrelData& cell = box->getData(CIVector3(x, y, z));
                    // Inside the radius the cell is full, beyond one more voxel it is untouched,
                    // and between them the density falls linearly. With r = 0.125 a direct
                    // neighbour at 0.25 m gets 1 - 0.125 * 4 = 0.5. The tolerance is one density
                    // step of 1/64.
                    if (d <= r)
                        ASSERT_EQ(cell, stoneCell()) << r << ": " << x << "," << y << "," << z;
                    else if (d > r + 0.25f)
                        ASSERT_EQ(cell, TOstrelData()) << r << ": " << x << "," << y << "," << z;
                    else
                        ASSERT_NEAR(cell.getVoxelDensityAsFloat(), 1.0f - (d - r) * 4.0f, 1.0f / 64);
                }
    }
}

TEST(PaintTube, SoftEdgeTakesTheDenserCoverageOfTheSameType)
{
    // A tube of radius 1 along x at y = z = 1 m; the voxels (12, 1 +- 0.75,
    // 1 +- 0.75 m) lie 1.0607 m from the axis: coverage 1 - 0.0607 * 4, 48/64.
    auto box = voxelBox(CIVector3(0, 0, 0), CIVector3(32, 16, 16));
    // Four voxels at the same distance from the axis start differently: 60 is above the coverage
    // of 48 and stays, 10 is raised, a cell of type 9 is replaced, and an empty one is filled. The
    // water on the sparse cell shows that it was raised and not replaced by the painted cell.
    TOstrelData dense = stoneCell(), sparse = stoneCell();
    dense.setVoxelDensity(60);
    sparse.setVoxelDensity(10);
    sparse.setWaterAmount(3);
    box->setData(CIVector3(12, 7, 7), dense);
    box->setData(CIVector3(12, 7, 1), sparse);
    box->setData(CIVector3(12, 1, 1), TOstrelData(9, 0, 0));
    paintTube(kWorld, box.get(), CVector3(0, 1, 1), CVector3(6, 1, 1), 1.0f, 1.0f, stoneCell());
    EXPECT_EQ(box->getData(CIVector3(12, 7, 7)), dense);
    TOstrelData raised = sparse;
    raised.setVoxelDensity(48);
    EXPECT_EQ(box->getData(CIVector3(12, 7, 1)), raised); // its own cell, denser
    TOstrelData replaced = stoneCell();
    replaced.setVoxelDensity(48);
    EXPECT_EQ(box->getData(CIVector3(12, 1, 1)), replaced);
    EXPECT_EQ(box->getData(CIVector3(12, 1, 7)), replaced);
    EXPECT_EQ(box->getData(CIVector3(12, 4, 4)), stoneCell());
}

TEST(PaintTube, HugeAndBrokenInputsCostOnlyTheBuffer)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto box = voxelBox(CIVector3(0, 0, 0), CIVector3(16, 16, 16));
    // The tube is two million kilometres long and far wider than the buffer, so every cell lies
    // deep inside it. Walking along the tube would take billions of steps; only the buffer may be
    // walked.
    paintTube(kWorld, box.get(), CVector3(-1e9f, 2, 2), CVector3(1e9f, 2, 2), 1e7f, 1e7f, stoneCell());
    EXPECT_EQ(solidCells(*box), 16 * 16 * 16);

    auto other = voxelBox(CIVector3(0, 0, 0), CIVector3(16, 16, 16));
    // These calls have no exact result to compare. What counts is that they return: NaN and
    // infinite ends or radii, positions whose voxel coordinates do not fit an int, and a null
    // buffer.
    paintTube(kWorld, other.get(), CVector3(nan, 1, 1), CVector3(2, 2, 2), 0.5f, 0.5f, stoneCell());
    paintTube(kWorld, other.get(), CVector3(1, 1, 1), CVector3(inf, 1, 1), inf, nan, stoneCell());
    paintTube(kWorld, other.get(), CVector3(3e9f, 1, 1), CVector3(3e9f, 1e9f, 1), 0.5f, 0.5f, stoneCell());
    paintTube(kWorld, nullptr, CVector3(1, 1, 1), CVector3(2, 2, 2), 0.5f, 0.5f, stoneCell());
    // The NaN end paints nothing it cannot measure; the rest stays in the box.
    EXPECT_LE(solidCells(*other), 16 * 16 * 16);
}

TEST(PostElements, WorldToVoxelRoundsDownAndHoldsItsRange)
{
    // -0.1 m is -0.4 voxels and must become -1; cutting off the fraction would give 0 and make the
    // voxel at the origin twice as wide. 0.24 m is 0.96 voxels and stays in voxel 0.
    EXPECT_EQ(worldToVoxel(kWorld, CVector3(1.0f, -0.1f, 0.24f)), CIVector3(4, -1, 0));
    // Values too large for an int are held at 2^30 in either direction, which leaves room for
    // adding an offset without overflow, and NaN becomes 0. Converting such floats directly would
    // be undefined behaviour.
    const CIVector3 held = worldToVoxel(kWorld, CVector3(1e30f, -1e30f, std::nanf("")));
    EXPECT_EQ(held, CIVector3(1 << 30, -(1 << 30), 0));
}

} // namespace
