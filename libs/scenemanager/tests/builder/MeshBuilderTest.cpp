// The immediate-mode builder: triangulation of the primitive types, welding
// of equal packed vertices, one part per material run, packing rules, calls
// in the wrong state, and parts with more vertices than 16-bit indices reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "builder/MeshBuilder.h"
#include "canvas/RecordingCanvas.h"
#include "engine/VertexCollection.h"
#include "gl/VBOBuffer.h"
#include "scene/Mesh.h"
#include "scene/RecordingSceneManager.h"
#include "shader/forward/SceneShader.h"

using namespace scenemanager;

namespace {

struct Element {
    int usage, offset, count, type;
};

// The members build on one another: the scene takes the address of the canvas and the builder that
// of the scene, so their order here must stay as it is.
struct BuilderScene {
    BuilderScene() { canvas.keepBuffers = true; }

    // Makes a new layout, shader and material per call, so two calls with the same elements still
    // give materials that the builder treats as different. The optional second layout becomes the
    // shader's output layout, which the test of the collection kinds uses for filtering.
    qel_refptr<PixelMaterial> material(std::initializer_list<Element> elements, int stride, int32_t id = 0,
                                       int32_t flags = 0, CQelVertexDescription* second = nullptr)
    {
        qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(stride, int(elements.size()));
        int i = 0;
        for (const Element& e : elements)
            layout->setElement(i++, e.usage, e.offset, e.count, e.type);
        layout->finish();
        qel_refptr<Shader> shader = scene.createShader();
        shader->setVertexDescription(layout);
        shader->setOutputVertexDescription(second);
        // With flags of 0 the shader keeps the pass mask it was created with; 0 itself is never
        // written.
        if (flags != 0)
            shader->setPassMask(flags);
        return scene.createMaterial(shader, nullptr, id);
    }
    // Position only (12 bytes).
    qel_refptr<PixelMaterial> positions(int32_t id = 0) { return material({{0, 0, 3, 0}}, 12, id); }

    std::vector<MeshPart> close()
    {
        std::vector<MeshPart> parts;
        builder.closeMesh(parts);
        return parts;
    }

    testsupport::RecordingCanvas canvas;
    testsupport::RecordingSceneManager scene{&canvas};
    MeshBuilder builder{&scene};
    qel_refptr<TriMesh> mesh = new TriMesh(nullptr);
    // Initialised from mesh, so it must be declared after it. It is a borrowed pointer, valid as
    // long as the scene object.
    TriMesh* const kMesh = mesh.get();
};

// The indices of a collection, read from its index buffer.
std::vector<uint32_t> indicesOf(VertexCollection* collection)
{
    // A collection or buffer of another class makes a cast fail and gives an empty list, which a
    // comparison with expected indices then reports.
    auto* blaster = dynamic_cast<VertexBlaster*>(collection);
    auto* buffer = blaster ? dynamic_cast<CNormalIndexBuffer*>(blaster->getIndexBuffer()) : nullptr;
    std::vector<uint32_t> out;
    if (!buffer)
        return out;
    const int size = blaster->getIndexSize();
    for (int i = 0; i < blaster->getIndexCount(); ++i) {
        // Starts at 0 because a 16-bit index fills only two of the four bytes; on a little-endian
        // machine these are the low ones, so the value comes out right for both index sizes.
        uint32_t v = 0;
        std::memcpy(&v, buffer->getData() + i * size, size_t(size));
        out.push_back(v);
    }
    return out;
}

// Gives the packed bytes, or null for another class of collection or buffer. The bytes belong to
// the buffer, so the part must outlive the pointer.
const uint8_t* verticesOf(VertexCollection* collection)
{
    auto* blaster = dynamic_cast<VertexBlaster*>(collection);
    auto* buffer = blaster ? dynamic_cast<CNormalVertexBuffer*>(blaster->getVertexBuffer()) : nullptr;
    return buffer ? buffer->getData() : nullptr;
}

} // namespace

