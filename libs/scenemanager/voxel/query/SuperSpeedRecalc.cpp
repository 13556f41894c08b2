/*
 * Derives flags, material and density for the voxels of a box, merges them level by level into
 * coarser cells held in flat arrays, lists cells where a surface passes, and copies the results
 * into an octree. runSuperSpeedRecalc sets the pass boxes and the mark before running, because the
 * passes read them. recalc1 fills the voxel layer, recalc2 and recalcdown merge eight cells into
 * one going upwards, then reduce walks down, using the merged flags and uniform bits to skip
 * cells. The write traversal needs these finished layers and looks them up by position.
 */
#include "voxel/query/SuperSpeedRecalc.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Log.h"
#include "core/QelOB.h"
#include "core/Report.h"
#include "voxel/query/BlockTypeTable.h"
#include "voxel/query/VoxelDerivation.h"

namespace {

// Children in the order (0,0,0), (1,0,0), (0,1,0), (1,1,0), (0,0,1), ...
inline CIVector3 childOffset(int i, int edge)
{
    return CIVector3((i & 1) ? edge : 0, (i & 2) ? edge : 0, (i & 4) ? edge : 0);
}

// The bound is strict: density byte 254 gives exactly 254 / 127 = 2.0 and fails, so at voxel level
// only byte 255 (about 2.008) passes.
inline bool aboveTwo(float v) { return v > 2.0f; }

inline int floorShift(int v, int k) { return v >> k; } // arithmetic on every target we build for

// Box maxima are exclusive, so the last voxel inside is shifted and 1 added; cells the box only
// partly covers are counted too. With k = 1, the range -1 .. 5 becomes -1 .. 3, which is four
// cells.
CIntBox shiftBox(const CIntBox& b, int k)
{
    return CIntBox(floorShift(b.m_min.x, k), floorShift(b.m_min.y, k), floorShift(b.m_min.z, k),
                   floorShift(b.m_max.x - 1, k) + 1, floorShift(b.m_max.y - 1, k) + 1,
                   floorShift(b.m_max.z - 1, k) + 1);
}

} // namespace

// An outer box that is empty on some axis holds nothing either, since a non-empty inner box cannot
// fit in it. Levels with an empty pass box therefore reject every cube.
bool boxInside(const CIntBox& inner, const CIntBox& outer)
{
    return inner.m_min.x < inner.m_max.x && inner.m_min.y < inner.m_max.y && inner.m_min.z < inner.m_max.z &&
           inner.m_min.x >= outer.m_min.x && inner.m_min.y >= outer.m_min.y && inner.m_min.z >= outer.m_min.z &&
           inner.m_max.x <= outer.m_max.x && inner.m_max.y <= outer.m_max.y && inner.m_max.z <= outer.m_max.z;
}

// Only allocates and resets the layers; the pass boxes, limits, reduce box and mark must be filled
// in before run. levels is clamped to 0 .. 10, so a request for 12 gives a level count of 11.
COzeSuperSpeedRecalc::COzeSuperSpeedRecalc(const CVoxelBlockTypeTable* controller, void* second,
                                           const CIVector3& size, int levels, Array3DYContainer<TOstrelData>* input)
    : m_controller(controller), m_second(second), m_size(size), m_levelCount(std::clamp(levels, 0, 10) + 1),
      m_input(input)
{
    m_updates.setSize(128);
    CIntBox inputBox;
    if (input && !input->isCompressed())
        inputBox = input->getBox();
    m_firstLayer.m_origin = inputBox.m_min;
    m_firstLayer.m_array.setSize(std::max(0, inputBox.width()), std::max(0, inputBox.height()),
                                 std::max(0, inputBox.depth()));
    for (int z = 0; z < m_firstLayer.m_array.depth(); ++z)
        for (int x = 0; x < m_firstLayer.m_array.width(); ++x) {
            SFirstLayer* column = m_firstLayer.m_array.column(x, z);
            for (int y = 0; y < m_firstLayer.m_array.height(); ++y)
                column[y] = SFirstLayer();
        }

    m_secondLayers.resize(size_t(m_levelCount));
    m_levelBoxes.assign(size_t(m_levelCount), CIntBox());
    m_spareBoxes.assign(size_t(m_levelCount), CIntBox());
    m_passBoxes.assign(size_t(m_levelCount), CIntBox());
    m_reduceLimits.assign(size_t(m_levelCount), CIntBox());
    const bool hasCells = inputBox.width() > 0 && inputBox.height() > 0 && inputBox.depth() > 0;
    for (int i = 1; i < m_levelCount; ++i) {
        // Kept in voxel coordinates at every level; cellIndex does the shifting. An input from -1
        // to 33 needs 18 cells at level 1 (-1 .. 16), one more than 34 / 2, which is why the size
        // comes from shiftBox.
        m_levelBoxes[size_t(i)] = inputBox;
        if (!hasCells)
            continue;
        const CIVector3 n = shiftBox(inputBox, i).size();
        Array3DY<SSecondLayer>& a = m_secondLayers[size_t(i)];
        a.setSize(n.x, n.y, n.z);
        for (int z = 0; z < n.z; ++z)
            for (int x = 0; x < n.x; ++x) {
                SSecondLayer* column = a.column(x, z);
                for (int y = 0; y < n.y; ++y)
                    column[y] = m_empty;
            }
    }

    // Sizes 1, 2, 4 .. 128 map to levels 0 .. 7 and the others stay at -1, which markUpdate takes
    // as nothing to do. Levels 8 to 10 have no size here.
    std::fill(std::begin(m_sizeToLevel), std::end(m_sizeToLevel), -1);
    for (int k = 0; k <= 7; ++k)
        m_sizeToLevel[1 << k] = k;
}

