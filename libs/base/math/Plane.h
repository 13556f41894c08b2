// Planes in space (a CVector4: normal x, y, z and distance w; points p on the
// plane satisfy n . p = w, the kept side is n . p >= w), the vertex record of
// clipping and of the lathe meshes, polygon clipping at a plane and box
// culling against plane sets.
#pragma once

#include <cstdint>

#include "math/Box.h"
#include "math/Vector.h"

class CMatrix;

// The vertex record: position, normal, three interpolated values (texture
// coordinates and the like), a word and an int.
struct S3DPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    float u = 0.0f, v = 0.0f, w = 0.0f;
    uint32_t word = 0;
    int32_t value = 0;

    S3DPoint() = default;
    S3DPoint(float x_, float y_, float z_, float nx_, float ny_, float nz_, float a, float b, float c, int i)
        : x(x_), y(y_), z(z_), nx(nx_), ny(ny_), nz(nz_), u(a), v(b), w(c), word(0), value(i)
    {
    }

    CVector3 position() const { return CVector3(x, y, z); }
    CVector3 normal() const { return CVector3(nx, ny, nz); }
    void setPosition(const CVector3& p)
    {
        x = p.x;
        y = p.y;
        z = p.z;
    }
    void setNormal(const CVector3& n)
    {
        nx = n.x;
        ny = n.y;
        nz = n.z;
    }
};
static_assert(sizeof(S3DPoint) == 44, "S3DPoint is eleven 4-byte fields");

// A culling plane prepared for box tests: the normal split into its positive
// and negative parts, so that a box needs two dot products per plane.
struct CCullPlane {
    CVector3 positive;
    CVector3 negative;
    float distance = 0.0f;
    CVector4 plane;

    CCullPlane() = default;
    explicit CCullPlane(const CVector4& p);
};

// (p0 - p1) x (p2 - p1), normalised unless shorter than 0.00001.
CVector3 triangleNormal(const CVector3& p0, const CVector3& p1, const CVector3& p2);
// A copy of *src (all zero when null) with the normal of the triangle.
S3DPoint vertexWithTriangleNormal(const CVector3& p0, const CVector3& p1, const CVector3& p2, const S3DPoint* src);
// The first nine floats of out = a + t (b - a); the word and the int of out stay.
void lerpVertex(const S3DPoint& a, const S3DPoint& b, S3DPoint& out, float t);
void lerpVector3(const CVector3& a, const CVector3& b, CVector3& out, float t);

// Plane operations; the plane is the first argument.
void planeFromPoints(CVector4& plane, const CVector3& p0, const CVector3& p1, const CVector3& p2);
void planeFromPoints(CVector4& plane, const S3DPoint tri[3]);
// False when n . dir is exactly 0; else t = (w - n . point) / (n . dir).
bool intersectLinePlane(const CVector4& plane, const CVector3& point, const CVector3& dir, float& t);
// -1 below by more than 0.05, 1 above by more than 0.05, else 0.
int classifyPoint(const CVector4& plane, const CVector3& p);
int sideOfPoints(const CVector4& plane, const S3DPoint pts[], int count);
int classifyPoints(const CVector4& plane, const S3DPoint pts[], int count);
// The common class of all points, or 2 when they differ; count >= 1.
int classifyPointsOrSpan(const CVector4& plane, const S3DPoint pts[], int count);
int classifyIndexedPoints(const CVector4& plane, const int indices[], const S3DPoint vertices[], int count);
// One Sutherland-Hodgman pass keeping the positive side; out needs room for
// 2 * count records.
void clipVerticesByPlane(const CVector4& plane, const S3DPoint in[], int count, S3DPoint out[], int& outCount);
void clipPointsByPlane(const CVector4& plane, const CVector3 in[], int count, CVector3 out[], int& outCount);

// Area of the bounding rectangle of the points' projection.
float projectedBoundsAreaXY(const S3DPoint pts[], int count);
float projectedBoundsAreaXZ(const S3DPoint pts[], int count);
float projectedBoundsAreaYZ(const S3DPoint pts[], int count);

// Texture tangent of a triangle from its edges, unit normal and the texture
// coordinate differences of the edges.
void computeTangent(const CVector3& e1, const CVector3& e2, const CVector3& n, float du1, float du2, float dv1,
                    float dv2, CVector3& tangent, float& handedness);

// 0 inside all planes, 1 crossing at least one, 2 outside at least one.
int classifyBoxAgainstPlanes(const CBox& box, const CCullPlane planes[], int count);
int classifyBoxAgainstTransformedPlanes(const CBox& box, const CCullPlane planes[], int count, const CMatrix& m);
CVector4 transformPlane(const CMatrix& m, const CVector4& p);
CVector4 transformPlaneNormalized(const CVector4& p, const CMatrix& m);
