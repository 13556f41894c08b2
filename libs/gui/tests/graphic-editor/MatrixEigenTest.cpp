// The editor's rotations, shears, scalings about a point and rectangle-to-
// rectangle mappings, and the selection outline they move, compared with
// Eigen's affine transforms.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include "../support/GraphicEditorFixture.h"
#include "containers/Array.h"
#include "math/Box.h"
#include "math/Matrix.h"

namespace {

using Affine = Eigen::Transform<double, 2, Eigen::Affine>;

// Radians per degree: the editor's calls take degrees, Eigen's Rotation2D takes radians.
constexpr double kDegree = 0.017453292519943295;

// Compares the 2D part of the two maps. Columns 0 and 1 of m are the linear part and column 3 is
// the translation, which Eigen's 3x3 matrix keeps in column 2. The z column and the rows below the
// second are not looked at.
void expectSameAffine(const CMatrix& m, const Affine& e, const char* what)
{
    const Eigen::Matrix3d r = e.matrix();
    for (int row = 0; row < 2; ++row) {
        EXPECT_NEAR(m.get(row, 0), r(row, 0), 1e-5) << what;
        EXPECT_NEAR(m.get(row, 1), r(row, 1), 1e-5) << what;
        // The tolerance grows with the size of Eigen's translation, since float error does too:
        // 1e-5 up to a length of 1, but 1.2e-3 for a translation of 120.
        EXPECT_NEAR(m.get(row, 3), r(row, 2), 1e-5 * std::max(1.0, std::abs(r(row, 2)))) << what;
    }
}

// The rightmost factor acts first: (x, y) goes to the origin, inner acts there, then the origin
// goes back to (x, y). The point stays fixed as long as inner has no translation of its own.
Affine aboutPoint(double x, double y, const Affine& inner)
{
    return Eigen::Translation2d(x, y) * inner * Eigen::Translation2d(-x, -y);
}

} // namespace

TEST(MatrixEigen, RotationsShearsAndScalingsAboutAPoint)
{
    const struct {
        float x, y;
    } points[] = {{0, 0}, {3, -2}, {120.5f, 40.25f}, {-7, 19}};
    for (const auto& p : points) {
        for (float angle : {0.0f, 30.0f, 45.0f, 90.0f, -135.5f, 271.0f}) {
            CMatrix m;
            m.RotateAroundPoint(CVector3(p.x, p.y, 0), angle, 2);
            // Rotate about z: x' = x cos a - y sin a, as Eigen's Rotation2D.
            expectSameAffine(m, aboutPoint(p.x, p.y, Affine(Eigen::Rotation2Dd(angle * kDegree))), "rotation");
        }
        for (float factor : {0.0f, 0.5f, -1.25f, 3.0f}) {
            CMatrix shearY;
            shearY.ShearAroundPoint(CVector3(p.x, p.y, 0), factor, 1); // y' = y + f x
            Eigen::Matrix2d ly;
            // Eigen fills the matrix row by row, so factor lands in row 1, column 0. About (3, -2)
            // with factor 3 the whole map is y' = y + 3 (x - 3).
            ly << 1, 0, factor, 1;
            expectSameAffine(shearY, aboutPoint(p.x, p.y, Affine(Eigen::Matrix2d(ly))), "shear y");
            CMatrix shearX;
            shearX.ShearAroundPoint(CVector3(p.x, p.y, 0), factor, 0); // x' = x + f y
            Eigen::Matrix2d lx;
            lx << 1, factor, 0, 1;
            expectSameAffine(shearX, aboutPoint(p.x, p.y, Affine(Eigen::Matrix2d(lx))), "shear x");
        }
        for (float sx : {0.5f, 2.0f, -1.0f}) {
            CMatrix scale;
            // The z factor of 0 has no effect on the comparison, which skips the z column.
            scale.ScalAroundPoint(CVector3(p.x, p.y, 0), CVector3(sx, 3.0f, 0.0f));
            expectSameAffine(scale, aboutPoint(p.x, p.y, Affine(Eigen::Scaling(double(sx), 3.0))), "scaling");
        }
    }
}