// Both terms are shifted before subtracting. With a box minimum of -1 at level 1, position 0 gets
// index 0 - (-1) = 1; shifting the difference would give 0 and put voxels -1 and 0 in one cell,
// off the octree's grid.
CIVector3 COzeSuperSpeedRecalc::cellIndex(int level, const CIVector3& p) const
{
    const CIntBox& b = m_levelBoxes[size_t(level)];
    return CIVector3(floorShift(p.x, level) - floorShift(b.m_min.x, level),
                     floorShift(p.y, level) - floorShift(b.m_min.y, level),
                     floorShift(p.z, level) - floorShift(b.m_min.z, level));
}

COzeSuperSpeedRecalc::SFirstLayer* COzeSuperSpeedRecalc::firstCell(const CIVector3& p)
{
    const CIVector3 l = p - m_firstLayer.m_origin;
    const Array3DY<SFirstLayer>& a = m_firstLayer.m_array;
    if (l.x < 0 || l.y < 0 || l.z < 0 || l.x >= a.width() || l.y >= a.height() || l.z >= a.depth())
        return nullptr;
    return &a.get(unsigned(l.x), unsigned(l.y), unsigned(l.z));
}

// Level 0 has no cells of this type, so it yields null like any level or position out of range.
// The merging and inside tests read null as m_empty; the others leave the cell alone.
COzeSuperSpeedRecalc::SSecondLayer* COzeSuperSpeedRecalc::levelCell(int level, const CIVector3& p)
{
    if (level < 1 || level >= m_levelCount)
        return nullptr;
    const CIVector3 c = cellIndex(level, p);
    const Array3DY<SSecondLayer>& a = m_secondLayers[size_t(level)];
    if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= a.width() || c.y >= a.height() || c.z >= a.depth())
        return nullptr;
    return &a.get(unsigned(c.x), unsigned(c.y), unsigned(c.z));
}

// The order is fixed: each pass reads what the one before it wrote, from voxels to level 1 and
// from there to the top level.
void COzeSuperSpeedRecalc::recalc()
{
    recalc1();
    recalc2();
    recalcdown();
}

