// The grid, help-line and ruler overlays of a graphic view. All work in model
// units; the view's transform gives the pixel size and the visible rectangle,
// and they draw through the view's paint interface.
//
// The grid snaps points to its lines and paints them, thinned by powers of
// ten while they would lie closer than 3.4 pixels, emphasised by their index
// from the grid origin (every 5th and 10th). The help lines belong to the
// model; the overlay snaps points onto them, paints them across the visible
// rectangle and lets the first tool drag them. The rulers paint bands with
// ticks and labels along two edges of the view and, with range markers,
// let their end boxes be dragged to change the visible rectangle.
//
// The number of lines and ticks painted is bounded by the view's size in
// pixels whatever the offset and zoom; indices are kept in double, never
// converted to a narrower integer.
#pragma once

#include <cstdint>

#include "graphic-editor/tools/GraphicOverlay.h"

#include <sigc++/trackable.h>

class QelGridOverlay : public QelGraphicOverlay, public sigc::trackable {
public:
    CQelString getClassName() override;
    // "Grid", the two resolution commands, "Move", "SnapToGrid", "ShowGrid".
    void createGUI(CGUICreator* creator, int argument, int part) override;

    void paintUnder() override;
    void paintOver() override;
    void snapPoint(CVector2& point) override;

    // Halves both spacings (not below 1), then repaints.
    virtual void increaseResolution();
    // Doubles both spacings (not above 4096), then repaints.
    virtual void decreaseResolution();

    // Paints the grid when shown, whatever `behind` says.
    void paintGrid();

    CVector2 getSpacing() const { return m_spacing; }
    void setSpacing(const CVector2& spacing) { m_spacing = spacing; }
    CVector2 getOffset() const { return m_offset; }
    void setOffset(const CVector2& offset) { m_offset = offset; }
    bool getBehind() const { return m_behind; }
    void setBehind(bool on) { m_behind = on; }
    bool getSnap() const { return m_snap; }
    void setSnap(bool on) { m_snap = on; }
    bool getShow() const { return m_show; }
    void setShow(bool on) { m_show = on; }

private:
    void paintAxis(bool vertical);

    CVector2 m_spacing{8.0f, 8.0f};
    CVector2 m_offset{0.0f, 0.0f};
    bool m_behind = false;
    bool m_snap = false;
    bool m_show = false;
};

class QelHelpLinesOverlay : public QelGraphicOverlay {
public:
    CQelString getClassName() override;
    // "SnapToHelpLines", "ShowHelpLines", "FreezeHelpLines".
    void createGUI(CGUICreator* creator, int argument, int part) override;

    void paintOver() override;
    // Picks the help line within 2 pixels while the first tool is current.
    bool mouseDown(QelToolEvent& event) override;
    void mouseMove(QelToolEvent& event) override;
    // Projects the point onto the first help line within 3 pixels.
    void snapPoint(CVector2& point) override;

    bool getSnap() const { return m_snap; }
    void setSnap(bool on) { m_snap = on; }
    bool getShow() const { return m_show; }
    void setShow(bool on) { m_show = on; }
    bool getFreeze() const { return m_freeze; }
    void setFreeze(bool on) { m_freeze = on; }
    int getDragIndex() const { return m_dragIndex; }
    void setDragIndex(int index) { m_dragIndex = index; }

private:
    bool m_snap = true;
    bool m_show = true;
    bool m_freeze = false;
    int32_t m_dragIndex = -1;
    QelHelpLine m_dragLine;
};

class QelLinealOverlay : public QelGraphicOverlay {
public:
    CQelString getClassName() override;

    void paintOver() override;
    // Takes a press in a shown band; with range markers an end box starts a
    // drag of that edge of the visible rectangle.
    bool mouseDown(QelToolEvent& event) override;
    void mouseMove(QelToolEvent& event) override;

    bool getHorizontalAtTop() const { return m_horizontalAtTop; }
    void setHorizontalAtTop(bool on) { m_horizontalAtTop = on; }
    bool getVerticalAtLeft() const { return m_verticalAtLeft; }
    void setVerticalAtLeft(bool on) { m_verticalAtLeft = on; }
    int getThickness() const { return m_thickness; }
    void setThickness(int pixels) { m_thickness = pixels; }
    bool getRangeMarkers() const { return m_rangeMarkers; }
    void setRangeMarkers(bool on) { m_rangeMarkers = on; }
    int getDecimals() const { return m_decimals; }
    void setDecimals(int digits) { m_decimals = digits; }
    bool getShowHorizontal() const { return m_showHorizontal; }
    void setShowHorizontal(bool on) { m_showHorizontal = on; }
    bool getShowVertical() const { return m_showVertical; }
    void setShowVertical(bool on) { m_showVertical = on; }
    int getDragMode() const { return m_dragMode; }

    // A ruler label: fixed point with `decimals` digits after the point.
    CQelString label(float value) const;

private:
    // Ticks, labels and end boxes of one ruler between lo and hi on its axis,
    // its band spanning bandLo..bandHi across.
    void paintRuler(bool horizontal, float lo, float hi, float bandLo, float bandHi, float px, float pxAcross);

    bool m_horizontalAtTop = false;
    bool m_verticalAtLeft = false;
    int32_t m_thickness = 0;
    bool m_rangeMarkers = false;
    int32_t m_decimals = 0;
    bool m_showHorizontal = true;
    bool m_showVertical = true;
    int32_t m_dragMode = 0;
    CVector2 m_downPixel;
    CRect m_downRect;
};

namespace qel_overlay {
// Rounds halves away from zero, in double.
double roundHalfAway(double v);
// The greatest number of grid lines or ruler ticks worth painting along an
// axis of the view: lines closer than 3.4 pixels are never painted, plus the
// lines just outside at both ends.
double maxLineCount(float viewPixels);
} // namespace qel_overlay
