// Stored geometry: the binary form by version (corner records, compact
// indices, legacy material list, lightmap blocks), its refusals of crafted
// records, the document form, boxes, corner queries, exportCorners,
// extrudeQuads and the lightmap atlases.
#include <gtest/gtest.h>

#include "system/TestProcesses.h"

#include <cstring>

#include <unistd.h>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "canvas/RecordingCanvas.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "io/MemoryStream.h"
#include "io/XmlDocument.h"
#include "resource/BitmapReference.h"
#include "scenegraph/Group.h"
#include "scenegraph/LightmapAtlas.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/World.h"
#include "support/RecordBytes.h"

namespace {

// Little-endian bytes of a stored record, built field by field.
struct Bytes : scenetest::RecordBytesOf<Bytes> {
    // The version only selects the layout of the codes; the caller still has to add the fields
    // which that version expects, in stream order.
    explicit Bytes(int version = 12) : version(version) {}
    int version;
    // The object part therefore takes 8 + 4 = 12 bytes in version 9, 16 + 4 = 20 in version 10 and
    // 32 + 4 = 36 in version 12.
    int codeSize() const { return version >= 11 ? 16 : 8; }
    // The object part: the code, the second code from version 10, the flags.
    Bytes& object(uint32_t flags) { return fill(static_cast<size_t>(codeSize() * (version >= 10 ? 2 : 1)), 0).put(flags); }
    // Only the lowest byte is set, so a code built with code(7) reads back with word0 equal to 7.
    Bytes& code(uint8_t firstByte) { return put(firstByte).fill(static_cast<size_t>(codeSize() - 1), 0); }
};

// Vertex i lies at (i, 0, 0), so a position tells which vertex a corner refers to.
qel_refptr<CVertices> listOf(int n)
{
    qel_refptr<CVertices> v = new CVertices;
    for (int i = 0; i < n; ++i)
        v->addVertex(CVector3(static_cast<float>(i), 0, 0));
    return v;
}

// The bytes are taken by value: the stream needs a mutable pointer, and the copy lives until the
// read is done.
int readFrom(C3DPersistent& object, std::vector<uint8_t> bytes, int version)
{
    qel_refptr<CMemoryStream> s = new CMemoryStream(bytes.data(), static_cast<int>(bytes.size()), false);
    return object.read(s.get(), 0, version);
}

// The order of the members matters. Each is built from the one before it, and destruction runs in
// reverse, so the world goes before the engine and the engine before the canvas.
struct WorldFixture {
    testsupport::RecordingCanvas canvas;
    qel_refptr<C3DEngine> engine{new C3DEngine(&canvas)};
    CWorld world{engine.get(), nullptr};
};

} // namespace

TEST(PersistentRead, CornerIndexWidthFollowsVersionAndListSize)
{
    // Among these cases only version 8 narrows the index to the list size: one byte for 200
    // vertices, two for 300, four for 70000. Versions 7 and 9 take four bytes even for 200.
    struct Case {
        int version, vertices, width;
    } cases[] = {{8, 200, 1}, {8, 300, 2}, {8, 70000, 4}, {9, 200, 4}, {7, 200, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", " << c.vertices << " vertices");
        Bytes b(c.version);
        b.object(0).put<int32_t>(3);
        // Copies the first c.width bytes of each index, which are its low bytes on a little-endian
        // host. The value 199 still fits into the one-byte form.
        for (uint32_t index : {5u, 199u, 1u})
            b.data.insert(b.data.end(), reinterpret_cast<uint8_t*>(&index), reinterpret_cast<uint8_t*>(&index) + c.width);
        // Three corners with 12 bytes of texture coordinates each make 36, followed by the
        // material code.
        b.fill(36, 0).code(7);
        C3DPersistent p(nullptr, nullptr, listOf(c.vertices).get());
        ASSERT_EQ(readFrom(p, b.data, c.version), kSceneReadOk);
        EXPECT_EQ(p.getCornerIndices(), (std::vector<uint32_t>{5, 199, 1}));
        EXPECT_EQ(p.getMaterialCode().word0, 7);

        // The writer uses the same widths, so its output reads back.
        qel_refptr<CMemoryStream> out = new CMemoryStream;
        p.write(out.get(), 0, c.version);
        // Equal lengths show that the writer chose the same index width; a wider index would make
        // the output longer even if it still read back.
        EXPECT_EQ(out->getLength(), static_cast<int>(b.data.size()));
        C3DPersistent back(nullptr, nullptr, p.getVertices());
        out->seek(0, 0);
        ASSERT_EQ(back.read(out.get(), 0, c.version), kSceneReadOk);
        EXPECT_EQ(back.getCornerIndices(), p.getCornerIndices());
    }
}

