/*
 * Fills growing vertex and index arrays and hands them to a new vertex collection. A vertex is
 * written by setVertex and joins the result only when nextVertex counts it and returns the index
 * to use in addTriangle. The arrays are usually larger than their content, so m_vertexCount and
 * m_indexCount, not the vector sizes, say what is used. CGeneralVertexGrow ties such a buffer to a
 * material's layout, and CVertexGrow fills a mesh part from it.
 */
#include "builder/VertexGrow.h"

#include <cstring>

#include "engine/VertexCollection.h"
#include "port/SystemPort.h"
#include "scene/Mesh.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"

namespace scenemanager {

int32_t shaderPaintFlags(const Shader* shader)
{
    return shader ? shader->getPassMask() : 0;
}

// Tests one bit of the pass mask: 6 gives true, 3 gives false, and a null shader counts as mask 0.
bool shaderKeepsCpuCopy(const Shader* shader)
{
    return (shaderPaintFlags(shader) & 4) != 0;
}

// ---------------------------------------------------------------------------

template <typename T>
void VertexGrowBuffer::takeCursor(const CQelVertexDescription& layout, int usage, int bytes,
                                  CStridedIterator<T>& cursor)
{
    layout.getIterator(usage, m_vertices.data(), cursor);
    // A stream whose value would reach past the vertex is left out.
    if (!cursor.isEmpty() && (cursor.start < 0 || cursor.start + bytes > m_stride))
        cursor = CStridedIterator<T>();
    cursor.stride = m_stride;
}

VertexGrowBuffer::VertexGrowBuffer(const CQelVertexDescription* layout, int initialIndices)
{
    m_indices.assign(size_t(initialIndices > 0 ? initialIndices : kInitialIndices), 0);
    if (!layout || layout->getStride() <= 0)
        return;
    m_stride = layout->getStride();
    m_vertices.assign(size_t(kInitialVertices) * size_t(m_stride), 0);
    takeCursor(*layout, kPositionUsage, 12, m_position);
    if (m_position.isEmpty()) {
        // Nothing can be drawn without positions: take no vertices at all.
        m_stride = 0;
        m_vertices.clear();
        m_normal = {};
        return;
    }
    takeCursor(*layout, kNormalUsage, 12, m_normal);
    takeCursor(*layout, kTexCoordUsage, 8, m_texCoord);
    takeCursor(*layout, kColourUsage, 4, m_colour);
}

// The cursors hold raw pointers into m_vertices, which resize may move. Only the base is renewed;
// offsets count from it, so writing goes on at the same vertex.
void VertexGrowBuffer::pointCursors()
{
    uint8_t* base = m_vertices.data();
    if (!m_position.isEmpty())
        m_position.base = base;
    if (!m_normal.isEmpty())
        m_normal.base = base;
    if (!m_texCoord.isEmpty())
        m_texCoord.base = base;
    if (!m_colour.isEmpty())
        m_colour.base = base;
}

void VertexGrowBuffer::growVertices()
{
    m_vertices.resize(m_vertices.size() * 2, 0);
    pointCursors();
}

namespace {

// A stream the layout lacks is skipped here, so callers can pass every attribute whatever the
// layout. memcpy also lets values sit at unaligned offsets.
template <typename T>
void writeAt(const CStridedIterator<T>& cursor, size_t offset, const T& value)
{
    if (!cursor.isEmpty())
        std::memcpy(cursor.base + offset, &value, sizeof(T));
}

} // namespace

// Calling this again before nextVertex overwrites the same vertex.
void VertexGrowBuffer::setVertex(const CVector3& position, const CVector3& normal, const CVector2& texCoord,
                                 uint32_t colour)
{
    if (!isValid())
        return;
    writeAt(m_position, size_t(m_position.offset), position);
    writeAt(m_normal, size_t(m_normal.offset), normal);
    writeAt(m_texCoord, size_t(m_texCoord.offset), texCoord);
    writeAt(m_colour, size_t(m_colour.offset), colour);
}

// Addresses count from each stream's start, so the running cursors do not move. The vertex still
// being written is refused: after two nextVertex calls, only indices 0 and 1 are accepted.
bool VertexGrowBuffer::setVertexAt(int index, const CVector3& position, const CVector3& normal,
                                   const CVector2& texCoord, uint32_t colour)
{
    if (!isValid() || index < 0 || index >= m_vertexCount)
        return false;
    const size_t vertex = size_t(index) * size_t(m_stride);
    writeAt(m_position, vertex + size_t(m_position.start), position);
    writeAt(m_normal, vertex + size_t(m_normal.start), normal);
    writeAt(m_texCoord, vertex + size_t(m_texCoord.start), texCoord);
    writeAt(m_colour, vertex + size_t(m_colour.start), colour);
    return true;
}

int VertexGrowBuffer::nextVertex()
{
    if (!isValid())
        return -1;
    ++m_position;
    if (!m_normal.isEmpty())
        ++m_normal;
    if (!m_texCoord.isEmpty())
        ++m_texCoord;
    if (!m_colour.isEmpty())
        ++m_colour;
    // Room for the vertex now begun is secured here, because setVertex does no bounds check. If
    // the array holds 4 vertices, finishing the fourth needs space for 5 and doubles the array to
    // 8.
    const int finished = m_vertexCount++;
    // The next vertex must fit whole.
    if (size_t(m_vertexCount + 1) * size_t(m_stride) > m_vertices.size())
        growVertices();
    return finished;
}

// A triangle may name vertices that are not finished yet; its indices must be below the vertex
// count by the time createCollection runs.
void VertexGrowBuffer::addTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    if (size_t(m_indexCount) + 3 > m_indices.size())
        m_indices.resize(m_indices.empty() ? size_t(kInitialIndices) : m_indices.size() * 2, 0);
    uint32_t* p = m_indices.data() + m_indexCount;
    p[0] = a;
    p[1] = b;
    p[2] = c;
    m_indexCount += 3;
}

