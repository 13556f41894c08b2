// The marching-cubes polygoniser: its tables, the cases at the edges of the
// inside test and of the edge interpolation, the corner weights, and whole
// fields against scikit-image's classic marching cubes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Random.h"
#include "support/RecordingPainter.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/mesh/MarchingCubes.h"
#include "voxel/mesh/Painter.h"

namespace {

// One cube with the eight corner values, corner k at (x, y, z) of
// kCubeCorner; the state holds one weight per material and corner.
struct Cube {
    // Indexed as v[x][y][z], so z varies fastest in memory; view() relies on this layout for its
    // strides.
    float v[2][2][2];
    explicit Cube(const float corner[8])
    {
        for (int k = 0; k < 8; ++k)
            v[kCubeCorner[k][0]][kCubeCorner[k][1]][kCubeCorner[k][2]] = corner[k];
    }
    // The result points into v and copies nothing, so the Cube must outlive it. The strides count
    // floats: one step in x skips 2 * 2 = 4 values, one in y skips 2, one in z skips 1.
    SDensityCube view() const
    {
        SDensityCube c;
        c.base = &v[0][0][0];
        c.stride[0] = 4;
        c.stride[1] = 2;
        c.stride[2] = 1;
        return c;
    }
};

// Works in unit-cube coordinates. Edge 0 joins corners 0 and 1, which gives (0.5, 0, 0), the place
// where a crossing falls when the level lies halfway between the two corner values.
CVector3 edgeMidpoint(int e)
{
    const int* a = kCubeCorner[kCubeEdgeCorners[e][0]];
    const int* b = kCubeCorner[kCubeEdgeCorners[e][1]];
    return CVector3(0.5f * float(a[0] + b[0]), 0.5f * float(a[1] + b[1]), 0.5f * float(a[2] + b[2]));
}

bool near(const CVector3& a, const CVector3& b, float eps = 1e-5f)
{
    return a.distanceTo(b) <= eps;
}

class MarchingCubes : public ::testing::Test {
protected:
    // Runs before each test of this fixture, so a test that is run alone also finds the tables set
    // up.
    void SetUp() override { initMarchingCubesTables(); }
    // Polygonises a cube at the origin with side 1, so the recorded positions are plain cube
    // coordinates. Without a state it uses a fresh one that has no corner weights. Triangles add
    // up in the painter from call to call; a test that calls this more than once has to clear them
    // itself.
    bool polygonise(const float corner[8], TOstrelMesherState* state = nullptr)
    {
        Cube cube(corner);
        TOstrelMesherState own;
        return polygoniseCube(painter, cube.view(), state ? *state : own, CVector3(0, 0, 0), CVector3(1, 1, 1));
    }
    scenetest::RecordingPainter painter;
};

} // namespace

TEST_F(MarchingCubes, TheEdgeTableAgreesWithTheTriangleRowsAndEveryTriangleFacesTheInside)
{
    const uint16_t* edges = marchingCubesEdgeTable();
    const int8_t(*rows)[16] = marchingCubesTriangleTable();
    EXPECT_EQ(edges[0], 0);
    EXPECT_EQ(edges[255], 0);
    // Bit e stands for edge e: 0x109 is 1 + 8 + 256, the edges 0, 3 and 8 around corner 0.
    EXPECT_EQ(edges[1], 0x109);
    // The case number has bit k set when corner k is inside, so 256 cases cover every combination.
    for (int c = 0; c < 256; ++c) {
        uint16_t used = 0;
        int t = 0;
        float facing = 0.0f;
        // A row holds edge numbers in groups of three and ends with -1. Five triangles take 15
        // entries, so even the longest row has its -1 at index 15.
        for (; t < 16 && rows[c][t] != -1; t += 3) {
            const CVector3 p0 = edgeMidpoint(rows[c][t]), p1 = edgeMidpoint(rows[c][t + 1]),
                           p2 = edgeMidpoint(rows[c][t + 2]);
            for (int j = 0; j < 3; ++j)
                used |= uint16_t(1u << rows[c][t + j]);
            CVector3 a = p1, b = p2;
            a.subto(p0);
            b.subto(p0);
            // Cross product of the two sides that leave p0; its direction follows the winding, so
            // swapping two corners of a row entry would flip it.
            const CVector3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
            // The normal points from the outside corners of its edges to
            // their inside corners.
            CVector3 d(0, 0, 0);
            for (int j = 0; j < 3; ++j) {
                const int e = rows[c][t + j];
                const int* first = kCubeCorner[kCubeEdgeCorners[e][0]];
                const int* second = kCubeCorner[kCubeEdgeCorners[e][1]];
                // first - second points at the first corner, which is right when that corner is
                // inside; otherwise the sign turns it round. In case 1 the three edges add up to d
                // = (-1, -1, -1), n is (-0.25, -0.25, -0.25), and the dot product is 0.75.
                const float sign = (c >> kCubeEdgeCorners[e][0]) & 1 ? 1.0f : -1.0f;
                d.addto(CVector3(sign * float(first[0] - second[0]), sign * float(first[1] - second[1]),
                                 sign * float(first[2] - second[2])));
            }
            // (d vanishes or lies in the plane when the edges point
            // different ways; the row as a whole must face inside.)
            EXPECT_GE(n.dotProduct(d), 0.0f) << "case " << c << " triangle " << t / 3;
            facing += n.dotProduct(d);
        }
        EXPECT_LE(t, 15) << "case " << c;
        // Rows without triangles, such as those of cases 0 and 255, have nothing to face and are
        // left out of the strict check.
        if (t > 0) {
            EXPECT_GT(facing, 0.0f) << "case " << c;
        }
        // Checks both directions at once: a row may not use an edge that its mask lacks, and the
        // mask may not name an edge that no triangle uses.
        EXPECT_EQ(used, edges[c]) << "case " << c;
    }
}

