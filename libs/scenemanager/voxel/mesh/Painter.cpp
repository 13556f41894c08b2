/*
 * Turns block-local triangles and polygons into indexed vertices and triangles in one pool per
 * global material. paintTriangle picks material, texture rectangle and ground cover for a surface
 * triangle and hands finished polygons to paintPolygon, which runs the corners through addVertex
 * and records the triangles through emitTriangle. addVertex merges equal corners through one hash
 * table and gathers corners at one position into smoothing groups through a second. Both tables
 * are borrowed from a process-wide grid: a cell must be bound before painting for corners to be
 * shared and serves one painter at a time, and releasing it ends the smoothing while the pools
 * stay with the painter.
 */
#include "voxel/mesh/Painter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/Log.h"
#include "core/Report.h"
#include "system/ByteTally.h"
#include "math/Matrix.h"
#include "math/Noise.h"
#include "math/Plane.h"
#include "scene/Mesh.h"
#include "voxel/PropertyTree.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The two tables of a cell are created together and freed together, so bind tests the vertex table
// alone to know whether both exist. The bound flag keeps a cell to one painter at a time.
struct GridCell {
    std::unique_ptr<CPainterVertexHash> vertices;
    std::unique_ptr<CPainterNormalHash> normals;
    bool bound = false;
    // Set by every bind, cleared by dropIdle.
    bool boundSinceDrop = false;
    // The tables' bytes at the last bind: a painter may grow them on a
    // worker thread while bound, so the main thread reads no size then.
    int64_t bytesAtBind = 0;
};

// The two grids, one record per cell; made on first use and freed at exit.
GridCell* grid()
{
    static GridCell cells[CPainterHashGrids::kColumns * CPainterHashGrids::kRows];
    return cells;
}

// Besides the range test, a cell needs a non-zero bucket count; columns 2 and 3, for example, have
// none and can never be bound.
bool validCell(int column, int row)
{
    return column >= 0 && column < CPainterHashGrids::kColumns && row >= 0 && row < CPainterHashGrids::kRows &&
           CPainterHashGrids::bucketCount(column, row) > 0;
}

// Counts the slot array plus the overflow store as allocated, whatever number of keys they hold at
// the moment.
template <class Table>
int64_t tableBytes(const Table& t)
{
    return int64_t(t.tableSize()) * int64_t(sizeof(typename Table::ArrayElement)) +
           int64_t(t.getStoreSize()) * int64_t(sizeof(typename Table::GrowArrayElement));
}

// True when the table holds more than its start size and its last use
// would have fitted into a quarter of its slots without growing (a table
// grows when its keys pass a third of the slots).
template <class Table>
bool outgrown(Table& t)
{
    // Example: 1000 keys fill a third of 3000 slots, so a table of 12000 slots or more counts as
    // outgrown (1000 x 3 x 4 = 12000), while 1001 keys still justify 12000 slots. Overflow keys
    // count too, since they would need slots as well.
    const int64_t keys = int64_t(t.getCount()) + t.getOverflowCount();
    return t.tableSize() > CPainterHashGrids::kStartBuckets && keys * 3 * 4 <= int64_t(t.tableSize());
}

// One oversized table is enough, because the cell's two tables are freed as a pair.
bool outgrown(GridCell& cell)
{
    return (cell.vertices && outgrown(*cell.vertices)) || (cell.normals && outgrown(*cell.normals));
}

// The sizes must be read before the resets. The bound flag is neither tested nor changed here, so
// callers decide whether the cell may go; an empty cell yields 0.
int64_t freeCell(GridCell& cell)
{
    int64_t bytes = 0;
    if (cell.vertices)
        bytes += tableBytes(*cell.vertices);
    if (cell.normals)
        bytes += tableBytes(*cell.normals);
    cell.vertices.reset();
    cell.normals.reset();
    return bytes;
}

// Reads the first three vertices only; the fourth corner of a quad has no influence. Example: (0,
// 0, 0), (1024, 0, 0), (0, 1024, 0) give a = (1, 0, 0), b = (0, 1, 0) and the normal (0, 0, 1).
// Subtracting as integers first keeps small edges exact even far from the block's origin.
CVector3 faceNormalOf(const COstrelPaintVertex* v)
{
    CVector3 a(float(v[1].x - v[0].x) / 1024.0f, float(v[1].y - v[0].y) / 1024.0f, float(v[1].z - v[0].z) / 1024.0f);
    CVector3 b(float(v[2].x - v[0].x) / 1024.0f, float(v[2].y - v[0].y) / 1024.0f, float(v[2].z - v[0].z) / 1024.0f);
    CVector3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    n.normalize();
    return n;
}

// Rounds to the nearest 1/1024 and halves away from zero: 0.5 becomes 512, -0.25 becomes -256.
// Corners that differ by tiny float errors mostly land on the same integer this way, which the
// hash tables need to merge them.
int32_t roundFixed(float v)
{
    return int32_t(std::lround(double(v) * 1024.0));
}

float axisOf(const CVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The result is used as a divisor, also in the integer division that picks the texture variant,
// where a zero would be undefined behaviour.
int positiveRepeat(int32_t r)
{
    return r < 1 ? 1 : r;
}

} // namespace

// ---------------------------------------------------------------------------

void COstrelPaintPolygon::calcPolygonNormal()
{
    const CVector3 n = faceNormal();
    for (int i = 0; i < count && i < 4; ++i)
        vertex[i].setNormal(n);
}

CVector3 COstrelPaintPolygon::faceNormal() const
{
    return faceNormalOf(vertex);
}

void COstrelPaintPolygon::setTextureRect(int i, const COstrelTextureRect& rect, float s, float t)
{
    vertex[i].u = rect.u0 + (rect.u1 - rect.u0) * s;
    vertex[i].v = rect.v0 + (rect.v1 - rect.v0) * t;
    vertex[i].layer = rect.layer;
}