void VertexGrowBuffer::addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // The split runs along the diagonal from a to c, and both triangles keep the winding a, b, c,
    // d.
    addTriangle(a, b, c);
    addTriangle(c, d, a);
}

int VertexGrowBuffer::getIndexType() const
{
    return indexTypeForVertexCount(m_vertexCount);
}

VertexBlaster* VertexGrowBuffer::createCollection(CQelVertexDescription* layout, CQelCanvas* canvas,
                                                  bool keepCpuCopy) const
{
    // The stride must equal the one the bytes were written with, or vertices after the first would
    // be read from the wrong place.
    if (!isValid() || !layout || layout->getStride() != m_stride)
        return nullptr;
    qel_refptr<VertexCommands> commands = new VertexCommands(1);
    commands->setCommand(0, 1, 0, 0, m_indexCount);
    // The caller takes charge of the new object; createMesh and createMeshPart do so by holding it
    // in a qel_refptr.
    auto* blaster =
        new VertexBlaster(m_indexCount, m_vertexCount, getIndexType(), layout, commands, canvas, keepCpuCopy);
    blaster->setIndices(0, m_indexCount, m_indices.data());
    blaster->setVertices(0, m_vertexCount, m_vertices.data());
    return blaster;
}

// ---------------------------------------------------------------------------

namespace {

CQelVertexDescription* layoutOf(PixelMaterial* material)
{
    Shader* shader = material ? material->getShader() : nullptr;
    return shader ? shader->getVertexDescription() : nullptr;
}

} // namespace

CGeneralVertexGrow::CGeneralVertexGrow(SceneManager* manager, PixelMaterial* material)
    : CGeneralVertexGrow(manager, material, VertexGrowBuffer::kInitialIndices)
{
}

CGeneralVertexGrow::CGeneralVertexGrow(SceneManager* manager, PixelMaterial* material, int initialIndices)
    : m_manager(manager), m_material(material), m_layout(layoutOf(material)),
      m_buffer(layoutOf(material), initialIndices)
{
}

CGeneralVertexGrow::~CGeneralVertexGrow() = default;

bool CGeneralVertexGrow::isValid() const
{
    return m_buffer.isValid();
}

void CGeneralVertexGrow::setVertex(const CVector3& position, const CVector3& normal, const CVector2& texCoord,
                                   uint32_t colour)
{
    m_buffer.setVertex(position, normal, texCoord, colour);
}

bool CGeneralVertexGrow::setVertexAt(int index, const CVector3& position, const CVector3& normal,
                                     const CVector2& texCoord, uint32_t colour)
{
    return m_buffer.setVertexAt(index, position, normal, texCoord, colour);
}

int CGeneralVertexGrow::nextVertex()
{
    return m_buffer.nextVertex();
}

void CGeneralVertexGrow::addTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    m_buffer.addTriangle(a, b, c);
}

void CGeneralVertexGrow::addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    m_buffer.addQuad(a, b, c, d);
}

VertexBlaster* CGeneralVertexGrow::createCollection() const
{
    if (!isValid())
        return nullptr;
    // The material is dereferenced without a null test and relies on the check above: a null
    // material gives no layout to build a buffer from.
    return m_buffer.createCollection(m_layout.get(), m_manager ? m_manager->getCanvas() : nullptr,
                                     shaderKeepsCpuCopy(m_material->getShader()));
}

TriMesh* CGeneralVertexGrow::createMesh(const CQelString& name)
{
    auto* port = dynamic_cast<SystemPort*>(m_manager);
    // Testing the port first means no collection is made when the manager is null or not a
    // SystemPort.
    if (!isValid() || !port)
        return nullptr;
    qel_refptr<VertexCollection> collection = createCollection();
    std::vector<MeshPart> parts;
    parts.push_back(MeshPart{collection, m_material, nullptr});
    return port->createTriMesh(name, std::move(parts));
}

} // namespace scenemanager

// ---------------------------------------------------------------------------

CVertexGrow::CVertexGrow(scenemanager::SceneManager* owner, scenemanager::PixelMaterial* material)
    : CGeneralVertexGrow(owner, material, kInitialIndices)
{
}

CVertexGrow::~CVertexGrow() = default;

// On failure the part is left as it was; on success its fields other than collection and material
// keep their values.
bool CVertexGrow::createMeshPart(scenemanager::MeshPart& part) const
{
    qel_refptr<VertexCollection> collection = createCollection();
    if (!collection)
        return false;
    part.collection = collection;
    part.material = getMaterial();
    return true;
}
