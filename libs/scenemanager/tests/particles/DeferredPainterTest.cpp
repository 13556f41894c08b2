// The deferred painter's store, its conversion into material layouts and
// the streamed batches it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/LogCapture.h"
#include "core/Numeric.h"
#include "engine/VertexCollection.h"
#include "particles/PainterFixture.h"

using namespace paintertest;

namespace {

TEST(DeferredStore, CullsQuadsSeenFromBehind)
{
    // Culling shows up only in the polygon count: the reversed quad leaves it at 0, and the same
    // quad wound the other way raises it to 1.
    PainterFixture f;
    PixelMaterial* m = f.material();
    f.quad(m, 0, 0, 5, /*reversed*/ true);
    EXPECT_EQ(f.store().getPolygonCount(), 0);
    f.quad(m, 0, 0, 5);
    EXPECT_EQ(f.store().getPolygonCount(), 1);
    // A degenerate quad (product 0) is dropped too.
    DeferredVertex flat[4];
    f.painter().addQuad(m, nullptr, flat, CVector4(1, 1, 1, 1));
    EXPECT_EQ(f.store().getPolygonCount(), 1);
    // The stored distance belongs to the middle of the polygon, not to a corner: a corner off the
    // axis at z = 5 would lie farther away than 5.
    EXPECT_FLOAT_EQ(f.store().getPolygon(0).distance, 5.0f);
    EXPECT_EQ(f.store().getPolygon(0).vertexCount, 4);
}

TEST(DeferredStore, DropsBeyondFiveThousandAndStartsAgainAfterReset)
{
    PainterFixture f;
    PixelMaterial* m = f.material();
    // A fresh store holds no room for a whole cycle's polygons: it grows with use.
    EXPECT_LE(f.store().getReservedBytes(), 16384);
    EXPECT_LE(f.store().getReservedPolygons(), 64);
    for (int i = 0; i < 5001; ++i) {
        // Depths cycle through 5 to 11, so a polygon's index alone tells which z it must hold. The
        // 5001st quad finds the store full and is dropped without disturbing the rest.
        f.quad(m, 0, 0, 5.0f + float(i % 7));
        // By now 101 polygons are stored, more than the 64 a fresh store may reserve, so the
        // arrays have been enlarged at least once. Polygon 3 must still have z = 5 + 3 = 8, and
        // polygon 99 distance 5 + 99 % 7 = 6.
        if (i == 100) {
            // What grew on the way keeps every earlier polygon.
            EXPECT_FLOAT_EQ(f.storedPosition(3, 2).z, 8.0f);
            EXPECT_FLOAT_EQ(f.store().getPolygon(99).distance, 6.0f);
        }
    }
    EXPECT_EQ(f.store().getPolygonCount(), 5000);
    // Four corners of 36 bytes each: three position floats, four colour floats and two texture
    // floats. The total is 720000 bytes, so here the polygon limit is reached and not the byte
    // limit.
    EXPECT_EQ(f.store().getUsedBytes(), 5000 * 4 * 36);
    EXPECT_EQ(f.store().getReservedPolygons(), 5000);
    EXPECT_LE(f.store().getReservedBytes(), CUniversalDeferredPainter::kVertexBytes);
    // Index 4999 is the last quad accepted; 4999 % 7 is 1, so its z is 6.
    EXPECT_FLOAT_EQ(f.storedPosition(4999, 0).z, 5.0f + float(4999 % 7));
    f.painter().paint();
    EXPECT_FALSE(f.canvas.draws.empty());
    // The room of the busiest cycle stays for the next ones.
    const int32_t reserved = f.store().getReservedBytes();
    // Painting does not empty the store, reset() does. The next polygon then starts at byte offset
    // 0 again and overwrites the old data, while the reserved memory is kept.
    f.painter().reset();
    f.quad(m, 0, 0, 7);
    ASSERT_EQ(f.store().getPolygonCount(), 1);
    EXPECT_EQ(f.store().getPolygon(0).offset, 0);
    EXPECT_FLOAT_EQ(f.store().getPolygon(0).distance, 7.0f);
    EXPECT_EQ(f.store().getReservedBytes(), reserved);
}

TEST(DeferredStore, StopsAtTheVertexByteCap)
{
    // Polygons of 1000 corners of 12 bytes: the bytes run out at 160.
    PainterFixture f;
    PixelMaterial* m = f.material();
    std::vector<float> corners(3 * 1000, 0.5f);
    // These three corners alone give the polygon an area facing the camera. The other 997 all
    // repeat the point (0.5, 0.5, 5), so they add bytes without changing the shape.
    const float first[9] = {-0.5f, -0.5f, 5.0f, 0.5f, -0.5f, 5.0f, 0.5f, 0.5f, 5.0f};
    std::copy(first, first + 9, corners.begin());
    for (size_t k = 9; k < corners.size(); k += 3)
        corners[k + 2] = 5.0f;
    const auto* bytes = reinterpret_cast<const uint8_t*>(corners.data());
    int stored = 0;
    for (int i = 0; i < 170; ++i)
        stored += f.store().storePolygon(m, nullptr, bytes, 1000, 12, 0) ? 1 : 0;
    // Each polygon takes 1000 * 12 = 12000 bytes, and 160 of them make 1920000, exactly the cap. A
    // polygon that ends right on the cap is accepted; the ten calls after it return false.
    EXPECT_EQ(stored, 160);
    EXPECT_EQ(f.store().getUsedBytes(), CUniversalDeferredPainter::kVertexBytes);
    EXPECT_EQ(f.store().getReservedBytes(), CUniversalDeferredPainter::kVertexBytes);
    // The last accepted polygon starts at 159 * 12000 = 1908000 and must be whole, which would
    // fail if the final growth or copy were cut short.
    EXPECT_EQ(std::memcmp(f.store().getVertexBytes() + 159 * 12000, bytes, 12000), 0);
}

TEST(DeferredStore, ConvertsCornersIntoTheMaterialLayout)
{
    PainterFixture f;
    PixelMaterial* packed = f.material(Layout::PackedColour);
    DeferredVertex c[4];
    const CVector3 p[4] = {{-1, -1, 4}, {1, -1, 4}, {1, 1, 4}, {-1, 1, 4}};
    for (int i = 0; i < 4; ++i) {
        c[i].setPosition(p[i]);
        // A different u per corner, 0 to 0.75, reveals corners that are swapped or written twice
        // during the conversion.
        c[i].u = 0.25f * i;
        c[i].v = 0.5f;
        c[i].w = 0.75f;
    }
    f.painter().addQuad(packed, nullptr, c, CVector4(1.0f, 0.5f, 0.0f, 0.2f));
    ASSERT_EQ(f.store().getPolygonCount(), 1);
    for (int i = 0; i < 4; ++i) {
        // A packed corner takes 28 bytes: position at 0, a 32-bit colour at 12 and three texture
        // floats at 16. The memcpy calls read them without relying on the alignment of the byte
        // buffer.
        const uint8_t* v = f.store().getVertexBytes() + i * 28;
        float pos[3], tex[3];
        uint32_t colour;
        std::memcpy(pos, v, 12);
        std::memcpy(&colour, v + 12, 4);
        std::memcpy(tex, v + 16, 12);
        EXPECT_EQ(CVector3(pos[0], pos[1], pos[2]), p[i]);
        EXPECT_EQ(colorRed(colour), 255);
        // Colour channels are scaled by 255 and truncated: 0.5 gives 127.5 and is stored as 127,
        // while 0.2 gives 51. Red sits in the lowest byte and alpha in the highest.
        EXPECT_EQ((colour >> 8) & 0xFF, 127u);
        EXPECT_EQ((colour >> 16) & 0xFF, 0u);
        EXPECT_EQ(colour >> 24, 51u);
        EXPECT_FLOAT_EQ(tex[0], 0.25f * i);
        EXPECT_FLOAT_EQ(tex[2], 0.75f);
    }
    // Float colours are written as four floats.
    PixelMaterial* floats = f.material();
    f.quad(floats, 0, 0, 6);
    // This is polygon 1, stored after the packed one, so two layouts with different corner sizes
    // share the store. Floats 3 to 6 are the colour, right behind the position.
    const float* v = f.vertexFloats(1, 0);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    EXPECT_FLOAT_EQ(v[6], 1.0f);
}

TEST(DeferredStore, RefusesALayoutWhoseCornersOverflowTheConversionAreaOnce)
{
    PainterFixture f;
    testsupport::LogCapture log;
    PixelMaterial* wide = f.material(Layout::Wide);  // 4 x 200 bytes > 512
    f.quad(wide, 0, 0, 5);
    // The second attempt with the same material is refused as well but must not log again, or an
    // unsuitable material would fill the log in every frame.
    f.quad(wide, 0, 0, 5);
    EXPECT_EQ(f.store().getPolygonCount(), 0);
    EXPECT_EQ(log.countContaining("conversion area"), 1);
    // Polygons of many corners that do not fit are dropped too, unlogged.
    std::vector<DeferredVertex> many(20);
    // With this layout 20 corners need 20 * 36 = 720 bytes, more than the 512 of the conversion
    // area.
    f.painter().addPolygon(f.material(), nullptr, 20, many.data(), CVector4(1, 1, 1, 1));
    EXPECT_EQ(f.store().getPolygonCount(), 0);
}

TEST(DeferredPaint, DrawsFarToNearAndRestoresStageAndMaterial)
{
    PainterFixture f;
    PixelMaterial* a = f.material();
    PixelMaterial* b = f.material();
    // The near quad is stored first, so drawing in order of storage would fail the test. Two
    // materials keep the quads in separate draws, which makes the order visible.
    f.quad(a, 0, 0, 2);
    f.quad(b, 0, 0, 10);
    f.painter().paint();
    ASSERT_EQ(f.canvas.draws.size(), 2u);
    EXPECT_FLOAT_EQ(f.canvas.draws[0].positions[0].z, 10.0f);
    EXPECT_FLOAT_EQ(f.canvas.draws[1].positions[0].z, 2.0f);
    EXPECT_EQ(f.port.getCurrentMaterial(), nullptr);
    EXPECT_EQ(f.port.getStage(), 0);
    // Without an instance the painter's own one, moved to the camera, draws.
    EXPECT_EQ(f.canvas.draws[0].instance, f.painter().getOwnInstance());
}

TEST(DeferredPaint, AnEmptyStoreStillRestoresTheStageAndUnbinds)
{
    PainterFixture f;
    PixelMaterial* m = f.material(Layout::FloatColour, 0b110);
    // Stage 2 has to survive the call and the bound material must not, so paint() has to do its
    // closing work even when there is nothing to draw.
    f.port.setStage(2);
    f.port.setMaterialState(m);
    f.painter().paint();
    EXPECT_TRUE(f.canvas.draws.empty());
    EXPECT_EQ(f.port.getStage(), 2);
    EXPECT_EQ(f.port.getCurrentMaterial(), nullptr);
}

// One run of the batching test. The expected index counts are listed per draw call in drawing
// order, so the length of the list is also the expected number of batches.
struct BatchCase {
    const char* name;
    int quads;
    bool alternate;
    std::vector<int> indexCounts;
};

TEST(DeferredPaint, BatchesBreakOnMaterialAndSize)
{
    // A quad costs 6 indices. A batch takes 31 quads (186 indices), so 33 quads leave 2 for a
    // second draw of 12. Alternating materials give one draw per quad, because the depth order
    // must not be changed to group equal materials.
    const BatchCase cases[] = {
        {"ten quads, one material", 10, false, {60}},
        {"33 quads: 31 then 2", 33, false, {186, 12}},
        {"five quads, two materials alternating", 5, true, {6, 6, 6, 6, 6}},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        PainterFixture f;
        PixelMaterial* a = f.material();
        PixelMaterial* b = f.material();
        // Falling distances make the order of storage already far to near, so sorting keeps the
        // alternation of a and b intact.
        for (int i = 0; i < c.quads; ++i)
            f.quad(c.alternate && i % 2 ? b : a, 0, 0, 100.0f - i);
        f.painter().paint();
        std::vector<int> counts;
        for (const DrawnBatch& d : f.canvas.draws)
            counts.push_back(d.indexCount);
        EXPECT_EQ(counts, c.indexCounts);
        if (c.quads == 10) {
            // Four vertices per quad, not six: its two triangles share corners through the
            // indices.
            EXPECT_EQ(f.canvas.draws[0].vertexCount, 40);
        }
        // The last, partly filled batch must have been flushed too; leftover indices would turn up
        // in a later paint.
        EXPECT_EQ(f.store().getStreamedPainter()->getIndexCount(), 0);
    }
}

TEST(DeferredPaint, APolygonOfAnUnsupportedStageIsSkippedWithoutBreakingTheBatch)
{
    PainterFixture f;
    PixelMaterial* a = f.material();
    // The mask has one bit per stage, and 0b100 allows stage 2 alone, while this paint runs at
    // stage 0.
    PixelMaterial* stageTwoOnly = f.material(Layout::FloatColour, 0b100);
    f.quad(a, 0, 0, 9);
    f.quad(stageTwoOnly, 0, 0, 8);
    f.quad(a, 0, 0, 7);
    f.painter().paint();
    ASSERT_EQ(f.canvas.draws.size(), 1u);
    // The skipped quad at distance 8 lies between the other two in drawing order. They still share
    // one draw of 2 * 6 indices, so the skip happens before the change of material can end the
    // batch.
    EXPECT_EQ(f.canvas.draws[0].indexCount, 12);
}

TEST(DeferredPaint, PerInstanceInterfacesBreakOnInstanceOthersDrawWithTheLast)
{
    for (bool perInstance : {false, true}) {
        SCOPED_TRACE(perInstance);
        PainterFixture f;
        // Both quads use the same material, so the instance is the one thing that can split the
        // batch.
        PixelMaterial* m = f.material(Layout::FloatColour, 1, perInstance);
        qel_refptr<SceneInstance> i1 = new SceneInstance(TMeshDescription{});
        qel_refptr<SceneInstance> i2 = new SceneInstance(TMeshDescription{});
        f.quad(m, 0, 0, 9, false, i1.get());
        f.quad(m, 0, 0, 8, false, i2.get());
        f.painter().paint();
        ASSERT_EQ(f.canvas.draws.size(), perInstance ? 2u : 1u);
        // The quad of i2 is nearer and therefore added last. In the merged draw its instance
        // stands for both quads; in the split case it belongs to the second draw.
        EXPECT_EQ(f.canvas.draws.back().instance, i2.get());
    }
}

// Mesh primitives: triangles one polygon each (culled one by one), a fan
// one polygon; positions moved by the instance matrix when asked.
TEST(DeferredStore, CollectsMeshPrimitives)
{
    PainterFixture f;
    PixelMaterial* m = f.material();
    // Four vertices: two triangles facing the camera at z = 0 (moved to 5
    // by the instance) and one facing away.
    std::vector<float> v(36 / 4 * 4, 0.0f);
    auto set = [&](int k, float x, float y, float z) {
        v[k * 9 + 0] = x;
        v[k * 9 + 1] = y;
        v[k * 9 + 2] = z;
    };
    set(0, -1, -1, 0);
    set(1, 1, -1, 0);
    set(2, 1, 1, 0);
    set(3, -1, 1, 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(v.data());
    qel_refptr<SceneInstance> instance = new SceneInstance(TMeshDescription{});
    instance->matrix.Translation(0, 0, 5);
    // The third triangle repeats the corners of the second in reverse order, so it faces away and
    // is culled while its neighbours are kept.
    const uint16_t tri16[9] = {0, 1, 2, 0, 2, 3, 0, 3, 2};
    f.store().addIndexedPrimitives(0, m, instance.get(), 0, 9, bytes, 4, reinterpret_cast<const uint8_t*>(tri16), 2,
                                   true);
    ASSERT_EQ(f.store().getPolygonCount(), 2);
    EXPECT_EQ(f.store().getPolygon(0).vertexCount, 3);
    // The centre of (-1, -1), (1, -1) and (1, 1) is (1/3, -1/3), and the instance matrix moves it
    // to z = 5. Culling and distance therefore use the moved positions, although the stored ones
    // are not moved.
    EXPECT_NEAR(f.store().getPolygon(0).distance, CVector3(1.0f / 3, -1.0f / 3, 5).length(), 1e-5);
    // The bytes are copied unchanged (z stays 0).
    EXPECT_EQ(f.storedPosition(0, 0), CVector3(-1, -1, 0));

    // Without the transform the triangles lie in the camera's plane: culled.
    f.painter().reset();
    f.store().addIndexedPrimitives(0, m, instance.get(), 0, 9, bytes, 4, reinterpret_cast<const uint8_t*>(tri16), 2,
                                   false);
    EXPECT_EQ(f.store().getPolygonCount(), 0);

    // 32-bit indices, a fan, a non-indexed polygon; strips are not collected.
    f.painter().reset();
    const uint32_t fan32[4] = {0, 1, 2, 3};
    f.store().addIndexedPrimitives(3, m, instance.get(), 0, 4, bytes, 4, reinterpret_cast<const uint8_t*>(fan32), 4,
                                   true);
    f.store().addPrimitives(1, m, instance.get(), 0, 4, bytes, 4, true);
    f.store().addPrimitives(2, m, instance.get(), 0, 4, bytes, 4, true);
    // Three calls leave two polygons, since one primitive kind is ignored. Each keeps its 4
    // vertices in one piece instead of being split into triangles.
    ASSERT_EQ(f.store().getPolygonCount(), 2);
    EXPECT_EQ(f.store().getPolygon(0).vertexCount, 4);
    EXPECT_EQ(f.store().getPolygon(1).vertexCount, 4);
}

TEST(DeferredStore, IndicesOutsideTheCollectionAreNotFollowed)
{
    PainterFixture f;
    PixelMaterial* m = f.material();
    std::vector<float> v(4 * 9, 0.0f);
    const float corners[4][3] = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}};
    for (int k = 0; k < 4; ++k)
        std::memcpy(&v[k * 9], corners[k], 12);
    const auto* bytes = reinterpret_cast<const uint8_t*>(v.data());
    // Index 60000 is far beyond the 4 vertices. It costs the second triangle alone; the first is
    // still stored.
    const uint16_t tri[6] = {0, 1, 2, 0, 2, 60000};
    f.store().addIndexedPrimitives(0, m, nullptr, 0, 6, bytes, 4, reinterpret_cast<const uint8_t*>(tri), 2, false);
    EXPECT_EQ(f.store().getPolygonCount(), 1);
    // Index 4 is one past the last valid vertex. A fan is a single polygon, so one bad index drops
    // it completely.
    const uint16_t fan[4] = {0, 1, 2, 4};
    f.store().addIndexedPrimitives(3, m, nullptr, 0, 4, bytes, 4, reinterpret_cast<const uint8_t*>(fan), 2, false);
    EXPECT_EQ(f.store().getPolygonCount(), 1);
    // A range beyond the vertices and an unknown index width.
    f.store().addPrimitives(1, m, nullptr, 2, 4, bytes, 4, false);
    // The first three indices are valid, so the width of 3 bytes, neither 2 nor 4, is the sole
    // reason for the refusal.
    f.store().addIndexedPrimitives(0, m, nullptr, 0, 3, bytes, 4, reinterpret_cast<const uint8_t*>(tri), 3, false);
    EXPECT_EQ(f.store().getPolygonCount(), 1);
}

