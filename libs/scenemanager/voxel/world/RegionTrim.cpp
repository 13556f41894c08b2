#include "voxel/world/RegionTrim.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bitmap/QelBitmap.h"
#include "containers/Array2D.h"
#include "gl/texture/GLTextureFormat.h"
#include "gl/texture/GLTextureObject.h"
#include "math/Vector.h"
#include "voxel/mesh/PaintPolygon.h"

namespace {

// The alpha test passes above 0.5; GLU's and our filters round by up to a
// unit or two, so a blend within this margin counts as passing.
constexpr float kPassAbove = (127.5f - 3.0f) / 255.0f;
// A slanted card replaces the rectangle only where it keeps at most this
// share of it; below that the two cost the same and the rectangle stays.
constexpr float kSlantedShare = 0.85f;

// Widens [lo, hi] by the part of 0..1 where the line from a (at 0) to b (at
// 1) lies above kPassAbove.
void passingRange(float a, float b, float& lo, float& hi)
{
    const bool aPasses = a > kPassAbove, bPasses = b > kPassAbove;
    if (!aPasses && !bPasses)
        return;
    float from = 0.0f, to = 1.0f;
    if (!aPasses)
        from = (kPassAbove - a) / (b - a);
    else if (!bPasses)
        to = (kPassAbove - a) / (b - a);
    lo = std::min(lo, from);
    hi = std::max(hi, to);
}

int wrapIndex(int i, int n)
{
    const int m = i % n;
    return m < 0 ? m + n : m;
}

CUploadAlpha::Level halfOf(const CUploadAlpha::Level& from)
{
    CUploadAlpha::Level half;
    half.width = std::max(1, from.width / 2);
    half.height = std::max(1, from.height / 2);
    half.alpha.resize(size_t(half.width) * size_t(half.height));
    const int fx = from.width / half.width, fy = from.height / half.height;
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            int sum = 0;
            for (int j = 0; j < fy; ++j)
                for (int i = 0; i < fx; ++i)
                    sum += from.at(x * fx + i, y * fy + j);
            half.alpha[size_t(y) * size_t(half.width) + size_t(x)] = uint8_t((sum + fx * fy / 2) / (fx * fy));
        }
    return half;
}

// A point of a region's (s, t).
struct Point {
    float s, t;
};

float cross(const Point& o, const Point& a, const Point& b)
{
    return (a.s - o.s) * (b.t - o.t) - (a.t - o.t) * (b.s - o.s);
}

// The convex hull, counterclockwise, without collinear points.
std::vector<Point> convexHull(std::vector<Point> points)
{
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.s < b.s || (a.s == b.s && a.t < b.t); });
    if (points.size() < 3)
        return points;
    std::vector<Point> hull(2 * points.size());
    size_t k = 0;
    for (const Point& p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0.0f)
            --k;
        hull[k++] = p;
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

float polygonArea(const std::vector<Point>& polygon)
{
    float twice = 0.0f;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        twice += a.s * b.t - a.t * b.s;
    }
    return twice / 2.0f;
}

// A line through `at` along `along`; what it holds lies on its left.
struct Side {
    Point at;
    Point along;
    float angle;
};

// Where two sides' lines meet; false for parallel lines.
bool meet(const Side& a, const Side& b, Point& p)
{
    const float denominator = a.along.s * b.along.t - a.along.t * b.along.s;
    if (!(std::fabs(denominator) > 1e-12f))
        return false;
    const float ws = b.at.s - a.at.s, wt = b.at.t - a.at.t;
    const float u = (ws * b.along.t - wt * b.along.s) / denominator;
    p = {a.at.s + a.along.s * u, a.at.t + a.along.t * u};
    return true;
}

bool inRegion(const Point& p)
{
    constexpr float kInside = 1e-5f;
    return p.s >= -kInside && p.s <= 1.0f + kInside && p.t >= -kInside && p.t <= 1.0f + kInside;
}