// Vertices that do not complete a shape are dropped: 7 triangle vertices give two triangles, 5 in
// a quad strip give one quad, and 3 for quads give nothing. A strip keeps the vertex order in each
// triangle (1, 2, 3 and not 2, 1, 3). A quad strip moves on by two vertices, so its second quad
// starts at vertex 2. Type 3 is not a known primitive and yields no triangles.
TEST(MeshBuilder, PrimitiveTypesGiveTheirTrianglesInOrder)
{
    struct Case {
        int type;
        int vertices;
        std::vector<uint32_t> indices;
    };
    const Case cases[] = {
        {kBuilderQuads, 8, {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}},
        {kBuilderQuads, 3, {}},
        {kBuilderTriangleFan, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {kBuilderPolygon, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {kBuilderTriangleStrip, 5, {0, 1, 2, 1, 2, 3, 2, 3, 4}},
        {kBuilderTriangles, 7, {0, 1, 2, 3, 4, 5}},
        {kBuilderQuadStrip, 6, {0, 1, 2, 2, 3, 0, 2, 3, 4, 4, 5, 2}},
        {kBuilderQuadStrip, 5, {0, 1, 2, 2, 3, 0}},
        {3, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.vertices << " vertices");
        // A new scene per row, so that no entries of an earlier row shift the indices.
        BuilderScene s;
        s.builder.setMaterial(s.positions());
        ASSERT_TRUE(s.builder.openMesh(s.kMesh));
        s.builder.beginPrimitive(c.type);
        // A different x for each vertex prevents welding, so an index equals the number of the
        // vertex as it was added.
        for (int i = 0; i < c.vertices; ++i)
            s.builder.addVertex(float(i), 0, 0, 1);
        s.builder.endPrimitive();
        std::vector<MeshPart> parts = s.close();
        if (c.indices.empty()) {
            EXPECT_TRUE(parts.empty()); // no trace
            continue;
        }
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(indicesOf(parts[0].collection), c.indices);
        EXPECT_EQ(parts[0].collection->getIndexType(), kIndexType16);
    }
}

// Six vertices shrink to three entries: 0 is the red origin, 1 the green origin and 2 the red
// point at x = 1. The first triangle becomes 0, 0, 1 although two of its corners coincide, and the
// fan becomes 0, 2, 1. Equality is decided on the packed bytes, so an attribute the layout leaves
// out cannot split an entry.
TEST(MeshBuilder, EqualPackedVerticesShareOneEntry)
{
    BuilderScene s;
    // Position and a colour (usage 6) as four bytes: the normal is not part
    // of the layout.
    s.builder.setMaterial(s.material({{0, 0, 3, 0}, {6, 12, 4, 1}}, 16));
    s.builder.openMesh(s.kMesh);
    s.builder.beginPrimitive(kBuilderTriangles);
    s.builder.setColor(1, 0, 0, 1);
    s.builder.addVertex(0, 0, 0, 1);
    s.builder.setNormal(0, 1, 0); // outside the layout: still the same entry
    s.builder.addVertex(0, 0, 0, 1);
    s.builder.setColor(0, 1, 0, 1); // inside the layout: a new entry
    s.builder.addVertex(0, 0, 0, 1);
    s.builder.endPrimitive();
    // A later primitive of the same material reuses the part's entries.
    s.builder.beginPrimitive(kBuilderTriangleFan);
    s.builder.setColor(1, 0, 0, 1);
    s.builder.addVertex(0, 0, 0, 1);
    s.builder.addVertex(1, 0, 0, 1);
    s.builder.setColor(0, 1, 0, 1);
    s.builder.addVertex(0, 0, 0, 1);
    s.builder.endPrimitive();
    // Has to be asked while the mesh is open, because the builder gives up its parts on closing.
    EXPECT_EQ(s.builder.getPartVertexCount(), 3);
    std::vector<MeshPart> parts = s.close();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].collection->getVertexCount(), 3);
    EXPECT_EQ(indicesOf(parts[0].collection), (std::vector<uint32_t>{0, 0, 1, 0, 2, 1}));
    const uint8_t* v = verticesOf(parts[0].collection);
    ASSERT_NE(v, nullptr);
    float x = 0;
    // Entry 2 starts at byte 2 * 16 = 32 and begins with its x.
    std::memcpy(&x, v + 2 * 16, 4);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(v[12], 255);
    // The colour sits at byte 12 of an entry, red first, so this is the green byte of entry 1,
    // while the line above reads the red byte of entry 0.
    EXPECT_EQ(v[16 + 13], 255);
}

