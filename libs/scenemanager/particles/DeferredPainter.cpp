/*
 * Collects polygons, sorts them by their distance from the camera and draws them from far to near
 * in batches. DeferredPainter builds quads, billboards and ribbons, converts their corners to the
 * vertex layout of the material and hands them to CUniversalDeferredPainter, which also takes mesh
 * vertices that are already in that layout. That store culls, measures and copies a polygon when
 * it is added; its paint sorts the records and feeds them to CStreamedPainter, which joins
 * neighbours of equal state into one indexed draw. Painting leaves the store filled, so reset has
 * to run before a new set of polygons is gathered.
 */
#include "particles/DeferredPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/Canvas.h"
#include "core/Log.h"
#include "particles/DeferredMaterial.h"
#include "port/SystemPort.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

namespace scenemanager {

namespace {

// The index type handed to both canvas draw calls; it goes with the uint16_t index arrays built
// here.
constexpr int32_t kIndex16 = 1;

// Null when the material or its shader is missing, so callers test this one result instead of the
// whole chain.
CQelVertexDescription* layoutOf(const PixelMaterial* material)
{
    if (!material || !material->getShader())
        return nullptr;
    return material->getShader()->getVertexDescription();
}

// The byte offset of the position element, -1 when there is none or its
// three floats do not lie inside the stride.
int32_t positionOffsetOf(const CQelVertexDescription& d)
{
    const int i = d.find(0);
    if (i < 0)
        return -1;
    const CQelVertexProperty& e = d.getElement(i);
    // With a stride of 32 the largest offset accepted is 20, because the 12 bytes of x, y and z
    // must end inside the vertex. readPosition relies on this and tests nothing itself.
    if (e.type == 1 || e.count < 3 || e.offset < 0 || e.offset + 12 > d.getStride())
        return -1;
    return e.offset;
}

CVector3 readPosition(const uint8_t* vertex, int32_t positionOffset)
{
    float p[3];
    // Copied bytewise because the offset and stride come from the layout and need not leave the
    // floats aligned.
    std::memcpy(p, vertex + positionOffset, sizeof p);
    return CVector3(p[0], p[1], p[2]);
}

// Packs red into the lowest byte and alpha into the highest. Fractions are cut off: (1, 0.5, 0, 1)
// gives 255, 127, 0 and 255, which is 0xFF007FFF.
uint32_t packColour(const DeferredVertex& c)
{
    auto byte = [](float f) -> uint32_t {
        const float s = f * 255.0f;
        // Written as a negated comparison so that a NaN also ends up as 0; converting it to an
        // integer would be undefined.
        if (!(s > 0.0f))
            return 0u;
        return s >= 255.0f ? 255u : static_cast<uint32_t>(s);
    };
    return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

// Culling: the polygon faces the camera when the product is above 0.
bool facesCamera(const CVector3& p0, const CVector3& p1, const CVector3& p2, const CVector3& camera)
{
    // Takes the plane from the first three vertices only, so their winding decides. With the
    // camera at the origin, p0 = (0,0,1), p1 = (1,0,1) and p2 = (0,1,1), the cross product is
    // (0,0,1) and the result 1, so the polygon is kept. A polygon seen exactly edge-on or without
    // area gives 0 and is dropped.
    return (p0 - camera) * ((p1 - p0) ^ (p2 - p0)) > 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// CStreamedPainter

CStreamedPainter::CStreamedPainter(SystemPort* port, BaseInstance* ownInstance)
    : m_port(port), m_ownInstance(ownInstance), m_bytes(kBatchBytes), m_indices(kBatchIndices)
{
}

CStreamedPainter::~CStreamedPainter() = default;

// Forgets a pending batch without drawing it, unlike finish. With the material at null, the next
// begin that brings a material takes the branch that sets the stage.
void CStreamedPainter::resetState()
{
    m_material = nullptr;
    m_instance = nullptr;
    m_indexCount = 0;
    m_vertexCount = 0;
    m_byteCount = 0;
}

// Prepares the state for the next appendPolygon and has to be called before it: it draws the
// pending batch first if the new polygon cannot share its material, stage or instance, or would
// not fit. The counts are those of the coming polygon.
void CStreamedPainter::begin(PixelMaterial* material, BaseInstance* instance, int32_t stage, int32_t vertexCount,
                             int32_t indexCount)
{
    if (!m_port)
        return;
    if (material != m_material || stage != m_port->getStage()) {
        // The flush comes before any of the state below changes, because draw works with the
        // current m_material, m_instance and port and the pending polygons belong to the old ones.
        flushIfNeeded();
        m_port->setStage(stage);
        m_material = material;
        m_instance = instance;
    } else {
        frShaderInterface* face = material && material->getShader() ? material->getShader()->getShaderInterface(stage)
                                                                      : nullptr;
        // Only a per-instance shader interface forces a batch to be split between instances.
        // Otherwise polygons of several instances are joined, and the whole batch is drawn with
        // the instance given last.
        if (face && face->isPerInstance() && instance != m_instance)
            flushIfNeeded();
        m_instance = instance;
    }
    const CQelVertexDescription* layout = layoutOf(material);
    const int64_t stride = layout ? layout->getStride() : 0;
    // An empty batch is not flushed, however large the coming polygon is; appendPolygon deals with
    // that case. The sums are made in 64 bits so that large counts cannot wrap.
    if (m_indexCount > 0 &&
        (m_byteCount + int64_t(vertexCount) * stride >= kBatchBytes || int64_t(m_indexCount) + indexCount >= kBatchIndices))
        flush();
}

// Appends the polygon as a fan of triangles around its first vertex, which covers a convex polygon
// exactly. n vertices give n - 2 triangles and so 3n - 6 indices: 6 for a quad.
void CStreamedPainter::appendPolygon(const uint8_t* vertices, int32_t vertexCount, int32_t stride)
{
    if (vertexCount < 3 || stride <= 0)
        return;
    const int64_t bytes = int64_t(vertexCount) * stride;
    const int64_t indices = 3 * int64_t(vertexCount) - 6;
    if (bytes > kBatchBytes || indices > kBatchIndices || vertexCount > 65535) {
        // Too large for the batch: drawn alone from arrays of its own size.
        flushIfNeeded();
        std::vector<uint16_t> fan;
        // Indices are 16 bits wide and cannot number this many vertices, so such a polygon is left
        // out. The batch before it has already been drawn.
        if (vertexCount > 65535)
            return;
        fan.reserve(static_cast<size_t>(indices));
        for (int32_t j = 1; j + 1 < vertexCount; ++j) {
            fan.push_back(0);
            fan.push_back(static_cast<uint16_t>(j));
            fan.push_back(static_cast<uint16_t>(j + 1));
        }
        draw(vertices, static_cast<int32_t>(bytes), fan.data(), static_cast<int32_t>(fan.size()));
        return;
    }
    if (m_byteCount + bytes > kBatchBytes || m_indexCount + indices > kBatchIndices)
        flush();
    std::memcpy(m_bytes.data() + m_byteCount, vertices, static_cast<size_t>(bytes));
    // All polygons of a batch share one vertex array, so the indices start at the number of
    // vertices already in it. A quad appended after 8 vertices adds 8, 9, 10 and 8, 10, 11.
    const int32_t base = m_vertexCount;
    for (int32_t j = 1; j + 1 < vertexCount; ++j) {
        m_indices[static_cast<size_t>(m_indexCount++)] = static_cast<uint16_t>(base);
        m_indices[static_cast<size_t>(m_indexCount++)] = static_cast<uint16_t>(base + j);
        m_indices[static_cast<size_t>(m_indexCount++)] = static_cast<uint16_t>(base + j + 1);
    }
    m_vertexCount += vertexCount;
    m_byteCount += static_cast<int32_t>(bytes);
}

void CStreamedPainter::flush()
{
    if (m_indexCount > 0)
        draw(m_bytes.data(), m_byteCount, m_indices.data(), m_indexCount);
    // The counters go back to 0 even if draw gave up, so a batch that cannot be drawn is discarded
    // rather than carried into the next one. Material and instance stay as they are, which lets
    // appendPolygon flush in the middle of a run.
    m_indexCount = 0;
    m_vertexCount = 0;
    m_byteCount = 0;
}

void CStreamedPainter::flushIfNeeded()
{
    if (m_indexCount > 0)
        flush();
}

// Draws what is left and then lets go of the material and instance. The order matters, since draw
// returns at once without a material.
void CStreamedPainter::finish()
{
    flushIfNeeded();
    m_material = nullptr;
    m_instance = nullptr;
}

// Sends one indexed triangle list to the canvas by one of three routes: the two shared buffers
// when the data fits, temporary buffers for an oversized polygon, or client arrays when the shared
// buffers could not be created. Nothing is drawn when the port refuses the material state or the
// layout is missing.
void CStreamedPainter::draw(const uint8_t* vertices, int32_t bytes, const uint16_t* indices, int32_t indexCount)
{
    if (!m_port || !m_material)
        return;
    const bool canDraw = m_port->setMaterialState(m_material, false);
    // Polygons added without an instance use the painter's own one, whose matrix
    // DeferredPainter::paint sets to the camera position before any batch is drawn.
    m_port->setInstance(m_instance ? m_instance : m_ownInstance);
    CQelCanvas* canvas = m_port->getCanvas();
    CQelVertexDescription* layout = layoutOf(m_material);
    if (!canDraw || !canvas || !layout || layout->getStride() <= 0)
        return;
    // The shared buffers are created at the first draw that gets this far, and only once. The flag
    // is set even on failure, so later draws go to the client arrays instead of asking the canvas
    // again.
    if (!m_buffersTried) {
        m_buffersTried = true;
        m_vertexBuffer = canvas->createVertexBuffer(kBatchBytes, nullptr, 1, 1);
        m_indexBuffer = canvas->createIndexBuffer(kBatchIndices * 2, nullptr, 1, 1);
    }
    const int32_t vertexCount = bytes / layout->getStride();
    if (m_vertexBuffer && m_indexBuffer && bytes <= kBatchBytes && indexCount <= kBatchIndices) {
        m_vertexBuffer->update(0, bytes, vertices, 0);
        // Sizes here are in bytes, two for each 16-bit index, while the draw call below takes the
        // number of indices.
        m_indexBuffer->update(0, indexCount * 2, indices, 0);
        canvas->setVertexDescription(layout);
        canvas->setVertexBuffer(m_vertexBuffer.get());
        canvas->setIndexBuffer(m_indexBuffer.get());
        canvas->drawElementsFromBuffer(0, 0, indexCount, kIndex16);
        return;
    }
    if (m_vertexBuffer && m_indexBuffer) {
        // A polygon larger than the batch: buffers of its own size.
        qel_refptr<CQelVertexBuffer> v = canvas->createVertexBuffer(bytes, vertices, 0, 1);
        qel_refptr<CQelIndexBuffer> i = canvas->createIndexBuffer(indexCount * 2, indices, 0, 1);
        if (v && i) {
            canvas->setVertexDescription(layout);
            canvas->setVertexBuffer(v.get());
            canvas->setIndexBuffer(i.get());
            canvas->drawElementsFromBuffer(0, 0, indexCount, kIndex16);
        }
        return;
    }
    // A canvas without buffers draws from the client arrays.
    canvas->drawMesh(layout, vertices, vertexCount);
    canvas->drawElements(0, 0, indexCount, kIndex16, indices);
}

// ---------------------------------------------------------------------------
// CUniversalDeferredPainter

CUniversalDeferredPainter::CUniversalDeferredPainter(SystemPort* port, BaseInstance* ownInstance)
    : m_port(port),
      m_streamed(new CStreamedPainter(port, ownInstance)), m_ownInstance(ownInstance)
{
}

CUniversalDeferredPainter::~CUniversalDeferredPainter() = default;

// Grows both arrays to hold one more polygon of the given size. The caller must first have checked
// kMaxPolygons and kVertexBytes: growth stops at those limits, so an unchecked polygon could be
// written past the end. Resizing may move the arrays, so references into them are taken only after
// this call.
void CUniversalDeferredPainter::makeRoom(int32_t bytes)
{
    constexpr size_t kFirstPolygons = 64;
    constexpr size_t kFirstBytes = 16384;
    if (size_t(m_polygonCount) >= m_polygons.size())
        m_polygons.resize(std::min<size_t>(kMaxPolygons, std::max(kFirstPolygons, 2 * m_polygons.size())));
    const size_t needed = size_t(m_usedBytes) + size_t(bytes);
    if (needed > m_vertexBytes.size()) {
        // Doubling keeps reallocations rare. From an empty store, 40000 bytes go from 16384 over
        // 32768 to 65536, unless kVertexBytes is lower.
        size_t grown = std::max(kFirstBytes, 2 * m_vertexBytes.size());
        while (grown < needed)
            grown *= 2;
        m_vertexBytes.resize(std::min<size_t>(kVertexBytes, grown));
    }
}

// Only the counts are reset. The arrays keep their size, so the next set of polygons can usually
// be gathered without allocating.
void CUniversalDeferredPainter::clear()
{
    m_polygonCount = 0;
    m_usedBytes = 0;
}

namespace {

// Stores a gathered polygon: numbers (or consecutive vertices when null)
// into the store with the world positions given.
struct Gathered {
    const uint8_t* base;
    const uint32_t* numbers;
    int32_t stride;
    const uint8_t* vertex(int32_t k) const
    {
        return base + size_t(numbers ? numbers[k] : uint32_t(k)) * size_t(stride);
    }
};

} // namespace

// Takes one polygon whose vertices lie one after another in the material's layout. Positions are
// used as they stand for culling and distance; the instance is only recorded for drawing. Returns
// false when the polygon is invalid, turned away, not at a finite distance, or when the store is
// full.
bool CUniversalDeferredPainter::storePolygon(PixelMaterial* material, BaseInstance* instance, const uint8_t* vertices,
                                             int32_t n, int32_t stride, int32_t positionOffset)
{
    if (!m_port || n < 3 || stride <= 0)
        return false;
    // The sum is made in 64 bits. Once it passes, n * stride is at most kVertexBytes, so the
    // int32_t arithmetic below stays in range.
    if (m_polygonCount >= kMaxPolygons || m_usedBytes + int64_t(n) * stride > kVertexBytes)
        return false;
    const CVector3 camera = m_port->getCameraPosition();
    const CVector3 p0 = readPosition(vertices, positionOffset);
    const CVector3 p1 = readPosition(vertices + stride, positionOffset);
    const CVector3 p2 = readPosition(vertices + 2 * stride, positionOffset);
    if (!facesCamera(p0, p1, p2, camera))
        return false;
    CVector3 centroid(0.0f, 0.0f, 0.0f);
    for (int32_t k = 0; k < n; ++k)
        centroid += readPosition(vertices + size_t(k) * size_t(stride), positionOffset);
    centroid *= 1.0f / static_cast<float>(n);
    const float distance = (camera - centroid).length();
    // The distance is the sort key in paint. A NaN there would break the ordering std::sort needs,
    // so such polygons never enter the store.
    if (!std::isfinite(distance))
        return false;
    makeRoom(n * stride);
    UniversalPolygonDeferred& p = m_polygons[static_cast<size_t>(m_polygonCount++)];
    p.distance = distance;
    p.material = material;
    p.instance = instance;
    p.vertexCount = n;
    // An offset is kept rather than a pointer, because m_vertexBytes may move when it grows.
    p.offset = m_usedBytes;
    // The stage is recorded now, since the port may be at another one by the time paint runs.
    p.stage = m_port->getStage();
    std::memcpy(m_vertexBytes.data() + m_usedBytes, vertices, size_t(n) * size_t(stride));
    m_usedBytes += n * stride;
    return true;
}

// Reads mesh vertices through the number list and stores those polygons that face the camera. With
// transform set and an instance given, its matrix is applied for culling and distance only; the
// bytes stored stay untransformed and the instance goes along to the draw.
void CUniversalDeferredPainter::collect(int32_t primitive, PixelMaterial* material, BaseInstance* instance,
                                        const uint8_t* vertices, const uint32_t* numbers, int32_t count,
                                        bool transform)
{
    const CQelVertexDescription* layout = layoutOf(material);
    if (!m_port || !layout || !vertices)
        return;
    const int32_t stride = layout->getStride();
    const int32_t positionOffset = positionOffsetOf(*layout);
    if (stride <= 0 || positionOffset < 0)
        return;
    const CVector3 camera = m_port->getCameraPosition();
    const bool moved = transform && instance;
    const Gathered g{vertices, numbers, stride};
    auto world = [&](int32_t k) {
        const CVector3 p = readPosition(g.vertex(k), positionOffset);
        return moved ? instance->matrix.TransformP(p) : p;
    };
    // Same tests and record as storePolygon, but the vertices are picked one by one through the
    // number list and so end up consecutive in the store, ready for appendPolygon.
    auto store = [&](int32_t firstK, int32_t n) {
        const CVector3 p0 = world(firstK), p1 = world(firstK + 1), p2 = world(firstK + 2);
        if (!facesCamera(p0, p1, p2, camera))
            return;
        CVector3 centroid(0.0f, 0.0f, 0.0f);
        for (int32_t k = 0; k < n; ++k)
            centroid += world(firstK + k);
        centroid *= 1.0f / static_cast<float>(n);
        const float distance = (camera - centroid).length();
        if (!std::isfinite(distance))
            return;
        makeRoom(n * stride);
        UniversalPolygonDeferred& p = m_polygons[static_cast<size_t>(m_polygonCount++)];
        p.distance = distance;
        p.material = material;
        p.instance = instance;
        p.vertexCount = n;
        p.offset = m_usedBytes;
        p.stage = m_port->getStage();
        for (int32_t k = 0; k < n; ++k) {
            std::memcpy(m_vertexBytes.data() + m_usedBytes, g.vertex(firstK + k), size_t(stride));
            m_usedBytes += stride;
        }
    };
    // Tested before store is called, because makeRoom depends on it. For a list of triangles the
    // first one that does not fit ends the call, and those stored before it remain.
    auto full = [&](int32_t n) {
        return m_polygonCount >= kMaxPolygons || m_usedBytes + int64_t(n) * stride > kVertexBytes;
    };
    // Primitive 0 is a list of separate triangles, each culled and sorted by itself; one or two
    // numbers left at the end are ignored. Primitives 1 and 3 are stored as one polygon with a
    // single distance, drawn later as a fan.
    if (primitive == 0) {
        for (int32_t t = 0; t + 3 <= count; t += 3) {
            if (full(3))
                return;
            store(t, 3);
        }
    } else if (primitive == 1 || primitive == 3) {
        if (count >= 3 && !full(count))
            store(0, count);
    }
}

void CUniversalDeferredPainter::addPrimitives(int32_t primitive, PixelMaterial* material, BaseInstance* instance,
                                              int32_t first, int32_t count, const uint8_t* vertices,
                                              int32_t vertexCount, bool transform)
{
    if (first < 0 || count <= 0)
        return;
    // A negative vertexCount means that the size is unknown and turns this test off. Otherwise a
    // range that reaches past the end is refused whole, not shortened.
    if (vertexCount >= 0 && int64_t(first) + count > vertexCount)
        return;
    // The list is a member so that its memory is reused from call to call.
    m_numbers.clear();
    for (int32_t k = 0; k < count; ++k)
        m_numbers.push_back(static_cast<uint32_t>(first + k));
    collect(primitive, material, instance, vertices, m_numbers.data(), count, transform);
}

// Widens 16- or 32-bit indices into m_numbers and passes them to collect. first counts indices,
// not bytes or vertices. A negative vertexCount turns off the range test, and then the indices are
// used as they come.
void CUniversalDeferredPainter::addIndexedPrimitives(int32_t primitive, PixelMaterial* material,
                                                     BaseInstance* instance, int32_t first, int32_t count,
                                                     const uint8_t* vertices, int32_t vertexCount,
                                                     const uint8_t* indices, int32_t indexWidth, bool transform)
{
    if (!indices || first < 0 || count <= 0 || (indexWidth != 2 && indexWidth != 4))
        return;
    m_numbers.clear();
    bool outside = false;
    for (int32_t k = 0; k < count; ++k) {
        // The index data is a plain byte array that need not be aligned, hence the memcpy for both
        // widths.
        const uint8_t* at = indices + (size_t(first) + size_t(k)) * size_t(indexWidth);
        uint32_t index;
        if (indexWidth == 2) {
            uint16_t i16;
            std::memcpy(&i16, at, 2);
            index = i16;
        } else {
            std::memcpy(&index, at, 4);
        }
        if (vertexCount >= 0 && index >= static_cast<uint32_t>(vertexCount))
            outside = true;
        m_numbers.push_back(index);
    }
    if (!outside) {
        collect(primitive, material, instance, vertices, m_numbers.data(), count, transform);
        return;
    }
    // Mesh data with indices outside its vertices: triangles that stay
    // inside are kept, a polygon or fan is skipped whole.
    if (primitive != 0)
        return;
    // This point is reached only with a vertexCount of 0 or more, so the casts are sound. tri
    // points into m_numbers, which collect reads but does not change.
    for (int32_t t = 0; t + 3 <= count; t += 3) {
        const uint32_t* tri = m_numbers.data() + t;
        if (tri[0] < uint32_t(vertexCount) && tri[1] < uint32_t(vertexCount) && tri[2] < uint32_t(vertexCount))
            collect(0, material, instance, vertices, tri, 3, transform);
    }
}

// Draws the stored polygons from the farthest to the nearest, so that nearer ones blend over those
// behind. The store is not emptied, and a second call would draw the same polygons again.
void CUniversalDeferredPainter::paint()
{
    if (!m_port)
        return;
    const int32_t stage = m_port->getStage();
    if (m_keys.size() < m_polygons.size())
        m_keys.resize(m_polygons.size());
    // Small index and distance pairs are sorted instead of the records, which stay in place. Both
    // arrays may be longer than m_polygonCount; entries past it are left over from earlier use.
    for (int32_t i = 0; i < m_polygonCount; ++i)
        m_keys[static_cast<size_t>(i)] = UniversalDeferredIndex{i, m_polygons[static_cast<size_t>(i)].distance};
    // std::sort is not stable, so polygons at equal distance have no fixed order among themselves.
    std::sort(m_keys.begin(), m_keys.begin() + m_polygonCount,
              [](const UniversalDeferredIndex& a, const UniversalDeferredIndex& b) { return a.distance > b.distance; });
    m_streamed->resetState();
    for (int32_t k = 0; k < m_polygonCount; ++k) {
        const UniversalPolygonDeferred& p = m_polygons[static_cast<size_t>(m_keys[static_cast<size_t>(k)].polygon)];
        const CQelVertexDescription* layout = layoutOf(p.material);
        // A layout from layoutOf proves that the material has a shader, which makes the second
        // call valid. The interface is looked up for the stage stored with the polygon, not for
        // the current one.
        if (!layout || !p.material->getShader()->getShaderInterface(p.stage))
            continue;
        const int32_t n = p.vertexCount;
        // 3n - 6 is the index count appendPolygon will produce, so begin can judge the room
        // correctly.
        m_streamed->begin(p.material, p.instance, p.stage, n, 3 * n - 6);
        m_streamed->appendPolygon(m_vertexBytes.data() + p.offset, n, layout->getStride());
    }
    m_streamed->finish();
    // Put back after finish, because begin has moved the port through the stages of the polygons
    // and finish may still draw under the last of them.
    m_port->setStage(stage);
    m_port->setMaterialState(nullptr, true);
}

// ---------------------------------------------------------------------------
// DeferredPainter

DeferredPainter::DeferredPainter(SceneCore* owner)
    : m_owner(owner), m_port(dynamic_cast<SystemPort*>(owner)), m_canvas(owner ? owner->getCanvas() : nullptr)
{
    m_ownInstance = new SceneInstance(TMeshDescription{0, -1, -1.0f});
    // The own instance has to exist before this line, since the store passes it on to its streamed
    // painter. m_port is null when the owner is not a SystemPort; the store then accepts nothing.
    m_store = new CUniversalDeferredPainter(m_port, m_ownInstance.get());
    std::memset(m_scratch, 0, sizeof m_scratch);
}

DeferredPainter::~DeferredPainter() = default;

CVector3 DeferredPainter::getCameraPosition() const
{
    // Without a port the origin stands in for the camera, so the ribbon code can call this
    // unchecked.
    return m_port ? m_port->getCameraPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

void DeferredPainter::reset() { m_store->clear(); }

void DeferredPainter::paint()
{
    CMatrix m;
    m.LoadIdentity();
    m.Translation(getCameraPosition());
    // Set before the store paints, because the batches without an instance of their own read this
    // matrix while being drawn.
    m_ownInstance->matrix = m;
    m_store->paint();
}

// Writes the corners into m_scratch in the vertex layout of the material and reports its stride
// and position offset for storePolygon. The scratch area holds one polygon and is overwritten by
// the next call, so the result must be stored at once.
bool DeferredPainter::convert(PixelMaterial* material, const DeferredVertex* corners, int32_t n, int32_t& stride,
                              int32_t& positionOffset)
{
    const CQelVertexDescription* layout = layoutOf(material);
    if (!layout || n < 3)
        return false;
    stride = layout->getStride();
    positionOffset = positionOffsetOf(*layout);
    if (stride <= 0 || positionOffset < 0)
        return false;
    if (int64_t(n) * stride > kScratchBytes) {
        // Only polygons of up to four corners are reported, since larger ones may fail by their
        // corner count alone. Remembering the layout keeps the message from being repeated for
        // every quad.
        if (n <= 4 && m_refusedLayout != layout) {
            m_refusedLayout = layout;
            qelLogLine("Deferred painter: a vertex layout of stride " + std::to_string(stride) +
                       " does not fit four corners into the conversion area; its quads are not drawn");
        }
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* out = m_scratch + size_t(i) * size_t(stride);
        const DeferredVertex& c = corners[i];
        for (int e = 0; e < layout->getElementCount(); ++e) {
            const CQelVertexProperty& el = layout->getElement(e);
            // An element that would reach outside the vertex is skipped, so the copies below stay
            // within its stride.
            if (el.offset < 0 || el.offset + el.byteSize() > stride)
                continue;
            uint8_t* at = out + el.offset;
            if (el.usage == 0) {
                const float p[3] = {c.x, c.y, c.z};
                if (el.type != 1)
                    std::memcpy(at, p, size_t(std::min(el.count, 3)) * 4);
            } else if (el.usage == 2) {
                // Type 0 takes the colour as floats, up to as many as the element has; other types
                // take the four packed bytes. That size is tested separately because the element
                // itself may be smaller.
                if (el.type == 0) {
                    const float col[4] = {c.r, c.g, c.b, c.a};
                    std::memcpy(at, col, size_t(std::min(el.count, 4)) * 4);
                } else if (el.offset + 4 <= stride) {
                    const uint32_t packed = packColour(c);
                    std::memcpy(at, &packed, 4);
                }
            } else if (el.usage == 5 && el.type != 1) {
                const float t[3] = {c.u, c.v, c.w};
                // An element of two floats gets u and v, one of three or more also gets w.
                std::memcpy(at, t, size_t(el.count >= 3 ? 3 : std::min(el.count, 2)) * 4);
            }
        }
    }
    return true;
}

void DeferredPainter::addQuad(PixelMaterial* material, BaseInstance* instance, DeferredVertex* corners,
                              const CVector4& colour)
{
    addPolygon(material, instance, 4, corners, colour);
}

void DeferredPainter::addPolygon(PixelMaterial* material, BaseInstance* instance, int32_t count,
                                 DeferredVertex* corners, const CVector4& colour)
{
    if (!corners || count < 3)
        return;
    // The colour replaces whatever the caller's corners held, so the array passed in is changed.
    for (int32_t i = 0; i < count; ++i) {
        corners[i].r = colour.x;
        corners[i].g = colour.y;
        corners[i].b = colour.z;
        corners[i].a = colour.w;
    }
    int32_t stride = 0, positionOffset = 0;
    if (!convert(material, corners, count, stride, positionOffset))
        return;
    m_store->storePolygon(material, instance, m_scratch, count, stride, positionOffset);
}

void DeferredPainter::addFrameQuad(DeferredMaterial* material, BaseInstance* instance, DeferredVertex* corners,
                                   int32_t frame, const CVector4& colour)
{
    if (!material)
        return;
    // Writes into the caller's corners as well, so the array must have room for four vertices.
    material->setFrameTexCoords(corners, frame);
    addQuad(material->getMaterial(), instance, corners, colour);
}

// --- quad writers

void DeferredPainter::axesFrom(const CVector3& facing, const CVector3& fallback, CVector3& right, CVector3& up)
{
    const CVector3 y(0.0f, 1.0f, 0.0f);
    CVector3 r = y ^ facing;
    // The cross product with the y axis shrinks to nothing as facing nears the vertical, where its
    // direction would be unstable. Below 0.01, about 0.6 degrees off, the axes come from fallback:
    // facing (0,1,0) with fallback (1,0,0) gives up (0,0,-1) and right (1,0,0).
    if (r.length() >= 0.01f) {
        r.normalize();
        right = r;
        up = facing ^ right;
    } else {
        up = facing ^ fallback;
        up.normalize();
        right = up ^ facing;
    }
}

void DeferredPainter::placeQuad(DeferredMaterial* material, BaseInstance* instance, int32_t frame,
                                const CVector3& position, const CVector3& right, const CVector3& up, float width,
                                float height, float angle, const CVector4& colour, const CVector3& lift)
{
    if (!material)
        return;
    // The angle is in degrees and turns right towards up: at 90 the half width lies along up and
    // the half height along minus right.
    const float theta = angle / 180.0f * 3.1415927f;
    const float hw = width * 0.5f, hh = height * 0.5f;
    const float c = std::cos(theta), s = std::sin(theta);
    const CVector3 a = right * (c * hw) + up * (s * hw);
    const CVector3 b = right * (-s * hh) + up * (c * hh);
    DeferredVertex corners[4];
    // The corners run from right-top over left-top and left-bottom to right-bottom. This winding
    // passes the facing test for axes from axesFrom, and setFrameTexCoords counts on the same
    // order; swapping corners would cull or mirror the quad.
    corners[0].setPosition(position + a + b + lift);
    corners[1].setPosition(position - a + b + lift);
    corners[2].setPosition(position - a - b + lift);
    corners[3].setPosition(position + a - b + lift);
    addFrameQuad(material, instance, corners, frame, colour);
}

// Shared end of the billboard methods, which have checked m_port because it is used here without a
// test. facing points away from the viewer.
void DeferredPainter::placeBillboard(DeferredMaterial* material, BaseInstance* instance, int32_t frame,
                                     const CVector3& position, float width, float height, float angle,
                                     const CVector4& colour, CVector3 facing, bool upright)
{
    if (upright) {
        if (facing.y > 0.999f)
            return;
        // Without its vertical part facing is level, so axesFrom returns an up of exactly (0,1,0):
        // (0.6, 0.8, 0) becomes (1, 0, 0). facing is passed by value for this change.
        facing.y = 0.0f;
        facing.normalize();
    }
    CVector3 r, u;
    axesFrom(facing, m_port->getCameraRight(), r, u);
    placeQuad(material, instance, frame, position, r, u, width, height, angle, colour, CVector3(0, 0, 0));
}

void DeferredPainter::addBillboard(DeferredMaterial* material, BaseInstance* instance, int32_t frame,
                                   const CVector3& position, float width, float height, float angle,
                                   const CVector4& colour)
{
    if (!m_port)
        return;
    // The direction runs from the camera to this one position, so billboards beside each other are
    // each turned a little differently.
    CVector3 d = position - m_port->getCameraPosition();
    d.normalize();
    placeBillboard(material, instance, frame, position, width, height, angle, colour, d, false);
}

void DeferredPainter::addUprightBillboard(DeferredMaterial* material, BaseInstance* instance, int32_t frame,
                                          const CVector3& position, float width, float height, float angle,
                                          const CVector4& colour)
{
    if (!m_port)
        return;
    CVector3 d = position - m_port->getCameraPosition();
    d.normalize();
    placeBillboard(material, instance, frame, position, width, height, angle, colour, d, true);
}

void DeferredPainter::addViewUprightBillboard(DeferredMaterial* material, BaseInstance* instance, int32_t frame,
                                              const CVector3& position, float width, float height, float angle,
                                              const CVector4& colour)
{
    if (!m_port)
        return;
    // Uses the view direction instead of the direction to the position, so all quads placed under
    // one camera share the same axes and stand parallel.
    placeBillboard(material, instance, frame, position, width, height, angle, colour,
                   m_port->getCameraDirection(), true);
}

void DeferredPainter::addScreenQuad(DeferredMaterial* material, BaseInstance* instance, int32_t frame,
                                    const CVector3& position, float width, float height, float angle,
                                    const CVector4& colour)
{
    if (!m_port)
        return;
    // The camera's own axes keep the quad parallel to the screen, also when the camera is rolled.
    placeQuad(material, instance, frame, position, m_port->getCameraRight(), m_port->getCameraUp(), width, height,
              angle, colour, CVector3(0, 0, 0));
}

void DeferredPainter::addSurfaceQuad(DeferredMaterial* material, BaseInstance* instance, int32_t frame,
                                     const CVector3& position, const CVector3& normal, float width, float height,
                                     float angle, const CVector4& colour)
{
    CVector3 r, u;
    // Facing is the reversed normal, as if looking straight at the surface. For a floor with
    // normal (0,1,0) the x axis serves as fallback and gives right (1,0,0) and up (0,0,1). The
    // lift along the normal keeps the quad from lying in the same plane as the surface.
    axesFrom(-normal, CVector3(1.0f, 0.0f, 0.0f), r, u);
    placeQuad(material, instance, frame, position, r, u, width, height, angle, colour, normal * kSurfaceLift);
}

// Finds the two edge points of a ribbon at point i. The side vector is perpendicular to both the
// ribbon's direction and the line to the camera, which turns the flat side to the viewer. Inner
// points take their direction from both neighbours, end points from their only one, so count must
// be at least 2.
void DeferredPainter::ribbonSidePoints(const CVector3* points, int32_t count, int32_t i, float halfWidth,
                                       CVector3& side1, CVector3& side2) const
{
    CVector3 v = getCameraPosition() - points[i];
    v.normalize();
    CVector3 t;
    if (i == 0)
        t = points[1] - points[0];
    else if (i == count - 1)
        t = points[count - 1] - points[count - 2];
    else
        t = points[i + 1] - points[i - 1];
    t.normalize();
    CVector3 s = t ^ v;
    s.normalize();
    side1 = points[i] + s * halfWidth;
    side2 = points[i] - s * halfWidth;
}

// Draws the line as one quad per segment, each culled and sorted by itself. Neighbouring quads
// share the edge points and v at their joint, so no gap or texture jump appears.
void DeferredPainter::addRibbon(DeferredMaterial* material, BaseInstance* instance, const CVector3* points,
                                int32_t count, float width, const CVector4& colour, float textureLength,
                                float textureOffset)
{
    if (!material || !points || count < 2)
        return;
    const float hw = width * 0.5f;
    // A texture length of 0 (or one that is not finite) maps the whole
    // ribbon to v = 0 instead of dividing by it.
    const bool divide = textureLength != 0.0f && std::isfinite(textureLength);
    auto mapU = [&](float u) { return material->ua + (material->ub - material->ua) * u; };
    auto mapV = [&](float v) { return material->va + (material->vb - material->va) * v; };
    CVector3 prev1, prev2;
    ribbonSidePoints(points, count, 0, hw, prev1, prev2);
    float s = 0.0f;
    float prevT = divide ? textureOffset / textureLength : 0.0f;
    for (int32_t i = 1; i < count; ++i) {
        CVector3 side1, side2;
        ribbonSidePoints(points, count, i, hw, side1, side2);
        s += (points[i] - points[i - 1]).length();
        // v follows the length travelled, not the point number. With textureLength 4, offset 1 and
        // a first segment of length 2, t goes from 0.25 to 0.75. Past 1 it continues beyond vb.
        const float t = divide ? (textureOffset + s) / textureLength : 0.0f;
        DeferredVertex corners[4];
        // The order side 1, side 2, next side 2, next side 1 goes round the quad and gives the
        // winding that facesCamera accepts.
        corners[0].setPosition(prev1);
        corners[0].u = mapU(0.0f);
        corners[0].v = mapV(prevT);
        corners[1].setPosition(prev2);
        corners[1].u = mapU(1.0f);
        corners[1].v = mapV(prevT);
        corners[2].setPosition(side2);
        corners[2].u = mapU(1.0f);
        corners[2].v = mapV(t);
        corners[3].setPosition(side1);
        corners[3].u = mapU(0.0f);
        corners[3].v = mapV(t);
        addQuad(material->getMaterial(), instance, corners, colour);
        prev1 = side1;
        prev2 = side2;
        prevT = t;
    }
}

// --- the near path

void DeferredPainter::addPrimitives(int32_t primitive, int32_t first, int32_t count, PixelMaterial* material,
                                    SceneInstance* instance, const uint8_t* vertices, int32_t vertexCount,
                                    bool transform)
{
    // Mesh vertices are already in the material's layout, so they bypass convert and its scratch
    // limit. The store takes material and instance before the range, unlike this method.
    m_store->addPrimitives(primitive, material, instance, first, count, vertices, vertexCount, transform);
}

void DeferredPainter::addIndexedPrimitives(int32_t primitive, int32_t first, int32_t count, PixelMaterial* material,
                                           SceneInstance* instance, const uint8_t* vertices, int32_t vertexCount,
                                           const uint8_t* indices, int32_t indexWidth, bool transform)
{
    m_store->addIndexedPrimitives(primitive, material, instance, first, count, vertices, vertexCount, indices,
                                  indexWidth, transform);
}

} // namespace scenemanager
