/*
 * Implements the nodes of a paintable 2D tree: shapes, text, bitmaps, groups and references to
 * other nodes. Parents own their children through counted pointers, while children know their
 * parents by plain pointers, which notifyChanged climbs to mark the materials above. Painting runs
 * the other way, from the root down, composing a frame for each node before paintSelf draws it.
 * Since a node can have several parents, addChild and setReference refuse links that would close a
 * cycle; paint relies on that to end. The walks use explicit stacks instead of recursion, so depth
 * costs no call stack.
 */
#include "graphic/LocalSimpleGraphicObject.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "canvas/Canvas.h"
#include "canvas/PenBrush.h"
#include "graphic/LocalDynamicMaterial.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"

namespace QelGame {

namespace {

constexpr float kPi = 3.14159265358979323846f;

void toArray(Array<CVector2>& out, const std::vector<CVector2>& points)
{
    out.setSize(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        out[int(i)] = points[i];
}

} // namespace

void buildRoundRectPoints(Array<CVector2>& points, const CRect& rect, const CVector2& radius, int cornerSegments)
{
    const float x1 = std::min(rect.m_min.x, rect.m_max.x), x2 = std::max(rect.m_min.x, rect.m_max.x);
    const float y1 = std::min(rect.m_min.y, rect.m_max.y), y2 = std::max(rect.m_min.y, rect.m_max.y);
    float rx = std::isfinite(radius.x) ? std::min(std::max(radius.x, 0.0f), (x2 - x1) / 2) : 0.0f;
    float ry = std::isfinite(radius.y) ? std::min(std::max(radius.y, 0.0f), (y2 - y1) / 2) : 0.0f;
    std::vector<CVector2> out;
    if (rx < 0.01f || ry < 0.01f) {
        out = {CVector2(x1, y1), CVector2(x2, y1), CVector2(x2, y2), CVector2(x1, y2)};
    } else {
        const int n = std::max(cornerSegments, 1);
        // Corner centres and the angle each quarter starts at (y down).
        const CVector2 centres[4] = {CVector2(x1 + rx, y1 + ry), CVector2(x2 - rx, y1 + ry), CVector2(x2 - rx, y2 - ry),
                                     CVector2(x1 + rx, y2 - ry)};
        const float starts[4] = {180.0f, 270.0f, 0.0f, 90.0f};
        // Each quarter includes both of its ends, so there are 4 * (n + 1) points and the straight
        // sides arise between the last point of one corner and the first of the next.
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i <= n; ++i) {
                const float a = (starts[c] + 90.0f * float(i) / float(n)) * kPi / 180.0f;
                out.emplace_back(centres[c].x + rx * std::cos(a), centres[c].y + ry * std::sin(a));
            }
    }
    toArray(points, out);
}

// Angles are in degrees, and segments is the number for a full turn, held between 8 and 1000. A
// partial arc takes its share: from 0 to 90 with 40 segments makes 10 steps and 11 points, and a
// pie adds the centre as a twelfth.
void buildEllipsePoints(Array<CVector2>& points, const CRect& rect, float start, float end, bool pie, int segments)
{
    const float cx = (rect.m_min.x + rect.m_max.x) / 2, cy = (rect.m_min.y + rect.m_max.y) / 2;
    const float ax = (rect.m_max.x - rect.m_min.x) / 2, ay = (rect.m_max.y - rect.m_min.y) / 2;
    const int n = std::clamp(segments, 8, 1000);
    std::vector<CVector2> out;
    float range = end - start;
    if (!std::isfinite(start) || !std::isfinite(range))
        range = 0;
    // A full turn leaves out the end point, which would repeat the first, and ignores pie, so no
    // line runs to the centre.
    if (std::fabs(range) >= 359.99f) {
        for (int i = 0; i < n; ++i) {
            const float a = (start + 360.0f * float(i) / float(n)) * kPi / 180.0f;
            out.emplace_back(cx + ax * std::cos(a), cy + ay * std::sin(a));
        }
    } else {
        const int steps = std::max(1, int(std::ceil(float(n) * std::fabs(range) / 360.0f)));
        for (int i = 0; i <= steps; ++i) {
            const float a = (start + range * float(i) / float(steps)) * kPi / 180.0f;
            out.emplace_back(cx + ax * std::cos(a), cy + ay * std::sin(a));
        }
        if (pie)
            out.emplace_back(cx, cy);
    }
    toArray(points, out);
}

LocalSimpleGraphicObject::LocalSimpleGraphicObject(int32_t kind) : m_kind(kind) {}

LocalSimpleGraphicObject::~LocalSimpleGraphicObject()
{
    // The parents hold this object, so none is left when it goes; the
    // children forget it. A child (or referenced object) whose last reference
    // this was hands its own to the same list before it goes, so a deep tree
    // ends without a chain of nested destructors.
    std::vector<qel_refptr<LocalSimpleGraphicObject>> pending = std::move(m_children);
    m_children.clear();
    for (const qel_refptr<LocalSimpleGraphicObject>& child : pending)
        child->m_parents.erase(this);
    if (m_reference) {
        pending.push_back(m_reference);
        m_reference = nullptr;
    }
    while (!pending.empty()) {
        qel_refptr<LocalSimpleGraphicObject> child = std::move(pending.back());
        pending.pop_back();
        // One reference means only the local pointer is left, so the object ends with this pass
        // and its links are taken over first. Otherwise somebody still holds it and it keeps its
        // children. An object that is queued twice is skipped the first time and emptied the
        // second.
        if (child->getRefCount() != 1)
            continue;
        for (qel_refptr<LocalSimpleGraphicObject>& grandchild : child->m_children) {
            // The back pointer must go here: the child's own destructor will find its list empty
            // and can no longer clear it.
            grandchild->m_parents.erase(child.get());
            pending.push_back(std::move(grandchild));
        }
        child->m_children.clear();
        if (child->m_reference) {
            pending.push_back(child->m_reference);
            child->m_reference = nullptr;
        }
    }
}

// Tells whether the object can be reached from this one through children or references, counting
// this one itself. Both kinds of link are followed whatever the node's kind, and the seen set
// keeps shared subtrees from being walked again.
bool LocalSimpleGraphicObject::holds(const LocalSimpleGraphicObject* object) const
{
    std::vector<const LocalSimpleGraphicObject*> open{this};
    std::set<const LocalSimpleGraphicObject*> seen;
    while (!open.empty()) {
        const LocalSimpleGraphicObject* at = open.back();
        open.pop_back();
        if (at == object)
            return true;
        if (!seen.insert(at).second)
            continue;
        for (const qel_refptr<LocalSimpleGraphicObject>& child : at->m_children)
            open.push_back(child.get());
        if (at->m_reference)
            open.push_back(at->m_reference.get());
    }
    return false;
}

void LocalSimpleGraphicObject::setPosition(const CVector2& position)
{
    m_position = position;
    notifyChanged();
}

void LocalSimpleGraphicObject::setRotation(float degrees)
{
    m_rotation = degrees;
    notifyChanged();
}

void LocalSimpleGraphicObject::setScale(const CVector2& scale)
{
    m_scale = scale;
    notifyChanged();
}

void LocalSimpleGraphicObject::setRect(const CRect& rect) { m_rect = rect; }

void LocalSimpleGraphicObject::addChild(NetSimpleGraphicObject* net)
{
    auto* child = dynamic_cast<LocalSimpleGraphicObject*>(net);
    // Refuses objects of another class, a child that already reaches this node (itself included),
    // and a child that is already in the list. Without the second test paint would loop forever;
    // the third keeps one back pointer matching one list entry.
    if (!child || child->holds(this) || child->m_parents.count(this))
        return;
    m_children.emplace_back(child);
    child->m_parents.insert(this);
}

void LocalSimpleGraphicObject::detachChild(size_t index)
{
    // The list may hold the last reference, so this one keeps the child alive until its back
    // pointer is erased.
    qel_refptr<LocalSimpleGraphicObject> hold = m_children[index];
    m_children.erase(m_children.begin() + std::ptrdiff_t(index));
    hold->m_parents.erase(this);
}

bool LocalSimpleGraphicObject::removeChild(LocalSimpleGraphicObject* child)
{
    auto at = std::find_if(m_children.begin(), m_children.end(),
                           [&](const qel_refptr<LocalSimpleGraphicObject>& c) { return c.get() == child; });
    if (at == m_children.end())
        return false;
    detachChild(size_t(at - m_children.begin()));
    // The mark starts at this node, because the detached child no longer has a path up to it.
    notifyChanged();
    return true;
}

void LocalSimpleGraphicObject::removeChild(NetSimpleGraphicObject* child)
{
    // The cast selects the overload above, not this one again. An object of another class becomes
    // null, which matches no child, since addChild never stores null.
    removeChild(dynamic_cast<LocalSimpleGraphicObject*>(child));
}

void LocalSimpleGraphicObject::removeChildAt(int index)
{
    if (index < 0 || index >= getChildCount())
        return;
    detachChild(size_t(index));
    notifyChanged();
}

void LocalSimpleGraphicObject::removeAllChildren()
{
    if (m_children.empty())
        return;
    // The children move to a local list first, so the node is already empty when they let go, and
    // they are released only after the change has been reported.
    std::vector<qel_refptr<LocalSimpleGraphicObject>> gone = std::move(m_children);
    m_children.clear();
    for (const qel_refptr<LocalSimpleGraphicObject>& child : gone)
        child->m_parents.erase(this);
    notifyChanged();
}

LocalSimpleGraphicObject* LocalSimpleGraphicObject::getChild(int index) const
{
    return index >= 0 && index < getChildCount() ? m_children[size_t(index)].get() : nullptr;
}

void LocalSimpleGraphicObject::setText(const CQelString& text)
{
    // An equal text causes no repaint. The parsed document is left alone here; paintText notices
    // the difference by itself.
    if (text == m_text)
        return;
    m_text = text;
    notifyChanged();
}

void LocalSimpleGraphicObject::setBrushColor(const CVector4& colour)
{
    m_brush = colour;
    notifyChanged();
}

void LocalSimpleGraphicObject::setPenColor(const CVector4& colour)
{
    m_pen = colour;
    notifyChanged();
}

void LocalSimpleGraphicObject::setPenWidth(float width)
{
    m_penWidth = width;
    notifyChanged();
}

void LocalSimpleGraphicObject::setSecondColor(const CVector4& colour)
{
    m_second = colour;
    notifyChanged();
}

void LocalSimpleGraphicObject::setBitmap(const CQelString& name)
{
    if (name == m_bitmapName)
        return;
    m_bitmapName = name;
    // Dropping the loaded bitmap makes the next paint look up the new name.
    m_bitmap = nullptr;
    notifyChanged();
}

void LocalSimpleGraphicObject::setReference(NetSimpleGraphicObject* net)
{
    auto* object = dynamic_cast<LocalSimpleGraphicObject*>(net);
    // Null clears the reference, but an object of another class, or one whose tree reaches this
    // node, leaves the present one in place.
    if (net && (!object || object->holds(this)))
        return;
    // Keeps the previous target until the function returns, so it cannot end while the member is
    // being switched.
    qel_refptr<LocalSimpleGraphicObject> old = m_reference;
    m_reference = object;
    notifyChanged();
}

void LocalSimpleGraphicObject::setPoint(int index, const CVector2& point)
{
    // The three point functions treat a bad index differently: with three points, index 3 throws
    // here, reads as (0, 0) in getPoint and does nothing in removePoint.
    if (index < 0 || size_t(index) >= m_points.size())
        throw std::out_of_range("vector::_M_range_check: __n (which is " + std::to_string(index) +
                                ") >= this->size() (which is " + std::to_string(m_points.size()) + ")");
    m_points[size_t(index)] = point;
}

CVector2 LocalSimpleGraphicObject::getPoint(int index) const
{
    return index >= 0 && size_t(index) < m_points.size() ? m_points[size_t(index)] : CVector2(0, 0);
}

void LocalSimpleGraphicObject::removePoint(int index)
{
    if (index >= 0 && size_t(index) < m_points.size())
        m_points.erase(m_points.begin() + index);
}

// Climbs from this node through all its parents and marks the material of each node that has one,
// so a shared node reaches every material above it. The seen set visits an ancestor once even when
// several paths lead to it.
void LocalSimpleGraphicObject::notifyChanged()
{
    std::vector<LocalSimpleGraphicObject*> open{this};
    std::set<LocalSimpleGraphicObject*> seen;
    while (!open.empty()) {
        LocalSimpleGraphicObject* at = open.back();
        open.pop_back();
        if (!seen.insert(at).second)
            continue;
        if (at->m_material)
            at->m_material->markChanged();
        open.insert(open.end(), at->m_parents.begin(), at->m_parents.end());
    }
}

void LocalSimpleGraphicObject::applyStyle(CQelCanvas* canvas) const
{
    if (CQelBrush* brush = canvas->Brush()) {
        brush->setColor(CVector3(m_brush.x, m_brush.y, m_brush.z));
        brush->setAlpha(m_brush.w);
    }
    if (CQelPen* pen = canvas->Pen()) {
        pen->setColor(CVector3(m_pen.x, m_pen.y, m_pen.z));
        pen->setAlpha(m_pen.w);
        pen->setWidth(m_penWidth);
    }
}

void LocalSimpleGraphicObject::paint(CQelCanvas* canvas, const CMatrix& transform)
{
    if (!canvas)
        return;
    // Depth first, children in their order, each with its parent's frame.
    struct Open {
        LocalSimpleGraphicObject* object;
        CMatrix parent;
    };
    std::vector<Open> open{{this, transform}};
    while (!open.empty()) {
        Open at = std::move(open.back());
        open.pop_back();
        LocalSimpleGraphicObject* o = at.object;
        // The node's own position, rotation and scale are applied on top of its parent's frame.
        // Their order matters, as these matrix steps do not commute.
        CMatrix frame = at.parent;
        frame.Translation(o->m_position.x, o->m_position.y, 0);
        frame.EulerRotation(0, 0, o->m_rotation);
        frame.Scal(o->m_scale.x, o->m_scale.y, 1);
        if (o->m_kind == kGroup) {
            // The stack hands back the last entry first, so the children go in reversed: for A, B,
            // C the pushes are C, B, A, and A with its whole subtree is painted before B. Later
            // children therefore lie over earlier ones.
            for (auto child = o->m_children.rbegin(); child != o->m_children.rend(); ++child)
                open.push_back({child->get(), frame});
        } else if (o->m_kind == kReference) {
            // The target adds its own position to that of the reference: with no rotation and
            // scale 1, a reference at (10, 0) shows a target at (5, 0) at (15, 0). One object can
            // thus appear in several places.
            if (o->m_reference)
                open.push_back({o->m_reference.get(), frame});
        } else {
            o->paintSelf(canvas, frame);
        }
    }
}

// Renders the text as HTML through the installed services and paints nothing without them. The
// rectangle gives the upper left corner and the width for the layout; its height is not used.
void LocalSimpleGraphicObject::paintText(CQelCanvas* canvas, const CMatrix& frame)
{
    CHtmlServices* html = CHtmlServices::installed();
    if (!html || m_text.isEmpty())
        return;
    // Parsed once, again only when the text has changed since.
    if (!m_document || m_text != m_parsedText) {
        CResourceController* resources = getGLResourceController();
        qel_refptr<CHtmlDocResolver> resolver(html->createDocResolver(resources ? resources->getCreator() : nullptr));
        qel_refptr<CHtmlParser> parser(html->createParser(resolver.get()));
        if (!parser)
            return;
        m_document = parser->parse(m_text);
        // Remembered even if the parse gave no document; the null document alone then makes the
        // next paint try again.
        m_parsedText = m_text;
        if (m_document)
            m_document->resolve(CQelString(), resolver.get());
    }
    if (!m_renderer)
        m_renderer = html->createRenderer();
    if (!m_document || !m_renderer)
        return;
    applyStyle(canvas);
    CMatrix place = frame;
    place.Translation(m_rect.m_min.x, m_rect.m_min.y, 0);
    m_renderer->setPaint(true);
    m_renderer->render(canvas, m_document.get(), m_rect.m_max.x - m_rect.m_min.x, place, CVector4(1, 1, 1, 1),
                       CVector4(0, 0, 0, 0));
}

// Draws one node that is neither group nor reference. Outlines are built in the node's own
// coordinates and moved by the frame afterwards, while text and bitmaps take the frame themselves
// and return early.
void LocalSimpleGraphicObject::paintSelf(CQelCanvas* canvas, const CMatrix& frame)
{
    Array<CVector2> points;
    switch (m_kind) {
    case kText:
        paintText(canvas, frame);
        return;
    case kRectangle:
    case kRectangleFill:
        buildRoundRectPoints(points, m_rect, m_cornerRadius);
        break;
    case kEllipse:
    case kEllipseFill: {
        // Segments follow the transformed size.
        const CVector2 a = frame.transform2(m_rect.m_min), b = frame.transform2(m_rect.m_max);
        const float size = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
        // A box that measures 100 by 40 after the transform gets 100 segments, so enlarged
        // ellipses stay smooth. The finite test comes before the cast because converting an
        // infinite or undefined float to int has no defined result.
        const int segments = std::isfinite(size) ? int(std::min(size, 1000.0f)) : 8;
        buildEllipsePoints(points, m_rect, m_startAngle, m_endAngle, m_pie, segments);
        break;
    }
    case kBitmap: {
        // Loaded at the first paint that needs it and kept; while the lookup yields nothing, each
        // paint asks again.
        if (!m_bitmap && !m_bitmapName.isEmpty())
            if (CResourceController* controller = getGLResourceController())
                m_bitmap = controller->getBitmap(0, m_bitmapName, CQelString(), false);
        CQelBitmap* bitmap = m_bitmap ? m_bitmap->getBitmap() : nullptr;
        if (!bitmap)
            return;
        // Three transformed corners fix the origin and both edges, so the image follows rotation
        // and scale, which two opposite corners could not express.
        const CVector2 origin = frame.transform2(m_rect.m_min);
        const CVector2 right = frame.transform2(CVector2(m_rect.m_max.x, m_rect.m_min.y));
        const CVector2 down = frame.transform2(CVector2(m_rect.m_min.x, m_rect.m_max.y));
        canvas->DrawRotate(origin, right - origin, down - origin,
                           CValueRect(CVector3(0, 0, 0), CVector3(1, 1, 0)), bitmap, m_drawInfo);
        return;
    }
    case kPolyline:
    case kPolygon:
        if (m_points.empty())
            return;
        // Copied because the transform below works in place; m_points must stay in local
        // coordinates for the next paint.
        toArray(points, m_points);
        break;
    default:
        return;
    }
    transformPoints2D(points, frame);
    applyStyle(canvas);
    if (m_kind == kPolyline) {
        canvas->PolyLine(points, true);
        return;
    }
    // The fill comes first so the pen outline of rectangles and ellipses lies over it. The two
    // fill kinds stop after this call, and a polyline never gets here.
    canvas->PolygonFill(points, m_kind == kPolygon ? 1 : 0, m_drawInfo);
    if (m_kind == kRectangle || m_kind == kEllipse)
        canvas->PolyLine(points, true);
}

} // namespace QelGame
