// Polygon-mesh objects: vertex lists (influences beyond four, refusals that
// keep the mesh), polygon and triangle-model records read into faces whose
// materials the world resolves, refused numbers, and painting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/MemoryStream.h"
#include "math/PolygonMesh.h"
#include "scene/BuilderCapture.h"
#include "scenegraph/PolyMeshObject.h"
#include "scenegraph/World.h"

namespace {

// Appends fields to one growing byte vector and returns itself, so a record reads as a chain of
// calls in the order the fields are stored.
struct Bytes {
    std::vector<uint8_t> data;
    // Copies the memory of the value, so the type given sets the width. A literal is written as
    // put<int32_t>(1) for that reason: another type would shift what follows.
    template <class T>
    Bytes& put(T v)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        data.insert(data.end(), p, p + sizeof v);
        return *this;
    }
    Bytes& fill(size_t n, uint8_t value)
    {
        data.insert(data.end(), n, value);
        return *this;
    }
    Bytes& code(int32_t word0) // a 16-byte code
    {
        // 4 + 12 = 16 bytes. code(0) therefore gives sixteen zero bytes, which the records below
        // use as the material code that names no material of the test.
        return put(word0).fill(12, 0);
    }
    // The stream reads the bytes in place: keep the Bytes alive.
    qel_refptr<CMemoryStream> stream() { return new CMemoryStream(data.data(), static_cast<int>(data.size()), false); }
};

// A plain vertex list: vertex i at (i, 0, 0) with normal (0, 0, 1) and
// flags 4; k influences per vertex {0.1 (j + 1), 10 i + j}.
Bytes vertexList(int n, int k)
{
    Bytes b;
    b.put<int32_t>(1).put<int32_t>(n);
    // Vertices and normals are two separate runs: 20 bytes per vertex here, then 12 per normal.
    // With the influences, n = 3 and k = 2 take 8 + 60 + 36 + 4 + 48 = 156 bytes.
    for (int i = 0; i < n; ++i)
        b.put<int32_t>(1).put<uint32_t>(4).put<float>(float(i)).put<float>(0).put<float>(0);
    for (int i = 0; i < n; ++i)
        b.put<float>(0).put<float>(0).put<float>(1);
    // The influence count stands in the list even when it is 0.
    b.put<int32_t>(k);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < k; ++j)
            b.put<float>(0.1f * float(j + 1)).put<int32_t>(10 * i + j);
    return b;
}

// The header of a version-18 record and its corners (numbers of existing
// vertices, each with the texture coordinate (number, 1, 0)).
Bytes header(uint32_t flags, std::vector<uint32_t> corners)
{
    Bytes b;
    b.code(1).code(0).put(flags).put<int32_t>(int32_t(corners.size()));
    // The corner numbers come first as one run and the texture coordinates follow as another.
    // Since u repeats the vertex number, a test can tell from a face corner's coordinate which
    // vertex it belongs to.
    for (uint32_t c : corners)
        b.put(c);
    for (uint32_t c : corners)
        b.put<float>(float(c)).put<float>(1).put<float>(0);
    return b;
}

// Members are built in the order declared, so engine exists before world takes it and is released
// after world has gone. The world starts without a scene manager; the painting test sets one.
struct World {
    World() : engine(new C3DEngine(nullptr)), world(engine.get(), nullptr)
    {
        stone = engine->createMaterial();
        // The id that records name with code(0x5107e). Resolving a face's material depends on the
        // two agreeing.
        stone->setId(SCode(0x5107e));
        stone->flags = 0x4;
    }
    qel_refptr<C3DEngine> engine;
    CWorld world;
    CMaterial* stone;
};

int kUV() { return DataAttribute::uv()->getKind(); }
int kMaterial() { return DataAttribute::material()->getKind(); }

} // namespace

