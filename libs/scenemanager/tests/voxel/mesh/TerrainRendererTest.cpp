// The terrain renderer (segment infos, render blocks, the listener the
// controller talks to) and the block mesh job, over a real controller and
// system port with the test mesher painting listed cubes and polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "engine/Engine3D.h"
#include "scene/Instance.h"
#include "scenegraph/World.h"
#include "voxel/jobs/VoxelJobFactory.h"
#include "scenegraph/Object3D.h"
#include "voxel/storage/RootNode.h"
#include "scene/Mesh.h"
#include "support/TerrainRendererFixture.h"
#include "support/WorkingSetBlockJob.h"
#include "text/TextConvert.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/MeshDataJob.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/SegmentData.h"

namespace {

using scenetest::cubePolygons;

const CIVector3 kTerrainBlock(3, 1, -2);
const CIVector2 kTerrainBigSegment(0, -1); // holds columns 0..7 x -8..-1

class TerrainRenderer : public scenetest::TerrainRendererFixture {
protected:
    void SetUp() override
    {
        TerrainRendererFixture::SetUp();
        loadColumns(kTerrainBigSegment);
        factory.script.cubes.push_back({CIVector3(1, 2, 3), 1});
        factory.script.water = cubePolygons(CIVector3(5, 5, 5), 1);
        factory.script.water.resize(1);
    }
    // The block's voxel box from the storage.
    CIntBox blockBox(const CIVector3& b) { return controller->getStorage()->getBlockBox(b); }
    std::string name(scenemanager::BaseMesh* mesh) { return mesh ? toUtf8(mesh->getName()) : "<none>"; }
    // A job of the working set (hash column 0, asynchronous), run to its end.
    void runWorkingSetJob(const CIVector3& b, int buildLevels)
    {
        scenetest::runWorkingSetBlockJob(terrain.get(), controller.get(), b, buildLevels);
    }
};

TEST_F(TerrainRenderer, SolidLevelsSwitchAtDistancesScaledByTheControllersClampedFactor)
{
    struct Case {
        float scale;
        float distances[4];
    };
    for (const Case& c : {Case{0, {1.6f, 5.0f, 8.9f, 12.5f}}, Case{1, {16, 50, 89, 125}},
                          Case{0.5f, {8.0f, 25.0f, 44.5f, 62.5f}}, Case{20, {160, 500, 890, 1250}}}) {
        controller->setLodDistanceScale(c.scale);
        ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
        scenemanager::LODMesh* solid = block(kTerrainBlock)->getSolidMesh();
        ASSERT_NE(solid, nullptr);
        ASSERT_EQ(solid->getLevelCount(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(solid->getSwitchDistance(i), c.distances[i]) << c.scale << " level " << i;
            EXPECT_FLOAT_EQ(CQel3DMeshDataJob::switchDistance(i, c.scale), c.distances[i]);
        }
        scenemanager::LODMesh* water = block(kTerrainBlock)->getWaterMesh();
        ASSERT_NE(water, nullptr);
        ASSERT_EQ(water->getLevelCount(), 1);
        EXPECT_FLOAT_EQ(water->getSwitchDistance(0), 125.0f); // whatever the scale
    }
}

TEST_F(TerrainRenderer, AnImmediateJobMeshesTheBlockIntoTwoNamedMeshesWithTheirInstances)
{
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    COstrelBlockData* b = block(kTerrainBlock);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isMeshed());

    // One run over the block's box with only the solid painter (level 0) and
    // the water entry, immediate; the block had no mesh, so every node and
    // every pass.
    const scenetest::TestMesherScript& mesher = factory.script;
    ASSERT_EQ(mesher.runs.size(), 1u);
    EXPECT_EQ(mesher.runs[0].box, blockBox(kTerrainBlock));
    EXPECT_EQ(mesher.runs[0].levels, std::vector<int32_t>{0});
    EXPECT_TRUE(mesher.runs[0].hadWaterPainter);
    EXPECT_FALSE(mesher.runs[0].useFlags);
    EXPECT_FALSE(mesher.runs[0].waterOnly);
    EXPECT_EQ(blockBox(kTerrainBlock), CIntBox(384, 64, -256, 512, 128, -128));

    scenemanager::LODMesh* solid = b->getSolidMesh();
    scenemanager::LODMesh* water = b->getWaterMesh();
    EXPECT_EQ(name(solid), "ostrelblock(3, 1, -2)");
    EXPECT_EQ(name(water), "ostrelwater(3, 1, -2)");
    ASSERT_TRUE(solid && water);
    EXPECT_FALSE(solid->isWater());
    EXPECT_TRUE(water->isWater());
    for (scenemanager::LODMesh* m : {solid, water}) {
        EXPECT_EQ(m->getBlockX(), 3);
        EXPECT_EQ(m->getBlockY(), 1);
        EXPECT_EQ(m->getBlockZ(), -2);
        EXPECT_FLOAT_EQ(m->getShrinkMargin(), 0.025f);
    }
    // Level 0 holds the solid painter's mesh (one pool: 6 quads of the cube
    // as 12 triangles); the reduced levels are empty.
    ASSERT_EQ(b->meshList(0).size(), 1u);
    EXPECT_EQ(solid->getLevelMeshes(0).size(), 1u);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(solid->getLevelMeshes(i).empty());
    CGlobalMaterialInstance* pool = b->findSolidPainter()->findMaterialInstance(0);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->getLiveTriangleCount(), 12);

