/*
 * Exercises a half-edge polygon mesh through its handles and checks its raw tables after edits.
 * Constructing a vertex or face handle on a mesh adds a record, which has a lasting id and an
 * index that can change when another record is removed. A face has a loop of half-edges; a
 * half-edge names its vertex and possibly an edge, and an edge joins up to two half-edges. The
 * structural tests call expectConsistent after edits, so a broken link shows close to its cause.
 * The last tests cover attribute layouts, record sizes and text output.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "math/PolygonMesh.h"

using namespace PolyField;

namespace {

// Checks every structural rule of the mesh from the raw tables, independently
// of the mesh's own walks.
void expectConsistent(const CPolyMesh& m)
{
    for (int t = 0; t < kPolyTableCount; ++t) {
        std::set<int> ids;
        for (int i = 0; i < m.getCount(t); ++i) {
            const int id = m.getRecordId(t, i);
            EXPECT_TRUE(ids.insert(id).second) << "table " << t << " duplicate id " << id;
            EXPECT_EQ(m.findId(t, id), i) << "table " << t << " id " << id;
        }
        EXPECT_LE(m.getCount(t), m.getCapacity(t));
    }
    const int halfEdges = m.getCount(ptHalfEdge);
    for (int h = 0; h < halfEdges; ++h) {
        const int next = m.get(ptHalfEdge, h, heNext);
        const int prev = m.get(ptHalfEdge, h, hePrevious);
        const int loop = m.get(ptHalfEdge, h, heLoop);
        // ASSERT rather than EXPECT, as next serves as an index below. It leaves only this
        // function, so a caller that wants to stop has to ask for failures itself, as the random
        // test does.
        ASSERT_GE(next, 0) << h;
        ASSERT_LT(next, halfEdges) << h;
        // Next and previous undo each other, and a step along next stays in the same loop. In a
        // face with one corner the half-edge is its own next.
        EXPECT_EQ(m.get(ptHalfEdge, next, hePrevious), h);
        EXPECT_EQ(m.get(ptHalfEdge, prev, heNext), h);
        EXPECT_EQ(m.get(ptHalfEdge, next, heLoop), loop);
        ASSERT_GE(loop, 0);
        ASSERT_LT(loop, m.getCount(ptLoop));
        // The half-edge is reachable from its loop's first half-edge.
        const int first = m.get(ptLoop, loop, loopFirstHalfEdge);
        bool found = false;
        int g = first;
        // The bound on k ends the walk when a damaged chain circles without meeting h; a sound
        // loop meets it within halfEdges steps.
        for (int k = 0; k <= halfEdges && !found; ++k, g = m.get(ptHalfEdge, g, heNext))
            found = g == h;
        EXPECT_TRUE(found) << h;
        // Its vertex ring holds it.
        const int v = m.get(ptHalfEdge, h, heVertex);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, m.getCount(ptVertex));
        found = false;
        // Unlike the loop, the list around a vertex is open: it starts at vertexFirstHalfEdge and
        // ends at -1.
        for (int r = m.get(ptVertex, v, vertexFirstHalfEdge); r != -1; r = m.get(ptHalfEdge, r, heNextAround))
            found = found || r == h;
        EXPECT_TRUE(found) << h;
        // Its edge names it and joins its two vertices.
        const int e = m.get(ptHalfEdge, h, heEdge);
        const int b = m.get(ptHalfEdge, next, heVertex);
        // A half-edge runs from its own vertex to that of the next one. When both are the same, as
        // in a face with one corner, there is nothing to join and it must have no edge.
        if (v == b) {
            EXPECT_EQ(e, -1) << "degenerate corner " << h;
        }
        // Other half-edges may lack an edge too: an edge has just two sides, so a third half-edge
        // between the same vertices stays without one.
        if (e != -1) {
            ASSERT_LT(e, m.getCount(ptEdge));
            const int e1 = m.get(ptEdge, e, edgeFirst), e2 = m.get(ptEdge, e, edgeSecond);
            EXPECT_TRUE(e1 == h || e2 == h) << h;
            const int other = e1 == h ? e2 : e1;
            // The two sides run in opposite directions: if h goes from v to b, the other starts at
            // b and ends at v.
            if (other != -1) {
                EXPECT_EQ(m.get(ptHalfEdge, other, heVertex), b);
                EXPECT_EQ(m.get(ptHalfEdge, m.get(ptHalfEdge, other, heNext), heVertex), v);
            }
        }
    }
    for (int v = 0; v < m.getCount(ptVertex); ++v) {
        int prev = -1;
        for (int r = m.get(ptVertex, v, vertexFirstHalfEdge); r != -1; r = m.get(ptHalfEdge, r, heNextAround)) {
            EXPECT_EQ(m.get(ptHalfEdge, r, hePreviousAround), prev);
            EXPECT_EQ(m.get(ptHalfEdge, r, heVertex), v);
            prev = r;
        }
    }
    for (int e = 0; e < m.getCount(ptEdge); ++e) {
        const int e1 = m.get(ptEdge, e, edgeFirst), e2 = m.get(ptEdge, e, edgeSecond);
        EXPECT_TRUE(e1 != -1 || e2 != -1) << "empty edge " << e;
        if (e1 != -1) {
            EXPECT_EQ(m.get(ptHalfEdge, e1, heEdge), e);
        }
        if (e2 != -1) {
            EXPECT_EQ(m.get(ptHalfEdge, e2, heEdge), e);
        }
    }
    for (int f = 0; f < m.getFaceCount(); ++f) {
        const int l = m.get(ptFace, f, faceFirstLoop);
        ASSERT_GE(l, 0);
        EXPECT_EQ(m.get(ptLoop, l, loopFace), f);
    }
    EXPECT_EQ(m.getCount(ptLoop), m.getFaceCount());
}

std::vector<int> cornerVertexIds(const CPolyFace& f)
{
    std::vector<int> ids;
    for (int i = 0; i < f.getVertexCount(); ++i)
        ids.push_back(f.getVertex(i).getId());
    return ids;
}

// Counts its disposals in an int owned by the test, which can still be read after the object has
// deleted itself.
class Counted : public ReferenceQelOB {
public:
    explicit Counted(int* disposed) : m_disposed(disposed) {}
    void dispose() override
    {
        ++*m_disposed;
        delete this;
    }

private:
    int* m_disposed;
};

class PolyMeshTest : public ::testing::Test {
protected:
    // m is initialised from mesh, so the order of these two members matters. m owns nothing and
    // must not be used once mesh has given up the last reference.
    qel_refptr<CPolyMesh> mesh{new CPolyMesh(CPolyMeshDescription::getCornerUVDescription())};
    CPolyMesh* m = mesh.get();

    // Constructing the handle already adds the face to the mesh; the corners then follow in list
    // order. The handle only refers to that record, so dropping it does not remove the face.
    CPolyFace face(std::initializer_list<CPolyVertex> vs)
    {
        CPolyFace f(m);
        for (const CPolyVertex& v : vs)
            f.addVertex(v);
        return f;
    }
};

} // namespace

TEST_F(PolyMeshTest, TablesGrowAndShrinkByPowersOfTwo)
{
    EXPECT_EQ(m->getCount(ptVertex), 0);
    EXPECT_EQ(m->getCapacity(ptVertex), 0);
    std::vector<CPolyVertex> vs;
    const int capacityAfter[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    // Capacity starts at 2 and doubles when full: the third record brings 4, the fifth 8, the
    // ninth 16.
    for (int want : capacityAfter) {
        vs.emplace_back(m);
        EXPECT_EQ(m->getCapacity(ptVertex), want) << vs.size();
    }
    // 9 records in 16 slots; remove down to 4 without crossing a quarter.
    while (m->getVertexCount() > 4)
        vs[static_cast<size_t>(m->getVertexCount()) - 1].remove(), vs.pop_back();
    EXPECT_EQ(m->getCapacity(ptVertex), 16);
    // Four of 16 is exactly a quarter and keeps the capacity; three falls below it and halves the
    // table to 8. The gap between the two thresholds keeps an alternating add and remove from
    // resizing each time.
    vs.back().remove();
    EXPECT_EQ(m->getVertexCount(), 3);
    EXPECT_EQ(m->getCapacity(ptVertex), 8);

    // Explicit capacity changes keep the records.
    m->setCapacity(ptVertex, 5);
    EXPECT_EQ(m->getCapacity(ptVertex), 5);
    m->setCapacity(ptVertex, 2); // below the count: refused
    EXPECT_EQ(m->getCapacity(ptVertex), 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m->getRecordId(ptVertex, i), i);
    // Ids are never reused.
    CPolyVertex next(m);
    // Nine vertices were made before, with ids 0 to 8. Six are gone, so the new one takes index 3
    // but id 9.
    EXPECT_EQ(next.getId(), 9);
    EXPECT_EQ(next.getIndex(), 3);
}

TEST_F(PolyMeshTest, TriangleAndSharedEdge)
{
    CPolyVertex a(m), b(m), c(m), d(m);
    CPolyFace f1 = face({a, b, c});
    EXPECT_EQ(f1.getVertexCount(), 3);
    EXPECT_EQ(cornerVertexIds(f1), (std::vector<int>{a.getId(), b.getId(), c.getId()}));
    EXPECT_EQ(m->getCount(ptEdge), 3);
    EXPECT_EQ(m->getCount(ptHalfEdge), 3);
    for (int i = 0; i < 3; ++i) {
        const CPolyEdge e = f1.getEdge(i);
        ASSERT_TRUE(e.isValid());
        EXPECT_TRUE(e.hasFirstSide());
        EXPECT_FALSE(e.hasSecondSide());
        EXPECT_EQ(e.getFirstVertex(), f1.getVertex(i));
    }
    for (const CPolyVertex& v : {a, b, c})
        EXPECT_EQ(v.getCornerCount(), 1);
    EXPECT_TRUE(d.isIsolated());
    EXPECT_FALSE(f1.getEdge(3).isValid());
    EXPECT_EQ(f1.getEdge(3).getId(), -1);
    // No positions were set, so the triangle has no area; the normal expected in that case is (0,
    // 1, 0).
    EXPECT_EQ(f1.getNormal(), CVector3(0, 1, 0));
    EXPECT_EQ(f1.getPlaneDistance(), 0.0f);

    CPolyFace f2 = face({a, c, d});
    EXPECT_EQ(m->getCount(ptEdge), 5);
    EXPECT_EQ(a.getCornerCount(), 2);
    EXPECT_EQ(c.getCornerCount(), 2);
    // c -> a of the first and a -> c of the second share one edge.
    const CPolyEdge shared = f1.getEdge(2);
    EXPECT_EQ(shared, f2.getEdge(0));
    EXPECT_TRUE(shared.hasSecondSide());
    EXPECT_EQ(shared.getSecondVertex(), a);
    EXPECT_EQ(m->findEdge(c.getIndex(), a.getIndex()), shared.getIndex());
    EXPECT_EQ(m->findEdge(a.getIndex(), c.getIndex()), shared.getIndex());
    EXPECT_EQ(m->findEdge(a.getIndex(), b.getIndex()), f1.getEdge(0).getIndex());
    // The lookup goes by direction. Between a and c both directions have a side, but here only a
    // to b exists, so (b, a) is found only with the third argument set.
    EXPECT_EQ(m->findEdge(b.getIndex(), a.getIndex()), -1);
    EXPECT_EQ(m->findEdge(b.getIndex(), a.getIndex(), true), f1.getEdge(0).getIndex());
    EXPECT_FALSE(m->isUnreferenced(ptVertex, d.getIndex()));
    expectConsistent(*m);

    // A third half-edge between a and c gets no edge; the mesh stays usable.
    CPolyFace f3 = face({c, a, b});
    EXPECT_EQ(f3.getVertexCount(), 3);
    expectConsistent(*m);
}

TEST_F(PolyMeshTest, EdgesFollowTheCornersAsTheyAreAdded)
{
    CPolyVertex a(m), b(m), c(m);
    CPolyFace f = face({a});
    EXPECT_EQ(m->getCount(ptEdge), 0);
    EXPECT_FALSE(f.getEdge(0).isValid());
    f.addVertex(b);
    // With two corners, the half-edges a to b and b to a are the two sides of one edge, both in
    // the same face.
    ASSERT_EQ(m->getCount(ptEdge), 1);
    const CPolyEdge ab = f.getEdge(0);
    EXPECT_TRUE(ab.hasFirstSide());
    EXPECT_TRUE(ab.hasSecondSide());
    EXPECT_EQ(ab.getFirstVertex(), a);
    EXPECT_EQ(ab.getSecondVertex(), b);
    f.addVertex(static_cast<const BaseAccessor&>(c)); // the base-handle form
    // Corner b now runs to c, so it leaves the edge ab, which keeps its first side and its id; b
    // to c and c to a get edges of their own.
    EXPECT_EQ(m->getCount(ptEdge), 3);
    EXPECT_TRUE(ab.isValid());
    EXPECT_TRUE(ab.hasFirstSide());
    EXPECT_FALSE(ab.hasSecondSide());
    EXPECT_EQ(f.getEdge(1).getFirstVertex(), b);
    EXPECT_EQ(f.getEdge(2).getFirstVertex(), c);
    EXPECT_NE(f.getEdge(1), f.getEdge(2));
    expectConsistent(*m);
}

TEST_F(PolyMeshTest, HandlesSurviveMovesAndStaleOnesAreInvalid)
{
    CPolyVertex a(m), b(m), c(m);
    CPolyFace f0 = face({a, b, c});
    CPolyFace f1 = face({a, c, b});
    CPolyFace f2 = face({b, a, c});
    const CPolyFace f0copy = f0;
    // The last record, f2, moves into slot 0 while f1 stays at 1. The handle used for the removal
    // is cleared; its copy is not, but its id no longer finds a record.
    f0.remove();
    EXPECT_EQ(f0.getId(), -1);
    EXPECT_EQ(f0.getMesh(), nullptr);
    EXPECT_FALSE(f0.isValid());
    EXPECT_FALSE(f0copy.isValid());
    EXPECT_EQ(m->getFaceCount(), 2);
    ASSERT_TRUE(f2.isValid());
    EXPECT_EQ(f2.getIndex(), 0);
    EXPECT_EQ(m->findId(ptFace, 2), 0);
    EXPECT_EQ(cornerVertexIds(f2), (std::vector<int>{b.getId(), a.getId(), c.getId()}));
    EXPECT_EQ(f1.getIndex(), 1);
    // A new face never takes an old id.
    CPolyFace f3 = face({c, b, a});
    EXPECT_EQ(f3.getId(), 3);
    EXPECT_FALSE(f0copy.isValid());
    expectConsistent(*m);
}

TEST_F(PolyMeshTest, RemovingAFaceKeepsSharedEdgesAndVertices)
{
    CPolyVertex a(m), b(m), c(m), d(m);
    CPolyFace f1 = face({a, b, c});
    CPolyFace f2 = face({a, c, d});
    const CPolyEdge shared = f2.getEdge(0);
    f1.remove();
    EXPECT_EQ(m->getFaceCount(), 1);
    // Five edges less ab and bc. The shared edge loses one side only, and the sum below accepts
    // either side as the one that is left.
    EXPECT_EQ(m->getCount(ptEdge), 3);
    EXPECT_EQ(m->getVertexCount(), 4);
    ASSERT_TRUE(shared.isValid());
    EXPECT_EQ(shared.hasFirstSide() + shared.hasSecondSide(), 1);
    EXPECT_EQ(cornerVertexIds(f2), (std::vector<int>{a.getId(), c.getId(), d.getId()}));
    EXPECT_TRUE(b.isIsolated());
    EXPECT_EQ(a.getCornerCount(), 1);
    expectConsistent(*m);
    // b is at index 1 of four, so d moves into its place, and the corner of f2 that names d has to
    // be renumbered with it.
    b.remove();
    EXPECT_EQ(m->getVertexCount(), 3);
    EXPECT_TRUE(d.isValid());
    EXPECT_EQ(f2.getVertex(2), d);
    expectConsistent(*m);
}

TEST_F(PolyMeshTest, CornerEditing)
{
    CPolyVertex a(m), b(m), c(m), d(m);
    CPolyFace f = face({a, b, c, d});
    // d now has two corners in one face: a to d pairs with d to a, and d to c with c to d, so both
    // edges have their two sides in the same face.
    f.setVertex(1, d); // (a, d, c, d)
    f.setVertex(1, d); // no change
    EXPECT_EQ(cornerVertexIds(f), (std::vector<int>{a.getId(), d.getId(), c.getId(), d.getId()}));
    EXPECT_TRUE(b.isIsolated());
    expectConsistent(*m);
    f.swapVertices(0, 2); // (c, d, a, d)
    f.swapVertices(1, 1);
    EXPECT_EQ(cornerVertexIds(f), (std::vector<int>{c.getId(), d.getId(), a.getId(), d.getId()}));
    expectConsistent(*m);
    // Takes out every corner at d, here two of them, not just the first.
    f.removeVertex(d); // (c, a)
    EXPECT_EQ(cornerVertexIds(f), (std::vector<int>{c.getId(), a.getId()}));
    EXPECT_TRUE(d.isIsolated());
    expectConsistent(*m);
    f.removeCorner(0);
    EXPECT_EQ(cornerVertexIds(f), (std::vector<int>{a.getId()}));
    EXPECT_EQ(m->getCount(ptEdge), 0);
    f.removeCorner(0);
    EXPECT_EQ(f.getVertexCount(), 0);
    EXPECT_EQ(m->getCount(ptHalfEdge), 0);
    expectConsistent(*m);
}

TEST_F(PolyMeshTest, RandomEditsKeepTheStructureSound)
{
    // A fixed seed repeats the same edits on each run, so a reported step number can be reached
    // again.
    qelSrand(1234);
    std::vector<CPolyVertex> vs;
    for (int i = 0; i < 12; ++i)
        vs.emplace_back(m);
    std::vector<CPolyFace> faces;
    for (int step = 0; step < 400; ++step) {
        // 0 and 1 add a face, 2 removes one, 3 replaces a corner, 4 removes a corner and 5 removes
        // a vertex from a face. With only twelve vertices, repeated corners and third half-edges
        // between a pair are likely.
        const int op = qelRand() % 6;
        auto pickVertex = [&] { return vs[static_cast<size_t>(qelRand()) % vs.size()]; };
        if (op <= 1 || faces.empty()) {
            CPolyFace f(m);
            const int n = 1 + qelRand() % 5;
            for (int k = 0; k < n; ++k)
                f.addVertex(pickVertex());
            faces.push_back(f);
        } else {
            const size_t which = static_cast<size_t>(qelRand()) % faces.size();
            // A reference into faces, so it must not be touched after the erase below.
            CPolyFace& f = faces[which];
            const int n = f.getVertexCount();
            if (op == 2) {
                f.remove();
                faces.erase(faces.begin() + static_cast<long>(which));
            } else if (op == 3 && n > 0) {
                f.setVertex(qelRand() % n, pickVertex());
            } else if (op == 4 && n > 0) {
                f.removeCorner(qelRand() % n);
            } else if (n > 0) {
                f.removeVertex(f.getVertex(qelRand() % n));
            }
        }
        expectConsistent(*m);
        if (HasFatalFailure() || HasFailure())
            FAIL() << "after step " << step;
    }
    for (CPolyFace& f : faces) {
        ASSERT_TRUE(f.isValid());
        f.remove();
    }
    EXPECT_EQ(m->getFaceCount(), 0);
    EXPECT_EQ(m->getCount(ptLoop), 0);
    EXPECT_EQ(m->getCount(ptHalfEdge), 0);
    EXPECT_EQ(m->getCount(ptEdge), 0);
    for (const CPolyVertex& v : vs)
        EXPECT_TRUE(v.isIsolated());
}

TEST_F(PolyMeshTest, MaterialsAreReleasedWithTheirFaceAndMesh)
{
    int disposed = 0;
    Counted* material = new Counted(&disposed);
    qel_refptr<Counted> hold(material);
    CPolyVertex a(m), b(m), c(m);
    CPolyFace f1 = face({a, b, c});
    CPolyFace f2 = face({c, b, a});
    ASSERT_EQ(f1.getData().getObject(DataAttribute::material()->getKind()), nullptr);
    f1.getData().setObject(DataAttribute::material()->getKind(), material);
    f2.getData().setObject(DataAttribute::material()->getKind(), material);
    EXPECT_EQ(material->getRefCount(), 3);
    // f2 moves into the freed slot here; its material has to move along without gaining or losing
    // a reference, so the count drops by exactly one.
    f1.remove();
    EXPECT_EQ(material->getRefCount(), 2);
    EXPECT_EQ(f2.getData().getObject(DataAttribute::material()->getKind()), material);
    // Destroys the mesh and with it the reference held for f2; m dangles from here on.
    mesh.release();
    EXPECT_EQ(material->getRefCount(), 1);
    hold.release();
    EXPECT_EQ(disposed, 1);
}

TEST_F(PolyMeshTest, AttributeBlocksAreSeparate)
{
    CPolyVertex a(m), b(m), c(m);
    // g is made first so that removing it forces the records of f to move.
    CPolyFace g = face({a, b, c});
    CPolyFace f = face({a, b, c});
    const int kPos = DataAttribute::position()->getKind();
    const int kUV = DataAttribute::uv()->getKind();
    for (int i = 0; i < 3; ++i) {
        f.getVertex(i).getData().setVector(kPos, CVector3(float(i), 2.0f * i, 3.0f * i));
        f.getCornerData(i).setVector(kUV, CVector3(0.5f * i, 1.0f, 0.0f));
    }
    // A removal moves records; the values travel with them.
    g.remove();
    ASSERT_EQ(f.getIndex(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.getCornerVertexData(i).getVector(kPos), CVector3(float(i), 2.0f * i, 3.0f * i));
        EXPECT_EQ(f.getCornerData(i).getVector(kUV), CVector3(0.5f * i, 1.0f, 0.0f));
    }
    // After the move f has id 1 but index 0, so the text lists faces by index.
    EXPECT_EQ(m->vertexText(a.getIndex()), "Vertex 0 (0, 0, 0) - Faces: 0");
}

TEST(PolyMeshDescription, StandardLayouts)
{
    CPolyMeshDescription* skinned = CPolyMeshDescription::getSkinnedDescription();
    EXPECT_EQ(skinned, CPolyMeshDescription::getSkinnedDescription());
    EXPECT_NE(skinned, CPolyMeshDescription::getUVDescription());

    CPolyMeshDescription* corner = CPolyMeshDescription::getCornerUVDescription();
    DataDescription* v = corner->getVertexLayout();
    ASSERT_EQ(v->getAttributeCount(), 4);
    EXPECT_EQ(v->getAttribute(0)->getName(), CQelString(u"Position"));
    EXPECT_EQ(v->getAttribute(1)->getName(), CQelString(u"Position"));
    EXPECT_EQ(v->getAttribute(2)->getName(), CQelString(u"Normal"));
    EXPECT_EQ(v->getAttribute(3)->getName(), CQelString(u"Flags"));
    EXPECT_EQ(v->getOffset(DataAttribute::position()->getKind()), 24); // the later slot
    EXPECT_EQ(corner->getVertexSize(), 12 + 12 + 12 + 12 + 4);
    EXPECT_NE(corner->getHalfEdgeLayout()->getAttributeOfKind(DataAttribute::uv()->getKind()), nullptr);
    EXPECT_EQ(v->getAttributeOfKind(DataAttribute::uv()->getKind()), nullptr);
    EXPECT_TRUE(corner->getFaceLayout()->holdsObjects());
    EXPECT_EQ(corner->getEdgeSize(), 0);
    EXPECT_EQ(corner->getEdgeSideSize(), 0);
    EXPECT_EQ(corner->getHalfEdge2Size(), 0);

    EXPECT_NE(CPolyMeshDescription::getUVDescription()->getVertexLayout()->getAttributeOfKind(DataAttribute::uv()->getKind()),
              nullptr);
    EXPECT_NE(skinned->getVertexLayout()->getAttributeOfKind(DataAttribute::boneWeight()->getKind()), nullptr);

    // Record sizes follow the layouts.
    CPolyMesh mesh(corner);
    // A record is a fixed part plus the bytes of its layout: a vertex takes 20 + 52 = 72 here,
    // while a loop has the fixed part only.
    EXPECT_EQ(mesh.getRecordSize(ptFace), 28 + corner->getFaceSize());
    EXPECT_EQ(mesh.getRecordSize(ptLoop), 20);
    EXPECT_EQ(mesh.getRecordSize(ptEdge), 12);
    EXPECT_EQ(mesh.getRecordSize(ptHalfEdge), 32 + corner->getHalfEdgeSize());
    EXPECT_EQ(mesh.getRecordSize(ptVertex), 20 + corner->getVertexSize());
}

TEST(PolyMeshDescription, LayoutsGrownAfterRecordsExistLeaveThoseTablesAlone)
{
    qel_refptr<CPolyMeshDescription> d(new CPolyMeshDescription);
    d->finish();
    CPolyMesh mesh(d.get());
    CPolyVertex v(&mesh);
    d->getVertexLayout()->addAttribute(DataAttribute::normal());
    d->getFaceLayout()->addAttribute(DataAttribute::flags());
    // The vertex table holds a record laid out the old way, so it keeps its size and the call
    // reports false; the empty face table takes its new size at once.
    EXPECT_FALSE(mesh.updateRecordSizes());
    EXPECT_EQ(mesh.getRecordSize(ptVertex), 20 + 24);
    EXPECT_EQ(mesh.getRecordSize(ptFace), 28 + 4);
    v.remove();
    // With its last record gone the vertex table can follow the layout: the normal adds 12 bytes,
    // and 24 becomes 36.
    EXPECT_TRUE(mesh.updateRecordSizes());
    EXPECT_EQ(mesh.getRecordSize(ptVertex), 20 + 36);
}

TEST(PolyMeshDump, FaceAndVertexText)
{
    CPolyMesh mesh(CPolyMeshDescription::getUVDescription());
    CPolyVertex a(&mesh), b(&mesh), c(&mesh);
    CPolyFace f(&mesh);
    f.addVertex(a);
    f.addVertex(b);
    f.addVertex(c);
    // The text of each corner ends in a newline, so the dump of this face below comes out as four
    // log lines.
    EXPECT_EQ(mesh.faceText(0), "Face 0: (0\n, 1\n, 2\n) - (0, 1, 0)");
    testsupport::LogCapture log;
    mesh.dumpFace(0);
    mesh.dumpVertex(1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Face 0: (0", ", 1", ", 2", ") - (0, 1, 0)", "Vertex 1 (0, 0, 0) - Faces: 0"}));
}