TEST(DeferredPaint, APolygonLargerThanABatchIsDrawnAlone)
{
    PainterFixture f;
    PixelMaterial* m = f.material();
    // A fan of 300 vertices on a circle at z = 5, facing the camera.
    const int n = 300;
    std::vector<float> v(size_t(n) * 9, 0.0f);
    for (int k = 0; k < n; ++k) {
        const float a = 6.2831853f * k / n;
        v[k * 9 + 0] = std::cos(a);
        v[k * 9 + 1] = std::sin(a);
        v[k * 9 + 2] = 5.0f;
    }
    f.store().addPrimitives(3, m, nullptr, 0, n, reinterpret_cast<const uint8_t*>(v.data()), n, false);
    ASSERT_EQ(f.store().getPolygonCount(), 1);
    // One quad lies behind the fan at z = 5 and one in front. The batch holding the far quad has
    // to be flushed before the fan is drawn, and a new one started afterwards, or the depth order
    // would break.
    f.quad(m, 0, 0, 9);
    f.quad(m, 0, 0, 3);
    f.painter().paint();
    ASSERT_EQ(f.canvas.draws.size(), 3u);
    EXPECT_EQ(f.canvas.draws[0].indexCount, 6);
    // A fan of n corners has n - 2 triangles: 298 * 3 = 894 indices for 300 vertices.
    EXPECT_EQ(f.canvas.draws[1].indexCount, 3 * n - 6);
    EXPECT_EQ(f.canvas.draws[1].vertexCount, n);
    EXPECT_EQ(f.canvas.draws[2].indexCount, 6);
}

} // namespace