void COstrelPaintPolygon::dropCloseVertices(float d)
{
    // Distances are taken to the last kept vertex, not to the last one read, so small steps add
    // up. Example with d = 0.1 and x at 0, 60, 120: 60/1024 = 0.059 is dropped, then 120/1024 =
    // 0.117 from the first is kept. The count may fall below three, and paintPolygon ignores such
    // a polygon.
    int kept = 0;
    for (int i = 0; i < count && i < 4; ++i) {
        if (kept > 0) {
            const COstrelPaintVertex& last = vertex[kept - 1];
            const CVector3 delta(float(vertex[i].x - last.x) / 1024.0f, float(vertex[i].y - last.y) / 1024.0f,
                                 float(vertex[i].z - last.z) / 1024.0f);
            // A vertex at exactly the distance d is dropped too, so d = 0 removes exact repeats.
            if (!(delta.length() > d))
                continue;
        }
        // kept never exceeds i, so the copy cannot overwrite a vertex that is still to be read.
        vertex[kept++] = vertex[i];
    }
    count = kept;
}

void TOstrelMesherState::setMaterialCount(int count)
{
    // Existing weights are reset to zero even when the count stays the same, so weights have to be
    // filled in after this call. A negative count leaves the weight arrays empty.
    materialCount = count;
    for (auto& w : triangleWeights)
        w.assign(size_t(std::max(count, 0)), 0.0f);
}

COstrelPainterInternData::COstrelPainterInternData()
{
    for (Entry& e : entry) {
        for (int k = 0; k < 3; ++k) {
            e.p[k] = -1e10f;
            e.i[k] = -1000000;
        }
    }
}

// ---------------------------------------------------------------------------

std::atomic<COstrelPainter::SetBlockFunction> COstrelPainter::s_ownSetBlock{nullptr};

COstrelPainter::COstrelPainter(COstrelController* controller)
    : m_internData(new COstrelPainterInternData()), m_dominant(3), m_controller(controller)
{
    for (int i = 0; i < 3; ++i)
        m_dominant[i] = 0;
    // Here the painter is of this class: its setBlock is this class's.
    if (!s_ownSetBlock.load(std::memory_order_relaxed))
        s_ownSetBlock.store(setBlockFunction(), std::memory_order_relaxed);
}

COstrelPainter::~COstrelPainter() = default;

