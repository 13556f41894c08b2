// Vertex lists (plain and quantised forms, their refusals), polygons
// (old layout, planarity, ray picking, painting through the immediate
// builder) and lightmap atlas coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/MemoryStream.h"
#include "math/PolygonMesh.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/Vertices.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "scene/BuilderCapture.h"
#include "support/RecordBytes.h"

namespace {

using Bytes = scenetest::RecordBytes;

} // namespace

TEST(VertexList, PlainFormReadsBackWhatItWrote)
{
    CVertices list;
    list.setStoredValue(42);
    list.addVertex(CVector3(1, 2, 3), CVector3(0, 0, 1));
    list.addVertex(4, 5, 6);
    list.vertex(1).flags = 0x5;
    // The same list is written in both rounds, first without pairs and then with two per vertex.
    for (int k : {0, 2}) {
        SCOPED_TRACE(testing::Message() << k << " pairs per vertex");
        list.setPairsPerVertex(k);
        if (k)
            list.pairs()[3] = SInflInfo{0.25f, 9};
        qel_refptr<CMemoryStream> out = new CMemoryStream;
        list.write(out.get(), 0, 18);
        // 8 bytes for the stored value and the count, 32 per vertex, 4 for the pair count and 8
        // per pair: 76 bytes without pairs, 108 with two per vertex.
        EXPECT_EQ(out->getLength(), 8 + 2 * 32 + 4 + 2 * k * 8) << "no pair bytes without pairs";
        // Writing leaves the position at the end, so the stream is wound back before it is read.
        out->seek(0, 0);
        CVertices back;
        ASSERT_EQ(back.read(out.get(), 0, 18), kSceneReadOk);
        EXPECT_EQ(back.getStoredValue(), 42);
        ASSERT_EQ(back.getVertexCount(), 2);
        EXPECT_EQ(back.vertex(0).normal, CVector3(0, 0, 1));
        EXPECT_EQ(back.vertex(1).position, CVector3(4, 5, 6));
        EXPECT_EQ(back.vertex(1).flags, 0x5u);
        EXPECT_EQ(back.getPairsPerVertex(), k);
        if (k) {
            EXPECT_EQ(back.pairs()[3].bone, 9);
        }
    }
}

TEST(VertexList, QuantisedModes)
{
    Bytes b;
    // After the stored value and the count come three mode bytes, one per axis, which set how wide
    // that axis is stored: here 0, 1 and 2 for one byte, two bytes and a float.
    b.put<int32_t>(0).put<int32_t>(1).put<uint8_t>(0).put<uint8_t>(1).put<uint8_t>(2);
    // The minimum of the three axes comes first, (-2, 10, 100), and then the maximum, (6, 20,
    // 200).
    for (float f : {-2.0f, 10.0f, 100.0f, 6.0f, 20.0f, 200.0f})
        b.put(f);
    b.put<uint8_t>(255).put<uint16_t>(0).put<float>(0.5f).put<uint8_t>(4).put<uint8_t>(99); // x, y, z, flags, ignored
    // A normal component is one signed byte over 127, which gives 1, -1 and 0. The last number is
    // the pair count.
    b.put<int8_t>(127).put<int8_t>(-127).put<int8_t>(0).put<int32_t>(0);
    CVertices list;
    ASSERT_EQ(list.read(b.stream().get(), CVertices::kReadQuantised, 18), kSceneReadOk);
    // x is -2 + 255 / 255 * 8 = 6. y is its minimum 10, as the stored value is 0. z is 100 + 0.5,
    // so its maximum plays no part.
    EXPECT_EQ(list.vertex(0).position, CVector3(6.0f, 10.0f, 100.5f)) << "255 gives the maximum; mode 2 adds the minimum";
    EXPECT_EQ(list.vertex(0).flags, 4u);
    EXPECT_EQ(list.vertex(0).normal, CVector3(1, -1, 0));
}