// Gives up sides of a convex counterclockwise polygon, the one whose
// neighbours extended meet with the least area added each time, while it
// has more than `most` corners and such a meeting point lies in the region
// (outside it lie the page's other tiles). Each step keeps it convex and
// holding the polygon before.
void simplify(std::vector<Point>& polygon, size_t most)
{
    while (polygon.size() > most) {
        const size_t n = polygon.size();
        size_t best = n;
        float bestArea = 0.0f;
        Point bestPoint{0, 0};
        for (size_t i = 0; i < n; ++i) {
            // Side b - c goes; a - b and d - c are extended past b and c.
            const Point& a = polygon[(i + n - 1) % n];
            const Point& b = polygon[i];
            const Point& c = polygon[(i + 1) % n];
            const Point& d = polygon[(i + 2) % n];
            Point p;
            const Side ab{b, {b.s - a.s, b.t - a.t}, 0.0f}, dc{c, {c.s - d.s, c.t - d.t}, 0.0f};
            if (!meet(ab, dc, p) || !inRegion(p))
                continue;
            // Past b and past c, not behind them.
            if ((p.s - b.s) * ab.along.s + (p.t - b.t) * ab.along.t < 0.0f ||
                (p.s - c.s) * dc.along.s + (p.t - c.t) * dc.along.t < 0.0f)
                continue;
            const float added = std::fabs(cross(b, p, c)) / 2.0f;
            if (best == n || added < bestArea) {
                best = i;
                bestArea = added;
                bestPoint = {std::clamp(p.s, 0.0f, 1.0f), std::clamp(p.t, 0.0f, 1.0f)};
            }
        }
        if (best == n)
            return;
        polygon[best] = bestPoint;
        polygon.erase(polygon.begin() + std::ptrdiff_t((best + 1) % n));
    }
}

// The quad of least area around a convex counterclockwise polygon whose
// sides lie on the lines of four of its sides or of the sides of the box
// (s0, t0) - (s1, t1) that holds it, its corners in the region, corner 0
// nearest (0, 0). False for a polygon of fewer than three corners.
bool enclosingQuad(std::vector<Point> polygon, const float box[4], std::array<Point, 4>& quad)
{
    simplify(polygon, 8);
    if (polygon.size() < 3)
        return false;
    std::vector<Side> sides;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        sides.push_back({a, {b.s - a.s, b.t - a.t}, 0.0f});
    }
    sides.push_back({{box[0], box[1]}, {1, 0}, 0.0f});
    sides.push_back({{box[2], box[1]}, {0, 1}, 0.0f});
    sides.push_back({{box[2], box[3]}, {-1, 0}, 0.0f});
    sides.push_back({{box[0], box[3]}, {0, -1}, 0.0f});
    for (Side& side : sides)
        side.angle = std::atan2(side.along.t, side.along.s);
    std::sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) { return a.angle < b.angle; });
    constexpr float kPi = 3.14159265358979f;
    const size_t n = sides.size();
    float bestArea = -1.0f;
    size_t pick[4] = {};
    for (pick[0] = 0; pick[0] < n; ++pick[0])
        for (pick[1] = pick[0] + 1; pick[1] < n; ++pick[1])
            for (pick[2] = pick[1] + 1; pick[2] < n; ++pick[2])
                for (pick[3] = pick[2] + 1; pick[3] < n; ++pick[3]) {
                    // Bounded only when each side turns by less than a half
                    // turn to the next.
                    bool bounded = true;
                    for (int q = 0; q < 4; ++q) {
                        float turnBy = sides[pick[(q + 1) % 4]].angle - sides[pick[q]].angle;
                        if (q == 3)
                            turnBy += 2.0f * kPi;
                        bounded = bounded && turnBy > 1e-6f && turnBy < kPi - 1e-6f;
                    }
                    std::array<Point, 4> corners;
                    for (int q = 0; bounded && q < 4; ++q)
                        bounded = meet(sides[pick[q]], sides[pick[(q + 1) % 4]], corners[size_t(q)]) &&
                                  inRegion(corners[size_t(q)]);
                    if (!bounded)
                        continue;
                    const float area = polygonArea({corners.begin(), corners.end()});
                    if (bestArea < 0.0f || area < bestArea) {
                        bestArea = area;
                        quad = corners;
                    }
                }
    if (bestArea < 0.0f)
        return false;
    for (Point& p : quad)
        p = {std::clamp(p.s, 0.0f, 1.0f), std::clamp(p.t, 0.0f, 1.0f)};
    size_t first = 0;
    for (size_t i = 1; i < 4; ++i)
        if (quad[i].s + quad[i].t < quad[first].s + quad[first].t)
            first = i;
    std::rotate(quad.begin(), quad.begin() + std::ptrdiff_t(first), quad.end());
    return true;
}

} // namespace

