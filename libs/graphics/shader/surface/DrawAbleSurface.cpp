/*
 * Keeps track of what is out of date on a surface the scene is drawn into.
 * SDrawAbleViewInfo::update builds the matrices; invalidateRegion projects a changed box with
 * them, so update must have run for the current view fields. markPlace and addDirtyPart collect
 * the resulting places in normalised device coordinates, -1 to 1, and getTexelRect and
 * getTexelParts turn them into pixels for the redraw. The surfaces share one clock, which
 * markPlace uses to stamp when a surface became dirty.
 */
#include "shader/surface/DrawAbleSurface.h"

#include <algorithm>
#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "core/Log.h"
#include "io/ValueText.h"
#include "math/Rotation.h"
#include "text/QelString.h"

namespace {

double g_surfaceClock = 0.0;

// x / w with w kept away from zero.
float safeW(float w) { return (w > -0.0001f && w < 0.0001f) ? 0.0001f : w; }

// Avoids a cast of a value out of range, which would be undefined: infinities give the int32
// limits, and NaN gives 0 as it is neither above nor below 0. Finite values are held within
// 2147483520, the largest float below 2^31.
int32_t truncToInt(double v)
{
    if (!std::isfinite(v))
        return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    v = std::clamp(v, -2147483520.0, 2147483520.0);
    return static_cast<int32_t>(v);
}

} // namespace

// --- SDrawAbleViewInfo

