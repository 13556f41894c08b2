/*
 * Exercises the mesh building functions on small meshes whose vertices and faces can be counted by
 * hand. The fixture creates an empty mesh for each test, and helpers add vertices and faces to it.
 * The builders put their faces into the mesh and also append them to an optional list, which the
 * tests clear between calls. Results are mostly compared as vertex ids, which count up from 0 in a
 * new mesh, so both corner order and sharing of vertices can be seen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/RefPtr.h"
#include "math/MeshBuilder.h"

namespace {

// Attribute kinds as plain numbers, handed to getVector and setVector of the vertex data.
constexpr int kPosition = 0;
constexpr int kNormal = 1;
constexpr int kUV = 16;

using Ids = std::vector<int>;

// The ids keep the corner order, so a comparison also covers the winding and the starting corner:
// {a, b, c} and {b, c, a} count as different.
Ids cornerIds(const CPolyFace& f)
{
    Ids ids;
    for (int i = 0; i < f.getVertexCount(); ++i)
        ids.push_back(f.getVertex(i).getId());
    return ids;
}

std::vector<Ids> cornerIds(const CPolyFaceList& faces)
{
    std::vector<Ids> all;
    for (const CPolyFace& f : faces)
        all.push_back(cornerIds(f));
    return all;
}

CVector3 positionOf(const CPolyVertex& v) { return v.getData().getVector(kPosition); }

// Every edge of a closed, consistently wound surface has both sides.
int edgesWithOneSide(CPolyMesh* m)
{
    int open = 0;
    for (int e = 0; e < m->getCount(ptEdge); ++e) {
        const CPolyEdge edge(m, e);
        // Adds 1 when exactly one side is present; an edge with neither side is not counted.
        open += edge.hasFirstSide() != edge.hasSecondSide();
    }
    return open;
}

// Squaring y makes the result of a direction depend on the place where it is applied, and the + 1
// in x must cancel wherever a difference is formed.
class Scale : public PointTransform {
public:
    CVector3 transform(const CVector3& p) const override { return CVector3(2 * p.x + 1, p.y * p.y, -p.z); }
};

class Counted : public ReferenceQelOB {};

class MeshBuilderTest : public ::testing::Test {
protected:
    // The reference-counted pointer owns the mesh and m is a shortcut to it, so m has to be
    // declared second.
    qel_refptr<CPolyMesh> mesh{new CPolyMesh(CPolyMeshDescription::getUVDescription())};
    CPolyMesh* m = mesh.get();

    std::vector<CPolyVertex> vertices(int n)
    {
        std::vector<CPolyVertex> vs;
        for (int i = 0; i < n; ++i) {
            // Constructing with the mesh alone adds a new vertex to it; constructing with the mesh
            // and an id refers to an existing one.
            vs.emplace_back(m);
            vs.back().getData().setVector(kPosition, CVector3(float(i), 0, 0));
        }
        return vs;
    }
    CPolyFace face(std::initializer_list<CPolyVertex> vs)
    {
        CPolyFace f(m);
        for (const CPolyVertex& v : vs)
            f.addVertex(v);
        return f;
    }
};

} // namespace

TEST_F(MeshBuilderTest, ReworkingFaces)
{
    const auto v = vertices(4);
    const int a = v[0].getId(), b = v[1].getId(), c = v[2].getId(), d = v[3].getId();
    HandleListSequence<CPolyFace> quad({face({v[0], v[1], v[2], v[3]})});
    HandleListSequence<CPolyFace> tri({face({v[0], v[1], v[2]})});
    HandleListSequence<CPolyFace> two({face({v[0], v[1]})});

    CPolyFaceList out;
    triangulateFaces(m, quad, &out);
    // Triangles fan out from the first corner, so a quad a, b, c, d gives (a, b, c) and (a, c, d).
    EXPECT_EQ(cornerIds(out), (std::vector<Ids>{{a, b, c}, {a, c, d}}));
    out.clear();
    triangulateFaces(m, tri, &out);
    // A face with two corners gives no triangle, so only the copy of the triangle ends up in the
    // list.
    triangulateFaces(m, two, &out);
    EXPECT_EQ(cornerIds(out), (std::vector<Ids>{{a, b, c}}));
    out.clear();
    reverseFaces(m, tri, &out);
    duplicateFaces(m, quad, &out);
    reverseFaces(m, two, nullptr); // the list may be absent
    EXPECT_EQ(cornerIds(out), (std::vector<Ids>{{c, b, a}, {a, b, c, d}}));
    // In order: the 3 source faces, 2 triangles from the quad, 1 from the triangle, 2 from
    // reversing and duplicating, and 1 from reversing the face with two corners, which is in the
    // mesh although no list received it.
    EXPECT_EQ(m->getFaceCount(), 3 + 2 + 1 + 2 + 1);

    const int before = m->getFaceCount();
    HandleListSequence<CPolyFace> doomed(out);
    removeFaces(doomed);
    EXPECT_EQ(m->getFaceCount(), before - 2);
    // The sequence was already walked by the builders, so it is rewound before its first face is
    // read again.
    quad.reset();
    EXPECT_EQ(cornerIds(CPolyFace(quad.next())), (Ids{a, b, c, d})); // sources stay
}

TEST_F(MeshBuilderTest, FansAndPolygons)
{
    const auto v = vertices(4);
    const int a = v[0].getId(), b = v[1].getId(), c = v[2].getId(), d = v[3].getId();
    HandleListSequence<CPolyVertex> all(v);
    HandleListSequence<CPolyVertex> pair({v[0], v[1]});
    struct Case {
        bool fan, reverse;
        std::vector<Ids> want;
    } cases[] = {
        {true, false, {{a, b, c}, {a, c, d}}},
        {true, true, {{c, b, a}, {d, c, a}}},
        {false, false, {{a, b, c, d}}},
        {false, true, {{d, c, b, a}}},
    };
    // The sequence is reused for every case without a reset here, so the builder has to start from
    // the first vertex each time. Reversing keeps the same triangles and turns the corners of each
    // one round: (a, c, d) becomes (d, c, a).
    for (const Case& k : cases) {
        CPolyFaceList out;
        facesFromVertices(m, all, k.fan, k.reverse, &out);
        EXPECT_EQ(cornerIds(out), k.want) << k.fan << k.reverse;
        out.clear();
        // Two vertices make no face in any of the four combinations.
        facesFromVertices(m, pair, k.fan, k.reverse, &out);
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(MeshBuilderTest, BridgesShareTheirColumns)
{
    const auto v = vertices(6);
    PolylineEdgeSequence a({v[0], v[1]}), b({v[2], v[3]});
    CPolyFaceList out;
    bridgeEdges(m, 1, a, b, &out);
    // With a single segment no vertex is added: the face runs along the first edge and back along
    // the second.
    EXPECT_EQ(cornerIds(out), (std::vector<Ids>{{0, 1, 3, 2}}));

    out.clear();
    const int before = m->getVertexCount();
    bridgeEdges(m, 2, a, b, &out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(m->getVertexCount(), before + 2);
    const Ids f0 = cornerIds(out[0]), f1 = cornerIds(out[1]);
    // The ids of the two new vertices are read from the first face, then used to check that the
    // second face continues from the same pair.
    const int m0 = f0[1], m1 = f0[2];
    EXPECT_EQ(f0, (Ids{0, m0, m1, 1}));
    EXPECT_EQ(f1, (Ids{m0, 2, 3, m1}));

    // Two strips along a polyline share the column of their common vertex.
    PolylineEdgeSequence upper({v[0], v[1], v[4]}), lower({v[2], v[3], v[5]});
    out.clear();
    const int start = m->getVertexCount();
    // Two edges times 3 segments give 6 faces. Three columns with 2 inner vertices each add 6
    // vertices; separate strips would need 4 columns and add 8.
    bridgeEdges(m, 3, upper, lower, &out);
    EXPECT_EQ(out.size(), 6u);
    EXPECT_EQ(m->getVertexCount(), start + 3 * 2);
    // Faces 0 to 2 belong to the first strip and 3 to 5 to the second. Both expressions name the
    // first inner vertex below v[1], seen from either side.
    EXPECT_EQ(out[1].getVertex(3), out[3].getVertex(1)); // column of v[1]

    out.clear();
    bridgeEdges(m, 0, a, b, &out);
    EXPECT_TRUE(out.empty());
}

TEST_F(MeshBuilderTest, SurfaceGridAndSharedBorders)
{
    SPlaneInfo plane;
    plane.nu = 2;
    plane.nv = 1;
    CPolyFaceList out;
    makeSurfaceGrid(m, plane, &out);
    // A grid of nu by nv cells has (2 + 1) * (1 + 1) = 6 vertices and two triangles per cell,
    // hence 4 faces.
    EXPECT_EQ(m->getVertexCount(), 6);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(positionOf(CPolyVertex(m, 1)), CVector3(0.5f, 0, 0));
    EXPECT_EQ(CPolyVertex(m, 1).getData().getVector(kNormal), CVector3(0, 0, 1));
    // The first triangle (A[0], A[1], B[0]), or flipped (B[0], A[1], A[0]).
    EXPECT_EQ(cornerIds(out[0]), (Ids{0, 1, 3}));
    EXPECT_EQ(edgesWithOneSide(m), 6); // the outline of a 2 x 1 grid

    qel_refptr<CPolyMesh> second(new CPolyMesh(CPolyMeshDescription::getUVDescription()));
    // A border list needs nu + 1 entries. They start out invalid, and the grid fills them with the
    // vertices of its top row.
    Array<CPolyVertex> border(3);
    plane.flip = true;
    plane.top = &border;
    out.clear();
    makeSurfaceGrid(second.get(), plane, &out);
    EXPECT_EQ(cornerIds(out[0]), (Ids{3, 1, 0}));
    EXPECT_EQ(second->getVertexCount(), 6);
    for (int u = 0; u < 3; ++u)
        ASSERT_TRUE(border[u].isValid()) << u;
    // A neighbour reading the border as its bottom reuses those vertices.
    SPlaneInfo next;
    next.nu = 2;
    next.nv = 1;
    next.bottom = &border;
    makeSurfaceGrid(second.get(), next, &out);
    // Three of the six vertices come from the border, so only 3 are added to the 6 already there.
    EXPECT_EQ(second->getVertexCount(), 9);
    // A list too short for its side is not used.
    Array<CPolyVertex> shortList(2);
    next.bottom = &shortList;
    makeSurfaceGrid(second.get(), next, nullptr);
    // Two entries cannot serve a side of three vertices. The grid makes all 6 itself, 9 + 6 = 15,
    // and leaves the list untouched.
    EXPECT_EQ(second->getVertexCount(), 15);
    EXPECT_FALSE(shortList[0].isValid());
}

TEST_F(MeshBuilderTest, CubeSides)
{
    // Maps the unit cube to the range from -1 to 1, so each corner has coordinates of exactly 1 or
    // -1 and can be compared without a tolerance.
    struct Box : SObjectInfo {
        CVector3 getPosition(const CVector3& p) const override { return CVector3(2 * p.x - 1, 2 * p.y - 1, 2 * p.z - 1); }
    } shape;
    shape.nu = shape.nv = shape.nw = 1; // the border lists still get two entries
    CPolyFaceList out;
    makeCube(m, shape, &out);
    EXPECT_EQ(out.size(), 12u);
    // Sides share bottom and top rows everywhere and left and right from
    // entry 1 on, which leaves two corners of each x side unshared.
    EXPECT_EQ(m->getVertexCount(), 12);
    // The set merges vertices at the same place: the 12 vertices must still lie on just the 8
    // corners of the box.
    std::set<std::vector<float>> corners;
    for (int i = 0; i < m->getVertexCount(); ++i) {
        const CVector3 p = positionOf(CPolyVertex(m, i));
        EXPECT_EQ(std::fabs(p.x), 1.0f);
        EXPECT_EQ(std::fabs(p.y), 1.0f);
        EXPECT_EQ(std::fabs(p.z), 1.0f);
        corners.insert({p.x, p.y, p.z});
    }
    EXPECT_EQ(corners.size(), 8u);
    // The side normal is the shape's image of the side's (0, 0, 1).
    SCubeInfo side;
    side.shape = &shape;
    side.side = 3;
    qel_refptr<CPolyMesh> one(new CPolyMesh(CPolyMeshDescription::getUVDescription()));
    makeCubeSide(one.get(), side, nullptr);
    EXPECT_EQ(one->getFaceCount(), 2);
    // The normal goes through getPosition like a point and is not scaled to length 1: the
    // direction (1, 0, 0) of this side becomes (2 - 1, 0 - 1, 0 - 1).
    EXPECT_EQ(CPolyVertex(one.get(), 0).getData().getVector(kNormal), CVector3(1, -1, -1));
    EXPECT_EQ(positionOf(CPolyVertex(one.get(), 3)), CVector3(1, 1, 1));
}

TEST_F(MeshBuilderTest, Heightfield)
{
    Array2D<float> heights(3, 2);
    // The height encodes its place, 10 * row + column, so a swapped row and column would show at
    // once.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            heights.set(c, r, float(10 * r + c));
    // The sizes cover the whole field: 4 over two cells gives steps of 2 in x, and 6 over one cell
    // gives a step of 6 in z.
    SHeightfieldInfo info;
    info.sizeX = 4;
    info.sizeZ = 6;
    info.originX = 1;
    info.originY = 2;
    info.originZ = 3;
    makeHeightfield(m, info, heights, nullptr);
    EXPECT_EQ(m->getVertexCount(), 6);
    EXPECT_EQ(m->getFaceCount(), 4);
    // Vertices run row by row, so id 5 is row 1, column 2, with height 12.
    const CPolyVertex v12(m, 5);
    EXPECT_EQ(positionOf(v12), CVector3(4 + 1, 12 + 2, 6 + 3));
    EXPECT_EQ(v12.getData().getVector(kUV), CVector3(1, 1, 0));
    EXPECT_EQ(cornerIds(CPolyFace(m, 0)), (Ids{0, 1, 3}));
    EXPECT_EQ(cornerIds(CPolyFace(m, 1)), (Ids{3, 1, 4}));
    EXPECT_EQ(edgesWithOneSide(m), 6);

    // With the skirt: side vertices on every row and a skirt row at each end.
    qel_refptr<CPolyMesh> skirted(new CPolyMesh(CPolyMeshDescription::getUVDescription()));
    info.skirt = true;
    makeHeightfield(skirted.get(), info, heights, nullptr);
    EXPECT_EQ(skirted->getVertexCount(), 6 + 2 * 2 + 2 * 3);
    // Besides the 4 grid triangles, the front and back skirts have 2 cells with two triangles
    // each, and the left and right sides have 2 triangles each, 4 together.
    EXPECT_EQ(skirted->getFaceCount(), 4 + 4 + 4 + 4);
    const CPolyVertex front(skirted.get(), 1); // the front skirt's column 1
    // The skirt vertex has the x, z and texture coordinates of the grid vertex above it and lies
    // 0.5 lower than its height of 1 + 2.
    EXPECT_EQ(positionOf(front), CVector3(2 + 1, 1 + 2 - 0.5f, 3));
    EXPECT_EQ(front.getData().getVector(kUV), CVector3(0.5f, 0, 0));

    // A mask enabling the right cell only.
    qel_refptr<CPolyMesh> masked(new CPolyMesh(CPolyMeshDescription::getUVDescription()));
    // The mask has one entry per cell, so it is one smaller than the heights in each direction.
    Array2D<bool> mask(2, 1);
    mask.set(0, 0, false);
    mask.set(1, 0, true);
    info.skirt = false;
    makeHeightfield(masked.get(), info, heights, &mask);
    // Vertices that no enabled cell uses are not created; the remaining ones start at column 1,
    // where x = 2 + 1 = 3.
    EXPECT_EQ(masked->getVertexCount(), 4);
    EXPECT_EQ(masked->getFaceCount(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(positionOf(CPolyVertex(masked.get(), i)).x, 3.0f);
    // Mask and skirt together: strips only where their vertices exist.
    qel_refptr<CPolyMesh> both(new CPolyMesh(CPolyMeshDescription::getUVDescription()));
    info.skirt = true;
    makeHeightfield(both.get(), info, heights, &mask);
    // The 4 grid vertices get 2 more at the front, 2 at the back and 2 on the right. The left side
    // gets none, because column 0 has no vertices to hang a strip on.
    EXPECT_EQ(both->getVertexCount(), 4 + 2 + 2 + 2);
    EXPECT_EQ(both->getFaceCount(), 2 + 2 + 2 + 2);

    // Arrays without a cell make nothing.
    Array2D<float> line(5, 1);
    makeHeightfield(both.get(), info, line, nullptr);
    // A single row encloses no cell, so the count stays at the 10 vertices made before.
    EXPECT_EQ(both->getVertexCount(), 10);
}

TEST_F(MeshBuilderTest, AttributeTransforms)
{
    auto v = vertices(2);
    for (const CPolyVertex& x : v)
        x.getData().setVector(kPosition, CVector3(1, 2, 3));
    v[0].getData().setVector(kNormal, CVector3(0, 3, 0));
    // A zero direction has no unit vector; it has to stay zero and must not turn into NaN.
    v[1].getData().setVector(kNormal, CVector3(0, 0, 0));
    // The sequence holds handles to the same vertices, so changes made through it can be read back
    // through v.
    HandleListSequence<CPolyVertex> seq(v);
    const Scale t;

    transformVertexDirection(seq, t, 0.5f, kNormal);
    // (T(p + a1) - T(p)) * (len / step), a1 = (0, 0.5, 0): y: (2.5^2 - 2^2) * 6.
    EXPECT_NEAR(v[0].getData().getVector(kNormal).y, (2.5f * 2.5f - 4.0f) * 6.0f, 1e-4);
    EXPECT_EQ(v[1].getData().getVector(kNormal), CVector3(0, 0, 0));

    v[0].getData().setVector(kNormal, CVector3(1, 1, 1));
    transformVertexAttribute(seq, t, true, kNormal);
    // With the flag set the result is T(p + a) - T(p): (5, 9, -4) - (3, 4, -3) = (2, 5, -1).
    EXPECT_EQ(v[0].getData().getVector(kNormal), CVector3(2, 9 - 4, -1));
    // Without the flag the attribute is transformed as a point. Positions come last, because the
    // relative transforms above read them.
    transformVertexAttribute(seq, t, false, kPosition);
    EXPECT_EQ(positionOf(v[1]), CVector3(3, 4, -3));
}

TEST_F(MeshBuilderTest, FaceObjectsAndCirclePoints)
{
    const auto v = vertices(3);
    face({v[0], v[1], v[2]});
    face({v[2], v[1], v[0]});
    qel_refptr<Counted> material(new Counted);
    const int kMaterial = DataAttribute::material()->getKind();
    setFaceObjectAttribute(m, kMaterial, material.get());
    // One reference is held by the local pointer and one by each of the two faces; setting null
    // has to give back those two.
    EXPECT_EQ(material->getRefCount(), 3);
    EXPECT_EQ(CPolyFace(m, 1).getData().getObject(kMaterial), material.get());
    setFaceObjectAttribute(m, kMaterial, nullptr);
    EXPECT_EQ(material->getRefCount(), 1);

    SPlaneInfo plane;
    plane.nu = 8;
    CPolyVertexList points;
    makeCirclePoints(m, plane, points);
    // A closed circle of nu = 8 has 8 points, with no repeated point at the end.
    ASSERT_EQ(points.size(), 8u);
    for (const CPolyVertex& p : points) {
        const CVector3 q = positionOf(p);
        EXPECT_NEAR(std::hypot(q.x - 0.5f, q.y - 0.5f), 0.5f, 1e-6);
    }
    // Point 2 of 8 is a quarter turn on, at the top of the circle: 0.5 + 0.5 = 1.
    EXPECT_NEAR(positionOf(points[2]).y, 1.0f, 1e-6);
}
