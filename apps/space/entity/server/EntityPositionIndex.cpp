/*
 * Sorts copies of entity positions into a uniform grid and answers sphere searches from it.
 * rebuild fills the copies, the grid bounds and the cell table together; collectSphere then reads
 * only these, so its indexes are valid for the list last given to rebuild. Positions that are not
 * finite have no cell and are kept in a separate list that grid searches also test. The result is
 * the same whether a search walks cells or scans all copies.
 */
#include "server/EntityPositionIndex.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "entity/Entity.h"

namespace QelGame {

namespace {
// About two entities a cell; a sphere of a few cells' radius then tests a
// few times the entities it finds.
constexpr double kEntitiesPerCell = 2.0;
// Cells along one axis at most (the grid of a list spread over a huge range
// stays small; its cells just hold more).
constexpr double kMaxDim = 1024.0;

bool finite(const CVector3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

int clampCell(double v, int dim)
{
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined. The negated test also sends NaN to cell 0.
    if (!(v >= 0.0))
        return 0;
    if (v >= static_cast<double>(dim - 1))
        return dim - 1;
    return static_cast<int>(v);
}
} // namespace

PositionsInMotion::PositionsInMotion()
{
    // A counter rather than a flag, so scopes may overlap: copies hold again only after the last
    // one closes.
    positioncounts::inMotion.fetch_add(1, std::memory_order_relaxed);
    notePositionsMoved();
}

PositionsInMotion::~PositionsInMotion()
{
    positioncounts::inMotion.fetch_sub(1, std::memory_order_relaxed);
    // Counts once more at the end, so a copy taken while the scope was open is stale afterwards.
    notePositionsMoved();
}

bool EntityPositionIndex::cellOf(const CVector3& p, int cell[3]) const
{
    const float at[3] = {p.x, p.y, p.z};
    const float origin[3] = {m_origin.x, m_origin.y, m_origin.z};
    for (int axis = 0; axis < 3; ++axis)
        cell[axis] = clampCell(std::floor(static_cast<double>((at[axis] - origin[axis]) * m_inverseCell)), m_dims[axis]);
    return true;
}

void EntityPositionIndex::rebuild(const std::vector<Entity*>& world)
{
    const size_t count = world.size();
    m_positions.resize(count);
    m_entries.clear();
    m_outside.clear();
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        const CVector3 p = world[i]->getPosition();
        m_positions[i] = p;
        if (!finite(p))
            continue;
        const float at[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
            // The first finite position sets both bounds; without the any flag the initial zeros
            // would stretch the box to the world origin.
            if (!any || at[axis] < lo[axis])
                lo[axis] = at[axis];
            if (!any || at[axis] > hi[axis])
                hi[axis] = at[axis];
        }
        any = true;
    }
    m_origin = CVector3(lo[0], lo[1], lo[2]);
    // The cell edge: the bounds' volume shared out to the target count of
    // cells, halved while a flat or thin spread still leaves room.
    double extent[3];
    double largest = 0;
    for (int axis = 0; axis < 3; ++axis) {
        extent[axis] = static_cast<double>(hi[axis]) - static_cast<double>(lo[axis]);
        largest = std::max(largest, extent[axis]);
    }
    const double target = std::max(1.0, static_cast<double>(count) / kEntitiesPerCell);
    auto cellsFor = [&](double edge) {
        double cells = 1;
        for (double e : extent)
            cells *= std::min(kMaxDim, std::floor(e / edge) + 1.0);
        return cells;
    };
    double edge = largest > 0 ? largest / std::max(1.0, std::cbrt(target)) : 1.0;
    if (!(edge > 0) || !std::isfinite(edge))
        edge = 1.0;
    for (int i = 0; i < 24 && cellsFor(edge * 0.5) <= target && edge * 0.5 > 0; ++i)
        edge *= 0.5;
    m_cell = static_cast<float>(edge);
    if (!(m_cell > 0) || !std::isfinite(m_cell))
        m_cell = 1.0f;
    m_inverseCell = 1.0f / m_cell;
    if (!std::isfinite(m_inverseCell) || !(m_inverseCell > 0))
        m_inverseCell = 1.0f;
    // The added 1 gives a position exactly on the upper bound its own cell: extent 100 with edge
    // 50 makes 3 cells, and 100 falls in cell 2. When the limit cuts an axis short, clampCell puts
    // everything beyond it in the last cell.
    for (int axis = 0; axis < 3; ++axis)
        m_dims[axis] = static_cast<int>(std::min(kMaxDim, std::floor(extent[axis] / edge) + 1.0));

