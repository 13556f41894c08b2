#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <limits>
#include <vector>

#include "canvas/PenBrush.h"
#include "core/Random.h"
#include "software/BinCanvas.h"
#include "software/Smudge.h"

namespace {

// A canvas over its own RGBA floats (format 12), transparent black.
struct Target {
    Target(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h)
    {
        canvas->setSurface(pixels.data(), w, h, w * 16, 128, 12);
        canvas->Brush()->setColor(CVector3(0.25f, 0.5f, 0.75f));
        canvas->Pen()->setColor(CVector3(1.0f, 0.0f, 0.0f));
    }
    CVector4& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    bool filled(int x, int y) { return at(x, y).w != 0.0f; }
    int count()
    {
        int n = 0;
        for (const CVector4& p : pixels)
            n += p.w != 0.0f;
        return n;
    }
    void fill(const std::vector<CVector2>& points, int flags = 0, const DrawInfo& info = di_normal())
    {
        std::vector<CVector2> copy = points;
        Array<CVector2> list(copy.data(), static_cast<int>(copy.size()), true);
        canvas->PolygonFill(list, flags, info);
    }
    int width, height;
    std::vector<CVector4> pixels;
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
};

// cairo's non-antialiased fill, its pixels tested at their centres
// (x + 0.5, y + 0.5); shifting the polygon by 0.05 makes that the point
// (x + 0.45, y + 0.45) of the unshifted one, where the software fill tests.
// cairo's scan converter merges spans less than about a pixel apart, so a
// polygon's narrow gaps come out filled; the even-odd fill is therefore built
// as the parity of the fan triangles (p0, pi, pi+1), each convex (one span a
// row) and filled by cairo on its own.
std::vector<bool> cairoFill(int w, int h, const std::vector<CVector2>& points)
{
    std::vector<bool> out(static_cast<size_t>(w) * h, false);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        const CVector2* corner[3] = {&points[0], &points[i], &points[i + 1]};
        for (int k = 0; k < 3; ++k) {
            const double x = corner[k]->x + 0.05, y = corner[k]->y + 0.05;
            if (k == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (data[y * stride + x] != 0)
                    out[static_cast<size_t>(y) * w + x] = !out[static_cast<size_t>(y) * w + x];
    }
    cairo_surface_destroy(surface);
    return out;
}

double distanceToSegment(double px, double py, const CVector2& a, const CVector2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Compares with cairo at every pixel whose sample point lies at least 0.06
// pixel from every side; returns the number of pixels compared.
int expectLikeCairo(const std::vector<CVector2>& points, int w, int h, const char* what)
{
    Target t(w, h);
    t.fill(points);
    const std::vector<bool> reference = cairoFill(w, h, points);
    int compared = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.45, py = y + 0.45;
            double nearest = 1e9;
            for (size_t i = 0; i < points.size(); ++i)
                nearest = std::min(nearest, distanceToSegment(px, py, points[i], points[(i + 1) % points.size()]));
            if (nearest < 0.06)
                continue;
            ++compared;
            EXPECT_EQ(t.filled(x, y), reference[static_cast<size_t>(y) * w + x]) << what << " at " << x << "," << y;
            if (t.filled(x, y) != reference[static_cast<size_t>(y) * w + x])
                return compared;
        }
    return compared;
}

TEST(PolygonFill, SquareCoversRowsAndColumnsZeroToNine)
{
    Target t(16, 16);
    t.fill({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(t.filled(x, y), x < 10 && y < 10) << x << "," << y;
    // Opaque brush colour (fast path).
    EXPECT_EQ(t.at(3, 3).x, 0.25f);
    EXPECT_EQ(t.at(3, 3).z, 0.75f);
    EXPECT_EQ(t.at(3, 3).w, 1.0f);
}

TEST(PolygonFill, SharedVertexRowIsCountedOnce)
{
    // The right vertex at y = 5.0 (4.55 after the offset): the upper side
    // covers rows up to 4, the lower one starts at row 5.
    Target t(16, 16);
    t.fill({{0, 0}, {10, 5}, {0, 10}});
    auto rowWidth = [&](int y) {
        int n = 0;
        for (int x = 0; x < 16; ++x)
            n += t.filled(x, y);
        return n;
    };
    EXPECT_EQ(rowWidth(4), 9);
    EXPECT_EQ(rowWidth(5), 9);
    EXPECT_EQ(rowWidth(0), 1);
    EXPECT_EQ(rowWidth(10), 0);
    EXPECT_GT(expectLikeCairo({{0, 0}, {10, 5}, {0, 10}}, 16, 16, "triangle"), 200);
}

TEST(PolygonFill, ShapesAgainstCairo)
{
    const double pi = 3.14159265358979;
    std::vector<CVector2> star, circle, pentagon;
    for (int i = 0; i < 5; ++i) {
        const double a = -pi / 2 + (2 * i) * 2 * pi / 5; // every second vertex of a pentagon
        star.emplace_back(float(20 + 18 * std::cos(a)), float(20 + 18 * std::sin(a)));
    }
    for (int i = 0; i < 40; ++i) {
        const double a = 2 * pi * i / 40;
        const double r = (i % 2) ? 17.0 : 11.0; // a 40-point spiky ring: allocated edge records
        circle.emplace_back(float(20 + r * std::cos(a)), float(20 + r * std::sin(a)));
    }
    EXPECT_GT(expectLikeCairo(star, 40, 40, "star"), 1400);
    EXPECT_GT(expectLikeCairo(circle, 40, 40, "40 points"), 1400);
    expectLikeCairo({{-5, -3}, {30, 4}, {12, 50}}, 24, 24, "partly outside");
    expectLikeCairo({{2.3f, 1.7f}, {20.9f, 3.1f}, {3.3f, 9.6f}, {18.2f, 17.4f}}, 24, 24, "bow tie");

    // The star's inner pentagon stays empty, its points are filled.
    Target t(40, 40);
    t.fill(star);
    EXPECT_FALSE(t.filled(20, 20));
    EXPECT_TRUE(t.filled(20, 5));
}

TEST(PolygonFill, RandomPolygonsAgainstCairo)
{
    CQelRandom random(1234);
    auto coordinate = [&](float range) { return (random.next() / 32767.0f) * range - 6.0f; };
    int compared = 0;
    for (int n = 0; n < 60; ++n) {
        const int count = 3 + random.next() % 40;
        std::vector<CVector2> points;
        for (int i = 0; i < count; ++i)
            points.emplace_back(coordinate(44.0f), coordinate(44.0f));
        compared += expectLikeCairo(points, 32, 32, "random polygon");
        if (HasFailure())
            break;
    }
    EXPECT_GT(compared, 50000);
}

TEST(PolygonFill, DegenerateAndBadPolygonsFillNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<CVector2>> cases = {
        {},
        {{3, 3}},
        {{1, 1}, {9, 9}},
        {{1, 4}, {5, 4}, {9, 4}},                  // one row
        {{1, 4.2f}, {5, 4.21f}, {9, 4.22f}},      // less than a row
        {{0, -20}, {10, -20}, {10, -5}, {0, -5}}, // above the surface
        {{0, 20}, {10, 20}, {10, 30}, {0, 30}},   // below it
        {{30, 0}, {40, 0}, {40, 10}, {30, 10}},   // right of it
        {{0, 0}, {nan, 0}, {10, 10}},
        {{0, 0}, {1e30f, 0}, {10, 10}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Target t(16, 16);
        t.fill(cases[i]);
        EXPECT_EQ(t.count(), 0) << "case " << i;
    }
    CBinCanvas noSurface(nullptr);
    std::vector<CVector2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    noSurface.PolygonFill(Array<CVector2>(square.data(), 4, true), 0, di_normal());
}

TEST(PolygonFill, SecondFillIgnoresTheBucketsOfTheFirst)
{
    Target t(16, 32);
    t.fill({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const int serial = t.canvas->getPolygonSerial();
    std::fill(t.pixels.begin(), t.pixels.end(), CVector4());
    t.fill({{0, 20}, {4, 20}, {4, 24}, {0, 24}});
    EXPECT_EQ(t.canvas->getPolygonSerial(), serial + 1);
    EXPECT_EQ(t.count(), 16);
    EXPECT_TRUE(t.filled(0, 20));
}

TEST(PolygonFill, ColourSourceAndPosition)
{
    Target t(16, 16);
    t.canvas->Pen()->setColor(CVector3(1.0f, 0.0f, 0.0f));
    t.fill({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 1); // flags bit 0: the pen
    EXPECT_EQ(t.at(1, 1).x, 1.0f);
    EXPECT_EQ(t.at(1, 1).w, 1.0f);
    DrawInfo toAlpha;
    toAlpha.colortoalpha = true; // alone it keeps the fast path: still the brush colour, opaque
    t.canvas->setPosition(CIVector2(8, 8));
    t.fill({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0, toAlpha);
    EXPECT_FALSE(t.filled(5, 5));
    EXPECT_EQ(t.at(9, 9).y, 0.5f);
    EXPECT_EQ(t.at(9, 9).w, 1.0f);
}

TEST(PolygonFill, ReducedEffectChain)
{
    const std::vector<CVector2> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const CVector4 canvas(0.5f, 0.5f, 0.5f, 0.5f);
    struct Case {
        const char* what;
        void (*set)(DrawInfo&);
        CVector4 want;
    };
    const Case cases[] = {
        // brush (0.25, 0.5, 0.75), alpha 0.5 in the options
        {"mulcolorwithalpha", [](DrawInfo& d) { d.mulcolorwithalpha = true; }, {0.125f, 0.25f, 0.375f, 1.0f}},
        {"mulalphawithalpha", [](DrawInfo& d) { d.mulalphawithalpha = true; }, {0.25f, 0.5f, 0.75f, 0.5f}},
        {"mulwithcolor is not applied", [](DrawInfo& d) { d.mulwithcolor = true; }, {0.25f, 0.5f, 0.75f, 1.0f}},
        {"alpha blend", [](DrawInfo& d) {
             d.mulalphawithalpha = true;
             d.blendingmode = 1;
         },
         {0.375f, 0.5f, 0.625f, 1.0f}},
        {"add", [](DrawInfo& d) { d.blendingmode = 3; }, {0.75f, 1.0f, 1.0f, 1.0f}},
        {"subtract", [](DrawInfo& d) { d.blendingmode = 4; }, {0.25f, 0.0f, 0.0f, 1.0f}},
        {"multiply", [](DrawInfo& d) { d.blendingmode = 12; }, {0.125f, 0.25f, 0.375f, 1.0f}},
        {"other modes copy", [](DrawInfo& d) { d.blendingmode = 25; }, {0.25f, 0.5f, 0.75f, 1.0f}},
    };
    for (const Case& c : cases) {
        Target t(8, 8);
        std::fill(t.pixels.begin(), t.pixels.end(), canvas);
        DrawInfo info;
        info.alpha = 0.5f;
        info.color = CVector3(0, 0, 0);
        c.set(info);
        t.fill(square, 0, info);
        EXPECT_NEAR(t.at(2, 2).x, c.want.x, 1e-6f) << c.what;
        EXPECT_NEAR(t.at(2, 2).y, c.want.y, 1e-6f) << c.what;
        EXPECT_NEAR(t.at(2, 2).z, c.want.z, 1e-6f) << c.what;
        EXPECT_NEAR(t.at(2, 2).w, c.want.w, 1e-6f) << c.what;
        EXPECT_EQ(t.at(6, 6).x, 0.5f) << c.what; // outside
    }
}

TEST(PolygonFill, SmudgeNearTheSurfaceEdgeReadsOnlyTheSurface)
{
    Target t(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            t.at(x, y) = x < 6 ? CVector4(1, 0, 0, 1) : CVector4(0, 0, 1, 1);
    DrawInfo info;
    info.alphamode = 2;
    // The box reaches 4 pixels past the polygon, beyond the top left corner.
    t.fill({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0, info);
    CVerwischenHelper* smudge = CVerwischenHelper::of(info);
    ASSERT_NE(smudge, nullptr);
    EXPECT_EQ(t.at(2, 2).x, 1.0f); // the first fill draws the canvas back
    EXPECT_EQ(smudge->cell(0, 0).w, 0.0f); // a cell outside the surface stays transparent black
    // Moved onto blue: the carried red mixed 10 % toward blue.
    t.fill({{6, 0}, {10, 0}, {10, 4}, {6, 4}}, 0, info);
    EXPECT_EQ(smudge->useCount, 1);
    EXPECT_NEAR(t.at(8, 2).x, 0.9f, 1e-6f);
    EXPECT_NEAR(t.at(8, 2).z, 0.1f, 1e-6f);
}

TEST(PolygonFill, RaisedCancelFlagStopsTheFill)
{
    Target t(16, 16);
    qel_refptr<CBitmapCancel> cancel = new CBitmapCancel();
    cancel->requestStop();
    t.canvas->setTarget(cancel.get());
    t.fill({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(t.count(), 0);
}

} // namespace
