// The voxel mesher over a real world: block faces merged inside their tiles,
// node mesh records, smooth cells with their seams and the water faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/RecordingNodeInfo.h"
#include "support/RecordingPainter.h"
#include "support/VoxelMesherFixture.h"
#include "voxel/PropertyTree.h"
#include "voxel/mesh/VoxelMesher.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/ShapeGenerators.h"

namespace {

using scenetest::PaintRecorder;
using scenetest::RecordingPainter;

class VoxelMesherTest : public scenetest::VoxelMesherFixture {
protected:
    COzeMeshVoxelArray* mesher() const
    {
        return dynamic_cast<COzeMeshVoxelArray*>(COzeCreateVoxelArray::shared(true).get());
    }
    // The quads a recording painter got, as (face normal axis and sign,
    // corner positions in voxels).
    struct Quad {
        CVector3 normal;
        CIVector3 lo, hi;
    };
    static std::vector<Quad> quads(const RecordingPainter& p)
    {
        std::vector<Quad> out;
        for (const auto& rec : p.polygons) {
            Quad q;
            q.normal = rec.polygon.faceNormal();
            q.lo = CIVector3(1 << 30, 1 << 30, 1 << 30);
            q.hi = CIVector3(-(1 << 30), -(1 << 30), -(1 << 30));
            for (int i = 0; i < rec.polygon.count; ++i) {
                const COstrelPaintVertex& v = rec.polygon.vertex[i];
                const CIVector3 w(rec.origin.x * 1024 + v.x, rec.origin.y * 1024 + v.y, rec.origin.z * 1024 + v.z);
                q.lo = CIVector3(std::min(q.lo.x, w.x), std::min(q.lo.y, w.y), std::min(q.lo.z, w.z));
                q.hi = CIVector3(std::max(q.hi.x, w.x), std::max(q.hi.y, w.y), std::max(q.hi.z, w.z));
            }
            out.push_back(q);
        }
        return out;
    }
    // One block pass over box: its polygons, the steps the walker was
    // charged and the cells it meshed, with the switches of both meshers
    // (the immediate and the background one) set by set and put back after;
    // immediately or in slices of one step.
    struct BlockRun {
        std::vector<RecordingPainter::Polygon> polygons;
        // The origins of the painter's setBlock calls, in order (none for a
        // painter that keeps the painters' own setBlock), and where the
        // painter was left.
        std::vector<CIVector3> blocks;
        CIVector3 lastOrigin;
        int64_t steps = 0;
        int64_t cells = 0;
    };
    // With plainPainter the painter keeps the painters' own setBlock (as the
    // game's do) and records no calls of it.
    BlockRun runBlocks(const CIntBox& box, bool slices, const std::function<void(COzeMeshVoxelArray&)>& set,
                       bool plainPainter = false)
    {
        COzeMeshVoxelArray* m = slices ? dynamic_cast<COzeMeshVoxelArray*>(COzeCreateVoxelArray::shared(false).get())
                                       : mesher();
        set(*m);
        BlockRun r;
        RecordingPainter* calls = plainPainter ? nullptr : new RecordingPainter();
        qel_refptr<PaintRecorder> rec(calls ? calls : new PaintRecorder());
        const int64_t cells = m->m_statistics[1];
        const int32_t steps = m->m_stepsUsed;
        if (slices) {
            storage()->createMesh(box, {{rec.get(), 0}}, SOzeCreateInfo{nullptr, 0}, false, false, false);
            for (int i = 0; i < 1000000 && storage()->runBackgroundTraversal(1, 1000.0); ++i) {
            }
        } else {
            mesh(box, {{rec.get(), 0}});
        }
        r.steps = m->m_stepsUsed - steps;
        r.cells = m->m_statistics[1] - cells;
        r.polygons = rec->polygons;
        if (calls)
            r.blocks = calls->blocks;
        r.lastOrigin = rec->getVoxelOrigin();
        m->m_walksNodeMeshes = true;
        m->m_readsCellsFromRuns = true;
        m->m_usesRunWords = true;
        return r;
    }
    // The same polygons in the same order.
    static void expectSamePolygons(const BlockRun& a, const BlockRun& b)
    {
        ASSERT_EQ(a.polygons.size(), b.polygons.size());
        for (size_t i = 0; i < a.polygons.size(); ++i) {
            const COstrelPaintPolygon& p = a.polygons[i].polygon;
            const COstrelPaintPolygon& q = b.polygons[i].polygon;
            ASSERT_EQ(p.count, q.count) << "polygon " << i;
            EXPECT_EQ(p.material, q.material) << "polygon " << i;
            EXPECT_EQ(p.heat, q.heat) << "polygon " << i;
            EXPECT_EQ(a.polygons[i].origin, b.polygons[i].origin) << "polygon " << i;
            for (int k = 0; k < p.count; ++k)
                EXPECT_TRUE(p.vertex[k] == q.vertex[k]) << "polygon " << i << " corner " << k;
        }
    }
    static std::vector<Quad> facing(const std::vector<Quad>& all, const CVector3& n)
    {
        std::vector<Quad> out;
        for (const Quad& q : all)
            if (q.normal.x * n.x + q.normal.y * n.y + q.normal.z * n.z > 0.9f)
                out.push_back(q);
        return out;
    }
};

const CIntBox kBox(8, 8, 8, 40, 40, 40);

TEST_F(VoxelMesherTest, TheFactoryInstallsTheMeshingPasses)
{
    ASSERT_NE(mesher(), nullptr);
    EXPECT_EQ(mesher()->m_name, CQelString(u"COzeCreateVoxelArray"));
}

TEST_F(VoxelMesherTest, ABlockSlabIsSixMergedQuadsClosedAroundItsVolume)
{
    // 4 x 2 x 1 stone cells.
    write([](const CIVector3& p) {
        return p.x >= 10 && p.x < 14 && p.y >= 10 && p.y < 12 && p.z == 10 ? stone() : air();
    });
    qel_refptr<CStdOstrelPainter> solid = painter();
    mesh(kBox, {{solid.get(), 0}});
    const std::vector<Triangle> mesh = triangles(*solid);
    EXPECT_EQ(mesh.size(), 12u);
    EXPECT_TRUE(isClosed(mesh));
    const double v = 0.25;
    EXPECT_NEAR(area(mesh), 2 * (4 * 2 + 4 * 1 + 2 * 1) * v * v, 1e-4);
    // The face normals point into the solid (the painter's winding).
    EXPECT_NEAR(volume(mesh), -8 * v * v * v, 1e-5);
    EXPECT_EQ(mesher()->m_statistics[1], 8);
}

TEST_F(VoxelMesherTest, FacesMergeInsideTheirTileOnly)
{
    // A row of stone at x 10..13 with tile 4: the top face splits at x = 12,
    // where a tile starts.
    tables()->getMaterialInfo(2)->globalRepeat = 4;
    write([](const CIVector3& p) { return p.x >= 10 && p.x < 14 && p.y == 10 && p.z == 10 ? stone() : air(); });
    qel_refptr<RecordingPainter> rec(new RecordingPainter());
    mesh(kBox, {{rec.get(), 0}});
    std::vector<Quad> top = facing(quads(*rec), CVector3(0, -1, 0)); // into the solid: the top face
    ASSERT_EQ(top.size(), 2u);
    std::sort(top.begin(), top.end(), [](const Quad& a, const Quad& b) { return a.lo.x < b.lo.x; });
    EXPECT_EQ(top[0].lo.x, 10 * 1024);
    EXPECT_EQ(top[0].hi.x, 12 * 1024);
    EXPECT_EQ(top[1].lo.x, 12 * 1024);
    EXPECT_EQ(top[1].hi.x, 14 * 1024);
    // The -z faces: the same split.
    EXPECT_EQ(facing(quads(*rec), CVector3(0, 0, 1)).size(), 2u);
    // Ends are single faces.
    EXPECT_EQ(facing(quads(*rec), CVector3(1, 0, 0)).size(), 1u);
}

TEST_F(VoxelMesherTest, TileSizesAreClampedAndARepeatOfZeroDoesNotDivide)
{
    // Tile 0 counts as 1 (every face alone), tile 100 as 16; a repeat of 0
    // gives finite texture coordinates.
    struct Case {
        int32_t repeat;
        size_t topQuads;
    };
    for (const Case& c : {Case{0, 20}, Case{100, 2}}) {
        tables()->getMaterialInfo(2)->globalRepeat = c.repeat;
        tables()->getMaterialInfo(2)->layerRepeat[0] = 0;
        write([](const CIVector3& p) { return p.x >= 8 && p.x < 28 && p.y == 10 && p.z == 10 ? stone() : air(); });
        qel_refptr<RecordingPainter> rec(new RecordingPainter());
        mesh(kBox, {{rec.get(), 0}});
        EXPECT_EQ(facing(quads(*rec), CVector3(0, -1, 0)).size(), c.topQuads) << c.repeat;
        for (const auto& p : rec->polygons)
            for (int i = 0; i < p.polygon.count; ++i)
                ASSERT_TRUE(std::isfinite(p.polygon.vertex[i].u) && std::isfinite(p.polygon.vertex[i].v));
    }
}

TEST_F(VoxelMesherTest, QuadsTakeTheMaterialsTextureAsItIsWhenTheRunStarts)
{
    // Texture corners, layer and layer flags changed between two runs of
    // the same mesher: the second run's quads carry the new ones (corners
    // spread over the region, then one point of it).
    write([](const CIVector3& p) { return p.x >= 10 && p.x < 14 && p.y == 10 && p.z == 10 ? stone() : air(); });
    struct Case {
        CVector3 corner0, corner1;
        bool flat;
    };
    for (const Case& c : {Case{CVector3(0.0f, 0.0f, 1.0f), CVector3(0.5f, 0.5f, 1.0f), false},
                          Case{CVector3(0.5f, 0.25f, 2.0f), CVector3(1.0f, 1.0f, 2.0f), true}}) {
        COstrelMaterialInfo* info = tables()->getMaterialInfo(2);
        for (int a = 0; a < 3; ++a) {
            info->getLayerSet(0).sub[a].corner0 = c.corner0;
            info->getLayerSet(0).sub[a].corner1 = c.corner1;
            info->layerFlags[a] = c.flat;
        }
        qel_refptr<RecordingPainter> rec(new RecordingPainter());
        mesh(kBox, {{rec.get(), 0}});
        ASSERT_FALSE(rec->polygons.empty());
        bool spread = false;
        for (const auto& p : rec->polygons)
            for (int i = 0; i < p.polygon.count; ++i) {
                const COstrelPaintVertex& v = p.polygon.vertex[i];
                EXPECT_EQ(v.layer, int32_t(c.corner0.z));
                EXPECT_GE(v.u, c.corner0.x);
                EXPECT_LE(v.u, c.corner1.x);
                EXPECT_GE(v.v, c.corner0.y);
                EXPECT_LE(v.v, c.corner1.y);
                spread = spread || v.u != c.corner0.x || v.v != c.corner0.y;
            }
        EXPECT_EQ(spread, !c.flat);
    }
}

TEST_F(VoxelMesherTest, HiddenFacesAreLeftOutWithinOneOcclusionGroup)
{
    // Two stone cubes side by side share no face; a cube of another group
    // (first side 6) does not hide the stone's face.
    tables()->getBlockInfo(3)->firstSide = 6;
    tables()->updateQueryType(3);
    write([](const CIVector3& p) {
        if (p.y != 10 || p.z != 10)
            return air();
        return p.x == 10 || p.x == 11 ? stone() : p.x == 12 ? brick() : air();
    });
    qel_refptr<RecordingPainter> rec(new RecordingPainter());
    mesh(kBox, {{rec.get(), 0}});
    const std::vector<Quad> all = quads(*rec);
    // Into +x (the -x faces): stone at 10 and brick at 12. Into -x (the +x
    // faces): the stone's at 12 (the brick does not hide it) and the brick's.
    std::vector<Quad> minusX = facing(all, CVector3(1, 0, 0));
    std::vector<Quad> plusX = facing(all, CVector3(-1, 0, 0));
    EXPECT_EQ(minusX.size(), 2u);
    ASSERT_EQ(plusX.size(), 2u);
    std::set<int> at;
    for (const Quad& q : plusX)
        at.insert(q.lo.x);
    EXPECT_EQ(at, (std::set<int>{12 * 1024, 13 * 1024}));
}

TEST_F(VoxelMesherTest, AMergeStopsWhereTheClassOrTheOcclusionGroupChanges)
{
    // An 8 x 1 x 8 patch at y = 10 inside one 16-voxel tile, stone on one
    // side of x = 20 (or z = 20), the second type on the other: its tops
    // merge into one quad only when the second type has stone's class and
    // group, in either merge direction.
    struct Case {
        int32_t material, firstSide;
        bool alongX;
        size_t tops;
    };
    for (const Case& c : {Case{3, 0, true, 2}, Case{3, 0, false, 2}, Case{2, 6, true, 2}, Case{2, 6, false, 2},
                          Case{2, 0, true, 1}, Case{2, 0, false, 1}}) {
        tables()->getMaterialInfo(2)->globalRepeat = 16;
        tables()->getMaterialInfo(3)->globalRepeat = 16;
        tables()->getBlockInfo(3)->material = c.material;
        tables()->getBlockInfo(3)->firstSide = c.firstSide;
        tables()->updateQueryType(3);
        write([&c](const CIVector3& p) {
            if (p.y != 10 || p.x < 16 || p.x >= 24 || p.z < 16 || p.z >= 24)
                return air();
            return (c.alongX ? p.x : p.z) < 20 ? stone() : brick();
        });
        qel_refptr<RecordingPainter> rec(new RecordingPainter());
        mesh(kBox, {{rec.get(), 0}});
        const std::vector<Quad> tops = facing(quads(*rec), CVector3(0, -1, 0));
        ASSERT_EQ(tops.size(), c.tops) << c.material << " " << c.firstSide << " " << c.alongX;
        int area = 0;
        for (const Quad& q : tops) {
            area += (q.hi.x - q.lo.x) / 1024 * ((q.hi.z - q.lo.z) / 1024);
            if (c.tops == 2) {
                // Each quad lies on one side of the border.
                const int lo = c.alongX ? q.lo.x : q.lo.z, hi = c.alongX ? q.hi.x : q.hi.z;
                EXPECT_TRUE(hi <= 20 * 1024 || lo >= 20 * 1024) << lo << ".." << hi;
            }
        }
        EXPECT_EQ(area, 64);
    }
}

TEST_F(VoxelMesherTest, AFaceIsEmittedOncePerRunAndAgainInTheNextRun)
{
    write([](const CIVector3& p) { return p.x >= 10 && p.x < 12 && p.y == 10 && p.z >= 10 && p.z < 12 ? stone() : air(); });
    qel_refptr<RecordingPainter> rec(new RecordingPainter());
    mesh(kBox, {{rec.get(), 0}});
    const size_t first = rec->polygons.size();
    EXPECT_EQ(first, 6u); // a 2 x 1 x 2 box: one merged quad per side
    mesh(kBox, {{rec.get(), 0}});
    EXPECT_EQ(rec->polygons.size(), 2 * first);
}

TEST_F(VoxelMesherTest, TheNodeWalkOfTheBlockPassIsTheWalkersWalk)
{
    // Stone and brick with holes, tiles of 4 and 3, across node borders; a
    // box that cuts nodes. The block pass walking the cells of each node
    // mesh itself (reading cells from the leaves' runs) and the walker
    // doing it (decoding the leaves) paint the same polygons in the same
    // order and charge the same steps, immediately and in slices of one
    // step.
    tables()->getMaterialInfo(2)->globalRepeat = 4;
    tables()->getMaterialInfo(3)->globalRepeat = 3;
    write([](const CIVector3& p) {
        if (p.y >= 20 + (p.x * 7 + p.z * 3) % 9 || (p.x / 3 + p.y / 2 + p.z) % 11 == 0)
            return air();
        return (p.x + p.z) % 5 == 0 ? brick() : stone();
    });
    const CIntBox box(5, 9, 6, 43, 38, 40);
    const auto run = [&](bool inPlace, bool slices) {
        return runBlocks(box, slices, [inPlace](COzeMeshVoxelArray& m) {
            m.m_walksNodeMeshes = inPlace;
            m.m_readsCellsFromRuns = inPlace;
        });
    };
    for (bool slices : {false, true}) {
        SCOPED_TRACE(slices ? "in slices" : "immediate");
        const BlockRun walker = run(false, slices);
        const BlockRun inPlace = run(true, slices);
        ASSERT_GT(walker.polygons.size(), 100u);
        EXPECT_EQ(inPlace.steps, walker.steps);
        EXPECT_EQ(inPlace.cells, walker.cells);
        expectSamePolygons(walker, inPlace);
    }
}

TEST_F(VoxelMesherTest, TheNodeWalkGivesThePaintersEveryCellTheWalkerGivesThem)
{
    // Hills with caves of two cube types over a stone floor, a slab in the
    // air, a pool of water
    // cells, shaped cubes, a block that paints itself and burning cells, in
    // boxes on the nodes' borders, cutting nodes and reaching the written
    // cube's edges: the node walk (cells hidden or merged passed over by
    // their words) and the face tests reading the cells give the painter
    // the walker's setBlock calls, polygons and origins in the same order,
    // and the same steps and cell counts.
    qel_refptr<scenetest::RecordingNodeInfo> lamp(new scenetest::RecordingNodeInfo(controller.get()));
    tables()->defineCubeBlock(CQelString(u"lamp"), 4, 2, lamp.get());
    tables()->getBlockInfo(4)->blockKind = 3;
    tables()->updateQueryType(4);
    tables()->getMaterialInfo(2)->globalRepeat = 4;
    TOstrelData ramp = stone();
    setShapeWord(ramp, 0x11, 1);
    write([ramp](const CIVector3& p) {
        // A hollow with a slab floating over it.
        const bool hollow = p.x >= 10 && p.x < 20 && p.z >= 26 && p.z < 36;
        const int top = hollow ? 6 : 14 + (p.x * 7 + p.z * 3) % 9 + (p.x / 8 + p.z / 8) % 3;
        if (p.y < 4 || (hollow && p.y >= 26 && p.y < 30))
            return stone();
        if (p.y == top && (p.x + p.z) % 6 == 0)
            return ramp;
        if (p.y == top && (p.x * 3 + p.z) % 17 == 0)
            return TOstrelData(4, 0, 0);
        if (p.y >= top || (p.x / 3 + p.y / 2 + p.z) % 11 == 0) {
            TOstrelData c = air();
            if (p.x >= 20 && p.x < 30 && p.z >= 12 && p.z < 20 && p.y >= 10 && p.y < 26)
                c.setWaterAmount(uint32_t(8 + p.x % 8));
            return c;
        }
        TOstrelData c = (p.x + p.z) % 5 == 0 ? brick() : stone();
        if ((p.x * 5 + p.y) % 23 == 0)
            c.setFireValue(7);
        return c;
    });
    // Brick in the stone's occlusion group, then in a group of its own.
    const std::vector<std::pair<CIntBox, int32_t>> cases = {{CIntBox(8, 0, 8, 40, 40, 40), 0},
                                                            {CIntBox(5, 9, 6, 43, 38, 40), 0},
                                                            {CIntBox(0, 0, 0, 48, 48, 48), 0},
                                                            {CIntBox(5, 9, 6, 43, 38, 40), 6}};
    for (const auto& [box, brickSide] : cases)
        for (bool slices : {false, true}) {
            SCOPED_TRACE(std::string(slices ? "in slices" : "immediate") + ", brick faces from " +
                         std::to_string(brickSide));
            tables()->getBlockInfo(3)->firstSide = brickSide;
            runBlocks(box, slices, [](COzeMeshVoxelArray&) {});
            const BlockRun walker = runBlocks(box, slices, [](COzeMeshVoxelArray& m) {
                m.m_walksNodeMeshes = false;
                m.m_readsCellsFromRuns = false;
            });
            const BlockRun inPlace = runBlocks(box, slices, [](COzeMeshVoxelArray&) {});
            const BlockRun cells = runBlocks(box, slices, [](COzeMeshVoxelArray& m) { m.m_usesRunWords = false; });
            // A painter that keeps the painters' own setBlock is placed only
            // where it is read: it must be where every call would have left
            // it, when the lamp paints itself, at every polygon and at the end.
            lamp->calls.clear();
            const BlockRun plain = runBlocks(box, slices, [](COzeMeshVoxelArray&) {}, true);
            ASSERT_FALSE(lamp->calls.empty());
            for (const scenetest::RecordingNodeInfo::Call& call : lamp->calls)
                EXPECT_EQ(call.painterOrigin, call.position);
            ASSERT_GT(walker.polygons.size(), 100u);
            ASSERT_GT(walker.blocks.size(), 1000u);
            for (const BlockRun* other : {&inPlace, &cells, &plain}) {
                EXPECT_EQ(other->steps, walker.steps);
                EXPECT_EQ(other->cells, walker.cells);
                EXPECT_EQ(other->lastOrigin, walker.lastOrigin);
                if (other != &plain) {
                    EXPECT_TRUE(other->blocks == walker.blocks);
                }
                expectSamePolygons(walker, *other);
            }
        }
    EXPECT_FALSE(lamp->calls.empty());
}

// The arrays both meshers keep from run to run (face masks, cell cache,
// hider words) go at the memory watch's step when no run began since the
// step before, and stay while meshing goes on; a run after the release
// makes them again and paints what a run over kept arrays paints.
TEST_F(VoxelMesherTest, TheKeptArraysGoAfterAnIdleStepAndTheNextRunPaintsAsBefore)
{
    tables()->getMaterialInfo(2)->globalRepeat = 4;
    write([](const CIVector3& p) {
        const int top = 14 + (p.x * 7 + p.z * 3) % 9;
        if (p.y >= top || (p.x / 3 + p.y / 2 + p.z) % 11 == 0) {
            TOstrelData c = air();
            if (p.x >= 20 && p.x < 30 && p.z >= 12 && p.z < 20 && p.y >= 10 && p.y < 26)
                c.setWaterAmount(uint32_t(8 + p.x % 8));
            return c;
        }
        return (p.x + p.z) % 5 == 0 ? brick() : stone();
    });
    const CIntBox box(5, 0, 6, 43, 38, 40);
    const auto scratchOf = [](bool slices) {
        return COzeCreateVoxelArray::shared(!slices)->scratchBytes();
    };
    for (bool slices : {false, true}) {
        SCOPED_TRACE(slices ? "in slices" : "immediate");
        const BlockRun kept = runBlocks(box, slices, [](COzeMeshVoxelArray&) {});
        ASSERT_GT(kept.polygons.size(), 100u);
        const int64_t held = scratchOf(slices);
        ASSERT_GT(held, 0) << "the run keeps its arrays";
        EXPECT_EQ(COzeCreateVoxelArray::sharedScratchBytes(), scratchOf(false) + scratchOf(true));
        // A run since the last step: nothing goes.
        COzeCreateVoxelArray::releaseIdleSharedScratch();
        EXPECT_EQ(scratchOf(slices), held);
        // No run since: everything goes.
        EXPECT_GE(COzeCreateVoxelArray::releaseIdleSharedScratch(), held);
        EXPECT_EQ(scratchOf(slices), 0);
        const BlockRun remade = runBlocks(box, slices, [](COzeMeshVoxelArray&) {});
        EXPECT_EQ(remade.steps, kept.steps);
        EXPECT_EQ(remade.cells, kept.cells);
        EXPECT_TRUE(remade.blocks == kept.blocks);
        expectSamePolygons(kept, remade);
        EXPECT_GT(scratchOf(slices), 0);
        // And once more over arrays made again after the release.
        const BlockRun again = runBlocks(box, slices, [](COzeMeshVoxelArray&) {});
        expectSamePolygons(kept, again);
    }
}

TEST_F(VoxelMesherTest, APainterKeepingTheOwnSetBlockIsToldApartFromOneThatChangesIt)
{
    // The mesher places painters only where they are read when their setBlock
    // is the painters' own; one that changes it gets every call.
    qel_refptr<PaintRecorder> plain(new PaintRecorder());
    qel_refptr<RecordingPainter> recording(new RecordingPainter());
    EXPECT_TRUE(plain->keepsOwnSetBlock());
    EXPECT_FALSE(recording->keepsOwnSetBlock());
    // Placed either way, both end where setBlock puts them.
    plain->placeAtBlock(CIVector3(3, -4, 5), 0.25f);
    recording->placeAtBlock(CIVector3(3, -4, 5), 0.25f);
    for (COstrelPainter* p : {static_cast<COstrelPainter*>(plain.get()), static_cast<COstrelPainter*>(recording.get())}) {
        EXPECT_EQ(p->getVoxelOrigin(), CIVector3(3, -4, 5));
        EXPECT_FLOAT_EQ(p->getVoxelSize(), 0.25f);
        const CVector3 w = p->toWorld(CVector3(1, 1, 1));
        EXPECT_FLOAT_EQ(w.x, 1.0f);
        EXPECT_FLOAT_EQ(w.y, -0.75f);
        EXPECT_FLOAT_EQ(w.z, 1.5f);
    }
    EXPECT_EQ(recording->blocks, std::vector<CIVector3>{CIVector3(3, -4, 5)});
}

TEST_F(VoxelMesherTest, TheRunsWordsAnswerWhatTheCellsAnswer)
{
    // The faces shown, hidden and merged from the run's words against the
    // same tests reading the cells, over a box on the 8-voxel cubes' borders
    // and one that cuts cubes: the same polygons in the same order, at once
    // and in slices (a suspended walk hands its merged faces on).
    tables()->getMaterialInfo(2)->globalRepeat = 4;
    tables()->getMaterialInfo(3)->globalRepeat = 16;
    write([](const CIVector3& p) {
        if (p.y >= 18 + (p.x * 5 + p.z * 3) % 13 || (p.x / 2 + p.y / 3 + p.z) % 7 == 0)
            return air();
        return (p.x / 3 + p.z) % 4 == 0 ? brick() : stone();
    });
    for (const CIntBox& box : {CIntBox(8, 8, 8, 40, 40, 40), CIntBox(5, 9, 6, 43, 38, 40)})
        for (bool slices : {false, true}) {
            SCOPED_TRACE(slices ? "in slices" : "immediate");
            // The first run over a box after another box may be charged
            // other steps (the nodes' flags are recomputed as it goes): the
            // runs compared both follow one.
            runBlocks(box, slices, [](COzeMeshVoxelArray&) {});
            const BlockRun cells = runBlocks(box, slices, [](COzeMeshVoxelArray& m) { m.m_usesRunWords = false; });
            const BlockRun words = runBlocks(box, slices, [](COzeMeshVoxelArray&) {});
            ASSERT_GT(cells.polygons.size(), 100u);
            EXPECT_EQ(words.steps, cells.steps);
            expectSamePolygons(cells, words);
        }
}

TEST_F(VoxelMesherTest, TheMergeInsideTheVisibleSidesGivesWhatTheCellTestsGive)
{
    // The merge stepped through the run's visible sides (its rows as long as
    // the box and the tile let them be, the quads kept by the combiner
    // without its tests) against the merge through the cell tests: the same
    // polygons in the same order, corner words, material and heat, at once
    // and in slices, over worlds whose tiles the box's edges cut, with
    // several classes and heat levels, water beside and inside the blocks
    // and shaped cubes among them.
    TOstrelData ramp = stone();
    setShapeWord(ramp, 0x11, 1);
    TOstrelData water;
    water.setWaterAmount(15);
    const auto hilly = [](const CIVector3& p) { return p.y >= 18 + (p.x * 5 + p.z * 3) % 13; };
    struct Case {
        const char* name;
        int stoneTile, brickTile;
        CIntBox box;
        std::function<TOstrelData(const CIVector3&)> cell;
    };
    const Case cases[] = {
        {"tiles cut by the box", 3, 16, CIntBox(5, 9, 6, 43, 38, 41),
         [&](const CIVector3& p) {
             if (hilly(p) || (p.x / 4 + p.y / 5 + p.z / 3) % 9 == 0)
                 return air();
             return (p.x / 7 + p.z / 5) % 3 == 0 ? brick() : stone();
         }},
        {"one-cell and four-cell tiles", 1, 4, CIntBox(8, 8, 8, 40, 40, 40),
         [&](const CIVector3& p) {
             if (hilly(p))
                 return air();
             return (p.x + p.z) % 2 == 0 ? brick() : stone();
         }},
        {"classes and heat levels", 4, 3, CIntBox(6, 8, 7, 41, 40, 38),
         [&](const CIVector3& p) {
             if (hilly(p) || (p.x / 3 + p.z / 2 + p.y) % 11 == 0)
                 return air();
             TOstrelData c = (p.z / 6) % 2 == 0 ? stone() : brick();
             c.setMaterial(uint32_t((p.x / 5 + p.y / 4) % 3 == 0));
             c.setFireValue(uint32_t((p.x / 6 + p.z / 4) % 4) * 5);
             return c;
         }},
        {"water beside and inside", 16, 2, CIntBox(8, 8, 8, 40, 40, 40),
         [&](const CIVector3& p) {
             if (hilly(p))
                 return p.y < 24 && (p.x + p.z) % 5 != 0 ? water : air();
             TOstrelData c = (p.x / 3) % 2 == 0 ? stone() : brick();
             if ((p.x + p.y + p.z) % 7 == 0)
                 c.setWaterAmount(8);
             return c;
         }},
        {"shaped cubes", 8, 4, CIntBox(8, 8, 8, 40, 40, 40),
         [&](const CIVector3& p) {
             if (hilly(p))
                 return air();
             return (p.x * 7 + p.y * 3 + p.z) % 17 == 0 ? ramp : (p.x / 5) % 2 == 0 ? brick() : stone();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tables()->getMaterialInfo(2)->globalRepeat = c.stoneTile;
        tables()->getMaterialInfo(3)->globalRepeat = c.brickTile;
        write(c.cell);
        for (bool slices : {false, true}) {
            SCOPED_TRACE(slices ? "in slices" : "immediate");
            runBlocks(c.box, slices, [](COzeMeshVoxelArray&) {});
            const BlockRun cells =
                runBlocks(c.box, slices, [](COzeMeshVoxelArray& m) { m.m_usesRunWords = false; });
            const BlockRun words = runBlocks(c.box, slices, [](COzeMeshVoxelArray&) {});
            ASSERT_GT(cells.polygons.size(), 100u);
            expectSamePolygons(cells, words);
        }
    }
}

TEST_F(VoxelMesherTest, ABackgroundRunSeesCellsWrittenBetweenItsSlices)
{
    // Tiles of 3 cross the node border at y = 16: the -x face of the column
    // y 15..17 (x = 8, the box's low side) merges from the node below into
    // the one above and reads x = 7 there, outside the box, in the leaf that
    // the cell at y = 20 of the upper node reads later.
    tables()->getMaterialInfo(2)->globalRepeat = 3;
    const CIVector3 later(8, 20, 10);
    write([&](const CIVector3& p) {
        return p.x == 8 && p.z == 10 && ((p.y >= 15 && p.y < 18) || p.y == later.y) ? stone() : air();
    });
    qel_refptr<RecordingPainter> rec(new RecordingPainter());
    storage()->createMesh(kBox, {{rec.get(), 0}}, SOzeCreateInfo{nullptr, 0}, false, false, false);
    const auto met = [&](const CIVector3& p) {
        return std::find(rec->blocks.begin(), rec->blocks.end(), p) != rec->blocks.end();
    };
    const CIVector3 lower(8, 15, 10);
    for (int i = 0; i < 100000 && !met(lower) && storage()->runBackgroundTraversal(1, 1000.0); ++i) {
    }
    ASSERT_TRUE(met(lower));
    ASSERT_FALSE(met(later)) << "the upper node comes in a later slice";
    // Stone beside the cell still to come, outside the run's (locked) box.
    write([&](const CIVector3& p) { return p == CIVector3(7, later.y, later.z) ? stone() : air(); },
          CIntBox(0, 16, 8, 8, 24, 16));
    for (int i = 0; i < 100000 && storage()->runBackgroundTraversal(1000, 1000.0); ++i) {
    }
    ASSERT_TRUE(storage()->isMesherIdle());
    // The -x faces (normal into the solid along +x): the column's merged
    // quad; the later cell's face is hidden by the new stone.
    const std::vector<Quad> west = facing(quads(*rec), CVector3(1, 0, 0));
    ASSERT_EQ(west.size(), 1u);
    EXPECT_EQ(west[0].lo.y, 15 * 1024);
    EXPECT_EQ(west[0].hi.y, 18 * 1024);
}

TEST_F(VoxelMesherTest, EveryBindingPainterGetsTheBlockQuads)
{
    write([](const CIVector3& p) { return p == CIVector3(20, 20, 20) ? stone() : air(); });
    qel_refptr<RecordingPainter> main(new RecordingPainter()), lod(new RecordingPainter());
    mesh(kBox, {{main.get(), 0}, {lod.get(), 2}});
    EXPECT_EQ(main->polygons.size(), 6u);
    EXPECT_EQ(lod->polygons.size(), 6u);
    // Without a level-0 binding the block pass meshes nothing.
    qel_refptr<RecordingPainter> alone(new RecordingPainter());
    mesh(kBox, {{alone.get(), 2}});
    EXPECT_TRUE(alone->polygons.empty());
    // An empty list meshes nothing.
    mesh(kBox, {});
    EXPECT_EQ(mesher()->m_minLevel, COzeCreateVoxelArray::kNoLevel);
}

TEST_F(VoxelMesherTest, MeshingABoxTwiceLeavesEachNodeTheRangesOfTheSecondRun)
{
    write([](const CIVector3& p) { return p.x >= 10 && p.x < 20 && p.y == 10 && p.z >= 10 && p.z < 13 ? stone() : air(); });
    qel_refptr<CStdOstrelPainter> solid = painter();
    mesh(kBox, {{solid.get(), 0}});
    const size_t once = triangles(*solid).size();
    ASSERT_GT(once, 0u);
    // Mark the box for rebuilding (as an edit does) and mesh it again: the
    // painter holds the same triangles, not twice as many.
    solid->releaseHashTables();
    solid->bindHashTables(4, 0);
    mesh(kBox, {{solid.get(), 0}});
    EXPECT_EQ(triangles(*solid).size(), once);
    EXPECT_TRUE(isClosed(triangles(*solid)));
}

// Each node mesh reaches the painter as made, with nothing recorded, though
// the painter left marks in those of other nodes without recording a range
// (which lets them go) and kept ranges in a few.
TEST_F(VoxelMesherTest, EveryNodeMeshReachesThePainterAsNew)
{
    struct MarkingPainter : RecordingPainter {
        void setOneMeshData(COneMeshData* owner) override
        {
            if (owner) {
                ++owners;
                fresh += owner->m_a == -1 && owner->m_b == -1 && owner->m_c == 0 && !owner->m_next;
            }
            current = owner;
        }
        void paintPolygon(const COstrelPaintPolygon& polygon) override
        {
            RecordingPainter::paintPolygon(polygon);
            if (!current)
                return;
            current->m_b = 5;
            current->m_c = 1;
            if (polygon.material == 3)
                current->m_a = int32_t(polygons.size());
        }
        COneMeshData* current = nullptr;
        int owners = 0, fresh = 0;
    };
    write([](const CIVector3& p) {
        if ((p.x * 7 + p.y * 3 + p.z * 5) % 11 == 0 || p.y > 30)
            return air();
        return (p.x / 8 + p.z / 8) % 5 == 0 ? brick() : stone();
    });
    qel_refptr<MarkingPainter> marking(new MarkingPainter());
    qel_refptr<RecordingPainter> plain(new RecordingPainter());
    mesh(kBox, {{marking.get(), 0}});
    EXPECT_GT(marking->owners, 20);
    EXPECT_EQ(marking->fresh, marking->owners);
    // What it painted is what a painter recording nothing is given.
    mesh(kBox, {{plain.get(), 0}});
    ASSERT_EQ(plain->polygons.size(), marking->polygons.size());
    for (size_t i = 0; i < plain->polygons.size(); ++i) {
        const COstrelPaintPolygon &a = plain->polygons[i].polygon, &b = marking->polygons[i].polygon;
        ASSERT_EQ(a.material, b.material) << i;
        ASSERT_EQ(a.count, b.count) << i;
        for (int v = 0; v < a.count; ++v)
            ASSERT_TRUE(a.vertex[v].x == b.vertex[v].x && a.vertex[v].y == b.vertex[v].y &&
                        a.vertex[v].z == b.vertex[v].z)
                << i;
    }
}

TEST_F(VoxelMesherTest, ASecondDirectionRowFailingInItsLastColumnIsDroppedWhole)
{
    // Tops of a 3 x 2 patch at y = 10; the top of (12, 10, 11) is covered
    // by a stone above it, so the second row fails in its last column.
    write([](const CIVector3& p) {
        const bool patch = p.y == 10 && p.x >= 10 && p.x < 13 && p.z >= 10 && p.z < 12;
        return patch || p == CIVector3(12, 11, 11) ? stone() : air();
    });
    qel_refptr<RecordingPainter> rec(new RecordingPainter());
    mesh(kBox, {{rec.get(), 0}});
    std::vector<int> widths;
    for (const Quad& q : facing(quads(*rec), CVector3(0, -1, 0)))
        if (q.lo.y == 11 * 1024)
            widths.push_back((q.hi.x - q.lo.x) / 1024 * ((q.hi.z - q.lo.z) / 1024));
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<int>{2, 3}));
}

TEST_F(VoxelMesherTest, BlocksWithTheirOwnGeometryPaintThemselvesIntoEveryBinding)
{
    qel_refptr<scenetest::RecordingNodeInfo> info(new scenetest::RecordingNodeInfo(controller.get()));
    tables()->defineCubeBlock(CQelString(u"lamp"), 4, 2, info.get());
    tables()->getBlockInfo(4)->blockKind = 3;
    tables()->updateQueryType(4);
    write([](const CIVector3& p) { return p == CIVector3(20, 21, 22) ? TOstrelData(4, 0, 0) : air(); });
    qel_refptr<RecordingPainter> main(new RecordingPainter()), lod(new RecordingPainter());
    mesh(kBox, {{main.get(), 0}, {lod.get(), 1}});
    ASSERT_EQ(info->calls.size(), 2u);
    EXPECT_EQ(info->calls[0].painter, main.get());
    EXPECT_EQ(info->calls[0].lod, 0);
    EXPECT_EQ(info->calls[1].painter, lod.get());
    EXPECT_EQ(info->calls[1].lod, 1);
    EXPECT_EQ(info->calls[0].position, CIVector3(20, 21, 22));
    EXPECT_EQ(info->calls[0].blockInfo, tables()->getBlockInfo(4));
    EXPECT_TRUE(main->polygons.empty()); // no cube faces of its own
}

TEST_F(VoxelMesherTest, AShapedCubePaintsItsShapeAndOnlyTheFacesItCovers)
{
    TOstrelData ramp = stone();
    setShapeWord(ramp, 0x11, 1); // run 1, rise 1
    write([ramp](const CIVector3& p) { return p == CIVector3(20, 20, 20) ? ramp : air(); });
    qel_refptr<RecordingPainter> rec(new RecordingPainter());
    mesh(kBox, {{rec.get(), 0}});
    ASSERT_FALSE(rec->polygons.empty());
    bool slope = false;
    for (const auto& p : rec->polygons) {
        const CVector3 n = p.polygon.faceNormal();
        slope = slope || (std::fabs(n.x) < 0.99f && std::fabs(n.y) < 0.99f && std::fabs(n.z) < 0.99f);
    }
    EXPECT_TRUE(slope);
    // Fewer full faces than a cube: the ramp covers some sides only.
    const int covered = controller->getGenerator(1)->getCoveredFaces(0x11);
    EXPECT_NE(covered, 63);
}

} // namespace