    const size_t cells = static_cast<size_t>(m_dims[0]) * m_dims[1] * m_dims[2];
    // A counting sort. Each count goes one slot up, so the running sum turns slot c into the start
    // of cell c and slot c + 1 into its end: counts 2, 0, 3 become 0, 2, 2, 5.
    m_cellStart.assign(cells + 1, 0);
    std::vector<uint32_t> cellIndex(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (!finite(m_positions[i])) {
            m_outside.push_back({m_positions[i], static_cast<int>(i)});
            continue;
        }
        int c[3];
        cellOf(m_positions[i], c);
        // x runs fastest, so neighbouring cells along x lie side by side in m_entries;
        // collectSphere relies on this to read a whole row as one range.
        const size_t flat = (static_cast<size_t>(c[2]) * m_dims[1] + c[1]) * m_dims[0] + c[0];
        cellIndex[i] = static_cast<uint32_t>(flat);
        ++m_cellStart[flat + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        m_cellStart[c + 1] += m_cellStart[c];
    m_entries.resize(count - m_outside.size());
    // Write cursors are a copy, because advancing m_cellStart itself would lose the starts that
    // searches need.
    std::vector<int> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t i = 0; i < count; ++i) {
        if (!finite(m_positions[i]))
            continue;
        m_entries[static_cast<size_t>(fill[cellIndex[i]]++)] = {m_positions[i], static_cast<int>(i)};
    }
}

void EntityPositionIndex::scanAll(const CVector3& centre, float radius, std::vector<int>& out) const
{
    for (size_t i = 0; i < m_positions.size(); ++i) {
        if (radius > (m_positions[i] - centre).length())
            out.push_back(static_cast<int>(i));
    }
}

void EntityPositionIndex::collectSphere(const CVector3& centre, float radius, std::vector<int>& out) const
{
    out.clear();
    // The distance test is strict, so a radius of 0 can find nothing; the negated form rejects a
    // NaN radius too.
    if (m_positions.empty() || !(radius > 0))
        return;
    // Neither a centre nor a radius that is not finite gives a usable cell range.
    if (!finite(centre) || !std::isfinite(radius)) {
        scanAll(centre, radius, out);
        return;
    }
    // A margin beyond the radius: the cell range only has to hold every
    // position the exact test can let through.
    const float reach = radius * 1.001f + 0.001f;
    const float c[3] = {centre.x, centre.y, centre.z};
    const float origin[3] = {m_origin.x, m_origin.y, m_origin.z};
    int first[3], last[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double low = std::floor(static_cast<double>((c[axis] - reach - origin[axis]) * m_inverseCell));
        const double high = std::floor(static_cast<double>((c[axis] + reach - origin[axis]) * m_inverseCell));
        // Checked before clamping, which would otherwise pull a sphere wholly beside the grid onto
        // its border cells. Missing on one axis is enough to rule out every cell.
        if (high < 0 || low > m_dims[axis] - 1) {
            // Only the positions that are not finite may still count.
            for (const Entry& e : m_outside)
                if (radius > (e.position - centre).length())
                    out.push_back(e.index);
            std::sort(out.begin(), out.end());
            return;
        }
        first[axis] = clampCell(low, m_dims[axis]);
        last[axis] = clampCell(high, m_dims[axis]);
    }
    const double visited = static_cast<double>(last[0] - first[0] + 1) * (last[1] - first[1] + 1) *
                           (last[2] - first[2] + 1);
    // With 100 entities, 50 cells still use the grid and 51 scan.
    if (visited * 2.0 > static_cast<double>(m_positions.size())) {
        // As many cells as entities: one walk over the copies is cheaper
        // and already in list order.
        scanAll(centre, radius, out);
        return;
    }
    for (int z = first[2]; z <= last[2]; ++z) {
        for (int y = first[1]; y <= last[1]; ++y) {
            const size_t row = (static_cast<size_t>(z) * m_dims[1] + y) * m_dims[0];
            const int begin = m_cellStart[row + first[0]];
            // The start of the cell after the last one is the end of the row's range; the extra
            // slot at the end of m_cellStart makes this valid for the very last cell too.
            const int end = m_cellStart[row + last[0] + 1];
            for (int k = begin; k < end; ++k) {
                const Entry& e = m_entries[static_cast<size_t>(k)];
                if (radius > (e.position - centre).length())
                    out.push_back(e.index);
            }
        }
    }
    for (const Entry& e : m_outside)
        if (radius > (e.position - centre).length())
            out.push_back(e.index);
    // Cells are visited in grid order, so the indexes need sorting to come out ascending. Each
    // entity sits in exactly one cell or in m_outside, so none appears twice.
    std::sort(out.begin(), out.end());
}

} // namespace QelGame
