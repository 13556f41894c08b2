// A new world from seed 1, created end to end (column heights, the
// population, every block that the creation leaves to be generated) once
// with one worker and once with one worker per processor: the same surface
// records, object lists and voxels. The blocks are generated on one worker
// per processor both times (one worker would take minutes under the
// sanitizers), the second time in the reverse order, so that every block
// meets other neighbours in flight and another buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "support/VoxelWorldFixture.h"
#include "system/JobQueue.h"
#include "system/Thread.h"
#include "voxel/generate/GenerateDataJob.h"
#include "voxel/generate/population/Distribution.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/world/Landscape.h"
#include "voxel/world/OstrelController.h"

namespace {

using BlockKey = std::tuple<int, int, int>;

struct SWorldFromSeed {
    std::vector<std::vector<TGenerationInfo>> grids;  // per column record, z outer
    std::vector<std::vector<TObjectGenInfo>> objects; // per column record
    std::map<BlockKey, uint64_t> voxels;             // per generated block
    size_t objectCount = 0;
    bool placed = false; // the creation had placement levels
};

uint64_t hashCells(const Array3DYContainer<TOstrelData>& cells, const CIntBox& box)
{
    uint64_t h = 1469598103934665603ull;
    for (int z = box.m_min.z; z < box.m_max.z; ++z)
        for (int x = box.m_min.x; x < box.m_max.x; ++x)
            for (int y = box.m_min.y; y < box.m_max.y; ++y) {
                const TOstrelData& c = cells.getData(CIVector3(x, y, z));
                for (const uint32_t w : {c.getData1(), c.getData2(), c.getData3()}) {
                    h ^= w;
                    h *= 1099511628211ull;
                }
            }
    return h;
}

class WorldFromSeedTest : public scenetest::VoxelWorldFixture {
protected:
    static constexpr int kHalf = 2; // 4 x 4 column records

    // workers: of the landscape creation; reverse: the blocks' order.
    SWorldFromSeed create(int workers, bool reverse, const std::string& name)
    {
        SWorldFromSeed world;
        controller->setSeed(1);
        controller->setHalfWidth(kHalf);
        controller->setHalfHeight(kHalf);
        EXPECT_EQ(controller->loadWorld(path("maps/" + name + ".ozemap")), 1);
        EXPECT_NE(controller->getTerrainGenerator(), nullptr);
        {
            qel_refptr<COzeCreateLandscape> landscape(new COzeCreateLandscape(controller.get(), workers));
            EXPECT_EQ(landscape->getWorkerCount(), workers);
            landscape->createSegments();
            for (int level = 0; landscape->hasLevel(level); ++level) {
                world.placed = world.placed || level > 0;
                EXPECT_GT(landscape->startLevel(level), 0) << level;
                while (!landscape->waitLevel(level, 10))
                    controller->stepResourceManagers(0.1);
                EXPECT_EQ(landscape->getFailedJobCount(), 0) << level;
            }
            landscape->finishTerrain();
        }
        std::vector<CIVector3> blocks;
        for (int z = -kHalf; z < kHalf; ++z)
            for (int x = -kHalf; x < kHalf; ++x) {
                COstrelSegmentData128* record = column(x, z);
                EXPECT_NE(record, nullptr);
                if (!record)
                    continue;
                SFarColumnCopy copy;
                copy.copyCells(record->generationInfo());
                copy.copyObjects(record->objectInfo());
                world.grids.emplace_back();
                world.objects.emplace_back();
                EXPECT_TRUE(copy.unpack(world.grids.back()));
                EXPECT_TRUE(copy.unpackObjects(world.objects.back()));
                world.objectCount += world.objects.back().size();
                for (int y = 0; y < 16; ++y)
                    if (!record->getSegment(y)->getPrebuilt())
                        blocks.emplace_back(x, y, z);
            }
        // The blocks, as many at a time as there are workers, each with a
        // buffer of its own.
        if (reverse)
            std::reverse(blocks.begin(), blocks.end());
        workers = processors();
        qel_refptr<CThreadNormalJobQueue> queue(new CThreadNormalJobQueue(workers));
        std::vector<qel_refptr<Array3DYContainer<TOstrelData>>> buffers{size_t(workers)};
        for (auto& buffer : buffers) {
            buffer = new Array3DYContainer<TOstrelData>();
            buffer->m_array.setSize(128 + 36, 1024 / 16 + 36, 128 + 36);
        }
        for (size_t first = 0; first < blocks.size(); first += size_t(workers)) {
            std::vector<qel_refptr<CGenerateDataJob>> jobs;
            for (size_t i = first; i < blocks.size() && i < first + size_t(workers); ++i) {
                jobs.emplace_back(
                    new CGenerateDataJob(controller.get(), blocks[i], int(i - first), buffers[i - first].get()));
                queue->addJob(jobs.back().get());
            }
            for (size_t i = 0; i < jobs.size(); ++i) {
                EXPECT_TRUE(jobs[i]->waitFinished());
                EXPECT_TRUE(jobs[i]->isGenerated());
                const CIVector3& b = blocks[first + i];
                world.voxels[BlockKey(b.x, b.y, b.z)] = hashCells(*buffers[i], jobs[i]->getBlockBox());
            }
        }
        return world;
    }
    static int processors() { return std::max(2, getProcessorCount()); }
};

template <class T>
bool sameRecords(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

} // namespace

TEST_F(WorldFromSeedTest, OneWorkerAndAllProcessorsCreateTheSameWorld)
{
    // The population: one plant on its own level.
    qel_refptr<CPoisonDiskDistribution> disk(new CPoisonDiskDistribution());
    qel_refptr<COstrelSimplePlantEntity> plant(new COstrelSimplePlantEntity());
    plant->setObjectID(3);
    plant->setDistributionType(disk.get());
    controller->addEntity(plant.get());
    controller->buildDistributionLevels();

    const SWorldFromSeed one = create(1, false, "One");
    const SWorldFromSeed all = create(processors(), true, "All");

    ASSERT_EQ(one.grids.size(), 16u);
    ASSERT_EQ(all.grids.size(), one.grids.size());
    for (size_t i = 0; i < one.grids.size(); ++i) {
        EXPECT_EQ(one.grids[i].size(), size_t(128 * 128));
        EXPECT_TRUE(sameRecords(one.grids[i], all.grids[i])) << "column record " << i;
        EXPECT_TRUE(sameRecords(one.objects[i], all.objects[i])) << "column record " << i;
    }
    // The ground was generated: every column has a surface, every record
    // blocks to generate.
    EXPECT_GT(one.grids[5][64 * 128 + 64].surfaceHeight(), 0u);
    EXPECT_GE(one.voxels.size(), 16u * 6u);
    EXPECT_EQ(all.voxels, one.voxels);
    if (one.placed) {
        EXPECT_GT(one.objectCount, 0u) << "a placement level placed nothing";
    }
}