void SDrawAbleViewInfo::update()
{
    m_valid = 1;
    if (m_orthogonal)
        m_projection.SetOrtho(m_orthogonalrect.m_min.x, m_orthogonalrect.m_max.x, m_orthogonalrect.m_min.y,
                              m_orthogonalrect.m_max.y, m_near, m_far);
    else
        m_projection.SetPerspective(m_openangle, m_aspect, m_near, m_far);
    m_projection.Scal(1.0f, 1.0f, -1.0f);

    m_modelview.LoadIdentity();
    m_modelview.RotateInv(m_rotation);
    m_modelview.Translation(-m_position.x, -m_position.y, -m_position.z);

    // Maps clip coordinates from -w..w to 0..w, so that a lookup lands in 0..1 after the division:
    // x = -w gives 0, x = 0 gives 0.5 and x = w gives 1. Depth is shifted the same way.
    CMatrix bias;
    bias.setRow(0, CVector4(0.5f, 0.0f, 0.0f, 0.5f));
    bias.setRow(1, CVector4(0.0f, 0.5f, 0.0f, 0.5f));
    bias.setRow(2, CVector4(0.0f, 0.0f, 0.5f, 0.5f));
    bias.setRow(3, CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    m_texturematrix = CMatrix(CMatrix(bias, m_projection), m_modelview);
}

// Leaves the matrices as they were; they follow the new rotation after the next update().
void SDrawAbleViewInfo::setDirection(const CVector3& d)
{
    m_direction = d;
    m_rotation = directionToEulerAngles(d);
}

float SDrawAbleViewInfo::getDepthBias() const { return 32.0f * m_basebias / (m_far - m_near); }

// At an opening of 90 degrees the view is 2 x m_far wide at distance m_far, and this is one
// texel's share of it; m_openangle is not read. With the default m_far of 10 and a width of 1000
// it gives 0.02.
float SDrawAbleViewInfo::getFarTexelSize(float width) const { return 2.0f * m_far / width; }

void SDrawAbleViewInfo::print(const CQelString& name) const
{
    qelLogLine(CQelString(u"SDrawAbleViewInfo::print(") + name + u")");
    qelLogLine(CQelString(u"   m_mode = ") + intToString(m_mode));
    qelLogLine(CQelString(u"   m_position = ") + vector3ToString(m_position));
    qelLogLine(CQelString(u"   m_rotation = ") + vector3ToString(m_rotation));
    qelLogLine(CQelString(u"   m_spottarget = ") + vector3ToString(m_spottarget));
    qelLogLine(CQelString(u"   m_direction = ") + vector3ToString(m_direction));
    qelLogLine(CQelString(u"   m_openangle = ") + floatToString(m_openangle));
    qelLogLine(CQelString(u"   m_aspect = ") + floatToString(m_aspect));
    qelLogLine(CQelString(u"   m_near = ") + floatToString(m_near));
    qelLogLine(CQelString(u"   m_far = ") + floatToString(m_far));
    qelLogLine(CQelString(u"   m_maxmove = ") + floatToString(m_maxmove));
    qelLogLine(CQelString(u"   m_basebias = ") + floatToString(m_basebias));
    qelLogLine(CQelString(u"   m_userpixelsize = ") + floatToString(m_userpixelsize));
    qelLogLine(CQelString(u"   m_orthogonal = ") + intToString(m_orthogonal ? 1 : 0));
    qelLogLine(CQelString(u"   m_orthogonalrect = ") + rectToString(m_orthogonalrect));
    qelLogLine(CQelString(u"   m_modelview = ") + matrixToString(m_modelview));
    qelLogLine(CQelString(u"   m_projection = ") + matrixToString(m_projection));
}

// --- CBaseDrawAbleSurface

CBaseDrawAbleSurface::CBaseDrawAbleSurface() = default;

CBaseDrawAbleSurface::CBaseDrawAbleSurface(CQelCanvas* canvas_, int32_t width_, int32_t height_,
                                           ReferenceQelOB* light)
    : width(width_), height(height_), canvas(canvas_), m_light(light)
{
}

CBaseDrawAbleSurface::~CBaseDrawAbleSurface() = default;

void CBaseDrawAbleSurface::setSurfaceClock(double seconds) { g_surfaceClock = seconds; }
double CBaseDrawAbleSurface::getSurfaceClock() { return g_surfaceClock; }

namespace {

// A rectangle in normalised device coordinates in pixels of a width x height
// map, one texel wider on each side, clipped to the map.
STexelRect texelRectOf(const float rect[4], int32_t width, int32_t height)
{
    const double w = width, h = height;
    STexelRect r;
    // From -1..1 to 0..width, then one texel outward. On a map 1024 wide, 0 to 0.5 becomes 512 - 1
    // = 511 to 768 + 1 = 769; the full -1 to 1 becomes -1 to 1025, which the clipping below brings
    // back to 0 to 1024.
    r.x0 = truncToInt(w * (rect[0] + 1.0) / 2.0 - 1.0);
    r.y0 = truncToInt(h * (rect[1] + 1.0) / 2.0 - 1.0);
    r.x1 = truncToInt(w * (rect[2] + 1.0) / 2.0 + 1.0);
    r.y1 = truncToInt(h * (rect[3] + 1.0) / 2.0 + 1.0);
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, width);
    r.y1 = std::min(r.y1, height);
    return r;
}

// Rectangles that merely touch count as overlapping, so neighbours with a shared edge are merged
// too.
bool overlaps(const float a[4], const float b[4])
{
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

void joinInto(float into[4], const float rect[4])
{
    into[0] = std::min(into[0], rect[0]);
    into[1] = std::min(into[1], rect[1]);
    into[2] = std::max(into[2], rect[2]);
    into[3] = std::max(into[3], rect[3]);
}

double areaOf(const float r[4]) { return double(r[2] - r[0]) * double(r[3] - r[1]); }

} // namespace

STexelRect CBaseDrawAbleSurface::getTexelRect() { return texelRectOf(dirtyRect, width, height); }

std::vector<STexelRect> CBaseDrawAbleSurface::getTexelParts()
{
    float joined[4] = {1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f};
    for (int i = 0; i < dirtyPartCount; ++i)
        joinInto(joined, dirtyParts[i]);
    // The exact comparison works because markPlace builds dirtyRect and the parts by min and max
    // from the same floats, without rounding. A rectangle written to dirtyRect directly does not
    // match, and the whole is then given as one part.
    if (dirtyPartCount <= 0 || !std::equal(joined, joined + 4, dirtyRect))
        return {getTexelRect()};
    std::vector<STexelRect> parts;
    parts.reserve(size_t(dirtyPartCount));
    for (int i = 0; i < dirtyPartCount; ++i)
        parts.push_back(texelRectOf(dirtyParts[i], width, height));
    return parts;
}

// Adds a marked place to the parts: it swallows the parts it overlaps (and
// so on while the grown part overlaps more); with no room left, it joins the
// part whose area grows least.
void CBaseDrawAbleSurface::addDirtyPart(const float rect[4])
{
    float part[4] = {rect[0], rect[1], rect[2], rect[3]};
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < dirtyPartCount; ++i)
            if (overlaps(part, dirtyParts[i])) {
                joinInto(part, dirtyParts[i]);
                // The last part fills the gap, so the parts keep no order. The scan then starts
                // over, since the grown part may reach places it has already passed.
                std::copy(dirtyParts[dirtyPartCount - 1], dirtyParts[dirtyPartCount - 1] + 4, dirtyParts[i]);
                --dirtyPartCount;
                merged = true;
                break;
            }
    }
    if (dirtyPartCount < kMaxDirtyParts) {
        std::copy(part, part + 4, dirtyParts[dirtyPartCount++]);
        return;
    }
    int best = 0;
    double bestGrowth = 0.0;
    for (int i = 0; i < dirtyPartCount; ++i) {
        float grown[4] = {dirtyParts[i][0], dirtyParts[i][1], dirtyParts[i][2], dirtyParts[i][3]};
        joinInto(grown, part);
        const double growth = areaOf(grown) - areaOf(dirtyParts[i]);
        if (i == 0 || growth < bestGrowth) {
            best = i;
            bestGrowth = growth;
        }
    }
    joinInto(dirtyParts[best], part);
    // The grown part may now overlap others: they join it.
    float grown[4] = {dirtyParts[best][0], dirtyParts[best][1], dirtyParts[best][2], dirtyParts[best][3]};
    // Takes the grown part out of the list before adding it again. That frees a slot, so the
    // nested call finds room and goes no deeper.
    std::copy(dirtyParts[dirtyPartCount - 1], dirtyParts[dirtyPartCount - 1] + 4, dirtyParts[best]);
    --dirtyPartCount;
    addDirtyPart(grown);
}

