// The growing vertex buffer, the single-material grower and the scene
// graph's grower: streams laid out by the layout, growth that keeps every
// stream, index width by vertex count, checked writes at earlier vertices,
// the collection it builds, growers filled on worker threads; and the
// fixed-point triangle normal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "builder/TriangleNormal.h"
#include "builder/VertexGrow.h"
#include "canvas/RecordingCanvas.h"
#include "engine/VertexCollection.h"
#include "port/SystemPort.h"
#include "scene/Mesh.h"
#include "scene/RecordingSceneManager.h"
#include "shader/forward/SceneShader.h"
#include "system/JobQueue.h"

using namespace scenemanager;

namespace {

// Streams in an unusual order with padding: colour 0, texture 4, pad,
// position 16, normal 28; stride 44.
qel_refptr<CQelVertexDescription> mixedLayout()
{
    // Each call gives slot, stream code, byte offset, component count and component type. Codes 0,
    // 1, 2 and 5 are position, normal, colour and texture here. The texture pair ends at byte 12
    // and the normal at byte 40, so bytes 12 to 15 and 40 to 43 belong to no stream. The tests
    // below hard-code these offsets, so a change here must be carried into them.
    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(44, 4);
    layout->setElement(0, 2, 0, 4, 1);
    layout->setElement(1, 5, 4, 2, 0);
    layout->setElement(2, 0, 16, 3, 0);
    layout->setElement(3, 1, 28, 3, 0);
    layout->finish();
    return layout;
}

// The smallest usable layout: position at byte 0 and a stride of 12. Tests that count vertices or
// indices use it, and the normal, texture and colour arguments they pass have no element to go to.
qel_refptr<CQelVertexDescription> positionLayout()
{
    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(12, 1);
    layout->setElement(0, 0, 0, 3, 0);
    layout->finish();
    return layout;
}

// Copies the bytes out instead of casting the pointer, so any offset may be read whatever the
// alignment of T. There is no bounds check: offset + sizeof(T) must lie inside the buffer.
template <typename T>
T readAt(const uint8_t* bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Whole numbers, halves and eighths of this size are exact in a float, so the tests can compare
// what they read back with == and need no tolerance.
CVector3 positionOf(int i) { return CVector3(float(i), float(-i), 0.5f * float(i)); }
CVector3 normalOf(int i) { return CVector3(0, 1, float(i % 3)); }
CVector2 uvOf(int i) { return CVector2(float(i) / 8.0f, 1.0f); }
// The vertex number sits in the low 24 bits under a full top byte; vertex 5 gives 0xff000005.
uint32_t colourOf(int i) { return 0xff000000u | uint32_t(i); }

} // namespace

TEST(VertexGrow, GrowingThroughSeveralDoublingsKeepsEveryStream)
{
    qel_refptr<CQelVertexDescription> layout = mixedLayout();
    VertexGrowBuffer grow(layout);
    ASSERT_TRUE(grow.isValid());
    EXPECT_TRUE(grow.hasNormal() && grow.hasTexCoord() && grow.hasColour());
    EXPECT_EQ(grow.getVertexCapacity(), VertexGrowBuffer::kInitialVertices);
    // Deliberately not a multiple of three: 333 triangles use vertices 0 to 998, and vertex 999 is
    // stored without any index naming it.
    constexpr int kCount = 1000; // 128 -> 1024: three doublings
    for (int i = 0; i < kCount; ++i) {
        // setVertex fills the current vertex without moving on; nextVertex closes it and returns
        // the index it had, which is the number a triangle has to use.
        grow.setVertex(positionOf(i), normalOf(i), uvOf(i), colourOf(i));
        ASSERT_EQ(grow.nextVertex(), i);
    }
    for (int i = 0; i + 2 < kCount; i += 3)
        grow.addTriangle(uint32_t(i), uint32_t(i + 1), uint32_t(i + 2));
    EXPECT_EQ(grow.getVertexCount(), kCount);
    // The extra one is the current vertex. Its storage has to exist as soon as nextVertex returns,
    // because the next setVertex writes straight into it.
    EXPECT_GE(grow.getVertexCapacity(), kCount + 1);
    EXPECT_EQ(grow.getIndexCount(), 999);
    // Fetched after the last vertex was added, since growing the buffer can move its storage and
    // leave an earlier pointer behind.
    const uint8_t* bytes = grow.getVertexData();
    // Mismatches are summed and checked once, so a stream lost in a growth step gives one failure
    // with a count and not thousands of messages.
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
        // Byte offset of the vertex by the stride of mixedLayout. Vertex 2 starts at 88, so its
        // texture pair is at 92, its position at 104 and its normal at 116.
        const size_t v = size_t(i) * 44;
        wrong += readAt<uint32_t>(bytes, v) == colourOf(i) ? 0 : 1;
        wrong += readAt<CVector2>(bytes, v + 4) == uvOf(i) ? 0 : 1;
        wrong += readAt<CVector3>(bytes, v + 16) == positionOf(i) ? 0 : 1;
        wrong += readAt<CVector3>(bytes, v + 28) == normalOf(i) ? 0 : 1;
        // The triangles were added in sequence, so entry n of the index list holds n. The list has
        // 999 entries for 1000 vertices; the clamp to 998 makes the last round read the final
        // entry again instead of running past the end.
        wrong += grow.getIndexData()[std::min(i, 998)] == uint32_t(std::min(i, 998)) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(VertexGrow, QuadsAppendTwoTrianglesAndTheIndexListGrows)
{
    VertexGrowBuffer grow(positionLayout());
    // A quad a, b, c, d becomes a, b, c and c, d, a, which keeps the winding of both halves the
    // same. No vertex has been added yet: indices are stored as given, without a check against the
    // vertex count.
    grow.addQuad(10, 11, 12, 13);
    EXPECT_EQ(std::vector<uint32_t>(grow.getIndexData(), grow.getIndexData() + grow.getIndexCount()),
              (std::vector<uint32_t>{10, 11, 12, 12, 13, 10}));
    // Each quad adds six indices, so 6 + 100 * 6 = 606. Entry 605 is the closing corner of the
    // last quad, whose four corners are all 99.
    for (uint32_t i = 0; i < 100; ++i)
        grow.addQuad(i, i, i, i);
    EXPECT_EQ(grow.getIndexCount(), 606);
    EXPECT_GE(grow.getIndexCapacity(), 606);
    EXPECT_EQ(grow.getIndexData()[605], 99u);
}

TEST(VertexGrow, WritesAtEarlierVerticesAreChecked)
{
    VertexGrowBuffer grow(mixedLayout());
    for (int i = 0; i < 3; ++i) {
        grow.setVertex(positionOf(i), normalOf(i), uvOf(i), colourOf(i));
        grow.nextVertex();
    }
    // Rewriting a finished vertex changes all its streams in place and leaves the current vertex
    // where it is.
    EXPECT_TRUE(grow.setVertexAt(1, positionOf(7), normalOf(7), uvOf(7), colourOf(7)));
    // The refused indices are one below the range, the current vertex (3, not finished yet) and a
    // huge one. The last matters for the arithmetic: 44 * 2^30 is a multiple of 2^32, so a byte
    // offset computed in 32 bits would wrap to 0 and hit vertex 0. The index itself has to be
    // compared with the count.
    for (int index : {-1, 3, 1 << 30})
        EXPECT_FALSE(grow.setVertexAt(index, positionOf(9), normalOf(9), uvOf(9), colourOf(9))) << index;
    const uint8_t* bytes = grow.getVertexData();
    // Position of vertex 0, the place a wrapped offset would have overwritten.
    EXPECT_EQ(readAt<CVector3>(bytes, 16), positionOf(0));
    EXPECT_EQ(readAt<CVector3>(bytes, 44 + 16), positionOf(7));
    EXPECT_EQ(readAt<uint32_t>(bytes, 44), colourOf(7));
    // The neighbour after the rewritten vertex, at 2 * 44 + 16 = 104, keeps its own value, so the
    // write at vertex 1 did not spill over.
    EXPECT_EQ(readAt<CVector3>(bytes, 88 + 16), positionOf(2));
    // Nothing was written at the current vertex either.
    EXPECT_EQ(readAt<CVector3>(bytes, 132 + 16), CVector3());
}

TEST(VertexGrow, LayoutsWithoutRoomForAStreamLeaveItOut)
{
    // No position: nothing can be grown.
    qel_refptr<CQelVertexDescription> noPosition = new CQelVertexDescription(12, 1);
    // The one element has stream code 1, a normal, so the layout has a usable stride but no
    // position.
    noPosition->setElement(0, 1, 0, 3, 0);
    VertexGrowBuffer none(noPosition);
    EXPECT_FALSE(none.isValid());
    // An invalid buffer answers with -1 and not with 0, which would look like a real first vertex.
    EXPECT_EQ(none.nextVertex(), -1);
    EXPECT_FALSE(VertexGrowBuffer(nullptr).isValid());
    // The null scene argument is harmless here, because a buffer that is not valid gives back null
    // without building anything.
    EXPECT_EQ(none.createCollection(noPosition, nullptr, false), nullptr);

    // A normal element that reaches past the stride is not written.
    qel_refptr<CQelVertexDescription> shortNormal = new CQelVertexDescription(16, 2);
    shortNormal->setElement(0, 0, 0, 3, 0);
    // The normal would cover bytes 8 to 19 of a 16-byte vertex: it overlaps the z of the position
    // and runs into the next vertex. The position is still usable, so the buffer stays valid and
    // drops this stream alone.
    shortNormal->setElement(1, 1, 8, 3, 0);
    VertexGrowBuffer grow(shortNormal);
    EXPECT_TRUE(grow.isValid());
    EXPECT_FALSE(grow.hasNormal());
    EXPECT_FALSE(grow.hasColour());
    // A normal and a colour are passed all the same; setVertex has to ignore values whose stream
    // was left out.
    grow.setVertex(CVector3(1, 2, 3), CVector3(7, 7, 7), CVector2(), 0xffffffffu);
    EXPECT_EQ(grow.nextVertex(), 0);
    // z is still 3. Had the normal been written at byte 8, it would read 7.
    EXPECT_EQ(readAt<CVector3>(grow.getVertexData(), 0), CVector3(1, 2, 3));
    // Bytes 12 to 15 belong to the refused normal as well and keep the zero they started with.
    EXPECT_EQ(readAt<float>(grow.getVertexData(), 12), 0.0f);
}

TEST(VertexGrow, IndexWidthFollowsTheVertexCount)
{
    // The switch lies between 65529 and 65530 vertices, a little before 16 bits run out, and
    // depends on the number of vertices, not on the largest index used. The two middle cases pin
    // both sides of it.
    const struct {
        int vertices;
        int indexType;
    } cases[] = {{3, kIndexType16}, {65529, kIndexType16}, {65530, kIndexType32}, {70000, kIndexType32}};
    testsupport::RecordingCanvas canvas;
    // Set before any part is built, because the draws recorded below are turned back into vertex
    // positions and need the buffer contents for that.
    canvas.keepBuffers = true;
    testsupport::RecordingSceneManager scene(&canvas);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        qel_refptr<Shader> shader = scene.createShader();
        shader->setVertexDescription(positionLayout());
        qel_refptr<PixelMaterial> material = scene.createMaterial(shader, nullptr, 0);
        // A fresh grower per case, so the vertex count that decides the index width starts at zero
        // each time.
        qel_refptr<CGeneralVertexGrow> grow = new CGeneralVertexGrow(&scene, material);
        for (int i = 0; i < c.vertices; ++i) {
            grow->setVertex(positionOf(i), CVector3(), CVector2(), 0);
            grow->nextVertex();
        }
        // The last triangle reaches the last vertex.
        grow->addTriangle(0, uint32_t(c.vertices / 2), uint32_t(c.vertices - 1));
        qel_refptr<VertexBlaster> part = grow->createCollection();
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->getIndexType(), c.indexType);
        EXPECT_EQ(part->getVertexCount(), c.vertices);
        EXPECT_EQ(part->getCpuVertexData(), nullptr); // an opaque shader keeps no copy
        // The canvas is shared by all the cases and its list of draws keeps growing, so the test
        // looks for one more entry and not for a total of one.
        const size_t before = canvas.bufferDraws().size();
        part->draw(0, 0.0);
        ASSERT_EQ(canvas.bufferDraws().size(), before + 1);
        // Reads the positions through the index buffer, so wrong widths show as wrong corners.
        // With 70000 vertices the last index is 69999; cut to 16 bits it would be 4463 and name
        // another vertex.
        EXPECT_EQ(testsupport::RecordingCanvas::drawnPositions(canvas.bufferDraws().back()),
                  (std::vector<CVector3>{positionOf(0), positionOf(c.vertices / 2), positionOf(c.vertices - 1)}));
    }
}

