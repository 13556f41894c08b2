// The deferred painter: the one store of translucent polygons of a painting
// cycle. Everything translucent (sprites, particles, ribbons, the near parts
// of meshes) is converted into the vertex layout of the material that draws
// it, stored with its distance from the camera, sorted far to near when the
// cycle ends and drawn through a streaming batcher that merges consecutive
// polygons of one material (and stage) into one indexed draw.
//
//   DeferredPainter            the scene manager's one painter: its own
//                              instance, the store and the quad writers
//   CUniversalDeferredPainter  the store: at most 5000 polygons (and sort
//                              keys) and 1,920,000 vertex bytes; it grows
//                              with use (doubling) and keeps what the busiest
//                              cycle needed, so a port that paints a few
//                              sprites never holds or clears the whole store
//   CStreamedPainter           the batch: 8192 vertex bytes, 192 16-bit
//                              indices, drawn from a vertex and an index
//                              buffer of the canvas (client arrays when the
//                              canvas has no buffers)
//
// A cycle: reset, the instances add polygons, paint. What exceeds a capacity
// is dropped silently. Corners are converted in a 512-byte scratch area: a
// layout whose converted corners do not fit is refused (logged once); a
// polygon whose vertices or fan indices do not fit one batch is drawn alone
// in a temporary batch of its own size, never into the fixed arrays.
// Indices read from mesh data are checked against the vertex count of the
// collection when it is known; a primitive with an index outside is skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "scene/SceneCore.h"

class CQelCanvas;
class CQelVertexDescription;
class CQelVertexBuffer;
class CQelIndexBuffer;

namespace scenemanager {

class DeferredMaterial;
class PixelMaterial;
class SceneInstance;
class SystemPort;

// One corner handed to the painter.
struct DeferredVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float u = 0.0f, v = 0.0f, w = 0.0f;
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    CVector3 position() const { return CVector3(x, y, z); }
    void setPosition(const CVector3& p)
    {
        x = p.x;
        y = p.y;
        z = p.z;
    }
};

// One stored polygon.
struct UniversalPolygonDeferred {
    float distance = 0.0f;
    PixelMaterial* material = nullptr;
    BaseInstance* instance = nullptr;
    int32_t vertexCount = 0;
    int32_t offset = 0;
    int32_t stage = 0;
};

// One sort key.
struct UniversalDeferredIndex {
    int32_t polygon = 0;
    float distance = 0.0f;
};

// The batcher of the painting walk.
class CStreamedPainter : public ReferenceQelOB {
public:
    static constexpr int kBatchBytes = 8192;
    static constexpr int kBatchIndices = 192;

    CStreamedPainter(SystemPort* port, BaseInstance* ownInstance);
    ~CStreamedPainter() override;

    // Prepares the batch for one polygon of vertexCount vertices and
    // indexCount indices: breaks on material, stage and (for per-instance
    // shader interfaces) instance, and flushes a batch the polygon would
    // overfill.
    void begin(PixelMaterial* material, BaseInstance* instance, int32_t stage, int32_t vertexCount,
               int32_t indexCount);
    // Appends the polygon's vertices (count x stride bytes) and its fan
    // indices. A polygon too large for the batch is drawn alone at once.
    void appendPolygon(const uint8_t* vertices, int32_t vertexCount, int32_t stride);
    void flush();
    void flushIfNeeded();
    void finish();
    void resetState();

    PixelMaterial* getCurrentMaterial() const { return m_material; }
    BaseInstance* getCurrentInstance() const { return m_instance; }
    int32_t getIndexCount() const { return m_indexCount; }
    int32_t getVertexCount() const { return m_vertexCount; }
    int32_t getByteCount() const { return m_byteCount; }

private:
    void draw(const uint8_t* vertices, int32_t bytes, const uint16_t* indices, int32_t indexCount);

    PixelMaterial* m_material = nullptr;
    BaseInstance* m_instance = nullptr;
    int32_t m_indexCount = 0;
    int32_t m_vertexCount = 0;
    int32_t m_byteCount = 0;
    SystemPort* m_port;
    BaseInstance* m_ownInstance;
    std::vector<uint8_t> m_bytes;
    std::vector<uint16_t> m_indices;
    qel_refptr<CQelVertexBuffer> m_vertexBuffer;
    qel_refptr<CQelIndexBuffer> m_indexBuffer;
    bool m_buffersTried = false;
};

