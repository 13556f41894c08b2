// CBaseDrawAbleSurface: a texture that the renderer draws the scene into from
// a view of its own (a light's shadow map, an environment map), with the
// bookkeeping that lets the render mode redraw only surfaces that are out of
// date, and only the part of them that changed. SDrawAbleViewInfo is the
// surface's view: projection, view and texture-lookup matrices.
//
// The surface clock is a process-wide time in seconds that the render mode
// sets at the start of each frame; invalidateRegion stamps it and
// needsUpdate compares against it. Main thread only.
//
// The shadow-map and environment surfaces derive from the base
// (shader/deferred/DrawAbleSurface.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "engine/CasterShares.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"

class CQelBitmap;
class CQelCanvas;
class CQelString;
class CFrameBufferObject;

class SDrawAbleViewInfo : public CQelOB {
public:
    // Computes projection, model-view and texture matrix from the fields;
    // the projection is scaled by (1, 1, -1), the texture matrix is
    // bias x projection x model-view.
    void update();
    // m_renderedtexturematrix = m_texturematrix.
    void saveTextureMatrix() { m_renderedtexturematrix = m_texturematrix; }
    // m_direction = d and m_rotation the (pitch, yaw, 0) angles of d.
    void setDirection(const CVector3& d);
    // 32 x m_basebias / (m_far - m_near).
    float getDepthBias() const;
    // 2 x m_far / width.
    float getFarTexelSize(float width) const;
    // The diagnostic lines through the log sink.
    void print(const CQelString& name) const;

    int32_t m_mode = 0;
    CVector3 m_position{0.0f, 0.0f, 0.0f};
    CVector3 m_rotation{0.0f, 0.0f, 0.0f};
    CVector3 m_spottarget{0.0f, 0.0f, 1.0f};
    CVector3 m_direction{0.0f, 0.0f, 1.0f};
    float m_openangle = 90.0f;
    float m_aspect = 1.0f;
    float m_near = 0.001f;
    float m_far = 10.0f;
    float m_maxmove = 0.5f;
    float m_basebias = 0.01f;
    float m_userpixelsize = 0.0f;
    float m_maxturn = 0.01f;
    CMatrix m_modelview;
    CMatrix m_projection;
    CMatrix m_texturematrix;
    CMatrix m_renderedtexturematrix;
    uint8_t m_valid = 0;
    uint8_t m_orthogonal = 0;
    CVector3 m_center{0.0f, 0.0f, 0.0f};
    // left, bottom, right, top of the orthographic volume.
    CRect m_orthogonalrect{-20.0f, -20.0f, 20.0f, 20.0f};
};

// A pixel rectangle of a surface (x0, y0) to (x1, y1).
struct STexelRect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    friend constexpr bool operator==(const STexelRect&, const STexelRect&) = default;
};

class CBaseDrawAbleSurface : public ReferenceQelOB {
public:
    CBaseDrawAbleSurface();
    CBaseDrawAbleSurface(CQelCanvas* canvas, int32_t width, int32_t height, ReferenceQelOB* light = nullptr);
    ~CBaseDrawAbleSurface() override;

    static void setSurfaceClock(double seconds);
    static double getSurfaceClock();

