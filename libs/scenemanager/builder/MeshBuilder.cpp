/*
 * Collects vertices one at a time, splits each primitive into triangles and turns these into
 * indexed vertex collections. The work happens in endPrimitive, which picks the part through
 * takeMaterial and sends every triangle corner through slotOf to be packed and welded. A change of
 * material or layout, or closeMesh, sends the part to finishPart. The weld set stores bare indices
 * and reads m_vertexBytes through the builder, so set, bytes and m_partStride must change
 * together.
 */
#include "builder/MeshBuilder.h"

#include <cmath>
#include <cstring>

#include "builder/VertexGrow.h"
#include "engine/VertexCollection.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

namespace scenemanager {

// Integer division and the loop bounds drop left-over vertices: 7 vertices as triangles give 2
// triangles, 6 as quads give one quad, 5 as a quad strip give one quad. Nothing already in out is
// removed, so the caller clears it when needed.
void appendPrimitiveTriangles(int type, int count, std::vector<int>& out)
{
    auto add = [&out](int a, int b, int c) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    };
    switch (type) {
    case kBuilderTriangles:
        for (int t = 0; t < count / 3; ++t)
            add(3 * t, 3 * t + 1, 3 * t + 2);
        break;
    case kBuilderTriangleStrip:
        for (int i = 2; i < count; ++i)
            add(i - 2, i - 1, i);
        break;
    case kBuilderTriangleFan:
    case kBuilderPolygon:
        for (int i = 1; i + 1 < count; ++i)
            add(0, i, i + 1);
        break;
    case kBuilderQuads:
        for (int q = 0; q < count / 4; ++q) {
            add(4 * q, 4 * q + 1, 4 * q + 2);
            add(4 * q + 2, 4 * q + 3, 4 * q);
        }
        break;
    case kBuilderQuadStrip:
        for (int i = 3; i < count; i += 2) {
            add(i - 3, i - 2, i - 1);
            add(i - 1, i, i - 3);
        }
        break;
    default:
        break;
    }
}

namespace {

const CVector4* sourceOf(const BuilderVertex& vertex, int usage)
{
    switch (usage) {
    case 0:
        return &vertex.position;
    case 1:
        return &vertex.normal;
    case 5:
        return &vertex.texCoord0;
    case 6:
        return &vertex.colour;
    case 7:
        return &vertex.texCoord1;
    case 8:
        return &vertex.extra;
    default:
        return nullptr;
    }
}

// Truncation maps 0.5 to 128, while 1.0 scales to 256 and is caught by the upper clamp. Both tests
// come before the cast, because converting an out-of-range float to uint8_t is undefined.
uint8_t packUnsignedByte(float value)
{
    const float scaled = value * 256.0f;
    // NaN fails both tests and packs to 0, like every negative value.
    if (!(scaled > 0.0f))
        return 0;
    if (!(scaled < 255.0f))
        return 255;
    return static_cast<uint8_t>(scaled);
}

} // namespace

void packBuilderVertex(const BuilderVertex& vertex, const CQelVertexDescription& layout, uint8_t* out)
{
    const int stride = layout.getStride();
    if (stride <= 0)
        return;
    // Bytes that no element writes must be equal in every vertex, since welding hashes and
    // compares the whole stride, gaps included.
    std::memset(out, 0, size_t(stride));
    static const CVector4 kConstant(0.0f, 0.0f, 0.0f, 1.0f);
    for (int e = 0; e < layout.getElementCount(); ++e) {
        const CQelVertexProperty& element = layout.getElement(e);
        if (element.offset < 0 || element.count <= 0 || element.offset + element.byteSize() > stride)
            continue;
        const CVector4* source = sourceOf(vertex, element.usage);
        const float values[4] = {source ? source->x : kConstant.x, source ? source->y : kConstant.y,
                                 source ? source->z : kConstant.z, source ? source->w : kConstant.w};
        const int n = element.count < 4 ? element.count : 4;
        uint8_t* at = out + element.offset;
        if (element.type == 0)
            std::memcpy(at, values, size_t(n) * sizeof(float));
        else if (element.type == 1)
            for (int i = 0; i < n; ++i)
                at[i] = packUnsignedByte(values[i]);
    }
}

// ---------------------------------------------------------------------------

size_t MeshBuilder::WeldHash::operator()(uint32_t index) const
{
    // The hash covers the bytes behind the index, not the index itself, so a vertex must be packed
    // before its index is inserted, and its bytes may not change while the set holds it.
    const uint8_t* bytes = builder->m_vertexBytes.data() + size_t(index) * size_t(builder->m_partStride);
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < builder->m_partStride; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return size_t(h);
}

bool MeshBuilder::WeldEqual::operator()(uint32_t a, uint32_t b) const
{
    const size_t stride = size_t(builder->m_partStride);
    const uint8_t* base = builder->m_vertexBytes.data();
    // Equality is bitwise: float components 0.0 and -0.0 stay separate vertices, while two
    // different colours that pack to the same bytes can weld.
    return std::memcmp(base + size_t(a) * stride, base + size_t(b) * stride, stride) == 0;
}

MeshBuilder::MeshBuilder(SceneManager* manager)
    : m_manager(manager), m_weld(64, WeldHash{this}, WeldEqual{this})
{
}

MeshBuilder::~MeshBuilder() = default;

bool MeshBuilder::openMesh(TriMesh* mesh)
{
    if (m_mesh || !mesh)
        return false;
    m_mesh = mesh;
    return true;
}

