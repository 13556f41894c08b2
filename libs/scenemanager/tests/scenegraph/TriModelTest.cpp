// Triangle models: reading (compact widths, smoothed corner normals with and
// without the smoothing data, refusal of numbers outside their bounds), the
// pick rule and ray test, edge lookup, the corner triangle normal, painting
// through the builder, and the strip adjacency helpers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/MemoryStream.h"
#include "scene/BuilderCapture.h"
#include "scenegraph/TriModel.h"
#include "scenegraph/Vertices.h"
#include "support/RecordBytes.h"

namespace {

using Bytes = scenetest::RecordBytes;

// A triangle-model record as the world writer lays it out. Corner i sits on
// vertex i with the texture coordinate (i, 2i, 0).
struct Record {
    // Changing the version changes the code widths in bytes() but not cornerWidth or
    // triangleWidth. A test that picks version 8 has to set those two itself, or the record no
    // longer matches what the reader expects.
    int version = 18;
    uint32_t flags = 0;
    int corners = 4;
    // Width of corner numbers and of triangle numbers (4 unless version 8).
    int cornerWidth = 4;
    int triangleWidth = 4;
    // planes runs parallel to this list: bytes() reads planes[t] for triangle t, so both need the
    // same length.
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<CVector4> planes;
    std::vector<std::array<uint32_t, 4>> edges;
    // Both smoothing lists are written only when flags holds kFlagSmoothing, just as key and
    // selector need kFlagPick. Filling them without the flag leaves the record unchanged.
    std::vector<int32_t> smoothingA;
    std::vector<uint32_t> smoothingB;
    int32_t key = 0, selector = 0;

    // Lays the fields down in one fixed order with no padding. A plain version 18 square takes 32
    // bytes of codes, 8 of flags and corner count, 16 of corner numbers, 48 of texture
    // coordinates, 16 of material code, 4 + 2 * 28 of triangles and 4 + 16 of edges.
    Bytes bytes() const
    {
        // Codes take 16 bytes from version 11 and 8 before it, and a second leading code exists
        // from version 10. Version 9 therefore starts with 8 bytes of codes, version 10 with 16
        // and version 11 with 32.
        const size_t codeBytes = version >= 11 ? 16 : 8;
        Bytes b;
        b.fill(codeBytes, 0);
        if (version >= 10)
            b.fill(codeBytes, 0);
        b.put<uint32_t>(flags).put<int32_t>(corners);
        for (int i = 0; i < corners; ++i)
            b.number(uint32_t(i), cornerWidth);
        for (int i = 0; i < corners; ++i)
            b.put<float>(float(i)).put<float>(float(2 * i)).put<float>(0);
        b.fill(codeBytes, 0); // material: the default code
        b.put<int32_t>(int32_t(triangles.size()));
        // The plane follows its own three corner numbers directly, so one triangle takes 12 + 16 =
        // 28 bytes at the full width.
        for (size_t t = 0; t < triangles.size(); ++t) {
            for (uint32_t c : triangles[t])
                b.number(c, cornerWidth);
            const CVector4& p = planes[t];
            b.put(p.x).put(p.y).put(p.z).put(p.w);
        }
        b.put<int32_t>(int32_t(edges.size()));
        // An edge is two corner numbers and then two triangle numbers, and the two kinds can
        // differ in width. With version 8, 300 corners and two triangles it takes 2 + 2 + 1 + 1 =
        // 6 bytes.
        for (const auto& e : edges)
            b.number(e[0], cornerWidth).number(e[1], cornerWidth).number(e[2], triangleWidth).number(e[3], triangleWidth);
        if (flags & CTriModel::kFlagSmoothing) {
            // Both counts come before either list. The first list is always four bytes an entry,
            // while the second holds corner numbers and follows cornerWidth.
            b.put<int32_t>(int32_t(smoothingA.size())).put<int32_t>(int32_t(smoothingB.size()));
            for (int32_t a : smoothingA)
                b.put(a);
            for (uint32_t c : smoothingB)
                b.number(c, cornerWidth);
        }
        if (flags & CTriModel::kFlagPick)
            b.put(key).put(selector);
        return b;
    }
};

// Places vertices in two columns, row by row, by integer division: vertex 3 lies at (1, 1) and
// vertex 5 at (1, 2). Vertices from 4 on lie outside the unit square that square() uses.
qel_refptr<CVertices> gridList(int n)
{
    qel_refptr<CVertices> list = new CVertices;
    for (int i = 0; i < n; ++i)
        list->addVertex(CVector3(float(i % 2), float(i / 2), 0));
    return list;
}

// Two triangles over the unit square (corners 0..3 at (0,0) (1,0) (0,1)
// (1,1)) sharing corners 1 and 2; corner 4, when present, is unused.
Record square(int corners = 4)
{
    Record r;
    r.corners = corners;
    r.triangles = {{0, 1, 2}, {2, 1, 3}};
    // The second normal is (0, 1, 0) although both triangles lie flat in z = 0. A result that
    // shows it must come from the stored plane and not from the positions, and a blend of two
    // equal normals could not be told from either one.
    r.planes = {CVector4(0, 0, 1, 0), CVector4(0, 1, 0, 0)};
    r.edges = {{1, 2, 0, 1}};
    return r;
}

// Reads the record with the version it was built for. On success the stream must also stand at its
// end, so a field read at the wrong width fails here even when the values look right. After a
// refusal the position is not checked.
int readInto(CTriModel& model, const Record& r)
{
    Bytes bytes = r.bytes();
    qel_refptr<CMemoryStream> in = bytes.stream();
    const int result = model.read(in.get(), 0, r.version);
    if (result == kSceneReadOk) {
        EXPECT_EQ(in->tellRead(), in->getSize()) << "the whole record is read";
    }
    return result;
}

CVector3 normalOf(const S3DPoint& p) { return CVector3(p.nx, p.ny, p.nz); }

} // namespace

