/*
 * Keeps voxel marks in a stack of bit grids and widens them by one voxel. Marks enter at level 0
 * and climb by halving the coordinates; collect goes the opposite way, doubling them, and gathers
 * marked voxels in a list. The widening joins the two: it first fills that list, then marks around
 * each entry and empties it. The list is a shared member, so voxels gathered by an earlier collect
 * call are widened too.
 */
#include "voxel/storage/BitOctree.h"

#include <algorithm>

namespace {

int floorLog2(int32_t v)
{
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

int32_t levelExtent(int32_t size, int level)
{
    // Rounds up so that a partly covered cell still exists: size 5 at level 2 gives (5 + 3) >> 2 =
    // 2. The sum is 64-bit because a size near the int32 limit would overflow.
    const int64_t cells = (int64_t(size) + (int64_t(1) << level) - 1) >> level;
    return int32_t(std::max<int64_t>(cells, 1));
}

constexpr int kLeafGrowth = 1024;
constexpr int kLeafRoomKept = 16384;

} // namespace

CBitOctree::CBitOctree(int32_t sizeX, int32_t sizeY, int32_t sizeZ)
    : m_sizeX(std::max(sizeX, 1)), m_sizeY(std::max(sizeY, 1)), m_sizeZ(std::max(sizeZ, 1))
{
    // Extents 40, 8 and 20 give logs 5, 3 and 4, hence 6 levels, of which the lowest 4 are tested.
    const int lx = floorLog2(m_sizeX), ly = floorLog2(m_sizeY), lz = floorLog2(m_sizeZ);
    m_levelCount = std::max({lx, ly, lz}) + 1;
    m_topLevelCount = std::min({lx, ly, lz}) + 1;
    m_levels.resize(size_t(m_levelCount));
    for (int i = 0; i < m_levelCount; ++i) {
        Array3DYBin& level = m_levels[size_t(i)];
        level.setSize(levelExtent(m_sizeX, i), levelExtent(m_sizeY, i), levelExtent(m_sizeZ, i));
        level.clear();
    }
    m_leaves.setSize(64);
}

CBitOctree::~CBitOctree() = default;

bool CBitOctree::inLevel(int level, int32_t x, int32_t y, int32_t z) const
{
    const Array3DYBin& bits = m_levels[size_t(level)];
    return x >= 0 && y >= 0 && z >= 0 && x < bits.width() && y < bits.height() && z < bits.depth();
}

void CBitOctree::markUpwards(int32_t x, int32_t y, int32_t z)
{
    // Voxel coordinate 5 falls in cells 5, 2 and 1 on levels 0, 1 and 2. There is no range check
    // here, so callers must pass a position inside the region.
    for (int i = 0; i < m_levelCount; ++i)
        if (m_levels[size_t(i)].testAndSet(x >> i, y >> i, z >> i))
            return;
}

void CBitOctree::mark(const CIVector3& v)
{
    if (inLevel(0, v.x, v.y, v.z))
        markUpwards(v.x, v.y, v.z);
}

bool CBitOctree::isMarked(const CIVector3& v) const
{
    return inLevel(0, v.x, v.y, v.z) && m_levels[0].get(v.x, v.y, v.z);
}

int64_t CBitOctree::countMarked() const
{
    int64_t n = 0;
    const Array3DYBin& bits = m_levels[0];
    for (int32_t z = 0; z < bits.depth(); ++z)
        for (int32_t x = 0; x < bits.width(); ++x)
            for (int32_t y = 0; y < bits.height(); ++y)
                n += bits.get(x, y, z) ? 1 : 0;
    return n;
}

void CBitOctree::collect(const CIVector3& cell, int level)
{
    // The range test also drops children that do not exist: with extent 5, cell 2 of level 1 has
    // children 4 and 5, and 5 is outside.
    if (level < 0 || level >= m_levelCount || !inLevel(level, cell.x, cell.y, cell.z))
        return;
    Array3DYBin& bits = m_levels[size_t(level)];
    if (!bits.get(cell.x, cell.y, cell.z))
        return;
    if (level == 0) {
        if (m_leafCount >= m_leaves.getSize())
            m_leaves.setSize(m_leaves.getSize() + kLeafGrowth);
        m_leaves[m_leafCount++] = cell;
        return;
    }
    bits.unset(cell.x, cell.y, cell.z);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                collect(CIVector3(2 * cell.x + i, 2 * cell.y + j, 2 * cell.z + k), level - 1);
}

void CBitOctree::expand()
{
    const int top = m_topLevelCount - 1;
    const Array3DYBin& topBits = m_levels[size_t(top)];
    const int32_t w = topBits.width(), h = topBits.height(), d = topBits.depth();
    for (int32_t z = 0; z < d; ++z)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y)
                collect(CIVector3(x, y, z), top);
    // Marking starts only after all collecting is done. Were the two mixed, freshly marked
    // neighbours could be collected in turn and the marks would spread further than one voxel.
    for (int n = 0; n < m_leafCount; ++n) {
        const CIVector3 v = m_leaves[n];
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const int32_t x = v.x + dx, y = v.y + dy, z = v.z + dz;
                    if (x < 0 || y < 0 || z < 0 || x >= m_sizeX || y >= m_sizeY || z >= m_sizeZ)
                        continue;
                    markUpwards(x, y, z);
                }
    }
    // The count is reset before the list shrinks, so no entry in use is cut off. Up to 16384
    // places stay allocated for the next call.
    m_leafCount = 0;
    if (m_leaves.getSize() > kLeafRoomKept)
        m_leaves.setSize(kLeafRoomKept);
}
