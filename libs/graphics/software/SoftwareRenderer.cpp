/*
 * Turns view-space triangles into horizontal spans for the span drawer. A triangle passes through
 * the clipping pipeline, which trims it at the near plane, projects it, trims it at the viewport
 * when it reaches far outside, and hands the result back as a fan to rasterizeTriangle. There the
 * edges are walked row by row with integer error terms, and each row goes to drawSpan. Viewport,
 * projection and vertex size must be set before a triangle is drawn, because drawing runs to its
 * end inside drawTriangle. The pipeline's polygon buffers are scratch space shared by successive
 * triangles.
 */
#include "software/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "bitmap/QelBitmap.h"

namespace {

// Floor division and the matching non-negative remainder.
inline int64_t floorDiv64(int64_t a, int64_t b)
{
    // Integer division truncates toward zero, so an inexact quotient of operands with opposite
    // signs is one too high: -1 / 16 gives 0, and the decrement makes it -1.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Smallest whole pixel not below a 28.4 value: 16 gives 1, 17 gives 2, -17 gives -1. Widening to
// 64 bits keeps the added 15 from overflowing.
inline int32_t ceil28_4(int32_t v) { return static_cast<int32_t>(floorDiv64(static_cast<int64_t>(v) + 15, 16)); }

// Per-vertex values of the rasteriser: attributes times 1/w, 1/w, X and Y
// in 28.4, the float screen position.
struct RasterVertex {
    float attribute[kMaxShaderAttributes];
    float oneOverW;
    // Row coverage, sorting and winding use the snapped X and Y; gradients and interpolation
    // starts use the float x and y.
    int32_t X, Y;
    float x, y;
};

// Largest screen coordinate whose 28.4 value fits with room for the edge
// arithmetic.
constexpr float kMaxScreenCoordinate = 1.0e7f;

} // namespace

// ---- ClippingPipeline

void ClippingPipeline::addVertex(int slotIndex, int index, const float* vertex)
{
    TriangleSlot& slot = slots[slotIndex];
    std::memcpy(slot.vertex[index], vertex, static_cast<size_t>(bytesPerVertex));
    // The third vertex starts the drawing. The slot is already back on the free stack by then, yet
    // nearStage still reads it, so nothing downstream may pop and fill a slot before nearStage has
    // finished with it.
    if (++slot.received == 3) {
        m_freeSlots[m_freeCount++] = slotIndex;
        nearStage(slot);
    }
}

// Visible points have negative z. With a near distance of 1, a triangle whose z values all exceed
// -1.1 is dropped, one with all z below -0.9 passes whole, and the rest are cut at z = -1. The far
// distance only rejects whole triangles and never cuts one.
void ClippingPipeline::nearStage(TriangleSlot& slot)
{
    const float z0 = slot.vertex[0][2], z1 = slot.vertex[1][2], z2 = slot.vertex[2][2];
    const float n = nearDistance;
    const float front = -(n + 0.1f);
    if (z0 > front && z1 > front && z2 > front)
        return;
    if (z0 < -farDistance && z1 < -farDistance && z2 < -farDistance)
        return;
    const int floats = floatsPerVertex;
    const float safe = -(n - 0.1f);
    Polygon& out = nearOutput;
    if (z0 < safe && z1 < safe && z2 < safe) {
        out.count = 3;
        for (int i = 0; i < 3; ++i)
            std::memcpy(out.vertex[i], slot.vertex[i], sizeof(float) * floats);
        clipAndProject(out);
        return;
    }
    // Walks the three sides, keeping inside vertices and adding a point where a side crosses the
    // plane, so a triangle can become a quadrilateral. Vertex order, and with it the winding, is
    // preserved.
    out.count = 0;
    auto inside = [n](const float* v) { return n + v[2] < 0.0f; };
    for (int i = 0; i < 3; ++i) {
        const float* s = slot.vertex[i];
        const float* p = slot.vertex[(i + 1) % 3];
        if (inside(s))
            std::memcpy(out.vertex[out.count++], s, sizeof(float) * floats);
        if (inside(s) != inside(p)) {
            float* o = out.vertex[out.count++];
            // A side almost parallel to the plane would divide by nearly zero, so its outside
            // vertex is taken as the crossing point.
            if (std::fabs(s[2] - p[2]) < 0.01f) {
                std::memcpy(o, inside(s) ? p : s, sizeof(float) * floats);
            } else {
                // With near distance 1, s at z = -3 and p at z = -0.5, t is 2 / 2.5 = 0.8 and the
                // new z is -1. Plain linear interpolation is right here because nothing has been
                // divided by w yet.
                float t = (-n - s[2]) / (p[2] - s[2]);
                for (int k = 0; k < floats; ++k)
                    o[k] = s[k] + t * (p[k] - s[k]);
            }
        }
    }
    if (out.count >= 3)
        clipAndProject(out);
}

// Projects in place: x and y become screen coordinates with y pointing down, and z is replaced by
// 1/w, which the later steps rely on.
void ClippingPipeline::clipAndProject(Polygon& polygon)
{
    if (polygon.count < 1)
        return;
    const float L = viewportX, R = viewportX + viewportWidth, T = viewportY, B = viewportY + viewportHeight;
    const float* P = projection;
    int andCode = 15, orCode = 0;
    for (int i = 0; i < polygon.count; ++i) {
        float* v = polygon.vertex[i];
        float x = v[0], y = v[1], z = v[2];
        float w = P[12] * x + P[13] * y + P[14] * z + P[15];
        float sx = (P[0] * x + P[1] * y + P[2] * z + P[3]) / w * halfWidth + centreX;
        float sy = -(P[4] * x + P[5] * y + P[6] * z + P[7]) / w * halfHeight + centreY;
        // A vertex that does not project to a finite point drops the polygon
        // before any integer conversion.
        if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(1.0f / w))
            return;
        v[0] = sx;
        v[1] = sy;
        v[2] = 1.0f / w;
        // Two tests with different limits: a polygon wholly beyond one viewport side is dropped,
        // while clipping is needed only for sides exceeded by more than 2048 pixels. With a 640
        // wide viewport at 0, x from -2048 to 2688 passes unclipped.
        int code = (sx < L ? 1 : 0) | (sx > R ? 2 : 0) | (sy < T ? 4 : 0) | (sy > B ? 8 : 0);
        int guard = (sx < L - 2048.0f ? 1 : 0) | (sx > R + 2048.0f ? 2 : 0) | (sy < T - 2048.0f ? 4 : 0) |
                    (sy > B + 2048.0f ? 8 : 0);
        andCode &= code;
        orCode |= guard;
    }
    if (andCode != 0)
        return;
    if (orCode == 0) {
        drawFan(polygon);
        return;
    }