TEST(PolyMeshObject, VertexListsKeepAtMostFourInfluences)
{
    // None, fewer than the four slots of a vertex, and more than four.
    const struct {
        int influences;
        bool skinned;
    } cases[] = {{0, false}, {2, true}, {6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.influences << " influences");
        C3DPolyMesh object(nullptr, nullptr);
        Bytes b = vertexList(3, c.influences);
        b.put<int32_t>(0x7777); // what follows the list stays unread
        qel_refptr<CMemoryStream> in = b.stream();
        ASSERT_EQ(object.readVertices(in.get(), 0, 18), kSceneReadOk);
        // With six influences the two dropped ones still have to be read past: 3 vertices * 2 * 8
        // = 48 bytes. Stopping after the fourth would leave the position short of the last four
        // bytes.
        EXPECT_EQ(in->tellRead(), in->getSize() - 4);
        ASSERT_EQ(object.getAccessorCount(), 3);
        EXPECT_EQ(object.getMesh()->getVertexCount(), 3);
        EXPECT_EQ(object.getMesh()->getDescription() == CPolyMeshDescription::getSkinnedDescription(), c.skinned);
        const DataAccess v = object.getAccessor(2).getData();
        EXPECT_EQ(v.getVector(DataAttribute::position()->getKind()), CVector3(2, 0, 0));
        EXPECT_EQ(v.getVector(DataAttribute::normal()->getKind()), CVector3(0, 0, 1));
        EXPECT_EQ(v.getInt(DataAttribute::flags()->getKind()), 4);
        // The mesh of a list without influences has the plain description, so there are no bone
        // values to look at.
        if (!c.skinned)
            continue;
        const CIVector4 bones = v.getIntVector4(DataAttribute::boneIndex()->getKind());
        const CVector4 weights = v.getVector4(DataAttribute::boneWeight()->getKind());
        if (c.influences == 2) {
            // Vertex 2 has bones 10 * 2 + j, so 20 and 21 with weights 0.1 and 0.2. The two slots
            // left over hold zeros.
            EXPECT_EQ(std::vector<int>({bones.x, bones.y, bones.z, bones.w}), (std::vector<int>{20, 21, 0, 0}));
            EXPECT_FLOAT_EQ(weights.y, 0.2f);
            EXPECT_EQ(weights.z, 0.0f);
        } else {
            // The first four are kept in stored order, not the heaviest: bones 24 and 25 with
            // weights 0.5 and 0.6 are dropped. The kept weights are not rescaled either, as the
            // fourth is still 0.4.
            EXPECT_EQ(std::vector<int>({bones.x, bones.y, bones.z, bones.w}), (std::vector<int>{20, 21, 22, 23}));
            EXPECT_FLOAT_EQ(weights.w, 0.4f);
        }
    }
}

TEST(PolyMeshObject, RefusedRecordsLeaveTheMeshAsItWas)
{
    World w;
    C3DPolyMesh object(nullptr, &w.world);
    Bytes list = vertexList(4, 0);
    qel_refptr<CMemoryStream> in = list.stream();
    ASSERT_EQ(object.readVertices(in.get(), 0, 18), kSceneReadOk);
    // Kept to show later that a refused vertex list does not swap the mesh; a list that is
    // accepted replaces it.
    CPolyMesh* mesh = object.getMesh();

    Bytes tooMany;
    tooMany.put<int32_t>(1).put<int32_t>(1000); // 1000 vertices, no bytes
    Bytes badPolygon = header(0, {0, 1, 4});    // vertex 4 of 4
    badPolygon.code(0);
    Bytes badTriangle = header(0, {0, 1, 2});
    // A triangle names corners of its own record, not vertices of the mesh. Corner 3 is refused
    // because the record has corners 0 to 2, although the mesh does have a vertex 3.
    badTriangle.code(0).put<int32_t>(1).put<uint32_t>(0).put<uint32_t>(3).put<uint32_t>(1).fill(16, 0).put<int32_t>(0);
    Bytes badEdge = header(0, {0, 1, 2});
    badEdge.code(0).put<int32_t>(1).put<uint32_t>(0).put<uint32_t>(1).put<uint32_t>(2).fill(16, 0);
    badEdge.put<int32_t>(1).put<uint32_t>(0).put<uint32_t>(1).put<uint32_t>(0).put<uint32_t>(1); // triangle 1 of 1
    const struct {
        const char* what;
        Bytes* bytes;
        int kind; // 0 vertices, 1 polygon, 2 triangle model
    } cases[] = {
        {"vertices beyond the bytes", &tooMany, 0},
        {"polygon corner beyond the vertices", &badPolygon, 1},
        {"triangle corner beyond the corners", &badTriangle, 2},
        {"edge triangle beyond the triangles", &badEdge, 2},
    };
    // The cases share one object, so anything a refused record left behind would also show in the
    // cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qel_refptr<CMemoryStream> s = c.bytes->stream();
        const int r = c.kind == 0   ? object.readVertices(s.get(), 0, 18)
                      : c.kind == 1 ? object.readPolygon(s.get(), 0, 18)
                                    : object.readTriModel(s.get(), 0, 18);
        EXPECT_EQ(r, kSceneReadBadValue);
        EXPECT_EQ(object.getMesh(), mesh);
        EXPECT_EQ(object.getAccessorCount(), 4);
        EXPECT_EQ(mesh->getFaceCount(), 0);
        EXPECT_EQ(mesh->getVertexCount(), 4);
        // A face that was not added must not leave a material entry in the world for a later
        // resolve.
        EXPECT_EQ(w.world.getFaceMaterialCount(), 0);
    }
}