    ASSERT_NE(b->getSolidInstance(), nullptr);
    ASSERT_NE(b->getWaterInstance(), nullptr);
    EXPECT_EQ(b->getSolidInstance()->getMesh(), solid);
    EXPECT_EQ(b->getWaterInstance()->getMesh(), water);
    EXPECT_EQ(port.getInstanceCount(), 2);
    // The painters gave their hash tables back.
    EXPECT_FALSE(b->findSolidPainter()->isBound());
    EXPECT_FALSE(b->findWaterPainter()->isBound());
    EXPECT_FALSE(CPainterHashGrids::isBound(4, 0));
    EXPECT_FALSE(CPainterHashGrids::isBound(4, 4));

    // Meshing again rebuilds the changed nodes of that mesh (with the mesher
    // option only its water) and replaces the instances instead of adding to
    // them.
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    EXPECT_EQ(port.getInstanceCount(), 2);
    EXPECT_EQ(b->findSolidPainter()->findMaterialInstance(0)->getLiveTriangleCount(), 12);
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 1));
    ASSERT_EQ(mesher.runs.size(), 3u);
    EXPECT_TRUE(mesher.runs[1].useFlags);
    EXPECT_FALSE(mesher.runs[1].waterOnly);
    EXPECT_TRUE(mesher.runs[2].useFlags);
    EXPECT_TRUE(mesher.runs[2].waterOnly);
}

TEST_F(TerrainRenderer, ABlockWhoseWaterPainterPaintedNothingLosesItsWaterMeshAndInstance)
{
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    ASSERT_NE(block(kTerrainBlock)->getWaterInstance(), nullptr);
    factory.script.water.clear();
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    COstrelBlockData* b = block(kTerrainBlock);
    EXPECT_EQ(b->getWaterMesh(), nullptr);
    EXPECT_EQ(b->getWaterInstance(), nullptr);
    EXPECT_TRUE(b->waterMeshes().empty());
    EXPECT_NE(b->getSolidInstance(), nullptr);
    EXPECT_EQ(port.getInstanceCount(), 1);

    // And a block with neither loses both.
    factory.script.cubes.clear();
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    EXPECT_EQ(b->getSolidMesh(), nullptr);
    EXPECT_EQ(b->getSolidInstance(), nullptr);
    EXPECT_EQ(port.getInstanceCount(), 0);
}

