/*
 * Derives the marching-cubes case tables from the cube's own geometry and uses them to turn one
 * cube of densities into triangles for a painter. The tables are built once for all 256 corner
 * patterns; afterwards they are only read. polygoniseCube turns the corner densities into a case
 * number, the case into triples of edge numbers, and each edge number into an interpolated point.
 * The weights in the mesher state are rewritten for each triangle just before it is painted.
 */
#include "voxel/mesh/MarchingCubes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "builder/EdgeInterpolation.h"
#include "voxel/mesh/Painter.h"

const int kCubeCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
const int kCubeEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

namespace {

uint16_t g_edgeTable[256];
int8_t g_triTable[256][16];

// The six faces as corner loops; each face's edges follow from its corners.
const int kFaceCorners[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};

// Takes the corners in either order and gives -1 when no edge joins them. The face loops list
// neighbouring corners, so buildCase gets a real edge each time.
int edgeBetween(int a, int b)
{
    for (int e = 0; e < 12; ++e)
        if ((kCubeEdgeCorners[e][0] == a && kCubeEdgeCorners[e][1] == b) ||
            (kCubeEdgeCorners[e][0] == b && kCubeEdgeCorners[e][1] == a))
            return e;
    return -1;
}

void midpoint(int e, float out[3])
{
    for (int a = 0; a < 3; ++a)
        out[a] = 0.5f * float(kCubeCorner[kCubeEdgeCorners[e][0]][a] + kCubeCorner[kCubeEdgeCorners[e][1]][a]);
}

// One case: the surface segments on every face join the crossed edges into
// closed loops (on a face with two inside corners opposite each other, each
// inside corner is cut off on its own); each loop is turned to face the
// inside corners, started at its smallest edge and split into a fan.
void buildCase(int c)
{
    const auto inside = [c](int k) { return (c >> k) & 1; };
    // Example, case 1 (only corner 0 inside): edges 0, 3 and 8 are crossed, so the mask is 1 + 8 +
    // 256 = 265. The loop 0, 3, 8 faces outwards and is turned, so the row becomes 0, 8, 3, -1.
    uint16_t edges = 0;
    for (int e = 0; e < 12; ++e)
        if (inside(kCubeEdgeCorners[e][0]) != inside(kCubeEdgeCorners[e][1]))
            edges |= uint16_t(1u << e);
    g_edgeTable[c] = edges;
    // Every crossed edge lies on two faces and gets one neighbour from each, so its list ends with
    // exactly two entries. The walk below relies on that.
    std::vector<int> link[12];
    for (const auto& face : kFaceCorners) {
        int faceEdge[4];
        for (int i = 0; i < 4; ++i)
            faceEdge[i] = edgeBetween(face[i], face[(i + 1) % 4]);
        int crossed[4], n = 0;
        for (int i = 0; i < 4; ++i)
            if (edges & (1u << faceEdge[i]))
                crossed[n++] = i;
        // Going round a face the side changes an even number of times, so n is 0, 2 or 4.
        if (n == 2) {
            link[faceEdge[crossed[0]]].push_back(faceEdge[crossed[1]]);
            link[faceEdge[crossed[1]]].push_back(faceEdge[crossed[0]]);
        } else if (n == 4) {
            for (int i = 0; i < 4; ++i)
                if (inside(face[i])) {
                    // Edge i - 1 (mod 4) arrives at corner i and edge i leaves it: these two meet
                    // at the inside corner.
                    const int a = faceEdge[(i + 3) % 4], b = faceEdge[i];
                    link[a].push_back(b);
                    link[b].push_back(a);
                }
        }
    }
    // Sets each byte to 0xFF, which reads as -1, so a row is ended wherever the writing stops.
    std::memset(g_triTable[c], -1, sizeof(g_triTable[c]));
    int written = 0;
    bool used[12] = {};
    for (int start = 0; start < 12; ++start) {
        if (!(edges & (1u << start)) || used[start])
            continue;
        std::vector<int> loop{start};
        used[start] = true;
        int prev = -1, cur = start;
        for (;;) {
            // Goes on to the neighbour the walk did not come from. Two faces share a single edge,
            // so the two neighbours differ and a loop has at least three edges.
            const int next = link[cur][0] != prev ? link[cur][0] : link[cur][1];
            if (next == start)
                break;
            loop.push_back(next);
            used[next] = true;
            prev = cur;
            cur = next;
        }
        // Orientation: the loop's normal (Newell) against the directions
        // from the outside to the inside corner of its edges.
        float normal[3] = {0, 0, 0}, toInside[3] = {0, 0, 0};
        for (size_t i = 0; i < loop.size(); ++i) {
            float p[3], q[3];
            midpoint(loop[i], p);
            midpoint(loop[(i + 1) % loop.size()], q);
            normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
            normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
            normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
            const int a = kCubeEdgeCorners[loop[i]][0], b = kCubeEdgeCorners[loop[i]][1];
            const int in = inside(a) ? a : b, out = inside(a) ? b : a;
            for (int k = 0; k < 3; ++k)
                toInside[k] += float(kCubeCorner[in][k] - kCubeCorner[out][k]);
        }
        // Newell's sum gives the counter-clockwise normal; the triangles'
        // (v1 - v0) x (v2 - v0) points the same way.
        if (normal[0] * toInside[0] + normal[1] * toInside[1] + normal[2] * toInside[2] < 0)
            std::reverse(loop.begin() + 1, loop.end());
        // A loop of n edges gives n - 2 triangles that share loop[0].
        for (size_t i = 1; i + 1 < loop.size(); ++i) {
            g_triTable[c][written++] = int8_t(loop[0]);
            g_triTable[c][written++] = int8_t(loop[i]);
            g_triTable[c][written++] = int8_t(loop[i + 1]);
        }
    }
}

std::once_flag g_tablesOnce;
std::atomic<bool> g_tablesReady{false};

} // namespace

