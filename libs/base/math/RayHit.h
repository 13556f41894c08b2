// Ray tests behind picking and line of sight: rays against triangles,
// polygons (on the projection plane that keeps them largest), planes and
// spheres. The nearest hit is recorded in the ray record that travels
// through a query.
#pragma once

#include <cstdint>

#include "math/Box.h"
#include "math/Plane.h"
#include "math/Vector.h"

// The ray query record: origin and direction first (CRay), the nearest hit
// found so far, and what a triangle test writes on a hit.
struct SRayQuery : CRay {
    float nearest = 1e10f;
    CVector3 hitPoint;
    void* hitObject = nullptr;
    int32_t hitIndex = -1;
    CVector3 hitNormal;
    uint32_t reserved = 0;

    SRayQuery() = default;
    SRayQuery(const CVector3& o, const CVector3& d, float nearestHit = 1e10f) : CRay{o, d}, nearest(nearestHit) {}
};

// Crossing tests of p against a triangle of three vertex records in one
// projection (edges p0-p2, p1-p0, p2-p1).
bool pointInTriangleYZ(const S3DPoint tri[3], const CVector3& p);
bool pointInTriangleXZ(const S3DPoint tri[3], const CVector3& p);
bool pointInTriangleXY(const S3DPoint tri[3], const CVector3& p);

// The full test with the plane computed from the corners; records a hit that
// lies ahead (t > 0) and nearer than the record's nearest hit.
bool rayHitsTriangle(const CVector3& p0, const CVector3& p1, const CVector3& p2, void* object, int index,
                     SRayQuery& ray);
// The same with the triangle's plane given; its normal becomes the hit normal.
bool rayHitsTriangleOnPlane(const CVector3& p0, const CVector3& p1, const CVector3& p2, const CVector4& plane,
                            void* object, int index, SRayQuery& ray);
// The same for a triangle given as three pointers to positions.
bool rayHitsPolygonTriangle(const CVector3* const corners[3], const CVector4& plane, void* object, int index,
                            SRayQuery& ray);

// Crossing tests against a polygon (from the last corner to the first, then
// each corner to the next); count 0 gives false.
bool pointInPolygonXY(const S3DPoint pts[], int count, const CVector3& p);
bool pointInPolygonXZ(const S3DPoint pts[], int count, const CVector3& p);
bool pointInPolygonYZ(const S3DPoint pts[], int count, const CVector3& p);
bool pointInPolygonXY(const CVector3* const pts[], int count, const CVector3& p);
bool pointInPolygonXZ(const CVector3* const pts[], int count, const CVector3& p);
bool pointInPolygonYZ(const CVector3* const pts[], int count, const CVector3& p);

// The plane n . p = w.
bool rayPlaneHit(float w, const CVector3& n, const CRay& ray, CVector3& hit, float& t);
// The plane through point with normal n.
bool rayPlaneHitThrough(const CVector3& point, const CVector3& n, const CRay& ray, CVector3& hit, float& t);
bool rayHitsPlaneX(float x, const CRay& ray, CVector3& hit, float& t);
bool rayHitsPlaneY(float y, const CRay& ray, CVector3& hit, float& t);
bool rayHitsPlaneZ(float z, const CRay& ray, CVector3& hit, float& t);
// Refuses directions whose y component lies strictly between -0.01 and 0.01.
bool rayHitsPlaneYSteep(float y, const CRay& ray, CVector3& hit, float& t);
// D of unit length. With the origin inside, distance is the exit; a sphere
// wholly ahead reports the distance 100000 and the point that far along D.
bool raySphereHit(const CVector3& o, const CVector3& d, const CVector3& centre, float radius, float& distance,
                  CVector3& hit);
// The nearest meeting point of the ray o + t d (t >= 0, d of unit length)
// with the sphere: distance is the smallest such t, the exit distance when
// o lies inside, and hit that point. False when the sphere lies wholly
// behind o or beside the ray; a ray that touches it counts.
bool intersectRaySphere(const CVector3& o, const CVector3& d, const CVector3& centre, float radius, float& distance,
                        CVector3& hit);
