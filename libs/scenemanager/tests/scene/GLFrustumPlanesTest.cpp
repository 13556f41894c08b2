// The perspective volume against GLU: gluPerspective builds the projection,
// OpenGL multiplies it with a z mirror (our views look along +z, OpenGL's
// along -z) and the view matrix, and the six planes are read off the rows of
// that clip matrix (Gribb and Hartmann). Both sets, normalised, must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "gl/GLApi.h"
#include "gl/GLTestContext.h"
#include "math/MatrixStack.h"
#include "scene/Planes.h"

#include <GL/glu.h>

using namespace scenemanager;

namespace {

struct Plane {
    double a, b, c, d; // inside when a*x + b*y + c*z >= d
};

Plane normalised(double a, double b, double c, double d)
{
    const double l = std::sqrt(a * a + b * b + c * c);
    return Plane{a / l, b / l, c / l, d / l};
}

// The clip matrix P * diag(1, 1, -1, 1) * view, multiplied by OpenGL, in
// OpenGL's column-major order.
void glClipMatrix(double fov, double aspect, double nearPlane, double farPlane, const CMatrix& view,
                  double clip[16])
{
    double viewColumns[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            viewColumns[col * 4 + row] = static_cast<double>(view.m[row * 4 + col]);
    ORB_GL(glMatrixMode)(GL_PROJECTION);
    ORB_GL(glPushMatrix)();
    ORB_GL(glLoadIdentity)();
    ORB_GL(gluPerspective)(fov, aspect, nearPlane, farPlane);
    ORB_GL(glScaled)(1.0, 1.0, -1.0);
    ORB_GL(glMultMatrixd)(viewColumns);
    ORB_GL(glGetDoublev)(GL_PROJECTION_MATRIX, clip);
    ORB_GL(glPopMatrix)();
    ORB_GL(glMatrixMode)(GL_MODELVIEW);
}

// Plane of row4 + sign * row(i) of the clip matrix: a*x + b*y + c*z + d >= 0
// inside, so the distance of our form is -d.
Plane gribbHartmann(const double clip[16], int row, double sign)
{
    auto at = [&](int r, int c) { return clip[c * 4 + r]; };
    return normalised(at(3, 0) + sign * at(row, 0), at(3, 1) + sign * at(row, 1), at(3, 2) + sign * at(row, 2),
                      -(at(3, 3) + sign * at(row, 3)));
}

std::string describe(const Plane& p)
{
    std::ostringstream out;
    out << "(" << p.a << ", " << p.b << ", " << p.c << ", " << p.d << ")";
    return out.str();
}

class GLFrustumPlanes : public testsupport::GLTest {};

} // namespace

TEST_F(GLFrustumPlanes, AgreeWithThePlanesOfGluPerspective)
{
    struct Camera {
        float fov, aspect, nearPlane, farPlane;
    };
    const Camera cameras[] = {
        {60.0f, 1.3333334f, 1.0f, 31.25f}, {90.0f, 1.0f, 1.0f, 10.0f},   {45.0f, 16.0f / 9.0f, 0.5f, 100.0f},
        {30.0f, 0.5f, 2.0f, 50.0f},        {120.0f, 2.0f, 0.1f, 20.0f},  {10.0f, 1.0f, 1.0f, 10.0f},
        {170.0f, 1.0f, 1.0f, 100.0f},      {1.0f, 3.0f, 4.0f, 64.0f},
    };
    // A view matrix: none, a turned and moved camera, and one that also
    // scales (its planes come out unnormalised and are compared normalised).
    auto makeView = [](int kind, MatrixStack& view) {
        if (kind >= 1) {
            view.rotate(0.3f, -1.1f, 0.4f);
            view.translate(-12.0f, 3.5f, 40.0f);
        }
        if (kind == 2)
            view.scale(2.0f, 2.0f, 2.0f);
    };
    // Our order (near, then the planes at the +x and -x edges, far, then the
    // planes at the +y and -y edges) in rows of the clip matrix: the z mirror
    // keeps x and y, so our second plane is OpenGL's right plane.
    struct RowOf {
        int row;
        double sign;
    };
    const RowOf order[6] = {{2, 1.0}, {0, -1.0}, {0, 1.0}, {2, -1.0}, {1, -1.0}, {1, 1.0}};

    for (const Camera& camera : cameras)
        for (int kind = 0; kind < 3; ++kind) {
            MatrixStack view(4);
            makeView(kind, view);
            PlaneList ours;
            CVector3 position;
            buildPerspectivePlanes(view, camera.fov, camera.aspect, camera.nearPlane, camera.farPlane, position,
                                   ours);
            ASSERT_EQ(ours.size(), 6u);
            double clip[16];
            glClipMatrix(camera.fov, camera.aspect, camera.nearPlane, camera.farPlane, view.top().matrix, clip);
            for (int i = 0; i < 6; ++i) {
                const CVector4& q = ours[static_cast<size_t>(i)];
                const Plane got = normalised(q.x, q.y, q.z, q.w);
                const Plane want = gribbHartmann(clip, order[i].row, order[i].sign);
                const double tolerance = 2e-4 * std::fmax(1.0, std::fabs(want.d));
                EXPECT_TRUE(std::fabs(got.a - want.a) < 2e-4 && std::fabs(got.b - want.b) < 2e-4 &&
                            std::fabs(got.c - want.c) < 2e-4 && std::fabs(got.d - want.d) < tolerance)
                    << "plane " << i << " fov " << camera.fov << " aspect " << camera.aspect << " near "
                    << camera.nearPlane << " far " << camera.farPlane << " view " << kind << ": ours "
                    << describe(got) << ", GLU " << describe(want);
            }
        }
}