TEST_F(MarchingCubes, CasesAtTheInsideTestAndTheEdgeInterpolation)
{
    struct Row {
        const char* what;
        float corner[8];
        bool crosses;
        // Left empty when only the return value, or the mere presence of triangles, is checked.
        std::vector<CVector3> triangle; // the first triangle's corners
    };
    // Two thresholds are at work: a corner counts as inside from 0.9999, but the vertex is placed
    // where the value reaches 1.0. From 1.5 to 0.5 that is (1 - 1.5) / (0.5 - 1.5) = 0.5. From
    // 0.9999 to 0 it is 0.0001 / -0.9999, slightly negative, so the vertex lies just outside the
    // cube.
    const Row rows[] = {
        {"all inside", {1, 1, 1, 1, 1.5f, 1, 1, 2}, false, {}},
        {"all outside", {0.99989f, 0, 0, 0, 0, 0, 0, 0.5f}, false, {}},
        // Case 1: one triangle on edges 0, 8 and 3, in that order.
        {"case 1", {1.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, true,
         {CVector3(0.5f, 0, 0), CVector3(0, 0, 0.5f), CVector3(0, 0.5f, 0)}},
        // 0.9999 is inside; the crossing lies where the line reaches 1.0.
        {"0.9999 inside", {0.9999f, 0, 0, 0, 0, 0, 0, 0}, true,
         {CVector3(-0.0001f / 0.9999f, 0, 0), CVector3(0, 0, -0.0001f / 0.9999f), CVector3(0, -0.0001f / 0.9999f, 0)}},
        // Values closer than 0.001 put the vertex on the first corner.
        {"close values", {1.0f, 0.9995f, 0.0f, 0.9995f, 0.0f, 0.0f, 0.0f, 0.0f}, true, {}},
    };
    for (const Row& row : rows) {
        // The painter is shared by all rows, and triangles of the row before would spoil the count
        // and the index 0 below.
        painter.triangles.clear();
        EXPECT_EQ(polygonise(row.corner), row.crosses) << row.what;
        if (!row.crosses) {
            EXPECT_TRUE(painter.triangles.empty()) << row.what;
            continue;
        }
        ASSERT_FALSE(painter.triangles.empty()) << row.what;
        if (!row.triangle.empty()) {
            EXPECT_EQ(painter.triangles.size(), 1u) << row.what;
            for (int j = 0; j < 3; ++j)
                EXPECT_TRUE(near(painter.triangles[0].p[j], row.triangle[size_t(j)], 1e-6f)) << row.what << " " << j;
        }
    }
    // Case 1 with corner 1 at 0.9995: edge 0 differs by 0.0005 and takes
    // corner 0 itself.
    const float close[8] = {1.0f, 0.9995f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    painter.triangles.clear();
    ASSERT_TRUE(polygonise(close));
    ASSERT_EQ(painter.triangles.size(), 1u);
    // Only corner 0 is inside, so this is the row of case 1 again, and its first vertex belongs to
    // edge 0.
    EXPECT_TRUE(near(painter.triangles[0].p[0], CVector3(0, 0, 0), 1e-7f));
}

TEST_F(MarchingCubes, EachTriangleCornerCarriesTheWeightsOfItsEdgesFirstCorner)
{
    // Corner 6 inside: edges 5 (5-6), 6 (6-7) and 10 (2-6) start at three
    // different corners.
    const float corner[8] = {0, 0, 0, 0, 0, 0, 1.5f, 0};
    std::vector<float> weights(8 * 2 * 2 * 2);
    // Weight record of corner (x, y, z): two materials, (x + 2y + 4z, 100).
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z) {
                // The record of corner (1, 0, 1) starts at (4 + 1) * 2 = 10 and holds 5 and 100. x
                // + 2y + 4z differs for all eight corners, so the first weight tells which corner
                // a record came from.
                const size_t at = size_t((x * 4 + y * 2 + z) * 2);
                weights[at] = float(x + 2 * y + 4 * z);
                weights[at + 1] = 100.0f;
            }
    TOstrelMesherState state;
    state.setMaterialCount(2);
    // The state gets a bare pointer, so the vector has to live until polygonise has returned.
    state.cornerWeights = weights.data();
    // Counted in floats like the density strides, but doubled, because each corner has two
    // weights.
    state.weightStride[0] = 8;
    state.weightStride[1] = 4;
    state.weightStride[2] = 2;
    ASSERT_TRUE(polygonise(corner, &state));
    ASSERT_EQ(painter.triangles.size(), 1u);
    // Corner 6 alone inside sets bit 6, which is case 64.
    const int8_t* row = marchingCubesTriangleTable()[64];
    std::vector<float> seen;
    for (int j = 0; j < 3; ++j) {
        // The expected weights are those of the first corner in kCubeEdgeCorners, unblended,
        // whether or not that corner is the inside one.
        const int* first = kCubeCorner[kCubeEdgeCorners[row[j]][0]];
        EXPECT_EQ(painter.triangles[0].weights[j][0], float(first[0] + 2 * first[1] + 4 * first[2])) << j;
        EXPECT_EQ(painter.triangles[0].weights[j][1], 100.0f);
        seen.push_back(painter.triangles[0].weights[j][0]);
    }
    // Would fail if the three triangle corners shared one weight record.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_NE(seen[0], seen[2]);
}

// ---------------------------------------------------------------------------
// Whole fields against scikit-image.

namespace {

class MarchingCubesReference : public testsupport::TempFolderTest {
protected:
    struct Field {
        int n[3];
        std::vector<float> v; // z fastest
        // With n = {10, 10, 10}, sample (1, 2, 3) is at (1 * 10 + 2) * 10 + 3 = 123. There is no
        // range check.
        float& at(int x, int y, int z) { return v[size_t((x * n[1] + y) * n[2] + z)]; }
    };

    // Runs our polygoniser over the field and the reference script; its
    // figures by name.
    std::map<std::string, double> compare(Field& f, const std::string& name)
    {
        // This fixture does not derive from the one above, so the tables have to be set up here.
        initMarchingCubesTables();
        scenetest::RecordingPainter painter;
        TOstrelMesherState state;
        // A cube needs a sample on both sides, so there is one cube fewer than samples on each
        // axis: 40 samples give 39 cubes.
        for (int x = 0; x + 1 < f.n[0]; ++x)
            for (int y = 0; y + 1 < f.n[1]; ++y)
                for (int z = 0; z + 1 < f.n[2]; ++z) {
                    SDensityCube cube;
                    // The cube is a window into the field itself; the strides lead from its lowest
                    // corner to the neighbours.
                    cube.base = &f.at(x, y, z);
                    cube.stride[0] = f.n[1] * f.n[2];
                    cube.stride[1] = f.n[2];
                    cube.stride[2] = 1;
                    // The sample index serves as origin with a cell size of 1, so all cubes share
                    // one coordinate system measured in samples.
                    polygoniseCube(painter, cube, state, CVector3(float(x), float(y), float(z)), CVector3(1, 1, 1));
                }
        const std::string fieldFile = (dir / (name + ".field")).string();
        const std::string ourFile = (dir / (name + ".txt")).string();
        {
            // Three 32-bit sizes followed by the raw floats, z fastest, in the machine's byte
            // order. The block closes the stream, so the data is on disk before the script reads
            // it.
            std::ofstream out(fieldFile, std::ios::binary);
            const int32_t dims[3] = {f.n[0], f.n[1], f.n[2]};
            out.write(reinterpret_cast<const char*>(dims), sizeof(dims));
            out.write(reinterpret_cast<const char*>(f.v.data()), std::streamsize(f.v.size() * sizeof(float)));
        }
        {
            std::ofstream out(ourFile);
            char line[128];
            for (const auto& t : painter.triangles)
                for (const CVector3& p : t.p) {
                    // Nine significant digits are enough to bring a float back exactly. Each
                    // triangle takes three lines, and shared vertices are written again for each
                    // triangle.
                    std::snprintf(line, sizeof(line), "%.9g %.9g %.9g\n", double(p.x), double(p.y), double(p.z));
                    out << line;
                }
        }
        std::string text;
        EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/mc_reference.py",
                                        fieldFile, ourFile},
                                       &text),
                  0);
        std::map<std::string, double> figures;
        std::istringstream in(text);
        std::string key;
        double value;
        // Reads pairs of a name and a number and stops at the first pair that does not parse. If
        // the script fails the map may be empty, so the tests assert that a key exists before they
        // use at(), which throws on a missing one.
        while (in >> key >> value)
            figures[key] = value;
        return figures;
    }
};

} // namespace