// Parts follow the runs of a material, not the set of materials: a, a, b, a gives three parts, the
// first with 6 indices, and the later a does not join the first part. The shader then decides the
// kind of collection: an output layout with a shader interface gives a filtering one, and pass
// mask 4 one that keeps its vertex data for the CPU.
TEST(MeshBuilder, EachMaterialRunBecomesOnePartWithItsKindOfCollection)
{
    BuilderScene s;
    qel_refptr<PixelMaterial> a = s.positions(1);
    qel_refptr<PixelMaterial> b = s.positions(2);
    qel_refptr<CQelVertexDescription> filtered = new CQelVertexDescription(12, 1);
    filtered->setElement(0, 0, 0, 3, 0);
    qel_refptr<PixelMaterial> filtering = s.material({{0, 0, 3, 0}}, 12, 3, 0, filtered);
    // The one interface in slot 0 is what the filter count of 1 below refers to.
    qel_refptr<frShaderInterface> stage = new frShaderInterface;
    filtering->getShader()->setShaderInterface(0, stage);
    qel_refptr<PixelMaterial> transparent = s.material({{0, 0, 3, 0}}, 12, 4, 4);

    // The x value differs from call to call, so each triangle brings its own three vertices.
    auto triangle = [&s](PixelMaterial* m, float x) {
        s.builder.setMaterial(m);
        s.builder.beginPrimitive(kBuilderTriangles);
        s.builder.addVertex(x, 0, 0, 1);
        s.builder.addVertex(x, 1, 0, 1);
        s.builder.addVertex(x, 0, 1, 1);
        s.builder.endPrimitive();
    };
    s.builder.openMesh(s.kMesh);
    triangle(a, 0);
    triangle(a, 1); // same material: same part
    triangle(b, 2);
    triangle(a, 3);
    triangle(filtering, 4);
    triangle(transparent, 5);
    std::vector<MeshPart> parts = s.close();
    ASSERT_EQ(parts.size(), 5u);
    const PixelMaterial* order[] = {a, b, a, filtering, transparent};
    const int indexCounts[] = {6, 3, 3, 3, 3};
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].material.get(), order[i]) << i;
        EXPECT_EQ(parts[i].collection->getIndexCount(), indexCounts[i]) << i;
    }
    auto* filter = dynamic_cast<VertexFilterBlaster*>(parts[3].collection.get());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->getFilterCount(), 1);
    EXPECT_EQ(filter->getVertexDescription(), filtered.get());
    // The plain part must not carry a CPU copy; only the part with pass mask 4, the last one, is
    // expected to have it.
    EXPECT_EQ(dynamic_cast<VertexBlaster*>(parts[0].collection.get())->getCpuVertexData(), nullptr);
    EXPECT_NE(dynamic_cast<VertexBlaster*>(parts[4].collection.get())->getCpuVertexData(), nullptr);
    // The builder keeps nothing of a closed mesh.
    EXPECT_EQ(s.builder.getFinishedPartCount(), 0);
    EXPECT_FALSE(s.builder.isMeshOpen());
}

