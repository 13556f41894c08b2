// The orientations of placeable voxel-mesh objects: boxes, origins, model
// shifts and rotations of the four quarter turns, turned copies of voxel
// arrays (checked against numpy's rot90), connector boxes, and the single
// orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "math/Box.h"
#include "server/VoxelOrientations.h"
#include "system/TestProcesses.h"

using namespace QelGame;

namespace {

using Voxels = Array3DYContainer<TOstrelData>;

// Compares the two corners separately, so a failure shows which one is off.
void expectBox(const CIntBox& box, const CIntBox& expected)
{
    EXPECT_EQ(box.m_min, expected.m_min);
    EXPECT_EQ(box.m_max, expected.m_max);
}

// A box of voxels at the origin whose cells carry their local position
// (1 + x * 10000 + y * 100 + z in the first word, the position in the
// other two, so whole values move).
qel_refptr<Voxels> numbered(const CIVector3& origin, const CIVector3& size)
{
    // Cell (1, 2, 3) gets 1 + 10000 + 200 + 3 = 10204. The numbers are unique while y and z stay
    // below 100, and they start at 1, so no filled cell carries a zero in its first word. The
    // position is local: the origin does not enter it.
    qel_refptr<Voxels> v(new Voxels());
    v->m_origin = origin;
    v->m_array.setSize(size);
    for (int z = 0; z < size.z; ++z)
        for (int x = 0; x < size.x; ++x)
            for (int y = 0; y < size.y; ++y)
                v->m_array.get(x, y, z) = TOstrelData(uint32_t(1 + x * 10000 + y * 100 + z), uint32_t(x), uint32_t(z));
    return v;
}

TEST(VoxelOrientationsTest, FourCornersTurnTheBoxAndRotateTheModelByQuarterTurns)
{
    const std::vector<SVoxelMeshOrientationSpec> four = auto4Corner({CIntBox(0, 0, 0, 1, 1, 3)});
    ASSERT_EQ(four.size(), 4u);
    // A quarter turn takes a corner (x, z) to (z, -x) and keeps y. The box reaching from 0 to 1 in
    // x and 0 to 3 in z thus covers 0 to 3 in x and -1 to 0 in z after one turn; minimum and
    // maximum are sorted again after the sign change.
    const CIntBox expected[4] = {CIntBox(0, 0, 0, 1, 1, 3), CIntBox(0, 0, -1, 3, 1, 0), CIntBox(-1, 0, -3, 0, 1, 0),
                                 CIntBox(-3, 0, 0, 0, 1, 1)};
    for (int k = 0; k < 4; ++k) {
        const SVoxelMeshOrientationSpec& o = four[size_t(k)];
        ASSERT_EQ(o.boxes.size(), 1u);
        expectBox(o.boxes[0].box, expected[k]);
        EXPECT_EQ(o.boxes[0].kind, 0);
        EXPECT_EQ(o.origin, CIVector3(0, 0, 0));
        EXPECT_EQ(o.modelRotation, CVector3(0, float(90 * k), 0));
        // No voxel array and no connectors were passed in, so the orientations carry none.
        EXPECT_EQ(o.voxelData.get(), nullptr);
        EXPECT_TRUE(o.connectors.empty());
    }
}

TEST(VoxelOrientationsTest, TheOriginTurnsTheOtherWayAndTheModelShiftTurnsWithTheBoxes)
{
    const std::vector<SVoxelMeshOrientationSpec> four =
        auto4Orientations({CIntBox(0, 0, 0, 1, 1, 1)}, CIVector3(1, 0, 2), CVector3(0.5f, 0.25f, 0));
    // The origin goes from (x, z) to (-z, x), the inverse of the step the boxes take: (1, 2)
    // becomes (-2, 1), then (-1, -2), then (2, -1).
    const CIVector3 origins[4] = {CIVector3(1, 0, 2), CIVector3(-2, 0, 1), CIVector3(-1, 0, -2), CIVector3(2, 0, -1)};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(four[size_t(k)].origin, origins[k]) << k;
    EXPECT_EQ(four[0].modelShift, CVector3(0.5f, 0.25f, 0));
    // The shift follows the boxes' rule (z, -x), so x 0.5 with z 0 becomes x 0 with z -0.5. The
    // turned axes are compared with a tolerance for rounding, while the height must come through
    // unchanged.
    EXPECT_NEAR(four[1].modelShift.x, 0, 1e-6);
    EXPECT_EQ(four[1].modelShift.y, 0.25f);
    EXPECT_NEAR(four[1].modelShift.z, -0.5f, 1e-6);
    EXPECT_NEAR(four[2].modelShift.x, -0.5f, 1e-6);
    EXPECT_NEAR(four[2].modelShift.z, 0, 1e-6);
    EXPECT_NEAR(four[3].modelShift.z, 0.5f, 1e-6);
    // The cells follow the boxes: a turned cell lies in the turned box.
    const CIntBox box(2, 0, -1, 5, 2, 3);
    for (int k = 0; k < 4; ++k)
        for (const CIVector3& cell : {CIVector3(2, 0, -1), CIVector3(4, 1, 2), CIVector3(3, 0, 0)})
            EXPECT_TRUE(turnBoxY(box, k).contains(turnCellY(cell, k))) << k;
}

TEST(VoxelOrientationsTest, EachTurnGetsItsOwnTurnedCopyOfTheVoxelsAndConnectorsKeepTheirKind)
{
    // The origin is deliberately away from the box, so that the move to the box minimum can be
    // seen.
    qel_refptr<Voxels> voxels = numbered(CIVector3(5, 6, 7), CIVector3(2, 3, 4));
    const std::vector<SVoxelMeshBoxSpec> connectors{{CIntBox(0, 0, 0, 1, 1, 1), 2}, {CIntBox(1, 0, 0, 2, 1, 1), 0}};
    const std::vector<SVoxelMeshOrientationSpec> four =
        auto4Corner({CIntBox(0, 0, 0, 2, 3, 4)}, voxels.get(), &connectors);
    // The caller's own array is changed by the call, not just the copies.
    EXPECT_EQ(voxels->m_origin, CIVector3(0, 0, 0)) << "moved to the box minimum";
    ASSERT_NE(four[1].voxelData.get(), nullptr);
    // The turned box covers 0 to 4 in x and -2 to 0 in z, and its minimum becomes the copy's
    // origin. Lengths 2 and 4 change places, and cell (1, 2, 3) lands on x 3 and z -1 - 1 = -2.
    EXPECT_EQ(four[1].voxelData->m_origin, CIVector3(0, 0, -2));
    EXPECT_EQ(four[1].voxelData->m_array.size(), CIVector3(4, 3, 2));
    EXPECT_EQ(four[1].voxelData->getData(CIVector3(3, 2, -2)), voxels->getData(CIVector3(1, 2, 3)));
    ASSERT_NE(four[0].voxelData.get(), nullptr);
    EXPECT_NE(four[0].voxelData.get(), voxels.get()) << "the given array itself is never attached";
    EXPECT_EQ(four[0].voxelData->getData(CIVector3(1, 2, 3)), voxels->getData(CIVector3(1, 2, 3)));
    // The orientation is the sole owner of its copy, even for the turn by zero.
    EXPECT_EQ(four[0].voxelData->getRefCount(), 1);
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(four[size_t(k)].connectors.size(), 2u);
        EXPECT_EQ(four[size_t(k)].connectors[0].kind, 2);
        expectBox(four[size_t(k)].connectors[1].box, turnBoxY(CIntBox(1, 0, 0, 2, 1, 1), k));
    }
    // Several boxes: each one turned in every orientation; the voxels go to
    // the smallest minimum (1000000 without boxes).
    const std::vector<SVoxelMeshOrientationSpec> multi =
        auto4Corner({CIntBox(3, 1, 0, 4, 2, 1), CIntBox(0, 5, 2, 1, 6, 3)}, voxels.get());
    // The minimum is taken axis by axis: 0 from the second box in x, 1 from the first in y, 0 from
    // the first in z. The result need not be the corner of either box.
    EXPECT_EQ(voxels->m_origin, CIVector3(0, 1, 0));
    ASSERT_EQ(multi[3].boxes.size(), 2u);
    expectBox(multi[3].boxes[1].box, turnBoxY(CIntBox(0, 5, 2, 1, 6, 3), 3));
    auto4Corner({}, voxels.get());
    EXPECT_EQ(voxels->m_origin, CIVector3(1000000, 1000000, 1000000));
}

