// The far mesh job: levels by detail, vertex heights and skirts, drawn cells
// from the block occupancy, water quads, neighbour locks, the copies that
// keep executeJob off the far data, and the LOD mesh it registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "port/SystemPort.h"
#include "resource/BitmapReference.h"
#include "scene/Mesh.h"
#include "system/JobQueue.h"
#include "text/TextConvert.h"
#include "voxel/far/FarData.h"
#include "voxel/far/FarMeshJob.h"
#include "voxel/far/Root2DInterface.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelWorldStandIns.h"
#include "voxel/world/SegmentData.h"

using namespace scenemanager;

namespace {

// Each case fills far data by hand, runs the mesh job on it and reads the result from the job's
// levels, its mesh and the far data itself. The far data entries come from the root of the
// fixture's storage, and the detail setting reaches the job through the controller they share.
// Construction takes the locks and copies the samples, executeJob builds the levels, and finishJob
// hands over the mesh. Cases that look only at levels or locks leave finishJob out. Letting a job
// go releases its locks, so a job on the same entry is dropped before the next is made.
class FarController : public CWorldControllerStandIn {
public:
    int getFarMeshDetail() const override { return detail; }
    int detail = 1;
};

// The third argument steps through 0, 12, 24 and 32. The last element takes the remaining 4 of the
// 36, so the elements fill the vertex without a gap. finish comes after the last element.
qel_refptr<CQelVertexDescription> farLayout()
{
    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(36, 4);
    layout->setElement(0, 0, 0, 3, 0);
    layout->setElement(1, 1, 12, 3, 0);
    layout->setElement(2, 5, 24, 2, 0);
    layout->setElement(3, 2, 32, 4, 1);
    layout->finish();
    return layout;
}

class FarMeshJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rememberMainThread();
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
        // A fatal failure here keeps the test body from running, so no test works on a storage
        // that isn't valid. TearDown still runs.
        ASSERT_TRUE(storage->isValid());
        shader = port.createShader();
        shader->setVertexDescription(farLayout());
        material = port.createMaterial(shader, nullptr, 1);
    }
    void TearDown() override
    {
        // Members are destroyed only after TearDown, so the storage must be let go by hand for its
        // reference to be gone before the shared arrays are released.
        storage = nullptr;
        COzeCreateVoxelArray::releaseShared();
    }
    COzeFarData* far(int x, int z) const { return storage->getRoot()->getFarDataEntry(CIVector2(x, z)); }
    // Full-size samples of one height and flat normals.
    static void flat(COzeFarData* f, unsigned short value)
    {
        f->allocateArrays();
        for (int j = 0; j < 256; ++j)
            for (int i = 0; i < 256; ++i) {
                f->m_heights.get(i, j) = value;
                // Normals are three bytes per sample, row by row, with i running fastest. A byte b
                // decodes as b * 0.007843138 - 1, so 255 gives about 1 and 127 about -0.004: a
                // normal pointing straight up within byte precision.
                f->m_normals[(j * 256 + i) * 3 + 0] = 127;
                f->m_normals[(j * 256 + i) * 3 + 1] = 255;
                f->m_normals[(j * 256 + i) * 3 + 2] = 127;
            }
    }
    // Runs all stages on the calling thread, so the result can be read as soon as this returns.
    // The returned job owns the levels and still holds the locks; keep it while reading and drop
    // it before another job is made for the same far data.
    qel_refptr<COzeCreateMeshJob> run(COzeFarData* f, COzeFarData* right = nullptr, COzeFarData* front = nullptr,
                                      COzeBigSegment* segment = nullptr)
    {
        qel_refptr<COzeCreateMeshJob> job(
            new COzeCreateMeshJob(f, right, front, nullptr, segment, &controller, &port));
        job->setMaterials(material, material);
        job->executeJob(0, 0);
        job->finishJob();
        return job;
    }
    // Finds a terrain vertex by its place in world units. The y test passes over the skirt under a
    // sample of height 0, which lies at -3.75; where several vertices match, the first in the list
    // is returned. The pointer leads into the level's own vector, so it is valid only while the
    // job lives.
    static const SFarMeshVertex* vertexAt(const CHeightMapCreator& level, float x, float z)
    {
        for (const SFarMeshVertex& v : level.m_terrainVertices)
            if (std::abs(v.position.x - x) < 1e-3f && std::abs(v.position.z - z) < 1e-3f && v.position.y > -1.0f)
                return &v;
        return nullptr;
    }

    // Declaration order matters: members go in reverse, so the controller outlives the storage
    // that was given its address, and the canvas outlives the port that points to it.
    FarController controller;
    qel_refptr<COzeVoxelStorage> storage;
    testsupport::RecordingCanvas canvas;
    SystemPort port{&canvas, nullptr, nullptr};
    qel_refptr<Shader> shader;
    qel_refptr<PixelMaterial> material;
};

} // namespace