void COzeSuperSpeedRecalc::recalc1()
{
    if (!m_input || m_input->isCompressed() || m_passBoxes.empty())
        return;
    const CIntBox box = m_passBoxes[0];
    m_currentBox = box;
    const CIntBox in = m_input->getBox();
    const CVoxelBlockTypeTable* table = m_controller;
    // A neighbourhood of one value (type 7 reads as the voxel itself)
    // derives the same data wherever it lies: most of a generated box is
    // open air above the ground and solid ground below it. Going up a
    // column, a stretch of voxels whose nine columns hold one value in every
    // row from the one below the first to the one above the last (the
    // middle column that very value, the others it or type 7) takes the
    // data of that value, derived once.
    bool memoValid = false;
    TOstrelData memoValue;
    SVoxelDerivation memoDerived{};
    for (int z = box.m_min.z; z < box.m_max.z; ++z)
        for (int x = box.m_min.x; x < box.m_max.x; ++x) {
            // True when the whole ring of neighbours in x and z lies in the input. Only then are
            // the column pointers set, so rowHolds may be called for such columns only.
            const bool innerColumn = x > in.m_min.x && z > in.m_min.z && x + 1 < in.m_max.x && z + 1 < in.m_max.z;
            // The nine columns around (x, z), indexed by y - in.m_min.y; the
            // middle one is columns[4].
            const TOstrelData* columns[9] = {};
            if (innerColumn)
                for (int dz = 0; dz < 3; ++dz)
                    for (int dx = 0; dx < 3; ++dx)
                        columns[dx + 3 * dz] =
                            m_input->m_array.column(x + dx - 1 - in.m_min.x, z + dz - 1 - in.m_min.z);
            // The middle column must equal v exactly, even if v is of type 7, because it supplies
            // the voxel itself. The eight others may also be type 7, which is replaced by that
            // voxel in the general path below.
            auto rowHolds = [&](int row, const TOstrelData& v) {
                for (int i = 0; i < 9; ++i) {
                    const TOstrelData& n = columns[i][row];
                    if (!(n == v) && (i == 4 || n.getType() != 7))
                        return false;
                }
                return true;
            };
            // The first-layer cells of the column from the box's bottom up.
            SFirstLayer* outColumn = firstCell(CIVector3(x, box.m_min.y, z));
            // Rows reachable by stepping outColumn up to the top of the first layer. It is 0 when
            // the column's bottom cell is outside the layer; each voxel is then looked up on its
            // own.
            const int outRows = outColumn ? m_firstLayer.m_origin.y + m_firstLayer.m_array.height() - box.m_min.y : 0;
            for (int y = box.m_min.y; y < box.m_max.y; ++y) {
                const CIVector3 p(x, y, z);
                SFirstLayer* out = y - box.m_min.y < outRows ? outColumn + (y - box.m_min.y) : firstCell(p);
                if (!out || !in.contains(p))
                    continue;
                const TOstrelData v = m_input->getData(p);
                // 1. The neighbourhood; type 7 (and cells beyond the input)
                // read as the voxel itself.
                if (innerColumn && y > in.m_min.y && y + 1 < in.m_max.y) {
                    const int row = y - in.m_min.y;
                    if (rowHolds(row - 1, v) && rowHolds(row, v) && rowHolds(row + 1, v)) {
                        // Rows row - 1 .. last all hold v: the voxels of rows
                        // row .. last - 1 inside the pass box and the first layer.
                        int last = row + 1;
                        const int lastVoxelRow = std::min(box.m_max.y - in.m_min.y, outRows + box.m_min.y - in.m_min.y);
                        // A voxel needs the row above it to hold v as well, so the stretch ends
                        // one voxel before last. If rows 3 to 9 match and row is 4, last becomes 9
                        // and voxels 4 to 8 can be filled.
                        while (last < lastVoxelRow && last + 1 < in.height() && rowHolds(last + 1, v))
                            ++last;
                        // The remembered result stays valid from column to column because the
                        // table and m_mark do not change during the pass. It is derived again only
                        // when the value differs.
                        if (!memoValid || !(memoValue == v)) {
                            for (TOstrelData& n : m_neighbourhood)
                                n = v;
                            memoDerived = deriveVoxel(table, m_neighbourhood, m_mark);
                            memoValue = v;
                            memoValid = true;
                        }
                        const int end = std::min(last, lastVoxelRow);
                        for (int r = row; r < end; ++r, ++out) {
                            out->flags = memoDerived.flags;
                            out->material = memoDerived.material;
                            out->density = memoDerived.density;
                        }
                        // Leaves y on the last voxel filled, as the loop adds one more. With row 4
                        // and end 9, y grows by 4 and the loop then goes on at row 9.
                        y += end - row - 1;
                        continue;
                    }
                    // Whole columns of three cells along y.
                    for (int i = 0; i < 9; ++i) {
                        const TOstrelData* column = columns[i] + (row - 1);
                        for (int dy = 0; dy < 3; ++dy) {
                            const TOstrelData& n = column[dy];
                            // columns runs over x then z, while the neighbourhood is ordered x, y,
                            // z with strides 1, 3 and 9. For i = 5 and dy = 1 the index is 2 + 3 +
                            // 9 = 14, the neighbour at x + 1. The slower branch below must keep
                            // the same order.
                            m_neighbourhood[(i % 3) + 3 * dy + 9 * (i / 3)] = n.getType() == 7 ? v : n;
                        }
                    }
                } else {
                    for (int i = 0; i < 27; ++i) {
                        const CIVector3 q(x + i % 3 - 1, y + (i / 3) % 3 - 1, z + i / 9 - 1);
                        TOstrelData n = in.contains(q) ? m_input->getData(q) : v;
                        if (n.getType() == 7)
                            n = v;
                        m_neighbourhood[i] = n;
                    }
                }
                const SVoxelDerivation derived = deriveVoxel(table, m_neighbourhood, m_mark);
                out->flags = derived.flags;
                out->material = derived.material;
                out->density = derived.density;
            }
        }
}