// Looks at time alone, not at dirty. With dirtySince 10 and an interval of 0.5 it turns true after
// 10.5, not at it.
bool CBaseDrawAbleSurface::needsUpdate()
{
    if (updateInterval == 0.0)
        return true;
    return g_surfaceClock > dirtySince + updateInterval;
}

float CBaseDrawAbleSurface::getTexelWorldSize()
{
    return (viewInfo.m_orthogonalrect.m_max.x - viewInfo.m_orthogonalrect.m_min.x) / static_cast<float>(width);
}

// A surface 50 units away that was marked 2 seconds ago gives min(50, 8) = 8; the value grows with
// waiting until the distance caps it.
double CBaseDrawAbleSurface::getUpdatePriority(const CVector3& cameraPosition, double cameraTime)
{
    const double distance = viewInfo.m_position.distanceTo(cameraPosition);
    return std::min(distance, 4.0 * std::fabs(cameraTime - dirtySince));
}

void CBaseDrawAbleSurface::invalidateRegion(const CBox& box, const CMatrix* transform, int32_t flag)
{
    if (!isEnabled())
        return;
    if (!viewInfo.m_valid) {
        dirty = 1;
        dirtyPartCount = 0; // no places of this view: the one rectangle
        return;
    }
    CVector3 corners[8];
    CBox::getCorners(box, corners);
    float rect[4] = {1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f};
    float nearest = 3.4028235e38f;
    const CMatrix& mv = viewInfo.m_modelview;
    const CMatrix& p = viewInfo.m_projection;
    for (CVector3 corner : corners) {
        if (transform)
            corner = transform->TransformP(corner);
        nearest = std::min(nearest, corner.distanceTo(viewInfo.m_position));
        CVector3 eye = mv.TransformP(corner);
        // Corners at or behind the eye are pulled to just in front of it. In a perspective view a
        // negative w would mirror them to the opposite side of the map, and the rectangle would
        // miss part of the box.
        if (eye.z < 0.01f)
            eye.z = 0.01f;
        const float w = safeW(p.m[12] * eye.x + p.m[13] * eye.y + p.m[14] * eye.z + p.m[15]);
        const float x = (p.m[0] * eye.x + p.m[1] * eye.y + p.m[2] * eye.z + p.m[3]) / w;
        const float y = (p.m[4] * eye.x + p.m[5] * eye.y + p.m[6] * eye.z + p.m[7]) / w;
        rect[0] = std::min(rect[0], x);
        rect[1] = std::min(rect[1], y);
        rect[2] = std::max(rect[2], x);
        rect[3] = std::max(rect[3], y);
    }
    // The first test fails when no corner gave a number: min and max keep their first argument
    // against NaN, so the rectangle stays inside out. The second drops boxes whose nearest corner
    // is at m_far or beyond.
    if (!(rect[2] >= rect[0] && rect[3] >= rect[1]) || !(viewInfo.m_far > nearest))
        return;
    // A box beside the map casts nothing into it: a far terrain piece next
    // to the sun map's square, however large, leaves the map clean. What
    // reaches over the edge is marked up to the edge.
    if (rect[0] > 1.0f || rect[2] < -1.0f || rect[1] > 1.0f || rect[3] < -1.0f)
        return;
    rect[0] = std::max(rect[0], -1.0f);
    rect[1] = std::max(rect[1], -1.0f);
    rect[2] = std::min(rect[2], 1.0f);
    rect[3] = std::min(rect[3], 1.0f);
    // During a spread redraw the place is noted twice: here for the map being drawn behind, and by
    // markPlace for the one shown. After 256 entries further places widen the last one, which
    // marks too much rather than too little.
    if (isSpreading()) {
        if (spreadMarks.size() < 256)
            spreadMarks.push_back({rect[0], rect[1], rect[2], rect[3]});
        else
            joinInto(spreadMarks.back().data(), rect);
    }
    markPlace(rect);
    onRegionInvalidated(rect, box, transform, flag);
}