// The corners are in block-local voxel units. Material, texture and cover all follow from the
// first corner's weights and the face normal; the weights of the other two corners are not read.
void COstrelPainter::paintTriangle(const CVector3& p0, const CVector3& p1, const CVector3& p2,
                                   TOstrelMesherState& context)
{
    const CVector3 p[3] = {p0, p1, p2};
    COstrelPaintPolygon poly;
    poly.count = 3;
    for (int i = 0; i < 3; ++i) {
        poly.vertex[i] = COstrelPaintVertex();
        poly.vertex[i].x = roundFixed(p[i].x);
        poly.vertex[i].y = roundFixed(p[i].y);
        poly.vertex[i].z = roundFixed(p[i].z);
        poly.vertex[i].colour = 0xFFFFFFFFu;
    }
    poly.collide = 1;
    poly.diagonal02 = 1;
    poly.flatNormals = 0;
    poly.backMirrored = 1;
    // A normals-only triangle makes no vertices. Its face normal goes into the smoothing groups at
    // its three corners, so triangles painted there are shaded as if it were present. This needs
    // no material, hence it comes before the controller test.
    if (context.normalsOnly) {
        poly.uniqueVertices = 0;
        poly.material = 0;
        poly.heat = 0.0f;
        poly.calcPolygonNormal();
        for (int i = 0; i < 3; ++i)
            correctNormal(poly.vertex[i]);
        return;
    }
    if (!m_controller)
        return;
    // The dominant material of the first corner (ties: the lower index).
    int dominant = 0;
    // With empty weights the loop does not run and index 0 stands. An index past the end of
    // blockMaterials falls back to block material 0.
    const std::vector<float>& w0 = context.triangleWeights[0];
    for (int m = 1; m < context.materialCount && m < int(w0.size()); ++m)
        if (w0[size_t(m)] > w0[size_t(dominant)])
            dominant = m;
    m_dominant[0] = dominant;
    const int32_t blockMaterial =
        dominant < int(context.blockMaterials.size()) ? context.blockMaterials[size_t(dominant)] : 0;
    poly.uniqueVertices = context.forceTop ? 1 : 0;
    poly.material = blockMaterial;
    poly.heat = context.heat;

    CVector3 n = poly.faceNormal();
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int direction, first, second;
    // Chooses the axis with the largest normal component: 0 for x, 1 for y, 2 for z. On equal
    // components x goes before y and y before z, so (0, 0.7, 0.7) gives 1.
    if (ay > ax)
        direction = ay < az ? 2 : 1;
    else
        direction = ax < az ? 2 : 0;
    // The two remaining axes span the texture: z and y for a face along x, x and z for one along
    // y, x and y for one along z. For the first and last case y is the second texture axis, which
    // keeps side textures upright.
    if (direction == 0) {
        first = 2;
        second = 1;
    } else if (direction == 1) {
        first = 0;
        second = 2;
    } else {
        first = 0;
        second = 1;
    }
    COstrelMaterialInfo* info = m_controller->getTables()->getMaterialInfo(blockMaterial);
    const int repeatFirst = positiveRepeat(info->layerRepeat[first]);
    const int repeatSecond = positiveRepeat(info->layerRepeat[second]);
    const float F = getVoxelSize();
    float s[3], t[3];
    float S0 = 0, T0 = 0;
    // Texture coordinates come from world positions, so the pattern runs on across neighbouring
    // triangles. One unit is one repeat of the texture. Example: voxel size 0.25, repeat 2 and
    // world coordinate 1.125 give (1.125 - 0.125) / 0.5 = 2.
    for (int i = 0; i < 3; ++i) {
        const CVector3 w = toWorld(p[i]);
        s[i] = (axisOf(w, first) - F / 2) / (F * float(repeatFirst));
        t[i] = (axisOf(w, second) - F / 2) / (F * float(repeatSecond));
        // The smallest whole part over the three corners is removed from all of them alike, which
        // brings the triangle near 0 and keeps the distances between corners. Example: 2.3, 2.6,
        // 2.9 become 0.3, 0.6, 0.9.
        const float fs = std::floor(s[i]), ft = std::floor(t[i]);
        if (i == 0 || fs < S0)
            S0 = fs;
        if (i == 0 || ft < T0)
            T0 = ft;
    }
    // Face normals point into the solid, so a face seen from above has a negative y. The switch
    // changes the sub-layer but not the texture axes: s and t stay as computed for the dominant
    // axis.
    if (info->topTexture == 1 && (n.y < -0.1f || context.forceTop))
        direction = 3;
    const int variants = int(info->layers.size());
    if (variants > 0) {
        // The variant depends on the block's voxel origin and the repeats, not on the triangle, so
        // equally oriented faces of one material look alike throughout a block.
        const float v = noise2D(CIVector2(m_voxelOrigin.x / repeatFirst, m_voxelOrigin.z / repeatSecond));
        int variant = int(v * float(variants)) % variants;
        // The remainder keeps the sign of its left operand in C++. Example with 3 variants: a
        // product of -1.4 truncates to -1, stays -1 after the modulo and becomes 2 here; a product
        // of 3.0 wraps to 0.
        if (variant < 0)
            variant += variants;
        const SOstrelSubLayer& sub = info->layers[size_t(variant)].sub[direction];
        for (int i = 0; i < 3; ++i) {
            poly.vertex[i].u = sub.corner0.x + (sub.corner1.x - sub.corner0.x) * (s[i] - S0);
            poly.vertex[i].v = sub.corner0.y + (sub.corner1.y - sub.corner0.y) * (t[i] - T0);
            poly.vertex[i].layer = int32_t(sub.corner0.z);
        }
    }
    paintPolygon(poly);

    // Ground cover on top faces of the first materials.
    const std::vector<float>& factors = m_controller->getDetailFactors();
    // Direction 3 without forceTop implies n.y < -0.1, which the height computation for the cover
    // quads relies on. A negative groundCover index turns the cover off.
    if (direction != 3 || context.forceTop || context.groundCover < 0 ||
        context.groundCover >= int(factors.size()))
        return;
    const float D = factors[size_t(context.groundCover)];
    // A factor of zero means no cover and has to leave here, because the cell size below divides
    // by D.
    if (D == 0.0f || !(dominant == 0 || dominant == 1 || dominant == 16))
        return;
    if (std::fabs(n.y) < 0.01f)
        return;
    Array<CVector2> corners(3);
    for (int i = 0; i < 3; ++i) {
        const CVector3 w = toWorld(p[i]);
        corners[i] = CVector2(w.x, w.z);
    }
    SScatterGrid scatter;
    scatter.margin = 1;
    // A larger factor gives smaller cells and so a denser cover: D = 2 gives 0.2, D = 0.5 gives
    // 0.8.
    scatter.cellSize = 0.4f / D;
    Array<CVector2> points(4);
    int placed = 4;
    scatterPointsInPolygon(corners, 3, scatter, 0, points, placed);
    COstrelMaterialInfo* cover = m_controller->getTables()->getMaterialInfo(CStdOstrelPainter::kGroundCoverMaterial);
    const SOstrelSubLayer& rect = cover->getLayerSet(0).sub[0];
    for (int k = 0; k < placed; ++k) {
        const CVector2 pt = points[k];
        // The turn of a quad is taken from the noise at its own world position, so it does not
        // depend on the order in which points are placed.
        const float a = noise3D(CIVector3(roundFixed(pt.x), 0, roundFixed(pt.y))) * 2.0f * kPi;
        const float c = 2.0f * std::cos(a), sn = 2.0f * std::sin(a);
        // Converts the world point back to block-local voxels, the units paintPolygon expects;
        // addVertex adds the voxel origin again later.
        const float X = pt.x / F - float(m_voxelOrigin.x);
        const float Z = pt.y / F - float(m_voxelOrigin.z);
        // Solves the plane equation n . (X, Y, Z) = n . p0 for Y, which sets the foot of the quad
        // on the triangle. The division is well conditioned because n.y is below -0.1 here.
        const float Y = (n.x * p0.x + n.y * p0.y + n.z * p0.z - n.x * X - n.z * Z) / n.y;
        const float tx = std::cos(a + kPi / 2), tz = std::sin(a + kPi / 2);
        // A quad four voxels wide and two high whose upper edge leans one voxel sideways. Example
        // with a = 0: the lower edge runs from X - 2 to X + 2 at Z, the upper edge has the same X
        // range at Y + 2 and Z + 1.
        const CVector3 q[4] = {CVector3(X - c, Y, Z - sn), CVector3(X + c, Y, Z + sn),
                               CVector3(X + c + tx, Y + 2, Z + sn + tz), CVector3(X - c + tx, Y + 2, Z - sn + tz)};
        const float uv[4][2] = {{rect.corner0.x, rect.corner0.y},
                                {rect.corner1.x, rect.corner0.y},
                                {rect.corner1.x, rect.corner1.y},
                                {rect.corner0.x, rect.corner1.y}};
        COstrelPaintPolygon quad;
        quad.count = 4;
        for (int i = 0; i < 4; ++i) {
            quad.vertex[i].x = roundFixed(q[i].x);
            quad.vertex[i].y = roundFixed(q[i].y);
            quad.vertex[i].z = roundFixed(q[i].z);
            quad.vertex[i].u = uv[i][0];
            quad.vertex[i].v = uv[i][1];
            quad.vertex[i].layer = int32_t(rect.corner0.z);
            quad.vertex[i].colour = 0xFFFFFFFFu;
        }
        if (m_controller->getAdvancedMaterials()) {
            // Corners 2 and 3 are the upper edge. In the byte order addVertex uses, they differ
            // from the white lower corners in the third byte alone.
            quad.vertex[2].colour = 0xFFA5FFFFu;
            quad.vertex[3].colour = 0xFFA5FFFFu;
        }
        quad.collide = 1;
        quad.diagonal02 = 1;
        quad.uniqueVertices = 0;
        // The quad takes the ground's normal as given and joins no smoothing group, so it is
        // shaded like the ground below it and does not disturb the ground's own normals.
        quad.flatNormals = 1;
        // The back pass then keeps the normal unreversed, so both sides are lit alike. Its vertex
        // keys equal those of the front unless a colour callback makes them differ, and the
        // front's vertices are found again in the table.
        quad.backMirrored = 0;
        quad.heat = 0.0f;
        quad.material = CStdOstrelPainter::kGroundCoverMaterial;
        for (int i = 0; i < 4; ++i)
            quad.vertex[i].setNormal(n);
        paintPolygon(quad);
    }
}