TEST(VoxelOrientationsTest, TheSingleOrientationMovesTheArrayButCarriesNoVoxels)
{
    qel_refptr<Voxels> voxels = numbered(CIVector3(5, 6, 7), CIVector3(1, 1, 1));
    const SVoxelMeshOrientationSpec one =
        autoOrientation(CIntBox(-1, 2, 3, 0, 4, 5), CIVector3(1, 2, 3), CVector3(0.5f, 0, 0), voxels.get());
    // The array moves to the box minimum, not to the origin passed beside it.
    EXPECT_EQ(voxels->m_origin, CIVector3(-1, 2, 3));
    EXPECT_EQ(one.voxelData.get(), nullptr);
    EXPECT_EQ(one.origin, CIVector3(1, 2, 3));
    EXPECT_EQ(one.modelShift, CVector3(0.5f, 0, 0));
    EXPECT_EQ(one.modelRotation, CVector3(0, 0, 0));
    ASSERT_EQ(one.boxes.size(), 1u);
    expectBox(one.boxes[0].box, CIntBox(-1, 2, 3, 0, 4, 5));
}

TEST(VoxelOrientationsTest, TurnedArraysAgreeWithNumpysRot90)
{
    // Three different side lengths expose exchanged axes; the others cover a flat array and one
    // whose footprint stays the same under each turn.
    for (const CIVector3& size : {CIVector3(2, 3, 4), CIVector3(5, 1, 3), CIVector3(1, 2, 1)})
        for (int k = 0; k < 4; ++k) {
            qel_refptr<Voxels> source = numbered(CIVector3(-7, 3, 11), size);
            qel_refptr<Voxels> turned(rotateVoxelArrayY(k, source.get()));
            ASSERT_NE(turned.get(), nullptr);
            std::string out;
            // Runs the script once per size and turn, twelve times in all, so the test needs
            // Python at this path with numpy installed. A failing script ends the test before its
            // output is read.
            ASSERT_EQ(testsupport::runTool({"/usr/bin/python3",
                                            std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/scripts/rot90_voxels.py",
                                            std::to_string(size.x), std::to_string(size.y), std::to_string(size.z),
                                            std::to_string(k)},
                                           &out),
                      0);
            std::istringstream numpy(out);
            CIVector3 shape;
            numpy >> shape.x >> shape.y >> shape.z;
            // The shape must agree before the loops below use it to index the turned array.
            ASSERT_EQ(turned->m_array.size(), shape) << k;
            bool same = true;
            for (int x = 0; x < shape.x; ++x)
                for (int y = 0; y < shape.y; ++y)
                    for (int z = 0; z < shape.z; ++z) {
                        // The loop order, x outermost and z innermost, has to match the order in
                        // which the script prints. If the output is too short, expected stays 0,
                        // which no numbered cell holds, so the comparison fails.
                        uint32_t expected = 0;
                        numpy >> expected;
                        same = same && turned->m_array.get(x, y, z).getData1() == expected;
                    }
            EXPECT_TRUE(same) << "size " << size.x << " " << size.y << " " << size.z << ", " << k << " turns";
        }
}