// The store.
class CUniversalDeferredPainter : public ReferenceQelOB {
public:
    static constexpr int kMaxPolygons = 5000;
    static constexpr int kVertexBytes = 1920000;

    CUniversalDeferredPainter(SystemPort* port, BaseInstance* ownInstance);
    ~CUniversalDeferredPainter() override;

    // The translucent primitives of one draw command of a mesh part:
    // primitive 0 triangles (each its own polygon), 1 polygon and 3 fan (one
    // polygon), others are not collected. vertices is the collection's data
    // in the material's layout; vertexCount the number of vertices it holds
    // (-1: unknown, indices and ranges then go unchecked). indexWidth 2 or 4.
    // With transform the positions are moved by the instance's world matrix
    // for culling and distance.
    void addIndexedPrimitives(int32_t primitive, PixelMaterial* material, BaseInstance* instance, int32_t first,
                              int32_t count, const uint8_t* vertices, int32_t vertexCount, const uint8_t* indices,
                              int32_t indexWidth, bool transform);
    void addPrimitives(int32_t primitive, PixelMaterial* material, BaseInstance* instance, int32_t first,
                       int32_t count, const uint8_t* vertices, int32_t vertexCount, bool transform);
    // Stores n converted vertices (in the material's layout) as one polygon
    // after the capacity and culling tests; false when dropped.
    bool storePolygon(PixelMaterial* material, BaseInstance* instance, const uint8_t* vertices, int32_t n,
                      int32_t stride, int32_t positionOffset);
    // Sorts far to near and draws.
    void paint();
    void clear();

    int32_t getPolygonCount() const { return m_polygonCount; }
    int32_t getUsedBytes() const { return m_usedBytes; }
    const UniversalPolygonDeferred& getPolygon(int32_t i) const { return m_polygons[static_cast<size_t>(i)]; }
    const uint8_t* getVertexBytes() const { return m_vertexBytes.data(); }
    // Vertex bytes and polygons the store holds room for now.
    int32_t getReservedBytes() const { return static_cast<int32_t>(m_vertexBytes.size()); }
    int32_t getReservedPolygons() const { return static_cast<int32_t>(m_polygons.size()); }
    CStreamedPainter* getStreamedPainter() const { return m_streamed.get(); }

private:
    // Room for one more polygon of bytes vertex bytes (within the caps,
    // which the callers have checked).
    void makeRoom(int32_t bytes);
    // Collects one primitive given by vertex numbers (already checked).
    void collect(int32_t primitive, PixelMaterial* material, BaseInstance* instance, const uint8_t* vertices,
                 const uint32_t* numbers, int32_t count, bool transform);

    std::vector<UniversalPolygonDeferred> m_polygons;
    int32_t m_polygonCount = 0;
    std::vector<UniversalDeferredIndex> m_keys;
    std::vector<uint8_t> m_vertexBytes;
    int32_t m_usedBytes = 0;
    SystemPort* m_port;
    qel_refptr<CStreamedPainter> m_streamed;
    BaseInstance* m_ownInstance;
    std::vector<uint32_t> m_numbers;  // vertex numbers of one command (reused)
};

class DeferredPainter : public ReferenceQelOB, public NearGeometrySink {
public:
    static constexpr int kScratchBytes = 512;
    static constexpr float kSurfaceLift = 0.02f;

    // owner is the scene manager (a SystemPort; any other owner gives a
    // painter without camera or stage, which stores and draws nothing).
    explicit DeferredPainter(SceneCore* owner);
    ~DeferredPainter() override;

    // Draws what was collected since the last reset (far to near).
    virtual void paint();
    // Forgets what was collected.
    virtual void reset();