TEST(VertexGrow, TransparentShadersKeepAClientCopyAndAGrowerWithoutLayoutBuildsNothing)
{
    testsupport::RecordingCanvas canvas;
    testsupport::RecordingSceneManager scene(&canvas);
    qel_refptr<Shader> shader = scene.createShader();
    shader->setVertexDescription(mixedLayout());
    // Bit 2 of the pass mask is what makes the built part keep its vertex and index bytes in
    // client memory; the shaders of the test above leave it unset and get a null pointer.
    shader->setPassMask(4);
    qel_refptr<PixelMaterial> material = scene.createMaterial(shader, nullptr, 0);
    qel_refptr<CGeneralVertexGrow> grow = new CGeneralVertexGrow(&scene, material);
    grow->setVertex(positionOf(5), normalOf(5), uvOf(5), colourOf(5));
    grow->nextVertex();
    // One vertex is enough: the triangle names it three times, which gives three indices with no
    // area.
    grow->addTriangle(0, 0, 0);
    qel_refptr<VertexBlaster> part = grow->createCollection();
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->getCpuVertexData(), nullptr);
    EXPECT_EQ(readAt<CVector3>(part->getCpuVertexData(), 16), positionOf(5));
    // With so few vertices the indices are 16 bits wide, so byte 4 is the third and last of them.
    EXPECT_EQ(readAt<uint16_t>(part->getCpuIndexData(), 4), 0);

    // Without a material there is no shader and so no layout. The grower can still be constructed,
    // and each call reports the lack by -1 or null.
    qel_refptr<CGeneralVertexGrow> empty = new CGeneralVertexGrow(&scene, nullptr);
    EXPECT_FALSE(empty->isValid());
    EXPECT_EQ(empty->nextVertex(), -1);
    EXPECT_EQ(empty->createCollection(), nullptr);
    EXPECT_EQ(empty->createMesh(u"none"), nullptr);
    // This grower is valid and has just built a collection. The mesh is refused because its scene
    // is a RecordingSceneManager and not a SystemPort.
    EXPECT_EQ(grow->createMesh(u"not a port"), nullptr);
}