// One vertex with a different number in nearly every component is packed into a layout that has an
// element for each rule, so a wrong source or offset shows up as a wrong value.
TEST(MeshBuilder, PackingFollowsTheElementUsageAndType)
{
    BuilderVertex v;
    v.position = CVector4(1, 2, 3, 4);
    v.normal = CVector4(5, 6, 7, 1);
    v.texCoord0 = CVector4(0.25f, 0.75f, 0, 1);
    v.texCoord1 = CVector4(8, 9, 0, 1);
    v.extra = CVector4(10, 11, 12, 13);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Worked through the byte rule: 1.0 * 256 = 256 is clamped to 255, -0.5 goes to 0, NaN to 0,
    // and 0.5 * 256 = 128.
    v.colour = CVector4(1.0f, -0.5f, nan, 0.5f);

    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(64, 9);
    layout->setElement(0, 0, 0, 3, 0);   // position xyz
    layout->setElement(1, 6, 12, 4, 1);  // colour as bytes
    layout->setElement(2, 2, 16, 4, 1);  // usage 2: the constant (0,0,0,1)
    layout->setElement(3, 5, 20, 2, 0);  // first texture coordinates
    layout->setElement(4, 7, 28, 1, 0);  // second texture coordinates, s only
    layout->setElement(5, 8, 32, 4, 0);  // extra
    layout->setElement(6, 1, 48, 2, 3);  // another type: zero bytes
    layout->setElement(7, 9, 56, 1, 0);  // unknown usage: the constant's x
    // Three floats from byte 60 would end at 72, beyond the stride of 64. The whole element is
    // left out, even its first float, which would have fitted.
    layout->setElement(8, 1, 60, 3, 0);  // reaches past the stride: skipped
    // Filled with a value other than 0, so that the zeros expected at 48, 52 and 60 prove that
    // packing clears the stride before it writes the elements.
    std::vector<uint8_t> out(64, 0xAB);
    packBuilderVertex(v, *layout, out.data());

    auto f = [&out](int offset) {
        float x;
        std::memcpy(&x, out.data() + offset, 4);
        return x;
    };
    EXPECT_EQ(f(0), 1);
    EXPECT_EQ(f(8), 3);
    EXPECT_EQ(std::vector<int>(out.begin() + 12, out.begin() + 16), (std::vector<int>{255, 0, 0, 128}));
    EXPECT_EQ(std::vector<int>(out.begin() + 16, out.begin() + 20), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(f(20), 0.25f);
    EXPECT_EQ(f(24), 0.75f);
    EXPECT_EQ(f(28), 8);
    EXPECT_EQ(f(32), 10);
    EXPECT_EQ(f(44), 13);
    EXPECT_EQ(f(48), 0);
    EXPECT_EQ(f(52), 0);
    EXPECT_EQ(f(56), 0);
    EXPECT_EQ(f(60), 0);

    // Byte conversion: times 256, truncated, clamped.
    const struct {
        // Truncation shows in 0.999, which gives 255.7 and then 255, and in 0.001, which gives
        // 0.256 and then 0. Infinities clamp to the ends, and NaN of either sign must become 0,
        // since converting it to an integer is undefined in C++.
        float value;
        int byte;
    } bytes[] = {{0.5f, 128}, {0.25f, 64}, {0.999f, 255}, {0.001f, 0}, {2.0f, 255},
                 {-inf, 0},   {inf, 255},  {nan, 0},      {-nan, 0}};
    qel_refptr<CQelVertexDescription> one = new CQelVertexDescription(4, 1);
    // A single byte element: only the x of the colour is stored, at byte 0 of the four.
    one->setElement(0, 6, 0, 1, 1);
    for (const auto& b : bytes) {
        v.colour.x = b.value;
        uint8_t byte = 7;
        uint8_t pad[4] = {};
        packBuilderVertex(v, *one, pad);
        byte = pad[0];
        EXPECT_EQ(int(byte), b.byte) << b.value;
    }
}

// One builder goes through a series of misplaced calls with a single valid triangle among them.
// The stray vertices use other coordinates than that triangle (9, or y = 5, 6 and 7), so they
// could not weld into it unnoticed, and the final counts of 3 vertices and 3 indices prove that
// none got in.
TEST(MeshBuilder, CallsInTheWrongStateLeaveNoTrace)
{
    BuilderScene s;
    qel_refptr<PixelMaterial> m = s.positions();
    s.builder.setMaterial(m);
    std::vector<MeshPart> parts;
    // Closing without an open mesh returns null, which tells the caller that there was nothing to
    // close.
    EXPECT_EQ(s.builder.closeMesh(parts), nullptr);
    EXPECT_FALSE(s.builder.openMesh(nullptr));

    // No mesh: the primitive is not opened.
    s.builder.beginPrimitive(kBuilderTriangles);
    EXPECT_FALSE(s.builder.isPrimitiveOpen());

    ASSERT_TRUE(s.builder.openMesh(s.kMesh));
    EXPECT_FALSE(s.builder.openMesh(s.kMesh)); // one mesh at a time
    s.builder.addVertex(9, 9, 9, 1);          // outside a primitive
    s.builder.beginPrimitive(kBuilderTriangles);
    // The second call is ignored and not queued, so the single endPrimitive below closes the
    // primitive.
    s.builder.beginPrimitive(kBuilderQuads); // already open: stays triangles
    EXPECT_EQ(s.builder.getPrimitiveType(), kBuilderTriangles);
    for (int i = 0; i < 3; ++i)
        s.builder.addVertex(float(i), 0, 0, 1);
    s.builder.endPrimitive();
    EXPECT_FALSE(s.builder.isPrimitiveOpen());

    // Without a material, or with a shader without a layout, nothing stays.
    s.builder.setMaterial(nullptr);
    s.builder.beginPrimitive(kBuilderTriangles);
    for (int i = 0; i < 3; ++i)
        s.builder.addVertex(float(i), 5, 0, 1);
    s.builder.endPrimitive();
    qel_refptr<Shader> bare = s.scene.createShader();
    // The null layout is set on purpose: without one there is no way to pack a vertex, although a
    // material is present.
    bare->setVertexDescription(nullptr);
    s.builder.setMaterial(s.scene.createMaterial(bare, nullptr, 0));
    s.builder.beginPrimitive(kBuilderTriangles);
    for (int i = 0; i < 3; ++i)
        s.builder.addVertex(float(i), 6, 0, 1);
    s.builder.endPrimitive();

    // A primitive still open when the mesh closes is dropped.
    s.builder.setMaterial(m);
    s.builder.beginPrimitive(kBuilderTriangles);
    for (int i = 0; i < 3; ++i)
        s.builder.addVertex(float(i), 7, 0, 1);
    // Closing succeeds in spite of the open primitive. Its three vertices are lost because only
    // endPrimitive turns them into triangles.
    EXPECT_EQ(s.builder.closeMesh(parts), s.kMesh);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].collection->getVertexCount(), 3);
    EXPECT_EQ(parts[0].collection->getIndexCount(), 3);
    EXPECT_FALSE(s.builder.isPrimitiveOpen());

    // The next mesh starts afresh.
    ASSERT_TRUE(s.builder.openMesh(s.kMesh));
    // The primitive dropped by the close must not block this one, as an open primitive would.
    s.builder.beginPrimitive(kBuilderTriangles);
    EXPECT_TRUE(s.builder.isPrimitiveOpen());
}