TEST_F(TerrainRenderer, BuildLevelsFillsTheReducedListsWhichAJobWithoutLevelsKeeps)
{
    runWorkingSetJob(kTerrainBlock, 1);
    COstrelBlockData* b = block(kTerrainBlock);
    const scenetest::TestMesherScript& mesher = factory.script;
    ASSERT_EQ(mesher.runs.size(), 1u);
    EXPECT_EQ(mesher.runs[0].levels, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(mesher.runs[0].useFlags);
    std::vector<scenemanager::TriMesh*> reduced;
    for (int i = 1; i < 4; ++i) {
        ASSERT_EQ(b->meshList(i).size(), 1u) << i;
        reduced.push_back(b->meshList(i)[0].get());
        EXPECT_EQ(b->getSolidMesh()->getLevelMeshes(i).size(), 1u);
    }
    // The level painters were the job's own: their grid cells are free again.
    for (int row = 0; row < 5; ++row)
        EXPECT_FALSE(CPainterHashGrids::isBound(0, row)) << row;

    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    ASSERT_EQ(mesher.runs.size(), 2u);
    EXPECT_EQ(mesher.runs[1].levels, std::vector<int32_t>{0});
    for (int i = 1; i < 4; ++i) {
        ASSERT_EQ(b->meshList(i).size(), 1u) << i;
        EXPECT_EQ(b->meshList(i)[0].get(), reduced[size_t(i - 1)]);
        EXPECT_EQ(b->getSolidMesh()->getLevelMeshes(i).size(), 1u);
    }
}

TEST_F(TerrainRenderer, GeometryBeyondTheBlocksFaceDoesNotBringItsFinerLevelsNearer)
{
    // Besides the cube inside the block, an 8-voxel cube (2 m) beyond its
    // -x face in every level, as the seam cubes of the coarsest level reach
    // into the neighbour.
    factory.script.solid = cubePolygons(CIVector3(-8, 2, 3), 1, 8);
    runWorkingSetJob(kTerrainBlock, 1);
    scenemanager::LODMesh* solid = block(kTerrainBlock)->getSolidMesh();
    ASSERT_NE(solid, nullptr);
    const CBox blockBox(96, 16, -64, 128, 32, -32); // voxels (384, 64, -256)-(512, 128, -128), 0.25 m
    // Culling keeps the whole geometry; the level choice measures to the
    // block's part of it.
    EXPECT_NEAR(solid->getBoundingBox().m_min.x, 94.025f, 1e-3f);
    EXPECT_FLOAT_EQ(solid->getDistanceBox().m_min.x, blockBox.m_min.x);
    EXPECT_GE(solid->getDistanceBox().m_min.y, blockBox.m_min.y);
    EXPECT_LE(solid->getDistanceBox().m_max.x, blockBox.m_max.x);
    // An eye 16.5 m from the block's face, 14.5 m from the cube beyond it:
    // the block is past the first switch (16 m), so level 1 draws.
    const CVector3 eye(blockBox.m_min.x - 16.5f, 17.0f, -62.0f);
    EXPECT_EQ(solid->chooseLevel(solid->getDistanceBox().getMinMaxDistance(eye) + solid->getLodOffset()), 1);
    EXPECT_EQ(solid->chooseLevel(solid->getBoundingBox().getMinMaxDistance(eye) + solid->getLodOffset()), 0);
}

TEST_F(TerrainRenderer, PainterTablesGrowWithTheKeysOfTheBlockAndStayFarBelowTheirFullSize)
{
    CPainterHashGrids::destroy();
    const CIVector3 other = kTerrainBlock + CIVector3(1, 0, 0);
    factory.script.cubes = {{CIVector3(0, 0, 0), 1}};
    runWorkingSetJob(other, 1);
    ASSERT_NE(block(other), nullptr);
    const int perCube = block(other)->findSolidPainter()->findMaterialInstance(0)->getVertexCount();
    ASSERT_GT(perCube, 0);
    // 3528 cubes apart from each other: more corners than a table starts
    // with slots, so the solid and level tables grow twice.
    factory.script.cubes.clear();
    for (int x = 0; x < 126; x += 3)
        for (int z = 0; z < 126; z += 3)
            for (int y = 0; y < 6; y += 3)
                factory.script.cubes.push_back({CIVector3(x, y, z), 1});
    const int cubes = int(factory.script.cubes.size());
    ASSERT_GT(int64_t(cubes) * perCube, CPainterHashGrids::kStartBuckets);
    // Each cube is painted twice, the second time after all the growth: its
    // corners are found again, not made anew.
    factory.script.cubes.insert(factory.script.cubes.end(), factory.script.cubes.begin(), factory.script.cubes.end());
    runWorkingSetJob(kTerrainBlock, 1);
    COstrelBlockData* b = block(kTerrainBlock);
    ASSERT_NE(b, nullptr);
    CGlobalMaterialInstance* pool = b->findSolidPainter()->findMaterialInstance(0);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->getVertexCount(), cubes * perCube);
    EXPECT_EQ(pool->getLiveTriangleCount(), 2 * cubes * 12);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(b->meshList(i).size(), 1u) << i;
    // The job bound column 0's five cells; at full size their tables take
    // about 70 MB, grown to these keys a small part of it.
    int64_t full = 0;
    for (int row = 0; row < CPainterHashGrids::kRows; ++row)
        full += 2 * int64_t(CPainterHashGrids::bucketCount(0, row)) * int64_t(sizeof(CPainterVertexHash::ArrayElement));
    EXPECT_GT(full, 60'000'000);
    EXPECT_GT(CPainterHashGrids::allocatedBytes(), int64_t(CPainterHashGrids::kStartBuckets) * 6 * 4);
    EXPECT_LT(CPainterHashGrids::allocatedBytes(), full / 4);
}

