/*
 * Turns scenery triangles and height samples into Bullet shapes for geometries to borrow. A fixed
 * mesh keeps its own triangles, taken from arrays or from one sweep of the source, and gives
 * Bullet pointers into its vectors, so that storage must not move while a shape is alive. A window
 * mesh stores none: each Bullet query goes to the source, and the triangles come back through a
 * sender that culls them and records the current material. The engine's create functions at the
 * end check sizes and indices; the Bullet shapes appear only when rebuild runs.
 */
#include "bullet/BulletTriMesh.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "bullet/BulletEngine.h"
#include "core/Log.h"
#include "core/Report.h"

namespace {

// Gathers every triangle a source sends: three new corners each.
class CCollectingSender : public CTriSender {
public:
    void sendTriangle(const CVector3& a, const CVector3& b, const CVector3& c, CQelPHMaterial* material, int,
                      int) override
    {
        // The index of the first new corner: the third triangle sent starts at 6 and gets the
        // indices 6, 7 and 8.
        const int first = static_cast<int>(vertices.size());
        vertices.push_back(a);
        vertices.push_back(b);
        vertices.push_back(c);
        for (int k = 0; k < 3; ++k)
            indices.push_back(first + k);
        // One entry per triangle, so materials[k] belongs to indices 3k to 3k + 2;
        // getTriangleMaterial relies on this pairing.
        materials.push_back(material);
    }
    std::vector<CVector3> vertices;
    std::vector<int> indices;
    std::vector<CQelPHMaterial*> materials;
};

// Whether the interval [lo, hi] misses [min, max]; touching counts as a hit.
bool misses(float a, float b, float c, float min, float max)
{
    // Corners 1, 2 and 3 miss [4, 9] because the largest is below 4; corners 1, 2 and 4 touch it
    // and stay.
    return std::min({a, b, c}) > max || std::max({a, b, c}) < min;
}

} // namespace

// ---------------------------------------------------------------------------
void CBulletTriSender::sendTriangle(const CVector3& a, const CVector3& b, const CVector3& c, CQelPHMaterial* material,
                                    int partId, int triangleIndex)
{
    // Recorded before the callback runs, because the material may be asked for while Bullet
    // handles this triangle. A triangle dropped below leaves its material recorded until the next
    // one arrives.
    m_owner->m_currentMaterial = material;
    if (!m_callback)
        return;
    // Compares extents axis by axis, so only sure misses are dropped; a slanted triangle near a
    // corner of the box can pass without touching it.
    if (misses(a.x, b.x, c.x, m_min.x(), m_max.x()) || misses(a.z, b.z, c.z, m_min.z(), m_max.z()) ||
        misses(a.y, b.y, c.y, m_min.y(), m_max.y()))
        return;
    btVector3 corners[3] = {QelBullet::toBt(a), QelBullet::toBt(b), QelBullet::toBt(c)};
    m_callback->processTriangle(corners, partId, triangleIndex);
}

btMyTriMesh::btMyTriMesh(const CBox& box, CTriCallback* source)
    : m_boxMin(QelBullet::toBt(box.m_min)), m_boxMax(QelBullet::toBt(box.m_max)), m_sender(this), m_source(source)
{
    // Bullet picks the collision algorithm by this type, and the base constructor leaves it
    // invalid.
    m_shapeType = FAST_CONCAVE_MESH_PROXYTYPE;
    // The sender lives inside the shape; no reference ever frees it.
    m_sender.incRef();
}

void btMyTriMesh::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const
{
    // Sorts the corners on each axis, so a box given with 5 as minimum and 2 as maximum still
    // yields the extent 2 to 5.
    btVector3 lo = m_boxMin, hi = m_boxMax;
    lo.setMin(m_boxMax);
    hi.setMax(m_boxMin);
    btTransformAabb(lo, hi, getMargin(), t, aabbMin, aabbMax);
}

const btVector3& btMyTriMesh::getLocalScaling() const
{
    // Static because a reference is returned; the value stays 1 since setLocalScaling ignores its
    // argument.
    static const btVector3 unit(1, 1, 1);
    return unit;
}

void btMyTriMesh::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                      const btVector3& aabbMax) const
{
    // The sender, its box and the current material exist once per shape, so a nested query would
    // overwrite the outer one's. When the check fails, the inner query reports no triangles.
    if (!QEL_ASSERT(!m_inQuery, u"a triangle query started inside another on the same window mesh"))
        return;
    m_inQuery = true;
    m_sender.m_callback = callback;
    m_sender.m_min = aabbMin;
    m_sender.m_max = aabbMax;
    m_currentMaterial = nullptr;
    if (m_source) {
        const CBox box(QelBullet::fromBt(aabbMin), QelBullet::fromBt(aabbMax));
        m_source->collectTriangles(box, &m_sender);
    }
    m_currentMaterial = nullptr;
    // Without a callback the sender hands nothing to Bullet, so the caller's callback is not kept
    // beyond its query.
    m_sender.m_callback = nullptr;
    m_inQuery = false;
}

