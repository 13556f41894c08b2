// The mapping between model units and the pixels of a graphic editor view.
// QelTransform is the interface with neutral defaults; QelStdTransform adds
// zoom (pixels per world unit), the offset (world point at pixel 0), the
// scroll range and the report of the scroll bars to the panel's scroll host.
// A matrix stack maps model to world coordinates for painters that draw
// inside a transformed element (identity otherwise); only its 2D affine part
// takes part in the mapping.
//
// Guarded against bad input: a fitted rectangle that is empty, inverted or not
// finite changes nothing; scroll-bar values are clamped to the int range
// before they are converted; a singular model matrix maps pixels with its
// translation only, never to NaN.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/MatrixStack.h"
#include "math/Vector.h"

class CQelBitmap;
class CQelCanvas;
class QelGraphicModel;

// The panel that shows a view: it tells the size of its client area and
// shows the scroll bars (which: 0 horizontal, 1 vertical).
class QelScrollHost : public ReferenceQelOB {
public:
    // May leave the values untouched.
    virtual void getClientSize(int& /*width*/, int& /*height*/) {}
    virtual void setScrollBar(int /*which*/, int /*position*/, int /*page*/, int /*range*/) {}
};

class QelTransform : public ReferenceQelOB {
public:
    QelTransform() = default;
    ~QelTransform() override;
    QelTransform(const QelTransform&) = delete;
    QelTransform& operator=(const QelTransform&) = delete;

    virtual void setZoom(float /*zoom*/) {}
    virtual float getZoom() { return 1.0f; }
    virtual void attachModel(QelGraphicModel* /*model*/) {}
    virtual void updateViewSize(const CIVector2& /*size*/) {}
    virtual void zoomToRect(const CRect& /*rect*/, bool /*snap*/) {}
    virtual void zoomAt(const CVector2& /*point*/, float /*factor*/) {}
    virtual void scrollX(float /*delta*/, float /*position*/) {}
    virtual void scrollY(float /*delta*/, float /*position*/) {}
    virtual CVector2 getScale() { return CVector2(1.0f, 1.0f); }
    virtual CVector2 getShift() { return CVector2(0.0f, 0.0f); }
    virtual CRect getVisibleRect() { return CRect(); }
    virtual void setVisibleRect(const CRect& /*rect*/, bool /*snap*/) {}
    virtual CMatrix getMatrix() { return CMatrix(); }
    virtual CVector2 applyMatrix(const CVector2& p) { return p; }
    virtual CVector2 modelToPixel(const CVector2& p) { return p; }
    virtual CVector2 pixelToModel(const CVector2& p) { return p; }
    // Model units per pixel.
    virtual CVector2 getPixelSize() { return CVector2(1.0f, 1.0f); }
    // 1 / pixel size per axis; 100000 where the pixel size is 0.00001 or less.
    virtual CVector2 getPixelsPerUnit();
    // The visible part of tile (tileX, tileY) of a grid of bitmap-sized
    // tiles, scale bitmap pixels per model unit, through DrawStretch.
    virtual void drawBitmap(int tileX, int tileY, CQelCanvas* canvas, CQelBitmap* bitmap, float scale, int flags);
    // A push beyond the stack's capacity is ignored.
    virtual void pushMatrix();
    virtual void pushMultMatrix(const CMatrix& matrix);
    // Not below the first entry; answers the new depth.
    virtual int popMatrix();

    void setHost(QelScrollHost* host) { m_host = host; }
    QelScrollHost* getHost() const { return m_host.get(); }
    float getViewWidth() const { return m_viewWidth; }
    float getViewHeight() const { return m_viewHeight; }
    void setViewWidth(float width) { m_viewWidth = width; }
    void setViewHeight(float height) { m_viewHeight = height; }
    bool getKeepAspect() const { return m_keepAspect; }
    void setKeepAspect(bool on) { m_keepAspect = on; }
    bool getFlag2() const { return m_flag2; }
    void setFlag2(bool on) { m_flag2 = on; }
    bool getFlag3() const { return m_flag3; }
    void setFlag3(bool on) { m_flag3 = on; }
    MatrixStack& getMatrixStack() { return m_matrices; }

protected:
    float m_viewWidth = 256.0f;
    float m_viewHeight = 256.0f;
    bool m_keepAspect = true;
    bool m_flag2 = false;
    bool m_flag3 = true;
    qel_refptr<QelScrollHost> m_host;
    MatrixStack m_matrices;
};

class QelStdTransform : public QelTransform {
public:
    // Clamped to [minZoom, maxZoom], then the scroll bars are reported.
    void setZoom(float zoom) override;
    float getZoom() override { return m_zoom.x; }
    // View size, the model's scroll bounds widened by one visible width and
    // height on every side, view size again.
    void attachModel(QelGraphicModel* model) override;
    // Reads the size from the host (the argument is not read).
    void updateViewSize(const CIVector2& size) override;
    void zoomToRect(const CRect& rect, bool snap) override { setVisibleRect(rect, snap); }
    // Both zoom factors times factor, clamped; the offset stays.
    void zoomAt(const CVector2& point, float factor) override;
    // Nothing for a delta of 0; otherwise the visible left edge moves to
    // position units from the start of the scroll range.
    void scrollX(float delta, float position) override;
    void scrollY(float delta, float position) override;
    CRect getVisibleRect() override;
    // Fits the rectangle into the view (see the class comment for the guard).
    void setVisibleRect(const CRect& rect, bool snap) override;
    CMatrix getMatrix() override;
    CVector2 applyMatrix(const CVector2& p) override;
    CVector2 modelToPixel(const CVector2& p) override;
    CVector2 pixelToModel(const CVector2& p) override;
    CVector2 getPixelSize() override;

    // Each component clamped, then the scroll bars are reported.
    void setZoomVector(const CVector2& zoom);
    // The setters below store without any update.
    CVector2 getZoomVector() const { return m_zoom; }
    CVector2 getOffset() const { return m_offset; }
    void setOffset(const CVector2& offset) { m_offset = offset; }
    CRect getScrollRange() const { return m_scrollRange; }
    void setScrollRange(const CRect& range) { m_scrollRange = range; }
    float getMinZoom() const { return m_minZoom; }
    void setMinZoom(float zoom) { m_minZoom = zoom; }
    float getMaxZoom() const { return m_maxZoom; }
    void setMaxZoom(float zoom) { m_maxZoom = zoom; }

    // Reports both scroll bars to the host from the visible rectangle.
    void updateScrollBars();

private:
    float clampZoom(float zoom) const;
    void updateScrollBar(int which);

    CVector2 m_zoom{1.0f, 1.0f};
    CVector2 m_offset{0.0f, 0.0f};
    CRect m_scrollRange;
    float m_minZoom = 0.0625f;
    float m_maxZoom = 16.0f;
};
