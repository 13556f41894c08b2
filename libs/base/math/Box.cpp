/*
 * Works out corners, planes, octants, enclosing boxes, distances and ray hits for axis-aligned
 * boxes. The vertex export and transformBox both start from the corner list of getCorners. The
 * three hit tests share one slab routine, which narrows a ray interval axis by axis; they then
 * take its entry or exit end, depending on whether the origin is inside. raySlabInterval narrows
 * on its own and leaves the verdict to its caller. Several loops step from x to y and z through a
 * pointer, so these members must stay adjacent floats.
 */
#include "math/Box.h"

#include <cmath>

#include "containers/Array.h"
#include "math/Matrix.h"
#include "math/Numeric.h"
#include "math/Plane.h"

void rectToPolygon(const CRect& r, Array<CVector2>& out)
{
    out.setSize(4);
    out[0] = CVector2(r.m_min.x, r.m_min.y);
    out[1] = CVector2(r.m_max.x, r.m_min.y);
    out[2] = CVector2(r.m_max.x, r.m_max.y);
    out[3] = CVector2(r.m_min.x, r.m_max.y);
}

float CBox::getMinMaxDistance(const CVector3& p) const
{
    float d = 0.0f;
    const float* mn = &m_min.x;
    const float* mx = &m_max.x;
    const float* pp = &p.x;
    for (int a = 0; a < 3; ++a) {
        if (pp[a] < mn[a])
            d = std::max(d, mn[a] - pp[a]);
        else if (pp[a] > mx[a])
            d = std::max(d, pp[a] - mx[a]);
    }
    return d;
}

void CBox::getCorners(const CBox& b, CVector3 out[8])
{
    const CVector3& n = b.m_min;
    const CVector3& x = b.m_max;
    out[0] = CVector3(n.x, n.y, n.z);
    out[1] = CVector3(x.x, n.y, n.z);
    out[2] = CVector3(x.x, x.y, n.z);
    out[3] = CVector3(n.x, x.y, n.z);
    // The far z face starts diagonally opposite corner 0, so i + 4 is not always the partner of i:
    // 6 pairs with 0 and 4 with 2.
    out[4] = CVector3(x.x, x.y, x.z);
    out[5] = CVector3(x.x, n.y, x.z);
    out[6] = CVector3(n.x, n.y, x.z);
    out[7] = CVector3(n.x, x.y, x.z);
}

void resetBoxForExtend(CBox& box) { box = CBox(1e10f, 1e10f, 1e10f, -1e10f, -1e10f, -1e10f); }

int boxCornersToVertices(const CBox& box, S3DPoint out[], int count, int skip)
{
    if (skip != 0)
        return 0;
    CVector3 c[8];
    CBox::getCorners(box, c);
    // Eight vertices are written whatever count says, so out needs room for all of them.
    for (int i = 0; i < 8; ++i)
        out[i].setPosition(c[i]);
    return count;
}

// All eight corners are needed because a rotation can make any of them the extreme one. The result
// encloses the turned box and may be larger than it. Transformed corners are expected within
// +-1e6, the start values of ADVANCEINIT.
CBox transformBox(const CMatrix& m, const CBox& b)
{
    CVector3 c[8];
    CBox::getCorners(b, c);
    CBox r = CBox::ADVANCEINIT();
    for (const CVector3& p : c)
        r.expand(m.TransformP(p));
    return r;
}

void splitBoxIntoOctants(const CBox& box, CBox out[8])
{
    const CVector3 c = box.center();
    // The bits of i choose the upper half of x, y and z: i = 5 takes upper x, lower y, upper z.
    // box must not be an element of out, since it is read again after each write.
    for (int i = 0; i < 8; ++i) {
        CBox& o = out[i];
        o.m_min.x = (i & 1) ? c.x : box.m_min.x;
        o.m_max.x = (i & 1) ? box.m_max.x : c.x;
        o.m_min.y = (i & 2) ? c.y : box.m_min.y;
        o.m_max.y = (i & 2) ? box.m_max.y : c.y;
        o.m_min.z = (i & 4) ? c.z : box.m_min.z;
        o.m_max.z = (i & 4) ? box.m_max.z : c.z;
    }
}

CVector3 randomPointInBox(const CBox& box)
{
    // Separate statements fix the order of the draws; as constructor arguments their order would
    // be unspecified.
    const float x = box.m_min.x + randomUnit() * (box.m_max.x - box.m_min.x);
    const float y = box.m_min.y + randomUnit() * (box.m_max.y - box.m_min.y);
    const float z = box.m_min.z + randomUnit() * (box.m_max.z - box.m_min.z);
    return CVector3(x, y, z);
}

