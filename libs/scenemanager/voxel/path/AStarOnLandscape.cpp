/*
 * Finds a route over a voxel landscape with two A* passes. A coarse pass over columns of 128 by
 * 128 voxels runs first, and the columns of its chain are marked as a corridor; a fine pass in
 * steps of 4 voxels may then enter only cells in that corridor. Both passes run from the goal to
 * the start and ask a terrain object for heights, which caches unpacked columns until it is
 * released. The call order is setTask, search, getRouteCost if wanted, then getPath, which resets
 * the fine pass.
 */
#include "voxel/path/AStarOnLandscape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "voxel/storage/VoxelStorage.h"
#include "voxel/storage/VoxelWorldSeams.h"

namespace {

constexpr int32_t kColumnEdge = 128;
constexpr int32_t kMetre = 4;

// The type-2 weight of a place: 0 well below the water, 0.5 on the shore,
// 1 on land; at a height above 500 voxels at most (height - 500) / 524.
float waterWeightOf(bool under, bool shore, int32_t height)
{
    float w = under ? 0.0f : (shore ? 0.5f : 1.0f);
    // High ground loses weight even when dry: height 762 gives 262 / 524 = 0.5, height 501 almost
    // 0. From 1024 up the quotient is at least 1 and no longer limits anything.
    if (height > 500)
        w = std::min(w, float(height - 500) / 524.0f);
    return w;
}

bool moreThanOneStep(const CIVector2& a, const CIVector2& b, int32_t step)
{
    // Widening to 64 bits keeps the difference from overflowing for coordinates far apart.
    // Diagonal steps pass, as each axis is tested by itself.
    return std::abs(int64_t(a.x) - b.x) > step || std::abs(int64_t(a.y) - b.y) > step;
}

} // namespace

// ---------------------------------------------------------------- terrain

CStorageRouteTerrain::CStorageRouteTerrain(CVoxelStorage* storage, int32_t waterLevel)
    : m_storage(storage), m_waterLevel(waterLevel)
{
}

CStorageRouteTerrain::~CStorageRouteTerrain() = default;

// Returns false and leaves both outputs untouched when there is no storage or no record for the
// column.
bool CStorageRouteTerrain::getColumnHeights(const CIVector2& column, int32_t* heightMin, int32_t* heightMax)
{
    CVoxelColumnRecord* record = m_storage ? m_storage->getSegmentData(column) : nullptr;
    if (!record)
        return false;
    *heightMin = record->m_heightMin;
    *heightMax = record->m_heightMax;
    return true;
}

const std::vector<uint16_t>& CStorageRouteTerrain::heightsOf(const CIVector2& column)
{
    auto it = m_heights.find(column);
    if (it != m_heights.end())
        return it->second;
    // The entry is created before the lookup, so a column without data stays in the map as an
    // empty vector and is not asked for again until release().
    std::vector<uint16_t>& heights = m_heights[column];
    CVoxelColumnRecord* record = m_storage ? m_storage->getSegmentData(column) : nullptr;
    if (!record)
        return heights;
    ZipArray2D<TGenerationInfo>& grid = record->m_cells;
    // Unpacks a packed grid for this read only; a grid someone has open is
    // read as it is and left so.
    const bool packed = grid.getState() == ZipArrayStore::StateCompressed;
    if (packed)
        grid.beginRead();
    // getSurfaceHeight indexes the vector without a bounds check, so it is either filled to the
    // full 128 by 128 or left empty.
    if (grid.getData() && grid.width() == kColumnEdge && grid.height() == kColumnEdge) {
        heights.resize(size_t(kColumnEdge) * kColumnEdge);
        // Stored with x as the major index: cell (1, 2) lands at 1 * 128 + 2 = 130.
        // getSurfaceHeight must use the same layout.
        for (int32_t x = 0; x < kColumnEdge; ++x)
            for (int32_t z = 0; z < kColumnEdge; ++z)
                heights[size_t(x) * kColumnEdge + size_t(z)] = uint16_t(grid.get(x, z).surfaceHeight());
    }
    if (packed)
        grid.end();
    return heights;
}

bool CStorageRouteTerrain::getSurfaceHeight(int32_t x, int32_t z, int32_t* height)
{
    // Floor division together with the positive remainder below keeps negative coordinates
    // continuous: x = -1 is cell 127 of column -1.
    const CIVector2 column(floorDiv(x, kColumnEdge), floorDiv(z, kColumnEdge));
    // Successive queries mostly stay in one column, so the last vector is kept by pointer and the
    // map lookup skipped.
    if (!m_lastHeights || !(column == m_lastColumn)) {
        m_lastHeights = &heightsOf(column);
        m_lastColumn = column;
    }
    const std::vector<uint16_t>& heights = *m_lastHeights;
    if (heights.empty())
        return false;
    *height = heights[size_t(posMod(x, kColumnEdge)) * kColumnEdge + size_t(posMod(z, kColumnEdge))];
    return true;
}