TEST(FixedPointTriangleNormal, NormalisedUnlessTooShort)
{
    // 40-byte records: three int32 in 1/1024 units, the rest filled with noise.
    auto records = [](std::initializer_list<std::array<int32_t, 3>> corners) {
        // The bytes after the three coordinates stay 0x5A, so code that read beyond a corner or
        // used a wrong record size would get visibly wrong numbers.
        std::vector<uint8_t> bytes(corners.size() * kFixedPointRecordBytes, 0x5A);
        size_t i = 0;
        for (const auto& c : corners)
            std::memcpy(bytes.data() + kFixedPointRecordBytes * i++, c.data(), 12);
        return bytes;
    };
    // The normal is the cross product of (j - i) and (k - i), so swapping j and k flips its sign.
    // In the large case the edges are 5 << 20 and 3 << 20 raw units; their product is far beyond
    // 32 bits, so the coordinates cannot be multiplied as plain int32. The last case has no area
    // and must give zeros, not the NaN of a division by zero length.
    const struct {
        std::vector<uint8_t> bytes;
        int i, j, k;
        CVector3 normal;
    } cases[] = {
        {records({{0, 0, 0}, {1024, 0, 0}, {0, 1024, 0}}), 0, 1, 2, CVector3(0, 0, 1)},
        {records({{0, 0, 0}, {1024, 0, 0}, {0, 1024, 0}}), 0, 2, 1, CVector3(0, 0, -1)},
        // Corners picked out of a longer list; a large triangle is still unit.
        {records({{9, 9, 9}, {0, 0, 5 << 20}, {0, 3 << 20, 0}, {0, 0, 0}}), 3, 1, 2, CVector3(-1, 0, 0)},
        // 1/1024 by 1/1024: the cross product is below 0.00001 and stays as is.
        {records({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), 0, 1, 2, CVector3(0, 0, 1.0f / (1024.0f * 1024.0f))},
        {records({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}), 0, 1, 2, CVector3(0, 0, 0)},
    };
    for (const auto& c : cases) {
        const CVector3 n = fixedPointTriangleNormal(c.bytes.data(), c.i, c.j, c.k);
        // EXPECT_FLOAT_EQ allows a few units of rounding and takes -0 and 0 as equal, which
        // matters because the cross product can yield negative zeros.
        EXPECT_FLOAT_EQ(n.x, c.normal.x);
        EXPECT_FLOAT_EQ(n.y, c.normal.y);
        EXPECT_FLOAT_EQ(n.z, c.normal.z);
    }
}

TEST(VertexGrow, TheGrowerMakesAMeshOfOnePartThroughTheSystemPort)
{
    testsupport::RecordingCanvas canvas;
    // The canvas is all this test gives the port; the other two services are null and the mesh is
    // built without them.
    SystemPort port(&canvas, nullptr, nullptr);
    qel_refptr<Shader> shader = port.createShader();
    shader->setVertexDescription(mixedLayout());
    // The 7 given here is the number by which findPart finds the material again at the end of the
    // test.
    qel_refptr<PixelMaterial> material = port.createMaterial(shader, nullptr, 7);
    qel_refptr<CGeneralVertexGrow> grow = new CGeneralVertexGrow(&port, material);
    for (int i = 0; i < 4; ++i) {
        grow->setVertex(positionOf(i), normalOf(i), uvOf(i), colourOf(i));
        grow->nextVertex();
    }
    grow->addQuad(0, 1, 2, 3);
    qel_refptr<TriMesh> mesh = grow->createMesh(u"DOME");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getName(), CQelString(u"DOME"));
    // The mesh records the port it was made through as its owner.
    EXPECT_EQ(mesh->getOwner(), &port);
    ASSERT_EQ(mesh->getPartCount(), 1);
    EXPECT_EQ(mesh->getPart(0)->material.get(), material.get());
    // One quad, stored as two triangles with six indices over the four vertices.
    EXPECT_EQ(mesh->getPart(0)->collection->getIndexCount(), 6);
    EXPECT_EQ(mesh->getPart(0)->collection->getVertexCount(), 4);
    EXPECT_EQ(mesh->findPart(7), material.get());
}