TEST(PersistentRead, OldCornerRecordsAppendVerticesAndZeroCodeIsTheDefault)
{
    Bytes b(6);
    b.object(0).put<int32_t>(2);
    // Eleven fields of 4 bytes make one corner record of 44 bytes.
    for (int i = 0; i < 2; ++i) {
        b.put<float>(1.0f + i).put<float>(2).put<float>(3);    // position
        b.put<float>(0).put<float>(0).put<float>(1);           // normal
        b.put<float>(0.25f).put<float>(0.5f).put<float>(0);    // uv
        b.put<uint32_t>(0x4).put<uint32_t>(0);                 // flags, reserved
    }
    // A material code of zeros, 8 bytes in version 6. The reader replaces it with the default code
    // checked at the end.
    b.fill(8, 0);
    // The list already holds one vertex, so the two stored corners are appended behind it and get
    // the indices 1 and 2, not 0 and 1.
    qel_refptr<CVertices> list = listOf(1);
    C3DPersistent p(nullptr, nullptr, list.get());
    ASSERT_EQ(readFrom(p, b.data, 6), kSceneReadOk);
    ASSERT_EQ(list->getVertexCount(), 3);
    EXPECT_EQ(p.getCornerIndices(), (std::vector<uint32_t>{1, 2}));
    // Corner 1 comes from the second record, whose x is 1.0 + 1 = 2.
    EXPECT_EQ(p.getCornerPosition(1), CVector3(2, 2, 3));
    EXPECT_EQ(p.getCornerNormal(1), CVector3(0, 0, 1));
    EXPECT_EQ(p.cornerUV(0), CVector3(0.25f, 0.5f, 0));
    EXPECT_EQ(p.getMaterialCode(), C3DPersistent::defaultMaterialCode());
    EXPECT_EQ(p.getMaterialCode().word1, 0x836e);
}

TEST(PersistentRead, LegacyMaterialListIsSkipped)
{
    Bytes b(15);
    // The object's own material code is 1 here. The head of the list carries 9, and that is the
    // one the object ends up with.
    b.object(C3DPersistent::kFlagMaterialList).put<int32_t>(1).put<uint32_t>(0).fill(12, 0).code(1);
    b.put<int32_t>(0).code(9).put<int32_t>(0).put<int32_t>(0).put<int32_t>(1); // head, c = 1
    b.code(3).put<int32_t>(0).put<int32_t>(1).put<int32_t>(0).fill(48, 0xAA);   // one entry with 48 bytes
    // A marker behind the list. Reading it back intact shows that the reader consumed exactly the
    // head and the entry with its 48 bytes, not a byte more or less.
    b.put<int32_t>(0x5EED);
    C3DPersistent p(nullptr, nullptr, listOf(1).get());
    qel_refptr<CMemoryStream> s = new CMemoryStream(b.data.data(), static_cast<int>(b.data.size()), false);
    ASSERT_EQ(p.read(s.get(), 0, 15), kSceneReadOk);
    EXPECT_EQ(p.getMaterialCode().word0, 9);
    EXPECT_EQ(s->getInt(), 0x5EED);
}

namespace {

// A side-s lightmap block of version 8: colour texels, then second texels.
Bytes lightmapObject(int version, int32_t width, int32_t height, const std::vector<uint8_t>& blocks)
{
    // One corner on vertex 0 (one index byte in version 8 with a short list).
    Bytes b(version);
    b.object(C3DPersistent::kFlagLightmap).put<int32_t>(1).fill(version == 8 ? 1 : 4, 0).fill(12, 0).code(1);
    // The blocks are appended as given, whether or not they fit width and height; the refusal
    // cases need records whose size and data disagree.
    b.put(width).put(height).put<int32_t>(0x12345);
    b.data.insert(b.data.end(), blocks.begin(), blocks.end());
    return b;
}

} // namespace