TEST(VertexList, CountsBeyondTheStreamAreRefusedAndTheListKept)
{
    struct Case {
        const char* what;
        Bytes bytes;
        // The pair count 0x40000000 times 8 bytes is 2^33, which becomes 0 in 32 bits. A size
        // check must use wider numbers, or such a count seems to fit in the 16 bytes that are
        // there.
        int flags;
    } cases[] = {
        {"vertex count", Bytes().put<int32_t>(0).put<int32_t>(1000).fill(64, 0), 0},
        {"negative vertex count", Bytes().put<int32_t>(0).put<int32_t>(-1), 0},
        {"pair count", Bytes().put<int32_t>(0).put<int32_t>(1).fill(32, 0).put<int32_t>(0x40000000).fill(16, 0), 0},
        {"quantised count",
         Bytes().put<int32_t>(0).put<int32_t>(0x7fffffff).fill(3, 2).fill(24, 0).fill(40, 0), CVertices::kReadQuantised},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVertices list;
        // This vertex must survive the refusal. The pair count case is the strict one: its single
        // vertex is complete in the stream and the error comes after it, so new vertices may not
        // replace old ones until the pairs are accepted.
        list.addVertex(7, 7, 7);
        EXPECT_EQ(list.read(c.bytes.stream().get(), c.flags, 18), kSceneReadBadValue);
        ASSERT_EQ(list.getVertexCount(), 1);
        EXPECT_EQ(list.vertex(0).position, CVector3(7, 7, 7));
    }
}

namespace {

// The unit square in the order (0,0) (0,1) (1,1) (1,0). z4 lifts the last corner alone, so corners
// 0, 1 and 2 stay in the plane z = 0.
qel_refptr<CVertices> square(float z4 = 0.0f)
{
    qel_refptr<CVertices> v = new CVertices;
    v->setPositions({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, z4}});
    return v;
}

} // namespace

TEST(Polygon, PlanarityFollowsTheSecondNormal)
{
    // Shifting the fourth corner tilts the plane of corners 2, 3, 0.
    struct Case {
        float shift;
        // The second normal is along (s, -s, -1) for a shift s. A shift of 0.005 tilts it by about
        // 0.4 degrees and still counts as planar; 0.05 tilts it by about 4 degrees and does not.
        bool planar;
    } cases[] = {{0.0f, true}, {0.005f, true}, {0.05f, false}};
    for (const Case& c : cases) {
        // The temporary pointer to the list ends with this statement, so the calls below rely on
        // the polygon holding a reference of its own.
        CPolygon p(nullptr, nullptr, square(c.shift).get());
        p.setQuad(0, 1, 2, 3);
        p.recomputeNormals();
        EXPECT_EQ((p.getFlags() & CPolygon::kFlagPlanar) != 0, c.planar) << c.shift;
        // The plane comes from the first three corners and stays at z even when the fourth is
        // lifted. Its sign is left open here.
        EXPECT_NEAR(std::fabs(p.getPlane().z), 1.0f, 1e-6f);
    }
}

TEST(Polygon, RaysFromBehindMissUpToTwentyCorners)
{
    // A regular polygon in z = 0 facing +z.
    for (int corners : {4, 20, 21}) {
        qel_refptr<CVertices> v = new CVertices;
        CPolygon p(nullptr, nullptr, v.get());
        // The count makes room for the corners, so it is set before the corner numbers.
        p.setCornerCount(corners);
        for (int i = 0; i < corners; ++i) {
            const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(corners);
            p.setCornerIndex(i, static_cast<uint32_t>(v->addVertex(std::cos(a), std::sin(a), 0)));
        }
        p.recomputeNormals();
        // The rays are placed by the sign of the plane, so the test holds whichever way the
        // corners wind.
        const float facing = p.getPlane().z;
        SRayRecord front;
        front.origin = CVector3(0.1f, 0.1f, 5 * facing);
        // The direction has length 1 and the start is 5 away from the plane, so the distance found
        // is 5.
        front.direction = CVector3(0, 0, -facing);
        p.intersectRay(&front, nullptr);
        EXPECT_EQ(front.hitObject, &p) << corners;
        EXPECT_NEAR(front.bestDistance, 5.0f, 1e-5f);

        // The same ray mirrored to the other side of the plane.
        SRayRecord behind;
        behind.origin = CVector3(0.1f, 0.1f, -5 * facing);
        behind.direction = CVector3(0, 0, facing);
        p.intersectRay(&behind, nullptr);
        EXPECT_EQ(behind.hitObject != nullptr, corners > 20) << corners;

        SRayRecord outside;
        // x = 3 lies outside the unit circle of corners. The ray comes from the front and meets
        // the plane, but not the polygon.
        outside.origin = CVector3(3, 0, 5 * facing);
        outside.direction = CVector3(0, 0, -facing);
        p.intersectRay(&outside, nullptr);
        EXPECT_EQ(outside.hitObject, nullptr) << corners;
    }
}