// p is the lower corner of a cell on the level's grid. The level below must be finished, as its
// eight cells are the only source of the density, material and combined flags; own flags are read
// but not changed.
void COzeSuperSpeedRecalc::mergeChildren(int level, const CIVector3& p)
{
    SSecondLayer* cell = levelCell(level, p);
    if (!cell)
        return;
    const int half = 1 << (level - 1);
    float values[8];
    uint16_t flags[8], materials[8];
    bool uniform[8];
    for (int i = 0; i < 8; ++i) {
        const CIVector3 q = p + childOffset(i, half);
        if (level == 1) {
            const SFirstLayer* c = firstCell(q);
            const SFirstLayer empty;
            const SFirstLayer& f = c ? *c : empty;
            // Brings the byte to the float scale of the higher levels, where 127 is 1.0. A voxel
            // outside the first layer counts as density 255 with no flags.
            values[i] = float(f.density) / 127.0f;
            flags[i] = f.flags;
            materials[i] = f.material;
            uniform[i] = true;
        } else {
            const SSecondLayer* c = levelCell(level - 1, q);
            const SSecondLayer& s = c ? *c : m_empty;
            values[i] = s.density;
            flags[i] = s.flags;
            materials[i] = s.material;
            uniform[i] = s.uniform != 0;
        }
    }
    combineChildren(m_controller, values, materials, &cell->density, &cell->material);
    uint16_t combined = cell->ownFlags;
    for (uint16_t f : flags)
        combined |= f;
    cell->flags = combined;
    // A uniform cell stands for everything below it: descend stops there, and the write asks for
    // no split. Own flags therefore rule it out, and each child must carry the full set of
    // combined flags.
    bool same = cell->ownFlags == 0;
    // Level 1 tolerates more than the levels above. A child at 1.0 under a cell at 0.93 differs by
    // 0.07, which passes at level 1 but not at level 2. Written as a negated less-than, the test
    // also turns down a NaN.
    const float limit = level == 1 ? 0.1f : 0.05f;
    for (int i = 0; i < 8 && same; ++i) {
        if (aboveTwo(values[i]) != aboveTwo(cell->density) || !(std::fabs(values[i] - cell->density) < limit))
            same = false;
        else if (level == 1)
            same = flags[i] == combined && (materials[i] == cell->material || materials[i] == 0);
        else
            same = uniform[i] && flags[i] == combined && materials[i] == cell->material;
    }
    cell->uniform = same ? 1 : 0;
}

// Pass box 1 is aligned to 2, so each step lands on a cell corner and the eight voxels of each
// cell lie in pass box 0.
void COzeSuperSpeedRecalc::recalc2()
{
    if (m_levelCount < 2)
        return;
    const CIntBox box = m_passBoxes[1];
    m_currentBox = box;
    for (int z = box.m_min.z; z < box.m_max.z; z += 2)
        for (int x = box.m_min.x; x < box.m_max.x; x += 2)
            for (int y = box.m_min.y; y < box.m_max.y; y += 2)
                mergeChildren(1, CIVector3(x, y, z));
}