// ---------------------------------------------------------------------------

int CPainterHashGrids::bucketCount(int column, int row)
{
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows)
        return 0;
    // The counts are ceilings for table growth, not start sizes, and zero marks a cell without
    // tables.
    if (column == 0 || column == 1)
        return row <= 1 ? 2000093 : 602057;
    if (column == 4)
        return row == 0 ? 602057 : 17;
    return 0;
}

// Sums the slot arrays as if all tables stood at their ceilings; overflow stores are left out,
// unlike in allocatedBytes.
int64_t CPainterHashGrids::specifiedBytes()
{
    int64_t total = 0;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            total += int64_t(bucketCount(c, r)) * int64_t(sizeof(CPainterVertexHash::ArrayElement) +
                                                          sizeof(CPainterNormalHash::ArrayElement));
    return total;
}

int64_t CPainterHashGrids::allocatedBytes()
{
    int64_t total = 0;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const GridCell& cell = grid()[i];
        if (cell.vertices)
            total += tableBytes(*cell.vertices);
        if (cell.normals)
            total += tableBytes(*cell.normals);
    }
    return total;
}

int CPainterHashGrids::allocatedTableCount()
{
    int n = 0;
    for (int i = 0; i < kColumns * kRows; ++i)
        n += (grid()[i].vertices ? 1 : 0) + (grid()[i].normals ? 1 : 0);
    return n;
}

// All painters must have released their cells before this call, since a bound painter holds raw
// pointers into the tables freed here.
void CPainterHashGrids::destroy()
{
    for (int i = 0; i < kColumns * kRows; ++i) {
        GridCell& cell = grid()[i];
        QEL_ASSERT(!cell.bound, u"CPainterHashGrids::destroy: a cell is still bound");
        freeCell(cell);
        cell.bound = false;
        cell.boundSinceDrop = false;
    }
}

// Works in stretches between two calls. A cell used and released before the first call survives
// it, unless outgrown, and loses its mark; if nobody binds it until the second call, that call
// frees it.
int64_t CPainterHashGrids::dropIdle()
{
    int64_t freed = 0;
    for (int i = 0; i < kColumns * kRows; ++i) {
        GridCell& cell = grid()[i];
        // A cell that grew for a large block and then served one that
        // needed a quarter of it or less goes too, and starts small at its
        // next binding: otherwise every cell would keep the size of the
        // largest block it ever meshed while the world streams in.
        if (!cell.bound && (!cell.boundSinceDrop || outgrown(cell)))
            freed += freeCell(cell);
        // A cell bound now counts as used in the next stretch too.
        cell.boundSinceDrop = cell.bound;
    }
    return freed;
}

// Unlike dropIdle this spares no recently used cell; the next bind of a freed cell creates its
// tables anew.
int64_t CPainterHashGrids::dropUnbound()
{
    int64_t freed = 0;
    for (int i = 0; i < kColumns * kRows; ++i)
        if (!grid()[i].bound)
            freed += freeCell(grid()[i]);
    return freed;
}

// A bound cell reports its size at the moment of binding, so growth during painting shows up only
// after the release.
int64_t CPainterHashGrids::columnBytes(int column)
{
    if (column < 0 || column >= kColumns)
        return 0;
    int64_t total = 0;
    for (int r = 0; r < kRows; ++r) {
        const GridCell& cell = grid()[column + r * kColumns];
        if (cell.bound) {
            total += cell.bytesAtBind;
            continue;
        }
        if (cell.vertices)
            total += tableBytes(*cell.vertices);
        if (cell.normals)
            total += tableBytes(*cell.normals);
    }
    return total;
}

bool CPainterHashGrids::isColumnBound(int column)
{
    for (int r = 0; column >= 0 && column < kColumns && r < kRows; ++r)
        if (grid()[column + r * kColumns].bound)
            return true;
    return false;
}

// Cells are stored row by row, so i % kColumns gives back the column. A column number outside the
// grid matches no cell, and then all unbound cells are freed.
int64_t CPainterHashGrids::dropUnboundOutside(int column)
{
    int64_t freed = 0;
    for (int i = 0; i < kColumns * kRows; ++i)
        if (i % kColumns != column && !grid()[i].bound)
            freed += freeCell(grid()[i]);
    return freed;
}

