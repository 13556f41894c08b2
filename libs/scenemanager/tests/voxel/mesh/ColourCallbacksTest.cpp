// The material colour callbacks: the flat colour, and the stone and
// sandstone mottling against a plain evaluation of the same sums (so call
// order, cached cells and negative positions change nothing), and the world
// seed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/NoiseSeedScope.h"
#include "core/RefPtr.h"
#include "math/Noise.h"
#include "voxel/mesh/ColourCallbacks.h"
#include "voxel/mesh/PaintPolygon.h"
#include "voxel/world/GeneratorCache.h"

namespace {

// Positions become fixed point with 1024 steps to the unit, so 0.75 is stored as 768. Rounding to
// nearest turns -0.001 into -1, which keeps that point on the negative side of zero.
COstrelPaintVertex vertexAt(float x, float y, float z)
{
    COstrelPaintVertex v;
    v.x = int32_t(std::lround(x * 1024.0f));
    v.y = int32_t(std::lround(y * 1024.0f));
    v.z = int32_t(std::lround(z * 1024.0f));
    // A start colour whose green (0x56) and blue (0x34) differ, so a callback that left it alone
    // would fail the colour checks.
    v.colour = 0x12345678u;
    return v;
}

// The three-octave sum by the stateless trilinear noise.
float plainSum(const CVector3& p)
{
    // The octave weights are 0.5, 0.25 and 0.125, 0.875 together, while the frequency doubles each
    // time.
    float sum = 0.0f, a = 0.5f;
    CVector3 q = p;
    for (int k = 0; k < 3; ++k) {
        sum += a * interpolatedNoise3D(q);
        q = CVector3(q.x * 2, q.y * 2, q.z * 2);
        a *= 0.5f;
    }
    return std::clamp(sum, 0.0f, 1.0f);
}

uint32_t plainColour(bool stone, const COstrelPaintVertex& v)
{
    // Read back from the stored integers, not from the floats given to vertexAt, so the expected
    // colour starts from the same rounded position as the callback.
    const CVector3 P(float(v.x) / 1024.0f, float(v.y) / 1024.0f, float(v.z) / 1024.0f);
    // Stone stretches the pattern upwards (first lattice cells 8 wide, 32 high); sandstone
    // flattens it into layers (8 wide, 4 high).
    const float first = stone ? plainSum(CVector3(P.x * 0.125f, P.y * 0.03125f, P.z * 0.125f))
                              : plainSum(CVector3(P.x * 0.125f, P.y * 0.25f, P.z * 0.125f));
    const float second = plainSum(CVector3(P.x * 0.03125f, P.y * 0.03125f, P.z * 0.03125f));
    // These stretch the middle of each sum: first from 0.25 to 0.5 gives d from 0 to 1, second
    // from 1/3 to 2/3 gives o from 0 to 1.
    const float d = 4 * first - 1, o = 3 * second - 1;
    // Brightness runs from 0.75 to 1 and is held there outside the range: first = 0.375 gives d =
    // 0.5 and b = 0.875.
    const float b = d < 0 ? 0.75f : d > 1 ? 1.0f : 0.75f + 0.25f * d;
    const float t = o < 0 ? 1.0f : o > 1 ? 0.7f : 1.0f - 0.3f * o;
    return colorToRGBA(CVector4(b, t * b, t * b, 1.0f));
}

class ColourCallbacks : public ::testing::Test {
protected:
    // The seed the tests set is given back at the end.
    testsupport::NoiseSeedScope seed{getNoiseSeed()};
};

} // namespace

TEST_F(ColourCallbacks, AFlatColourIsWrittenIntoEveryVertex)
{
    qel_refptr<CFlatColorMaterialCallback> red = new CFlatColorMaterialCallback(nullptr, CVector3(1, 0, 0));
    EXPECT_TRUE(red->usesVertexColor());
    COstrelPaintVertex v = vertexAt(3, 4, 5);
    red->computeVertexColor(nullptr, v);
    EXPECT_EQ(v.colour, 0xFF0000FFu);
    EXPECT_EQ(red->getPackedColour(), 0xFF0000FFu);
}

TEST_F(ColourCallbacks, StoneAndSandstoneFollowThePlainSumsInAnyOrderAndAtNegativePositions)
{
    setNoiseSeed(77);
    // Points in shared and different lattice cells, with negative
    // coordinates that floor towards the cell below.
    const std::vector<COstrelPaintVertex> points = {
        vertexAt(0.5f, 1, 2),     vertexAt(0.75f, 1, 2),  vertexAt(0.75f, 1.5f, 2), vertexAt(-0.5f, -3, -7.25f),
        vertexAt(-40, 12.5f, -1), vertexAt(100, -64, 33), vertexAt(-0.001f, 0, 0),  vertexAt(7, 7, -129),
    };
    for (bool stone : {true, false}) {
        // Separate objects for the two directions, so neither starts with cells the other cached.
        // The cast gives both arms of the conditional one pointer type.
        qel_refptr<COstrelMaterialCallback> forward =
            stone ? static_cast<COstrelMaterialCallback*>(new CStoneMaterialCallback(nullptr))
                  : new CSandstoneMaterialCallback(nullptr);
        qel_refptr<COstrelMaterialCallback> backward =
            stone ? static_cast<COstrelMaterialCallback*>(new CStoneMaterialCallback(nullptr))
                  : new CSandstoneMaterialCallback(nullptr);
        std::vector<uint32_t> a(points.size()), b(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            COstrelPaintVertex v = points[i];
            forward->computeVertexColor(nullptr, v);
            a[i] = v.colour;
        }
        // The test compares before it decrements, so the unsigned index visits 7 down to 0 and the
        // loop ends there.
        for (size_t i = points.size(); i-- > 0;) {
            COstrelPaintVertex v = points[i];
            backward->computeVertexColor(nullptr, v);
            b[i] = v.colour;
        }
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(a[i], b[i]) << stone << " " << i;
            // Exact equality: regrouping the float arithmetic in plainColour or plainSum can
            // change a rounded channel and fail this.
            EXPECT_EQ(a[i], plainColour(stone, points[i])) << stone << " " << i;
            // Red keeps the brightness, green and blue are tinted together.
            EXPECT_EQ((a[i] >> 8) & 0xFF, (a[i] >> 16) & 0xFF);
            EXPECT_GE(a[i] & 0xFF, (a[i] >> 8) & 0xFF);
        }
    }
}

TEST_F(ColourCallbacks, AnotherWorldSeedChangesTheStonePattern)
{
    std::vector<uint32_t> colours[2];
    for (int run = 0; run < 2; ++run) {
        setNoiseSeed(run == 0 ? 1 : 2);
        // Made anew after the seed is set, so no cell cached under seed 1 reaches the second run.
        qel_refptr<CStoneMaterialCallback> stone = new CStoneMaterialCallback(nullptr);
        for (int i = 0; i < 16; ++i) {
            COstrelPaintVertex v = vertexAt(float(i * 13), float(i * 7), float(i * 5));
            stone->computeVertexColor(nullptr, v);
            colours[run].push_back(v.colour);
        }
    }
    // Compares the whole lists, so one differing colour among the 16 is enough.
    EXPECT_NE(colours[0], colours[1]);
}
