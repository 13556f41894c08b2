/*
 * Intersects rays with triangles, planes and spheres, and tests points against polygons by
 * dropping one coordinate and counting edge crossings. The triangle tests all end in hitWithPlane,
 * which accepts a hit only if it is nearer than ray.nearest and then lowers that value. Running
 * one SRayQuery over many triangles therefore leaves the closest hit in it, provided nearest
 * starts at the wanted range. The plane and sphere functions keep no such state and return their
 * result through output parameters.
 */
#include "math/RayHit.h"

#include <cmath>

#include "math/Polygon2D.h"

namespace {

// U and V are the component indices kept by the projection (0 = x, 1 = y, 2 = z). Each crossed
// edge flips the result, so an odd number of crossings means inside, whichever way the corners
// wind.
template <int U, int V>
bool inTriangle(const CVector3& a0, const CVector3& a1, const CVector3& a2, const CVector3& p)
{
    // Indexing from x relies on x, y and z being consecutive floats in CVector3.
    const float* q0 = &a0.x;
    const float* q1 = &a1.x;
    const float* q2 = &a2.x;
    const float* pp = &p.x;
    bool inside = false;
    if (edgeCrossesRight(q0[U], q0[V], q2[U], q2[V], pp[U], pp[V]))
        inside = !inside;
    if (edgeCrossesRight(q1[U], q1[V], q0[U], q0[V], pp[U], pp[V]))
        inside = !inside;
    if (edgeCrossesRight(q2[U], q2[V], q1[U], q1[V], pp[U], pp[V]))
        inside = !inside;
    return inside;
}

template <int U, int V, class Get>
bool inPolygon(int count, const CVector3& p, Get get)
{
    if (count <= 0)
        return false;
    const float* pp = &p.x;
    bool inside = false;
    int prev = count - 1;
    // prev trails i by one and starts at the last corner, which closes the outline: four corners
    // give the edges 3-0, 0-1, 1-2 and 2-3.
    for (int i = 0; i < count; prev = i++) {
        const CVector3 va = get(prev), vb = get(i);
        const float* a = &va.x;
        const float* b = &vb.x;
        if (edgeCrossesRight(a[U], a[V], b[U], b[V], pp[U], pp[V]))
            inside = !inside;
    }
    return inside;
}

// The plane is the set of points with n.dotProduct(point) == w. A miss leaves the query untouched,
// so an earlier hit survives.
bool hitWithPlane(const CVector3& p0, const CVector3& p1, const CVector3& p2, const CVector3& n, float w,
                  void* object, int index, SRayQuery& ray)
{
    const float denom = n.dotProduct(ray.direction);
    if (denom == 0.0f)
        return false;
    // With n = (0, 1, 0), w = 2, origin y = 5 and direction y = -1, t is (2 - 5) / -1 = 3. t
    // counts in lengths of ray.direction.
    const float t = (w - n.dotProduct(ray.origin)) / denom;
    // Written as a negated condition so that a NaN t is rejected too. At equal distance the
    // earlier hit stays.
    if (!(t > 0.0f && t < ray.nearest))
        return false;
    const CVector3 hit = ray.origin + ray.direction * t;
    // Drops the axis where the normal is largest, because the triangle keeps the most area in that
    // projection and cannot collapse to a line. A normal of (0.1, 0.9, 0.4) drops y and tests in
    // XZ.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    bool inside;
    if (ay > ax)
        inside = ay < az ? inTriangle<0, 1>(p0, p1, p2, hit) : inTriangle<0, 2>(p0, p1, p2, hit);
    else
        inside = ax < az ? inTriangle<0, 1>(p0, p1, p2, hit) : inTriangle<1, 2>(p0, p1, p2, hit);
    if (!inside)
        return false;
    ray.nearest = t;
    ray.hitPoint = hit;
    ray.hitObject = object;
    ray.hitIndex = index;
    ray.hitNormal = n;
    ray.reserved = 0;
    return true;
}

} // namespace

// The dropped coordinate is ignored, here and in the polygon versions below, so the caller must
// already know that the point lies in the shape's plane.
bool pointInTriangleYZ(const S3DPoint tri[3], const CVector3& p)
{
    return inTriangle<1, 2>(tri[0].position(), tri[1].position(), tri[2].position(), p);
}
bool pointInTriangleXZ(const S3DPoint tri[3], const CVector3& p)
{
    return inTriangle<0, 2>(tri[0].position(), tri[1].position(), tri[2].position(), p);
}
bool pointInTriangleXY(const S3DPoint tri[3], const CVector3& p)
{
    return inTriangle<0, 1>(tri[0].position(), tri[1].position(), tri[2].position(), p);
}

// Reversing the corner order negates both the normal and its plane distance, so t is unchanged and
// only hitNormal flips.
bool rayHitsTriangle(const CVector3& p0, const CVector3& p1, const CVector3& p2, void* object, int index,
                     SRayQuery& ray)
{
    CVector3 n = crossProduct(p0 - p1, p2 - p1);
    n.normalize();
    return hitWithPlane(p0, p1, p2, n, n.dotProduct(p0), object, index, ray);
}

bool rayHitsTriangleOnPlane(const CVector3& p0, const CVector3& p1, const CVector3& p2, const CVector4& plane,
                            void* object, int index, SRayQuery& ray)
{
    return hitWithPlane(p0, p1, p2, CVector3(plane.x, plane.y, plane.z), plane.w, object, index, ray);
}