void COzeSuperSpeedRecalc::recalcdown()
{
    // Must go upwards, since level j reads the cells of level j - 1. Pass boxes are nested, so the
    // children read here were merged in the round before.
    for (int j = 2; j < m_levelCount; ++j) {
        const CIntBox box = m_passBoxes[size_t(j)];
        m_currentBox = box;
        const int step = 1 << j;
        for (int z = box.m_min.z; z < box.m_max.z; z += step)
            for (int x = box.m_min.x; x < box.m_max.x; x += step)
                for (int y = box.m_min.y; y < box.m_max.y; y += step)
                    mergeChildren(j, CIVector3(x, y, z));
    }
}

// With set, mask holds the bits to add; without it, mask holds the bits to keep. Flags 0x21 with
// mask 0x20 stay 0x21 in the first case and become 0x20 in the second.
void COzeSuperSpeedRecalc::markUpdate(const CIVector3& position, int size, uint16_t mask, bool set)
{
    const int level = sizeToLevel(size);
    if (level < 0 || level >= m_levelCount)
        return;
    if (level == 0) {
        SFirstLayer* c = firstCell(position);
        if (!c)
            return;
        const uint16_t result = set ? uint16_t(c->flags | mask) : uint16_t(c->flags & mask);
        // An unchanged word returns early, so the cells above keep their uniform bit.
        if (result == c->flags)
            return;
        c->flags = result;
    } else {
        SSecondLayer* c = levelCell(level, position);
        if (!c)
            return;
        const uint16_t result = set ? uint16_t(c->ownFlags | mask) : uint16_t(c->ownFlags & mask);
        if (result == c->ownFlags)
            return;
        if (set)
            c->flags = uint16_t(c->flags | mask | c->ownFlags);
        else
            c->flags = uint16_t(c->flags & mask);
        c->ownFlags = result;
    }
    // A cell above may no longer answer for this one, or the write could end its walk before
    // reaching the change. Only the uniform bit is dropped; the combined flags above stay as they
    // were.
    for (int k = level + 1; k < m_levelCount; ++k)
        if (m_passBoxes[size_t(k)].contains(position))
            if (SSecondLayer* up = levelCell(k, position))
                up->uniform = 0;
}

// Runs after the walk because descend steers by bit 0x20: marking neighbours during the walk could
// make it search them in turn. Sizes up to 8 (levels 0 to 3) are marked, entries of size 16 are
// not, and the count then returns to 0.
void COzeSuperSpeedRecalc::flushUpdates()
{
    const int n = m_updateAccess.getCount();
    for (int i = 0; i < n; ++i) {
        const SUpdateVoxelData u = m_updates[i];
        if (u.size <= 8)
            markUpdate(CIVector3(u.x, u.y, u.z), u.size, uint16_t(m_mark | 0x20), true);
    }
    m_updateAccess.setSizeAndCount(kListCut, 0);
}

// The default cap is 16 * 262144 = 4194304 entries. Entries past it are dropped and counted; the
// count runs on across calls of reduce, while the log line may appear once in each.
void COzeSuperSpeedRecalc::addUpdate(const CIVector3& corner, int size)
{
    if (m_updateAccess.getCount() >= m_listCap) {
        ++m_overflow;
        if (!m_overflowLogged) {
            m_overflowLogged = true;
            qelLogLine("Warning: the fast recalculation's update list is full (" + std::to_string(m_listCap) +
                       " entries); further cells are not listed");
        }
        return;
    }
    m_updateAccess.add(SUpdateVoxelData{corner.x, corner.y, corner.z, size});
}

// True for densities under 0.9999, and above two unless 0x0800 is set. Voxel byte 126 is inside,
// 127 to 254 are not, and 255 depends on the flag. Cells outside the arrays have density 255 and
// no flags, so they read as inside.
bool COzeSuperSpeedRecalc::insideBit(int level, const CIVector3& position)
{
    float value;
    uint16_t flags;
    if (level == 0) {
        const SFirstLayer* c = firstCell(position);
        const SFirstLayer empty;
        value = float((c ? *c : empty).density) / 127.0f;
        flags = (c ? *c : empty).flags;
    } else {
        const SSecondLayer* c = levelCell(level, position);
        value = (c ? *c : m_empty).density;
        flags = (c ? *c : m_empty).flags;
    }
    return (aboveTwo(value) && !(flags & 0x0800)) || value < 0.9999f;
}