TEST(VoxelOrientationsTest, CompressedArraysAreExpandedFirstAndNullOrBrokenOnesGiveNull)
{
    EXPECT_EQ(rotateVoxelArrayY(1, nullptr), nullptr);
    qel_refptr<Voxels> packed = numbered(CIVector3(0, 0, 0), CIVector3(3, 2, 2));
    // The expected value is read before the array is packed.
    const TOstrelData corner = packed->getData(CIVector3(2, 1, 0));
    ASSERT_TRUE(packed->compress());
    qel_refptr<Voxels> turned(rotateVoxelArrayY(2, packed.get()));
    ASSERT_NE(turned.get(), nullptr);
    EXPECT_FALSE(turned->isCompressed());
    EXPECT_EQ(turned->getData(turnCellY(CIVector3(2, 1, 0), 2)), corner);
    // Turns count modulo four and may be negative: -3 gives the same box as 1.
    qel_refptr<Voxels> back(rotateVoxelArrayY(-3, packed.get())), quarter(rotateVoxelArrayY(1, packed.get()));
    expectBox(back->getBox(), quarter->getBox());

    // A packed form that does not expand is refused.
    qel_refptr<Voxels> broken = numbered(CIVector3(0, 0, 0), CIVector3(3, 2, 2));
    ASSERT_TRUE(broken->compress());
    CMemoryStream* bytes = broken->getCompressed();
    // Damages the second half of the packed bytes in place, through the stream the array itself
    // hands out. The result must be null, not a partly expanded array.
    for (int i = bytes->getLength() / 2; i < bytes->getLength(); ++i)
        bytes->getData()[i] ^= 0x5A;
    EXPECT_EQ(rotateVoxelArrayY(1, broken.get()), nullptr);
}

} // namespace