CUploadAlpha CUploadAlpha::fromLevel0(Level level0)
{
    CUploadAlpha out;
    if (level0.width <= 0 || level0.height <= 0 || level0.alpha.size() != size_t(level0.width) * size_t(level0.height))
        return out;
    out.m_levels.push_back(std::move(level0));
    while (out.m_levels.back().width > 1 || out.m_levels.back().height > 1)
        out.m_levels.push_back(halfOf(out.m_levels.back()));
    return out;
}

CUploadAlpha CUploadAlpha::of(CQelBitmap& bitmap)
{
    const int w = bitmap.getWidth(), h = bitmap.getHeight();
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return CUploadAlpha();
    // The texture's sides as the uploader makes them.
    int tw = textureSize(w), th = textureSize(h);
    const int32_t limit = CBaseGLObject::getSceneTextureSizeLimit();
    if (limit > 0 && bitmap.isSceneTexture())
        while (tw > limit || th > limit) {
            tw = std::max(tw / 2, 1);
            th = std::max(th / 2, 1);
        }
    CQelBitmap* sized = &bitmap;
    qel_refptr<CQelBitmap> copy;
    if (tw != w || th != h) {
        CQelBitmap* made = bitmap.createNewFormat(tw, th, bitmap.getFormat());
        copy = made;
        if (made)
            made->decRef(); // createNewFormat hands over one reference
        if (!copy || copy->getWidth() != tw || copy->getHeight() != th)
            return CUploadAlpha();
        sized = copy.get();
    }
    Array2D<CVector4> pixels;
    sized->getAsArrayVec(pixels, nullptr);
    if (pixels.width() != tw || pixels.height() != th)
        return CUploadAlpha();
    Level level0;
    level0.width = tw;
    level0.height = th;
    level0.alpha.resize(size_t(tw) * size_t(th));
    bool transparent = false;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const float a = pixels.get(x, y).w;
            const int v = a >= 1.0f ? 255 : (a > 0.0f ? int(std::lround(a * 255.0f)) : 0);
            transparent = transparent || v < 255;
            level0.alpha[size_t(y) * size_t(tw) + size_t(x)] = uint8_t(v);
        }
    if (!transparent)
        return CUploadAlpha();
    return fromLevel0(std::move(level0));
}