TEST(TriModel, CornerNormalsAreSmoothedWithOrWithoutTheSmoothingData)
{
    for (bool smoothing : {false, true}) {
        SCOPED_TRACE(smoothing ? "flag 1" : "no flag 1");
        qel_refptr<CVertices> list = gridList(5);
        CTriModel model(nullptr, nullptr, list.get());
        // Five corners leave number 4 valid but unused, which serves both the zero normal check
        // and the smoothing list below.
        Record r = square(5);
        if (smoothing) {
            r.flags = CTriModel::kFlagSmoothing;
            // The first list is plain signed data, so -1 has to survive the read. The second holds
            // corner numbers and must stay below 5.
            r.smoothingA = {7, -1};
            r.smoothingB = {4, 0, 3};
        }
        ASSERT_EQ(readInto(model, r), kSceneReadOk);
        ASSERT_EQ(model.getTriangleCount(), 2);
        EXPECT_EQ(model.getFaceNormal(1), CVector3(0, 1, 0));
        const std::vector<S3DPoint>& corners = model.cornerRecords();
        ASSERT_EQ(corners.size(), 5u);
        // (0, 0, 1) + (0, 1, 0) = (0, 1, 1), whose length is the square root of 2, so y and z both
        // come to about 0.7071.
        const float h = std::sqrt(0.5f);
        // Shared corners: the normalised sum of both face normals.
        for (int c : {1, 2}) {
            EXPECT_FLOAT_EQ(corners[size_t(c)].ny, h);
            EXPECT_FLOAT_EQ(corners[size_t(c)].nz, h);
        }
        // Corners 0 and 3 belong to one triangle each and keep that triangle's normal unchanged.
        EXPECT_EQ(normalOf(corners[0]), CVector3(0, 0, 1));
        EXPECT_EQ(normalOf(corners[3]), CVector3(0, 1, 0));
        // An unused corner keeps a zero normal, not NaN.
        EXPECT_EQ(normalOf(corners[4]), CVector3(0, 0, 0));
        // Position comes from vertex 3 at (1, 1), and v from the record's 2 * 3 = 6.
        EXPECT_EQ(corners[3].x, 1.0f);
        EXPECT_EQ(corners[3].y, 1.0f);
        EXPECT_EQ(corners[3].v, 6.0f);
        // In the pass without the flag both lists of r are empty, so this also checks that the
        // model reports no smoothing data then.
        EXPECT_EQ(model.firstSmoothing(), r.smoothingA);
        EXPECT_EQ(model.secondSmoothing(), r.smoothingB);
    }
}

