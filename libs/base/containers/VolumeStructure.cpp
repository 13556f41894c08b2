/*
 * Answers point and box queries over stored boxes, either by testing every box in a map or by
 * looking through hashed grid cells. In the grid, insert turns a box into a range of cells and
 * files a pointer to its entry in each, or in the wide list; remove undoes this through the places
 * the entry recorded. Both grid queries go through collect, which gathers candidates, drops
 * repeats by a mark, tests the real boxes and sorts the hits before the visitor sees one.
 */
#include "containers/VolumeStructure.h"

#include <algorithm>
#include <climits>
#include <cmath>

void DefaultVolumeStructure::insert(void* element, const CBox& box) { m_entries.emplace(element, box); }

void DefaultVolumeStructure::remove(void* element) { m_entries.erase(element); }

void DefaultVolumeStructure::queryPoint(const CVector3& point, CVolumeVisitor* visitor)
{
    if (!visitor)
        return;
    // The visitor runs inside this walk over the map, so erasing the visited element from it would
    // invalidate the iterator.
    for (const auto& [element, box] : m_entries) {
        if (box.contains(point))
            visitor->visit(element);
    }
}

void DefaultVolumeStructure::queryBox(const CBox& box, CVolumeVisitor* visitor)
{
    if (!visitor)
        return;
    for (const auto& [element, entryBox] : m_entries) {
        if (boxesOverlap(entryBox, box))
            visitor->visit(element);
    }
}

namespace {
constexpr int32_t cellLimit = 1 << 20;

// The cell of a coordinate, held inside the key range.
int32_t cellOf(float v, float cellSize)
{
    // Floor instead of truncation keeps the cells equally wide around zero: with cell size 8, -0.5
    // gives cell -1 and 20 gives cell 2. A NaN would pass both clamps below, so cellRange has to
    // turn it away first.
    const double c = std::floor(static_cast<double>(v) / cellSize);
    if (c < -cellLimit)
        return -cellLimit;
    if (c > cellLimit - 1)
        return cellLimit - 1;
    return static_cast<int32_t>(c);
}

uint64_t cellKey(int32_t x, int32_t y, int32_t z)
{
    // Adding cellLimit moves the range -2^20 to 2^20 - 1 up to 0 to 2^21 - 1, so an axis fits in
    // 21 bits and different cells get different keys; cell -1 becomes 1048575.
    const auto part = [](int32_t c) { return static_cast<uint64_t>(c + cellLimit) & 0x1FFFFFu; };
    return part(x) << 42 | part(y) << 21 | part(z);
}

// Closed overlap that fails for coordinates that are no numbers.
bool overlapsClosed(const CBox& a, const CBox& b)
{
    return a.m_min.x <= b.m_max.x && b.m_min.x <= a.m_max.x && a.m_min.y <= b.m_max.y && b.m_min.y <= a.m_max.y &&
           a.m_min.z <= b.m_max.z && b.m_min.z <= a.m_max.z;
}
} // namespace

UniformGridVolumeStructure::UniformGridVolumeStructure(float cellSize)
    : m_cellSize(cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 1.0f)
{
}

bool UniformGridVolumeStructure::cellRange(const CBox& box, int32_t lo[3], int32_t hi[3]) const
{
    const float mins[3] = {box.m_min.x, box.m_min.y, box.m_min.z};
    const float maxs[3] = {box.m_max.x, box.m_max.y, box.m_max.z};
    for (int axis = 0; axis < 3; ++axis) {
        // The negated comparison fails for a NaN bound as well as for an inverted one. lo and hi
        // are then not fully set and must not be used.
        if (!(mins[axis] <= maxs[axis]))
            return false;
        lo[axis] = cellOf(mins[axis], m_cellSize);
        hi[axis] = cellOf(maxs[axis], m_cellSize);
    }
    return true;
}

int64_t UniformGridVolumeStructure::cellCount(const int32_t lo[3], const int32_t hi[3])
{
    // Each factor is at most 2^21, so two of them cannot overflow.
    int64_t n = 1;
    for (int axis = 0; axis < 3; ++axis) {
        n *= static_cast<int64_t>(hi[axis]) - lo[axis] + 1;
        // A product that passes here is at most 2^40, so one more factor keeps it within 2^61.
        if (n > (int64_t(1) << 40))
            return INT64_MAX;
    }
    return n;
}

template <class F>
void UniformGridVolumeStructure::forEachCell(const int32_t lo[3], const int32_t hi[3], F f)
{
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t z = lo[2]; z <= hi[2]; ++z)
                f(cellKey(x, y, z));
}