TEST_F(TerrainRenderer, ColumnsGetOneSegmentInfoWithSixteenBlocks)
{
    COstrelSegmentData128* column = controller->getColumnRecord(CIVector2(3, -2));
    ASSERT_NE(column, nullptr);
    COstrelSegmentInfo* info = column->getSegmentInfo();
    ASSERT_NE(info, nullptr); // made when the big segment reported its columns
    EXPECT_EQ(info->getColumn(), column);
    EXPECT_EQ(info->getScene(), &port);

    terrain->getListener()->columnCreated(3, -2);
    EXPECT_EQ(column->getSegmentInfo(), info);

    COstrelBlockData* top = block(CIVector3(3, 15, -2));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getBlockCoord(), CIVector3(3, 15, -2));
    EXPECT_EQ(top->getSegmentInfo(), info);
    EXPECT_EQ(block(CIVector3(3, 0, -2))->getSegmentInfo(), info);
    EXPECT_EQ(block(CIVector3(3, 16, -2)), nullptr);
    EXPECT_EQ(block(CIVector3(3, -1, -2)), nullptr);
    // A column that is not loaded has no render blocks.
    EXPECT_EQ(block(CIVector3(100, 0, 100)), nullptr);
    EXPECT_EQ(terrain->createBlockJob(controller.get(), CIVector3(100, 0, 100), -1, 0, true, 0, 4), nullptr);
}

TEST_F(TerrainRenderer, ARemovedColumnGivesFreshBlocksAndItsOldBlocksLeaveTheScene)
{
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    qel_refptr<COstrelBlockData> old = block(kTerrainBlock);
    terrain->getListener()->columnRemoved(kTerrainBlock.x, kTerrainBlock.z);
    EXPECT_EQ(controller->getColumnRecord(CIVector2(kTerrainBlock.x, kTerrainBlock.z))->getSegmentInfo(), nullptr);

    COstrelBlockData* fresh = block(kTerrainBlock);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old.get());
    EXPECT_FALSE(fresh->isMeshed());
    EXPECT_EQ(fresh->getSolidMesh(), nullptr);
    EXPECT_EQ(fresh->findSolidPainter(), nullptr);
    EXPECT_TRUE(fresh->meshList(0).empty());

    EXPECT_EQ(port.getInstanceCount(), 2);
    old = nullptr;
    EXPECT_EQ(port.getInstanceCount(), 0);
}

TEST_F(TerrainRenderer, ADeactivatedBlockLeavesTheSceneAndDropsItsPainters)
{
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    COstrelBlockData* b = block(kTerrainBlock);
    int32_t counts[22] = {};
    b->sumMaterialTypeCounts(counts);
    EXPECT_EQ(counts[0], 12 + 2); // the cube and the water quad

    terrain->getListener()->blockDeactivated(kTerrainBlock);
    EXPECT_EQ(b->getSolidInstance(), nullptr);
    EXPECT_EQ(b->getWaterInstance(), nullptr);
    EXPECT_EQ(port.getInstanceCount(), 0);
    EXPECT_EQ(b->findSolidPainter(), nullptr);
    EXPECT_EQ(b->findWaterPainter(), nullptr);
    EXPECT_EQ(b->getSolidMesh(), nullptr);
    EXPECT_FALSE(b->isMeshed());

    // The next job makes new painters and meshes the block again.
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    ASSERT_NE(b->findSolidPainter(), nullptr);
    EXPECT_EQ(b->findSolidPainter()->findMaterialInstance(0)->getLiveTriangleCount(), 12);
    EXPECT_EQ(port.getInstanceCount(), 2);
}

TEST_F(TerrainRenderer, AVisibleBlockDrawsItsFinestLevelAlways)
{
    terrain->getListener()->setBlockVisible(kTerrainBlock, true); // no solid mesh yet: nothing
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    scenemanager::LODMesh* solid = block(kTerrainBlock)->getSolidMesh();
    EXPECT_FALSE(solid->getAlwaysFirstLevel());
    terrain->getListener()->setBlockVisible(kTerrainBlock, true);
    EXPECT_TRUE(solid->getAlwaysFirstLevel());
    EXPECT_EQ(solid->chooseLevel(1000.0f), 0);
    terrain->getListener()->setBlockFullDetail(kTerrainBlock, false);
    EXPECT_FALSE(solid->getAlwaysFirstLevel());
    EXPECT_EQ(solid->chooseLevel(1000.0f), 3);
}

TEST_F(TerrainRenderer, APrebuiltSegmentIsNotMeshedAndKeepsWhatItsPaintersHold)
{
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    controller->getHeightSegment(kTerrainBlock)->setPrebuilt(true);
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    EXPECT_EQ(factory.script.runs.size(), 1u);
    EXPECT_EQ(name(block(kTerrainBlock)->getSolidMesh()), "ostrelblock(3, 1, -2)");
    EXPECT_EQ(port.getInstanceCount(), 2);
}

