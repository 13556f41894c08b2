// The polygon fill of the software canvas: an even-odd scanline fill over a
// per-row edge table kept in the canvas. A bucket of the table counts only
// when its mark equals the fill's serial, so the table is never cleared.
// Pixel (x, y) is tested at (x + 0.45, y + 0.45): the vertices are moved by
// -0.45 before the rows and columns are rounded up.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "canvas/PenBrush.h"
#include "software/BinCanvas.h"
#include "software/DrawSupport.h"
#include "software/Smudge.h"
#include "software/SpanAccess.h"

using binspan::kSpanRun;

namespace {

// The smudge box of the fill: the polygon's bounding box and 4 pixels more.
struct SSmudgeBox {
    // Half-open in surface pixels: cell (x - x0, y - y0) of the smudge buffer belongs to pixel (x,
    // y). x0 and y0 may be negative near the top left corner.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

// What stays the same for every run of one fill. The pointers are borrowed for the length of the
// PolygonFill call, and smudge stays null unless alphamode is 2.
struct SFillFrame {
    const DrawInfo* info = nullptr;
    const CBitmapLock* surface = nullptr;
    CVector4 colour;
    bool fast = true;
    bindraw::SAlphaModeFrame alphaFrame;
    CVerwischenHelper* smudge = nullptr;
    SSmudgeBox box;
};

// Sorts the active list by x with adjacent swaps (equal values keep their
// order).
CBinCanvas::Edge* sortActive(CBinCanvas::Edge* head)
{
    // Takes the edges one by one off the old list and inserts each into a new sorted one, so every
    // next pointer is rewritten and the caller must go on with the returned head.
    CBinCanvas::Edge* sorted = nullptr;
    while (head) {
        CBinCanvas::Edge* e = head;
        head = head->next;
        CBinCanvas::Edge** place = &sorted;
        // Passing over equal x values puts a later edge behind an earlier one, which keeps the
        // sort stable.
        while (*place && (*place)->x <= e->x)
            place = &(*place)->next;
        e->next = *place;
        *place = e;
    }
    return sorted;
}

// Paints pixels xs to xe - 1 of row y in pieces of at most kSpanRun. The caller has clipped the
// run to the surface.
void fillRun(int y, int xs, int xe, SFillFrame& f)
{
    const DrawInfo& info = *f.info;
    const CBitmapLock& out = *f.surface;
    CVector4 s[kSpanRun], d[kSpanRun];
    // With no effect, blending or alpha mode each pixel gets the same value, so the span is filled
    // once and written for every piece.
    if (f.fast) {
        for (int i = 0; i < kSpanRun; ++i)
            s[i] = f.colour;
        for (int x = xs; x < xe; x += kSpanRun)
            writePixelSpan(out, s, y, x, std::min(kSpanRun, xe - x), 0);
        return;
    }
    for (int x = xs; x < xe; x += kSpanRun) {
        const int c = std::min(kSpanRun, xe - x);
        // The colour is loaded afresh for each piece because the steps below change s in place.
        for (int i = 0; i < c; ++i)
            s[i] = f.colour;
        bindraw::applyEffectColourOptions(s, c, info);
        if (info.alphamode == 2) {
            for (int i = 0; i < c; ++i) {
                const int cx = x + i - f.box.x0, cy = y - f.box.y0;
                // A pixel without a smudge cell gets alpha 0 instead of an index outside the
                // buffer.
                if (!f.smudge || cx < 0 || cy < 0 || cx >= f.smudge->width() || cy >= f.smudge->height()) {
                    s[i].w = 0.0f;
                    continue;
                }
                const CVector4& cell = f.smudge->cell(cx, cy);
                s[i] = CVector4(cell.x, cell.y, cell.z, s[i].w * cell.w);
            }
        } else {
            bindraw::applyAlphaMode(s, c, x, y, f.alphaFrame);
        }
        const int mode = info.blendingmode;
        if (bindraw::isSpanBlendMode(mode)) {
            for (int i = 0; i < c; ++i)
                d[i] = CVector4();
            readPixelSpan(out, d, y, x, c);
            bindraw::blendSpanColour(s, d, c, mode);
            // The written alpha is the sum of both alphas, capped at 1: 0.7 and 0.5 give 1, not
            // 1.2.
            for (int i = 0; i < c; ++i)
                s[i].w = std::min(1.0f, s[i].w + d[i].w);
        }
        writePixelSpan(out, s, y, x, c, info.alphatest);
    }
}

// The smudge pre-pass: copies the canvas under the box into the buffer (first
// use) or mixes it into the carried paint. Pixels outside the surface are
// never read; their cells keep what they hold.
void smudgePrePass(const CBitmapLock& surface, CVerwischenHelper& smudge, const SSmudgeBox& box, float pickup)
{
    // Clips the box to the surface. A box wholly outside leaves the buffer as it is.
    const int left = std::max(box.x0, 0), right = std::min(box.x1, surface.width);
    const int top = std::max(box.y0, 0), bottom = std::min(box.y1, surface.height);
    if (left >= right || top >= bottom)
        return;
    std::vector<CVector4> row(static_cast<size_t>(right - left));
    // PolygonFill raises useCount on a state that already exists, so zero means one attached
    // during this very fill.
    const bool first = smudge.useCount == 0;
    for (int y = top; y < bottom; ++y) {
        readPixelSpan(surface, row.data(), y, left, right - left);
        for (int x = left; x < right; ++x) {
            CVector4& cell = smudge.cell(x - box.x0, y - box.y0);
            const CVector4& d = row[static_cast<size_t>(x - left)];
            if (first) {
                cell = d;
            } else {
                // Moves the cell towards the canvas by the share pickup: with 0.25, a cell of 0.8
                // over a canvas value of 0.4 becomes 0.7.
                cell.x += pickup * (d.x - cell.x);
                cell.y += pickup * (d.y - cell.y);
                cell.z += pickup * (d.z - cell.z);
                cell.w += pickup * (d.w - cell.w);
            }
        }
    }
}

inline int runEdge(double x)
{
    // Far-off x values only need to stay outside the surface.
    return bindraw::pixelEdge(std::clamp(x, -1.0e7, 1.0e7));
}

} // namespace

// Prepares the edge from p to q for the scan: the rows firstRow to endRow - 1 it crosses, its x on
// the first visible row and the change of x per row. If valid stays false, the rows, slope and x
// are not set and must not be read.
void CBinCanvas::Edge::setup(const CVector2& p, const CVector2& q, const CVector2& offset)
{
    ax = p.x + offset.x;
    ay = p.y + offset.y;
    bx = q.x + offset.x;
    by = q.y + offset.y;
    next = nullptr;
    valid = false;
    // A horizontal edge crosses no row centre, and its slope would divide by nearly zero.
    if (std::fabs(by - ay) < 0.00001f)
        return;
    const bool aTop = ay < by;
    const double topX = aTop ? ax : bx, topY = aTop ? ay : by;
    // From y 2 to 6 with an offset of -0.45 the ends are 1.55 and 5.55, so the edge covers rows 2
    // to 5. The half-open range keeps two edges meeting at a vertex from both counting on one row.
    firstRow = bindraw::pixelEdge(aTop ? ay : by);
    endRow = bindraw::pixelEdge(aTop ? by : ay);
    if (firstRow == endRow)
        return;
    valid = true;
    slope = (double(bx) - ax) / (double(by) - ay);
    // An edge starting above the surface begins at row 0 with x already moved along the slope, so
    // the scan needs no steps for hidden rows.
    x = topX + (std::max(firstRow, 0) - topY) * slope;
}

void CBinCanvas::PolygonFill(const Array<CVector2>& points, int flags, const DrawInfo& info)
{
    if (m_surfaceWidth == 0 || m_surfaceHeight == 0)
        return;
    const int count = points.size();
    // One unusable coordinate rejects the whole polygon before anything is locked or counted.
    for (int i = 0; i < count; ++i)
        if (!bindraw::coordinateOk(points[i].x) || !bindraw::coordinateOk(points[i].y))
            return;
    SFillFrame frame;
    frame.info = &info;
    frame.fast = info.alphamode == 0 && !info.mulwithcolor && !info.mulalphawithalpha && !info.mulcolorwithalpha &&
                 info.blendingmode == 0;
    bindraw::SurfaceTarget surface(this);
    if (!surface.usable())
        return;
    const CBitmapLock& out = surface.lock();
    frame.surface = &out;
    const CIVector2 position = getPosition();
    const CVector2 offset(static_cast<float>(position.x) - 0.45f, static_cast<float>(position.y) - 0.45f);
    CVerwischenHelper* smudge = CVerwischenHelper::of(info);
    if (smudge)
        ++smudge->useCount;
    CQelPen* pen = Pen();
    CQelBrush* brush = Brush();
    const CVector3 colour = (flags & 1) ? (pen ? pen->getColor() : CVector3(0, 0, 0))
                                        : (brush ? brush->getColor() : CVector3(0, 0, 0));
    frame.colour = CVector4(colour.x, colour.y, colour.z, 1.0f);
    if (count == 0)
        return;

    // After the reset the next serial is 1, which no mark of -1 can match.
    if (m_polygonSerial == INT_MAX) { // start the marks afresh rather than overflow
        std::fill(m_rowMarks.begin(), m_rowMarks.end(), -1);
        m_polygonSerial = 0;
    }
    const int serial = ++m_polygonSerial;
    std::vector<Edge> allocated;
    Edge* edges = m_edgePool;
    // The vector is sized once and not resized later, because the buckets and next links point
    // into it. After the return a bucket may hold a stale pointer, so it may be read only while
    // its mark equals the current serial.
    if (count >= kEdgePoolSize) {
        allocated.resize(static_cast<size_t>(count) + 1);
        edges = allocated.data();
    }
    const int height = std::min(m_surfaceHeight, static_cast<int>(m_rowMarks.size()));
    float minX = 1e6f, maxX = -1e6f, minY = 1e6f, maxY = -1e6f;
    int minRow = height, maxRow = 0;
    for (int i = 0; i < count; ++i) {
        const float px = points[i].x + offset.x, py = points[i].y + offset.y;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
        Edge& e = edges[i];
        // The modulo closes the polygon: the last point is joined to the first.
        e.setup(points[i], points[(i + 1) % count], offset);
        if (!e.valid)
            continue;
        minRow = std::min(minRow, e.firstRow);
        maxRow = std::max(maxRow, e.endRow);
        if (e.firstRow >= height)
            continue;
        // Edges that begin above the surface all go into bucket 0; those that also end there are
        // skipped by the next test.
        const int s = std::max(e.firstRow, 0);
        if (s >= e.endRow)
            continue;
        if (m_rowMarks[static_cast<size_t>(s)] != serial) {
            m_rowMarks[static_cast<size_t>(s)] = serial;
            m_rowFirstEdge[static_cast<size_t>(s)] = &e;
        } else {
            m_rowLastEdge[static_cast<size_t>(s)]->next = &e;
        }
        m_rowLastEdge[static_cast<size_t>(s)] = &e;
    }
    const int rowStart = std::max(minRow, 0), rowEnd = std::min(maxRow, height);
    // The scan starts from this bucket, so it must have been filled by this fill.
    if (rowStart >= rowEnd || m_rowMarks[static_cast<size_t>(rowStart)] != serial)
        return;

    if (!frame.fast) {
        frame.alphaFrame = bindraw::alphaModeFrame(info, out);
        frame.alphaFrame.polygon = true;
        frame.alphaFrame.anchorX = minX;
        frame.alphaFrame.anchorY = minY;
    }
    if (info.alphamode == 2) {
        SSmudgeBox& box = frame.box;
        // The cast and the margin turn 10.55 to 20.55 into the box 6 to 24, which is 18 cells
        // wide.
        box.x0 = static_cast<int>(minX) - 4;
        box.y0 = static_cast<int>(minY) - 4;
        box.x1 = static_cast<int>(maxX) + 4;
        box.y1 = static_cast<int>(maxY) + 4;
        if (!smudge) {
            if (info.object) // the record carries something else: no smudge state to use
                return;
            smudge = CVerwischenHelper::attach(info, box.width(), box.height());
            if (!smudge)
                return;
        } else if (!smudge->growTo(box.width(), box.height())) {
            return;
        }
        smudgePrePass(out, *smudge, box, info.pickup);
        frame.smudge = smudge;
    }

    Edge* active = m_rowFirstEdge[static_cast<size_t>(rowStart)];
    for (int y = rowStart; y < rowEnd; ++y) {
        if ((y & 7) == 0 && cancelled())
            break;
        active = sortActive(active);
        if (!active)
            break;
        // Even-odd rule: the runs lie between edges 1 and 2, 3 and 4, and so on. Crossings at 3.2
        // and 7.8 paint pixels 4 to 7.
        for (Edge* e = active; e && e->next; e = e->next->next) {
            const int xs = std::max(0, runEdge(e->x));
            const int xe = std::min(m_surfaceWidth, runEdge(e->next->x));
            if (xs < xe)
                fillRun(y, xs, xe, frame);
        }
        // Step every edge, drop the ones that end here, then take in the
        // edges that start on the next row.
        Edge** link = &active;
        while (*link) {
            Edge* e = *link;
            e->step();
            if (e->endRow == y + 1)
                *link = e->next;
            else
                link = &e->next;
        }
        // The loop above left link at the tail, so the new edges are appended there. They join
        // after the stepping because setup already gave them the x of their first row.
        if (y + 1 < rowEnd && m_rowMarks[static_cast<size_t>(y + 1)] == serial)
            *link = m_rowFirstEdge[static_cast<size_t>(y + 1)];
    }
}