TEST(PersistentRead, LightmapOfVersion7IsOpaqueWithoutSecondBlock)
{
    // Version 7 stores four bytes per texel, 16 x 16 x 4 = 1024, and has one block. Version 8
    // stores two blocks of three bytes per texel.
    std::vector<uint8_t> texels(16 * 16 * 4, 9);
    WorldFixture f;
    C3DPersistent p(nullptr, &f.world, listOf(1).get());
    ASSERT_EQ(readFrom(p, lightmapObject(7, 16, 16, texels).data, 7), kSceneReadOk);
    ASSERT_EQ(p.colourLightmap().size(), 1024u);
    EXPECT_TRUE(p.secondLightmap().empty());
    // The stored fourth byte is 9 like all the others, so a 255 here must have been set by the
    // reader.
    for (size_t j = 0; j < 256; ++j)
        ASSERT_EQ(p.colourLightmap()[4 * j + 3], 255) << j;
    EXPECT_EQ(p.colourLightmap()[0], 9);
    // 0x12345 was stored; only the low 16 bits are kept.
    EXPECT_EQ(p.getLightmapFlags(), 0x2345);
}

TEST(PersistentRead, ShadedLightmapScalesByTheSecondBlock)
{
    // Four texels of colour 200; second-block G of 128, 127, 255 and 0.
    std::vector<uint8_t> blocks;
    for (int j = 0; j < 4; ++j)
        blocks.insert(blocks.end(), {200, 200, 200});
    for (uint8_t g : {128, 127, 255, 0})
        blocks.insert(blocks.end(), {0, g, 0});
    // Without raw mode a colour is scaled by (G / 255 - 0.5) * 2, with negative factors held at 0.
    // G = 128 gives about 0.0039, and 200 times that is 0.78, cut to 0. G = 127 and 0 give
    // negative factors, and G = 255 gives 1, which leaves 200.
    struct Case {
        bool raw;
        uint8_t expected[4];
    } cases[] = {{true, {200, 200, 200, 200}}, {false, {static_cast<uint8_t>(200 * ((128 / 255.0f - 0.5f) * 2)), 0, 200, 0}}};
    for (const Case& c : cases) {
        WorldFixture f;
        // Must be set before the read, because the scaling happens while the record is loaded.
        f.world.setRawLightmaps(c.raw);
        C3DPersistent p(nullptr, &f.world, listOf(1).get());
        ASSERT_EQ(readFrom(p, lightmapObject(8, 2, 2, blocks).data, 8), kSceneReadOk);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(p.colourLightmap()[4 * j], c.expected[j]) << "raw " << c.raw << " texel " << j;
            EXPECT_EQ(p.colourLightmap()[4 * j + 3], 255);
        }
        // Byte 4 * 2 + 1 is the G of texel 2. The second block is kept unscaled in both modes,
        // widened from three to four bytes per texel.
        EXPECT_EQ(p.secondLightmap()[4 * 2 + 1], 255);
    }
}

TEST(PersistentRead, WithoutKeptLightmapsTheBlockIsSkipped)
{
    std::vector<uint8_t> blocks(2 * 2 * 6, 1);
    Bytes b = lightmapObject(8, 2, 2, blocks);
    // A marker behind the 24 bytes of blocks: even when the data is not wanted the reader has to
    // move past it, or whatever follows in the stream would be misread.
    b.put<int32_t>(0x7777);
    WorldFixture f;
    f.world.setKeepLightmaps(false);
    C3DPersistent p(nullptr, &f.world, listOf(1).get());
    qel_refptr<CMemoryStream> s = new CMemoryStream(b.data.data(), static_cast<int>(b.data.size()), false);
    ASSERT_EQ(p.read(s.get(), 0, 8), kSceneReadOk);
    EXPECT_TRUE(p.colourLightmap().empty());
    EXPECT_EQ(s->getInt(), 0x7777);
}

