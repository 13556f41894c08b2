/*
 * Builds the boundary planes of boxes and camera views, and finds the corners of a view volume.
 * The builders append, so a caller that wants a fresh volume clears the list first. Camera planes
 * are written in view space and then carried into world space through the top matrix of the view
 * stack. volumeCorners picks those six planes by position, so their order matters, and
 * pointsBesideBox can test the eight points it yields.
 */
#include "scene/Planes.h"

#include <cmath>

#include "math/MatrixStack.h"
#include "math/Plane.h"

namespace scenemanager {

void buildBoxPlanes(const CBox& box, PlaneList& planes)
{
    planes.emplace_back(1.0f, 0.0f, 0.0f, box.m_min.x);
    // An upper limit is negated on both sides to fit the same >= test: max.x = 5 gives (-1, 0, 0,
    // -5), and -x >= -5 means x <= 5.
    planes.emplace_back(-1.0f, 0.0f, 0.0f, -box.m_max.x);
    planes.emplace_back(0.0f, 1.0f, 0.0f, box.m_min.y);
    planes.emplace_back(0.0f, -1.0f, 0.0f, -box.m_max.y);
    planes.emplace_back(0.0f, 0.0f, 1.0f, box.m_min.z);
    planes.emplace_back(0.0f, 0.0f, -1.0f, -box.m_max.z);
}

void transformPlanes(PlaneList& planes, const CMatrix& m)
{
    for (CVector4& p : planes)
        p = transformPlaneNormalized(p, m);
}

namespace {

// The camera position, with the inverse of the view matrix brought up to date.
CVector3 cameraPosition(MatrixStack& viewStack)
{
    viewStack.updateInverse();
    return viewStack.getInverse().TransformP(CVector3(0.0f, 0.0f, 0.0f));
}

void appendFromView(MatrixStack& viewStack, const CVector4* viewPlanes, int count, PlaneList& planes)
{
    const CMatrix& view = viewStack.top().matrix;
    for (int i = 0; i < count; ++i)
        planes.push_back(transformPlane(view, viewPlanes[i]));
}

} // namespace

void buildPerspectivePlanes(MatrixStack& viewStack, float fieldOfView, float aspect, float nearPlane,
                            float farPlane, CVector3& position, PlaneList& planes)
{
    // Keep the half angle strictly between 0 and 90 degrees: tan stays finite
    // and above 0, so c, m and o below are finite.
    constexpr float kMinFov = 0.001f;
    constexpr float kMaxFov = 179.999f;
    // Must come before the clamp: fmax drops a NaN operand, so a NaN angle would otherwise become
    // 0.001 degrees.
    if (!std::isfinite(fieldOfView))
        fieldOfView = 60.0f;
    fieldOfView = std::fmin(std::fmax(fieldOfView, kMinFov), kMaxFov);
    if (!std::isfinite(aspect) || !(aspect > 0.0f))
        aspect = 1.0f;
    const double halfAngle = static_cast<double>(fieldOfView) * 0.5 * 3.14159265358979323846 / 180.0;
    // c is the cotangent of the half angle; m and o bring the side normals to unit length. At 90
    // degrees c is 1 and o about 0.7071, so one height plane is (0, -0.7071, 0.7071, 0), which
    // holds y <= z.
    const float c = static_cast<float>(1.0 / std::tan(halfAngle));
    const float m = 1.0f / std::sqrt(c * c + aspect * aspect);
    const float o = 1.0f / std::sqrt(c * c + 1.0f);
    position = cameraPosition(viewStack);
    const CVector4 viewPlanes[6] = {
        CVector4(0.0f, 0.0f, 1.0f, nearPlane),   CVector4(-c * m, 0.0f, aspect * m, 0.0f),
        CVector4(c * m, 0.0f, aspect * m, 0.0f), CVector4(0.0f, 0.0f, -1.0f, -farPlane),
        CVector4(0.0f, -c * o, o, 0.0f),         CVector4(0.0f, c * o, o, 0.0f),
    };
    appendFromView(viewStack, viewPlanes, 6, planes);
}

void buildOrthoPlanes(MatrixStack& viewStack, const float r[4], float nearPlane, float farPlane, CVector3& position,
                      PlaneList& planes)
{
    position = cameraPosition(viewStack);
    // r holds lower x, lower y, upper x, upper y: (-4, -3, 4, 3) keeps x in -4..4 and y in -3..3
    // at every depth.
    const CVector4 viewPlanes[6] = {
        CVector4(0.0f, 0.0f, 1.0f, nearPlane), CVector4(1.0f, 0.0f, 0.0f, r[0]),
        CVector4(-1.0f, 0.0f, 0.0f, -r[2]),    CVector4(0.0f, 0.0f, -1.0f, -farPlane),
        CVector4(0.0f, 1.0f, 0.0f, r[1]),      CVector4(0.0f, -1.0f, 0.0f, -r[3]),
    };
    appendFromView(viewStack, viewPlanes, 6, planes);
}

bool volumeCorners(const PlaneList& planes, CVector3 corners[8])
{
    if (planes.size() < 6)
        return false;
    const auto normal = [](const CVector4& p) { return CVector3(p.x, p.y, p.z); };
    int at = 0;
    for (int depth : {0, 3})
        for (int side : {1, 2})
            for (int height : {4, 5}) {
                const CVector4 &a = planes[size_t(depth)], &b = planes[size_t(side)], &c = planes[size_t(height)];
                const CVector3 bc = crossProduct(normal(b), normal(c)), ca = crossProduct(normal(c), normal(a)),
                               ab = crossProduct(normal(a), normal(b));
                const float det = normal(a).dotProduct(bc);
                // The negated test also catches a NaN determinant. A list from buildBoxPlanes
                // fails here, since its entries 0 and 1 are parallel.
                if (!(std::fabs(det) > 1e-12f))
                    return false;
                // Cramer's rule: (0,0,1,1), (1,0,0,2) and (0,1,0,3) give det 1 and the point (2,
                // 3, 1).
                const CVector3 p = (bc * a.w + ca * b.w + ab * c.w) * (1.0f / det);
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    return false;
                corners[at++] = p;
            }
    return true;
}

bool pointsBesideBox(const CVector3 points[8], const CBox& box)
{
    const float* lo = &box.m_min.x;
    const float* hi = &box.m_max.x;
    for (int axis = 0; axis < 3; ++axis) {
        // A margin for the rounding of the corners: a box the volume only
        // touches stays in.
        const float margin = 1e-5f * (std::fabs(lo[axis]) + std::fabs(hi[axis])) + 1e-6f;
        // One point not beyond a face clears that face's flag. For a box from 100 to 200 the
        // margin is about 0.003, so all eight points must be under roughly 99.997 to count as
        // below.
        bool below = true, above = true;
        for (int i = 0; i < 8; ++i) {
            const float v = (&points[i].x)[axis];
            below = below && v < lo[axis] - margin;
            above = above && v > hi[axis] + margin;
        }
        if (below || above)
            return true;
    }
    return false;
}

} // namespace scenemanager