// On failure the two output pointers stay untouched and the cell's state does not change. On
// success the caller owns the binding, not the tables, and must give it back with release.
bool CPainterHashGrids::bind(int column, int row, CPainterVertexHash*& vertices, CPainterNormalHash*& normals)
{
    if (!QEL_ASSERT(isMainThread(), u"painter hash tables are bound on the main thread only"))
        return false;
    if (!QEL_ASSERT(validCell(column, row), u"painter hash tables: no table in this grid cell"))
        return false;
    GridCell& cell = grid()[column + row * kColumns];
    if (!QEL_ASSERT(!cell.bound, u"painter hash tables: the grid cell is bound by a live painter"))
        return false;
    if (!cell.vertices) {
        // A cell starts small and grows toward its bucket count with the
        // keys of the blocks it meshes.
        const int ceiling = bucketCount(column, row);
        // A ceiling below kStartBuckets is used directly, so a table never starts above its own
        // limit.
        const int start = std::min(ceiling, kStartBuckets);
        cell.vertices = std::make_unique<CPainterVertexHash>(start, ceiling);
        cell.normals = std::make_unique<CPainterNormalHash>(start, ceiling);
    }
    // The old entries are indices into another painting's pools and must not be found again.
    // Clearing happens here and not in release because dropIdle still needs the key counts of the
    // last use to judge whether a table is outgrown.
    cell.vertices->clear();
    cell.normals->clear();
    cell.bytesAtBind = tableBytes(*cell.vertices) + tableBytes(*cell.normals);
    cell.bound = true;
    cell.boundSinceDrop = true;
    vertices = cell.vertices.get();
    normals = cell.normals.get();
    return true;
}

// Lowers the flag and nothing else: the tables stay allocated with their keys until the next bind
// or one of the drop calls. An invalid cell is ignored.
void CPainterHashGrids::release(int column, int row)
{
    if (validCell(column, row))
        grid()[column + row * kColumns].bound = false;
}

bool CPainterHashGrids::isBound(int column, int row)
{
    return validCell(column, row) && grid()[column + row * kColumns].bound;
}

// ---------------------------------------------------------------------------

namespace {

// The smoothing records' pages of every painter, for the memory report.
CByteTally& smoothingRecordTally()
{
    static CByteTally tally;
    return tally;
}

} // namespace

int64_t CStdOstrelPainter::smoothingRecordBytes() { return smoothingRecordTally().bytes(); }

CStdOstrelPainter::CStdOstrelPainter(scenemanager::SceneManager* scene, COstrelController* controller,
                                     int hashColumn, int hashRow, const CIVector3& blockCoord)
    : COstrelPainter(controller), m_scene(scene), m_blockCoord(blockCoord), m_hashColumn(hashColumn),
      m_hashRow(hashRow)
{
    const float vs = controller ? controller->getVoxelSize() : 0.25f;
    const int height = controller ? controller->getWorldVoxelHeight() / 16 : 64;
    const int edge = 128;
    // The origin lies half a block before the block's multiple. Example with a voxel size of 0.25:
    // x = 1 gives 0.5 x 128 x 0.25 = 16, and x = 0 gives -16.
    m_poolOrigin = CVector3((float(blockCoord.x) - 0.5f) * float(edge) * vs,
                            (float(blockCoord.y) - 0.5f) * float(height) * vs,
                            (float(blockCoord.z) - 0.5f) * float(edge) * vs);
    // Row -1 builds a painter without tables. It can paint, but corners are then neither merged
    // nor smoothed until bindHashTables succeeds.
    if (hashRow != -1)
        bindHashTables(hashColumn, hashRow);
}

CStdOstrelPainter::~CStdOstrelPainter()
{
    if (m_bound)
        releaseHashTables();
    // Pools are reference counted and may outlive the painter, whose address they received at
    // construction, so that link has to be cut here.
    for (auto& pool : m_instances)
        if (pool)
            pool->clearPainter();
}

// The old cell is given back before the new one is requested, which also allows binding the same
// cell again. If the new bind fails, the painter is left without tables.
bool CStdOstrelPainter::bindHashTables(int column, int row)
{
    if (m_bound)
        releaseHashTables();
    CPainterVertexHash* v = nullptr;
    CPainterNormalHash* n = nullptr;
    if (!CPainterHashGrids::bind(column, row, v, n))
        return false;
    m_vertexHash = v;
    m_normalHash = n;
    m_boundColumn = column;
    m_boundRow = row;
    m_bound = true;
    // A new painting writes into the pools: those packed away come back first.
    for (const qel_refptr<CGlobalMaterialInstance>& pool : m_instances)
        if (pool)
            pool->prepareForWrite();
    return true;
}

// After this the vertices already written stay as they are, since no smoothing group is left to
// change them. Setting m_hasPainted makes a later setOneMeshData delete the owner's earlier
// triangles.
void CStdOstrelPainter::releaseHashTables()
{
    if (m_bound)
        CPainterHashGrids::release(m_boundColumn, m_boundRow);
    m_vertexHash = nullptr;
    m_normalHash = nullptr;
    m_hasPainted = true;
    m_normalInfoCount = 0;
    // The tally is reduced by the page count, so this must come before the pages are cleared.
    smoothingRecordTally().take(int64_t(m_normalPages.size()) * kNormalPageBytes);
    m_normalPages.clear();
    m_bound = false;
    m_boundColumn = m_boundRow = -1;
}

// Creates the pool on first request, and a negative index is treated as 0. Growing m_instances
// moves the references but not the pools, so pointers returned earlier stay valid.
CGlobalMaterialInstance* CStdOstrelPainter::getMaterialInstance(int globalIndex)
{
    if (globalIndex < 0)
        globalIndex = 0;
    if (size_t(globalIndex) >= m_instances.size())
        m_instances.resize(size_t(globalIndex) + 1);
    qel_refptr<CGlobalMaterialInstance>& slot = m_instances[size_t(globalIndex)];
    if (!slot) {
        SGlobalMaterial* global = m_controller ? m_controller->getTables()->getGlobalMaterial(globalIndex) : nullptr;
        slot = new CGlobalMaterialInstance(m_controller, global, m_scene, m_poolOrigin, this);
    }
    return slot.get();
}

