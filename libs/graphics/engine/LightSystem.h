// CDeferredLightSystem: the screen-space list of the lights one light pass of
// the deferred render mode draws. Each light the scene manager hands to the
// render mode becomes a request; the system projects the light's box to the
// screen, keeps it as a paint record when the rectangle is not empty and adds
// its share of the screen to the coverage that the dynamic render scale
// reads. paintAll hands the records, in arrival order, to the render mode's
// paint callback, which draws one quad per light.
//
// CDeferredFinalizer: the last module of the shading shaders of transparent
// and refracting materials; writes the fragment colour with fog.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "shader/deferred/DeferredModuleBase.h"

class CQelCanvas;

namespace scenemanager {
class IntLight;
class SceneView;
} // namespace scenemanager

// A light accepted into the current pass.
class CDeferredPaintInfo : public ReferenceQelOB {
public:
    scenemanager::SceneView* view = nullptr;
    scenemanager::IntLight* light = nullptr;
    qel_refptr<ReferenceQelOB> shader;
    int32_t global = 0;
    int32_t reserved = 0;
    CVector3 boxMinimum{0.0f, 0.0f, 0.0f};
    CVector3 boxMaximum{0.0f, 0.0f, 0.0f};
    int32_t previousShaderInUse = 0;
    // Normalised device coordinates: min x, min y, max x, max y.
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Smallest eye-space depth of the box, at least the near depth.
    float depth = 100000.0f;
    qel_refptr<ReferenceQelOB> drawShader;
    // Largest eye-space depth of the box (infinite for a global light): the
    // light reaches no surface behind it.
    float farDepth = 100000.0f;
};

// What the render mode passes for one light.
struct SDeferredLightRequest {
    scenemanager::SceneView* view = nullptr;
    scenemanager::IntLight* light = nullptr;
    ReferenceQelOB* shader = nullptr;
    bool global = false;
    int32_t reserved = 0;
    CVector3 boxMinimum{0.0f, 0.0f, 0.0f};
    CVector3 boxMaximum{0.0f, 0.0f, 0.0f};
    bool previousShaderInUse = false;
};

class CDeferredLightSystem_PaintCallback : public ReferenceQelOB {
public:
    virtual void paintLight(CDeferredPaintInfo* info) = 0;
};

// A screen tile element; carries no data the system reads or writes.
struct STileSegment {
    int32_t first = 0;
    int32_t count = 0;
};
static_assert(sizeof(STileSegment) == 8, "a tile segment is 8 bytes");

// A rectangle in normalised device coordinates.
struct SDeferredScreenRect {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    bool isEmpty() const { return !(maxX >= minX && maxY >= minY); }
};

class CDeferredLightSystem : public ReferenceQelOB {
public:
    static constexpr int kTileSize = 32;

    CDeferredLightSystem();
    ~CDeferredLightSystem() override;

    // Stores the size and keeps a grid of ceil(w / 32) x ceil(h / 32) tiles,
    // reallocated only when the counts change.
    void setScreenSize(int width, int height);
    int getScreenWidth() const { return m_screenWidth; }
    int getScreenHeight() const { return m_screenHeight; }
    int getTileCountX() const { return m_tilesX; }
    int getTileCountY() const { return m_tilesY; }
    // Changes whenever the grid is reallocated.
    int getTileGridGeneration() const { return m_tileGeneration; }

    void setPaintCallback(CDeferredLightSystem_PaintCallback* callback) { m_paintCallback = callback; }
    void setCanvas(CQelCanvas* canvas);
    void setProjectionMatrix(const CMatrix& matrix) { m_projection = matrix; }
    void setViewMatrix(const CMatrix& matrix) { m_view = matrix; }
    void setNearDepth(float depth) { m_nearDepth = depth; }
    float getNearDepth() const { return m_nearDepth; }

    // Releases every record and resets the coverage.
    void clear();
    // Projects the light and keeps it when its rectangle is not empty.
    void addLight(const SDeferredLightRequest& request);
    // Every record to the paint callback in arrival order, then clear.
    void paintAll();
    float getCoverage() const { return m_coverage; }
    int getLightCount() const { return static_cast<int>(m_records.size()); }
    CDeferredPaintInfo* getRecord(int i) const { return m_records[static_cast<size_t>(i)]; }

    // The rectangle of the box's eight corners on the screen, clamped to
    // [-1, 1]; a box wholly off screen keeps min above max. minDepth, when
    // given, is lowered to the smallest eye depth and raised to the near depth.
    SDeferredScreenRect projectBox(const CBox& box, float* minDepth) const;
    // The largest eye-space depth of the box's corners.
    float farDepthOf(const CBox& box) const;

private:
    std::vector<qel_refptr<CDeferredPaintInfo>> m_records;
    CMatrix m_projection;
    CMatrix m_view;
    int m_screenWidth = 640;
    int m_screenHeight = 480;
    float m_nearDepth = 1.0f;
    qel_refptr<CQelCanvas> m_canvas;
    qel_refptr<CDeferredLightSystem_PaintCallback> m_paintCallback;
    std::vector<STileSegment> m_tileGrid;
    int m_tilesX = 0;
    int m_tilesY = 0;
    int m_tileGeneration = 0;
    std::vector<STileSegment> m_tileSegments;
    float m_coverage = 0.0f;
};

// Writes "{", the colour source's code into "temp_diffusetexture",
// "vec4 fragcolor = <colour>;", the fog output of "fragcolor" and "}".
class CDeferredFinalizer : public CDeferredBaseFinalizer {
public:
    explicit CDeferredFinalizer(CVector4Source* colorSource);
    CQelString getClassName() override { return u"CDeferredFinalizer"; }
    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
};