// Lists those of the 26 neighbours whose own 2 x 2 x 2 group of inside bits is mixed, meaning a
// surface passes there. Returns how many were new in this reduce, so 0 can also mean that all were
// queued before.
int COzeSuperSpeedRecalc::listAround(int level, const CIVector3& position)
{
    const int s = 1 << level;
    // The 4 x 4 x 4 inside bits at offsets -1 .. +2.
    bool inside[4][4][4];
    // Each group starts at a neighbour and reaches one cell further, hence offsets -1 to +2.
    // Neighbour (-1, 0, 1) reads x entries 0 and 1, y entries 1 and 2, z entries 2 and 3. Reading
    // the 64 bits once replaces 26 * 8 = 208 lookups.
    for (int dz = 0; dz < 4; ++dz)
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx)
                inside[dx][dy][dz] = insideBit(
                    level, CIVector3(position.x + (dx - 1) * s, position.y + (dy - 1) * s, position.z + (dz - 1) * s));
    int listed = 0;
    Array3DYBin* queued = level < kQueuedLevels ? &m_queued[level] : nullptr;
    const CIVector3 cell = CIVector3(floorShift(position.x, level), floorShift(position.y, level),
                                     floorShift(position.z, level));
    for (int oz = -1; oz <= 1; ++oz)
        for (int oy = -1; oy <= 1; ++oy)
            for (int ox = -1; ox <= 1; ++ox) {
                if (ox == 0 && oy == 0 && oz == 0)
                    continue;
                const bool first = inside[ox + 1][oy + 1][oz + 1];
                bool mixed = false;
                for (int i = 1; i < 8 && !mixed; ++i)
                    mixed = inside[ox + 1 + (i & 1)][oy + 1 + ((i >> 1) & 1)][oz + 1 + ((i >> 2) & 1)] != first;
                if (!mixed)
                    continue;
                if (queued) {
                    const CIVector3 q = CIVector3(cell.x + ox, cell.y + oy, cell.z + oz) - m_queuedOrigin[level];
                    if (q.x < 0 || q.y < 0 || q.z < 0 || q.x >= queued->width() || q.y >= queued->height() ||
                        q.z >= queued->depth())
                        continue; // beyond the reduce box
                    if (queued->testAndSet(q.x, q.y, q.z))
                        continue;
                }
                addUpdate(CIVector3(position.x + ox * s, position.y + oy * s, position.z + oz * s), s);
                ++listed;
            }
    return listed;
}

// Re-evaluates a cell's own marks, then lists its neighbours. Own flags start at 0, so the
// clearing branch needs marks set earlier, for instance by markUpdate; otherwise the cell is
// marked, mixed or not.
void COzeSuperSpeedRecalc::levelSurfaceTest(int level, const CIVector3& position)
{
    SSecondLayer* c = levelCell(level, position);
    if (!c)
        return;
    const int s = 1 << level;
    const bool first = insideBit(level, position);
    bool mixed = false;
    for (int i = 1; i < 8 && !mixed; ++i)
        mixed = insideBit(level, position + childOffset(i, s)) != first;
    bool cleared = false;
    if (!mixed && (c->ownFlags & 0x20)) {
        // With 0x0800 or 0x0080 present, m_mark outlives this step and goes only if listAround
        // lists nothing new. The combined flags are left alone, so descend, which reads them next,
        // still goes on below.
        uint16_t clear = 0x20;
        if (!(c->ownFlags & (0x0800 | 0x0080)))
            clear |= m_mark;
        c->ownFlags = uint16_t(c->ownFlags & ~clear);
        cleared = true;
    } else {
        c->ownFlags = uint16_t(c->ownFlags | m_mark | 0x20);
        c->flags = uint16_t(c->flags | c->ownFlags);
    }
    const int listed = listAround(level, position);
    if (cleared && listed == 0)
        c->ownFlags = uint16_t(c->ownFlags & ~m_mark);
}