TEST(TriModel, CornerNumbersTakeTheCompactWidthOfTheirBound)
{
    // The width follows the corner count itself and not the highest number in use. With 256
    // corners the highest number is 255 and would fit one byte, yet two are taken. From version 9
    // on the width is four bytes whatever the count.
    const struct {
        int version, corners, cornerWidth;
    } cases[] = {{8, 200, 1}, {8, 255, 1}, {8, 256, 2}, {8, 300, 2}, {9, 200, 4}, {18, 200, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", " << c.corners << " corners");
        qel_refptr<CVertices> list = gridList(c.corners);
        Record r = square(c.corners);
        r.version = c.version;
        r.cornerWidth = c.cornerWidth;
        r.triangleWidth = c.version == 8 ? 1 : 4; // two triangles
        // Puts the highest corner number into the record. With 300 corners that is 299, which
        // needs its second byte, so a reader that takes one byte gets a wrong number and loses its
        // place for the rest.
        r.triangles[1] = {uint32_t(c.corners - 1), 1, 2};
        CTriModel model(nullptr, nullptr, list.get());
        ASSERT_EQ(readInto(model, r), kSceneReadOk);
        EXPECT_EQ(model.getTriangle(1).corners[0], uint32_t(c.corners - 1));
    }
}

TEST(TriModel, NumbersOutsideTheirBoundsRefuseTheModel)
{
    // The square has corners 0 to 3, so 4 is the first number out of range.
    auto withTriangle = [](uint32_t corner) {
        Record r = square();
        r.triangles[1][2] = corner;
        return r;
    };
    auto withEdge = [](std::array<uint32_t, 4> e) {
        Record r = square();
        r.edges = {e};
        return r;
    };
    // The smoothing list names corner 4 of a four-corner model, so the fault lies behind triangles
    // and edges that are valid.
    Record smoothing = square();
    smoothing.flags = CTriModel::kFlagSmoothing;
    smoothing.smoothingB = {4};
    // Without flags the record ends in the edge count and one edge, 4 + 16 = 20 bytes. Cutting 30
    // bytes therefore removes these and 10 bytes of the last triangle, leaving 46 where two
    // triangles need 56. Cutting 2 leaves 14 bytes for an edge of 16.
    const Bytes whole = square().bytes();
    const struct {
        const char* what;
        Bytes bytes;
        int result;
    } cases[] = {
        {"triangle corner = corner count", withTriangle(4).bytes(), kSceneReadBadValue},
        {"triangle corner far out", withTriangle(0x7fffffff).bytes(), kSceneReadBadValue},
        {"edge corner", withEdge({0, 4, 0, 1}).bytes(), kSceneReadBadValue},
        {"edge triangle = triangle count", withEdge({0, 1, 0, 2}).bytes(), kSceneReadBadValue},
        {"smoothing corner", smoothing.bytes(), kSceneReadBadValue},
        {"cut: triangles beyond the bytes left", Bytes{std::vector<uint8_t>(whole.data.begin(), whole.data.end() - 30)},
         kSceneReadBadValue},
        {"cut: an edge beyond the bytes left", Bytes{std::vector<uint8_t>(whole.data.begin(), whole.data.end() - 2)},
         kSceneReadBadValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qel_refptr<CVertices> list = gridList(4);
        CTriModel model(nullptr, nullptr, list.get());
        Bytes bytes = c.bytes;
        qel_refptr<CMemoryStream> in = bytes.stream();
        EXPECT_EQ(model.read(in.get(), 0, 18), c.result);
        // A refused model holds no triangles, also when the triangle list itself was sound and the
        // fault came later, as in the edge and smoothing cases.
        EXPECT_EQ(model.getTriangleCount(), 0);
    }

    // A triangle count far beyond the bytes left is refused before reading.
    Record big = square();
    Bytes b = big.bytes();
    // Offset of the triangle count: two leading codes, flags, corner count, four corner numbers,
    // four texture coordinates of 12 bytes and the material code, 120 bytes in all. It has to
    // follow any change to the layout in bytes().
    const size_t countAt = 16 + 16 + 4 + 4 + 4 * 4 + 4 * 12 + 16;
    // At 28 bytes each, this many triangles would need 7,516,192,768 bytes. That product does not
    // fit 32 bits, so a bound worked out in 32 bits would compare a wrapped number.
    const int32_t many = 0x10000000;
    std::memcpy(b.data.data() + countAt, &many, 4);
    qel_refptr<CVertices> list = gridList(4);
    CTriModel model(nullptr, nullptr, list.get());
    qel_refptr<CMemoryStream> in = b.stream();
    EXPECT_EQ(model.read(in.get(), 0, 18), kSceneReadBadValue);
}

TEST(TriModel, PickRuleAndRayTest)
{
    // A model can be hit when its selector is 0 or equals its key. Key 3 with selector 5 misses,
    // and so does key 0 with selector 5, so a key of 0 does not match everything.
    const struct {
        int32_t key, selector;
        bool hit;
    } cases[] = {{0, 0, true}, {3, 0, true}, {3, 3, true}, {3, 5, false}, {0, 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " selector " << c.selector);
        qel_refptr<CVertices> list = gridList(4);
        CTriModel model(nullptr, nullptr, list.get());
        Record r = square();
        // square() gives this triangle a normal at right angles to the ray. Turning it to face the
        // ray lets the cases differ by key and selector alone, and gives the hit normal expected
        // below.
        r.planes[1] = CVector4(0, 0, 1, 0);
        r.flags = CTriModel::kFlagPick;
        r.key = c.key;
        r.selector = c.selector;
        ASSERT_EQ(readInto(model, r), kSceneReadOk);
        // The key is stored whether or not the pick rule lets the ray through.
        EXPECT_EQ(model.getPickKey(), c.key);
        SRayRecord ray;
        // The shared edge runs along x + y = 1, and 0.8 + 0.8 = 1.6 lies beyond it, so the hit
        // belongs to triangle 1. From z = 5 down to z = 0 the distance is 5.
        ray.origin = CVector3(0.8f, 0.8f, 5); // inside the second triangle
        ray.direction = CVector3(0, 0, -1);
        model.intersectRay(&ray, nullptr);
        EXPECT_EQ(ray.hitObject == &model, c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(ray.bestDistance, 5.0f);
            EXPECT_EQ(ray.subElement, 1);
            EXPECT_EQ(ray.hitNormal, CVector3(0, 0, 1));
        }
    }
    // Beside both triangles: no hit.
    qel_refptr<CVertices> list = gridList(4);
    CTriModel model(nullptr, nullptr, list.get());
    ASSERT_EQ(readInto(model, square()), kSceneReadOk);
    SRayRecord ray;
    // x = 1.5 lies outside the unit square, while the direction is the same as in the hits above.
    ray.origin = CVector3(1.5f, 0.5f, 5);
    ray.direction = CVector3(0, 0, -1);
    model.intersectRay(&ray, nullptr);
    EXPECT_EQ(ray.hitObject, nullptr);
}

TEST(TriModel, FindTriangleByEdgeMatchesOnlyTheListedDirection)
{
    // Corners: A (0,0) B (1,0) C (0,1) D (1,1) E (0,2) F (1,2).
    qel_refptr<CVertices> list = gridList(6);
    CTriModel model(nullptr, nullptr, list.get());
    // The corners have to be there before setTriangles, which checks its corner numbers against
    // them.
    model.setCornerCount(6);
    for (int i = 0; i < 6; ++i)
        model.setCornerIndex(i, uint32_t(i));
    const CVector4 up(0, 0, 1, 0);
    // T0 = A B C; T1 = C B D lists B-C reversed; T2 = B D E lists B->D.
    ASSERT_TRUE(model.setTriangles({{{0, 1, 2}}, {{2, 1, 3}}, {{1, 3, 4}}}, {up, up, up}));
    const CVector3 A(0, 0, 0), B(1, 0, 0), C(0, 1, 0), D(1, 1, 0);
    // skip is a triangle to leave out, or -1 for none, and found is the triangle expected, or -1.
    // T1 also runs B->D, so the case {B, D, 1} has to leave it out to reach T2. The last case
    // misses because its first point is 0.2 away from B.
    const struct {
        CVector3 p, q;
        int skip, found;
    } cases[] = {
        {A, B, -1, 0},
        {B, C, -1, 0},
        {B, C, 0, -1}, // T1 has C->B only
        {C, B, 0, 1},
        {C, B, 1, -1},
        {B, D, 1, 2},
        {CVector3(1.05f, 0.05f, 0), CVector3(0.95f, 1.05f, 0), 0, 1}, // within 0.1
        {CVector3(1.2f, 0, 0), D, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.findTriangleByEdge(c.p, c.q, c.skip), c.found) << c.skip;
    // A corner number beyond the corners is refused.
    EXPECT_FALSE(model.setTriangles({{{0, 1, 6}}}, {up}));
    // The refused call leaves the earlier three triangles in place.
    EXPECT_EQ(model.getTriangleCount(), 3);
}

TEST(TriModel, CornerTriangleNormalIsNormalisedUnlessTiny)
{
    qel_refptr<CVertices> list = new CVertices;
    // The first three positions span a large triangle and the last two a tiny one with the same
    // origin. The cross product is (0, 0, 6) for the large one and (0, 0, 0.000001) for the tiny
    // one.
    list->setPositions({CVector3(0, 0, 0), CVector3(2, 0, 0), CVector3(0, 3, 0), CVector3(0.001f, 0, 0),
                        CVector3(0, 0.001f, 0)});
    C3DPersistent object(nullptr, nullptr, list.get());
    object.setCorners({0, 1, 2, 3, 4});
    EXPECT_EQ(cornerTriangleNormal(object, 0, 1, 2), CVector3(0, 0, 1));
    // Swapping two corners turns the winding round and with it the sign of the normal.
    EXPECT_EQ(cornerTriangleNormal(object, 0, 2, 1), CVector3(0, 0, -1));
    const CVector3 tiny = cornerTriangleNormal(object, 0, 3, 4);
    // Below the length limit the raw cross product comes back, not a unit vector and not zero.
    EXPECT_FLOAT_EQ(tiny.z, 0.000001f);
    // Corner 9 of five is out of range and gives the zero vector.
    EXPECT_EQ(cornerTriangleNormal(object, 0, 1, 9), CVector3());
}

TEST(TriModel, PaintsEveryTriangleWithSmoothedNormalsAndTheFirstBone)
{
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    qel_refptr<CVertices> list = gridList(4);
    // The pair count comes first, so that pairs() has one entry for each vertex in the loop below.
    // Vertex v gets weight 1 and bone 20 + v, different for every vertex, which shows whose bone
    // reaches the builder.
    list->setPairsPerVertex(1);
    for (int v = 0; v < 4; ++v)
        list->pairs()[size_t(v)] = SInflInfo{1.0f, 20 + v};
    CTriModel model(nullptr, nullptr, list.get());
    ASSERT_EQ(readInto(model, square()), kSceneReadOk); // read without flag 1

    // This capture is closed before the next one opens, so the unpainted run cannot add vertices
    // to the second.
    testsupport::BuilderCapture none;
    none.open();
    model.paintWith(none.port);
    EXPECT_TRUE(none.close().empty()) << "no material, nothing painted";

    model.setMaterial(engine->createMaterial());
    testsupport::BuilderCapture capture;
    capture.open();
    model.paintWith(capture.port);
    const std::vector<testsupport::CapturedVertex> v = capture.close();
    EXPECT_EQ(capture.journal().calls("mode."),
              (std::vector<std::string>{"mode.bindMaterialIndexed(1,1)", "mode.bindMaterialIndexed(1,1)"}));
    // Two triangles give 3 + 3 vertices: the shared corners 1 and 2 are sent again for the second
    // triangle.
    ASSERT_EQ(v.size(), 6u);
    // Second triangle: corners 2, 1, 3.
    EXPECT_EQ(std::vector<float>(v[3].position, v[3].position + 3), (std::vector<float>{0, 1, 0}));
    EXPECT_FLOAT_EQ(v[3].normal[1], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(v[3].normal[2], std::sqrt(0.5f));
    EXPECT_EQ(std::vector<float>(v[5].normal, v[5].normal + 3), (std::vector<float>{0, 1, 0}));
    // The first two numbers are the record's (3, 6). The third was 0 in the record and is now 23,
    // the bone of vertex 3, so painting replaces the third texture coordinate.
    EXPECT_EQ(std::vector<float>(v[5].texCoord0, v[5].texCoord0 + 3), (std::vector<float>{3, 6, 23}));
    for (const auto& corner : v)
        for (float f : corner.normal)
            EXPECT_FALSE(std::isnan(f));
}

TEST(TriModel, CollisionGeometryIsTheCornersAndTriangles)
{
    qel_refptr<CVertices> list = gridList(4);
    CTriModel model(nullptr, nullptr, list.get());
    ASSERT_EQ(readInto(model, square()), kSceneReadOk);
    SCollisionGeometry g;
    model.getCollisionGeometry(g);
    EXPECT_EQ(g.kind, SCollisionGeometry::TriangleModel);
    EXPECT_EQ(g.positions.size(), 4u);
    // The corner numbers of both triangles follow one another in record order, three to a
    // triangle.
    EXPECT_EQ(g.triangles, (std::vector<int>{0, 1, 2, 2, 1, 3}));
    // One normal for each triangle, taken as stored. The smoothed corner normals do not appear
    // here.
    EXPECT_EQ(g.normals, (std::vector<CVector3>{CVector3(0, 0, 1), CVector3(0, 1, 0)}));
}

TEST(TriangleStrips, StartAndNeighbourTieRules)
{
    // n(t) = neighbours of t; dead triangles count 0 and are not followed.
    auto tri = [](int a, int b, int c, bool live = true) {
        STriAdjacency r;
        r.neighbours[0] = a, r.neighbours[1] = b, r.neighbours[2] = c;
        r.live = live;
        return r;
    };
    // start is a triangle number, but neighbourOf0 is a slot from 0 to 2 of triangle 0, and -1
    // means none. In "smaller later slot" the neighbour counts are 2, 2, 1, 1 and the sums over
    // the neighbours 3, 3, 2, 2. Triangle 2 is the first with the smallest sum, and slot 1 of
    // triangle 0 wins with count 1 against 2.
    const struct {
        const char* what;
        std::vector<STriAdjacency> records;
        int start;
        int neighbourOf0;
    } cases[] = {
        // A chain 0-1-2: every sum is 2; the first of equal sums wins.
        {"chain", {tri(1, -1, -1), tri(0, 2, -1), tri(1, -1, -1)}, 0, 0},
        // 0 touches 1 (two neighbours) and 2 (one): slot 1 is strictly smaller.
        {"smaller later slot", {tri(1, 2, -1), tri(0, 3, -1), tri(0, -1, -1), tri(1, -1, -1)}, 2, 1},
        // Equal neighbour counts: slot 0 stays.
        {"tie keeps slot 0", {tri(1, 2, -1), tri(0, -1, -1), tri(0, -1, -1)}, 0, 0},
        // Slot 0 missing: the first existing slot, even with more neighbours.
        {"missing slot 0", {tri(-1, 1, -1), tri(0, 2, 3), tri(1, -1, -1), tri(1, -1, -1)}, 0, 1},
        // A dead neighbour is not picked; sums skip it.
        {"dead neighbour", {tri(1, 2, -1), tri(0, -1, -1, false), tri(0, -1, -1)}, 0, 1},
        // Islands only: every sum is 0.
        {"islands", {tri(-1, -1, -1), tri(-1, -1, -1)}, -1, -1},
        // Everything dead.
        {"dead", {tri(1, -1, -1, false), tri(0, -1, -1, false)}, -1, -1},
        // Neighbour numbers outside the array are treated as missing.
        {"out of range", {tri(7, -5, 1), tri(0, -1, -1)}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = int(c.records.size());
        // A sum of 0 does not count as the smallest: the islands give -1 although they have
        // records.
        EXPECT_EQ(findStripStart(c.records.data(), n), c.start);
        EXPECT_EQ(pickStripNeighbour(c.records.data(), n, 0), c.neighbourOf0);
    }
    // With a count of 0 the null array is allowed and there is no start.
    EXPECT_EQ(findStripStart(nullptr, 0), -1);
}