// --- the scene graph's grower

namespace {

// Vertex i of grower g: distinct in every stream.
CVector3 grownPosition(int g, int i) { return CVector3(float(i), float(g), -float(i)); }
CVector3 grownNormal(int g, int i) { return CVector3(float(g), 1, float(i % 7)); }
CVector2 grownUV(int g, int i) { return CVector2(float(i) * 0.5f, float(g)); }
// The grower's number is in the top byte and the vertex in the low 24 bits: grower 2, vertex 5
// gives 0x02000005. A vertex that ended up in another grower's buffer would show at once.
uint32_t grownColour(int g, int i) { return uint32_t(g) << 24 | uint32_t(i); }

// A mesh job: fills its grower on a worker thread (touching only the
// grower's buffer) and builds the part in its finish step on the owner's
// thread.
class GrowJob : public CBaseJob {
public:
    // Keeps a plain pointer and takes no reference, so whoever creates the job has to keep the
    // grower alive until finishJob has run.
    GrowJob(CVertexGrow* grow, int number, int vertices) : m_grow(grow), m_number(number), m_vertices(vertices) {}

    void executeJob(int, int) override
    {
        // The worker stays inside this buffer. Scene, material and reference counts belong to the
        // owner's thread and are left alone here.
        VertexGrowBuffer& buffer = m_grow->buffer();
        for (int i = 0; i < m_vertices; ++i) {
            // In-place writes through the cursors of the current vertex.
            *buffer.position() = grownPosition(m_number, i);
            *buffer.normal() = grownNormal(m_number, i);
            *buffer.texCoord() = grownUV(m_number, i);
            *buffer.colour() = grownColour(m_number, i);
            // Moving on can grow the buffer and relocate its streams. The cursors are therefore
            // asked for again for every vertex and not kept in variables across this call.
            buffer.nextVertex();
        }
        // Steps by whole quads, so up to three left-over vertices would get no indices. For 100000
        // vertices the last quad starts at 99996.
        for (int i = 0; i + 3 < m_vertices; i += 4)
            buffer.addQuad(uint32_t(i), uint32_t(i + 1), uint32_t(i + 2), uint32_t(i + 3));
        // Has to stay the last step: once the job counts as finished, the owner's thread may read
        // the buffer, and the worker must not touch it again.
        setFinished();
    }
    // Building creates scene objects, so it happens here, on the thread that polls the job, and
    // not in executeJob.
    void finishJob() override { built = m_grow->createMeshPart(part); }

