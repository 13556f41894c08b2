// Growing interleaved vertex storage for meshes built from code.
//
// VertexGrowBuffer is the one implementation: a single byte block of
// interleaved vertices laid out by a vertex description, four strided write
// cursors into it (position, texture coordinates, normal, packed colour), and
// a growing list of 32-bit indices. Both the scene manager's single-material
// grower (CGeneralVertexGrow, below) and the scene graph's grower front it.
//
// The buffer copies what it needs of the layout (stride and element offsets)
// and holds no counted object, so a worker thread may fill it while the
// counted layout and material stay with their owner on the main thread.
// Cursors address the block through CStridedIterator; when the block doubles
// every cursor is pointed at the new storage, so none is ever left on freed
// memory.
//
//   VertexGrowBuffer grow(layout);
//   grow.setVertex(position, normal, uv, 0xffffffff); grow.nextVertex(); ...
//   grow.addQuad(0, 1, 2, 3);
//   qel_refptr<VertexBlaster> part = grow.createCollection(layout, canvas, false);
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "vertex/VertexDescription.h"

class CQelCanvas;
class VertexBlaster;

namespace scenemanager {

class SceneManager;
class PixelMaterial;
class Shader;
class TriMesh;
struct MeshPart;

// The paint-kind flags of a scene-manager shader (bit 0 opaque, bit 1
// deferred painters, bit 2 transparent): its pass mask, as the meshes read
// it for their render flags.
int32_t shaderPaintFlags(const Shader* shader);
// Whether collections drawn with the shader keep a client-memory copy (the
// transparent ones, whose triangles are read back for sorting).
bool shaderKeepsCpuCopy(const Shader* shader);

class VertexGrowBuffer {
public:
    static constexpr int kInitialVertices = 128;
    static constexpr int kInitialIndices = 128;

    // Layout usages of the four streams.
    static constexpr int kPositionUsage = 0;
    static constexpr int kNormalUsage = 1;
    static constexpr int kColourUsage = 2;
    static constexpr int kTexCoordUsage = 5;

    // No layout, or one without a position element of three floats inside
    // its stride, gives an invalid buffer: it takes no vertices.
    // The other streams exist when the layout has their usage with room for
    // their value (three floats, two floats, one 32-bit word) inside the
    // stride.
    // initialIndices: the first capacity of the index list (the scene
    // graph's grower starts with 16).
    explicit VertexGrowBuffer(const CQelVertexDescription* layout, int initialIndices = kInitialIndices);
    VertexGrowBuffer(const VertexGrowBuffer&) = delete;
    VertexGrowBuffer& operator=(const VertexGrowBuffer&) = delete;

    bool isValid() const { return m_stride > 0 && !m_position.isEmpty(); }
    int getStride() const { return m_stride; }
    bool hasNormal() const { return !m_normal.isEmpty(); }
    bool hasTexCoord() const { return !m_texCoord.isEmpty(); }
    bool hasColour() const { return !m_colour.isEmpty(); }

    // Writes the attributes the layout has at the current vertex (the one
    // nextVertex finishes); the others are ignored.
    void setVertex(const CVector3& position, const CVector3& normal, const CVector2& texCoord, uint32_t colour);
    // The same at an already finished vertex; false (nothing written) when
    // index is not below the vertex count.
    bool setVertexAt(int index, const CVector3& position, const CVector3& normal, const CVector2& texCoord,
                     uint32_t colour);

    // The cursors of the current vertex, for callers that write attributes
    // one by one (empty when the layout lacks the stream).
    CStridedIterator<CVector3>& position() { return m_position; }
    CStridedIterator<CVector3>& normal() { return m_normal; }
    CStridedIterator<CVector2>& texCoord() { return m_texCoord; }
    CStridedIterator<uint32_t>& colour() { return m_colour; }

    // Finishes the current vertex: every cursor advances by the stride, the
    // block doubles (contents kept) when the next vertex would not fit.
    // Returns the index of the vertex just finished; -1 for an invalid buffer.
    int nextVertex();

    // Append indices (the list doubles when full). addQuad(a, b, c, d)
    // appends a, b, c, c, d, a.
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
    void addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

    int getVertexCount() const { return m_vertexCount; }
    int getIndexCount() const { return m_indexCount; }
    int getVertexCapacity() const { return m_stride > 0 ? int(m_vertices.size() / size_t(m_stride)) : 0; }
    int getIndexCapacity() const { return int(m_indices.size()); }
    const uint8_t* getVertexData() const { return m_vertices.data(); }
    const uint32_t* getIndexData() const { return m_indices.data(); }
    // 16-bit up to 0xfff9 vertices, 32-bit above (indexTypeForVertexCount).
    int getIndexType() const;