void COzeSuperSpeedRecalc::descend(int level, const CIVector3& p)
{
    if (!m_passBoxes[size_t(level)].contains(p))
        return;
    const int s = 1 << level;
    const CIntBox cube(p, CIVector3(p.x + s, p.y + s, p.z + s));
    if (level > 0) {
        SSecondLayer* c = levelCell(level, p);
        if (!c)
            return;
        // Comes before the uniform test, so a uniform cell is still examined itself although
        // nothing below it is. Levels above 4 are only passed through; the queued arrays cover
        // levels 0 to 4.
        if (boxInside(cube, m_reduceLimits[size_t(level)]) && level <= 4 && (c->flags & 0x20))
            levelSurfaceTest(level, p);
        // Combined flags include everything below, so a missing 0x20 rules out the whole subtree.
        if (!(c->flags & 0x20) || c->uniform)
            return;
        const int half = s >> 1;
        for (int i = 0; i < 8; ++i)
            descend(level - 1, p + childOffset(i, half));
        return;
    }
    const SFirstLayer* v = firstCell(p);
    if (v && boxInside(cube, m_reduceLimits[0]) && (v->flags & 0x20))
        listAround(0, p);
}

void COzeSuperSpeedRecalc::reduce()
{
    // 1. The queued bits and the list.
    CIVector3 size = m_reduceBox.size();
    for (int k = 0; k < kQueuedLevels; ++k) {
        // The origin lies two cells below the box and the size adds five, leaving room for
        // neighbours and for cells cut by halving. A box 32 wide gets 37 cells at level 0 and 21
        // at level 1.
        const int w = size.x > 0 ? size.x + 5 : 6, h = size.y > 0 ? size.y + 5 : 6, d = size.z > 0 ? size.z + 5 : 6;
        m_queued[k].setSize(w, h, d);
        m_queued[k].clear();
        m_queuedOrigin[k] = CIVector3(floorShift(m_reduceBox.m_min.x, k) - 2, floorShift(m_reduceBox.m_min.y, k) - 2,
                                      floorShift(m_reduceBox.m_min.z, k) - 2);
        size = CIVector3(std::max(1, size.x / 2), std::max(1, size.y / 2), std::max(1, size.z / 2));
    }
    m_updateAccess.setSizeAndCount(kListCut, 0);
    m_overflowLogged = false;
    // 2. From the highest level with a pass box down.
    int top = m_levelCount - 1;
    // Small or badly aligned boxes leave the upper levels empty. Level 0 is the last resort.
    while (top > 0 && m_passBoxes[size_t(top)].width() <= 0)
        --top;
    const CIntBox box = m_passBoxes[size_t(top)];
    const int step = 1 << top;
    for (int y = box.m_min.y; y < box.m_max.y; y += step)
        for (int z = box.m_min.z; z < box.m_max.z; z += step)
            for (int x = box.m_min.x; x < box.m_max.x; x += step)
                descend(top, CIVector3(x, y, z));
    flushUpdates();
}

namespace {

// The shift rounds towards minus infinity, so this works below zero too: with k = 2, 5 goes up to
// 8 and -3 to 0, while alignDown gives 4 and -4.
int alignUp(int v, int k)
{
    return ((v + (1 << k) - 1) >> k) << k;
}
int alignDown(int v, int k)
{
    return (v >> k) << k;
}

} // namespace

qel_refptr<COzeSuperSpeedRecalc> runSuperSpeedRecalc(const CVoxelBlockTypeTable* controller,
                                                      Array3DYContainer<TOstrelData>* input, int levels)
{
    // Tested here as well because the box is read from the input before the other overload can
    // check it.
    if (!input || input->isCompressed())
        return nullptr;
    return runSuperSpeedRecalc(controller, input, levels, input->getBox());
}

