// Vertex lists (plain and quantised forms, their refusals), polygons
// (old layout, planarity, ray picking, painting through the immediate
// builder) and lightmap atlas coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/MemoryStream.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/Vertices.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "scene/BuilderCapture.h"

namespace {

struct Bytes {
    std::vector<uint8_t> data;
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
    qel_refptr<CMemoryStream> stream() { return new CMemoryStream(data.data(), static_cast<int>(data.size()), false); }
};

} // namespace

TEST(VertexList, PlainFormReadsBackWhatItWrote)
{
    CVertices list;
    list.setStoredValue(42);
    list.addVertex(CVector3(1, 2, 3), CVector3(0, 0, 1));
    list.addVertex(4, 5, 6);
    list.vertex(1).flags = 0x5;
    for (int k : {0, 2}) {
        SCOPED_TRACE(testing::Message() << k << " pairs per vertex");
        list.setPairsPerVertex(k);
        if (k)
            list.pairs()[3] = SInflInfo{0.25f, 9};
        qel_refptr<CMemoryStream> out = new CMemoryStream;
        list.write(out.get(), 0, 18);
        EXPECT_EQ(out->getLength(), 8 + 2 * 32 + 4 + 2 * k * 8) << "no pair bytes without pairs";
        out->seek(0, 0);
        CVertices back;
        ASSERT_EQ(back.read(out.get(), 0, 18), kSceneReadOk);
        EXPECT_EQ(back.getStoredValue(), 42);
        ASSERT_EQ(back.getVertexCount(), 2);
        EXPECT_EQ(back.vertex(0).normal, CVector3(0, 0, 1));
        EXPECT_EQ(back.vertex(1).position, CVector3(4, 5, 6));
        EXPECT_EQ(back.vertex(1).flags, 0x5u);
        EXPECT_EQ(back.getPairsPerVertex(), k);
        if (k)
            EXPECT_EQ(back.pairs()[3].bone, 9);
    }
}

TEST(VertexList, QuantisedModes)
{
    Bytes b;
    b.put<int32_t>(0).put<int32_t>(1).put<uint8_t>(0).put<uint8_t>(1).put<uint8_t>(2);
    for (float f : {-2.0f, 10.0f, 100.0f, 6.0f, 20.0f, 200.0f})
        b.put(f);
    b.put<uint8_t>(255).put<uint16_t>(0).put<float>(0.5f).put<uint8_t>(4).put<uint8_t>(99); // x, y, z, flags, ignored
    b.put<int8_t>(127).put<int8_t>(-127).put<int8_t>(0).put<int32_t>(0);
    CVertices list;
    ASSERT_EQ(list.read(b.stream().get(), CVertices::kReadQuantised, 18), kSceneReadOk);
    EXPECT_EQ(list.vertex(0).position, CVector3(6.0f, 10.0f, 100.5f)) << "255 gives the maximum; mode 2 adds the minimum";
    EXPECT_EQ(list.vertex(0).flags, 4u);
    EXPECT_EQ(list.vertex(0).normal, CVector3(1, -1, 0));
}

TEST(VertexList, CountsBeyondTheStreamAreRefusedAndTheListKept)
{
    struct Case {
        const char* what;
        Bytes bytes;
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
        list.addVertex(7, 7, 7);
        EXPECT_EQ(list.read(c.bytes.stream().get(), c.flags, 18), kSceneReadBadValue);
        ASSERT_EQ(list.getVertexCount(), 1);
        EXPECT_EQ(list.vertex(0).position, CVector3(7, 7, 7));
    }
}

namespace {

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
        bool planar;
    } cases[] = {{0.0f, true}, {0.005f, true}, {0.05f, false}};
    for (const Case& c : cases) {
        CPolygon p(nullptr, nullptr, square(c.shift).get());
        p.setQuad(0, 1, 2, 3);
        p.recomputeNormals();
        EXPECT_EQ((p.getFlags() & CPolygon::kFlagPlanar) != 0, c.planar) << c.shift;
        EXPECT_NEAR(std::fabs(p.getPlane().z), 1.0f, 1e-6f);
    }
}