// The near path of a triangle mesh hands its collection's vertex count on:
// an index beyond the vertices (mesh data is not checked on upload) skips
// its triangle instead of reading past the vertex copy.
TEST(DeferredStore, TheNearPathOfAMeshChecksItsIndices)
{
    PainterFixture f;
    PixelMaterial* m = f.material();
    m->getShader()->setPassMask(kPaintDeferred);
    qel_refptr<VertexCommands> commands = new VertexCommands(1);
    commands->setCommand(0, 1, 0, 0, 6);
    qel_refptr<VertexBlaster> blaster = new VertexBlaster(6, 4, kIndexType16, m->getShader()->getVertexDescription(),
                                                          commands.get(), &f.canvas, true);
    std::vector<float> v(4 * 9, 0.0f);
    const float corners[4][3] = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}};
    for (int k = 0; k < 4; ++k)
        std::memcpy(&v[size_t(k) * 9], corners[k], 12);
    ASSERT_TRUE(blaster->setVertices(0, 4, v.data()));
    // The indices are handed over as 32-bit values but kept as 16-bit ones. 60000 fits into 16
    // bits, so it arrives unchanged and really tests the range check.
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 60000};
    ASSERT_TRUE(blaster->setIndices(0, 6, indices));
    ASSERT_NE(blaster->getCpuIndexData(), nullptr);
    MeshPart part;
    part.collection = blaster.get();
    part.material = m;
    qel_refptr<TriMesh> mesh = f.port.createTriMesh(CQelString(u"near"), {part});
    qel_refptr<SceneInstance> instance = new SceneInstance(TMeshDescription{});
    f.port.setNearDeferred(1, 1000.0f);
    // Painting goes through the mesh instead of calling the store directly, so this covers the
    // vertex count that the mesh passes on. One triangle is valid, hence one polygon.
    mesh->paint(instance.get(), kPaintDeferred);
    EXPECT_EQ(f.store().getPolygonCount(), 1);
}