    // A new collection of what was grown (the caller takes the first
    // reference): one indexed triangle-list command over every index, the
    // index type above, the indices and then the vertices uploaded. The
    // layout must be the one the buffer was made from. Null for an invalid
    // buffer.
    VertexBlaster* createCollection(CQelVertexDescription* layout, CQelCanvas* canvas, bool keepCpuCopy) const;

private:
    void growVertices();
    void pointCursors();
    template <typename T>
    void takeCursor(const CQelVertexDescription& layout, int usage, int bytes, CStridedIterator<T>& cursor);

    int m_stride = 0;
    int m_vertexCount = 0;
    int m_indexCount = 0;
    std::vector<uint8_t> m_vertices;
    std::vector<uint32_t> m_indices;
    CStridedIterator<CVector3> m_position;
    CStridedIterator<CVector3> m_normal;
    CStridedIterator<CVector2> m_texCoord;
    CStridedIterator<uint32_t> m_colour;
};

// The scene manager's grower for one material: vertices in the layout of the
// material's shader, triangle and quad indices, and finally one mesh.
class CGeneralVertexGrow : public ReferenceQelOB {
public:
    // Takes the layout of the material's shader; without a material, shader
    // or usable layout the grower is invalid and builds nothing.
    CGeneralVertexGrow(SceneManager* manager, PixelMaterial* material);
    ~CGeneralVertexGrow() override;

    bool isValid() const;
    void setVertex(const CVector3& position, const CVector3& normal, const CVector2& texCoord, uint32_t colour);
    // False (nothing written) when index is not a finished vertex.
    bool setVertexAt(int index, const CVector3& position, const CVector3& normal, const CVector2& texCoord,
                     uint32_t colour);
    int nextVertex();
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
    void addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

    // The part's collection (caller takes the first reference); null when
    // the grower is invalid. It keeps a client-memory copy when the
    // material's shader is transparent.
    VertexBlaster* createCollection() const;
    // A new mesh (unreferenced) with the name and the one part, made by the
    // system port's createTriMesh; null when the grower is invalid or its
    // scene manager is not a system port.
    TriMesh* createMesh(const CQelString& name);

    VertexGrowBuffer& buffer() { return m_buffer; }
    const VertexGrowBuffer& buffer() const { return m_buffer; }
    PixelMaterial* getMaterial() const { return m_material.get(); }

protected:
    // The first capacity of the index list given (CVertexGrow starts small).
    CGeneralVertexGrow(SceneManager* manager, PixelMaterial* material, int initialIndices);

private:
    SceneManager* m_manager;
    qel_refptr<PixelMaterial> m_material;
    qel_refptr<CQelVertexDescription> m_layout;
    VertexGrowBuffer m_buffer;
};

} // namespace scenemanager

// The scene graph's grower, filled by the voxel mesh jobs: the same buffer
// behind the scene manager's grower, with an index list that starts at 16
// entries, and the part or mesh built from it.
//
// Threads: the counted material and layout are taken by the constructor and
// dropped by the destructor, both on the main thread. A worker thread may
// fill the grower between the two through buffer() (setVertex or the
// cursors, nextVertex, addTriangle, addQuad) and nothing else: that touches
// no counted object. createMeshPart and buildSceneMesh run in the job's
// finish step on the main thread.
//
//   qel_refptr<CVertexGrow> grow = new CVertexGrow(port, material);   // main
//   grow->buffer().setVertex(...); grow->buffer().nextVertex(); ...   // worker
//   scenemanager::MeshPart part; grow->createMeshPart(part);          // main
class CVertexGrow : public scenemanager::CGeneralVertexGrow {
public:
    static constexpr int kInitialIndices = 16;

    // A material whose shader has no layout, or a layout whose vertex size
    // is 0 or that has no position, gives an invalid grower: it takes no
    // vertices and builds nothing.
    CVertexGrow(scenemanager::SceneManager* owner, scenemanager::PixelMaterial* material);
    ~CVertexGrow() override;

    // The part {collection, this grower's material}: one indexed triangle
    // list over every index, 16-bit indices up to 0xfff9 vertices, a client
    // copy when bit 2 of the shader's paint flags is set. False (the part
    // left as it was) when the grower is invalid.
    bool createMeshPart(scenemanager::MeshPart& part) const;
    // A mesh of one part from the owner's createTriMesh (a system port);
    // null when the grower is invalid or the owner is not a system port.
    scenemanager::TriMesh* buildSceneMesh(const CQelString& name) { return createMesh(name); }
};
