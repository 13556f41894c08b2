// Plane volumes of the scene manager. A plane is a CVector4 (a, b, c, d); a
// point p lies inside it when a*p.x + b*p.y + c*p.z >= d, and inside a volume
// when it lies inside every plane of the list (an empty list holds
// everything). Box tests prepare the planes as CCullPlane records
// (math/Plane.h) and classify with classifyBoxAgainstPlanes.
#pragma once

#include <vector>

#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"

class MatrixStack;

namespace scenemanager {

using PlaneList = std::vector<CVector4>;

// Appends the six planes of an axis-aligned box: (1,0,0, min.x),
// (-1,0,0, -max.x), (0,1,0, min.y), (0,-1,0, -max.y), (0,0,1, min.z),
// (0,0,-1, -max.z).
void buildBoxPlanes(const CBox& box, PlaneList& planes);

// Transforms every plane in place (transformPlane) and divides it by the
// length of its normal when that exceeds 0.001.
void transformPlanes(PlaneList& planes, const CMatrix& m);

// Appends the six planes of a perspective view (near, left, right, far,
// bottom, top), each taken from view space (looking along +z, vertical field
// of view in degrees) into world space by the view stack's current matrix
// (not normalised); brings the stack's inverse up to date and writes the
// camera position (the inverse applied to the origin). A field of view
// outside (0, 180) degrees or not finite is clamped into that range, an
// aspect that is not finite or not above 0 counts as 1, so no plane is
// infinite or NaN for finite matrices.
void buildPerspectivePlanes(MatrixStack& viewStack, float fieldOfView, float aspect, float nearPlane,
                            float farPlane, CVector3& position, PlaneList& planes);

// The same for an orthographic view of the rectangle r (r0, r1, r2, r3):
// near (0,0,1, near), (1,0,0, r0), (-1,0,0, -r2), far (0,0,-1, -far),
// (0,1,0, r1), (0,-1,0, -r3).
void buildOrthoPlanes(MatrixStack& viewStack, const float rectangle[4], float nearPlane, float farPlane,
                      CVector3& position, PlaneList& planes);

// The eight corners of a view volume whose first six planes are those the
// builders above append (near, left, right, far, bottom, top), each the
// meeting point of a near or far plane with a side and a bottom or top plane;
// false when three of them do not meet in one finite point.
bool volumeCorners(const PlaneList& planes, CVector3 corners[8]);

// True when all eight points lie beyond one face of the box (strictly outside
// along one axis): then their convex hull misses the box. The plane test of
// a box is conservative near the volume's edges, where a box beside the
// volume lies outside no single plane; this test finds such boxes.
bool pointsBesideBox(const CVector3 points[8], const CBox& box);

} // namespace scenemanager
