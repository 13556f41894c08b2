// The shape, line, bitmap and brush-stroke operations of the canvas, built on
// PolygonFill, MoveToPoint/LineToPoint, DrawSegment, DrawStretch and
// DrawRotate; and the outline builders.
#include "canvas/CanvasDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/PenBrush.h"
#include "math/Noise.h"
#include "math/Numeric.h"

namespace {

// Turns canvas shapes into small point lists and hands them to PolygonFill, while outlines go
// through PolyLine, which builds a thick line from separate filled quads, joints and caps.
// MoveToPoint and LineToPoint share m_penPosition, so an outline has to set the pen position
// before its first LineToPoint. Brush strokes start with beginStroke, then strokeTo spaces stamps
// along the path, stampBrush scatters them and drawBrushStamp jitters and draws each one through
// the same fill and bitmap operations. The free outline builders write points in untransformed
// coordinates and take the matrix just to pick a point count; transformOutline applies a matrix to
// such a list in place.
constexpr float kPi = 3.14159265358979f;
// Sizes the fixed point arrays on the stack in CircleFill, EllipseFillRotate and ArcFill, so the
// segment counts used there must be clamped to it.
constexpr int kMaxShapePoints = 100;

int clampSegments(float n, int lo, int hi)
{
    // The negated comparison also sends NaN to the lower bound, and both bounds are tested before
    // the cast, so a huge float never reaches the int conversion.
    if (!(n >= static_cast<float>(lo)))
        return lo;
    if (n > static_cast<float>(hi))
        return hi;
    return static_cast<int>(n);
}

inline CVector2 normalised(CVector2 v)
{
    v.normalize();
    return v;
}

inline float cross(const CVector2& a, const CVector2& b) { return a.x * b.y - a.y * b.x; }

// Transforms with the first two matrix rows including the translation.
inline CVector2 apply2(const CMatrix& m, const CVector2& v)
{
    return CVector2(m.m[0] * v.x + m.m[1] * v.y + m.m[3], m.m[4] * v.x + m.m[5] * v.y + m.m[7]);
}

} // namespace

// Solves p1 + d1 * t = p2 + d2 * s with cross products. The results are in units of the given
// direction vectors, not in pixels, and t and s stay unwritten when the function returns false for
// nearly parallel directions.
bool intersectLines(const CVector2& p1, const CVector2& d1, const CVector2& p2, const CVector2& d2, float& t, float& s)
{
    const float c = cross(d1, d2);
    if (std::fabs(c) < 1e-6f)
        return false;
    const CVector2 w = p2 - p1;
    t = cross(w, d2) / c;
    s = cross(w, d1) / c;
    return true;
}

// ---------------------------------------------------------------------------
// Outlines

void CQelCanvas::MoveToPoint(float x, float y) { m_penPosition = CVector2(x, y); }

// Draws one open two-point polyline, so each call gets its own end caps from the pen and no joint
// with the line before it. An outline that needs real joints has to pass its whole point list to
// PolyLine, as Bezier does.
void CQelCanvas::LineToPoint(float x, float y)
{
    CVector2 points[2] = {m_penPosition, CVector2(x, y)};
    Array<CVector2> list(points, 2, true);
    PolyLine(list, false);
    m_penPosition = CVector2(x, y);
}

void CQelCanvas::Line(float x1, float y1, float x2, float y2)
{
    MoveToPoint(x1, y1);
    LineToPoint(x2, y2);
}

// Four independent lines, so the corners are shaped by the pen's end caps rather than by joints.
// The DrawInfo is ignored, since PolyLine draws with di_normal(). The pen position ends at (x1,
// y1).
void CQelCanvas::RectangleLine(float x1, float y1, float x2, float y2, const DrawInfo&)
{
    Line(x1, y1, x2, y1);
    Line(x2, y1, x2, y2);
    Line(x2, y2, x1, y2);
    Line(x1, y2, x1, y1);
}

void CQelCanvas::RectangleFill(float x1, float y1, float x2, float y2, const DrawInfo& di)
{
    FrameRect(x1, y1, x2, y2, di);
}