TEST(PersistentRead, CraftedRecordsAreRefused)
{
    // The count is written independently of the indices, so a record can claim more corners than
    // it carries.
    auto withCorners = [](int32_t n, std::vector<uint32_t> indices, int version = 9) {
        Bytes b(version);
        b.object(0).put(n);
        for (uint32_t i : indices)
            b.put(i);
        return b;
    };
    // A count or size that cannot be right gives kSceneReadBadValue: two old corner records need
    // 88 bytes and 50 are there, and side 200 needs 240000 and 100 are there. Side 256 comes with
    // all its bytes, so the side itself is refused. In the last case the corner is complete but
    // the code has 3 of 8 bytes, which gives kSceneReadShort.
    struct Case {
        const char* what;
        Bytes bytes;
        int version;
        int expected;
    } cases[] = {
        {"index beyond the list", withCorners(1, {10}).fill(12, 0).code(1), 9, kSceneReadBadValue},
        {"corner count beyond the stream", withCorners(0x10000000, {}), 9, kSceneReadBadValue},
        {"negative corner count", withCorners(-4, {}), 9, kSceneReadBadValue},
        {"lightmap side 256", lightmapObject(8, 256, 256, std::vector<uint8_t>(256 * 256 * 6)), 8, kSceneReadBadValue},
        {"lightmap not square", lightmapObject(8, 4, 2, std::vector<uint8_t>(64)), 8, kSceneReadBadValue},
        {"lightmap side 0", lightmapObject(8, 0, 0, {}), 8, kSceneReadBadValue},
        {"lightmap beyond the stream", lightmapObject(8, 200, 200, std::vector<uint8_t>(100)), 8, kSceneReadBadValue},
        {"short corner records", withCorners(2, {}, 6).fill(50, 0), 6, kSceneReadBadValue},
        {"stream ends in the code", withCorners(1, {0}).fill(12, 0).fill(3, 0), 9, kSceneReadShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldFixture f;
        // Four vertices, so index 10 lies outside the list while index 0 of the last case is
        // valid.
        C3DPersistent p(nullptr, &f.world, listOf(4).get());
        EXPECT_EQ(readFrom(p, c.bytes.data, c.version), c.expected);
        // A refused read must not leave a partly filled lightmap behind.
        EXPECT_TRUE(p.colourLightmap().empty());
    }
}

namespace {

// A memory stream that, like a plain file stream, cannot tell its size: the
// reader learns a count is false only when the bytes stop.
class UnsizedStream : public CMemoryStream {
public:
    UnsizedStream(std::vector<uint8_t>& bytes) : CMemoryStream(bytes.data(), static_cast<int>(bytes.size()), false) {}
    // With size 0 a count cannot be checked up front, so the false counts below end in
    // kSceneReadShort, where a stream of known size gives kSceneReadBadValue.
    int getSize() override { return 0; }
};

} // namespace

TEST(PersistentRead, HugeCountsFromAnUnsizedStreamCostOnlyTheBytesThatArrive)
{
    // The largest corner count a record may claim, followed by a few bytes:
    // old 44-byte corner records, and compact indices with their texture
    // coordinates. A reader that allocates what the count claims needs
    // 0.3 to 1.2 GB and dies in a child that may grow by 128 MB only.
    const int32_t huge = static_cast<int32_t>(CVertices::kMaxVertices);
    auto attempt = [huge](int version) {
        Bytes b(version);
        // The 100 bytes hold two whole 44-byte records and a part of a third in version 6, or 25
        // indices in version 9. All are zero and so valid for the list of four; the read fails
        // because the bytes end, not because of a bad index.
        b.object(0).put(huge).fill(100, 0);
        qel_refptr<UnsizedStream> s = new UnsizedStream(b.data);
        C3DPersistent p(nullptr, nullptr, listOf(4).get());
        return p.read(s.get(), 0, version);
    };
    // The statement runs in a child process, so the memory cap does not touch the tests that
    // follow. _Exit hands the result over as the exit code and skips the destructors of static
    // objects.
    EXPECT_EXIT(
        {
            testsupport::capAddressSpace(128u << 20);
            const bool refused = attempt(6) == kSceneReadShort && attempt(9) == kSceneReadShort;
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Repeated in the parent without the cap, since a failure here prints the status that came
    // back, while the child reports only 0 or 1.
    EXPECT_EQ(attempt(6), kSceneReadShort);
    EXPECT_EQ(attempt(9), kSceneReadShort);
}

TEST(PersistentWrite, LightmapAndListFlagsAreClearedSoTheOutputReadsBack)
{
    std::vector<uint8_t> blocks(4 * 4 * 6, 50);
    WorldFixture f;
    C3DPersistent p(nullptr, &f.world, listOf(4).get());
    ASSERT_EQ(readFrom(p, lightmapObject(8, 4, 4, blocks).data, 8), kSceneReadOk);
    // The list flag is set although the object has no such list, and 0x40 stands for a flag that
    // has to survive the write.
    p.setFlags(p.getFlags() | C3DPersistent::kFlagMaterialList | 0x40);

    qel_refptr<CMemoryStream> out = new CMemoryStream;
    p.write(out.get(), 0, 12);
    // 0x141 covers 0x40 and the two flags dropped from the output. The writer has to mask them in
    // the stream only, not in the object.
    EXPECT_EQ(p.getFlags() & 0x141u, 0x141u) << "the object keeps its flags";
    out->seek(0, 0);
    C3DPersistent back(nullptr, &f.world, p.getVertices());
    ASSERT_EQ(back.read(out.get(), 0, 12), kSceneReadOk);
    // Had the lightmap or list flag been written, the reader would look for data that the output
    // does not contain.
    EXPECT_EQ(back.getFlags(), 0x40u);
    EXPECT_EQ(back.getMaterialCode(), p.getMaterialCode());
    // Reaching the end shows that the reader consumed the whole output.
    EXPECT_TRUE(out->eof());
}

TEST(PersistentDocument, RoundTripAndShortLightmapData)
{
    WorldFixture f;
    C3DPersistent p(nullptr, &f.world, listOf(5).get());
    // The indices are not in ascending order, so a reader that sorted or renumbered them would be
    // noticed. Index 4 is the last one valid in a list of five.
    p.setCorners({4, 3, 1});
    p.cornerUV(2) = CVector3(0.5f, 0.75f, 1);
    p.setMaterial(f.engine->createMaterial());

    CXMLDocument doc;
    p.xwrite(doc.getRoot(), nullptr);
    C3DPersistent back(nullptr, &f.world, p.getVertices());
    back.xread(doc.getRoot(), nullptr);
    EXPECT_EQ(back.getCornerIndices(), p.getCornerIndices());
    EXPECT_EQ(back.cornerUV(2), CVector3(0.5f, 0.75f, 1));
    EXPECT_EQ(back.getMaterialCode(), p.getMaterialCode());
    EXPECT_TRUE(back.colourLightmap().empty());

    // A side-4 lightmap needs 48 bytes: 47 are refused, 48 are taken.
    doc.getRoot()->setPropInt(u"Lightmap.Height", 4);
    for (int length : {47, 48}) {
        std::vector<uint8_t> rgb(static_cast<size_t>(length), 7);
        doc.getRoot()->setPropBinary(u"Lightmap.Data", rgb.data(), length);
        C3DPersistent q(nullptr, &f.world, p.getVertices());
        q.xread(doc.getRoot(), nullptr);
        // Taken data grows from three to four bytes per texel: 4 x 4 x 4 = 64. Refused data leaves
        // the lightmap empty.
        EXPECT_EQ(q.colourLightmap().size(), length == 48 ? 64u : 0u) << length;
    }
}

TEST(PersistentGeometry, BoxesCornerQueriesAndExport)
{
    qel_refptr<CVertices> list = listOf(3);
    list->vertex(2).position = CVector3(2, 3, 4);
    list->vertex(1).flags = CVertex::kFlagOwnNormal;
    list->vertex(1).normal = CVector3(1, 0, 0);
    list->setPairsPerVertex(2);
    // The pairs lie in one flat array, pairs-per-vertex entries for each vertex: slot 1 of vertex
    // 1 is entry 2 * 1 + 1 = 3. The stride therefore has to be set first.
    list->pairs()[2 * 1 + 1] = SInflInfo{0.5f, 7};
    C3DPersistent p(nullptr, nullptr, list.get());
    p.setPlane(CVector4(0, 1, 0, 0));

    // Four corners on the same vertex give a box without extent, not an empty one.
    p.setQuad(2, 2, 2, 2);
    const CBox point = p.computeBoundingBox();
    EXPECT_EQ(point.m_min, CVector3(2, 3, 4));
    EXPECT_EQ(point.m_max, CVector3(2, 3, 4));
    // Without corners nothing shrinks the minimum from 1e10, so a caller has to check the corner
    // count before using the box.
    p.setCornerCount(0);
    EXPECT_EQ(p.computeBoundingBox().m_min.x, 1e10f);

    p.setTriangle(0, 1, 2);
    // Vertex 0 lacks kFlagOwnNormal, so its corner falls back to the normal of the plane set
    // above.
    EXPECT_EQ(p.getCornerNormal(0), CVector3(0, 1, 0)) << "face normal";
    EXPECT_EQ(p.getCornerNormal(1), CVector3(1, 0, 0)) << "the vertex's own";
    EXPECT_EQ(p.getCornerPairWeight(1, 1), 0.5f);
    EXPECT_EQ(p.getCornerPairIndex(1, 1), 7);
    // Slot 2 does not exist with two pairs per vertex. The answer is 0, not entry 4 of the flat
    // array, which belongs to vertex 2.
    EXPECT_EQ(p.getCornerPairIndex(1, 2), 0);
    // Here that is 0.5 * (1, 0, 0) + 0.5 * (2, 3, 4) = (1.5, 1.5, 2).
    EXPECT_EQ(p.pointOnFace(0.5f, 0.5f), CVector3(1.5f, 1.5f, 2)) << "three corners: P0 + s(P1-P0) + t(P2-P0)";

    p.setCornerCount(5);
    EXPECT_EQ(p.getCornerIndex(4), 0u) << "new corners are zeroed";
    p.setCornerCount(2);
    p.cornerUV(1) = CVector3(0.1f, 0.2f, 0.3f);
    std::vector<float> out;
    // Each corner gives 11 floats: position, normal, texture coordinates, then 0 and 1. The normal
    // is the resolved one, the face normal for corner 0 and the vertex's own for corner 1.
    p.exportCorners(out);
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0.1f, 0.2f, 0.3f, 0, 1}));

    // The list held vertices 0 to 2, so the new one is 3. It carries the normal of vertex 1 but
    // not its kFlagOwnNormal.
    const int split = p.splitCorner(0, 1);
    EXPECT_EQ(split, 3);
    EXPECT_EQ(list->vertex(3).normal, CVector3(1, 0, 0));
    EXPECT_EQ(list->vertex(3).flags, 0u);
}