TEST_F(TerrainRenderer, SceneRaysHitTheNearestFlaggedVoxelOfTheTerrain)
{
    // Voxel (400, 70, -200) in world units from 100, 17.5, -50.
    COzeRootNode* root = terrain->getVoxelRoot();
    const CIVector3 v(400, 70, -200);
    root->setData(v, TOstrelData(1, 0, 0), false, true);
    root->setVoxelFlags(v, 1, 0x800, true);
    SRayRecord ray;
    ray.origin = CVector3(100.125f, 30.0f, -49.875f);
    ray.direction = CVector3(0, -1, 0);
    terrain->intersectRay(&ray, nullptr);
    EXPECT_EQ(ray.hitObject, terrain.get());
    EXPECT_NEAR(ray.bestDistance, 30.0f - 17.75f, 1e-3f);
    EXPECT_NEAR(ray.hitPoint.y, 17.75f, 1e-3f);

    // Nothing nearer than the best distance so far: the record stays.
    SRayRecord near;
    near.origin = ray.origin;
    near.direction = ray.direction;
    near.bestDistance = 5.0f;
    terrain->intersectRay(&near, nullptr);
    EXPECT_EQ(near.hitObject, nullptr);
    EXPECT_FLOAT_EQ(near.bestDistance, 5.0f);
}

TEST_F(TerrainRenderer, TheTerrainRegistersWithTheControllerAndLeavesIt)
{
    EXPECT_EQ(controller->getTerrain(), terrain.get());
    EXPECT_EQ(controller->getTerrainListener(), terrain->getListener());
    EXPECT_NE(terrain->getVoxelRoot(), nullptr);
    ASSERT_TRUE(controller->runBlockJobNow(kTerrainBlock, 0));
    qel_refptr<CTerrainCreatorListener> listener = terrain->getListener();
    terrain = nullptr;
    EXPECT_EQ(controller->getTerrain(), nullptr);
    EXPECT_EQ(controller->getTerrainListener(), nullptr);
    EXPECT_EQ(controller->getColumnRecord(CIVector2(kTerrainBlock.x, kTerrainBlock.z))->getSegmentInfo(), nullptr);
    EXPECT_EQ(port.getInstanceCount(), 0);
    // A listener someone still holds does nothing now.
    listener->columnCreated(kTerrainBlock.x, kTerrainBlock.z);
    EXPECT_EQ(listener->createBlockJob(controller.get(), kTerrainBlock, -1, 0, true, 0, 4), nullptr);
}

TEST_F(TerrainRenderer, TheWorldsVoxelDebugViewDrawsTheFlaggedVoxelsOfTheBox)
{
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), &recordingCanvas);
    terrain = nullptr;
    terrain = new COstrelTerrain(nullptr, &world, nullptr, controller.get());
    ASSERT_NE(terrain->getVoxelDebug(), nullptr);
    EXPECT_EQ(world.getVoxelController(), terrain->getVoxelDebug());

    // A voxel whose rule flag 17 the recalculation copies into 0x0100.
    COzeRootNode::setJobFactory(&CVoxelJobFactory::instance());
    const CIVector3 v(400, 70, -200);
    controller->getStorage()->setData(v, TOstrelData(2u | (1u << 17), 0, 0), false, true);
    CWorldVoxelDebug* debug = world.getVoxelController();
    qel_refptr<ReferenceQelOB> cache = debug->createVoxelCache();
    recordingCanvas.journal().clear();
    const CVector3 centre((float(v.x) + 0.5f) * 0.25f, (float(v.y) + 0.5f) * 0.25f, (float(v.z) + 0.5f) * 0.25f);
    const CVector3 reach(1.0f, 1.0f, 1.0f);
    debug->collectDebugNodes(CBox(centre - reach, centre + reach), &recordingCanvas, cache.get(), -1);
    debug->paintDebugNodes(&recordingCanvas, cache.get());
    COzeRootNode::setJobFactory(&factory);
    EXPECT_EQ(recordingCanvas.journal().calls("debug_BeginLines").size(), 1u);
    EXPECT_EQ(recordingCanvas.journal().calls("debug_Line").size(), 12u); // the voxel's box
    EXPECT_EQ(recordingCanvas.journal().calls("debug_EndLines").size(), 1u);
    // The cache took the box's cells.
    auto* cells = dynamic_cast<Array3DYContainer<TOstrelData>*>(cache.get());
    ASSERT_NE(cells, nullptr);
    EXPECT_GT(cells->m_array.size().x, 0);

    terrain = nullptr;
    EXPECT_EQ(world.getVoxelController(), nullptr);
}

} // namespace