TEST_F(MarchingCubesReference, ASampledSphereAgreesInVerticesTrianglesAndArea)
{
    Field f{{40, 40, 40}, std::vector<float>(40 * 40 * 40)};
    const float r = 15.3f;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
            for (int z = 0; z < 40; ++z) {
                // The centre lies off the grid, and the sphere spans about 3.9 to 35.2, well
                // within samples 0 to 39, so the surface is closed. The value is 2 at the centre,
                // exactly 1 at distance r, and less beyond it.
                const float dx = float(x) - 19.6f, dy = float(y) - 19.2f, dz = float(z) - 19.9f;
                f.at(x, y, z) = 2.0f - std::sqrt(dx * dx + dy * dy + dz * dz) / r;
            }
    const auto fig = compare(f, "sphere");
    ASSERT_GT(fig.count("ref_triangles"), 0u);
    EXPECT_GT(fig.at("ref_triangles"), 1000.0);
    EXPECT_EQ(fig.at("our_triangles"), fig.at("ref_triangles"));
    EXPECT_EQ(fig.at("our_vertices"), fig.at("ref_vertices"));
    // Bounded in both directions, so neither side may have a vertex that is far from all vertices
    // of the other.
    EXPECT_LE(fig.at("ref_to_ours"), 1e-5);
    EXPECT_LE(fig.at("ours_to_ref"), 1e-5);
    EXPECT_NEAR(fig.at("our_area") / fig.at("ref_area"), 1.0, 0.001);
    // Closed and wound inwards: the signed volume is minus the enclosed one.
    EXPECT_NEAR(-fig.at("our_volume") / fig.at("ref_volume"), 1.0, 0.001);
}