TEST(Polygon, OldLayoutKeepsAtMostFourCorners)
{
    Bytes b;
    b.fill(8, 0).put<uint32_t>(0); // version 3: one 8-byte code, flags
    // A corner takes 12 + 24 + 4 + 4 = 44 bytes, and no corner count stands before the four of
    // them.
    for (int i = 0; i < 4; ++i)
        b.put<float>(static_cast<float>(i)).put<float>(0).put<float>(0).fill(24, 0).put<uint32_t>(0).put<uint32_t>(0);
    // Eight zero bytes, which become the default material code, and a byte of 200 that does not
    // raise the corner count above four.
    b.fill(8, 0).put<uint8_t>(200);
    qel_refptr<CVertices> list = new CVertices;
    CPolygon p(nullptr, nullptr, list.get());
    ASSERT_EQ(p.read(b.stream().get(), 0, 3), kSceneReadOk);
    EXPECT_EQ(p.getCornerCount(), 4);
    // The old layout carries its own positions, so the shared list, empty before, gains one vertex
    // per corner.
    EXPECT_EQ(list->getVertexCount(), 4);
    EXPECT_EQ(p.getCornerPosition(3), CVector3(3, 0, 0));
    EXPECT_EQ(p.getMaterialCode(), C3DPersistent::defaultMaterialCode());
}

TEST(Polygon, PaintSendsInfluencesOrLightmapCoordinates)
{
    qel_refptr<CVertices> list = square();
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* material = engine->createMaterial();
    // This sizes the pair array, so it comes before the loop that fills it.
    list->setPairsPerVertex(2);
    for (int v = 0; v < 4; ++v)
        list->pairs()[static_cast<size_t>(2 * v)] = SInflInfo{1.0f, 3}, list->pairs()[static_cast<size_t>(2 * v + 1)] = SInflInfo{0.5f, 6};
    CPolygon p(nullptr, nullptr, list.get());
    p.setMaterial(material);
    p.setQuad(0, 1, 2, 3);
    p.recomputeNormals();

    // Two influences: a lit model with two influences; the fan (0 1 2) (0 2 3).
    testsupport::BuilderCapture two;
    two.open();
    p.paintWith(two.port);
    const std::vector<testsupport::CapturedVertex> fan = two.close();
    EXPECT_EQ(two.journal().calls("mode."), (std::vector<std::string>{"mode.bindMaterialIndexed(1,2)"}));
    ASSERT_EQ(fan.size(), 6u);
    EXPECT_EQ(fan[1].position[1], 1.0f);
    // Vertex 5 of the fan (0 1 2) (0 2 3) is corner 3 at (1, 0, 0).
    EXPECT_EQ(fan[5].position[0], 1.0f);
    // The third component carries the bone of the first pair, 3, behind u and v, which were left
    // at 0.
    EXPECT_EQ(std::vector<float>(fan[1].texCoord0, fan[1].texCoord0 + 3), (std::vector<float>{0, 0, 3}));
    // The second pair travels in the other texture coordinate as weight 0.5 and bone 6.
    EXPECT_EQ(std::vector<float>(fan[2].texCoord1, fan[2].texCoord1 + 4), (std::vector<float>{0.5f, 6, 0, 0}));

    // One influence and a lightmap: the pair binding and atlas coordinates.
    list->setPairsPerVertex(1);
    p.setLightmapSide(16);
    // The tile number stands above the low eight bits. In an atlas of 32 by 32 tiles, tile 33 = 32
    // + 1 is column 1, row 1.
    p.setLightmapPlacement(material, (33 << 8) + 2);
    testsupport::BuilderCapture one;
    one.open();
    p.paintWith(one.port);
    const std::vector<testsupport::CapturedVertex> lit = one.close();
    EXPECT_EQ(one.journal().calls("mode."), (std::vector<std::string>{"mode.bindMaterial()"}));
    ASSERT_EQ(lit.size(), 6u);
    // The tile starts at 1/32 and the coordinate is moved in by half a texel: 32 tiles of side 16
    // make 512 texels, and half of one is 1/1024.
    EXPECT_FLOAT_EQ(lit[0].texCoord1[0], 1.0f / 32 + 1.0f / 1024);
    // Polygons turn v upside down (1 - v), unlike the faces of a polygon mesh further down.
    EXPECT_FLOAT_EQ(lit[0].texCoord1[1], 1.0f - (1.0f / 32 + 1.0f / 1024));
    EXPECT_FLOAT_EQ(lit[1].texCoord1[0], 2.0f / 32 - 1.0f / 1024);

    // A material name that begins with & hides the polygon: nothing is bound and no vertex is
    // built.
    material->setName(u"&hidden");
    testsupport::BuilderCapture none;
    none.open();
    p.paintWith(none.port);
    EXPECT_TRUE(none.close().empty());
    EXPECT_TRUE(none.journal().calls("mode.").empty());
}

