// The software 3D pipeline: triangles of transformed vertices (view-space
// x, y, z, one unused float, then the attributes) are rejected before the
// near distance and wholly beyond the far one, clipped at z = -near,
// projected, clipped at the viewport edges when a vertex leaves the
// 2048-pixel guard band, split into fans and scan-converted in 28.4 fixed
// point (top-left rule, counter-clockwise on screen only) into spans of the
// pixel drawer. Depth is 1/w; attributes interpolate perspective-correctly.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "software/BinDrawer.h"

class SoftwareRenderer;

class ClippingPipeline : public CQelOB {
public:
    static constexpr int kSlotFloats = 64;
    static constexpr int kMaxPolygon = 9;

    struct Polygon {
        int32_t count = 0;
        alignas(16) float vertex[kMaxPolygon][kSlotFloats];
    };
    struct TriangleSlot {
        int32_t vertexCount = 3;
        int32_t floatsPerVertex = 7;
        int32_t received = 0;
        alignas(16) float vertex[3][kSlotFloats];
    };

    explicit ClippingPipeline(SoftwareRenderer* renderer) : m_renderer(renderer) {}

    // Copies the vertex into the slot; the third one runs the near stage.
    void addVertex(int slot, int index, const float* vertex);
    // Projects, rejects, clips in screen space and draws the fan.
    void clipAndProject(Polygon& polygon);
    int popSlot() { return m_freeSlots[--m_freeCount]; }

    int32_t attributeCount = 3;
    int32_t floatsPerVertex = 7;
    int32_t bytesPerVertex = 28;
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float nearDistance = 1.0f;
    float farDistance = 1000.0f;
    TriangleSlot slots[2];
    Polygon nearOutput;
    Polygon screenWork[2];
    float viewportX = 0.0f, viewportY = 0.0f, viewportWidth = 640.0f, viewportHeight = 480.0f;
    float halfWidth = 320.0f, halfHeight = 240.0f, centreX = 320.0f, centreY = 240.0f;

private:
    void nearStage(TriangleSlot& slot);
    void drawFan(const Polygon& polygon);

    SoftwareRenderer* m_renderer;
    int32_t m_freeSlots[2] = {1, 0};
    int32_t m_freeCount = 2;
};

class SoftwareRenderer : public CQelOB {
public:
    explicit SoftwareRenderer(CBaseBinDrawer* spanDrawer);
    ~SoftwareRenderer() override;

    void setViewport(float x, float y, float width, float height);
    // n floats a vertex (4 + attributes); clamped to 4 .. 4 + 16.
    void setVertexSize(int n);
    void setProjectionMatrix(const float m[16]);
    void setModelViewMatrix(const float m[16]);
    // The target whose cancel flag stops a triangle (may be null).
    virtual void setTarget(ReferenceQelOB* target);
    void setSpanDrawer(CBaseBinDrawer* drawer) { m_spanDrawer = drawer; }

    // Three transformed vertices of the current size.
    void drawTriangle(const float* v0, const float* v1, const float* v2);
    // Three screen vertices (x, y, 1/w, unused, attributes not premultiplied).
    void rasterizeTriangle(const float* v0, const float* v1, const float* v2);

    int getAttributeCount() const { return m_attributeCount; }
    ClippingPipeline& getClipping() { return *m_clipping; }

    float projectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float modelViewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float viewportCentreX = 320.0f, viewportCentreY = 240.0f, viewportHalfWidth = 320.0f,
          viewportHalfHeight = 240.0f;

private:
    bool cancelled() const;

    int32_t m_attributeCount = 3;
    ClippingPipeline* m_clipping;
    CBaseBinDrawer* m_spanDrawer; // not owned
    qel_refptr<ReferenceQelOB> m_target;
};
