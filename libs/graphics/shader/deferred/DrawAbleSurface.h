// The render-to-texture surfaces of the deferred renderer: shadow maps of
// lights (one 2D depth map for a spot light, a near and a far one for a
// directional light, a cube map of coded distances for a point light) and
// the environment cube map. Cube maps are containers of six face surfaces;
// the containers are disabled and only their faces are drawn.
//
// Shadow views follow their light (CAdvancedLight): a point map moves with
// the light's position; a spot map looks from the light's position along the
// spot (the negated direction the light manager stores, i.e. the advanced
// light's direction as the lighting reads it) and is re-planned when the
// position or the direction changes by more than 0.01; a directional map
// follows the camera within m_maxmove and m_maxturn.
//
// A surface whose light has no owner any more (its engine light was
// removed) is skipped by the owner's callbacks; its view still follows the
// record. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "shader/surface/DrawAbleSurface.h"

class CAdvancedLight;

class CBaseShadowMapSurface : public CBaseDrawAbleSurface {
public:
    CBaseShadowMapSurface(CAdvancedLight* owner, CQelCanvas* canvas, int32_t width, int32_t height,
                          ReferenceQelOB* light = nullptr);
    void updateView() override;
    CAdvancedLight* getOwner() const { return owner; }

    CAdvancedLight* owner;
};

class CShadowMapSimpleSurface : public CBaseShadowMapSurface {
public:
    // A width x height 24-bit depth texture, clamped to its border, linear,
    // with depth comparison.
    CShadowMapSimpleSurface(CAdvancedLight* owner, CQelCanvas* canvas, int32_t width, int32_t height,
                            ReferenceQelOB* light = nullptr);
    // The depth texture as the depth attachment, whatever the index (the
    // one behind while it is drawn).
    void attachTo(CFrameBufferObject* frameBuffer, int index) override;
    // A second depth texture like the first, made on the first call.
    bool canDrawBehind() override;
    void setDrawBehind(bool on) override { drawingBehind = on && behind; }
    void swapBehind() override;

    uint8_t isNear = 0;
    qel_refptr<CQelBitmap> behind;
    bool drawingBehind = false;
};

class CShadowMapCubeMapSurface;

class CSubShadowMapCubeMapSurface : public CBaseShadowMapSurface {
public:
    CSubShadowMapCubeMapSurface(CAdvancedLight* owner, CQelCanvas* canvas, int32_t width, int32_t height,
                                ReferenceQelOB* light, CShadowMapCubeMapSurface* cube, int32_t face);
    // The parent's cube face as colour attachment 0.
    void attachTo(CFrameBufferObject* frameBuffer, int index) override;
    CShadowMapCubeMapSurface* getCube() const { return cube; }
    int32_t getFace() const { return face; }

    CShadowMapCubeMapSurface* cube;
    int32_t face;
};

class CShadowMapCubeMapSurface : public CBaseShadowMapSurface {
public:
    // An RGBA8 cube texture (clamped to the edge, linear) and its six faces.
    CShadowMapCubeMapSurface(CAdvancedLight* owner, CQelCanvas* canvas, int32_t width, int32_t height,
                             ReferenceQelOB* light = nullptr);
    bool isEnabled() override { return false; }
    CBaseDrawAbleSurface* getSubSurface(int i) override;
    int getSubSurfaceCount() override { return static_cast<int>(faces.size()); }
    void attachTo(CFrameBufferObject* /*frameBuffer*/, int /*index*/) override {}

    std::vector<qel_refptr<CSubShadowMapCubeMapSurface>> faces;
};

class CEnvMapCubeMapSurface;

class CSubEnvMapCubeMapSurface : public CBaseDrawAbleSurface {
public:
    CSubEnvMapCubeMapSurface(CQelCanvas* canvas, int32_t width, int32_t height, ReferenceQelOB* light,
                             CEnvMapCubeMapSurface* cube, int32_t face);
    void attachTo(CFrameBufferObject* frameBuffer, int index) override;
    CEnvMapCubeMapSurface* getCube() const { return cube; }
    int32_t getFace() const { return face; }

    CEnvMapCubeMapSurface* cube;
    int32_t face;
};

class CEnvMapCubeMapSurface : public CBaseDrawAbleSurface {
public:
    // An RGB8 cube texture and its six faces; the user places the faces' views.
    CEnvMapCubeMapSurface(CQelCanvas* canvas, int32_t width, int32_t height, ReferenceQelOB* light = nullptr);
    bool isEnabled() override { return false; }
    CBaseDrawAbleSurface* getSubSurface(int i) override;
    int getSubSurfaceCount() override { return static_cast<int>(faces.size()); }
    void attachTo(CFrameBufferObject* /*frameBuffer*/, int /*index*/) override {}

    std::vector<qel_refptr<CSubEnvMapCubeMapSurface>> faces;
};

// The rotation (x, y, z in degrees) of a cube face's view, faces in the order
// +X, -X, +Y, -Y, +Z, -Z; (0, 0, 0) for numbers outside 0..5.
CVector3 cubeFaceRotation(int32_t face);