void boxToPlanes(const CBox& box, CVector4 out[6])
{
    out[0] = CVector4(0, 1, 0, box.m_min.y);
    out[1] = CVector4(1, 0, 0, box.m_min.x);
    out[2] = CVector4(0, 0, 1, box.m_min.z);
    // The upper faces negate both normal and distance: with a maximum y of 5, y = 3 gives -3 >= -5
    // and is inside.
    out[3] = CVector4(0, -1, 0, -box.m_max.y);
    out[4] = CVector4(-1, 0, 0, -box.m_max.x);
    out[5] = CVector4(0, 0, -1, -box.m_max.z);
}

namespace {

// Per-axis slab values of one ray test.
struct SlabResult {
    bool parallelMiss = false;
    bool parallel[3] = {false, false, false};
    float nearT[3] = {0, 0, 0};
    float farT[3] = {0, 0, 0};
    float sign[3] = {0, 0, 0};
    float tNear = -1e10f;
    float tFar = 1e10f;
};

SlabResult slabs(const CRay& ray, const CBox& box, float threshold)
{
    SlabResult r;
    const float* o = &ray.origin.x;
    const float* d = &ray.direction.x;
    const float* mn = &box.m_min.x;
    const float* mx = &box.m_max.x;
    for (int a = 0; a < 3; ++a) {
        // The threshold applies to the raw component, so the direction's length matters. A
        // parallel ray lying exactly in a face plane misses, although contains() accepts points on
        // that face.
        if (std::fabs(d[a]) < threshold) {
            r.parallel[a] = true;
            if (!(mn[a] < o[a] && o[a] < mx[a])) {
                r.parallelMiss = true;
                return r;
            }
            continue;
        }
        const float t1 = (mx[a] - o[a]) / d[a];
        const float t2 = (mn[a] - o[a]) / d[a];
        // A negative direction swaps the two crossings, hence min and max. Slab 2 to 4, origin 0,
        // direction 2 gives near 1 and far 2.
        r.nearT[a] = std::min(t1, t2);
        r.farT[a] = std::max(t1, t2);
        r.sign[a] = d[a] > 0.0f ? -1.0f : 1.0f;
        r.tNear = std::max(r.tNear, r.nearT[a]);
        r.tFar = std::min(r.tFar, r.farT[a]);
    }
    return r;
}

bool slabTest(const CRay& ray, const CBox& box, float& distance, bool inside, float threshold)
{
    distance = 1e10f;
    const SlabResult r = slabs(ray, box, threshold);
    if (r.parallelMiss)
        return false;
    // Intervals 1 to 2 on x and 3 to 4 on y give tNear 3 and tFar 2, a miss.
    if (r.tFar >= r.tNear) {
        distance = inside ? r.tFar : r.tNear;
        return true;
    }
    return false;
}

} // namespace

bool rayIntersectsBox(const CRay& ray, const CBox& box, float& distance)
{
    return slabTest(ray, box, distance, box.contains(ray.origin), 0.00001f);
}

bool rayIntersectsBoxInside(const CRay& ray, const CBox& box, float& distance, bool& inside)
{
    inside = box.contains(ray.origin);
    return slabTest(ray, box, distance, inside, 0.0001f);
}

bool rayBoxIntersection(const CRay& ray, const CBox& box, float& distance, CVector3& normal)
{
    const bool inside = box.contains(ray.origin);
    distance = 1e10f;
    const SlabResult r = slabs(ray, box, 0.0001f);
    if (r.parallelMiss || !(r.tFar >= r.tNear))
        return false;
    float* n = &normal.x;
    if (inside) {
        distance = r.tFar;
        // Exact comparison works because tFar is a copy of one farT. Parallel axes are skipped
        // since their unset 0 could match by chance; on a tie the first axis wins.
        for (int a = 0; a < 3; ++a)
            if (!r.parallel[a] && r.farT[a] == r.tFar) {
                normal = CVector3();
                n[a] = r.sign[a];
                break;
            }
    } else {
        distance = r.tNear;
        for (int a = 0; a < 3; ++a)
            if (!r.parallel[a] && r.nearT[a] == r.tNear) {
                normal = CVector3();
                n[a] = -r.sign[a];
                break;
            }
    }
    return true;
}

void raySlabInterval(const CRay& ray, const CBox& box, float& tNear, float& tFar)
{
    const float* o = &ray.origin.x;
    const float* d = &ray.direction.x;
    const float* mn = &box.m_min.x;
    const float* mx = &box.m_max.x;
    for (int a = 0; a < 3; ++a) {
        const float t1 = (mx[a] - o[a]) / d[a];
        const float t2 = (mn[a] - o[a]) / d[a];
        const float lo = std::min(t1, t2), hi = std::max(t1, t2);
        // The first axis seeds both outputs, so their incoming values are not used.
        if (a == 0) {
            tNear = lo;
            tFar = hi;
        } else {
            tNear = std::max(tNear, lo);
            tFar = std::min(tFar, hi);
        }
    }
}