    MeshPart part;
    // Also tells the polling loop that the finish step of this job is done, so that it is not run
    // twice.
    bool built = false;

private:
    CVertexGrow* m_grow;
    int m_number;
    int m_vertices;
};

} // namespace

TEST(CVertexGrow, PartsCarryTheMaterialTheIndexWidthAndTheBufferFlag)
{
    testsupport::RecordingCanvas canvas;
    testsupport::RecordingSceneManager scene(&canvas);
    qel_refptr<Shader> shader = scene.createShader();
    shader->setVertexDescription(positionLayout());
    // Bit 2 together with another bit: the copy depends on that bit being set, not on the mask
    // being equal to 4.
    shader->setPassMask(4 | 1);
    qel_refptr<PixelMaterial> material = scene.createMaterial(shader, nullptr, 0);
    qel_refptr<CVertexGrow> grow = new CVertexGrow(&scene, material);
    EXPECT_EQ(grow->buffer().getIndexCapacity(), CVertexGrow::kInitialIndices);
    // The quad goes in before there is any vertex, which shows that the order of indices and
    // vertices is free as long as the vertices exist when the part is built.
    grow->addQuad(0, 1, 2, 3);
    EXPECT_EQ(std::vector<uint32_t>(grow->buffer().getIndexData(), grow->buffer().getIndexData() + 6),
              (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    // The smallest count that needs 32-bit indices, although the six indices used here are all
    // below 4.
    for (int i = 0; i < 65530; ++i) {
        grow->setVertex(positionOf(i), CVector3(), CVector2(), 0);
        grow->nextVertex();
    }
    MeshPart part;
    ASSERT_TRUE(grow->createMeshPart(part));
    EXPECT_EQ(part.material.get(), material.get());
    auto* blaster = dynamic_cast<VertexBlaster*>(part.collection.get());
    ASSERT_NE(blaster, nullptr);
    EXPECT_EQ(blaster->getIndexType(), kIndexType32);
    EXPECT_EQ(blaster->getIndexCount(), 6);
    EXPECT_NE(blaster->getCpuVertexData(), nullptr) << "bit 2 of the shader's flags keeps a copy";

    // A layout whose vertex size is 0 is refused: nothing is taken or built.
    qel_refptr<CQelVertexDescription> empty = new CQelVertexDescription(0, 1);
    empty->setElement(0, 0, 0, 3, 0);
    qel_refptr<Shader> emptyShader = scene.createShader();
    emptyShader->setVertexDescription(empty);
    qel_refptr<PixelMaterial> emptyMaterial = scene.createMaterial(emptyShader, nullptr, 0);
    qel_refptr<CVertexGrow> refused = new CVertexGrow(&scene, emptyMaterial);
    EXPECT_FALSE(refused->isValid());
    EXPECT_EQ(refused->nextVertex(), -1);
    // Starts as a copy of a filled part, so an unchanged collection pointer proves that a refused
    // build leaves its output argument alone.
    MeshPart untouched = part;
    EXPECT_FALSE(refused->createMeshPart(untouched));
    EXPECT_EQ(untouched.collection.get(), part.collection.get());
    EXPECT_EQ(refused->buildSceneMesh(u"none"), nullptr);
}

// Four growers filled on four worker threads while the main thread draws,
// each built in its job's finish step. Run under a ThreadSanitizer build
// (-DORB_TSAN=ON) this is the race check of the growers.
TEST(CVertexGrow, FourGrowersFilledOnWorkerThreadsAreBuiltInTheirFinishSteps)
{
    constexpr int kVertices = 100000; // 128 -> 131072: ten doublings
    testsupport::RecordingCanvas canvas;
    testsupport::RecordingSceneManager scene(&canvas);
    qel_refptr<Shader> shader = scene.createShader();
    shader->setVertexDescription(mixedLayout());
    shader->setPassMask(4); // keep a client copy to check the contents
    qel_refptr<PixelMaterial> material = scene.createMaterial(shader, nullptr, 0);

    // What the main thread draws meanwhile.
    qel_refptr<CVertexGrow> shown = new CVertexGrow(&scene, material);
    for (int i = 0; i < 3; ++i) {
        shown->setVertex(positionOf(i), normalOf(i), uvOf(i), colourOf(i));
        shown->nextVertex();
    }
    shown->addTriangle(0, 1, 2);
    MeshPart drawn;
    // Built before the queue starts, so the main thread draws from finished buffers that no worker
    // writes to.
    ASSERT_TRUE(shown->createMeshPart(drawn));

    // This list owns the growers while the jobs hold plain pointers to them. Both lists stand
    // outside the queue's block, so they outlive the worker threads.
    std::vector<qel_refptr<CVertexGrow>> growers;
    std::vector<qel_refptr<GrowJob>> jobs;
    for (int g = 0; g < 4; ++g) {
        // All four growers share one material. They are constructed here on the main thread, so
        // the workers never have to take a reference to it.
        growers.push_back(new CVertexGrow(&scene, material));
        jobs.push_back(new GrowJob(growers.back().get(), g, kVertices));
    }
    {
        // The block ends the queue's life before the results are checked below.
        CThreadNormalJobQueue queue(4);
        for (auto& job : jobs)
            queue.addJob(job.get());
        int pending = 4;
        int draws = 0;
        while (pending > 0) {
            // The canvas records each draw, so the number is capped to keep that record small;
            // after that the loop gives up its time slice and goes on polling.
            if (draws < 2000) {
                drawn.collection->draw(0, 0.0);
                ++draws;
            } else {
                std::this_thread::yield();
            }
            // Finished jobs are picked up in whatever order they end, while others may still be
            // growing. The flag built is looked at first, so a job that was already collected is
            // passed over.
            for (auto& job : jobs)
                if (!job->built && job->isFinished()) {
                    job->finishJob();
                    --pending;
                }
        }
    }
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        ASSERT_TRUE(jobs[size_t(g)]->built);
        auto* blaster = dynamic_cast<VertexBlaster*>(jobs[size_t(g)]->part.collection.get());
        ASSERT_NE(blaster, nullptr);
        EXPECT_EQ(blaster->getVertexCount(), kVertices);
        // 25000 quads of six indices each, 150000 in all.
        EXPECT_EQ(blaster->getIndexCount(), kVertices / 4 * 6);
        EXPECT_EQ(blaster->getIndexType(), kIndexType32);
        EXPECT_GE(growers[size_t(g)]->buffer().getVertexCapacity(), kVertices + 1);
        const uint8_t* bytes = blaster->getCpuVertexData();
        ASSERT_NE(bytes, nullptr);
        int wrong = 0;
        for (int i = 0; i < kVertices; ++i) {
            // The same stride and stream offsets as mixedLayout, this time read from the copy the
            // built part keeps.
            const size_t v = size_t(i) * 44;
            wrong += readAt<uint32_t>(bytes, v) == grownColour(g, i) ? 0 : 1;
            wrong += readAt<CVector2>(bytes, v + 4) == grownUV(g, i) ? 0 : 1;
            wrong += readAt<CVector3>(bytes, v + 16) == grownPosition(g, i) ? 0 : 1;
            wrong += readAt<CVector3>(bytes, v + 28) == grownNormal(g, i) ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0);
        const uint8_t* indices = blaster->getCpuIndexData();
        // The last of 150000 four-byte indices, at byte 599996. A quad closes with its first
        // corner, so the value is 99996 and not 99999.
        EXPECT_EQ(readAt<uint32_t>(indices, 4 * (kVertices / 4 * 6 - 1)), uint32_t(kVertices - 4));
    }
}