// The lookup without side effects: an unknown or never painted index gives null instead of a new
// pool.
CGlobalMaterialInstance* CStdOstrelPainter::findMaterialInstance(int globalIndex) const
{
    return globalIndex >= 0 && size_t(globalIndex) < m_instances.size() ? m_instances[size_t(globalIndex)].get()
                                                                       : nullptr;
}

// Adds to the values already in out, so the caller zeroes the array first and can sum over several
// painters.
void CStdOstrelPainter::sumMaterialTypeCounts(int32_t out[QEL_MAT_COUNT]) const
{
    for (const auto& pool : m_instances)
        if (pool)
            for (int i = 0; i < QEL_MAT_COUNT; ++i)
                out[i] += pool->getTypeCount(i);
}

void COstrelPainter::setBlock(const CIVector3& origin, float size) { placeBlock(origin, size); }

void COstrelPainter::getBlock(CIVector3& origin, float& size)
{
    origin = m_voxelOrigin;
    size = m_voxelSize[0];
}

CVector3 COstrelPainter::toWorld(const CVector3& p)
{
    return CVector3(p.x * m_voxelSize[0] + m_worldOffset.x, p.y * m_voxelSize[1] + m_worldOffset.y,
                    p.z * m_voxelSize[2] + m_worldOffset.z);
}

// Starts recording index ranges for an owner; null stops recording. When the painter has finished
// a painting before, the triangles of the owner's old chain are deleted first. That has to precede
// the reset, which cuts the chain and with it the knowledge of the old ranges.
void CStdOstrelPainter::setOneMeshData(COneMeshData* owner)
{
    if (!owner) {
        m_oneMeshOwner = m_oneMeshTail = nullptr;
        return;
    }
    if (m_hasPainted) {
        for (COneMeshData* r = owner; r; r = r->m_next.get())
            if (r->m_a >= 0)
                if (CGlobalMaterialInstance* pool = findMaterialInstance(r->m_c))
                    pool->deleteIndices(r->m_a, r->m_b);
    }
    owner->m_next = nullptr;
    owner->m_a = -1;
    owner->m_b = -1;
    owner->m_c = 0;
    owner->m_collide = 1;
    m_oneMeshOwner = owner;
    m_oneMeshTail = owner;
}

// Extends the last record while triangles follow each other without a gap and share material and
// collision flag. Example: triangles starting at indices 0, 3 and 6 become one range from 0 up to
// but not including 9; a gap or a changed flag starts a new record at the end of the chain.
void CStdOstrelPainter::emitTriangle(CGlobalMaterialInstance* pool, int globalMaterial,
                                     const TOstrelVertexContext& context, int i0, int i1, int i2)
{
    const int first = pool->addTriangle(i0, i1, i2, context.blockMaterial);
    if (!m_oneMeshTail)
        return;
    COneMeshData* tail = m_oneMeshTail;
    const uint8_t collide = context.collide ? 1 : 0;
    if (tail->m_a == -1) {
        tail->m_a = first;
        tail->m_b = first + 3;
        tail->m_c = uint8_t(globalMaterial);
        tail->m_collide = collide;
    } else if (tail->m_b == first && tail->m_c == uint8_t(globalMaterial) && tail->m_collide == collide) {
        tail->m_b += 3;
    } else {
        qel_refptr<COneMeshData> next = new COneMeshData();
        next->m_a = first;
        next->m_b = first + 3;
        next->m_c = uint8_t(globalMaterial);
        next->m_collide = collide;
        tail->m_next = next;
        m_oneMeshTail = next.get();
    }
}

void CStdOstrelPainter::paintPolygon(const COstrelPaintPolygon& polygon)
{
    if (polygon.count < 3 || polygon.count > 4 || !m_controller)
        return;
    COstrelMaterialInfo* info = m_controller->getTables()->getMaterialInfo(polygon.material);
    const int g = info->globalMaterial;
    CGlobalMaterialInstance* pool = getMaterialInstance(g);
    // Tested once per polygon, which adds at most eight vertices (four corners in two passes), so
    // a pool can end no more than eight above the limit.
    if (pool->getVertexCount() > kMaxPoolVertices) {
        if (pool->takeDropNotice())
            qelLogLine(pool->describe() + u": the pool holds more than 4194296 vertices; polygons are dropped");
        return;
    }
    TOstrelVertexContext ctx;
    ctx.pool = pool;
    ctx.faceNormal = polygon.faceNormal();
    ctx.backFace = false;
    ctx.uniqueVertices = polygon.uniqueVertices != 0;
    ctx.flatNormals = polygon.flatNormals != 0;
    ctx.heat = polygon.heat;
    ctx.material = info;
    ctx.blockMaterial = polygon.material;
    ctx.collide = polygon.collide != 0;
    ctx.global = m_controller->getTables()->getGlobalMaterial(g);
    const int n = polygon.count;
    const COstrelPaintVertex* v = polygon.vertex;
    // The triangles of the polygon's places: a triangle, or a quad split by
    // one of its diagonals. The back pass takes each reversed.
    static const int kSplits[3][2][3] = {{{0, 1, 2}, {-1, -1, -1}}, {{0, 1, 2}, {2, 3, 0}}, {{0, 1, 3}, {1, 2, 3}}};
    // Row 0 is the single triangle, row 1 splits a quad along corners 0 and 2, row 2 along corners
    // 1 and 3.
    const int(*split)[3] = kSplits[n == 3 ? 0 : polygon.diagonal02 ? 1 : 2];
    int index[4];
    for (int pass = 0; pass < 2; ++pass) {
        const bool back = pass == 1;
        if (back) {
            if (!ctx.global || !ctx.global->twoSided)
                return;
            // With backMirrored unset the back pass still reverses the winding, but addVertex
            // treats the corners like front ones and leaves the normals alone.
            ctx.backFace = polygon.backMirrored != 0;
        }
        for (int i = 0; i < n; ++i) {
            const COstrelPaintVertex& previous = v[(i + n - 1) % n];
            const COstrelPaintVertex& next = v[(i + 1) % n];
            // The back side is walked in the opposite direction, so the neighbours trade places
            // and the tangent is computed from the edges as that side sees them.
            index[i] = back ? addVertex(ctx, v[i], next, previous) : addVertex(ctx, v[i], previous, next);
        }
        for (int t = 0; t < (n == 3 ? 1 : 2); ++t) {
            const int* c = split[t];
            if (back)
                emitTriangle(pool, g, ctx, index[c[2]], index[c[1]], index[c[0]]);
            else
                emitTriangle(pool, g, ctx, index[c[0]], index[c[1]], index[c[2]]);
        }
    }
}