TEST(PersistentGeometry, ExtrudeQuadsWritesFiveQuadsTowardsTheOffset)
{
    // The last number of each point, 1 to 4, marks its corner, so a copied point can be traced
    // back to its source.
    S3DPoint quad[4] = {{0, 0, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 1, 0, 0, 2},
                        {1, 1, 0, 0, 0, 1, 1, 1, 0, 3}, {0, 1, 0, 0, 0, 1, 0, 1, 0, 4}};
    for (float dz : {2.0f, -2.0f}) {
        // Five quads of four points. The caller has to provide all 20; count goes in as the number
        // of quads and comes out as 5.
        std::vector<S3DPoint> out(20);
        int count = 1;
        extrudeQuads(quad, out.data(), count, CVector3(0, 0, dz));
        EXPECT_EQ(count, 5);
        EXPECT_EQ(out.size() * sizeof(S3DPoint), 880u);
        // The plane of C0, C1, C2 faces -z: the cap moves that way for both signs.
        EXPECT_EQ(out[0].z, -2.0f) << dz;
        EXPECT_EQ(out[1].x, 1.0f);
        // Points 0 to 3 are the cap and each wall takes the next four, so 6 is the third point of
        // wall 1 and 19 the last point of wall 4.
        EXPECT_EQ(out[6].value, 1) << "wall 1 copies C0 whole";
        EXPECT_EQ(out[19].value, 1);
        EXPECT_EQ(out[18].z, 0.0f);
    }
    // A negative count is set to 0 and nothing is written, which is why the output may be null
    // here.
    int negative = -3;
    extrudeQuads(quad, nullptr, negative, CVector3(0, 0, 1));
    EXPECT_EQ(negative, 0);
}