CIntBox CStorageRouteTerrain::getWorldColumnBox()
{
    return m_storage ? m_storage->getWorldColumnBox() : CIntBox();
}

void CStorageRouteTerrain::release()
{
    m_heights.clear();
    // The pointer refers into the map just cleared, so it must be dropped with it; null also
    // forces a fresh lookup on the next query.
    m_lastHeights = nullptr;
}

// ---------------------------------------------------------------- corridor

BlockSaver::BlockSaver()
{
    m_grid.setSize(128, 128);
    m_grid.fill(0);
}

void BlockSaver::markRoute(const std::vector<CIVector2>& columns)
{
    // A cell belongs to the current route only if it holds the current stamp, so older marks
    // expire without clearing the grid. Past the limit the grid is wiped and counting restarts at
    // 1, as 0 means unmarked.
    ++m_stamp;
    if (m_stamp > kStampLimit) {
        m_grid.fill(0);
        m_stamp = 1;
    }
    if (columns.empty()) {
        // An empty rectangle makes contains() false for every column.
        m_x0 = m_z0 = m_x1 = m_z1 = 0;
        return;
    }
    // The upper bounds are exclusive, hence the + 1.
    int32_t x0 = columns[0].x, z0 = columns[0].y, x1 = x0 + 1, z1 = z0 + 1;
    for (const CIVector2& c : columns) {
        x0 = std::min(x0, c.x);
        z0 = std::min(z0, c.y);
        x1 = std::max(x1, c.x + 1);
        z1 = std::max(z1, c.y + 1);
    }
    m_x0 = x0;
    m_z0 = z0;
    m_x1 = x1;
    m_z1 = z1;
    int w = m_grid.width(), h = m_grid.height();
    // The grid only grows, by doubling: an extent of 300 columns takes 128 to 512. The resized
    // grid is cleared, so the stamp can start again at 1.
    if (w < x1 - x0 || h < z1 - z0) {
        while (w < x1 - x0)
            w *= 2;
        while (h < z1 - z0)
            h *= 2;
        m_grid.setSize(w, h);
        m_grid.fill(0);
        m_stamp = 1;
    }
    // Marks the whole rectangle spanned by each pair of successive columns. A diagonal step from
    // (0, 0) to (1, 1) marks all four columns, so the fine pass can go round the corner. The first
    // column is paired with itself.
    for (size_t i = 0; i < columns.size(); ++i) {
        const CIVector2& a = columns[i];
        const CIVector2& b = i == 0 ? columns[0] : columns[i - 1];
        for (int32_t z = std::min(a.y, b.y); z <= std::max(a.y, b.y); ++z)
            for (int32_t x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
                m_grid.set(x - x0, z - z0, m_stamp);
    }
}

bool BlockSaver::contains(const CIVector2& c) const
{
    // The bounds tests must come before the grid read, which is relative to the route's lower
    // corner.
    return c.x >= m_x0 && c.x < m_x1 && c.y >= m_z0 && c.y < m_z1 && m_grid.get(c.x - m_x0, c.y - m_z0) == m_stamp;
}

// ---------------------------------------------------------------- controls

int CAStarLandscapeControl::costType() const { return m_owner ? m_owner->getCostType() : 1; }

void CAStarHeightSegmentControl::getNeighbours(const CIVector2& p, std::vector<CIVector2>& list, int& count)
{
    static const int kOffsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    list.clear();
    int32_t lo = 0, hi = 0;
    if (!m_terrain->getColumnHeights(p, &lo, &hi)) {
        count = 0;
        return;
    }
    for (const auto& o : kOffsets) {
        const CIVector2 n(p.x + o[0], p.y + o[1]);
        if (inWorld(n) && m_terrain->getColumnHeights(n, &lo, &hi))
            list.push_back(n);
    }
    count = int(list.size());
}

float CAStarHeightSegmentControl::getLength(const CIVector2& a, const CIVector2& b) const
{
    // A column edge is 128 voxels of 0.25 m, so 32 m; the fine pass measures in metres too.
    const float dx = 32.0f * float(a.x - b.x), dz = 32.0f * float(a.y - b.y);
    return std::sqrt(dx * dx + dz * dz);
}

float CAStarHeightSegmentControl::waterWeight(int32_t heightMin, int32_t heightMax) const
{
    const int32_t water = m_terrain->getWaterLevel();
    // With water at 100, a column of heights 80 to 99 counts as under, 90 to 120 as shore and 101
    // to 120 as land.
    return waterWeightOf(heightMax < water, heightMin <= water, heightMax);
}

float CAStarHeightSegmentControl::getCost(const CIVector2& a, const CIVector2& b)
{
    const float straight = getLength(a, b);
    int32_t minA = 0, maxA = 0, minB = 0, maxB = 0;
    if (moreThanOneStep(a, b, 1) || !m_terrain->getColumnHeights(a, &minA, &maxA) ||
        !m_terrain->getColumnHeights(b, &minB, &maxB))
        return straight;
    const float dx = 32.0f * float(a.x - b.x), dz = 32.0f * float(a.y - b.y);
    // Takes the steepest climb and the steepest descent the two height ranges allow. From 100..140
    // to 120..200 the rise is 25 m and the fall -5 m, so a straight step costs sqrt(25² + 32²),
    // about 40.6; type 3 adds the range of b, 80.
    const float rise = float(maxB - minA) * 0.25f, fall = float(minB - maxA) * 0.25f;
    const float up = std::sqrt(rise * rise + dx * dx + dz * dz);
    const float down = std::sqrt(fall * fall + dx * dx + dz * dz);
    const float slope = std::max(up, down);
    switch (costType()) {
    case 2: return straight + 64.0f * waterWeight(minB, maxB);
    case 3: return slope + float(maxB - minB);
    default: return slope;
    }
}

void CAStar1mSegmentControl::getNeighbours(const CIVector2& p, std::vector<CIVector2>& list, int& count)
{
    static const int kOffsets[8][2] = {{-4, 0}, {4, 0}, {0, -4}, {0, 4}, {-4, 4}, {4, 4}, {-4, -4}, {4, -4}};
    list.clear();
    int32_t h = 0;
    if (!m_terrain->getSurfaceHeight(p.x, p.y, &h)) {
        count = 0;
        return;
    }
    // The corridor is tested first, so columns outside it are never unpacked.
    for (const auto& o : kOffsets) {
        const CIVector2 n(p.x + o[0], p.y + o[1]);
        if (m_owner->getCorridor().contains(CAStarOnLandscape::columnOf(n)) &&
            m_terrain->getSurfaceHeight(n.x, n.y, &h))
            list.push_back(n);
    }
    // A start off the goal's metre grid is reached from the cells around it
    // by a shorter last step.
    const CIVector2& start = m_owner->getStart();
    // With the goal at x = 0 and the start at x = 6, cells 4 and 8 both list the start. A start on
    // the grid is left out here, as the ordinary offsets already reach it.
    if (!(start == p) && !moreThanOneStep(start, p, kMetre) && (posMod(int64_t(start.x) - p.x, kMetre) != 0 ||
                                                                 posMod(int64_t(start.y) - p.y, kMetre) != 0) &&
        m_owner->getCorridor().contains(CAStarOnLandscape::columnOf(start)) &&
        m_terrain->getSurfaceHeight(start.x, start.y, &h))
        list.push_back(start);
    count = int(list.size());
}

float CAStar1mSegmentControl::getLength(const CIVector2& a, const CIVector2& b) const
{
    const float dx = 0.25f * float(a.x - b.x), dz = 0.25f * float(a.y - b.y);
    return std::sqrt(dx * dx + dz * dz);
}

float CAStar1mSegmentControl::getCost(const CIVector2& a, const CIVector2& b)
{
    const float straight = getLength(a, b);
    int32_t ha = 0, hb = 0;
    if (moreThanOneStep(a, b, kMetre) || !m_terrain->getSurfaceHeight(a.x, a.y, &ha) ||
        !m_terrain->getSurfaceHeight(b.x, b.y, &hb))
        return straight;
    const float dx = 0.25f * float(a.x - b.x), dz = 0.25f * float(a.y - b.y);
    const float rise = float(hb - ha) * 0.25f;
    const float slope = std::sqrt(rise * rise + dx * dx + dz * dz);
    const int32_t water = m_terrain->getWaterLevel();
    switch (costType()) {
    // With water at 100, height 91 counts as under, 92 to 99 as shore and 100 as land.
    case 2: return straight + 4.0f * waterWeightOf(hb + 8 < water, hb < water, hb);
    case 1:
    case 3: {
        // The vertical part of the step, weighted 4 or 8 times.
        const float vertical = std::sqrt(std::max(0.0f, slope * slope - straight * straight));
        const float weighted = (costType() == 1 ? 4.0f : 8.0f) * vertical;
        return std::sqrt(weighted * weighted + straight * straight);
    }
    default: return slope;
    }
}

// ---------------------------------------------------------------- search

CAStarOnLandscape::CAStarOnLandscape(CRouteTerrain* terrain) : m_terrain(terrain)
{
    const CIntBox world = terrain ? terrain->getWorldColumnBox() : CIntBox();
    // Both controls need the owner and terrain before a pass runs, as their neighbour and cost
    // functions use them.
    for (CAStarLandscapeControl* c :
         {static_cast<CAStarLandscapeControl*>(&m_coarse.control()), static_cast<CAStarLandscapeControl*>(&m_fine.control())}) {
        c->m_owner = this;
        c->m_terrain = terrain;
        c->m_x0 = world.m_min.x;
        c->m_z0 = world.m_min.z;
        c->m_x1 = world.m_max.x;
        c->m_z1 = world.m_max.z;
    }
}

CAStarOnLandscape::~CAStarOnLandscape() = default;

CIVector2 CAStarOnLandscape::columnOf(const CIVector2& voxel)
{
    return CIVector2(floorDiv(voxel.x, kColumnEdge), floorDiv(voxel.y, kColumnEdge));
}

void CAStarOnLandscape::setTask(const CIVector2& start, const CIVector2& goal, int32_t costType)
{
    m_start = start;
    m_goal = goal;
    m_costType = costType;
}

void CAStarOnLandscape::setNodeCap(int cap)
{
    m_coarse.setNodeCap(cap);
    m_fine.setNodeCap(cap);
}

bool CAStarOnLandscape::search()
{
    if (!m_terrain)
        return false;
    // Coarse pass: from the goal's column towards the start's.
    m_coarseFound = m_coarse.run(columnOf(m_goal), columnOf(m_start));
    // The fine pass runs whatever the coarse result; with an empty chain the corridor is just the
    // start's column.
    std::vector<CIVector2> route;
    m_coarse.getChain(route);
    if (route.empty())
        route.push_back(columnOf(m_start));
    m_corridor.markRoute(route);
    m_coarse.reset();
    // Fine pass inside the corridor.
    const bool found = m_fine.run(m_goal, m_start);
    // Each cached column holds 32 KiB of heights, so they are dropped once the pass ends.
    m_terrain->release();
    return found;
}

float CAStarOnLandscape::getRouteCost() const
{
    // Without a found route the result is 0, so 0 alone does not tell a free route from a failed
    // one.
    if (!m_fine.isFound())
        return 0.0f;
    return m_fine.getNode(m_fine.getTargetIndex()).g;
}

void CAStarOnLandscape::getPath(std::vector<CIVector2>& list)
{
    std::vector<CIVector2> chain;
    m_fine.getChain(chain);
    // The list is thinned from at least one point, the start, even when the search gave no chain.
    if (chain.empty())
        chain.push_back(m_start);
    const CCreatePolygonFromVertices<CIVector2, CAStar1mSegmentControl, FinePass> polygon(&m_fine.control(), 20.0f,
                                                                                            10, 6.0f);
    polygon.thin(chain, list);
    m_fine.reset();
}

// Scans the square around the centre, clipped to the world, for the highest score: the water term
// for type 2, the height range for type 3. Other types score 0 wherever there is data, so the
// centre wins if it has any.
CIVector2 CAStarOnLandscape::findBestColumn(const CIVector2& centre, int32_t radius, int32_t costType)
{
    const CAStarHeightSegmentControl& world = m_coarse.control();
    auto score = [&](const CIVector2& c) {
        int32_t lo = 0, hi = 0;
        // Minus infinity lets any column with data beat one without; if none has data, the centre
        // is returned.
        if (!m_terrain || !m_terrain->getColumnHeights(c, &lo, &hi))
            return -std::numeric_limits<float>::infinity();
        if (costType == 2)
            return 64.0f * world.waterWeight(lo, hi);
        if (costType == 3)
            return float(hi - lo);
        return 0.0f;
    };
    CIVector2 best = centre;
    float bestScore = score(centre);
    const int32_t x0 = std::max(centre.x - radius, world.m_x0), x1 = std::min(centre.x + radius + 1, world.m_x1);
    const int32_t z0 = std::max(centre.y - radius, world.m_z0), z1 = std::min(centre.y + radius + 1, world.m_z1);
    for (int32_t z = z0; z < z1; ++z)
        for (int32_t x = x0; x < x1; ++x) {
            const float s = score(CIVector2(x, z));
            // The strict comparison keeps the centre on a tie, and otherwise the first column met
            // in scan order.
            if (s > bestScore) {
                bestScore = s;
                best = CIVector2(x, z);
            }
        }
    if (m_terrain)
        m_terrain->release();
    return best;
}