namespace {

// A polygon mesh over its own description: vertex position, normal and,
// when skinned, a vertex "UV" and the bone attributes (else a face-corner
// "UV"); faces carry material, lightmap and lightmap index.
struct MeshScene {
    explicit MeshScene(bool skinned)
    {
        // The description is held through a plain pointer, so the scene takes its own reference
        // here and gives it back in the destructor.
        description->incRef();
        DataDescription* v = description->getVertexLayout();
        v->addAttribute(DataAttribute::position());
        v->addAttribute(DataAttribute::normal());
        if (skinned) {
            v->addAttribute(DataAttribute::uv());
            v->addAttribute(DataAttribute::boneIndex());
            v->addAttribute(DataAttribute::boneWeight());
        } else {
            description->getHalfEdgeLayout()->addAttribute(DataAttribute::uv());
        }
        DataDescription* f = description->getFaceLayout();
        f->addAttribute(DataAttribute::material());
        f->addAttribute(DataAttribute::lightmap());
        f->addAttribute(DataAttribute::lightmapIndex());
        // The layouts are closed after the last attribute and before the mesh is made on them.
        description->finish();
        mesh = new CPolyMesh(description);
    }
    ~MeshScene()
    {
        // The mesh is built on the description, so it is released before the reference that keeps
        // the description.
        mesh = nullptr;
        description->decRef();
    }

    CMaterial* material(int32_t flags, const char16_t* name = u"stone")
    {
        CMaterial* m = engine->createMaterial();
        m->flags = flags;
        m->setName(name);
        return m;
    }
    // A face on new vertices at the positions; the texture coordinate of
    // each corner is its position's x and y (and the bone index its number).
    CPolyFace face(CMaterial* m, std::initializer_list<CVector3> positions, CMaterial* lightmap = nullptr, int tile = 0)
    {
        CPolyFace f(mesh.get());
        // The numbers are attribute kinds: 7 material, 8 lightmap, 9 lightmap index; below, 0
        // position, 1 normal, 5 bone index and 16 texture coordinate.
        f.getData().setObject(7, m);
        f.getData().setObject(8, lightmap);
        f.getData().setInt(9, tile);
        int i = 0;
        for (const CVector3& p : positions) {
            CPolyVertex v(mesh.get());
            v.getData().setVector(0, p);
            v.getData().setVector(1, CVector3(0, 0, 1));
            // A bone index in the vertex layout marks the skinned form, which also keeps its
            // texture coordinate in the vertex.
            if (v.getData().hasAttribute(5)) {
                v.getData().setVector(16, CVector3(p.x, p.y, 0));
                v.getData().setIntVector4(5, CIVector4{10 + i, 0, 0, 0});
            }
            // The corner comes into being when its vertex is added, so its data can be set after
            // this call and not before.
            f.addVertex(v);
            if (f.getCornerData(i).hasAttribute(16))
                f.getCornerData(i).setVector(16, CVector3(p.x, p.y, 0));
            ++i;
        }
        return f;
    }

    CPolyMeshDescription* description = new CPolyMeshDescription;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    qel_refptr<CPolyMesh> mesh;
};

} // namespace

TEST(PolyMeshPaint, FacesPaintWithTheirBindingsOrAreSkipped)
{
    MeshScene s(false);
    CMaterial* stone = s.material(0x5);
    CMaterial* atlas = s.material(0x4, u"atlas");
    s.face(stone, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, atlas, 33);
    s.face(s.material(0x1), {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}});           // lacks flag 0x4
    s.face(s.material(0x4, u"&hidden"), {{7, 0, 0}, {8, 0, 0}, {8, 1, 0}}); // invisible
    s.face(nullptr, {{7, 0, 0}, {8, 0, 0}, {8, 1, 0}});                      // no material
    s.face(stone, {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}});

    testsupport::BuilderCapture capture;
    capture.open();
    paintPolyMeshFaces(s.mesh.get(), capture.port);
    const std::vector<testsupport::CapturedVertex> built = capture.close();
    EXPECT_EQ(capture.journal().calls("mode."),
              (std::vector<std::string>{"mode.bindMaterial()", "mode.bindMaterialIndexed(0,0)"}));
    // Six vertices from the quad and three from the last face; the three faces between them add
    // none.
    ASSERT_EQ(built.size(), 9u) << "a fanned quad and a triangle";
    // Corner 2 of the quad: tile 33 is column 1, row 1.
    EXPECT_FLOAT_EQ(built[2].texCoord1[0], 2.0f / 32 - 1.0f / 2048);
    // Corner 2 is at the far edge of its tile: (1 + 1) / 32 less an inset of 1/2048, which is half
    // a texel for 32 texels per tile.
    EXPECT_FLOAT_EQ(built[2].texCoord1[1], 2.0f / 32 - 1.0f / 2048);
    EXPECT_FLOAT_EQ(built[0].texCoord1[1], 1.0f / 32 + 1.0f / 2048) << "v is not flipped";
    // Texture coordinates follow x, so the tangent does too.
    EXPECT_NEAR(built[1].colour[0], 1.0f, 1e-5f);
    // The colour carries the tangent, here (1, 0).
    EXPECT_NEAR(built[1].colour[1], 0.0f, 1e-5f);
    EXPECT_EQ(built[1].normal[2], 1.0f);
    // Vertex 6 is the first one after the quad and already belongs to the last face, at x = 2.
    EXPECT_EQ(built[6].position[0], 2.0f);
    EXPECT_EQ(built[8].texCoord1[0], 0.0f) << "no lightmap, no coordinates";
}