bool rayHitsPolygonTriangle(const CVector3* const corners[3], const CVector4& plane, void* object, int index,
                            SRayQuery& ray)
{
    return rayHitsTriangleOnPlane(*corners[0], *corners[1], *corners[2], plane, object, index, ray);
}

bool pointInPolygonXY(const S3DPoint pts[], int count, const CVector3& p)
{
    return inPolygon<0, 1>(count, p, [pts](int i) { return pts[i].position(); });
}
bool pointInPolygonXZ(const S3DPoint pts[], int count, const CVector3& p)
{
    return inPolygon<0, 2>(count, p, [pts](int i) { return pts[i].position(); });
}
bool pointInPolygonYZ(const S3DPoint pts[], int count, const CVector3& p)
{
    return inPolygon<1, 2>(count, p, [pts](int i) { return pts[i].position(); });
}
bool pointInPolygonXY(const CVector3* const pts[], int count, const CVector3& p)
{
    return inPolygon<0, 1>(count, p, [pts](int i) { return *pts[i]; });
}
bool pointInPolygonXZ(const CVector3* const pts[], int count, const CVector3& p)
{
    return inPolygon<0, 2>(count, p, [pts](int i) { return *pts[i]; });
}
bool pointInPolygonYZ(const CVector3* const pts[], int count, const CVector3& p)
{
    return inPolygon<1, 2>(count, p, [pts](int i) { return *pts[i]; });
}

// Treats the ray as an endless line: t is negative when the plane lies behind the origin, and the
// caller must check for that. On false, hit and t are not written.
bool rayPlaneHit(float w, const CVector3& n, const CRay& ray, CVector3& hit, float& t)
{
    const float d = n.dotProduct(ray.direction);
    if (d == 0.0f)
        return false;
    t = (w - n.dotProduct(ray.origin)) / d;
    hit = ray.origin + ray.direction * t;
    return true;
}

bool rayPlaneHitThrough(const CVector3& point, const CVector3& n, const CRay& ray, CVector3& hit, float& t)
{
    const float d = n.dotProduct(ray.direction);
    if (d == 0.0f)
        return false;
    t = n.dotProduct(point - ray.origin) / d;
    hit = ray.origin + ray.direction * t;
    return true;
}

namespace {
bool axisPlane(int axis, float value, const CRay& ray, CVector3& hit, float& t)
{
    const float d = (&ray.direction.x)[axis];
    if (d == 0.0f)
        return false;
    t = (value - (&ray.origin.x)[axis]) / d;
    hit = ray.origin + ray.direction * t;
    return true;
}
} // namespace

bool rayHitsPlaneX(float x, const CRay& ray, CVector3& hit, float& t) { return axisPlane(0, x, ray, hit, t); }
bool rayHitsPlaneY(float y, const CRay& ray, CVector3& hit, float& t) { return axisPlane(1, y, ray, hit, t); }
bool rayHitsPlaneZ(float z, const CRay& ray, CVector3& hit, float& t) { return axisPlane(2, z, ray, hit, t); }

// Refuses shallow rays, whose hit would be very far off: from 100 above the plane, a direction y
// of -0.005 would give t = 20000.
bool rayHitsPlaneYSteep(float y, const CRay& ray, CVector3& hit, float& t)
{
    if (ray.direction.y > -0.01f && ray.direction.y < 0.01f)
        return false;
    return axisPlane(1, y, ray, hit, t);
}

bool raySphereHit(const CVector3& o, const CVector3& d, const CVector3& centre, float radius, float& distance,
                  CVector3& hit)
{
    distance = 100000.0f;
    const CVector3 e = o - centre;
    // The projection of e on the unit direction: with it the discriminant
    // and the exit distance are those of the true intersection.
    const float m = e.dotProduct(d);
    const float q = m * m - (e.dotProduct(e) - radius * radius);
    float t;
    if (q > 0.0f) {
        const float s = std::sqrt(q);
        const float far = s - m;
        if (far < 0.0f)
            return false;
        if (-m - s < 0.0f) {
            distance = far;
            t = far;
        } else {
            t = distance;
        }
    } else {
        if (!(q == 0.0f && m <= 0.0f))
            return false;
        t = 100000.0f;
    }
    hit = o + d * t;
    return true;
}

// d must have unit length, since the quadratic is solved with a leading coefficient of 1. On a
// miss, distance and hit are not written.
bool intersectRaySphere(const CVector3& o, const CVector3& d, const CVector3& centre, float radius, float& distance,
                        CVector3& hit)
{
    const CVector3 e = o - centre;
    const float m = e.dotProduct(d);
    const float c = e.dotProduct(e) - radius * radius;
    // Outside and heading away: behind.
    if (c > 0.0f && m > 0.0f)
        return false;
    const float q = m * m - c;
    if (q < 0.0f)
        return false;
    const float s = std::sqrt(q);
    // Takes the entry point first. With the centre 10 ahead and radius 2, m = -10, c = 96 and q =
    // 4, so t = 10 - 2 = 8. From inside the sphere this root is negative and the exit point is
    // used instead.
    float t = -m - s;
    if (t < 0.0f)
        t = -m + s;
    distance = t;
    hit = o + d * t;
    return true;
}