// --- atlases

namespace {

// Reads the 32-bit texel (x, y) of an atlas stage.
uint32_t atlasTexel(CMaterial* atlas, const char16_t* stage, int x, int y)
{
    // The bitmap has to be locked before its memory is read and unlocked before returning. Rows
    // are stepped by lock.rowSize, not by width times 4, since a row may be longer than its
    // texels.
    CQelBitmap* bitmap = atlas->findTexture(CQelString(stage))->getBitmap()->getBitmap();
    CBitmapLock lock;
    bitmap->lock(lock);
    uint32_t texel = 0;
    std::memcpy(&texel, lock.data + static_cast<size_t>(y) * lock.rowSize + static_cast<size_t>(x) * 4, 4);
    bitmap->unlock(lock);
    return texel;
}

void giveLightmap(C3DPersistent& p, int side, uint32_t texel)
{
    // The side and both block sizes have to agree: side x side texels of four bytes. The same
    // texel goes into both blocks, so one number can be checked in either stage.
    p.setLightmapSide(side);
    p.colourLightmap().resize(static_cast<size_t>(side) * side * 4);
    p.secondLightmap().resize(static_cast<size_t>(side) * side * 4);
    for (size_t j = 0; j < p.colourLightmap().size(); j += 4) {
        std::memcpy(&p.colourLightmap()[j], &texel, 4);
        std::memcpy(&p.secondLightmap()[j], &texel, 4);
    }
}

} // namespace