// 70002 vertices make 23334 triangles in one run, more than 16-bit indices can address. The part
// must stay whole and switch to 32-bit indices. The check goes through a recorded draw, so it
// covers the indices as they are used and not only as they are stored.
TEST(MeshBuilder, SeventyThousandDistinctVerticesInOneMaterialRunDrawTheRightTriangles)
{
    BuilderScene s;
    s.builder.setMaterial(s.positions());
    s.builder.openMesh(s.kMesh);
    constexpr int kVertices = 70002;
    // i % 331 and i / 331 together are different for every i, so no two vertices weld and the
    // count stays at 70002.
    auto corner = [](int i) { return CVector3(float(i % 331), float(i / 331), float(i % 7)); };
    s.builder.beginPrimitive(kBuilderTriangles);
    for (int i = 0; i < kVertices; ++i) {
        const CVector3 p = corner(i);
        s.builder.addVertex(p.x, p.y, p.z, 1);
    }
    s.builder.endPrimitive();
    std::vector<MeshPart> parts = s.close();
    ASSERT_EQ(parts.size(), 1u);
    // Borrowed from parts, which must stay alive until the draw has been examined.
    VertexCollection* collection = parts[0].collection;
    EXPECT_EQ(collection->getVertexCount(), kVertices);
    EXPECT_EQ(collection->getIndexType(), kIndexType32);

    collection->draw(0, 0.0);
    ASSERT_EQ(s.canvas.bufferDraws().size(), 1u);
    const auto& draw = s.canvas.bufferDraws()[0];
    EXPECT_EQ(draw.primitive, 0);
    EXPECT_EQ(draw.count, kVertices);
    const std::vector<CVector3> drawn = testsupport::RecordingCanvas::drawnPositions(draw);
    ASSERT_EQ(drawn.size(), size_t(kVertices));
    int wrong = 0;
    // An index cut to 16 bits would show here: vertex 65536 at (329, 197, 2) would come back as
    // vertex 0 at (0, 0, 0).
    for (int i = 0; i < kVertices; ++i)
        wrong += drawn[size_t(i)] == corner(i) ? 0 : 1;
    EXPECT_EQ(wrong, 0);
}
