// The pluggable parts of the mouse tools and the shared routines they use.
//
// Feedbacks (QelSelectionRect): QelDefaultXOR draws with the paint flags bit
// 0 (so the default paint interface shows nothing); QelDefaultPaintRect draws
// the dragged rectangle, or with style 4 the moved outlines of the selection,
// over a freshly rendered scene; QelDefaultPaintMove moves the selected
// elements themselves while dragging (a move under 2 pixels is taken back and
// switches the selection handles' mode); QelDefaultPaintCreate makes a new
// element and sizes it; QelHelpLineCreate adds a horizontal, vertical or
// slanted help line, or deletes the one at the release.
//
// Actions (QelCreateRect): QelDefaultCreateRect does nothing,
// QelDefaultCreateMove moves the selection as one undoable step (a click
// switches the handles' mode), QelDefaultCreateSelection selects what touches
// the rectangle, QelDefaultZoomControl zooms. QelDefaultSelectHit selects or
// toggles the element under the mouse; QelPaintPointInfo draws a polyline.
#pragma once

#include <cstdint>
#include <vector>

#include "graphic-editor/tools/MouseTools.h"

namespace qel_tools {
// Appends the rectangle of every selected element, in selection order.
void collectSelectedRects(QelGraphicView* view, std::vector<CRect>& out);
// The move delta corrected so that the corner of the rectangles that snaps
// with the smallest correction lands where the view's snapping puts it.
CVector2 snapMoveDelta(QelGraphicView* view, const std::vector<CRect>& rects, const CVector2& delta);
} // namespace qel_tools

class QelDefaultXOR : public QelSelectionRect {
public:
    CQelString getClassName() override;
    void beginFeedback() override;
    void showRect(const CRect& rect) override;
    void endFeedback() override;

    int getStyle() const { return m_style; }
    void setStyle(int style) { m_style = style; }

private:
    void draw(const CRect& rect);

    int32_t m_style = 2;
    bool m_shown = false;
    CRect m_lastRect;
};

class QelDefaultPaintRect : public QelSelectionRect {
public:
    CQelString getClassName() override;
    void beginFeedback() override;
    void showRect(const CRect& rect) override;
    void endFeedback() override;

    int getStyle() const { return m_style; }
    void setStyle(int style) { m_style = style; }

private:
    int32_t m_style = 2;
    std::vector<CRect> m_outlines;
};

class QelDefaultPaintMove : public QelSelectionRect {
public:
    CQelString getClassName() override;
    void beginFeedback() override;
    void showRect(const CRect& rect) override;
    void endFeedback() override;

    int getStyle() const { return m_style; }
    void setStyle(int style) { m_style = style; }
    CVector2 getApplied() const { return m_applied; }

private:
    // Translates every selected element by delta.
    void translateSelection(const CVector2& delta);

    int32_t m_style = 2;
    std::vector<CRect> m_outlines;
    CVector2 m_applied;
};

class QelDefaultPaintCreate : public QelSelectionRect {
public:
    CQelString getClassName() override;
    void beginFeedback() override;
    void showRect(const CRect& rect) override;
    void endFeedback() override;

    int getKind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    void setKeepDegenerate(bool on) { m_keepDegenerate = on; }
    QelElement* getElement() const { return m_element.get(); }

private:
    int32_t m_kind = 0;
    qel_refptr<QelElement> m_element;
    CRect m_lastRect;
    bool m_keepDegenerate = false;
};

class QelHelpLineCreate : public QelSelectionRect {
public:
    CQelString getClassName() override;
    void beginFeedback() override {}
    void showRect(const CRect& rect) override { m_lastRect = rect; }
    void endFeedback() override;

    // 0 horizontal, 1 vertical, 2 through the press and release points,
    // 3 delete the line at the release.
    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }

private:
    int32_t m_mode = 0;
    CRect m_lastRect;
};

class QelDefaultCreateRect : public QelCreateRect {
public:
    CQelString getClassName() override;
    void apply(const CRect& /*rect*/) override {}

    CRect getRect() const { return m_rect; }
    void setRect(const CRect& rect) { m_rect = rect; }

private:
    CRect m_rect;
};

class QelDefaultCreateMove : public QelCreateRect {
public:
    CQelString getClassName() override;
    void apply(const CRect& rect) override;
};

class QelDefaultCreateSelection : public QelCreateRect {
public:
    CQelString getClassName() override;
    void apply(const CRect& rect) override;
};

class QelDefaultZoomControl : public QelCreateRect {
public:
    CQelString getClassName() override;
    void apply(const CRect& rect) override;

    bool getZoomIn() const { return m_zoomIn; }
    void setZoomIn(bool on) { m_zoomIn = on; }

private:
    bool m_zoomIn = true;
};

class QelDefaultSelectHit : public QelObjectHit {
public:
    CQelString getClassName() override;
    void hit(QelElement* element) override;

    bool getToggle() const { return m_toggle; }
    void setToggle(bool on) { m_toggle = on; }

private:
    bool m_toggle = true;
};

class QelPaintPointInfo : public QelPointInfo {
public:
    CQelString getClassName() override;
    void clearPoints() override;
    void addPoint(const CVector2& point) override;
    void moveLastPoint(const CVector2& point) override;
    void removeLastPoint() override;
    void finishPoints() override;

    const std::vector<CVector2>& getPoints() const { return m_points; }

private:
    void drawSegment(size_t from);

    std::vector<CVector2> m_points;
};