    // Recomputes the view from the surface's owner; nothing in the base.
    virtual void updateView() {}
    // Cube-map containers are disabled: only their faces are drawn.
    virtual bool isEnabled() { return true; }
    SDrawAbleViewInfo& getViewInfoDirect() { return viewInfo; }
    // updateView, then the view.
    virtual SDrawAbleViewInfo& getViewInfo()
    {
        updateView();
        return viewInfo;
    }
    // The dirty rectangle in pixels, one texel wider on each side, clipped to the map.
    virtual STexelRect getTexelRect();
    // The dirty parts in pixels as getTexelRect gives the whole: the places
    // marked since the map was last drawn, overlapping ones merged, at most
    // kMaxDirtyParts (a further place joins the part it grows least). Their
    // union is the dirty rectangle; when that was set otherwise, the one
    // part is getTexelRect().
    std::vector<STexelRect> getTexelParts();
    virtual void setLight(ReferenceQelOB* light) { m_light = light; }
    virtual ReferenceQelOB* getLight() { return m_light; }
    // True when updateInterval is 0, else once the surface clock is past
    // dirtySince + updateInterval.
    virtual bool needsUpdate();
    virtual void setTexelSizeHint(float value) { texelSizeHint = value; }
    // Width of one texel of an orthographic map in world units.
    virtual float getTexelWorldSize();
    virtual void setUpdateInterval(double seconds) { updateInterval = seconds; }
    // The smaller of the eye's distance to the camera and 4 x |time - dirtySince|.
    virtual double getUpdatePriority(const CVector3& cameraPosition, double cameraTime);
    // Hook of invalidateRegion; nothing in the base.
    virtual void onRegionInvalidated(const float /*rect*/[4], const CBox& /*box*/, const CMatrix* /*transform*/,
                                     int32_t /*flag*/)
    {
    }
    // Marks the part of the map that the box (moved by transform, when
    // given) covers; a box beyond m_far or off the map changes nothing.
    virtual void invalidateRegion(const CBox& box, const CMatrix* transform, int32_t flag);
    // When enabled: marks the surface dirty and the whole map for redrawing.
    virtual void invalidate()
    {
        if (!isEnabled())
            return;
        dirty = 1;
        dirtyRect[0] = -1.0f;
        dirtyRect[1] = -1.0f;
        dirtyRect[2] = 1.0f;
        dirtyRect[3] = 1.0f;
        dirtyPartCount = 0;
        ++wholeSerial;
    }
    virtual bool isDirty() { return dirty != 0; }
    virtual bool isRendered() { return rendered != 0; }
    virtual void markRendered()
    {
        dirty = 0;
        rendered = 1;
    }
    virtual int32_t getWidth() { return width; }
    virtual int32_t getHeight() { return height; }
    virtual CQelBitmap* getBitmap() { return bitmap; }
    virtual CBaseDrawAbleSurface* getSubSurface(int /*i*/) { return nullptr; }
    virtual int getSubSurfaceCount() { return 0; }
    virtual void setFrameNumber(int32_t n) { frameNumber = n; }
    virtual int32_t getFrameNumber() { return frameNumber; }
    virtual bool isFrame(int32_t n) { return n == frameNumber; }
    // Attaches the surface's texture to the frame buffer; nothing in the base.
    virtual void attachTo(CFrameBufferObject* /*frameBuffer*/, int /*index*/) {}

    // A whole redraw of a drawn map may be spread over frames into a second
    // texture behind the shown one: the shown map (and the matrix it was
    // drawn with) stays in use until the one behind is whole, then the two
    // change places. canDrawBehind makes the texture behind when needed;
    // false when the surface has none. While setDrawBehind(true) holds,
    // attachTo attaches the texture behind.
    virtual bool canDrawBehind() { return false; }
    virtual void setDrawBehind(bool /*on*/) {}
    virtual void swapBehind() {}
    // True while a spread redraw runs (some slices drawn behind).
    bool isSpreading() const { return spreadSlice >= 0; }
    // Ends a spread redraw that is left unfinished (its slices are dropped).
    void cancelSpread()
    {
        spreadSlice = -1;
        spreadMarks.clear();
        casterShares.cancel();
    }
    // The places marked while a spread redraw ran, marked again for the map
    // now shown (the slices drawn before a mark may miss its change).
    void markAgainWhatChangedWhileSpreading();

    SDrawAbleViewInfo viewInfo;
    // The part to redraw in normalised device coordinates (x0, y0, x1, y1).
    float dirtyRect[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    // The places within dirtyRect marked since the last draw (same units).
    static constexpr int kMaxDirtyParts = 8;
    float dirtyParts[kMaxDirtyParts][4] = {};
    int32_t dirtyPartCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameNumber = 0;
    qel_refptr<CQelBitmap> bitmap;
    CQelCanvas* canvas = nullptr;
    double dirtySince = 0.0;
    double updateInterval = 0.0;
    float texelSizeHint = -1.0f;
    uint8_t rendered = 0;
    uint8_t dirty = 0;
    // Counts the invalidate calls (the view or everything changed).
    uint32_t wholeSerial = 0;
    // The next slice of a spread redraw, -1 when none runs; its number of
    // slices and the wholeSerial it began at (a later invalidate leaves the
    // map due whole again once it is shown).
    int32_t spreadSlice = -1;
    int32_t spreadShares = 0;
    uint32_t spreadSerial = 0;
    // The view a spread redraw draws with (the one the map was due in).
    SDrawAbleViewInfo spreadView;
    // The places (as dirtyRect) marked while the spread redraw ran.
    std::vector<std::array<float, 4>> spreadMarks;
    // What the map's casters drew into it, and the shares of its spread.
    CasterShares casterShares;

protected:
    void addDirtyPart(const float rect[4]);
    // Marks a place (normalised device coordinates, clipped to the map).
    void markPlace(const float rect[4]);

    qel_refptr<ReferenceQelOB> m_light;
};