// Returns the smoothing group of an absolute position and creates an empty one on first use; null
// without a bound table.
COstrelPolygonInfoPoint_NormalInfo* CStdOstrelPainter::findSharedVertex(int32_t x, int32_t y, int32_t z)
{
    if (!m_normalHash)
        return nullptr;
    const COstrelPolygonInfoPoint_CorrectNormal key{x, y, z};
    if (int* found = m_normalHash->find(key))
        return &normalInfo(*found);
    // The table stores record numbers, and a full set of pages is extended by another page instead
    // of being reallocated. Group pointers handed out before therefore stay valid until
    // releaseHashTables.
    if (m_normalInfoCount >= getNormalInfoCapacity()) {
        m_normalPages.push_back(std::make_unique<COstrelPolygonInfoPoint_NormalInfo[]>(kNormalInfoPage));
        smoothingRecordTally().add(kNormalPageBytes);
    }
    const int record = m_normalInfoCount++;
    normalInfo(record) = COstrelPolygonInfoPoint_NormalInfo();
    m_normalHash->add(key, record);
    return &normalInfo(record);
}

// Adds one normal to the group and rewrites the normal of all its members with the normalised sum,
// so the result after the last polygon includes every contribution. Example: (0, 1, 0) and (1, 0,
// 0) give about (0.707, 0.707, 0). Without a group nothing happens.
void addSharedNormal(CGlobalMaterialInstance* pool, COstrelPolygonInfoPoint_NormalInfo* group, const CVector3& normal,
                     int vertex)
{
    if (!group)
        return;
    group->sum[0] += normal.x;
    group->sum[1] += normal.y;
    group->sum[2] += normal.z;
    bool member = false;
    for (int i = 0; i < group->count; ++i)
        if (group->vertex[i] == vertex && group->instance[i] == pool)
            member = true;
    // A vertex is listed once, though its normal is summed each time a polygon uses it. A null
    // pool adds a normal without a member, and a full group still sums but takes no new members.
    if (!member && pool && group->count < COstrelPolygonInfoPoint_NormalInfo::kMaxMembers) {
        group->vertex[group->count] = vertex;
        group->instance[group->count] = pool;
        ++group->count;
    }
    CVector3 n(group->sum[0], group->sum[1], group->sum[2]);
    n.normalize();
    const uint8_t bytes[3] = {encodeUnitByte(n.x), encodeUnitByte(n.y), encodeUnitByte(n.z)};
    for (int i = 0; i < group->count; ++i) {
        SGlobalCompressedVertex& r = group->instance[i]->vertex(group->vertex[i]);
        r.normal[0] = bytes[0];
        r.normal[1] = bytes[1];
        r.normal[2] = bytes[2];
    }
}

