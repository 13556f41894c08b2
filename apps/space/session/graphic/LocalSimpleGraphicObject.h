// The drawing objects of dynamic materials: small retained 2D scenes of
// groups, texts, rectangles, ellipses, bitmaps, polylines, polygons and
// references. An object may sit in several groups; a change that affects the
// drawing (a new text, colour or transform) is reported up through every
// parent to the material each bound root belongs to, which repaints at its
// next frame. Adding a child, the rectangle, points, angles and corner radii
// report nothing; they show at the next repaint.
//
// Each object paints in its own frame L = parent × translation(position) ×
// rotation(z) × scale: rectangles, ellipses, bitmaps and points are given in
// that frame and transformed by L.
//
// Trees stay trees of finite depth: a child or reference that already holds
// the object (or is the object) is refused, so painting and reporting always
// end. Both walks use their own stacks, so deep trees do not exhaust the call
// stack. Main thread only.
#pragma once

#include <set>
#include <vector>

#include "canvas/DrawInfo.h"
#include "containers/Array.h"
#include "core/RefPtr.h"
#include "html/Html.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "server/NetInterfaces.h"

class CQelCanvas;
class CBitmapReference;

namespace QelGame {

class LocalDynamicMaterial;

// The outline of a rectangle with rounded corners (each radius limited to
// half its side; a radius below 0.01 leaves the corner sharp), clockwise on
// screen from the top left.
void buildRoundRectPoints(Array<CVector2>& points, const CRect& rect, const CVector2& radius, int cornerSegments = 8);
// The ellipse inside the rectangle from the start to the end angle (degrees,
// 0 along +x, growing towards +y). A range of 359.99 degrees or more is the
// whole closed ellipse; a smaller one an arc, with the centre appended when
// pie is set. Segments of the whole ellipse, clamped to 8..1000.
void buildEllipsePoints(Array<CVector2>& points, const CRect& rect, float start, float end, bool pie, int segments);

class LocalSimpleGraphicObject : public NetSimpleGraphicObject {
public:
    enum Kind : int32_t {
        kGroup = 0,
        kText = 1,
        kRectangle = 2,
        kRectangleFill = 3,
        kEllipse = 4,
        kEllipseFill = 5,
        kBitmap = 6,
        kPolyline = 7,
        kPolygon = 8,
        kReference = 9,
    };

    explicit LocalSimpleGraphicObject(int32_t kind);
    ~LocalSimpleGraphicObject() override;
    CQelString getClassName() override { return CQelString(u"LocalSimpleGraphicObject"); }

    // ---- NetSimpleGraphicObject
    int getType() const override { return m_kind; }
    void setPosition(const CVector2& position) override;
    void setRotation(float degrees) override;
    void setScale(const CVector2& scale) override;
    CVector2 getPosition() const override { return m_position; }
    float getRotation() const override { return m_rotation; }
    CVector2 getScale() const override { return m_scale; }
    void setRect(const CRect& rect) override;
    CRect getRect() const override { return m_rect; }
    // Held; refused for none, another kind of object, the object itself or
    // one of its ancestors, and a child already held.
    void addChild(NetSimpleGraphicObject* child) override;
    void removeChild(NetSimpleGraphicObject* child) override;
    void removeAllChildren() override;
    int getChildCount() const override { return static_cast<int>(m_children.size()); }
    // None out of range.
    LocalSimpleGraphicObject* getChild(int index) const override;
    void removeChildAt(int index) override;
    // A different text reports a change; the same text nothing.
    void setText(const CQelString& text) override;
    CQelString getText() const override { return m_text; }
    void setBrushColor(const CVector4& colour) override;
    CVector4 getBrushColor() const override { return m_brush; }
    void setPenColor(const CVector4& colour) override;
    CVector4 getPenColor() const override { return m_pen; }
    void setPenWidth(float width) override;
    float getPenWidth() const override { return m_penWidth; }
    // A different name drops the loaded bitmap and reports a change; the
    // bitmap is loaded at the next paint.
    void setBitmap(const CQelString& name) override;
    CQelString getBitmap() const override { return m_bitmapName; }
    // Refused (nothing changes) for another kind of object, or one that holds
    // this object.
    void setReference(NetSimpleGraphicObject* object) override;
    LocalSimpleGraphicObject* getReference() const override { return m_reference.get(); }
    void addPoint(const CVector2& point) override { m_points.push_back(point); }
    int getPointCount() const override { return static_cast<int>(m_points.size()); }
    void setPoint(int index, const CVector2& point) override;
    CVector2 getPoint(int index) const override;
    void removePoint(int index) override;
    void clearPoints() override { m_points.clear(); }
    void setCornerRadius(const CVector2& radius) override { m_cornerRadius = radius; }
    CVector2 getCornerRadius() const override { return m_cornerRadius; }
    void setStartAngle(float degrees) override { m_startAngle = degrees; }
    void setEndAngle(float degrees) override { m_endAngle = degrees; }
    float getStartAngle() const override { return m_startAngle; }
    float getEndAngle() const override { return m_endAngle; }
    void setPie(bool pie) override { m_pie = pie; }
    bool getPie() const override { return m_pie; }

