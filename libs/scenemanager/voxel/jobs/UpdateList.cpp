/*
 * Marks voxels in a stack of bit grids and answers from it whether a box of the world holds a
 * mark. The constructor fixes the number and size of the grids; a refused box leaves m_levels
 * empty, and mark, isMarked and wants test for that. Marks reach the grids through mark(), which
 * markBox and flushPending call voxel by voxel. Pending cells are invisible to wants and isMarked
 * until flushPending has run.
 */
#include "voxel/jobs/UpdateList.h"

#include <algorithm>
#include <string>

#include "core/Log.h"

namespace {

// Cells of level `level` over an edge of n voxels (the last one may be cut).
int levelEdge(int n, int level)
{
    // Rounds up: 5 voxels at level 1 give (4 >> 1) + 1 = 3 cells, the last covering one voxel.
    return ((n - 1) >> level) + 1;
}

} // namespace

COzeUpdateList::COzeUpdateList(const CIntBox& box) : m_box(box)
{
    const int64_t w = int64_t(box.m_max.x) - box.m_min.x;
    const int64_t h = int64_t(box.m_max.y) - box.m_min.y;
    const int64_t d = int64_t(box.m_max.z) - box.m_min.z;
    if (w <= 0 || h <= 0 || d <= 0)
        return;
    if (w > kMaxCells || h > kMaxCells || d > kMaxCells || w * h * d > kMaxCells) {
        qelLogLine("Warning: update list of " + std::to_string(w) + " x " + std::to_string(h) + " x " +
                   std::to_string(d) + " cells refused");
        return;
    }
    const int smallest = int(std::min(w, std::min(h, d)));
    int count = 1;
    // A smallest edge of 5 passes 2 and 4 and stops at 8, giving 3 levels with cells of edge 1, 2
    // and 4.
    while ((2 << (count - 1)) <= smallest)
        ++count;
    m_levels.resize(size_t(count));
    for (int level = 0; level < count; ++level) {
        Array3DYBin& bits = m_levels[size_t(level)];
        bits.setSize(levelEdge(int(w), level), levelEdge(int(h), level), levelEdge(int(d), level));
        bits.clear();
    }
}

bool COzeUpdateList::cellOf(const CIVector3& p, int level, CIVector3* cell) const
{
    if (!m_box.contains(p))
        return false;
    *cell = CIVector3(int((int64_t(p.x) - m_box.m_min.x) >> level), int((int64_t(p.y) - m_box.m_min.y) >> level),
                      int((int64_t(p.z) - m_box.m_min.z) >> level));
    return true;
}

// A set bit implies set bits in the coarser cells above it, because marking climbs from level 0
// without gaps; that is why the climb may stop early. Voxel 5 from the origin sets cells 5, 2 and
// 1 on levels 0 to 2.
bool COzeUpdateList::mark(const CIVector3& position)
{
    CIVector3 cell;
    if (m_levels.empty() || !cellOf(position, 0, &cell))
        return false;
    for (int level = 0; level < getLevelCount(); ++level) {
        cellOf(position, level, &cell);
        if (m_levels[size_t(level)].testAndSet(cell.x, cell.y, cell.z)) {
            if (level == 0)
                return false;
            break;
        }
    }
    ++m_count;
    m_collected.push_back(position);
    return true;
}

void COzeUpdateList::markBox(const CIntBox& box)
{
    const CIntBox& b = m_box;
    const CIVector3 lo(std::max(box.m_min.x, b.m_min.x), std::max(box.m_min.y, b.m_min.y),
                       std::max(box.m_min.z, b.m_min.z));
    const CIVector3 hi(std::min(box.m_max.x, b.m_max.x), std::min(box.m_max.y, b.m_max.y),
                       std::min(box.m_max.z, b.m_max.z));
    for (int z = lo.z; z < hi.z; ++z)
        for (int x = lo.x; x < hi.x; ++x)
            for (int y = lo.y; y < hi.y; ++y)
                mark(CIVector3(x, y, z));
}

bool COzeUpdateList::isMarked(const CIVector3& position) const
{
    CIVector3 cell;
    return !m_levels.empty() && cellOf(position, 0, &cell) && m_levels[0].get(cell.x, cell.y, cell.z);
}

void COzeUpdateList::flushPending()
{
    // Neighbourhoods of close cells overlap; mark() refuses the repeats, so the count stays right.
    for (const CIVector3& p : m_pending)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    mark(CIVector3(p.x + dx, p.y + dy, p.z + dz));
    m_pending.clear();
    if (m_pending.capacity() > kPendingKept) {
        m_pending.shrink_to_fit();
        m_pending.reserve(kPendingKept);
    }
}

// A true answer may stem from a voxel beside the node, since cells are aligned to the list's
// origin: with origin 2, node 4 to 8 at level 2 becomes 2 to 5 and meets cells 0 and 1.
bool COzeUpdateList::wants(const CIntBox& node, int level) const
{
    if (level < 0 || level >= getLevelCount())
        return !m_levels.empty();
    const Array3DYBin& bits = m_levels[size_t(level)];
    // The cells of this level that the node meets, clipped to the list.
    auto range = [level](int64_t lo, int64_t hi, int64_t origin, int cells, int* first, int* last) {
        lo = std::max<int64_t>(lo - origin, 0);
        // The upper end becomes inclusive; a node wholly below the origin ends up negative here
        // and is rejected.
        hi = hi - origin - 1;
        if (hi < lo)
            return false;
        *first = int(lo >> level);
        *last = int(std::min<int64_t>(hi >> level, cells - 1));
        return *first <= *last;
    };
    int x0, x1, y0, y1, z0, z1;
    if (!range(node.m_min.x, node.m_max.x, m_box.m_min.x, bits.width(), &x0, &x1) ||
        !range(node.m_min.y, node.m_max.y, m_box.m_min.y, bits.height(), &y0, &y1) ||
        !range(node.m_min.z, node.m_max.z, m_box.m_min.z, bits.depth(), &z0, &z1))
        return false;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                if (bits.get(x, y, z))
                    return true;
    return false;
}