// The cube points into values, which must outlive it unchanged in size. Corners reach one sample
// beyond cell on each axis, so cell cannot be the last sample of a line.
SDensityCube SDensityCube::of(const Array3DY<float>& values, const CIVector3& cell)
{
    SDensityCube cube;
    cube.base = &values.get(unsigned(cell.x), unsigned(cell.y), unsigned(cell.z));
    cube.stride[0] = values.getLineLength();
    cube.stride[1] = 1;
    cube.stride[2] = values.getSliceLength();
    return cube;
}

void initMarchingCubesTables()
{
    std::call_once(g_tablesOnce, [] {
        for (int c = 0; c < 256; ++c)
            buildCase(c);
        // Set after the last case: a thread that reads true with acquire order also sees the
        // finished tables and can skip the once-flag.
        g_tablesReady.store(true, std::memory_order_release);
    });
}

const uint16_t* marchingCubesEdgeTable()
{
    initMarchingCubesTables();
    return g_edgeTable;
}

const int8_t (*marchingCubesTriangleTable())[16]
{
    initMarchingCubesTables();
    return g_triTable;
}

bool polygoniseCube(COstrelPainter& painter, const SDensityCube& values, TOstrelMesherState& state,
                    const CVector3& origin, const CVector3& size)
{
    if (!g_tablesReady.load(std::memory_order_acquire))
        initMarchingCubesTables();
    float v[8];
    int cubeCase = 0;
    for (int k = 0; k < 8; ++k) {
        v[k] = values.base[kCubeCorner[k][0] * values.stride[0] + kCubeCorner[k][1] * values.stride[1] +
                           kCubeCorner[k][2] * values.stride[2]];
        if (v[k] >= 0.9999f)
            cubeCase |= 1 << k;
    }
    // With all corners on one side (case 0 or 255) no edge is crossed and nothing is painted.
    if (g_edgeTable[cubeCase] == 0)
        return false;
    const int8_t* row = g_triTable[cubeCase];
    const int m = state.materialCount;
    for (int t = 0; row[t] != -1; t += 3) {
        CVector3 p[3];
        for (int j = 0; j < 3; ++j) {
            const int e = row[t + j];
            const int a = kCubeEdgeCorners[e][0], b = kCubeEdgeCorners[e][1];
            const CVector3 pa(float(kCubeCorner[a][0]) * size.x + origin.x, float(kCubeCorner[a][1]) * size.y + origin.y,
                              float(kCubeCorner[a][2]) * size.z + origin.z);
            const CVector3 pb(float(kCubeCorner[b][0]) * size.x + origin.x, float(kCubeCorner[b][1]) * size.y + origin.y,
                              float(kCubeCorner[b][2]) * size.z + origin.z);
            p[j] = interpolateEdgePoint(v[a], v[b], pa, pb);
            // Without corner weights, or when the target holds fewer than m entries, the corner's
            // weights are left as they were.
            if (m > 0 && state.cornerWeights && int(state.triangleWeights[j].size()) >= m) {
                const float* w = state.cornerWeights + kCubeCorner[a][0] * state.weightStride[0] +
                                 kCubeCorner[a][1] * state.weightStride[1] + kCubeCorner[a][2] * state.weightStride[2];
                std::copy(w, w + m, state.triangleWeights[j].begin());
            }
        }
        painter.paintTriangle(p[0], p[1], p[2], state);
    }
    return true;
}