    // --- the entries of the quad writers
    // Four corners in polygon order; the colour goes to all of them.
    void addQuad(PixelMaterial* material, BaseInstance* instance, DeferredVertex* corners, const CVector4& colour);
    void addFrameQuad(DeferredMaterial* material, BaseInstance* instance, DeferredVertex* corners, int32_t frame,
                      const CVector4& colour);
    void addPolygon(PixelMaterial* material, BaseInstance* instance, int32_t count, DeferredVertex* corners,
                    const CVector4& colour);

    // --- the quad writers (angle in degrees, sizes full widths)
    void addBillboard(DeferredMaterial* material, BaseInstance* instance, int32_t frame, const CVector3& position,
                      float width, float height, float angle, const CVector4& colour);
    void addUprightBillboard(DeferredMaterial* material, BaseInstance* instance, int32_t frame,
                             const CVector3& position, float width, float height, float angle,
                             const CVector4& colour);
    void addViewUprightBillboard(DeferredMaterial* material, BaseInstance* instance, int32_t frame,
                                 const CVector3& position, float width, float height, float angle,
                                 const CVector4& colour);
    void addScreenQuad(DeferredMaterial* material, BaseInstance* instance, int32_t frame, const CVector3& position,
                       float width, float height, float angle, const CVector4& colour);
    void addSurfaceQuad(DeferredMaterial* material, BaseInstance* instance, int32_t frame, const CVector3& position,
                        const CVector3& normal, float width, float height, float angle, const CVector4& colour);
    void addRibbon(DeferredMaterial* material, BaseInstance* instance, const CVector3* points, int32_t count,
                   float width, const CVector4& colour, float textureLength, float textureOffset);
    // The two side points of point i of a ribbon.
    void ribbonSidePoints(const CVector3* points, int32_t count, int32_t i, float halfWidth, CVector3& side1,
                          CVector3& side2) const;

    // --- the near path of triangle meshes (NearGeometrySink)
    void addPrimitives(int32_t primitive, int32_t first, int32_t count, PixelMaterial* material,
                       SceneInstance* instance, const uint8_t* vertices, int32_t vertexCount,
                       bool transform) override;
    void addIndexedPrimitives(int32_t primitive, int32_t first, int32_t count, PixelMaterial* material,
                              SceneInstance* instance, const uint8_t* vertices, int32_t vertexCount,
                              const uint8_t* indices, int32_t indexWidth, bool transform) override;

    SceneCore* getOwner() const { return m_owner; }
    SystemPort* getPort() const { return m_port; }
    SceneInstance* getOwnInstance() const { return m_ownInstance.get(); }
    CUniversalDeferredPainter* getStore() const { return m_store.get(); }
    CVector3 getCameraPosition() const;

private:
    // Places a quad from two unit axes and adds it with the frame's
    // texture coordinates.
    void placeQuad(DeferredMaterial* material, BaseInstance* instance, int32_t frame, const CVector3& position,
                   const CVector3& right, const CVector3& up, float width, float height, float angle,
                   const CVector4& colour, const CVector3& lift);
    // Places a camera-facing quad whose normal runs along facing (the
    // camera's right breaks the tie when facing is vertical). An upright one
    // lays facing into the ground plane first and is skipped while facing
    // points straight up. Needs the port.
    void placeBillboard(DeferredMaterial* material, BaseInstance* instance, int32_t frame, const CVector3& position,
                        float width, float height, float angle, const CVector4& colour, CVector3 facing,
                        bool upright);
    // Axes from a facing direction with the fallback vector.
    static void axesFrom(const CVector3& facing, const CVector3& fallback, CVector3& right, CVector3& up);
    // Converts n corners into the material's layout in the scratch area;
    // false (logged once per layout) when they do not fit.
    bool convert(PixelMaterial* material, const DeferredVertex* corners, int32_t n, int32_t& stride,
                 int32_t& positionOffset);

    qel_refptr<SceneInstance> m_ownInstance;
    qel_refptr<CUniversalDeferredPainter> m_store;
    SceneCore* m_owner;
    SystemPort* m_port;
    CQelCanvas* m_canvas;
    alignas(16) uint8_t m_scratch[kScratchBytes];
    const CQelVertexDescription* m_refusedLayout = nullptr;
};

} // namespace scenemanager