qel_refptr<COzeSuperSpeedRecalc> runSuperSpeedRecalc(const CVoxelBlockTypeTable* controller,
                                                      Array3DYContainer<TOstrelData>* input, int levels,
                                                      const CIntBox& box, uint16_t mark)
{
    if (!input || input->isCompressed())
        return nullptr;
    const CIntBox in = input->getBox();
    // The margin gives every voxel of pass box 0 its full 3 x 3 x 3 neighbourhood inside the
    // input, so none has to be replaced by the voxel itself.
    const CIntBox box0(std::max(box.m_min.x, in.m_min.x + 1), std::max(box.m_min.y, in.m_min.y + 1),
                       std::max(box.m_min.z, in.m_min.z + 1), std::min(box.m_max.x, in.m_max.x - 1),
                       std::min(box.m_max.y, in.m_max.y - 1), std::min(box.m_max.z, in.m_max.z - 1));
    if (box0.width() <= 0 || box0.height() <= 0 || box0.depth() <= 0)
        return nullptr;
    qel_refptr<COzeSuperSpeedRecalc> engine(
        new COzeSuperSpeedRecalc(controller, nullptr, box0.size(), levels, input));
    for (int k = 0; k < engine->m_levelCount; ++k) {
        CIntBox b(alignUp(box0.m_min.x, k), alignUp(box0.m_min.y, k), alignUp(box0.m_min.z, k),
                  alignDown(box0.m_max.x, k), alignDown(box0.m_max.y, k), alignDown(box0.m_max.z, k));
        // Rounding inwards can cross over: 1 .. 7 at level 3 becomes 8 .. 0. A box empty on any
        // axis is replaced as a whole, since reduce looks only at the width to find its top level.
        if (b.width() <= 0 || b.height() <= 0 || b.depth() <= 0)
            b = CIntBox();
        engine->m_passBoxes[size_t(k)] = b;
        engine->m_reduceLimits[size_t(k)] = b;
    }
    engine->m_reduceBox = box0;
    // Must be set before run: deriveVoxel takes the mark in the first pass and the surface search
    // uses it again.
    engine->m_mark = mark;
    engine->run();
    return engine;
}

// ---------------------------------------------------------------------------
// COzeSuperSpeedRecalc_Write

COzeSuperSpeedRecalc_Write::COzeSuperSpeedRecalc_Write(COzeSuperSpeedRecalc* engine)
    : m_engine(engine), m_box(engine ? engine->getBox() : CIntBox())
{
    m_name = CQelString(u"COzeSuperSpeedRecalc_Write");
}

// Returns the octants to visit, with the split request where the cell cannot answer for its whole
// cube. record may be null; the mask is then worked out without storing anything.
int32_t COzeSuperSpeedRecalc_Write::write(SPropertyRecord* record, const CIntBox& cube, int level, bool hasChildren)
{
    const int32_t octants = childSelectionTable[childSelectionIndex(m_box, cube.center())];
    if (!m_engine || level < 1 || level >= m_engine->m_levelCount ||
        !boxInside(cube, m_engine->m_passBoxes[size_t(level)]))
        return octants | kTraverseSplitRequest;
    const COzeSuperSpeedRecalc::SSecondLayer* cell = m_engine->levelCell(level, cube.m_min);
    if (!cell)
        return octants | kTraverseSplitRequest;
    if (record) {
        record->m_density = cell->density;
        record->m_updateFlags1 = cell->ownFlags;
        record->m_shapeClass = cell->material;
    }
    if (!cell->uniform)
        return octants | kTraverseSplitRequest;
    // Combined flags are stored only for a uniform cell; for a mixed one the record's
    // m_updateFlags0 keeps its value.
    if (record)
        record->m_updateFlags0 = cell->flags;
    return hasChildren ? octants : 0;
}

void COzeSuperSpeedRecalc_Write::selectChildren(COzeInnerNode* node, STraverseNodeInfo* info)
{
    // An inner node is passed as having children, so the split request is taken off the mask.
    info->mask = write(&node->m_summary, *info->box, info->level, true) & ~kTraverseSplitRequest;
}

void COzeSuperSpeedRecalc_Write::visitSingleLeaf(COzeSingleNode* /*leaf*/, STraverseNodeInfo* info)
{
    info->descend = true;
}

int COzeSuperSpeedRecalc_Write::visitFullLeaf(COzeFullNode* /*leaf*/, STraverseNodeInfo* info)
{
    info->descend = true;
    return 0;
}

void COzeSuperSpeedRecalc_Write::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    // A null node counts as having no children: a uniform cell then gives 0, a mixed one the split
    // request.
    info->mask = write(node ? &node->m_record : nullptr, *info->box, info->level, node && node->isSplit());
}

int COzeSuperSpeedRecalc_Write::processVoxel(SVoxelProperty* entry, const CIVector3& position,
                                             const TOstrelData* /*cell*/, STraverseLeafInfo* /*leafInfo*/)
{
    // Voxels outside pass box 0 were not derived, so their entries keep what they hold; the return
    // value is 1 either way.
    if (!m_engine || !m_engine->m_passBoxes[0].contains(position))
        return 1;
    if (const COzeSuperSpeedRecalc::SFirstLayer* c = m_engine->firstCell(position)) {
        entry->flags = c->flags;
        entry->material = c->material;
        entry->density = c->density;
    }
    return 1;
}