// The level list runs from 256 cells down to 32, and a higher detail number cuts it from the fine
// end: 3 leaves 64 and 32, 5 and above leave nothing, and 0 counts as 1. Level numbers start at
// the finest level kept, so distance 300 picks the 32-cell level in both probed cases, as level 3
// for detail 1 and as level 1 for detail 3.
TEST_F(FarMeshJobTest, DetailChoosesTheLevelsAndTheirSwitchDistances)
{
    struct Case {
        int detail;
        std::vector<int> cells;
        std::vector<float> probes; // distances and the level chosen there
        std::vector<int> chosen;
    };
    for (const Case& c : {Case{1, {256, 128, 64, 32}, {63, 100, 200, 300}, {0, 1, 2, 3}},
                          Case{3, {64, 32}, {100, 300}, {0, 1}}, Case{5, {}, {}, {}}, Case{9, {}, {}, {}},
                          Case{0, {256, 128, 64, 32}, {}, {}}}) {
        // Set before the job is made, because the job gets its detail from this controller. One
        // far data entry serves every pass, so each finished mesh also has to take the place of
        // the one before.
        controller.detail = c.detail;
        COzeFarData* f = far(0, 0);
        flat(f, 0);
        qel_refptr<COzeCreateMeshJob> job = run(f);
        std::vector<int> cells;
        for (const auto& level : job->getLevels())
            cells.push_back(level->m_cells);
        EXPECT_EQ(cells, c.cells) << c.detail;
        ASSERT_NE(job->getMesh(), nullptr);
        EXPECT_EQ(job->getMesh()->getLevelCount(), int(c.cells.size())) << c.detail;
        for (size_t i = 0; i < c.probes.size(); ++i)
            EXPECT_EQ(job->getMesh()->chooseLevel(c.probes[i]), c.chosen[i]) << c.detail << " at " << c.probes[i];
        EXPECT_EQ(toUtf8(job->getMesh()->getName()), "farmesh(0, 0)");
        EXPECT_EQ(job->getMesh()->getShrinkMargin(), 0.25f);
        // Painted after the near blocks it lies under.
        EXPECT_TRUE(job->getMesh()->isBackdrop());
        // Registered with the scene manager even without levels.
        EXPECT_NE(f->m_meshInstance, nullptr) << c.detail;
        EXPECT_EQ(f->m_farMesh.get(), job->getMesh());
        EXPECT_TRUE(f->m_farMeshPresent);
        EXPECT_TRUE(job->isDone());
    }
}

TEST(FarMeshHeights, StoredValuesBecomeVoxelsWithoutReachingTheNextFloatAbove)
{
    // v x 65537 / 2^20 exactly; the float kept is the nearest one not above
    // it. 65535 gives just below 4096 (a float product rounds it up to 4096).
    for (unsigned v : {0u, 1u, 16u, 1000u, 4095u, 32768u, 65519u, 65534u, 65535u}) {
        // Exact in a double: the product stays below 2^32 and the division is by a power of two.
        // For 65535 it is (2^32 - 1) / 2^20, which is 4096 - 2^-20. Floats just below 4096 lie
        // 2^-12 apart, so rounding to nearest would give 4096, while the value wanted is 4096 -
        // 2^-12.
        const double exact = double(v) * 65537.0 / 1048576.0;
        const float h = COzeCreateMeshJob::toVoxels(static_cast<unsigned short>(v));
        EXPECT_LE(double(h), exact) << v;
        // Together with the check above, this pins h to a single float: it isn't above the exact
        // value, and the next float up is.
        EXPECT_GT(double(std::nextafter(h, 1e9f)), exact) << v;
        EXPECT_EQ(farHeightToVoxels(static_cast<unsigned short>(v)), h) << v;
    }
    EXPECT_LT(COzeCreateMeshJob::toVoxels(65535), 4096.0f);
    EXPECT_EQ(COzeCreateMeshJob::toVoxels(65535), std::nextafter(4096.0f, 0.0f));
    EXPECT_EQ(COzeCreateMeshJob::toVoxels(16), 1.0000152587890625f);
}