// ---------------------------------------------------------------------------
CQelBulletTriMesh::CQelBulletTriMesh(CTriCallback* source, float value) : CQelPHTriMesh(source, value) {}

CQelBulletTriMesh::CQelBulletTriMesh(const int* indices, int indexCount, const CVector3* vertices, int vertexCount,
                                     CQelPHMaterial* const* materials, float value)
    : CQelPHTriMesh(nullptr, value), m_indices(indices, indices + indexCount),
      m_vertices(vertices, vertices + vertexCount), m_vertexCount(vertexCount), m_indexCount(indexCount),
      m_collected(true)
{
    // materials, when given, must hold one entry per triangle: 12 indices read 4 entries.
    const int triangles = indexCount / 3;
    m_materials.assign(triangles, nullptr);
    if (materials)
        std::copy(materials, materials + triangles, m_materials.begin());
}

CQelBulletTriMesh::CQelBulletTriMesh(const CBox& box, CTriCallback* source)
    : CQelPHTriMesh(source, 1.0f), m_window(true), m_box(box)
{
}

CQelBulletTriMesh::~CQelBulletTriMesh() { releaseBulletShape(); }

void CQelBulletTriMesh::collectFromSource()
{
    // Set before the source is checked, so the sweep happens at most once. Triangles the source
    // gains later do not reach this mesh, even after a release and a new build.
    m_collected = true;
    if (!getSource())
        return;
    qel_refptr<CCollectingSender> sender = new CCollectingSender;
    getSource()->collectTriangles(CBox(-FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX), sender.get());
    m_vertices = std::move(sender->vertices);
    m_indices = std::move(sender->indices);
    m_materials = std::move(sender->materials);
    m_vertexCount = static_cast<int>(m_vertices.size());
    m_indexCount = static_cast<int>(m_indices.size());
}

void CQelBulletTriMesh::rebuild()
{
    // Geometries lend the shape; it is made once (again after a release).
    if (m_shape)
        return;
    if (m_window) {
        m_shape = std::make_unique<btMyTriMesh>(m_box, getSource());
        return;
    }
    if (!m_collected)
        collectFromSource();
    const int triangles = m_indexCount / 3;
    // m_shape stays null here, so whoever borrows it must expect null.
    if (triangles <= 0 || m_vertexCount <= 0) {
        qelLogLine("CQelBulletTriMesh::rebuild: the mesh has no triangles; no Bullet shape is made");
        return;
    }
    // Bullet keeps these pointers and copies nothing. The strides are in bytes, and the cast needs
    // CVector3 to start with its three coordinates as btScalar.
    m_meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        triangles, m_indices.data(), 3 * static_cast<int>(sizeof(int)), m_vertexCount,
        reinterpret_cast<btScalar*>(m_vertices.data()), static_cast<int>(sizeof(CVector3)));
    // The flags ask for quantised bounds and for the tree to be built at once, so the vertices
    // must be complete by now.
    m_shape = std::make_unique<btBvhTriangleMeshShape>(m_meshInterface.get(), true, true);
}

void CQelBulletTriMesh::releaseBulletShape()
{
    // The counts stay: a mesh made from arrays builds the same shape again.
    m_shape.reset();
    // Goes after the shape, which points to it.
    m_meshInterface.reset();
}

CQelPHMaterial* CQelBulletTriMesh::getTriangleMaterial(int, int index)
{
    if (m_window) {
        // The cast holds because rebuild makes nothing but a btMyTriMesh for a window; before a
        // build or after a release the pointer is null.
        auto* window = static_cast<btMyTriMesh*>(m_shape.get());
        return window ? window->getCurrentMaterial() : nullptr;
    }
    if (index < 0 || index >= static_cast<int>(m_materials.size()))
        return nullptr;
    return m_materials[index];
}

// ---------------------------------------------------------------------------
CQelBulletHeightmap::CQelBulletHeightmap(int width, int length)
    : CQelPHHeightmap(width, length), m_heights(static_cast<size_t>(std::max(width, 0)) * std::max(length, 0), 0.0f)
{
}