TEST_F(MarchingCubesReference, RandomFieldsAgreeInTheirVertexPositions)
{
    // The fixed seed makes the fields the same each time the test runs; the three rounds go on
    // drawing from one generator and so differ from each other.
    CQelRandom random(1234);
    for (int run = 0; run < 3; ++run) {
        const int n = 10;
        Field f{{n, n, n}, std::vector<float>(size_t(n * n * n))};
        // Values at least 0.001 away from 1.0: no sample sits near the level
        // and every crossed edge differs by more than 0.001.
        for (float& v : f.v) {
            // Draws again while the value is too close to the level: results of next() from 16368
            // to 16400 are refused.
            do
                v = float(random.next()) / 16384.0f;
            while (std::fabs(v - 1.0f) < 0.001f);
        }
        const auto fig = compare(f, "random" + std::to_string(run));
        ASSERT_GT(fig.count("ref_vertices"), 0u);
        EXPECT_GT(fig.at("ref_vertices"), 100.0);
        // Vertices depend only on the crossed edges, not on how triangles join them; triangle
        // counts and areas are not compared here.
        EXPECT_EQ(fig.at("our_vertices"), fig.at("ref_vertices")) << run;
        EXPECT_LE(fig.at("ref_to_ours"), 1e-5) << run;
        EXPECT_LE(fig.at("ours_to_ref"), 1e-5) << run;
    }
}