    // ---- added operations
    void setDrawInfo(const DrawInfo& info) { m_drawInfo = info; }
    void setSecondColor(const CVector4& colour);
    CVector4 getSecondColor() const { return m_second; }

    // The child goes (its reference is dropped); false for a non-child.
    bool removeChild(LocalSimpleGraphicObject* child);
    const std::set<LocalSimpleGraphicObject*>& getParents() const { return m_parents; }
    // Whether the object is this one or lies below it (children and
    // references).
    bool holds(const LocalSimpleGraphicObject* object) const;

    // The material this object is the root of (not held).
    void setMaterial(LocalDynamicMaterial* material) { m_material = material; }
    LocalDynamicMaterial* getMaterial() const { return m_material; }
    // Marks the materials of every root above (and of this object).
    void notifyChanged();
    // Paints the object and everything below it with the parent transform.
    void paint(CQelCanvas* canvas, const CMatrix& transform = CMatrix());
    // The canvas's brush and pen from this object's colours and pen width.
    void applyStyle(CQelCanvas* canvas) const;

    int32_t getKind() const { return m_kind; }

private:
    void paintSelf(CQelCanvas* canvas, const CMatrix& frame);
    // Kind 1: the text as HTML laid out to the rectangle's width.
    void paintText(CQelCanvas* canvas, const CMatrix& frame);
    void detachChild(size_t index);

    int32_t m_kind;
    CVector2 m_position{0, 0};
    float m_rotation = 0;
    CVector2 m_scale{1, 1};
    CQelString m_text;
    // The HTML text as last parsed, its document and the renderer that lays
    // it out (made at the first paint of a text object).
    CQelString m_parsedText;
    qel_refptr<CHtmlTag> m_document;
    qel_refptr<CHtmlRenderer> m_renderer;
    CVector4 m_brush{1, 1, 1, 1};
    CVector4 m_pen{0, 0, 0, 1};
    CVector4 m_second{0, 0, 0, 0};
    CRect m_rect{0, 0, 100, 100};
    CVector2 m_cornerRadius{0, 0};
    float m_startAngle = 0;
    float m_endAngle = 360;
    bool m_pie = false;
    float m_penWidth = 1.0f;
    DrawInfo m_drawInfo = di_normal();
    qel_refptr<CBitmapReference> m_bitmap;
    CQelString m_bitmapName;
    qel_refptr<LocalSimpleGraphicObject> m_reference;
    std::vector<CVector2> m_points;
    std::vector<qel_refptr<LocalSimpleGraphicObject>> m_children;
    std::set<LocalSimpleGraphicObject*> m_parents;
    LocalDynamicMaterial* m_material = nullptr;
};

} // namespace QelGame