TriMesh* MeshBuilder::closeMesh(std::vector<MeshPart>& parts)
{
    if (!m_mesh)
        return nullptr;
    m_primitiveType = -1;
    m_primitive.clear();
    m_slots.clear();
    // The part must be finished before the references below are released, because finishPart reads
    // its material, layouts and stage interface.
    finishPart();
    for (MeshPart& part : m_finished)
        parts.push_back(std::move(part));
    m_finished.clear();
    m_partMaterial.release();
    m_partLayout.release();
    m_partSecondLayout.release();
    m_partStageInterface.release();
    m_partStride = 0;
    TriMesh* mesh = m_mesh;
    m_mesh = nullptr;
    return mesh;
}

void MeshBuilder::setMaterial(PixelMaterial* material)
{
    m_material = material;
}

void MeshBuilder::beginPrimitive(int type)
{
    if (!m_mesh || m_primitiveType != -1)
        return;
    m_primitiveType = type;
    m_primitive.clear();
    m_slots.clear();
}

void MeshBuilder::addVertex(float x, float y, float z, float w)
{
    if (m_primitiveType == -1)
        return;
    // Only the position is replaced; the other attributes carry over from vertex to vertex until
    // they are set again.
    m_current.position = CVector4(x, y, z, w);
    m_primitive.push_back(m_current);
}

void MeshBuilder::endPrimitive()
{
    if (!m_mesh || m_primitiveType == -1)
        return;
    m_triangles.clear();
    appendPrimitiveTriangles(m_primitiveType, int(m_primitive.size()), m_triangles);
    // takeMaterial runs only when there is a triangle to draw, so an empty primitive cannot close
    // the current part. It must come before slotOf, which packs with the part's layout and stride.
    if (!m_triangles.empty() && takeMaterial()) {
        m_slots.assign(m_primitive.size(), -1);
        for (int corner : m_triangles)
            m_indices.push_back(slotOf(corner));
    }
    m_primitive.clear();
    m_slots.clear();
    m_primitiveType = -1;
}

bool MeshBuilder::takeMaterial()
{
    PixelMaterial* material = m_material.get();
    Shader* shader = material ? material->getShader() : nullptr;
    CQelVertexDescription* layout = shader ? shader->getVertexDescription() : nullptr;
    // An unusable material returns before the part is touched, so later primitives can still
    // extend it.
    if (!layout || layout->getStride() <= 0)
        return false;
    // The layout is compared too, because a material whose shader now gives another layout needs
    // its vertices packed differently.
    if (m_partMaterial.get() == material && m_partLayout.get() == layout)
        return true;
    // finishPart still needs the old layout and stride, so it runs before they are overwritten.
    if (m_partMaterial)
        finishPart();
    m_partMaterial = material;
    m_partLayout = layout;
    m_partSecondLayout = shader->getOutputVertexDescription();
    m_partStageInterface = shader->getShaderInterface();
    m_partStride = layout->getStride();
    return true;
}

// m_slots remembers the result, so a corner used twice is packed once. For a quad of four distinct
// vertices in an empty part, corners 0, 1, 2, 2, 3, 0 pack four vertices and return those same
// numbers.
uint32_t MeshBuilder::slotOf(int primitiveVertex)
{
    int64_t& slot = m_slots[size_t(primitiveVertex)];
    if (slot >= 0)
        return uint32_t(slot);
    // The candidate is packed behind the part's vertices and either kept
    // (a new entry) or dropped again (an equal entry exists).
    const uint32_t candidate = uint32_t(m_weld.size());
    const size_t stride = size_t(m_partStride);
    m_vertexBytes.resize((size_t(candidate) + 1) * stride);
    packBuilderVertex(m_primitive[size_t(primitiveVertex)], *m_partLayout, m_vertexBytes.data() + candidate * stride);
    // Taking the set's size as candidate keeps the indices dense. With 5 entries the candidate is
    // 5; if it equals entry 2, insert returns entry 2 and the bytes shrink back to 5 vertices.
    const auto [entry, inserted] = m_weld.insert(candidate);
    if (!inserted)
        m_vertexBytes.resize(size_t(candidate) * stride);
    slot = *entry;
    return uint32_t(slot);
}

void MeshBuilder::clearPart()
{
    m_indices.clear();
    m_weld.clear();
    m_vertexBytes.clear();
}

void MeshBuilder::finishPart()
{
    if (m_indices.empty() || m_weld.empty() || !m_partMaterial) {
        clearPart();
        return;
    }
    const int indexCount = int(m_indices.size());
    const int vertexCount = int(m_weld.size());
    const int indexType = indexTypeForVertexCount(vertexCount);
    CQelCanvas* canvas = m_manager ? m_manager->getCanvas() : nullptr;
    qel_refptr<VertexCommands> commands = new VertexCommands(1);
    commands->setCommand(0, 1, 0, 0, indexCount);
    qel_refptr<VertexCollection> collection;
    if (m_partSecondLayout) {
        collection = new VertexFilterBlaster(indexCount, vertexCount, indexType, 1, m_partLayout.get(),
                                             m_partSecondLayout.get(), commands, canvas);
        collection->setFilter(0, m_partStageInterface.get());
    } else {
        collection = new VertexBlaster(indexCount, vertexCount, indexType, m_partLayout.get(), commands, canvas,
                                       shaderKeepsCpuCopy(m_partMaterial->getShader()));
    }
    collection->setIndices(0, indexCount, m_indices.data());
    collection->setVertices(0, vertexCount, m_vertexBytes.data());
    m_finished.push_back(MeshPart{collection, m_partMaterial});
    clearPart();
}

} // namespace scenemanager