TEST_F(FarMeshJobTest, HeightsSkirtsAndOriginsFollowTheSamples)
{
    COzeFarData* f = far(1, -1);
    // Entry (1, -1) starts at 256 times its index, hence the origin (256, 0, -256). Vertices sit
    // 0.125 further in x and z and 0.25 higher in y.
    flat(f, 0);
    f->m_heights.get(10, 20) = 1000;
    qel_refptr<COzeCreateMeshJob> job = run(f);
    const CVector3 origin = job->getOrigin();
    EXPECT_EQ(origin.x, 256.0f);
    EXPECT_EQ(origin.y, 0.0f);
    EXPECT_EQ(origin.z, -256.0f);
    EXPECT_EQ(job->getWaterLevel(), 384);
    EXPECT_EQ(job->getLayerHeight(), 64.0f);
    const CHeightMapCreator& level = *job->getLevels()[0];
    const SFarMeshVertex* v = vertexAt(level, 256.125f, -256.0f + 0.125f);
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->position.y, 0.25f);
    EXPECT_FLOAT_EQ(v->normal.y, 255 * 0.007843138f - 1.0f);
    const SFarMeshVertex* raised = vertexAt(level, 256.125f + 10, -256.0f + 0.125f + 20);
    ASSERT_NE(raised, nullptr);
    // 1000 * 0.0625009537 is about 62.501 voxels. At 0.25 units each, plus the lift of 0.25, the
    // vertex lies at about 15.875.
    EXPECT_NEAR(raised->position.y, 0.25f + 1000 * 0.0625009537f * 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(raised->uv.x, 10.0f / 256.0f);
    // The outer border has skirts 4 units below: height 0 gives -3.75.
    bool skirt = false;
    // Searched by hand because vertexAt passes over anything at or below -1. The skirt's foot
    // shares x and z with its terrain vertex and lies at 0.25 - 4 = -3.75.
    for (const SFarMeshVertex& s : level.m_terrainVertices)
        skirt = skirt || (std::abs(s.position.x - 256.125f) < 1e-3f && std::abs(s.position.z + 255.875f) < 1e-3f &&
                          std::abs(s.position.y + 3.75f) < 1e-5f);
    EXPECT_TRUE(skirt);
}

TEST_F(FarMeshJobTest, EveryCellDrawnGivesTwoTrianglesPerCellAndABorderOfSkirts)
{
    COzeFarData* f = far(0, 0);
    flat(f, 100);
    qel_refptr<COzeCreateMeshJob> job = run(f);
    const CHeightMapCreator& level = *job->getLevels()[0];
    EXPECT_EQ(level.m_cellTriangles, 2 * 256 * 256);
    EXPECT_EQ(level.m_skirtQuads, 4 * 256);
    // Three indices for each of 131072 triangles and six for each of 1024 skirt quads make 399360.
    // The border ring of 257 x 257 vertices has 4 * 256 members with the corners counted once,
    // which gives one skirt vertex for each.
    EXPECT_EQ(level.m_terrainIndices.size(), size_t(3 * 2 * 256 * 256 + 6 * 4 * 256));
    // Each vertex is made once: 257² terrain and 4 x 256 skirt vertices.
    EXPECT_EQ(level.m_terrainVertices.size(), size_t(257 * 257 + 4 * 256));
}