// Returns the pool index for a corner, reusing a vertex when position, texture, layer, normal and
// colour match bit for bit. The key must be complete before the lookup, which is why colour and
// key normal are settled first.
int CStdOstrelPainter::addVertex(TOstrelVertexContext& context, const COstrelPaintVertex& vertex,
                                 const COstrelPaintVertex& previous, const COstrelPaintVertex& next)
{
    COstrelPolygonInfoPoint key = vertex;
    // The voxel origin makes the position absolute, so corners from different block placements
    // within one painting can meet in the same vertex or group.
    key.x += m_voxelOrigin.x * 1024;
    key.y += m_voxelOrigin.y * 1024;
    key.z += m_voxelOrigin.z * 1024;
    if (context.backFace) {
        key.nx = -key.nx;
        key.ny = -key.ny;
        key.nz = -key.nz;
    }
    // Tangent.
    const CVector3 e1(float(next.x - vertex.x) / 1024.0f, float(next.y - vertex.y) / 1024.0f,
                      float(next.z - vertex.z) / 1024.0f);
    const CVector3 e2(float(previous.x - vertex.x) / 1024.0f, float(previous.y - vertex.y) / 1024.0f,
                      float(previous.z - vertex.z) / 1024.0f);
    CVector3 tangent;
    float handedness = 1.0f;
    computeTangent(e1, e2, key.normal(), next.u - vertex.u, previous.u - vertex.u, next.v - vertex.v,
                   previous.v - vertex.v, tangent, handedness);
    // Degenerate edges or texture coordinates can yield NaN, which is replaced by a fixed tangent
    // before it reaches the pool.
    if (std::isnan(tangent.x) || std::isnan(tangent.y) || std::isnan(tangent.z) || std::isnan(handedness)) {
        tangent = CVector3(0, 0, 1);
        handedness = 1.0f;
    }
    // The callback may change the key, so a computed colour takes part in the merging: corners
    // with different colours remain separate vertices.
    if (context.material && context.material->usesVertexColor && context.material->colourCallback)
        context.material->colourCallback->computeVertexColor(&context, key);
    const float h = context.heat;
    // Heat blends the colour toward red: E fades it in up to 0.2, F darkens the red above 0.5.
    // Example from white: heat 0.1 gives E = 0.5 and green and blue near 127 with full red; heat
    // 0.6 gives E = 1, F = 0.9 and a red near 229 with no green or blue. Alpha is kept.
    if (h > 0.01f) {
        const float F = h > 0.5f ? 1.0f - (h - 0.5f) : 1.0f;
        const float E = h < 0.2f ? 5.0f * h : 1.0f;
        const float r = float(key.colour & 0xFFu), g = float((key.colour >> 8) & 0xFFu),
                    b = float((key.colour >> 16) & 0xFFu);
        const auto toByte = [](float x) { return uint32_t(std::clamp(int(x), 0, 255)); };
        const uint32_t r2 = toByte((E * F + (1.0f - E) * r / 255.0f) * 255.0f);
        const uint32_t g2 = toByte((1.0f - E) * g / 255.0f * 255.0f);
        const uint32_t b2 = toByte((1.0f - E) * b / 255.0f * 255.0f);
        key.colour = (key.colour & 0xFF000000u) | r2 | (g2 << 8) | (b2 << 16);
    }
    // Normal source and smoothing group.
    CVector3 N;
    COstrelPolygonInfoPoint_NormalInfo* group = nullptr;
    // The order of the cases matters: given flat normals win over the fixed normal of unique
    // vertices, and smoothing applies to neither of them.
    if (context.flatNormals) {
        N = key.normal();
    } else if (context.uniqueVertices) {
        N = m_fixedNormal;
    } else if (context.global && context.global->smoothNormal) {
        if (!context.backFace) {
            N = context.faceNormal;
            // Zeroing the key's normal lets corners of differently tilted faces merge into one
            // vertex; the real normal comes from the group.
            key.setNormal(CVector3(0, 0, 0));
            group = findSharedVertex(key.x, key.y, key.z);
        } else {
            N = CVector3(-context.faceNormal.x, -context.faceNormal.y, -context.faceNormal.z);
            // A different key normal and a group position shifted by 127/1024 voxel keep back
            // corners apart from the front ones at the same place. Shared groups would sum
            // opposite normals and cancel them out.
            key.setNormal(CVector3(1, 0, 0));
            group = findSharedVertex(key.x + 127, key.y, key.z);
        }
    } else {
        N = key.normal();
    }
    const CVector3 stored(-N.x, -N.y, -N.z);
    CGlobalMaterialInstance* pool = context.pool;
    if (!context.uniqueVertices && m_vertexHash) {
        // A reused vertex keeps the tangent of the polygon that created it, while its normal still
        // takes in the new face through the group.
        if (int* found = m_vertexHash->find(key)) {
            const int index = *found;
            addSharedNormal(pool, group, stored, index);
            return index;
        }
    }
    const int slot = pool->allocVertex();
    const float vs = m_voxelSize[0];
    const CVector3 world(float(key.x) / 1024.0f * vs, float(key.y) / 1024.0f * vs, float(key.z) / 1024.0f * vs);
    pool->writeVertex(slot, world, stored, key.u, key.v, tangent, handedness, key.colour);
    if (!context.uniqueVertices && m_vertexHash)
        m_vertexHash->add(key, slot);
    // Must follow writeVertex, which stores the single face's normal; the group then replaces it
    // with the smoothed one.
    addSharedNormal(pool, group, stored, slot);
    return slot;
}

// Remembers the normal for later unique vertices, even when no tables are bound, and adds it to
// the group at this position. The null pool and index -1 make it a pure contribution that lists no
// member.
void CStdOstrelPainter::correctNormal(const COstrelPaintVertex& vertex)
{
    COstrelPolygonInfoPoint_NormalInfo* group = findSharedVertex(
        vertex.x + m_voxelOrigin.x * 1024, vertex.y + m_voxelOrigin.y * 1024, vertex.z + m_voxelOrigin.z * 1024);
    m_fixedNormal = vertex.normal();
    if (!group)
        return;
    addSharedNormal(nullptr, group, CVector3(-vertex.nx, -vertex.ny, -vertex.nz), -1);
}

void CStdOstrelPainter::collectMeshes(std::vector<qel_refptr<scenemanager::TriMesh>>& meshList, bool container)
{
    meshList.clear();
    for (auto& pool : m_instances) {
        // A pool whose triangles were all deleted draws nothing.
        if (!pool || pool->getLiveTriangleCount() == 0)
            continue;
        qel_refptr<scenemanager::TriMesh> mesh = pool->createSceneMesh(container);
        if (mesh)
            meshList.push_back(mesh);
    }
}

// Bends a stem point, then places it. The rotation angles grow with the height p.y, so the foot
// stays unrotated and the top bends most. Example: height 2 and b.x = 0.1 give 0.25 x 2 x 0.1 =
// 0.05 about x. R is the caller's scratch matrix and is overwritten; M holds three rows of four
// with the translation in each fourth element.
CVector3 transformStemPoint(const float M[12], CMatrix& R, const CVector3& b, const CVector3& p)
{
    const float a = 0.25f * p.y;
    R.SetEulerRotation(a * b.x, a * b.y, a * b.z);
    const float* r = R.m;
    const float q[3] = {r[0] * p.x + r[1] * p.y + r[2] * p.z + r[3], r[4] * p.x + r[5] * p.y + r[6] * p.z + r[7],
                        r[8] * p.x + r[9] * p.y + r[10] * p.z + r[11]};
    return CVector3(M[0] * q[0] + M[1] * q[1] + M[2] * q[2] + M[3], M[4] * q[0] + M[5] * q[1] + M[6] * q[2] + M[7],
                    M[8] * q[0] + M[9] * q[1] + M[10] * q[2] + M[11]);
}