void CUploadAlpha::trim(COstrelTextureRect& rect) const
{
    rect.trimS0 = rect.trimT0 = 0.0f;
    rect.trimS1 = rect.trimT1 = 1.0f;
    const float unit[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    std::copy(unit, unit + 8, rect.card);
    if (m_levels.empty())
        return;
    // The region in image fractions: x right, y down (the upload flips the
    // rows, so v = 1 - y).
    const float x0 = std::min(rect.u0, rect.u1), x1 = std::max(rect.u0, rect.u1);
    const float y0 = 1.0f - std::max(rect.v0, rect.v1), y1 = 1.0f - std::min(rect.v0, rect.v1);
    if (!(x1 > x0) || !(y1 > y0))
        return;
    // Image fractions to the rectangle's own (s, t): u = u0 + (u1 - u0) s,
    // v likewise.
    auto toST = [&](float x, float y) {
        return Point{std::clamp((x - rect.u0) / (rect.u1 - rect.u0), 0.0f, 1.0f),
                     std::clamp((1.0f - y - rect.v0) / (rect.v1 - rect.v0), 0.0f, 1.0f)};
    };
    std::vector<Point> corners;
    float bx0 = 2.0f, by0 = 2.0f, bx1 = -1.0f, by1 = -1.0f;
    for (const Level& level : m_levels) {
        const float w = float(level.width), h = float(level.height);
        auto alphaAt = [&](int i, int j) {
            return float(level.at(wrapIndex(i, level.width), wrapIndex(j, level.height))) / 255.0f;
        };
        // A bilinear sample between the centres of texels i, i + 1 and j,
        // j + 1 (the cell ((i + 0.5) / w, (i + 1.5) / w) across) blends
        // those four; the cells that reach into the region:
        const int i0 = int(std::floor(x0 * w - 1.5f)), i1 = int(std::ceil(x1 * w - 0.5f));
        const int j0 = int(std::floor(y0 * h - 1.5f)), j1 = int(std::ceil(y1 * h - 0.5f));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const float a00 = alphaAt(i, j), a10 = alphaAt(i + 1, j), a01 = alphaAt(i, j + 1),
                            a11 = alphaAt(i + 1, j + 1);
                if (std::max(std::max(a00, a10), std::max(a01, a11)) <= kPassAbove)
                    continue;
                // The blend is linear along the cell's edges and at its
                // largest on them, so the part of the cell that can pass
                // lies within these ranges of each side.
                float fx0 = 1.0f, fx1 = 0.0f, fy0 = 1.0f, fy1 = 0.0f;
                passingRange(a00, a10, fx0, fx1);
                passingRange(a01, a11, fx0, fx1);
                passingRange(a00, a01, fy0, fy1);
                passingRange(a10, a11, fy0, fy1);
                const float sx0 = std::max((float(i) + 0.5f + fx0) / w, x0);
                const float sx1 = std::min((float(i) + 0.5f + fx1) / w, x1);
                const float sy0 = std::max((float(j) + 0.5f + fy0) / h, y0);
                const float sy1 = std::min((float(j) + 0.5f + fy1) / h, y1);
                if (!(sx1 > sx0) || !(sy1 > sy0))
                    continue;
                bx0 = std::min(bx0, sx0);
                bx1 = std::max(bx1, sx1);
                by0 = std::min(by0, sy0);
                by1 = std::max(by1, sy1);
                for (const Point& p : {toST(sx0, sy0), toST(sx1, sy0), toST(sx1, sy1), toST(sx0, sy1)})
                    corners.push_back(p);
            }
    }
    if (!(bx1 > bx0) || !(by1 > by0))
        return; // nothing passes anywhere: the whole region stays
    // Back to the rectangle's own (s, t): u = u0 + (u1 - u0) s, v likewise.
    auto range = [](float a, float b, float from, float to, float& lo, float& hi) {
        const float sa = (a - from) / (to - from), sb = (b - from) / (to - from);
        lo = std::clamp(std::min(sa, sb), 0.0f, 1.0f);
        hi = std::clamp(std::max(sa, sb), 0.0f, 1.0f);
    };
    range(bx0, bx1, rect.u0, rect.u1, rect.trimS0, rect.trimS1);
    range(1.0f - by1, 1.0f - by0, rect.v0, rect.v1, rect.trimT0, rect.trimT1);
    const float box[4] = {rect.trimS0, rect.trimT0, rect.trimS1, rect.trimT1};
    const float boxCard[8] = {box[0], box[1], box[2], box[1], box[2], box[3], box[0], box[3]};
    std::copy(boxCard, boxCard + 8, rect.card);
    // A slanted quad around the passing parts of every cell (their hull)
    // where it keeps clearly less than the rectangle: a sprite with slanted
    // sides, a tiered fir.
    std::array<Point, 4> quad;
    const float boxArea = (rect.trimS1 - rect.trimS0) * (rect.trimT1 - rect.trimT0);
    if (!enclosingQuad(convexHull(std::move(corners)), box, quad) ||
        polygonArea({quad.begin(), quad.end()}) > kSlantedShare * boxArea)
        return;
    for (int q = 0; q < 4; ++q) {
        rect.card[2 * q] = quad[size_t(q)].s;
        rect.card[2 * q + 1] = quad[size_t(q)].t;
    }
}