// What decides is whether the block is active, not its build state. Blocks (1, 0, 0) and (2, 0, 0)
// have different states but were never activated, so they count as occupied for the far mesh just
// like a block nobody touched.
TEST_F(FarMeshJobTest, BlocksWhoseNearMeshIsDrawnAreLeftOutAndGetSkirtsAgainstDrawnCells)
{
    storage->createBigSegment(CIVector2(0, 0));
    COzeBigSegment* segment = storage->getRoot()->getBigSegment(CIVector2(0, 0));
    auto block = [&](int column, int row, int layer) {
        return static_cast<COstrelHeightSegment*>(segment->getColumn(column, row)->getHeightSegment(layer));
    };
    // Column (0, 0) shows its near mesh at layer 0: the far mesh leaves its
    // cells at height 0 out. Blocks that have voxels but no drawn mesh, in
    // any build state (complete but deactivated, or still to be meshed),
    // are drawn by the far mesh, or the loaded area would show holes.
    block(0, 0, 0)->setState(0);
    block(0, 0, 0)->setActive(true);
    block(1, 0, 0)->setState(0);
    block(2, 0, 0)->setState(3);
    COzeFarData* f = far(0, 0);
    flat(f, 0);
    qel_refptr<COzeCreateMeshJob> job = run(f, nullptr, nullptr, segment);
    EXPECT_FALSE(job->isOccupied(0, 0, 0));
    EXPECT_TRUE(job->isOccupied(0, 1, 0));
    EXPECT_TRUE(job->isOccupied(1, 0, 0));
    EXPECT_TRUE(job->isOccupied(2, 0, 0));
    const CHeightMapCreator& level = *job->getLevels()[0];
    // A block covers 32 x 32 cells of the finest level, so one block left out takes away 1024
    // cells, or 2048 triangles. Cell (1, 1) lies in that block and cell (33, 1) in the next one.
    EXPECT_EQ(level.m_cellTriangles, 2 * (256 * 256 - 32 * 32));
    EXPECT_FALSE(level.m_drawn.get(1, 1));
    EXPECT_TRUE(level.m_drawn.get(33, 1));
    // 32 + 32 edges against the drawn cells, and the outer border less the
    // 64 border edges of the undrawn block.
    EXPECT_EQ(level.m_skirtQuads, 64 + 4 * 256 - 64);

    // Its mesh let go (the block deactivated): the next far mesh draws it.
    block(0, 0, 0)->setActive(false);
    // Drops the first job, and with it the lock on f, before a second job is made for the same far
    // data.
    job = nullptr;
    qel_refptr<COzeCreateMeshJob> again = run(f, nullptr, nullptr, segment);
    EXPECT_TRUE(again->isOccupied(0, 0, 0));
    EXPECT_EQ(again->getLevels()[0]->m_cellTriangles, 2 * 256 * 256);
}

// Water is laid in one quad per block, 8 x 8 = 64 for the whole area, with six indices each. Its
// surface is at 384 * 0.25 + 0.25 = 96.25 units.
TEST_F(FarMeshJobTest, WaterQuadsFollowTheLowestSampleAndTheLastColumn)
{
    struct Case {
        unsigned short height;
        size_t quads;
    };
    // 16 x 100 / 16 = 100 voxels lie below the water at 384: every column;
    // 500 voxels lie above it: only the last column of each row.
    for (const Case& c : {Case{1600, 64}, Case{8000, 8}}) {
        COzeFarData* f = far(0, 0);
        flat(f, c.height);
        qel_refptr<COzeCreateMeshJob> job = run(f);
        const CHeightMapCreator& level = *job->getLevels()[0];
        EXPECT_EQ(level.m_waterIndices.size(), c.quads * 6) << c.height;
        for (const SFarMeshVertex& w : level.m_waterVertices) {
            EXPECT_FLOAT_EQ(w.position.y, 96.25f);
            EXPECT_FLOAT_EQ(w.uv.x, w.position.x * 0.5f);
        }
    }
    // A water block whose near mesh is drawn gets no quad.
    storage->createBigSegment(CIVector2(0, 0));
    COzeBigSegment* segment = storage->getRoot()->getBigSegment(CIVector2(0, 0));
    // Layer 6 is the one that starts at the water level, 6 * 64 = 384. Above-water terrain leaves
    // quads only in column 7, so the active block has to be in that column to make a difference: 8
    // quads become 7.
    static_cast<COstrelHeightSegment*>(segment->getColumn(7, 2)->getHeightSegment(6))->setActive(true);
    COzeFarData* f = far(0, 0);
    flat(f, 8000);
    qel_refptr<COzeCreateMeshJob> job = run(f, nullptr, nullptr, segment);
    EXPECT_EQ(job->getLevels()[0]->m_waterIndices.size(), size_t(7 * 6));
}

