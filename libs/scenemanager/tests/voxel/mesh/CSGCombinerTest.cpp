// The polygon combiner: merges of coplanar neighbours, back-to-back faces,
// the limits of a merge, the output as quads or fans, the unoptimised
// path, full vertex reference lists, and a solid of 3 x 3 x 3 cells through
// the combiner and the painter into a closed mesh checked by an outside
// script.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/RecordingPainter.h"
#include "support/VoxelPainterFixture.h"
#include "system/TestProcesses.h"
#include "voxel/mesh/CSGCombiner.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"

namespace {

// A polygon in the y = 0 plane from (x, z) corners in cell units (facing
// down into the solid: counter-clockwise seen from above is (0,0), (0,1),
// (1,1), (1,0)); its normal is computed.
COstrelPaintPolygon flat(std::initializer_list<std::pair<float, float>> corners, int material = 1, float heat = 0)
{
    COstrelPaintPolygon p;
    p.count = 0;
    for (const auto& [x, z] : corners) {
        COstrelPaintVertex& v = p.vertex[p.count++];
        v.x = int32_t(x * 1024);
        v.y = 0;
        v.z = int32_t(z * 1024);
    }
    p.material = material;
    p.heat = heat;
    p.calcPolygonNormal();
    return p;
}

COstrelPaintPolygon unitQuad(int material = 1, float heat = 0)
{
    return flat({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, material, heat);
}

// A quad with texture words, layers and colours per corner and one normal.
COstrelPaintPolygon withLook(COstrelPaintPolygon q, float nx, float ny, float nz)
{
    for (int i = 0; i < 4; ++i) {
        q.vertex[i].u = 0.25f * float(i);
        q.vertex[i].v = 1.0f - 0.125f * float(i);
        q.vertex[i].layer = 3 + i;
        q.vertex[i].colour = 0xFF102030u + uint32_t(i);
        q.vertex[i].nx = nx;
        q.vertex[i].ny = ny;
        q.vertex[i].nz = nz;
    }
    return q;
}

std::vector<int> counts(const CCSGCombiner& c)
{
    std::vector<int> out;
    for (CCSGPolygon* p = c.getFirstPolygon(); p; p = CCSGCombiner::nextPolygon(p))
        out.push_back(p->getCount());
    return out;
}

// Two painters were handed the same polygons: count, corners word for
// word, material, heat, flags and origin.
void expectSamePainted(const scenetest::RecordingPainter& a, const scenetest::RecordingPainter& b)
{
    ASSERT_EQ(a.polygons.size(), b.polygons.size());
    for (size_t i = 0; i < a.polygons.size(); ++i) {
        const COstrelPaintPolygon &w = a.polygons[i].polygon, &f = b.polygons[i].polygon;
        EXPECT_EQ(w.count, f.count) << i;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(w.vertex[k], f.vertex[k]) << i << " " << k;
        EXPECT_EQ(std::make_tuple(w.material, w.heat, w.collide, w.diagonal02, w.uniqueVertices, w.flatNormals,
                                  w.backMirrored),
                  std::make_tuple(f.material, f.heat, f.collide, f.diagonal02, f.uniqueVertices, f.flatNormals,
                                  f.backMirrored))
            << i;
        EXPECT_EQ(a.polygons[i].origin, b.polygons[i].origin) << i;
    }
}

class Combiner : public ::testing::Test {
protected:
    void SetUp() override { combiner->setOptimize(true); }
    qel_refptr<CCSGCombiner> combiner = new CCSGCombiner();
    scenetest::RecordingPainter painter;
};

} // namespace

TEST_F(Combiner, CoplanarNeighboursMergeIntoConvexPolygons)
{
    struct Row {
        const char* what;
        std::vector<CIVector3> cells;
        std::vector<int> counts;
    };
    const Row rows[] = {
        {"two in a row", {{0, 0, 0}, {1, 0, 0}}, {4}},
        {"four in a square", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {4}},
        {"an L of three", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {4, 4}},
    };
    for (const Row& row : rows) {
        for (const CIVector3& cell : row.cells)
            combiner->addPolygon(cell, unitQuad());
        EXPECT_EQ(counts(*combiner), row.counts) << row.what;
        combiner->clear();
        EXPECT_EQ(combiner->getPolygonCount(), 0);
        EXPECT_EQ(combiner->getVertexCount(), 0);
        EXPECT_FALSE(combiner->getOptimize());
        combiner->setOptimize(true);
    }
}

TEST_F(Combiner, DifferentMaterialHeatOrNormalNeverMerge)
{
    // Beside each other: another material, another heat, a tilted face.
    COstrelPaintPolygon tilted = unitQuad();
    tilted.vertex[2].y = 10;
    tilted.vertex[3].y = 10;
    tilted.calcPolygonNormal();
    for (const COstrelPaintPolygon& other : {unitQuad(2), unitQuad(1, 0.5f), tilted}) {
        combiner->addPolygon(CIVector3(0, 0, 0), unitQuad());
        combiner->addPolygon(CIVector3(1, 0, 0), other);
        EXPECT_EQ(combiner->getPolygonCount(), 2);
        combiner->clear();
        combiner->setOptimize(true);
    }
}

TEST_F(Combiner, BackToBackFacesVanish)
{
    combiner->addPolygon(CIVector3(0, 0, 0), unitQuad());
    // The same corners in the opposite order, facing up.
    combiner->addPolygon(CIVector3(0, 0, 0), flat({{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    EXPECT_EQ(combiner->getPolygonCount(), 0);
    combiner->output(painter);
    EXPECT_TRUE(painter.polygons.empty());
}

TEST_F(Combiner, AnOctagonIsBuiltFromThreePiecesFannedOnOutputAndTakesNoFurtherMerge)
{
    // A centre rectangle and two trapezoids of the octagon (1,0) (2,0) (3,1)
    // (3,2) (2,3) (1,3) (0,2) (0,1).
    combiner->addPolygon(CIVector3(0, 0, 0), flat({{1, 0}, {1, 3}, {2, 3}, {2, 0}}));
    combiner->addPolygon(CIVector3(0, 0, 0), flat({{0, 1}, {0, 2}, {1, 3}, {1, 0}}));
    EXPECT_EQ(counts(*combiner), std::vector<int>{6});
    combiner->output(painter);
    ASSERT_EQ(painter.polygons.size(), 4u); // 6 vertices: 4 triangles from vertex 0
    for (const auto& p : painter.polygons) {
        EXPECT_EQ(p.polygon.count, 3);
        EXPECT_EQ(p.polygon.vertex[0], painter.polygons[0].polygon.vertex[0]);
        EXPECT_EQ(p.size, 0.25f);
    }
    combiner->addPolygon(CIVector3(0, 0, 0), flat({{2, 0}, {2, 3}, {3, 2}, {3, 1}}));
    EXPECT_EQ(counts(*combiner), std::vector<int>{8});
    // A quad on the octagon's edge (1,0)-(2,0): the result would need more
    // than eight vertices (and would not be convex), so nothing merges.
    combiner->addPolygon(CIVector3(0, 0, 0), flat({{1, -1}, {1, 0}, {2, 0}, {2, -1}}));
    EXPECT_EQ(counts(*combiner), (std::vector<int>{8, 4}));
}

TEST_F(Combiner, WithoutOptimizingPolygonsComeOutAsTheyWentIn)
{
    combiner->setOptimize(false);
    combiner->setOrigin(CIVector3(10, 0, 20));
    const COstrelPaintPolygon a = unitQuad(), b = unitQuad();
    combiner->addPolygon(CIVector3(10, 0, 20), a);
    combiner->addPolygon(CIVector3(11, 0, 20), b);
    // Repeated vertices are dropped; two distinct ones drop the polygon.
    COstrelPaintPolygon repeated = unitQuad();
    repeated.vertex[3] = repeated.vertex[2];
    combiner->addPolygon(CIVector3(12, 0, 20), repeated);
    COstrelPaintPolygon line = unitQuad();
    line.vertex[2] = line.vertex[0];
    line.vertex[3] = line.vertex[1];
    combiner->addPolygon(CIVector3(13, 0, 20), line);
    combiner->output(painter);
    ASSERT_EQ(painter.polygons.size(), 3u);
    EXPECT_EQ(painter.polygons[0].origin, CIVector3(10, 0, 20));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(painter.polygons[0].polygon.vertex[i], a.vertex[i]) << i;
        COstrelPaintVertex moved = b.vertex[i];
        moved.x += 1024;
        EXPECT_EQ(painter.polygons[1].polygon.vertex[i], moved) << i;
    }
    EXPECT_EQ(painter.polygons[2].polygon.count, 3);
}

TEST_F(Combiner, UnoptimisedPolygonsWaitingForOutputGiveWhatFiledOnesGive)
{
    // The same polygons into a combiner that keeps them waiting (nothing
    // looks at them before the output) and into one that files them at once
    // (its vertex count is asked after the first).
    COstrelPaintPolygon repeated = unitQuad(2);
    repeated.vertex[3] = repeated.vertex[2];
    COstrelPaintPolygon line = unitQuad();
    line.vertex[2] = line.vertex[0];
    line.vertex[3] = line.vertex[1];
    const std::vector<std::pair<CIVector3, COstrelPaintPolygon>> added = {
        {{10, 0, 20}, unitQuad()}, {{11, 0, 20}, unitQuad()}, {{12, 0, 20}, repeated},
        {{13, 0, 20}, line},       {{10, 0, 21}, unitQuad(3, 0.5f)}, {{12, 0, 21}, flat({{0, 0}, {0, 1}, {1, 0}})},
    };
    qel_refptr<CCSGCombiner> waiting = new CCSGCombiner(), filed = new CCSGCombiner();
    scenetest::RecordingPainter fromWaiting, fromFiled;
    for (CCSGCombiner* c : {waiting.get(), filed.get()}) {
        c->setOrigin(CIVector3(10, 0, 20));
        for (const auto& [cell, polygon] : added) {
            c->addPolygon(cell, polygon);
            if (c == filed.get()) {
                EXPECT_GT(c->getVertexCount(), 0);
            }
        }
    }
    waiting->output(fromWaiting);
    filed->output(fromFiled);
    ASSERT_EQ(fromWaiting.polygons.size(), 5u);
    expectSamePainted(fromWaiting, fromFiled);
    EXPECT_EQ(waiting->getVertexCount(), filed->getVertexCount());
    EXPECT_EQ(counts(*waiting), counts(*filed));
    // Optimising from here on: a quad beside the first one merges with it in
    // both.
    qel_refptr<CCSGCombiner> waitingAgain = new CCSGCombiner();
    waitingAgain->setOrigin(CIVector3(10, 0, 20));
    for (const auto& [cell, polygon] : added)
        waitingAgain->addPolygon(cell, polygon);
    for (CCSGCombiner* c : {waitingAgain.get(), filed.get()}) {
        c->setOptimize(true);
        c->addPolygon(CIVector3(9, 0, 20), unitQuad());
    }
    EXPECT_EQ(counts(*waitingAgain), counts(*filed));
    EXPECT_LT(waitingAgain->getPolygonCount(), 6); // it merged
}

TEST_F(Combiner, AQuadGivesWhatAddPolygonGivesForIt)
{
    // Quads through addQuad and through addPolygon: the same painted
    // polygons word for word, the same vertices and polygons, waiting or
    // optimised. Among them quads that take the shortcut (a merged rectangle
    // with texture words, normals of zero signs, one off the 1/1024 grid)
    // and quads that do not (a repeated corner, corners of other normals,
    // three corners).
    COstrelPaintPolygon repeated = unitQuad(2);
    repeated.vertex[3] = repeated.vertex[2];
    COstrelPaintPolygon mixed = withLook(unitQuad(), 0.0f, 1.0f, 0.0f);
    mixed.vertex[2].ny = -1.0f;
    const std::vector<std::pair<CIVector3, COstrelPaintPolygon>> added = {
        {{10, 0, 20}, flat({{0, 0}, {0, 3}, {2, 3}, {2, 0}})},
        {{12, 0, 20}, withLook(unitQuad(4, 0.5f), -0.0f, -1.0f, 0.0f)},
        {{10, 0, 23}, withLook(unitQuad(), 0.3f, 0.0f, -0.0f)},
        {{11, 0, 23}, repeated},
        {{12, 0, 23}, mixed},
        {{13, 0, 23}, flat({{0, 0}, {0, 1}, {1, 0}})},
        {{11, 0, 20}, unitQuad()},
    };
    for (const bool optimize : {false, true}) {
        SCOPED_TRACE(optimize ? "optimised" : "waiting");
        qel_refptr<CCSGCombiner> quads = new CCSGCombiner(), polygons = new CCSGCombiner();
        scenetest::RecordingPainter fromQuads, fromPolygons;
        for (CCSGCombiner* c : {quads.get(), polygons.get()}) {
            c->setOrigin(CIVector3(10, 0, 20));
            c->setOptimize(optimize);
            for (const auto& [cell, polygon] : added)
                c == quads.get() ? c->addQuad(cell, polygon) : c->addPolygon(cell, polygon);
        }
        quads->output(fromQuads);
        polygons->output(fromPolygons);
        ASSERT_GE(fromPolygons.polygons.size(), optimize ? 3u : 6u);
        expectSamePainted(fromQuads, fromPolygons);
        EXPECT_EQ(quads->getVertexCount(), polygons->getVertexCount());
        EXPECT_EQ(counts(*quads), counts(*polygons));
    }
}

TEST_F(Combiner, AQuadKeptWithoutItsTestsGivesWhatAddQuadGives)
{
    // Quads of four corners apart and one normal (on the grid, off it, of
    // zero signs) through addApartQuad, which trusts they are, against the
    // same quads through addQuad, which tests, and with their keys written
    // by the caller (addApartQuadKeys): the same painted polygons word for
    // word, with a triangle added between them. A combiner that optimises
    // keeps none so.
    const std::vector<std::pair<CIVector3, COstrelPaintPolygon>> added = {
        {{10, 0, 20}, withLook(flat({{0, 0}, {0, 3}, {2, 3}, {2, 0}}, 2, 0.25f), 0.0f, -1.0f, 0.0f)},
        {{12, 0, 20}, flat({{0, 0}, {0, 1}, {1, 0}})},
        {{13, 0, 21}, withLook(unitQuad(5), 0.3f, -0.0f, 0.95f)},
        {{9, 1, 19}, withLook(unitQuad(1, 1.0f), -0.0f, 1.0f, -0.0f)},
    };
    qel_refptr<CCSGCombiner> inPlace = new CCSGCombiner(), quads = new CCSGCombiner(), written = new CCSGCombiner();
    scenetest::RecordingPainter fromInPlace, fromQuads, fromWritten;
    for (CCSGCombiner* c : {inPlace.get(), quads.get(), written.get()})
        c->setOrigin(CIVector3(10, 0, 20));
    for (const auto& [cell, q] : added) {
        quads->addQuad(cell, q);
        if (q.count != 4) {
            inPlace->addQuad(cell, q);
            written->addQuad(cell, q);
            continue;
        }
        const float nx = CCSGCombiner::snappedNormal(q.vertex[0].nx), ny = CCSGCombiner::snappedNormal(q.vertex[0].ny),
                    nz = CCSGCombiner::snappedNormal(q.vertex[0].nz);
        EXPECT_TRUE(inPlace->addApartQuad(cell, q, nx, ny, nz));
        CIVector3 shift;
        CCSGVertexKey* keys = written->addApartQuadKeys(cell, q.material, q.heat, shift);
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(shift, CIVector3((cell.x - 10) * 1024, cell.y * 1024, (cell.z - 20) * 1024));
        for (int i = 0; i < 4; ++i)
            writeCombinerKey(keys[i], shift, q.vertex[i], nx, ny, nz);
    }
    inPlace->output(fromInPlace);
    quads->output(fromQuads);
    written->output(fromWritten);
    ASSERT_EQ(fromQuads.polygons.size(), 4u);
    expectSamePainted(fromInPlace, fromQuads);
    expectSamePainted(fromWritten, fromQuads);
    EXPECT_FALSE(combiner->addApartQuad(CIVector3(0, 0, 0), unitQuad(), 0.0f, -1.0f, 0.0f));
    CIVector3 shift;
    EXPECT_EQ(combiner->addApartQuadKeys(CIVector3(0, 0, 0), 0, 0.0f, shift), nullptr);
    EXPECT_EQ(combiner->getPolygonCount(), 0);
}

TEST_F(Combiner, APolygonKeepsTheNormalOfItsCornersAsAddedWhetherItWaitedOrNot)
{
    // A slanted triangle far from the origin (its keys are moved by the
    // cell beyond what a float holds exactly): the normal of the corners as
    // given, bit for bit, whether the polygon waited for the output or was
    // filed at once.
    COstrelPaintPolygon slanted;
    slanted.count = 3;
    const int32_t corners[3][3] = {{0, 0, 0}, {1024, 357, 0}, {100, 2047, 1024}};
    for (int i = 0; i < 3; ++i) {
        slanted.vertex[i].x = corners[i][0];
        slanted.vertex[i].y = corners[i][1];
        slanted.vertex[i].z = corners[i][2];
    }
    const CVector3 q0 = slanted.vertex[0].position(), q1 = slanted.vertex[1].position(),
                   q2 = slanted.vertex[2].position();
    CVector3 expected = crossProduct(q1 - q0, q2 - q0);
    expected.divto(1024.0f * 1024.0f);
    expected.normalize();
    for (const bool waits : {true, false}) {
        qel_refptr<CCSGCombiner> c = new CCSGCombiner();
        c->setOrigin(CIVector3(-7000, 300, 20));
        c->setOptimize(!waits);
        c->addPolygon(CIVector3(6000, -20000, 27), slanted);
        ASSERT_NE(c->getFirstPolygon(), nullptr) << waits;
        const CVector3 n = c->getFirstPolygon()->m_normal;
        EXPECT_EQ(std::make_tuple(n.x, n.y, n.z), std::make_tuple(expected.x, expected.y, expected.z)) << waits;
    }
}

TEST_F(Combiner, AVertexOfManyPolygonsKeepsEightReferences)
{
    // Twelve triangles of their own materials around one corner: none merge,
    // the corner references eight of them and all twelve come out.
    for (int k = 0; k < 12; ++k) {
        const float a = float(k) * 0.5236f, b = float(k + 1) * 0.5236f;
        combiner->addPolygon(CIVector3(0, 0, 0), flat({{0, 0}, {std::cos(b) * 2, std::sin(b) * 2},
                                                       {std::cos(a) * 2, std::sin(a) * 2}},
                                                      k + 1));
    }
    EXPECT_EQ(combiner->getPolygonCount(), 12);
    EXPECT_EQ(combiner->vertex(0).useCount, 8);
    combiner->output(painter);
    EXPECT_EQ(painter.polygons.size(), 12u);
    combiner->clear(); // polygons with unreferenced places are released cleanly
    EXPECT_EQ(combiner->getPolygonCount(), 0);
}

// ---------------------------------------------------------------------------

namespace {

class CombinedSolid : public scenetest::VoxelPainterFixture {};

// The six faces of a unit cell, wound so that the face normal points into
// the cell, with their normals.
std::vector<COstrelPaintPolygon> cellFaces()
{
    const int s = 1024;
    const int corners[6][4][3] = {
        {{0, 0, 0}, {0, 0, s}, {0, s, s}, {0, s, 0}}, // -x
        {{s, 0, 0}, {s, s, 0}, {s, s, s}, {s, 0, s}}, // +x
        {{0, 0, 0}, {s, 0, 0}, {s, 0, s}, {0, 0, s}}, // -y
        {{0, s, 0}, {0, s, s}, {s, s, s}, {s, s, 0}}, // +y
        {{0, 0, 0}, {0, s, 0}, {s, s, 0}, {s, 0, 0}}, // -z
        {{0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}}, // +z
    };
    std::vector<COstrelPaintPolygon> faces;
    for (const auto& face : corners) {
        COstrelPaintPolygon p;
        p.count = 4;
        // The corners are listed counter-clockwise from outside; the
        // producers' winding is the reverse.
        for (int i = 0; i < 4; ++i) {
            p.vertex[i].x = face[3 - i][0];
            p.vertex[i].y = face[3 - i][1];
            p.vertex[i].z = face[3 - i][2];
        }
        p.material = 1;
        p.calcPolygonNormal();
        faces.push_back(p);
    }
    return faces;
}

} // namespace

TEST_F(CombinedSolid, ACubeOfCellsBecomesAClosedMeshWithoutInnerFaces)
{
    setMaterial(1, 0, true, false);
    qel_refptr<CCSGCombiner> combiner = new CCSGCombiner(controller->getVoxelSize());
    combiner->setOrigin(CIVector3(0, 0, 0));
    combiner->setOptimize(true);
    const std::vector<COstrelPaintPolygon> faces = cellFaces();
    // The inward normal of the face test: (c1 - c0) x (c2 - c0) points into
    // the cell.
    EXPECT_GT(faces[0].faceNormal().x, 0.5f);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z)
                for (const COstrelPaintPolygon& f : faces)
                    combiner->addPolygon(CIVector3(x, y, z), f);
    EXPECT_EQ(combiner->getPolygonCount(), 6);
    qel_refptr<CStdOstrelPainter> painter = new CStdOstrelPainter(&port, controller.get(), 4, 0, CIVector3(0, 0, 0));
    combiner->output(*painter);
    CGlobalMaterialInstance* pool = painter->findMaterialInstance(0);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->getIndexCount(), 36);
    const std::string obj = (dir / "cube.obj").string();
    {
        std::ofstream out(obj);
        for (int i = 0; i < pool->getVertexCount(); ++i) {
            const CVector3 p = pool->vertexPosition(i);
            out << "v " << p.x << " " << p.y << " " << p.z << "\n";
        }
        for (int i = 0; i < pool->getIndexCount(); i += 3)
            out << "f " << pool->getIndex(i) + 1 << " " << pool->getIndex(i + 1) + 1 << " " << pool->getIndex(i + 2) + 1
                << "\n";
    }
    std::string report;
    EXPECT_EQ(testsupport::runTool(
                  {"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/closed_mesh.py", obj}, &report),
              0)
        << report;
    EXPECT_NE(report.find("triangles 12"), std::string::npos) << report;
    EXPECT_NE(report.find("area 3.375000"), std::string::npos) << report; // 6 faces of 0.75 x 0.75
    painter = nullptr;
    CPainterHashGrids::destroy();
}