    const int floats = floatsPerVertex;
    // Attributes are not linear across the screen, but attributes times 1/w are. They are scaled
    // before the screen-space cuts and divided back afterwards, since rasterizeTriangle expects
    // plain values and does its own scaling.
    for (int i = 0; i < polygon.count; ++i)
        for (int k = 3; k < floats; ++k)
            polygon.vertex[i][k] *= polygon.vertex[i][2];
    Polygon* in = &polygon;
    int work = 0;
    struct ClipLine {
        int bit;
        int coordinate;
        float edge;
        bool keepAbove;
    };
    const ClipLine lines[4] = {{1, 0, L, true}, {2, 0, R, false}, {4, 1, T, true}, {8, 1, B, false}};
    for (const ClipLine& line : lines) {
        if (!(orCode & line.bit))
            continue;
        // The two work polygons alternate, so a pass never writes into the polygon it is reading.
        Polygon& out = screenWork[work];
        work ^= 1;
        out.count = 0;
        auto inside = [&line](const float* v) {
            return line.keepAbove ? v[line.coordinate] >= line.edge : v[line.coordinate] <= line.edge;
        };
        // One side can add two vertices, so the loop stops while there is still room for both.
        for (int i = 0; i < in->count && out.count < kMaxPolygon - 1; ++i) {
            const float* s = in->vertex[i];
            const float* p = in->vertex[(i + 1) % in->count];
            if (inside(s))
                std::memcpy(out.vertex[out.count++], s, sizeof(float) * floats);
            if (inside(s) != inside(p) && out.count < kMaxPolygon) {
                float* o = out.vertex[out.count++];
                const int c = line.coordinate;
                // With the edge at 0, s at -3000 and p at 1000, t is 0.75 and the new coordinate
                // is 0. The cut lies on the viewport side itself, not on the 2048 pixel margin.
                float t = std::fabs(p[c] - s[c]) < 0.01f ? 0.0f : (line.edge - s[c]) / (p[c] - s[c]);
                for (int k = 0; k < floats; ++k)
                    o[k] = (1.0f - t) * s[k] + t * p[k];
            }
        }
        in = &out;
        if (in->count < 3)
            return;
    }
    for (int i = 0; i < in->count; ++i)
        for (int k = 3; k < floats; ++k)
            in->vertex[i][k] /= in->vertex[i][2];
    drawFan(*in);
}