// Meshing changes no voxel: a big segment saved before its blocks were
// meshed is saved at about its size after. The ranges the mesher keeps at the
// nodes it walks belong to this run's meshes and stay out of the file (here
// they added 385 bytes, 2.9 %); what is left is the blocks' update marks the
// mesher clears (110 bytes, 0.8 %).
TEST_F(VoxelMesherTest, ASegmentSavedBeforeMeshingKeepsItsSizeAfter)
{
    write([](const CIVector3& p) {
        if (p.y < 10 + (p.x * 7 + p.z * 3) % 5)
            return stone();
        return p.y < 14 && p.x % 5 == 0 ? brick() : air();
    });
    const CQelString file = path("segment.bin");
    const std::filesystem::path onDisk(toUtf8(file));
    ASSERT_EQ(storage()->writeSegmentFile(CIVector2(0, 0), file), 0);
    const uintmax_t saved = std::filesystem::file_size(onDisk);
    qel_refptr<CStdOstrelPainter> blocks = painter();
    mesh(CIntBox(0, 0, 0, kEdge, kEdge, kEdge), {{blocks.get(), 0}});
    ASSERT_FALSE(triangles(*blocks).empty()) << "the mesher painted nothing";
    ASSERT_EQ(storage()->writeSegmentFile(CIVector2(0, 0), file), 0);
    const uintmax_t after = std::filesystem::file_size(onDisk);
    EXPECT_LE(after, saved + saved / 100) << "meshing made the saved segment grow from " << saved << " to " << after;
}