TEST(Polygon, RaysFromBehindMissUpToTwentyCorners)
{
    // A regular polygon in z = 0 facing +z.
    for (int corners : {4, 20, 21}) {
        qel_refptr<CVertices> v = new CVertices;
        CPolygon p(nullptr, nullptr, v.get());
        p.setCornerCount(corners);
        for (int i = 0; i < corners; ++i) {
            const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(corners);
            p.setCornerIndex(i, static_cast<uint32_t>(v->addVertex(std::cos(a), std::sin(a), 0)));
        }
        p.recomputeNormals();
        const float facing = p.getPlane().z;
        SRayRecord front;
        front.origin = CVector3(0.1f, 0.1f, 5 * facing);
        front.direction = CVector3(0, 0, -facing);
        p.intersectRay(&front, nullptr);
        EXPECT_EQ(front.hitObject, &p) << corners;
        EXPECT_NEAR(front.bestDistance, 5.0f, 1e-5f);

        SRayRecord behind;
        behind.origin = CVector3(0.1f, 0.1f, -5 * facing);
        behind.direction = CVector3(0, 0, facing);
        p.intersectRay(&behind, nullptr);
        EXPECT_EQ(behind.hitObject != nullptr, corners > 20) << corners;

        SRayRecord outside;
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
    for (int i = 0; i < 4; ++i)
        b.put<float>(static_cast<float>(i)).put<float>(0).put<float>(0).fill(24, 0).put<uint32_t>(0).put<uint32_t>(0);
    b.fill(8, 0).put<uint8_t>(200);
    qel_refptr<CVertices> list = new CVertices;
    CPolygon p(nullptr, nullptr, list.get());
    ASSERT_EQ(p.read(b.stream().get(), 0, 3), kSceneReadOk);
    EXPECT_EQ(p.getCornerCount(), 4);
    EXPECT_EQ(list->getVertexCount(), 4);
    EXPECT_EQ(p.getCornerPosition(3), CVector3(3, 0, 0));
    EXPECT_EQ(p.getMaterialCode(), C3DPersistent::defaultMaterialCode());
}

TEST(Polygon, PaintSendsInfluencesOrLightmapCoordinates)
{
    qel_refptr<CVertices> list = square();
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* material = engine->createMaterial();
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
    EXPECT_EQ(fan[5].position[0], 1.0f);
    EXPECT_EQ(std::vector<float>(fan[1].texCoord0, fan[1].texCoord0 + 3), (std::vector<float>{0, 0, 3}));
    EXPECT_EQ(std::vector<float>(fan[2].texCoord1, fan[2].texCoord1 + 4), (std::vector<float>{0.5f, 6, 0, 0}));

    // One influence and a lightmap: the pair binding and atlas coordinates.
    list->setPairsPerVertex(1);
    p.setLightmapSide(16);
    p.setLightmapPlacement(material, (33 << 8) + 2);
    testsupport::BuilderCapture one;
    one.open();
    p.paintWith(one.port);
    const std::vector<testsupport::CapturedVertex> lit = one.close();
    EXPECT_EQ(one.journal().calls("mode."), (std::vector<std::string>{"mode.bindMaterial()"}));
    ASSERT_EQ(lit.size(), 6u);
    EXPECT_FLOAT_EQ(lit[0].texCoord1[0], 1.0f / 32 + 1.0f / 1024);
    EXPECT_FLOAT_EQ(lit[0].texCoord1[1], 1.0f - (1.0f / 32 + 1.0f / 1024));
    EXPECT_FLOAT_EQ(lit[1].texCoord1[0], 2.0f / 32 - 1.0f / 1024);

    material->setName(u"&hidden");
    testsupport::BuilderCapture none;
    none.open();
    p.paintWith(none.port);
    EXPECT_TRUE(none.close().empty());
    EXPECT_TRUE(none.journal().calls("mode.").empty());
}