void UniformGridVolumeStructure::insert(void* element, const CBox& box)
{
    auto [it, inserted] = m_entries.try_emplace(element);
    if (!inserted)
        return;
    Entry& entry = it->second;
    entry.element = element;
    entry.box = box;
    entry.order = m_nextOrder++;
    entry.mark = m_mark;
    // With cell size 8, a box from -0.5 to 20 on each axis spans cells -1 to 2, which is 4 x 4 x 4
    // = 64 cells and still filed; a fifth cell on one axis makes 80 and sends it to the wide list.
    entry.wide = !cellRange(box, entry.lo, entry.hi) || cellCount(entry.lo, entry.hi) > maxCellsPerElement;
    if (entry.wide) {
        entry.wideIndex = static_cast<uint32_t>(m_wide.size());
        m_wide.push_back(&entry);
        return;
    }
    entry.places.reserve(static_cast<size_t>(cellCount(entry.lo, entry.hi)));
    forEachCell(entry.lo, entry.hi, [&](uint64_t key) {
        Cell& cell = m_cells[key];
        // The size is taken before the push, so it is the index the pointer is about to get.
        entry.places.push_back({key, &cell, static_cast<uint32_t>(cell.size())});
        cell.push_back(&entry);
    });
}

void UniformGridVolumeStructure::remove(void* element)
{
    auto it = m_entries.find(element);
    if (it == m_entries.end())
        return;
    Entry* entry = &it->second;
    // The last of a list takes the removed one's index (the lists' order is
    // of no meaning: queries sort what they find by insertion).
    if (entry->wide) {
        // When the entry is itself the last one, this rewrites its own slot and then pops it.
        Entry* last = m_wide.back();
        m_wide[entry->wideIndex] = last;
        last->wideIndex = entry->wideIndex;
        m_wide.pop_back();
    } else {
        for (const CellPlace& place : entry->places) {
            Cell& cell = *place.cell;
            Entry* last = cell.back();
            cell[place.index] = last;
            cell.pop_back();
            if (last != entry) {
                // Its place in this cell; an entry has at most
                // maxCellsPerElement of them.
                for (CellPlace& moved : last->places)
                    if (moved.cell == place.cell) {
                        moved.index = place.index;
                        break;
                    }
            }
            // Dropping empty lists keeps the size of m_cells equal to the number of occupied
            // cells, which collect compares with the size of a query.
            if (cell.empty())
                m_cells.erase(place.key);
        }
    }
    m_entries.erase(it);
}

void UniformGridVolumeStructure::collect(const CBox& box, std::vector<Entry*>& found)
{
    found.clear();
    int32_t lo[3], hi[3];
    if (!cellRange(box, lo, hi))
        return;
    // A new mark for each query lets an entry met in several cells be tested just once.
    if (++m_mark == 0) {
        // The marks wrapped: none may look fresh by accident.
        for (auto& [element, entry] : m_entries)
            entry.mark = 0;
        m_mark = 1;
    }
    const auto take = [&](Entry* entry) {
        if (entry->mark == m_mark)
            return;
        entry->mark = m_mark;
        // Sharing a cell does not prove overlap: a cell is larger than many boxes, and coordinates
        // beyond the key range are all clamped into the border cells.
        if (overlapsClosed(entry->box, box))
            found.push_back(entry);
    };
    // A query over more cells than there are filed cells walks the cells.
    if (cellCount(lo, hi) > static_cast<int64_t>(m_cells.size())) {
        for (auto& [key, cell] : m_cells)
            for (Entry* entry : cell)
                take(entry);
    } else {
        forEachCell(lo, hi, [&](uint64_t key) {
            auto cell = m_cells.find(key);
            if (cell != m_cells.end())
                for (Entry* entry : cell->second)
                    take(entry);
        });
    }
    for (Entry* entry : m_wide)
        take(entry);
    std::sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
}

void UniformGridVolumeStructure::queryPoint(const CVector3& point, CVolumeVisitor* visitor)
{
    queryBox(CBox(point, point), visitor);
}

void UniformGridVolumeStructure::queryBox(const CBox& box, CVolumeVisitor* visitor)
{
    if (!visitor)
        return;
    // A visitor may query again: each query works on a list of its own.
    std::vector<Entry*> found;
    // Taking m_found reuses its capacity. A nested query finds m_found empty and fills another
    // list, so the loop below is undisturbed. The list holds entry pointers, which a removal by
    // the visitor would leave dangling.
    found.swap(m_found);
    collect(box, found);
    for (Entry* entry : found)
        visitor->visit(entry->element);
    found.swap(m_found);
}
