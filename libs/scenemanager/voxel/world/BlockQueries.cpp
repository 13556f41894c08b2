/*
 * Computes side records, density factors, block boxes and tiles from plain numbers. The free
 * functions keep no state: they fill a vector of the caller or return a result, and the
 * completeness test reaches the world only through the two functions passed to it. The tile walker
 * keeps its whole position in its members, so begin() has to run before next(), which returns one
 * tile per call until the box is used up.
 */
#include "voxel/world/BlockQueries.h"

#include <algorithm>

namespace {

SOstrelSideList one(int32_t side, int32_t dx, int32_t dy, int32_t dz)
{
    SOstrelSideList list;
    list.count = 1;
    list.entries[0] = SOstrelSideNeighbour{side, dx, dy, dz};
    return list;
}

// Ceiling of a positive extent over a positive size.
int32_t tileCount(int32_t extent, int32_t size) { return extent / size + (extent % size != 0 ? 1 : 0); }

} // namespace

void buildCubeSideInfos(std::vector<COstrelSideInfo>& sides)
{
    // A vector that already has six records keeps its storage, so pointers to the records survive
    // a second fill.
    if (sides.size() != 6)
        std::vector<COstrelSideInfo>(6).swap(sides);
    constexpr int32_t u = 1024;
    // Per side: the neighbour across it, the axis, the two in-plane steps,
    // the quad's corners by corner index c = a + 2 b, outward.
    struct Row {
        CIVector3 across;
        int32_t axis;
        CIVector3 first, second;
        CIVector3 base;
        uint8_t outward;
    };
    // The outward flag follows the cross product of the two steps: y cross z points to +x, so side
    // 1 has 1 and side 0 has 0; x cross z points to -y, so side 2 has 1.
    const Row rows[6] = {
        {CIVector3(-1, 0, 0), 0, CIVector3(0, 1, 0), CIVector3(0, 0, 1), CIVector3(0, 0, 0), 0},
        {CIVector3(1, 0, 0), 0, CIVector3(0, 1, 0), CIVector3(0, 0, 1), CIVector3(u, 0, 0), 1},
        {CIVector3(0, -1, 0), 1, CIVector3(1, 0, 0), CIVector3(0, 0, 1), CIVector3(0, 0, 0), 1},
        {CIVector3(0, 1, 0), 1, CIVector3(1, 0, 0), CIVector3(0, 0, 1), CIVector3(0, u, 0), 0},
        {CIVector3(0, 0, -1), 2, CIVector3(1, 0, 0), CIVector3(0, 1, 0), CIVector3(0, 0, 0), 0},
        {CIVector3(0, 0, 1), 2, CIVector3(1, 0, 0), CIVector3(0, 1, 0), CIVector3(0, 0, u), 1},
    };
    for (int32_t s = 0; s < 6; ++s) {
        const Row& r = rows[s];
        COstrelSideInfo& info = sides[size_t(s)];
        info = COstrelSideInfo();
        // Sides come in pairs, so s ^ 1 is the opposite one: side 2 (-y) is hidden by side 3 of
        // the cell below.
        info.hiders = one(s ^ 1, r.across.x, r.across.y, r.across.z);
        info.axis = r.axis;
        info.alongFirst = one(s, r.first.x, r.first.y, r.first.z);
        info.alongSecond = one(s, r.second.x, r.second.y, r.second.z);
        info.quad.count = 4;
        for (int32_t c = 0; c < 4; ++c) {
            const int32_t a = c & 1, b = c >> 1;
            const CIVector3 p(r.base.x + u * (a * r.first.x + b * r.second.x),
                              r.base.y + u * (a * r.first.y + b * r.second.y),
                              r.base.z + u * (a * r.first.z + b * r.second.z));
            // cornerVertex swaps corners 2 and 3, so the vertices run around the square instead of
            // crossing it. On side 1, corner 3 is (1024, 1024, 1024) and becomes vertex 2.
            info.quad.positions[info.cornerVertex[c]] = p;
        }
        info.outward = r.outward;
    }
}

void setDetailFactors(std::vector<float>& factors, int32_t level)
{
    size_t count = 9;
    switch (level) {
    case 0: count = 1; break;
    case 1: count = 2; break;
    case 2: count = 3; break;
    case 3: count = 5; break;
    default: break;
    }
    if (factors.size() != count)
        std::vector<float>(count, 0.0f).swap(factors);
    std::fill(factors.begin(), factors.end(), 0.0f);
    // Level 1 has its own value; the longer tables share the named ones, so level 3 gives 0, 0.95,
    // 0.5, 0, 0.25.
    if (level == 1) {
        factors[1] = 0.85f;
        return;
    }
    const float named[9] = {0, 0.95f, 0.5f, 0, 0.25f, 0, 0, 0, 0.125f};
    for (size_t i = 1; i < count; ++i)
        factors[i] = named[i];
}