TEST(PolyMeshObject, PolygonsAndTriangleModelsBecomeFacesWithWorldMaterials)
{
    World w;
    C3DPolyMesh object(nullptr, &w.world);
    Bytes list = vertexList(4, 0);
    qel_refptr<CMemoryStream> in = list.stream();
    ASSERT_EQ(object.readVertices(in.get(), 0, 18), kSceneReadOk);
    CPolyMesh* mesh = object.getMesh();

    // A quad with the stone material, then a lightmap block that is skipped.
    Bytes polygon = header(C3DPolyMesh::kFlagLightmap, {0, 1, 3, 2});
    // Three numbers, then 2 * 2 * 6 = 24 bytes. The corner order 0 1 3 2 in the header makes
    // corner 2 vertex 3, so mixing up corner and vertex numbers shows below.
    polygon.code(0x5107e).put<int32_t>(2).put<int32_t>(2).put<int32_t>(0).fill(2 * 2 * 6, 0x33);
    // Two triangles over corners 0..3 (vertices 3 2 1 0), one edge, smoothing
    // data and pick values; the zero material code means the default one.
    Bytes model = header(C3DPolyMesh::kFlagSmoothing | C3DPolyMesh::kFlagPick, {3, 2, 1, 0});
    model.code(0).put<int32_t>(2);
    model.put<uint32_t>(0).put<uint32_t>(1).put<uint32_t>(2).fill(16, 0);
    model.put<uint32_t>(2).put<uint32_t>(1).put<uint32_t>(3).fill(16, 0);
    model.put<int32_t>(1).put<uint32_t>(1).put<uint32_t>(2).put<uint32_t>(0).put<uint32_t>(1);
    model.put<int32_t>(1).put<int32_t>(2).put<int32_t>(99).put<uint32_t>(0).put<uint32_t>(3);
    model.put<int32_t>(3).put<int32_t>(5);
    for (Bytes* record : {&polygon, &model}) {
        qel_refptr<CMemoryStream> s = record->stream();
        ASSERT_EQ(record == &polygon ? object.readPolygon(s.get(), 0, 18) : object.readTriModel(s.get(), 0, 18),
                  kSceneReadOk);
        // Both records must be read to their last byte, including blocks that leave no trace in
        // the mesh; a record that follows in a real stream would start in the wrong place
        // otherwise.
        EXPECT_EQ(s->tellRead(), s->getSize());
    }
    // An old polygon (version 6): 44-byte corners that make new vertices.
    Bytes old;
    old.fill(8, 0).put<uint32_t>(0).put<int32_t>(3);
    // Each corner takes 12 + 12 + 12 + 8 = 44 bytes: position (9, i, 0), zeros, texture coordinate
    // (0.5, 0, 0), zeros.
    for (int i = 0; i < 3; ++i)
        old.put<float>(9).put<float>(float(i)).put<float>(0).fill(12, 0).put<float>(0.5f).put<float>(0).put<float>(0).fill(8, 0);
    old.fill(8, 0);
    qel_refptr<CMemoryStream> s = old.stream();
    ASSERT_EQ(object.readPolygon(s.get(), 0, 6), kSceneReadOk);

    ASSERT_EQ(object.getMesh(), mesh);
    // Face 0 is the quad, 1 and 2 are the triangles of the model, and 3 is the old polygon. The
    // first two records reuse the four listed vertices, so the old one alone brings the count from
    // 4 to 7.
    ASSERT_EQ(mesh->getFaceCount(), 4);
    EXPECT_EQ(mesh->getVertexCount(), 7);
    const CPolyFace quad(mesh, 0), second(mesh, 2), oldFace(mesh, 3);
    ASSERT_EQ(quad.getVertexCount(), 4);
    EXPECT_TRUE(quad.getVertex(2) == object.getAccessor(3));
    EXPECT_EQ(quad.getCornerData(2).getVector(kUV()), CVector3(3, 1, 0));
    // Triangle (2, 1, 3) of the model: vertices 1, 2, 0.
    ASSERT_EQ(second.getVertexCount(), 3);
    EXPECT_TRUE(second.getVertex(0) == object.getAccessor(1));
    EXPECT_TRUE(second.getVertex(2) == object.getAccessor(0));
    EXPECT_EQ(second.getCornerData(2).getVector(kUV()), CVector3(0, 1, 0));
    EXPECT_EQ(oldFace.getCornerData(1).getVector(kUV()), CVector3(0.5f, 0, 0));
    EXPECT_EQ(oldFace.getCornerVertexData(1).getVector(DataAttribute::position()->getKind()), CVector3(9, 1, 0));

    // Every face registered its code; the world sets the materials it knows.
    EXPECT_EQ(w.world.getFaceMaterialCount(), 4);
    // Reading leaves the material empty; it is filled in when the world resolves the registered
    // codes.
    EXPECT_EQ(quad.getData().getObject(kMaterial()), nullptr);
    w.world.resolveFaceMaterials();
    EXPECT_EQ(quad.getData().getObject(kMaterial()), w.stone);
    EXPECT_EQ(second.getData().getObject(kMaterial()), nullptr);

    // Painting: only the face with a paintable material, as one polygon.
    testsupport::BuilderCapture capture;
    w.world.setSceneManager(&capture.port);
    // The builder has to be open before paint() adds to it, and close() hands over the vertices.
    capture.open();
    object.paint();
    const std::vector<testsupport::CapturedVertex> painted = capture.close();
    EXPECT_EQ(capture.journal().calls("mode."), (std::vector<std::string>{"mode.bindMaterialIndexed(0,0)"}));
    // The quad is split into two triangles of three vertices. The other three faces have no
    // material and add nothing.
    ASSERT_EQ(painted.size(), 6u);
    EXPECT_EQ(painted[2].position[0], 3.0f);
    // capture is declared after w and so is destroyed first; the world must not keep a pointer to
    // its port.
    w.world.setSceneManager(nullptr);

    // A face material entry outlives a mesh that readVertices replaced.
    Bytes again = vertexList(1, 0);
    Bytes third = header(0, {0, 0, 0});
    third.code(0x5107e);
    qel_refptr<CMemoryStream> s1 = again.stream();
    ASSERT_EQ(object.readVertices(s1.get(), 0, 18), kSceneReadOk);
    qel_refptr<CMemoryStream> s2 = third.stream();
    ASSERT_EQ(object.readPolygon(s2.get(), 0, 18), kSceneReadOk);
    // The first stream over these bytes has been read to its end, so a new one is needed. This
    // read replaces the mesh while the entry of its face is still waiting.
    ASSERT_EQ(object.readVertices((s1 = again.stream()).get(), 0, 18), kSceneReadOk);
    // The entry belongs to a face of the replaced mesh. Resolving it has to work without putting a
    // face into the new mesh.
    w.world.resolveFaceMaterials();
    EXPECT_EQ(object.getMesh()->getFaceCount(), 0);
}