// Five vertices give the triangles 0-1-2, 0-2-3 and 0-3-4, all with the polygon's winding. This
// covers the polygon exactly only because it is convex, which clipping a triangle preserves.
void ClippingPipeline::drawFan(const Polygon& polygon)
{
    for (int i = 1; i + 1 < polygon.count; ++i)
        m_renderer->rasterizeTriangle(polygon.vertex[0], polygon.vertex[i], polygon.vertex[i + 1]);
}

// ---- SoftwareRenderer

SoftwareRenderer::SoftwareRenderer(CBaseBinDrawer* spanDrawer)
    : m_clipping(new ClippingPipeline(this)), m_spanDrawer(spanDrawer)
{
    // Writes through m_clipping, so the pipeline must already exist.
    setViewport(0.0f, 0.0f, 640.0f, 480.0f);
}

SoftwareRenderer::~SoftwareRenderer() { delete m_clipping; }

void SoftwareRenderer::setViewport(float x, float y, float width, float height)
{
    viewportCentreX = x + width / 2;
    viewportCentreY = y + height / 2;
    viewportHalfWidth = width / 2;
    viewportHalfHeight = height / 2;
    ClippingPipeline& c = *m_clipping;
    c.viewportX = x;
    c.viewportY = y;
    c.viewportWidth = width;
    c.viewportHeight = height;
    c.halfWidth = width / 2;
    c.halfHeight = height / 2;
    c.centreX = x + width / 2;
    c.centreY = y + height / 2;
}

void SoftwareRenderer::setVertexSize(int n)
{
    // The first four floats are the position part, the rest attributes: n = 10 means 6 attributes
    // and 40 bytes. The upper limit keeps the attribute loops within arrays of
    // kMaxShaderAttributes.
    n = std::clamp(n, 4, 4 + kMaxShaderAttributes);
    m_attributeCount = n - 4;
    m_clipping->attributeCount = n - 4;
    m_clipping->floatsPerVertex = n;
    m_clipping->bytesPerVertex = 4 * n;
}

void SoftwareRenderer::setProjectionMatrix(const float m[16])
{
    std::memcpy(projectionMatrix, m, sizeof projectionMatrix);
    // The pipeline projects with its own copy, so both must change together.
    std::memcpy(m_clipping->projection, m, sizeof projectionMatrix);
}

void SoftwareRenderer::setModelViewMatrix(const float m[16])
{
    std::memcpy(modelViewMatrix, m, sizeof modelViewMatrix);
}

void SoftwareRenderer::setTarget(ReferenceQelOB* target)
{
    if (target != m_target.get())
        m_target = target;
}

bool SoftwareRenderer::cancelled() const
{
    // A null target, or one of another type, makes the cast yield null and counts as not
    // cancelled.
    auto* holder = dynamic_cast<CBitmapCancel*>(m_target.get());
    return holder && holder->isStopRequested();
}

// Vertices must already be in view space, as nearStage compares their z directly with the near
// distance. Each pointer must supply bytesPerVertex bytes.
void SoftwareRenderer::drawTriangle(const float* v0, const float* v1, const float* v2)
{
    const int slot = m_clipping->popSlot();
    ClippingPipeline::TriangleSlot& s = m_clipping->slots[slot];
    s.floatsPerVertex = m_clipping->floatsPerVertex;
    // Slots are reused; without the reset the count would pass 3 and the triangle would never
    // start.
    s.received = 0;
    m_clipping->addVertex(slot, 0, v0);
    m_clipping->addVertex(slot, 1, v1);
    m_clipping->addVertex(slot, 2, v2);
}