CQelBulletHeightmap::~CQelBulletHeightmap() { releaseBulletShape(); }

bool CQelBulletHeightmap::acceptsCount(int count, const char* operation) const
{
    // Extra samples are accepted and ignored: a 3 × 4 field takes 12 or 20 samples and refuses 11.
    if (count >= static_cast<int>(m_heights.size()))
        return true;
    qelLogLine(std::string("CQelBulletHeightmap::") + operation + ": " + std::to_string(count) +
               " samples for a height field of " + std::to_string(m_heights.size()) + "; refused");
    return false;
}

bool CQelBulletHeightmap::setHeightsFromWords(const uint16_t* samples, int count)
{
    if (!samples || !acceptsCount(count, "setHeightsFromWords"))
        return false;
    // Maps a word into [0, 1): 32768 becomes 0.5 and 65535 stays just below 1.
    for (size_t k = 0; k < m_heights.size(); ++k)
        m_heights[k] = samples[k] / 65536.0f;
    return true;
}

bool CQelBulletHeightmap::setHeightsFromFloats(const float* samples, int count)
{
    if (!samples || !acceptsCount(count, "setHeightsFromFloats"))
        return false;
    // Overwrites in place, because a built shape reads this very storage; the shape's height range
    // still comes from the last build.
    std::copy(samples, samples + m_heights.size(), m_heights.begin());
    return true;
}

void CQelBulletHeightmap::rebuild()
{
    if (m_shape)
        return;
    if (getWidth() < 2 || getLength() < 2) {
        qelLogLine("CQelBulletHeightmap::rebuild: a height field needs at least 2 × 2 samples");
        return;
    }
    // Both extremes start at 0, so samples from -3 to 5 give the range -5 to 5, and samples from 2
    // to 5 give the same.
    float lowest = 0.0f;
    m_maxHeight = 0.0f;
    for (float h : m_heights) {
        m_maxHeight = std::max(m_maxHeight, h);
        lowest = std::min(lowest, h);
    }
    // Bullet centres the shape on the middle of the height range; a range
    // symmetric about 0 keeps a sample's height where it says.
    const float range = std::max(m_maxHeight, -lowest);
    m_shape = std::make_unique<btHeightfieldTerrainShape>(getWidth(), getLength(), m_heights.data(), -range, range, 1,
                                                          false);
    // The outer factors set the spacing of the samples; the middle one scales heights, so a sample
    // of 0.5 with height scale 200 stands at 100.
    m_shape->setLocalScaling(btVector3(getScaleX(), getHeightScale(), getScaleZ()));
}

void CQelBulletHeightmap::releaseBulletShape() { m_shape.reset(); }

// ---------------------------------------------------------------------------
CQelPHTriMesh* CQelPHBulletEngine::createTriMesh(CTriCallback* source, float value)
{
    return new CQelBulletTriMesh(source, value);
}

CQelPHTriMesh* CQelPHBulletEngine::createTriMeshFromArrays(const int* indices, int indexCount,
                                                           const CVector3* vertices, int vertexCount,
                                                           CQelPHMaterial* const* materials, float value)
{
    // No indices with null arrays pass as an empty mesh, for which rebuild then makes no shape; 7
    // indices are refused.
    bool good = indexCount >= 0 && vertexCount >= 0 && indexCount % 3 == 0 && (indices || indexCount == 0) &&
                (vertices || vertexCount == 0);
    // Bullet looks vertices up by index without a range check, so a bad index has to be caught
    // here.
    for (int k = 0; good && k < indexCount; ++k)
        good = indices[k] >= 0 && indices[k] < vertexCount;
    if (!good) {
        qelLogLine("CQelPHBulletEngine::createTriMeshFromArrays: the indices do not make triangles of the vertices");
        return nullptr;
    }
    return new CQelBulletTriMesh(indices, indexCount, vertices, vertexCount, materials, value);
}

CQelPHTriMesh* CQelPHBulletEngine::copyTriMesh(const CBox& box, CTriCallback* source)
{
    // Copies no triangles: the result is a window that asks the source at each query.
    return new CQelBulletTriMesh(box, source);
}

CQelPHHeightmap* CQelPHBulletEngine::createHeightmap(int width, int length)
{
    // Dividing avoids overflow in width × length: 16384 × 16384 passes, 16385 × 16384 is refused.
    // A zero length skips the division.
    if (width < 0 || length < 0 || (length > 0 && width > (1 << 28) / length)) {
        qelLogLine("CQelPHBulletEngine::createHeightmap: no height field of that size");
        return nullptr;
    }
    return new CQelBulletHeightmap(width, length);
}