TEST(LightmapAtlas, AtlasesAreKeyedByExactSide)
{
    WorldFixture f;
    C3DPersistent twelve(nullptr, &f.world, listOf(1).get());
    giveLightmap(twelve, 12, 0x11223344);
    twelve.updateLightmap();
    CMaterial* atlas = f.world.getLightmapAtlases().getAtlas(12);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->flags, 4);
    // 384 is 32 tiles of side 12 in a row.
    EXPECT_EQ(atlas->findTexture(u"TEXTURE")->getBitmap()->getBitmap()->getWidth(), 384);
    EXPECT_EQ(atlas->findTexture(u"BUMP")->getBitmap()->getBitmap()->getHeight(), 384);
    // The tile index sits above the low byte, and the low byte is 2: tile 0 gives 0 * 256 + 2.
    EXPECT_EQ(twelve.getLightmapTile(), 2);
    // Once copied into the atlas, the object's own block is released.
    EXPECT_TRUE(twelve.colourLightmap().empty());

    // A larger side met later gets its own atlas instead of spilling over.
    C3DPersistent twenty(nullptr, &f.world, listOf(1).get());
    giveLightmap(twenty, 20, 0x55667788);
    twenty.updateLightmap();
    EXPECT_NE(f.world.getLightmapAtlases().getAtlas(20), atlas);
    EXPECT_EQ(twenty.getLightmapTile(), 2);
}

TEST(LightmapAtlas, TheTileAfterAFullAtlasOpensANewOne)
{
    WorldFixture f;
    // Declared after the fixture, so the objects are destroyed before the world they point to.
    std::vector<std::unique_ptr<C3DPersistent>> objects;
    // An atlas holds 32 x 32 = 1024 tiles. Objects 0 to 1023 fill the first, and object 1024 takes
    // tile 0 of the next.
    for (int i = 0; i < 1025; ++i) {
        objects.push_back(std::make_unique<C3DPersistent>(nullptr, &f.world, nullptr));
        giveLightmap(*objects.back(), 8, static_cast<uint32_t>(i));
        objects.back()->updateLightmap();
    }
    EXPECT_EQ(objects[1023]->getLightmapTile(), 1023 * 256 + 2);
    EXPECT_EQ(objects[1024]->getLightmapTile(), 2);
    // Objects packed earlier keep the material of the full atlas; only the later one refers to the
    // new atlas.
    EXPECT_NE(objects[1024]->getLightmapMaterial(), objects[1023]->getLightmapMaterial());
    // The counter belongs to the new atlas, in which one tile is taken.
    EXPECT_EQ(f.world.getLightmapAtlases().getNextTile(8), 1);
}

