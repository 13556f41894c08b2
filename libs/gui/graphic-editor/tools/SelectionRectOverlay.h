// The selection handles: the bounding box of the selection with eight
// handles. In scale mode the handles resize the box and the selection is
// mapped from the old box onto the new one; in rotate/shear mode the corners
// turn the selection about a pivot, the edges shear it and a ninth handle
// moves the pivot. The finished drag is one undoable transform of the
// selection through the view. The default mouse tool switches the mode.
#pragma once

#include <cstdint>

#include "graphic-editor/tools/GraphicOverlay.h"
#include "math/Matrix.h"

class QelSelectionRectOverlay : public QelGraphicOverlay {
public:
    CQelString getClassName() override;

    void paintOver() override;
    bool mouseDown(QelToolEvent& event) override;
    void mouseMove(QelToolEvent& event) override;
    void mouseUp(QelToolEvent& event) override;

    // With rotation enabled, switches between scale and rotate/shear mode.
    virtual void toggleMode();
    virtual void resetMode();

    // The box or matrix the drag by delta leaves (constrain: corners keep the
    // aspect ratio, rotations go in steps of 5 degrees).
    void computeDrag(const CVector2& delta, bool constrain);
    // Hands the drag to the view (or sets the pivot of the selection).
    void applyDrag();

    // Handle positions: 0 (x0, y0), 1 (x1, y1), 2 (x1, y0), 3 (x0, y1), edges
    // 4 x0, 5 x1, 6 y0, 7 y1; handleOffset pixels outside the box.
    CVector2 handlePosition(int handle) const;
    // The matrix mapping startRect onto dragRect.
    static CMatrix rectToRectMatrix(const CRect& from, const CRect& to);

    CRect getBounds() const { return m_bounds; }
    void setBounds(const CRect& r) { m_bounds = r; }
    CRect getStartRect() const { return m_startRect; }
    void setStartRect(const CRect& r) { m_startRect = r; }
    CRect getDragRect() const { return m_dragRect; }
    void setDragRect(const CRect& r) { m_dragRect = r; }
    float getHandleOffset() const { return m_handleOffset; }
    void setHandleOffset(float pixels) { m_handleOffset = pixels; }
    int getHandle() const { return m_handle; }
    void setHandle(int handle) { m_handle = handle; }
    bool getRotationEnabled() const { return m_rotationEnabled; }
    void setRotationEnabled(bool on) { m_rotationEnabled = on; }
    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    CVector2 getDownPoint() const { return m_downPoint; }
    void setDownPoint(const CVector2& p) { m_downPoint = p; }
    float getAngle() const { return m_angle; }
    float getShear() const { return m_shear; }
    CVector2 getPivot() const { return m_pivot; }
    CVector2 getNewPivot() const { return m_newPivot; }
    const CMatrix& getMatrix() const { return m_matrix; }

private:
    // Bounds and pivot from the current selection.
    void measureSelection();
    void paintFeedback(bool moving);
    CVector2 pixelSize() const;

    CRect m_bounds;
    CRect m_startRect;
    CRect m_dragRect;
    float m_handleOffset = 3.0f;
    int32_t m_handle = -1;
    bool m_rotationEnabled = false;
    CVector2 m_pivot;
    CVector2 m_newPivot;
    float m_angle = 0.0f;
    float m_shear = 0.0f;
    int32_t m_mode = 0;
    CVector2 m_downPoint;
    CMatrix m_matrix;
};