void SoftwareRenderer::rasterizeTriangle(const float* v0, const float* v1, const float* v2)
{
    if (!m_spanDrawer)
        return;
    const int count = m_attributeCount;
    const float* in[3] = {v0, v1, v2};
    RasterVertex rv[3];
    for (int i = 0; i < 3; ++i) {
        const float* v = in[i];
        // The negated comparisons also reject NaN. The limit keeps 16 times the coordinate, at
        // most 1.6e8, within 32 bits for the conversion below.
        if (!(std::fabs(v[0]) < kMaxScreenCoordinate) || !(std::fabs(v[1]) < kMaxScreenCoordinate) ||
            !std::isfinite(v[2]))
            return;
        rv[i].oneOverW = v[2];
        for (int k = 0; k < count; ++k)
            rv[i].attribute[k] = v[4 + k] * v[2];
        rv[i].X = static_cast<int32_t>(16.0f * v[0]);
        rv[i].Y = static_cast<int32_t>(16.0f * v[1]);
        rv[i].x = v[0];
        rv[i].y = v[1];
    }

    TriangleGradients g;
    const float dx1 = rv[1].x - rv[0].x, dy1 = rv[1].y - rv[0].y;
    const float dx2 = rv[2].x - rv[0].x, dy2 = rv[2].y - rv[0].y;
    const float determinant = dx1 * dy2 - dy1 * dx2;
    if (determinant == 0.0f || !std::isfinite(determinant))
        return;
    const float c = 1.0f / determinant;
    // Solves the plane through the three vertex values for its change per pixel. For (0,0),
    // (10,0), (0,10) with values 0, 5, 0 the determinant is 100, ddx is 0.5 and ddy is 0.
    auto gradient = [&](float a0, float a1, float a2, float& ddx, float& ddy) {
        ddx = c * (dy2 * (a1 - a0) - dy1 * (a2 - a0));
        ddy = -c * (dx2 * (a1 - a0) - dx1 * (a2 - a0));
    };
    gradient(rv[0].oneOverW, rv[1].oneOverW, rv[2].oneOverW, g.oneOverWdX, g.oneOverWdY);
    for (int k = 0; k < count; ++k)
        gradient(rv[0].attribute[k], rv[1].attribute[k], rv[2].attribute[k], g.attributeDx[k], g.attributeDy[k]);
    g.clipTop = m_spanDrawer->clipTop;
    g.clipBottom = m_spanDrawer->clipBottom;

    // Sort by Y, remembering the original order for the winding.
    int order[3] = {0, 1, 2};
    // Vertices with equal Y may come out in either order: swapping them flips both forward and
    // middleLeft, so the winding test below gives the same answer.
    std::sort(order, order + 3, [&](int a, int b) { return rv[a].Y < rv[b].Y; });
    const RasterVertex& top = rv[order[0]];
    const RasterVertex& middle = rv[order[1]];
    const RasterVertex& bottom = rv[order[2]];
    const int64_t cross = static_cast<int64_t>(bottom.Y - top.Y) * (middle.X - top.X) -
                          static_cast<int64_t>(middle.Y - top.Y) * (bottom.X - top.X);
    // (top, middle, bottom) a rotation of (0, 1, 2): counter-clockwise when
    // the middle vertex lies left of the long edge.
    const bool forward = (order[1] - order[0] + 3) % 3 == 1;
    const bool middleLeft = cross < 0;
    // Drops clockwise triangles. (10,0), (0,10), (20,20) is already sorted, so forward is true;
    // the middle vertex lies left, so it is drawn.
    if (forward != middleLeft)
        return;

    auto setupEdge = [&](TriangleEdge& e, const RasterVertex& a, const RasterVertex& b) {
        int32_t yStart = std::max(ceil28_4(a.Y), g.clipTop);
        int32_t yEnd = std::min(ceil28_4(b.Y), g.clipBottom);
        // Rows run from yStart up to but excluding yEnd, so edges meeting at a vertex never share
        // a row: Y from 24 to 80 covers rows 2, 3 and 4. At height 0 the other fields stay unset,
        // so the edge must not be walked.
        e.height = yEnd - yStart;
        if (e.height <= 0) {
            e.height = 0;
            return;
        }
        const int64_t dX = static_cast<int64_t>(b.X) - a.X;
        const int64_t dY = static_cast<int64_t>(b.Y) - a.Y;
        const int64_t D = 16 * dY;
        const int64_t cx = ceil28_4(a.X);
        // The first column whose centre is not left of the edge: the ceiling
        // of the edge's x on the scan line, (16 yStart - Ya) dX / dY + Xa
        // over 16, reckoned from column cx.
        const int64_t N = (16 * static_cast<int64_t>(yStart) - a.Y) * dX + (a.X - 16 * cx + 16) * dY - 1;
        // For an edge from X 24, Y 0 to X 56, Y 64, D is 1024, cx is 2 and N is 511, so x starts
        // at 2, the ceiling of 1.5. The error always stays from 0 to D - 1.
        const int64_t q = floorDiv64(N, D);
        e.x = static_cast<int32_t>(cx + q);
        e.error = N - D * q;
        // Rounding down keeps errorStep non-negative for edges leaning left too, so stepEdge needs
        // at most one extra column per row. A dX of -32 over a dY of 64 gives xStep -1 and
        // errorStep 512.
        e.xStep = static_cast<int32_t>(floorDiv64(16 * dX, D));
        e.errorStep = 16 * dX - D * e.xStep;
        e.denominator = D;
        e.y = yStart;
        e.startY = yStart;
        e.startX = e.x;
        // Points at a local of rasterizeTriangle, so the edge is valid only during this call.
        e.gradients = &g;
        e.attributeCount = count;
        // From the vertex's own position, where its attributes hold (the
        // snapped one is up to 1/16 pixel off, which steep gradients show).
        const float px = static_cast<float>(e.x) - a.x;
        const float py = static_cast<float>(yStart) - a.y;
        e.oneOverW = a.oneOverW + px * g.oneOverWdX + py * g.oneOverWdY;
        e.oneOverWStep = g.oneOverWdY + e.xStep * g.oneOverWdX;
        for (int k = 0; k < count; ++k) {
            e.attribute[k] = a.attribute[k] + px * g.attributeDx[k] + py * g.attributeDy[k];
            e.attributeStep[k] = g.attributeDy[k] + e.xStep * g.attributeDx[k];
        }
    };
    auto stepEdge = [&](TriangleEdge& e) {
        e.x += e.xStep;
        e.y += 1;
        e.oneOverW += e.oneOverWStep;
        for (int k = 0; k < count; ++k)
            e.attribute[k] += e.attributeStep[k];
        e.error += e.errorStep;
        // The extra column must also move 1/w and the attributes by one x gradient, or they would
        // no longer belong to column x. In the example above, x goes 2, 2, 3 as the error goes
        // 511, 1023, 511.
        if (e.error >= e.denominator) {
            e.error -= e.denominator;
            e.x += 1;
            e.oneOverW += g.oneOverWdX;
            for (int k = 0; k < count; ++k)
                e.attribute[k] += g.attributeDx[k];
        }
    };

    TriangleEdge longEdge, shortEdge;
    setupEdge(longEdge, top, bottom);
    setupEdge(shortEdge, top, middle);
    // Draws the lines of one half; false when the target cancelled.
    auto drawHalf = [&](TriangleEdge& sideEdge) {
        TriangleEdge& left = middleLeft ? sideEdge : longEdge;
        TriangleEdge& right = middleLeft ? longEdge : sideEdge;
        int lines = sideEdge.height;
        while (lines > 0) {
            if (left.x <= right.x)
                m_spanDrawer->drawSpan(g, left, right, count, count);
            stepEdge(left);
            stepEdge(right);
            --lines;
            // Polls every fourth line and also after the last one, so a stop during the upper half
            // prevents the lower half from starting.
            if (lines % 4 == 0 && cancelled())
                return false;
        }
        return true;
    };
    if (shortEdge.height > 0 && longEdge.height > 0 && !drawHalf(shortEdge))
        return;
    // Only the short side is set up anew. The long edge has been stepped once per row of the upper
    // half and already stands on the row where this one starts.
    setupEdge(shortEdge, middle, bottom);
    if (shortEdge.height > 0 && longEdge.height > 0)
        drawHalf(shortEdge);
}