TEST(PolyMeshPaint, SkinnedMeshesBindALitModelAndSendBoneIndexAndVertexUV)
{
    MeshScene s(true);
    s.face(s.material(0x4), {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}});
    testsupport::BuilderCapture capture;
    capture.open();
    paintPolyMeshFaces(s.mesh.get(), capture.port);
    const std::vector<testsupport::CapturedVertex> built = capture.close();
    EXPECT_EQ(capture.journal().calls("mode."), (std::vector<std::string>{"mode.bindMaterialIndexed(1,1)"}));
    ASSERT_EQ(built.size(), 3u);
    // Corner 2 is at (4, 2) with bone index 10 + 2 = 12, sent as the third component.
    EXPECT_EQ(std::vector<float>(built[2].texCoord0, built[2].texCoord0 + 3), (std::vector<float>{4, 2, 12}));
}

TEST(PolyMeshPaint, FaceLightmapCoordinatesByCorner)
{
    MeshScene s(false);
    CMaterial* stone = s.material(0x4);
    // Tile 2 * 32 + 5 is column 5, row 2. The fifth corner is there because a tile has coordinates
    // for corners 0 to 3 alone.
    const CPolyFace lit = s.face(stone, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}}, stone, 2 * 32 + 5);
    const CPolyFace unlit = s.face(stone, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, nullptr, 7);
    // The two edges of a tile, each moved in by half a texel. Corners 0 to 3 go round the tile as
    // (lo, lo), (hi, lo), (hi, hi), (lo, hi).
    const float lo = 1.0f / 2048, hi = 1.0f / 32 - 1.0f / 2048;
    struct Case {
        int corner;
        float u, v;
    } cases[] = {{0, 5 / 32.0f + lo, 2 / 32.0f + lo},
                 {1, 5 / 32.0f + hi, 2 / 32.0f + lo},
                 {2, 5 / 32.0f + hi, 2 / 32.0f + hi},
                 {3, 5 / 32.0f + lo, 2 / 32.0f + hi},
                 {4, 0, 0},
                 {-1, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(getFaceLightmapU(lit, c.corner), c.u) << c.corner;
        EXPECT_FLOAT_EQ(getFaceLightmapV(lit, c.corner), c.v) << c.corner;
        // The unlit face has tile 7 set but no lightmap material, and that gives 0 for any corner
        // asked here.
        EXPECT_EQ(getFaceLightmapU(unlit, c.corner), 0.0f) << c.corner;
    }
}

TEST(PolyMeshPaint, BuildMakesAMeshNamedMeshAndLeavesAnOpenMeshAlone)
{
    MeshScene s(false);
    s.face(s.material(0x4), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    testsupport::BuilderCapture capture;
    capture.port.setCurrentMaterial(capture.material.get());
    // This function opens and closes a mesh on the port by itself, so open() is not called first
    // as in the painting tests.
    qel_refptr<scenemanager::TriMesh> built = buildPolyMeshTriMesh(s.mesh.get(), capture.port);
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->getName().equals(CQelString(u"mesh")));
    EXPECT_EQ(built->getPartCount(), 1);
    EXPECT_FALSE(capture.port.isBuildingMesh());

    capture.open();
    // With a mesh already open it returns null, adds no vertices to that mesh and leaves closing
    // it to whoever opened it.
    EXPECT_EQ(buildPolyMeshTriMesh(s.mesh.get(), capture.port), nullptr);
    EXPECT_TRUE(capture.port.isBuildingMesh());
    EXPECT_TRUE(capture.close().empty());
}