void CQelCanvas::Rectangle(float x1, float y1, float x2, float y2, const DrawInfo& di)
{
    // The fill is pulled in by half the pen width, cut to a whole number, so that it ends under
    // the outline: a pen 5 wide gives an inset of 2. Without a pen the fill covers the full
    // rectangle.
    const float h = m_pen ? std::trunc(m_pen->getWidth() * 0.5f) : 0.0f;
    FrameRect(x1 + h, y1 + h, x2 - h, y2 - h, di);
    RectangleLine(x1, y1, x2, y2, di);
}

// Fills the rectangle, despite its name. With snapping on, the corners are also sorted so that x1
// <= x2 and y1 <= y2 before the fill; without it they are passed on in the order given.
void CQelCanvas::FrameRect(float x1, float y1, float x2, float y2, const DrawInfo& di)
{
    if (m_snap) {
        auto snapPair = [](float& a, float& b, auto&& snapFn) {
            const float lo = std::min(a, b), hi = std::max(a, b);
            float slo = snapFn(lo), shi = snapFn(hi);
            // Keeps a span longer than 0.999 from collapsing when both ends snap to the same or to
            // neighbouring positions: the far end is then placed exactly one unit past the near
            // one.
            if (hi - lo > 0.999f && shi - slo <= 1.0f)
                shi = slo + 1.0f;
            a = slo;
            b = shi;
        };
        snapPair(x1, x2, [this](float v) { return snapX(v); });
        snapPair(y1, y2, [this](float v) { return snapY(v); });
    }
    CVector2 corners[4] = {CVector2(x1, y1), CVector2(x2, y1), CVector2(x2, y2), CVector2(x1, y2)};
    Array<CVector2> list(corners, 4, true);
    PolygonFill(list, 0, di);
}

void CQelCanvas::Circle(float cx, float cy, float r, const DrawInfo& di)
{
    CircleFill(cx, cy, r, di);
    CircleLine(cx, cy, r, di);
}

void CQelCanvas::CircleLine(float cx, float cy, float r, const DrawInfo&)
{
    // One segment per 10 units of radius, between 8 and 100: radius 250 gives 25, and a radius
    // below 90 gives 8. CircleFill must use the same formula, or the edge of the fill and the
    // outline would have different corners.
    const int n = clampSegments(std::trunc(r / 10.0f), 8, kMaxShapePoints);
    const float step = 2.0f * kPi / static_cast<float>(n);
    MoveToPoint(cx + r, cy);
    // Runs to i == n, a full turn, so the last line returns to the start point. The fill loop
    // stops one earlier because its polygon needs no repeated point.
    for (int i = 1; i <= n; ++i)
        LineToPoint(cx + r * std::cos(i * step), cy + r * std::sin(i * step));
}

void CQelCanvas::CircleFill(float cx, float cy, float r, const DrawInfo& di)
{
    const int n = clampSegments(std::trunc(r / 10.0f), 8, kMaxShapePoints);
    const float step = 2.0f * kPi / static_cast<float>(n);
    CVector2 points[kMaxShapePoints];
    for (int i = 0; i < n; ++i)
        points[i] = CVector2(cx + r * std::cos(i * step), cy + r * std::sin(i * step));
    Array<CVector2> list(points, n, true);
    PolygonFill(list, 0, di);
}

namespace {
// Three segments per 10 units of the longer side, so a 100 by 40 ellipse gets 30. The absolute
// differences make swapped corners give the same count.
int ellipseSegments(float x1, float y1, float x2, float y2)
{
    return clampSegments(std::trunc(std::max(std::fabs(y1 - y2) / 10.0f, std::fabs(x1 - x2) / 10.0f) * 3.0f), 8,
                         kMaxShapePoints);
}
} // namespace

void CQelCanvas::Ellipse(float x1, float y1, float x2, float y2, const DrawInfo& di)
{
    EllipseFill(x1, y1, x2, y2, di);
    EllipseLine(x1, y1, x2, y2, di);
}

void CQelCanvas::EllipseLine(float x1, float y1, float x2, float y2, const DrawInfo&)
{
    const int n = ellipseSegments(x1, y1, x2, y2);
    const float step = 2.0f * kPi / static_cast<float>(n);
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    const float rx = (x2 - x1) / 2.0f, ry = (y2 - y1) / 2.0f;
    MoveToPoint(cx + rx, cy);
    for (int i = 1; i <= n; ++i)
        LineToPoint(cx + rx * std::cos(i * step), cy + ry * std::sin(i * step));
}