// Each lock is named after the job followed by the x and z index of the entry it guards, so (1, 0)
// ends in 10 and (0, 1) in 01. The inner scope ends the job without finishJob, which shows that
// dropping the job is enough to clear the owner, the name and the job state.
TEST_F(FarMeshJobTest, NeighboursAreLockedByNameAndLendTheirBorders)
{
    COzeFarData* f = far(0, 0);
    COzeFarData* right = far(1, 0);
    COzeFarData* front = far(0, 1);
    flat(f, 0);
    flat(right, 1600);
    flat(front, 0);
    {
        qel_refptr<COzeCreateMeshJob> job(new COzeCreateMeshJob(f, right, front, nullptr, nullptr, &controller, &port));
        EXPECT_EQ(toUtf8(f->m_lock.ownerName), "COzeCreateMeshJob00");
        EXPECT_EQ(toUtf8(right->m_lock.ownerName), "COzeCreateMeshJob10");
        EXPECT_EQ(toUtf8(front->m_lock.ownerName), "COzeCreateMeshJob01");
        EXPECT_EQ(right->m_jobState, 1);
        EXPECT_EQ(front->m_jobState, 1);
        job->executeJob(0, 0);
        // The x = 256 border takes the right neighbour's heights.
        const SFarMeshVertex* border = vertexAt(*job->getLevels()[0], 256.125f, 10.125f);
        ASSERT_NE(border, nullptr);
        // f holds samples 0 to 255 at height 0, so a vertex at 256 can only get this height from
        // the right neighbour: 1600 is about 100 voxels, or 25.25 units with the lift.
        EXPECT_NEAR(border->position.y, 0.25f + 1600 * 0.0625009537f * 0.25f, 1e-4f);
    }
    for (COzeFarData* d : {f, right, front}) {
        EXPECT_EQ(d->m_lock.owner, nullptr);
        EXPECT_TRUE(d->m_lock.ownerName.isEmpty());
        EXPECT_EQ(d->m_jobState, 0);
    }
}

TEST_F(FarMeshJobTest, TheJobWorksOnCopiesMadeWhenItIsMade)
{
    COzeFarData* f = far(0, 0);
    flat(f, 1600);
    // Must come after the samples are filled, since the copy is taken here. From then on the far
    // data may change while the worker runs.
    qel_refptr<COzeCreateMeshJob> job(new COzeCreateMeshJob(f, nullptr, nullptr, nullptr, nullptr, &controller, &port));
    CThreadNormalJobQueue queue(1);
    queue.addJob(job.get());
    // The main thread unloads (and could reload) meanwhile.
    f->unload();
    flat(f, 0);
    f->clearArrays();
    // The levels may be read only after this wait, because until then the worker may still be
    // filling them. A job reading the live samples would give 0.25 instead of about 25.25.
    ASSERT_TRUE(job->waitFinished());
    const SFarMeshVertex* v = vertexAt(*job->getLevels()[0], 0.125f, 0.125f);
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->position.y, 0.25f + 1600 * 0.0625009537f * 0.25f, 1e-4f);
}

// An entry can be meshed only once its own mesh texture job has run. A neighbour is locked only if
// the interface accepts it: (1, 0) has its mesh texture and is locked, (0, 1) hasn't and stays
// free.
TEST_F(FarMeshJobTest, NoJobWithoutAMeshTextureAndOnlyAcceptedNeighbours)
{
    COzeFarData* f = far(0, 0);
    flat(f, 0);
    qel_refptr<COzeRoot2DInterface> area(new COzeRoot2DInterface(2, storage->getRoot(), &port));
    EXPECT_EQ(f->createMeshJob(area.get()), nullptr);
    EXPECT_FALSE(area->canLoad(f));

    storage->createBigSegment(CIVector2(0, 0));
    storage->createBigSegment(CIVector2(1, 0));
    f->m_infoLoaded = true;
    ASSERT_TRUE(f->runMeshTextureJob());
    COzeFarData* right = far(1, 0);
    right->m_infoLoaded = true;
    ASSERT_TRUE(right->runMeshTextureJob());
    EXPECT_TRUE(area->canLoad(f));
    qel_refptr<CBaseJob> job(area->createLoadJob(f));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(toUtf8(right->m_lock.ownerName), "COzeCreateMeshJob10");
    EXPECT_EQ(far(0, 1)->m_lock.owner, nullptr);
    // Making the job doesn't yet provide a resource; the entry reports one only after the job has
    // been executed and finished.
    EXPECT_EQ(area->getResource(f), nullptr);
    job->executeJob(0, 0);
    job->finishJob();
    job = nullptr;
    EXPECT_NE(area->getResource(f), nullptr);
    EXPECT_NE(f->m_meshInstance, nullptr);
    // Releasing unregisters the instance.
    area->createFreeJob(f);
    EXPECT_EQ(f->m_meshInstance, nullptr);
    // Without an interface the neighbours are dropped.
    qel_refptr<CBaseJob> alone(f->createMeshJob(nullptr));
    // The job can be made again after the release, so freeing the mesh leaves the far data ready
    // for another one. This time the right neighbour stays unlocked, although it has its mesh
    // texture.
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(right->m_lock.owner, nullptr);
}