CIntBox blockVoxelBox(const CIVector3& block, int32_t worldHeight, int32_t meter)
{
    // The product is taken in 64 bits so that height times meter cannot overflow. Height 1024 and
    // meter 1 give 64, and block row 3 spans 192 to 256.
    const int64_t h = int64_t(worldHeight) * meter / 16;
    return CIntBox(block.x * 128, int32_t(block.y * h), block.z * 128, (block.x + 1) * 128,
                   int32_t((block.y + 1) * h), (block.z + 1) * 128);
}

bool isBoxComplete(const CIntBox& box, const CIntBox& worldColumnBox,
                   const std::function<CIVector3(const CIVector3&)>& blockOf,
                   const std::function<bool(const CIVector3&)>& built)
{
    const CIVector3 low(box.m_min.x - 2, box.m_min.y - 2, box.m_min.z - 2);
    const CIVector3 high(box.m_max.x + 2, box.m_max.y + 2, box.m_max.z + 2);
    const CIVector3 a = blockOf(low);
    const CIVector3 b = blockOf(high);
    for (int32_t z = a.z; z <= b.z; ++z)
        for (int32_t y = a.y; y <= b.y; ++y)
            for (int32_t x = a.x; x <= b.x; ++x) {
                // Tested before built is called, so that function is asked only about blocks
                // inside the world.
                if (x < worldColumnBox.m_min.x || x >= worldColumnBox.m_max.x || z < worldColumnBox.m_min.z ||
                    z >= worldColumnBox.m_max.z || y < worldColumnBox.m_min.y || y > 15)
                    return false;
                if (!built(CIVector3(x, y, z)))
                    return false;
            }
    return true;
}

void CBoxTileWalker::clear()
{
    hasTile = false;
    active = false;
}

void CBoxTileWalker::begin(const CIntBox& walked, const int32_t size[3])
{
    box = walked;
    for (int i = 0; i < 3; ++i)
        tileSize[i] = size[i];
    const CIVector3 extent = walked.m_max.sub(walked.m_min);
    // next() divides by tilesX, so a box or size without tiles must leave the walker inactive.
    const bool walkable = extent.x > 0 && extent.y > 0 && extent.z > 0 && size[0] > 0 && size[1] > 0 && size[2] > 0;
    tilesX = walkable ? tileCount(extent.x, size[0]) : 0;
    tilesY = walkable ? tileCount(extent.y, size[1]) : 0;
    tilesZ = walkable ? tileCount(extent.z, size[2]) : 0;
    tilesPerLayer = tilesX * tilesZ;
    layer = 0;
    tileIndex = 0;
    layerStarted = false;
    layerMinY = -1;
    layerMaxY = -1;
    hasTile = false;
    active = walkable;
}

bool CBoxTileWalker::next()
{
    if (!active) {
        hasTile = false;
        return false;
    }
    // The layer changes on the call after its last tile, so layerBox still matches that tile while
    // the caller uses it.
    if (tileIndex == tilesPerLayer) {
        layerStarted = false;
        ++layer;
        tileIndex = 0;
    }
    if (layer >= tilesY) {
        hasTile = false;
        active = false;
        return false;
    }
    if (!layerStarted) {
        layerStarted = true;
        layerMinY = box.m_min.y + layer * tileSize[1];
        layerMaxY = std::min(box.m_max.y, layerMinY + tileSize[1]);
        layerBox = CIntBox(CIVector3(box.m_min.x, layerMinY, box.m_min.z), CIVector3(box.m_max.x, layerMaxY, box.m_max.z));
    }
    // With tilesX = 3, index 4 is the second tile in x and in z. An extent of 20 cut by 8 gives
    // widths 8, 8 and 4.
    const int32_t x0 = box.m_min.x + tileSize[0] * (tileIndex % tilesX);
    const int32_t z0 = box.m_min.z + tileSize[2] * (tileIndex / tilesX);
    tile = CIntBox(x0, layerMinY, z0, std::min(box.m_max.x, x0 + tileSize[0]), layerMaxY,
                   std::min(box.m_max.z, z0 + tileSize[2]));
    hasTile = true;
    ++tileIndex;
    return true;
}