void CBaseDrawAbleSurface::markAgainWhatChangedWhileSpreading()
{
    const std::vector<std::array<float, 4>> marks = std::move(spreadMarks);
    spreadMarks.clear();
    for (const std::array<float, 4>& rect : marks)
        markPlace(rect.data());
}

void CBaseDrawAbleSurface::markPlace(const float rect[4])
{
    if (!dirty && rendered) {
        // The rest of a drawn map is still good: only this part is due.
        dirtySince = g_surfaceClock;
        dirty = 1;
        dirtyRect[0] = rect[0];
        dirtyRect[1] = rect[1];
        dirtyRect[2] = rect[2];
        dirtyRect[3] = rect[3];
        dirtyPartCount = 0;
        addDirtyPart(rect);
    } else {
        // The first mark alone stamps dirtySince, so a steady run of changes cannot keep pushing
        // the update back. dirtyRect starts as the whole map, and joining a place cannot shrink
        // it.
        if (!dirty) {
            dirtySince = g_surfaceClock;
            dirty = 1;
        }
        dirtyRect[0] = std::min(dirtyRect[0], rect[0]);
        dirtyRect[1] = std::min(dirtyRect[1], rect[1]);
        dirtyRect[2] = std::max(dirtyRect[2], rect[2]);
        dirtyRect[3] = std::max(dirtyRect[3], rect[3]);
        // No parts on a dirty map means that the whole rectangle is due, so one place must not
        // start a list that would stand for less.
        if (dirtyPartCount > 0)
            addDirtyPart(rect);
    }
}
