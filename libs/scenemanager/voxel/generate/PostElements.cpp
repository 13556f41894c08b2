/*
 * Draws dots, boxes, stones and tapered tubes into a voxel buffer, and writes only the cells that
 * lie inside it. Ranges are worked out in 64 bits and cut to the buffer before they are narrowed
 * to voxel coordinates, so far-off positions end as empty ranges. The dot and box elements go
 * through fillVoxelBox, the stone tests its own voxels, and paintTube fills in a Tube and lets it
 * paint slice by slice. Shapes are evaluated at world voxel coordinates and not at buffer offsets,
 * which is what makes the pieces drawn into neighbouring buffers fit together.
 */
#include "voxel/generate/PostElements.h"

#include <algorithm>
#include <cmath>

#include "containers/Array3DYContainer.h"
#include "math/Noise.h"
#include "voxel/generate/GeneratorMath.h"

using generator_math::floorToIntClamped;
using generator_math::nearestInt;
using generator_math::truncToInt;

namespace {

// Saturates instead of wrapping, so a box edge past the int range stays on the correct side of its
// other edge.
int32_t toInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The result is used as a divisor, so a scale of zero or less falls back to 1.
int voxelsPerMetre(const SGeneratorWorld& world) { return world.meter > 0 ? world.meter : 1; }

float component(const CVector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// The half-open range [lo, hi) of one axis cut to the buffer's.
struct Range {
    int64_t lo;
    int64_t hi;
    bool empty() const { return lo >= hi; }
};

// The buffer's end is added in 64 bits so it cannot overflow. [-3, 5) against a buffer from 0 of
// size 4 gives [0, 4); ranges that don't meet come back with lo >= hi, which empty() reports.
Range clipped(int64_t lo, int64_t hi, int32_t bufferMin, int32_t bufferSize)
{
    return Range{std::max<int64_t>(lo, bufferMin), std::min<int64_t>(hi, int64_t(bufferMin) + bufferSize)};
}

// Density 64 counts as full and larger values are capped: 32 gives 0.5.
float coverageOf(const TOstrelData& cell) { return float(std::min(cell.getVoxelDensity(), 64)) / 64.0f; }

// The tube being painted, in metres, with the voxel scale.
struct Tube {
    // Set up by paintTube. direction has unit length unless the tube is shorter than 0.00001 m,
    // when it stays the raw difference of the ends.
    CVector3 a, b, direction;
    float length;
    float m;
    TOstrelData cell;
    int axis;  // dominant axis
    int u, v;  // the other two
    int64_t half; // half size of a slice square, voxels

    // One slice across the dominant axis at voxel coordinate s, centred on
    // (cu, cv) in the other two axes.
    void paintSlice(CVoxelBuffer* buffer, int64_t s, int64_t cu, int64_t cv, float radius) const
    {
        const CIVector3 origin = buffer->m_origin;
        const CIVector3 size = buffer->m_array.size();
        const int32_t omin[3] = {origin.x, origin.y, origin.z};
        const int32_t osize[3] = {size.x, size.y, size.z};
        const Range rs = clipped(s, s + 1, omin[axis], osize[axis]);
        const Range ru = clipped(cu - half, cu + half + 1, omin[u], osize[u]);
        const Range rv = clipped(cv - half, cv + half + 1, omin[v], osize[v]);
        if (rs.empty() || ru.empty() || rv.empty())
            return;
        int32_t voxel[3];
        voxel[axis] = int32_t(s);
        for (int64_t i = ru.lo; i < ru.hi; ++i) {
            voxel[u] = int32_t(i);
            for (int64_t j = rv.lo; j < rv.hi; ++j) {
                voxel[v] = int32_t(j);
                // The distance is measured from the voxel's minimum corner, in metres.
                const CVector3 p(float(voxel[0]) / m, float(voxel[1]) / m, float(voxel[2]) / m);
                const float d = tubeDistance(a, b, direction, length, p);
                if (d <= radius) {
                    buffer->getData(CIVector3(voxel[0], voxel[1], voxel[2])) = cell;
                } else if (d <= radius + 0.25f) {
                    // Coverage falls from 1 at the radius to 0 a quarter metre outside: radius 1
                    // and distance 1.125 give 0.5.
                    const float w = generator_math::clamp01(1.0f - (d - radius) * 4.0f);
                    TOstrelData& target = buffer->getData(CIVector3(voxel[0], voxel[1], voxel[2]));
                    // End balls and body slices visit some voxels more than once. Taking the
                    // larger coverage for the same type keeps a later soft edge from thinning what
                    // an earlier slice made solid; a cell of another type is replaced outright.
                    if (target.getType() == cell.getType()) {
                        target.setVoxelDensityAsFloat(std::max(w, coverageOf(target)));
                    } else {
                        target = cell;
                        target.setVoxelDensityAsFloat(w);
                    }
                }
            }
        }
    }

    // The slices of an end ball: every slice within the square's half size
    // of the end voxel.
    void paintEnd(const CVector3& end, float radius, CVoxelBuffer* buffer, int32_t bufferMin,
                  int32_t bufferSize) const
    {
        // The slice coordinate is floored to match the body's slice range in paintTube, while the
        // centre of the square is rounded to the nearest voxel.
        const int64_t e = floorToIntClamped(m * component(end, axis));
        const int64_t cu = nearestInt(m * component(end, u));
        const int64_t cv = nearestInt(m * component(end, v));
        const Range r = clipped(e - half, e + half + 1, bufferMin, bufferSize);
        for (int64_t s = r.lo; s < r.hi; ++s)
            paintSlice(buffer, s, cu, cv, radius);
    }
};

} // namespace

CIVector3 worldToVoxel(const SGeneratorWorld& world, const CVector3& position)
{
    const float size = world.voxelSize;
    return CIVector3(floorToIntClamped(position.x / size), floorToIntClamped(position.y / size),
                     floorToIntClamped(position.z / size));
}

void fillVoxelBox(CVoxelBuffer* buffer, const CIVector3& min, const CIVector3& max, const TOstrelData& cell)
{
    if (!buffer)
        return;
    const CIVector3 o = buffer->m_origin;
    const CIVector3 s = buffer->m_array.size();
    const Range rx = clipped(min.x, max.x, o.x, s.x);
    const Range ry = clipped(min.y, max.y, o.y, s.y);
    const Range rz = clipped(min.z, max.z, o.z, s.z);
    if (rx.empty() || ry.empty() || rz.empty())
        return;
    for (int64_t z = rz.lo; z < rz.hi; ++z)
        for (int64_t x = rx.lo; x < rx.hi; ++x) {
            // Cells of one x, z are contiguous along y, so the whole clipped run is filled at
            // once. The subtractions of the buffer's origin turn world coordinates into indices.
            TOstrelData* column = buffer->m_array.column(int(x - o.x), int(z - o.z));
            std::fill(column + (ry.lo - o.y), column + (ry.hi - o.y), cell);
        }
}

float tubeDistance(const CVector3& a, const CVector3& b, const CVector3& direction, float length,
                   const CVector3& p)
{
    // t is the distance along the axis in metres, which relies on direction having unit length.
    // The 1000 stands for "no axis distance", so beyond the 0.45 margin the nearer end decides:
    // with length 2, t = 2.4 still uses the axis and t = 2.6 does not.
    const CVector3 fromA = p - a;
    const float t = fromA.dotProduct(direction);
    float d1 = 1000.0f;
    if (t >= -0.45f && t <= length + 0.45f)
        d1 = (a + direction * t - p).length();
    return std::min({d1, fromA.length(), (p - b).length()});
}

void paintTube(const SGeneratorWorld& world, CVoxelBuffer* buffer, const CVector3& a, const CVector3& b,
               float radiusA, float radiusB, const TOstrelData& cell)
{
    if (!buffer)
        return;
    // Also a NaN radius becomes the least one.
    const float r0 = radiusA >= 0.125f ? radiusA : 0.125f;
    const float r1 = radiusB >= 0.125f ? radiusB : 0.125f;
    Tube tube;
    tube.a = a;
    tube.b = b;
    tube.m = float(voxelsPerMetre(world));
    tube.cell = cell;
    const CVector3 d = b - a;
    tube.length = d.length();
    // A tube of nearly no length keeps its tiny difference as direction, which avoids a division
    // by zero.
    tube.direction = tube.length >= 0.00001f ? d * (1.0f / tube.length) : d;
    const CVector3& dir = tube.direction;
    const float ax = std::fabs(dir.x), ay = std::fabs(dir.y), az = std::fabs(dir.z);
    // Ties go to x first, then y. Direction (0.6, 0.8, 0) gives axis 1 with u = 0 and v = 2; u and
    // v must remain the two axes other than the dominant one.
    tube.axis = (ay > ax && ay >= az) ? 1 : (ax >= az ? 0 : 2);
    tube.u = tube.axis == 0 ? 1 : 0;
    tube.v = tube.axis == 2 ? 1 : 2;
    // The square holds the thicker end's ball.
    tube.half = int64_t(nearestInt(tube.m * std::max(r0, r1))) + 2;

    const int axis = tube.axis;
    const CIVector3 origin = buffer->m_origin;
    const CIVector3 size = buffer->m_array.size();
    const int32_t bufferMin = axis == 0 ? origin.x : (axis == 1 ? origin.y : origin.z);
    const int32_t bufferSize = axis == 0 ? size.x : (axis == 1 ? size.y : size.z);

    tube.paintEnd(a, r0, buffer, bufferMin, bufferSize);
    tube.paintEnd(b, r1, buffer, bufferMin, bufferSize);

    // The body: every slice strictly between the end voxels.
    const float da = component(d, axis);
    // The dominant component is zero only when the ends coincide. The end balls are then the whole
    // shape, and the division by da below is avoided.
    if (da == 0.0f)
        return;
    const float m = tube.m;
    const int64_t ea = floorToIntClamped(m * component(a, axis));
    const int64_t eb = floorToIntClamped(m * component(b, axis));
    // Works for either direction of the tube: end voxels 3 and 7, or 7 and 3, give slices 4 to 6.
    const Range r = clipped(std::min(ea, eb) + 1, std::max(ea, eb), bufferMin, bufferSize);
    for (int64_t s = r.lo; s < r.hi; ++s) {
        // Fraction of the way from a to b; da carries its sign, so a descending tube also runs
        // from 0 to 1. With a at 1, da = 2 and 4 voxels per metre, slice 8 gives (2 - 1) / 2 =
        // 0.5, and radii 1 and 0.5 then give 0.75.
        const float f = (float(s) / m - component(a, axis)) / da;
        const CVector3 point = a + d * f;
        const float along = tube.length > 0.0f ? (point - a).length() / tube.length : 0.0f;
        const float radius = r0 + (r1 - r0) * along;
        tube.paintSlice(buffer, s, nearestInt(m * component(point, tube.u)), nearestInt(m * component(point, tube.v)),
                        radius);
    }
}

CIntBox CGenerateSingleDotElement::getBox() const
{
    const CIVector3& p = m_position;
    // At the largest int the added 1 saturates, so the box becomes empty and nothing is drawn.
    return CIntBox(p, CIVector3(toInt32(int64_t(p.x) + 1), toInt32(int64_t(p.y) + 1), toInt32(int64_t(p.z) + 1)));
}

void CGenerateSingleDotElement::apply(CVoxelBuffer* buffer, CArraySliceContainer*)
{
    const CIntBox box = getBox();
    fillVoxelBox(buffer, box.m_min, box.m_max, m_cell);
}

void CGenerateBuildBoxElement::apply(CVoxelBuffer* buffer, CArraySliceContainer*)
{
    fillVoxelBox(buffer, m_box.m_min, m_box.m_max, m_cell);
}

CIntBox CGenerateStoneElement::getBox() const
{
    const float m = float(voxelsPerMetre(m_world));
    const int64_t hx = floorToIntClamped(m * m_halfSize.x);
    const int64_t hy = floorToIntClamped(m * m_halfSize.y);
    const int64_t hz = floorToIntClamped(m * m_halfSize.z);
    const CIVector3& p = m_position;
    // The maximum lies one voxel beyond the range that apply visits for positive half sizes, so
    // the box covers all it may change.
    return CIntBox(CIVector3(toInt32(p.x - hx), toInt32(p.y - hy), toInt32(p.z - hz)),
                   CIVector3(toInt32(p.x + hx + 1), toInt32(p.y + hy + 1), toInt32(p.z + hz + 1)));
}

void CGenerateStoneElement::apply(CVoxelBuffer* buffer, CArraySliceContainer*)
{
    if (!buffer)
        return;
    const float m = float(voxelsPerMetre(m_world));
    const float ex = m * m_halfSize.x, ey = m * m_halfSize.y, ez = m * m_halfSize.z;
    // A half size under one voxel truncates to 0 and leaves an empty range, so the return below
    // comes before the divisions by ex, ey and ez.
    const int64_t nx = truncToInt(ex), ny = truncToInt(ey), nz = truncToInt(ez);
    const CIVector3& p = m_position;
    const CIVector3 o = buffer->m_origin;
    const CIVector3 s = buffer->m_array.size();
    // Offsets whose voxel lies in the buffer.
    const Range ri = clipped(p.x - nx, p.x + nx, o.x, s.x);
    const Range rj = clipped(p.y - ny, p.y + ny, o.y, s.y);
    const Range rk = clipped(p.z - nz, p.z + nz, o.z, s.z);
    if (ri.empty() || rj.empty() || rk.empty())
        return;
    static constexpr float kSub[2] = {0.0f, 0.5f};
    for (int64_t vz = rk.lo; vz < rk.hi; ++vz)
        for (int64_t vx = ri.lo; vx < ri.hi; ++vx)
            for (int64_t vy = rj.lo; vy < rj.hi; ++vy) {
                const float i = float(vx - p.x), j = float(vy - p.y), k = float(vz - p.z);
                int covered = 0;
                for (float du : kSub)
                    for (float dv : kSub)
                        for (float dw : kSub) {
                            // Scaled so that length 1 is the surface of the smooth ellipsoid.
                            const CVector3 rel((i + du) / ex, (j + dv) / ey, (k + dw) / ez);
                            // Noise is read at the world voxel position, so a stone cut by a
                            // buffer edge has the same surface on both sides.
                            const CVector3 sample((float(p.x) + i + du) * 0.5f, (float(p.y) + j + dv) * 0.5f,
                                                  (float(p.z) + k + dw) * 0.5f);
                            float sum = 0.0f, weight = 0.5f, scale = 1.0f;
                            for (int octave = 0; octave < 4; ++octave) {
                                sum += weight * interpolatedNoise3D(sample * scale);
                                weight *= 0.5f;
                                scale *= 0.5f;
                            }
                            // The noise only eats inwards, by at most 0.4: the surface lies
                            // between 0.6 and 1 of the ellipsoid's radius.
                            const float q = 0.4f * generator_math::clamp01(sum);
                            covered += rel.length() < 1.0f - q;
                        }
                if (covered == 0)
                    continue;
                TOstrelData& cell = buffer->getData(CIVector3(int32_t(vx), int32_t(vy), int32_t(vz)));
                // The top byte holds the missing share in 64ths: 8 samples inside store 0, 3 store
                // 40. A fully covered voxel also drops its water bits.
                const uint32_t keptWater = covered < 8 ? (cell.getData3() & 0x3Fu) : 0u;
                cell = TOstrelData(uint32_t(m_blockType), 0, (uint32_t(64 - 8 * covered) << 24) | keptWater);
            }
}
