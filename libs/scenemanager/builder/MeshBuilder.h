// The immediate-mode mesh builder: primitives given vertex by vertex in the
// style of begin/vertex/end drawing become the parts of one TriMesh.
//
// Every vertex is packed into the layout of the current material's shader;
// equal packed bytes share one entry of the part (welding), so the shared
// corners of strips, fans and quads are stored once. Each run of one
// material becomes one part; a material with a second layout (a filtering
// shader) gets a filtering collection. A part holds as many vertices as it
// needs: above 0xfff9 distinct vertices its indices are 32-bit.
//
// The system port owns one builder and relays its builder operations to it;
// it creates the mesh, opens it here and hands the finished parts to the
// mesh when it closes:
//
//   builder.openMesh(mesh);
//   builder.setMaterial(material);
//   builder.beginPrimitive(kBuilderQuads);
//   builder.setColor(1, 0, 0, 1); builder.addVertex(0, 0, 0, 1); ...
//   builder.endPrimitive();
//   std::vector<MeshPart> parts;
//   builder.closeMesh(parts)->setParts(std::move(parts));
//
// Calls in the wrong state are ignored (a vertex outside a primitive, a
// primitive without an open mesh); a primitive that yields no triangle, or
// that is drawn without a material whose shader has a usable layout, leaves
// no trace.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "scene/Mesh.h"

class CQelVertexDescription;
class VertexCollection;
class frShaderInterface;

namespace scenemanager {

class SceneManager;

// Primitive types: the values of the classic immediate-mode constants.
enum : int {
    kBuilderTriangles = 4,
    kBuilderTriangleStrip = 5,
    kBuilderTriangleFan = 6,
    kBuilderQuads = 7,
    kBuilderQuadStrip = 8,
    kBuilderPolygon = 9,
};

// One vertex as the builder keeps it; all attributes 0 at the start.
struct BuilderVertex {
    CVector4 position;
    CVector4 normal;
    CVector4 colour;
    CVector4 texCoord0;
    CVector4 texCoord1;
    CVector4 extra;
};

// The parts the builder hands over are mesh parts; the older name stays for
// callers that still use it.
using BuilderPart = MeshPart;

// Appends the triangles (as index triples into the primitive's vertices) of
// a primitive of the type with count vertices: triangles (3t, 3t+1, 3t+2);
// strip (i-2, i-1, i), the winding not alternated; fan and polygon
// (0, i, i+1); quads (4q, 4q+1, 4q+2) and (4q+2, 4q+3, 4q); quad strip
// (i-3, i-2, i-1) and (i-1, i, i-3) for odd i from 3. Other types: none.
void appendPrimitiveTriangles(int type, int count, std::vector<int>& out);

// Packs the vertex into layout bytes (out has the layout's stride). The
// source of each element is chosen by its usage: 0 position, 1 normal,
// 5 first texture coordinates, 6 colour, 7 second texture coordinates,
// 8 the extra attribute, anything else the constant (0, 0, 0, 1). Float
// elements copy their first components; unsigned-byte elements store each
// component times 256 truncated and clamped to 0..255 (NaN gives 0); other
// element types, components beyond the fourth and elements reaching past
// the stride are left as zero bytes.
void packBuilderVertex(const BuilderVertex& vertex, const CQelVertexDescription& layout, uint8_t* out);

class MeshBuilder {
public:
    // The scene manager gives the canvas the collections are made on.
    explicit MeshBuilder(SceneManager* manager);
    ~MeshBuilder();
    MeshBuilder(const MeshBuilder&) = delete;
    MeshBuilder& operator=(const MeshBuilder&) = delete;

    // --- the mesh bracket
    // Opens the mesh; false (nothing changes) while a mesh is open or for
    // none. The builder does not hold the mesh.
    bool openMesh(TriMesh* mesh);
    bool isMeshOpen() const { return m_mesh != nullptr; }
    TriMesh* getOpenMesh() const { return m_mesh; }
    // Finishes the current part, moves every finished part (in order) to
    // parts and closes the mesh; returns the mesh that was open (null, and
    // parts untouched, when none was). An open primitive is dropped.
    TriMesh* closeMesh(std::vector<MeshPart>& parts);

    // --- the builder material (counted): used by the following primitives
    void setMaterial(PixelMaterial* material);
    PixelMaterial* getMaterial() const { return m_material.get(); }

    // --- primitives
    // Ignored without an open mesh or with a primitive already open.
    void beginPrimitive(int type);
    // Ignored without an open primitive: the current vertex's position
    // becomes (x, y, z, w) and a copy of the current vertex is appended
    // (two coordinates: (x, y, 0, 1), three: (x, y, z, 1)).
    void addVertex(float x, float y, float z = 0.0f, float w = 1.0f);
    // Closes the open primitive: its triangles go into the current part.
    void endPrimitive();
    bool isPrimitiveOpen() const { return m_primitiveType != -1; }
    int getPrimitiveType() const { return m_primitiveType; }

    // --- the current vertex's attributes (always applied)
    void setNormal(float x, float y, float z) { m_current.normal = CVector4(x, y, z, 1.0f); }
    void setColor(float r, float g, float b, float a) { m_current.colour = CVector4(r, g, b, a); }
    // Missing texture components are 0, the last one 1.
    void setTexCoord(float s, float t, float r = 0.0f, float q = 1.0f) { m_current.texCoord0 = CVector4(s, t, r, q); }
    void setSecondTexCoord(float s, float t, float r = 0.0f, float q = 1.0f)
    {
        m_current.texCoord1 = CVector4(s, t, r, q);
    }
    void setExtra(float x, float y, float z, float w) { m_current.extra = CVector4(x, y, z, w); }
    const BuilderVertex& getCurrentVertex() const { return m_current; }

    // --- the current part (for inspection)
    int getPartVertexCount() const { return int(m_weld.size()); }
    int getPartIndexCount() const { return int(m_indices.size()); }
    int getFinishedPartCount() const { return int(m_finished.size()); }

private:
    struct WeldHash {
        const MeshBuilder* builder;
        size_t operator()(uint32_t index) const;
    };
    struct WeldEqual {
        const MeshBuilder* builder;
        bool operator()(uint32_t a, uint32_t b) const;
    };

    bool takeMaterial();
    uint32_t slotOf(int primitiveVertex);
    void finishPart();
    void clearPart();

    SceneManager* m_manager;
    TriMesh* m_mesh = nullptr;
    int m_primitiveType = -1;
    BuilderVertex m_current;
    std::vector<BuilderVertex> m_primitive;
    // Part index of each primitive vertex, -1 until it is first used.
    std::vector<int64_t> m_slots;
    std::vector<int> m_triangles;

    qel_refptr<PixelMaterial> m_material;
    qel_refptr<PixelMaterial> m_partMaterial;
    qel_refptr<CQelVertexDescription> m_partLayout;
    qel_refptr<CQelVertexDescription> m_partSecondLayout;
    qel_refptr<frShaderInterface> m_partStageInterface;
    int m_partStride = 0;
    bool m_primitiveUsable = false;
    bool m_primitiveTaken = false;

    // The current part: packed vertices in index order, the weld set over
    // them (the candidate vertex sits at the end of m_vertexBytes while it
    // is looked up) and the indices.
    std::vector<uint8_t> m_vertexBytes;
    std::unordered_set<uint32_t, WeldHash, WeldEqual> m_weld;
    std::vector<uint32_t> m_indices;

    std::vector<MeshPart> m_finished;
};

} // namespace scenemanager