TEST(MatrixEigen, RectangleToRectangleMappings)
{
    const CRect cases[][2] = {
        {CRect(0, 0, 4, 2), CRect(0, 0, 6, 3)},
        {CRect(-3, 5, 7, 9), CRect(10, -2, 11, 30)},
        {CRect(1, 1, 2, 2), CRect(4, 4, -4, -4)}, // mirrored
    };
    for (const auto& c : cases) {
        const CRect& from = c[0];
        const CRect& to = c[1];
        const float sx = to.getWidth() / from.getWidth();
        const float sy = to.getHeight() / from.getHeight();
        CMatrix m;
        // Further calls multiply on the right, so the last one written acts first on a point. In
        // the second case the corner (7, 9) becomes (10, 4), is scaled by (0.1, 8) to (1, 32) and
        // ends at (11, 30). Swapping the calls would give another map.
        m.Translation(to.m_min.x, to.m_min.y, 0);
        m.Scaling(sx, sy, 1);
        m.Translation(-from.m_min.x, -from.m_min.y, 0);
        const Affine e = Eigen::Translation2d(to.m_min.x, to.m_min.y) * Eigen::Scaling(double(sx), double(sy)) *
                         Eigen::Translation2d(-from.m_min.x, -from.m_min.y);
        expectSameAffine(m, e, "rectangle to rectangle");
        const CVector2 corner = m.transform2(from.m_max);
        EXPECT_NEAR(corner.x, to.m_max.x, 1e-5);
        EXPECT_NEAR(corner.y, to.m_max.y, 1e-5);
    }
}

TEST(MatrixEigen, TheRotatedOutlineOfARectangle)
{
    const CRect r(2, 3, 8, 5);
    Array<CVector2> outline;
    rectToPolygon(r, outline);
    ASSERT_EQ(outline.size(), 4);
    CMatrix m;
    m.RotateAroundPoint(CVector3(5, 4, 0), 33.0f, 2);
    // Added after the rotation, so it moves the points before they turn: (2, 3) first goes to
    // (3.5, 1). The rotation centre (5, 4) is the centre of r.
    m.Translation(1.5f, -2.0f, 0.0f);
    transformPoints2D(outline, m);
    const Affine e = aboutPoint(5, 4, Affine(Eigen::Rotation2Dd(33.0 * kDegree))) * Eigen::Translation2d(1.5, -2.0);
    // Compared index by index, so this also fixes the order in which rectToPolygon lists the
    // corners.
    const Eigen::Vector2d corners[4] = {{2, 3}, {8, 3}, {8, 5}, {2, 5}};
    for (int i = 0; i < 4; ++i) {
        const Eigen::Vector2d want = e * corners[i];
        EXPECT_NEAR(outline[i].x, want.x(), 1e-5);
        EXPECT_NEAR(outline[i].y, want.y(), 1e-5);
    }
}

TEST(MatrixEigen, TheViewRotatesAndScalesTheSelectionAboutItsCentre)
{
    qel_refptr<guitest::TestModel> model = new guitest::TestModel();
    model->sel()->select(model->add(CRect(0, 0, 2, 2), "a"), true);
    model->sel()->select(model->add(CRect(6, 4, 8, 8), "b"), true);
    qel_refptr<QelGraphicView> view = new QelGraphicView();
    guitest::CallLog log;
    qel_refptr<QelGraphicContext> context = guitest::makeContext(model.get(), &log);
    view->setGraphicContext(context.get());
    view->rotateSelection(-62.5f);
    view->scaleSelection(CVector2(1.5f, 0.25f));
    // Two operations on two selected elements: entries 0 and 1 come from the rotation, 2 and 3
    // from the scaling.
    ASSERT_EQ(model->transformed.size(), 4u);
    // The centre is the mean of the element centres: (1, 1) and (7, 6).
    expectSameAffine(model->transformed[0], aboutPoint(4, 3.5, Affine(Eigen::Rotation2Dd(-62.5 * kDegree))),
                     "view rotation");
    // Both elements get the same matrix, so the selection turns as one group and not each element
    // about its own centre.
    EXPECT_TRUE(model->transformed[0] == model->transformed[1]);
    // The sum of the two centres, halved below. A map about the mean of the centres leaves that
    // mean in place, so it can still be read after both operations.
    const CVector2 c = model->getElementCenter(model->at(0)) + model->getElementCenter(model->at(1));
    expectSameAffine(model->transformed[2], aboutPoint(c.x / 2, c.y / 2, Affine(Eigen::Scaling(1.5, 0.25))),
                     "view scaling");
}