TEST(LightmapAtlas, MixedSidesPackInsideTheirAtlasesAndReadBack)
{
    WorldFixture f;
    const int sides[] = {8, 12, 16, 20};
    std::vector<std::unique_ptr<C3DPersistent>> objects;
    for (int i = 0; i < 2000; ++i) {
        objects.push_back(std::make_unique<C3DPersistent>(nullptr, &f.world, nullptr));
        // (i * 7) % 4 runs 0, 3, 2, 1, so the sides alternate as 8, 20, 16, 12. The texel has 255
        // in its top byte and i below it, which makes each object's tile recognisable.
        giveLightmap(*objects.back(), sides[(i * 7) % 4], 0x01000000u * 255 + static_cast<uint32_t>(i));
        objects.back()->updateLightmap();
    }
    // Read back only after all objects are packed, so a tile overwritten by a later one is found.
    for (int i = 0; i < 2000; ++i) {
        const C3DPersistent& p = *objects[static_cast<size_t>(i)];
        const int side = p.getLightmapSide(), tile = p.getLightmapTile() >> 8;
        // The bottom right texel of the tile, where a wrong stride shows first. Tile 33 with side
        // 8 is column 1, row 1, and gives x = 8 + 7 = 15 and y = 15. The second stage is read at
        // the bottom left.
        const int x = (tile % 32) * side + side - 1, y = (tile / 32) * side + side - 1;
        ASSERT_EQ(atlasTexel(p.getLightmapMaterial(), u"TEXTURE", x, y), 0xFF000000u + static_cast<uint32_t>(i)) << i;
        ASSERT_EQ(atlasTexel(p.getLightmapMaterial(), u"BUMP", x - side + 1, y), 0xFF000000u + static_cast<uint32_t>(i));
    }
}

TEST(LightmapAtlas, WithoutKeptLightmapsBlocksAreFreed)
{
    WorldFixture f;
    f.world.setKeepLightmaps(false);
    C3DPersistent p(nullptr, &f.world, nullptr);
    giveLightmap(p, 8, 1);
    p.updateLightmap();
    EXPECT_TRUE(p.colourLightmap().empty());
    // The block is dropped before any atlas is made, so this side has none.
    EXPECT_EQ(f.world.getLightmapAtlases().getAtlas(8), nullptr);
}

TEST(LightmapAtlas, GroupsHandTheirTreeToTheAtlasInChildOrder)
{
    WorldFixture f;
    auto* outer = new CGroup(nullptr, &f.world);
    auto* first = new C3DPersistent(nullptr, &f.world);
    first->setGroup(outer);
    auto* inner = new CGroup(nullptr, &f.world);
    inner->setGroup(outer);
    auto* nested = new C3DPersistent(nullptr, &f.world);
    nested->setGroup(inner);
    giveLightmap(*first, 8, 1);
    giveLightmap(*nested, 8, 2);

    // The walk takes the children in the order they joined the group: first gets tile 0, then
    // nested, reached through inner, gets tile 1.
    outer->updateLightmapsRecursive();
    EXPECT_EQ(first->getLightmapTile(), 0 * 256 + 2);
    EXPECT_EQ(nested->getLightmapTile(), 1 * 256 + 2);
    EXPECT_TRUE(nested->colourLightmap().empty());
    EXPECT_EQ(nested->getLightmapMaterial(), f.world.getLightmapAtlases().getAtlas(8));

    // A world that keeps no lightmaps frees the blocks of the whole tree.
    f.world.setKeepLightmaps(false);
    giveLightmap(*nested, 8, 3);
    outer->updateLightmapsRecursive();
    EXPECT_TRUE(nested->colourLightmap().empty());
    EXPECT_TRUE(nested->secondLightmap().empty());
    // Still 2, the value after the first pass: freeing the blocks took no new tile.
    EXPECT_EQ(f.world.getLightmapAtlases().getNextTile(8), 2);
    // The objects point to the fixture's world, so the tree has to be deleted before the fixture
    // goes out of scope.
    delete outer;
}