void CQelCanvas::EllipseFill(float x1, float y1, float x2, float y2, const DrawInfo& di)
{
    EllipseFillRotate(x1, y1, x2, y2, 0.0f, di);
}

// Takes the angle in degrees and turns each point around the ellipse's centre, with positive
// angles turning the x axis towards the y axis. The unrotated fill comes through here with angle
// 0.
void CQelCanvas::EllipseFillRotate(float x1, float y1, float x2, float y2, float angle, const DrawInfo& di)
{
    const int n = ellipseSegments(x1, y1, x2, y2);
    const float step = 2.0f * kPi / static_cast<float>(n);
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    const float rx = (x2 - x1) / 2.0f, ry = (y2 - y1) / 2.0f;
    const float a = angle * kPi / 180.0f;
    const float ca = std::cos(a), sa = std::sin(a);
    CVector2 points[kMaxShapePoints];
    for (int i = 0; i < n; ++i) {
        const float ox = rx * std::cos(i * step), oy = ry * std::sin(i * step);
        points[i] = CVector2(cx + ca * ox - sa * oy, cy + sa * ox + ca * oy);
    }
    Array<CVector2> list(points, n, true);
    PolygonFill(list, 0, di);
}

// Fills a wedge from centre. Both from and to are offsets relative to centre, not positions, and
// the radius is blended between their lengths when these differ.
void CQelCanvas::ArcFill(const CVector2& centre, const CVector2& from, const CVector2& to, int mode, const DrawInfo& di)
{
    const float r1 = from.length(), r2 = to.length();
    const int n = clampSegments(std::trunc(std::max(r1, r2) * 2.0f / 10.0f * 3.0f), 8, kMaxShapePoints);
    const float a1 = std::atan2(from.y, from.x);
    float a2 = std::atan2(to.y, to.x);
    // Makes the sweep run towards increasing angles. From 90 to -90 degrees the end becomes 270,
    // so the wedge passes through 180 and not through 0; swapping from and to therefore selects
    // the other side.
    if (a2 < a1)
        a2 += 2.0f * kPi;
    const float span = a2 - a1;
    // Holds the centre, from, at most n - 2 points between and to, which is n + 1 entries and
    // explains the extra slot.
    CVector2 points[kMaxShapePoints + 1];
    int k = 0;
    points[k++] = centre;
    points[k++] = centre + from;
    for (int i = 1; i <= n - 2; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        const float a = a1 + f * span, r = r1 + f * (r2 - r1);
        points[k++] = CVector2(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    }
    points[k++] = centre + to;
    Array<CVector2> list(points, k, true);
    // Bit 2 is added to the caller's mode, so PolyLine's round caps and joints, passed with mode
    // 1, are filled with mode 3 like its quads.
    PolygonFill(list, mode | 2, di);
}

void CQelCanvas::Bezier(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3)
{
    std::vector<CVector2> points;
    points.reserve(64);
    flattenCubicBezier(p0, p1, p2, p3, 1.0f, 1.8f, [&](const CVector2& p) { points.push_back(p); });
    Array<CVector2> list(points.data(), static_cast<int>(points.size()), true);
    PolyLine(list, false);
}

// The outline is drawn after the fill, so the pen covers the polygon's edge.
void CQelCanvas::PolygonPaint(const Array<CVector2>& points)
{
    PolygonFill(points, 0, di_normal());
    PolyLine(points, true);
}

void CQelCanvas::fill(const CVector4& colour)
{
    CSurfaceDescription surface;
    lockSurface(surface);
    if (surface.data && surface.width > 0) {
        // One row of the colour is prepared and written to each scanline. The unlock and the slot
        // release below also run when the lock yields no data.
        std::vector<CVector4> row(static_cast<size_t>(surface.width), colour);
        for (int y = 0; y < surface.height; ++y)
            writePixelSpan(surface, row.data(), y, 0, surface.width, 0);
    }
    unlockSurface(surface);
    surface.slot.release();
}

// ---------------------------------------------------------------------------
// The thick line

void CQelCanvas::PolyLine(const Array<CVector2>& points, bool closed)
{
    // Thick line along the points. Each segment becomes a quad, and the joint with the previous
    // segment is filled as a separate piece before it. An open list of n points has n - 1
    // segments, a closed one has n, the last running back to point 0. An open list with a single
    // point draws nothing, and neither does a canvas without a pen.
    const int count = points.size();
    if (count <= 0 || !m_pen)
        return;
    const float hw = m_pen->getWidth() / 2.0f;
    const int joint = m_pen->getPenJoint();
    const float miterLimit = m_pen->getMiterLimit();
    const int segments = count - 1 + (closed ? 1 : 0);
    const DrawInfo& di = di_normal();

    // Takes at most four points, the size of the buffer. The quads, joints and wedges are all
    // listed in the same winding direction, which a new piece should keep.
    auto fillPoly = [&](std::initializer_list<CVector2> pts, int mode) {
        CVector2 buffer[4];
        int n = 0;
        for (const CVector2& p : pts)
            buffer[n++] = p;
        Array<CVector2> list(buffer, n, true);
        PolygonFill(list, mode, di);
    };

    // The previous segment: its direction, end corners and edges.
    bool havePrev = false;
    CVector2 prevU, P1, P2, E1, E2;
    // A closed line has no caps, so the closing segment is set up as the previous one. That lets
    // the first segment form a joint at point 0 as at any other corner.
    if (closed) {
        const CVector2 p0 = points[0], pl = points[count - 1];
        prevU = normalised(p0 - pl);
        P1 = p0 + CVector2(prevU.y, -prevU.x) * hw;
        P2 = p0 - CVector2(prevU.y, -prevU.x) * hw;
        E1 = E2 = p0 - pl;
        havePrev = true;
    }

    for (int i = 1; i <= segments; ++i) {
        const CVector2 A = points[i - 1];
        const CVector2 B = points[i % count];
        const CVector2 d = B - A;
        // Points that nearly coincide give no usable direction. Skipping leaves the previous
        // segment's state alone, so the next real segment joins to the last one drawn.
        if (d.length() < 0.001f)
            continue;
        const CVector2 u = normalised(d);
        float l = hw;
        // Thins slanted lines when the half width is below 3. The correction is full up to 1.5 and
        // fades out towards 3: at 45 degrees a half width of 1 becomes about 0.71, and 2.25
        // becomes about 1.92. Horizontal and vertical lines keep their width.
        if (hw < 3.0f) {
            const float m = hw <= 1.5f ? 1.0f : 1.0f - (hw - 1.5f) / 1.5f;
            l = hw + m * (hw * std::max(std::fabs(u.x), std::fabs(u.y)) - hw);
        }
        // The normal (u.y, -u.x) defines side 1, and side 2 lies opposite. Caps, joints and the
        // saved corners P1 and P2 all depend on this pairing.
        const CVector2 n(u.y, -u.x);
        CVector2 A1 = A + n * l, B1 = B + n * l, A2 = A - n * l, B2 = B - n * l;

        // Below this half width caps and joints are left out, so a pen of width 1 draws bare
        // quads.
        if (l > 0.6f) {
            const bool last = !closed && i == segments;
            // Tests havePrev rather than i == 1, so that the start cap still appears when leading
            // points coincide and their segments were skipped.
            const bool first = !closed && !havePrev;
            if (last) {
                if (joint == 1) {
                    // The wedge goes from side 1 to side 2 and so bulges forwards; the start cap
                    // swaps the two and bulges backwards.
                    ArcFill(B, B1 - B, B2 - B, 1, di);
                } else if (joint == 2) {
                    // Square caps move the quad's own corners, so this has to happen before the
                    // quad is filled below.
                    B1 += u * l;
                    B2 += u * l;
                }
            }
            if (first) {
                if (joint == 1) {
                    ArcFill(A, A2 - A, A1 - A, 1, di);
                } else if (joint == 2) {
                    A1 -= u * l;
                    A2 -= u * l;
                }
            } else if (havePrev) {
                // The sign of the turn tells which side is outside and has the gap: side 1 for c
                // >= 0, otherwise side 2.
                const float c = cross(prevU, u);
                if (joint == 1) {
                    // For a right-angle turn with c > 0 the wedge spans 90 degrees. With c < 0 it
                    // takes the long way round, 270 degrees, and so still covers the gap on side
                    // 2.
                    ArcFill(A, P1 - A, A1 - A, 1, di);
                } else {
                    bool mitered = false;
                    if (joint == 0) {
                        float t, s;
                        const CVector2 edge = c >= 0 ? B1 - A1 : B2 - A2;
                        const bool hit = c >= 0 ? intersectLines(P1, E1, A1, edge, t, s)
                                                : intersectLines(P2, E2, A2, edge, t, s);
                        // The limit is compared with the angle between the two outer edges, not
                        // with a miter length. Sharper turns and parallel edges fall back to the
                        // plain triangle.
                        if (hit && angleBetweenVectors2(c >= 0 ? E1 : E2, edge) <= miterLimit) {
                            if (c >= 0)
                                fillPoly({A, P1, P1 + E1 * t, A1}, 3);
                            else
                                fillPoly({A2, P2 + E2 * t, P2, A}, 3);
                            mitered = true;
                        }
                    }
                    if (!mitered) {
                        if (c >= 0)
                            fillPoly({A, P1, A1}, 3);
                        else
                            fillPoly({A2, P2, A}, 3);
                    }
                }
            }
        }
        fillPoly({A1, B1, B2, A2}, 3);
        havePrev = true;
        prevU = u;
        P1 = B1;
        P2 = B2;
        E1 = B1 - A1;
        E2 = B2 - A2;
    }
}

// ---------------------------------------------------------------------------
// Bitmaps

void CQelCanvas::Draw(float x, float y, CQelBitmap* bitmap, const DrawInfo& di)
{
    if (!bitmap)
        return;
    DrawSegment(x, y, 0, 0, static_cast<float>(bitmap->getWidth()), static_cast<float>(bitmap->getHeight()), bitmap,
                di);
}

void CQelCanvas::DrawRepeat(float xf, float yf, float wf, float hf, CQelBitmap* bitmap, const DrawInfo& di)
{
    const int x = static_cast<int>(xf), y = static_cast<int>(yf), w = static_cast<int>(wf), h = static_cast<int>(hf);
    if (!bitmap || h <= 0 || w <= 0)
        return;
    const int bw = bitmap->getWidth(), bh = bitmap->getHeight();
    // Besides having nothing to draw, a bitmap of size 0 would never advance the loops below.
    if (bw <= 0 || bh <= 0)
        return;
    for (int ty = y; ty < y + h; ty += bh) {
        // The last row and column are cropped, not scaled: a width of 100 with a 40 wide bitmap
        // gives tiles of 40, 40 and 20.
        const int th = std::min(bh, y + h - ty);
        for (int tx = x; tx < x + w; tx += bw) {
            const int tw = std::min(bw, x + w - tx);
            DrawSegment(static_cast<float>(tx), static_cast<float>(ty), 0, 0, static_cast<float>(tw),
                        static_cast<float>(th), bitmap, di);
        }
    }
}

void CQelCanvas::DrawRotateSimple(const CRect& d, const CVector2& pivot, float angle, const CRect& s,
                                  CQelBitmap* bitmap, const DrawInfo& di)
{
    if (!bitmap)
        return;
    const float bw = static_cast<float>(bitmap->getWidth()), bh = static_cast<float>(bitmap->getHeight());
    const float left = s.m_min.x / bw, top = s.m_min.y / bh, right = s.m_max.x / bw, bottom = s.m_max.y / bh;
    CValueRect tex;
    // Source pixels become fractions of the bitmap size. Bit 0 of the index picks left or right,
    // bit 1 top or bottom; bit 2 is not looked at, so entries 4 to 7 repeat 0 to 3.
    for (int i = 0; i < 8; ++i)
        tex.m_value[i] = CVector4((i & 1) ? right : left, (i & 2) ? bottom : top, 0.0f, 0.0f);
    CMatrix m;
    m.Translation(pivot.x, pivot.y, 0.0f);
    m.Rotate(0.0f, 0.0f, angle);
    m.Translation(-pivot.x, -pivot.y, 0.0f);
    const CVector2 origin = apply2(m, CVector2(d.m_min.x, d.m_min.y));
    // Subtracting the transformed origin removes the translation. The axes are full edge vectors
    // of the rotated rectangle, not unit vectors.
    const CVector2 xAxis = apply2(m, CVector2(d.m_max.x, d.m_min.y)) - origin;
    const CVector2 yAxis = apply2(m, CVector2(d.m_min.x, d.m_max.y)) - origin;
    DrawRotate(origin, xAxis, yAxis, tex, bitmap, di);
}

// ---------------------------------------------------------------------------
// Brush strokes

void CQelCanvas::beginStroke(const CVector2& point, float value, const TBrushStamp&, TStrokeState& state)
{
    // Carried is the distance since the last stamp. A value far above normal spacings makes
    // strokeTo place the first stamp right at the start point, once the stroke moves; nothing is
    // drawn here.
    state.carried = 100000.0f;
    state.last = point;
    state.lastValue = value;
}

// Places stamps at even distances across calls, whatever the length of the single moves. With
// spacing 10, 4 carried and a move of 25, stamps fall at 6 and 16, and 9 is carried on, so the
// next one comes 1 into the following move.
void CQelCanvas::strokeTo(const CVector2& point, float value, const TBrushStamp& brush, TStrokeState& state)
{
    const float spacing = brush.spacing;
    const float d = (point - state.last).length();
    if (!(spacing > 0.0f)) {
        // Without a positive spacing the stamps would never advance: one
        // stamp where the stroke arrives.
        if (d > 0.0f)
            stampBrush(point, value, brush);
        state.carried = 0.0f;
    } else {
        float g = state.carried > spacing ? 0.0f : spacing - state.carried;
        // A stamp due exactly at the end is left to the next move: carried then equals the
        // spacing, which gives g = 0 there. It is neither lost nor drawn twice.
        if (d <= g) {
            state.carried += d;
        } else {
            const CVector2 dir = (point - state.last) * (1.0f / d);
            float lastPos = 0.0f;
            do {
                stampBrush(state.last + dir * g, state.lastValue + (g / d) * (value - state.lastValue), brush);
                lastPos = g;
                g += spacing;
            } while (g < d);
            state.carried = d - lastPos;
        }
    }
    state.last = point;
    state.lastValue = value;
}

void CQelCanvas::stampBrush(const CVector2& point, float value, const TBrushStamp& brush)
{
    if (brush.scatterCount <= 0) {
        drawBrushStamp(point, value, brush);
        return;
    }
    // The noise is keyed by the whole-number position and the stamp index, so stamping the same
    // place again scatters in the same way.
    const int nx = static_cast<int>(point.x + brush.drawInfo.move.x);
    const int ny = static_cast<int>(point.y + brush.drawInfo.move.y);
    for (int i = 0; i < brush.scatterCount; ++i) {
        const float q0 = noise3D(CIVector3(nx, ny, 2 * i));
        const float q1 = noise3D(CIVector3(nx, ny, 2 * i + 1));
        const float q2 = noise3D(CIVector3(nx, ny, 2 * i + 2));
        const float q3 = noise3D(CIVector3(nx, ny, 2 * i + 3));
        const float s2 = q2 > 0.5f ? 1.0f : -1.0f;
        const float s3 = q3 > 0.5f ? 1.0f : -1.0f;
        // A noise value of 1 leaves the stamp in place and lower values push it outwards, with q2
        // and q3 choosing the direction. With scatterX 1, width 40, exponent 1 and q0 of 0.25, the
        // shift is 20 * 0.75 = 15.
        const CVector2 at(point.x + brush.scatterX * brush.width / 2.0f * (1.0f - std::pow(q0, brush.scatterExponent)) * s2,
                          point.y + brush.scatterY * brush.height / 2.0f * (1.0f - std::pow(q1, brush.scatterExponent)) * s3);
        drawBrushStamp(at, value, brush);
    }
}

void CQelCanvas::drawBrushStamp(const CVector2& point, float, const TBrushStamp& brush)
{
    // Jitter works on copies, so nothing accumulates in the brush.
    DrawInfo di = brush.drawInfo;
    float w = brush.width, h = brush.height;
    const int ix = static_cast<int>(point.x), iy = static_cast<int>(point.y);
    // Depends on the position alone, so a redraw repeats the same jitter; k keeps the colour and
    // size values apart.
    auto jitterNoise = [&](int k) { return intNoise(ix + iy * 55 + k * 794); };

    const int cj = brush.colorJitter;
    // The number encodes both target and strength: 2 to 4 hue, 5 to 7 saturation, 8 to 10 value,
    // 11 to 13 alpha, each from weak to strong. Other numbers leave the colour alone.
    if (cj >= 2 && cj <= 13) {
        const float r = jitterNoise(45);
        if (cj >= 11) {
            static const float amounts[3] = {0.1f, 0.2f, 0.5f};
            di.alpha = std::clamp(di.alpha + r * amounts[cj - 11], 0.0f, 1.0f);
        } else {
            CVector3 hsv = rgbToHsv(di.color);
            if (cj <= 4) {
                static const float degrees[3] = {36.0f, 72.0f, 180.0f};
                hsv.x += r * degrees[cj - 2];
                // Hue wraps where the other components clamp: hue 350 with jitter 3 and noise 0.5
                // gains 36 and ends at 26. One correction is enough as long as the shift stays
                // under a full turn.
                if (hsv.x < 0.0f)
                    hsv.x += 360.0f;
                else if (hsv.x >= 360.0f)
                    hsv.x -= 360.0f;
            } else {
                static const float amounts[3] = {0.1f, 0.2f, 0.5f};
                if (cj <= 7)
                    hsv.y = std::clamp(hsv.y + r * amounts[cj - 5], 0.0f, 1.0f);
                else
                    hsv.z = std::clamp(hsv.z + r * amounts[cj - 8], 0.0f, 1.0f);
            }
            di.color = hsvToRgb(hsv);
        }
    }
    if (brush.sizeJitter != 0.0f) {
        // One noise value scales both sides, which keeps the proportions of the stamp.
        const float r = jitterNoise(23);
        w *= 1.0f + r * brush.sizeJitter;
        h *= 1.0f + r * brush.sizeJitter;
    }
    const float x = point.x, y = point.y;
    const float x1 = x - w / 2.0f, y1 = y - h / 2.0f, x2 = x + w / 2.0f, y2 = y + h / 2.0f;
    switch (brush.shape) {
    case 1:
        RectangleFill(x1, y1, x2, y2, di);
        break;
    case 2:
        EllipseFill(x1, y1, x2, y2, di);
        break;
    case 3:
        // A sixth of the height to either side makes an ellipse a third as high as the stamp; the
        // next shapes use the same ratio upright and tilted.
        EllipseFill(x1, y - h / 6.0f, x2, y + h / 6.0f, di);
        break;
    case 4:
        EllipseFill(x - w / 6.0f, y1, x + w / 6.0f, y2, di);
        break;
    case 5:
        EllipseFillRotate(x1, y - h / 6.0f, x2, y + h / 6.0f, 45.0f, di);
        break;
    case 6:
        EllipseFillRotate(x1, y - h / 6.0f, x2, y + h / 6.0f, -45.0f, di);
        break;
    case 7: {
        // The triangle is built from the width alone; the brush height has no effect on it.
        CVector2 tri[3] = {CVector2(x, y - w / 2.0f), CVector2(x + w / 2.0f, y + w / 2.0f),
                           CVector2(x - w / 2.0f, y + w / 2.0f)};
        Array<CVector2> list(tri, 3, true);
        PolygonFill(list, 0, di);
        break;
    }
    case 21:
        if (brush.bitmap)
            DrawStretch(CRect(x1, y1, x2, y2), brush.source, brush.bitmap, di);
        break;
    default:
        if (brush.shape >= 8 && brush.shape <= 20) {
            CStdBrushes* brushes = getStdBrushes();
            CQelBitmap* picture = brushes ? brushes->getBrush(brush.shape) : nullptr;
            if (picture)
                DrawStretch(CRect(x1, y1, x2, y2),
                            CRect(0, 0, static_cast<float>(picture->getWidth()), static_cast<float>(picture->getHeight())),
                            picture, di);
        }
        break;
    }
}

// ---------------------------------------------------------------------------
// Outline builders

void makeEllipseOutline(Array<CVector2>& list, float x1, float y1, float x2, float y2, float start, float end, bool pie,
                        const CMatrix& m)
{
    // Angles are in degrees and may come in either order, but they do not wrap: 350 and 10 give
    // the 340 degree arc from 10 to 350.
    const float ey = apply2(m, CVector2(0.0f, y1 - y2)).length();
    const float ex = apply2(m, CVector2(x1 - x2, 0.0f)).length();
    const int e = clampSegments(std::trunc(std::max(ey, ex) / 10.0f * 3.0f), 8, 1000);
    const float lo = std::min(start, end), hi = std::max(start, end);
    const float span = std::min(hi, lo + 360.0f) - lo;
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    const float rx = (x2 - x1) / 2.0f, ry = (y2 - y1) / 2.0f;
    const bool whole = span >= 359.99f;
    // A full ellipse leaves out the repeated end point, while an arc needs both ends. With 8 steps
    // that is 8 points for the whole, 9 for an arc and 10 for a pie, whose centre comes last.
    const int arcPoints = whole ? e : e + 1;
    const int total = arcPoints + (!whole && pie ? 1 : 0);
    list.setSize(total);
    for (int i = 0; i < arcPoints; ++i) {
        const float a = (lo + static_cast<float>(i) / static_cast<float>(e) * span) * kPi / 180.0f;
        list[i] = CVector2(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    if (total > arcPoints)
        list[arcPoints] = CVector2(cx, cy);
}

void makeRoundRectOutline(Array<CVector2>& list, float x1, float y1, float x2, float y2, float rx, float ry,
                          const CMatrix& m)
{
    rx = std::min(rx, std::fabs(x2 - x1) / 2.0f);
    ry = std::min(ry, std::fabs(y2 - y1) / 2.0f);
    // Radii that are tiny, negative or NaN give a plain rectangle with four points.
    if (!(rx >= 0.01f) || !(ry >= 0.01f)) {
        list.setSize(4);
        list[0] = CVector2(x2, y2);
        list[1] = CVector2(x2, y1);
        list[2] = CVector2(x1, y1);
        list[3] = CVector2(x1, y2);
        return;
    }
    const float k = apply2(m, CVector2(0.0f, 2.0f * ry)).length();
    const float n = apply2(m, CVector2(2.0f * rx, 0.0f)).length();
    const float raw = std::trunc(std::max(k, n / 10.0f));
    // The cap comes before the cast to keep the int in range. The count is then rounded down to a
    // multiple of 4 so the quarters come out equal: 25 gives 75, then 72, or 18 steps per corner.
    int q = raw > 1000.0f ? 1000 : static_cast<int>(raw) * 3;
    q -= q % 4;
    q = std::clamp(q, 8, 1000);
    const int perQuarter = q / 4;
    // Each corner stores both its end points, hence the four extra: 72 steps need 76 entries. The
    // straight sides arise between the last point of one corner and the first of the next.
    list.setSize(q + 4);
    const float step = 2.0f * kPi / static_cast<float>(q);
    // The order must follow the angle: each quarter starts 90 degrees after the one before,
    // beginning at the x2, y2 corner with angle 0.
    const CVector2 centres[4] = {CVector2(std::trunc(x2 - rx), std::trunc(y2 - ry)),
                                 CVector2(std::trunc(x1 + rx), std::trunc(y2 - ry)),
                                 CVector2(std::trunc(x1 + rx), std::trunc(y1 + ry)),
                                 CVector2(std::trunc(x2 - rx), std::trunc(y1 + ry))};
    int at = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (int i = 0; i <= perQuarter; ++i) {
            const float a = static_cast<float>(quarter * perQuarter + i) * step;
            list[at++] = CVector2(centres[quarter].x + rx * std::cos(a), centres[quarter].y + ry * std::sin(a));
        }
    }
}

void transformOutline(Array<CVector2>& list, const CMatrix& m)
{
    // Both new coordinates are computed from the old point before the assignment, so working in
    // place is fine.
    for (int i = 0; i < list.size(); ++i)
        list[i] = CVector2(m.m[0] * list[i].x + m.m[1] * list[i].y + m.m[3], m.m[4] * list[i].x + m.m[5] * list[i].y + m.m[7]);
}
