#include "voxel/generate/GenerateDataJob.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "containers/Array2D.h"
#include "containers/Array3DYContainer.h"
#include "containers/ImagePyramid.h"
#include "core/Log.h"
#include "system/JobQueue.h"
#include "voxel/BlockText.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/electronics/WireNetwork.h"
#include "voxel/generate/PostElements.h"
#include "voxel/generate/SurfaceRule.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/query/SuperSpeedRecalc.h"
#include "voxel/storage/SummarisedVoxelBox.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/GeneratorCache.h"
#include "voxel/world/OstrelController.h"

namespace {

constexpr int kEdge = 128;
constexpr int kSlices = 16;
constexpr int kStep = 4; // the coarse grid

} // namespace

// One column pass shared out in rows: the job's worker and its helpers take
// the next row until none is left. The owner stops taking rows only once
// none is left or one failed (both for good) and then waits for the rows
// taken; a helper that starts after that finds nothing to do. The work is
// reached only between taking a row and handing it back, while the owner
// waits, so it may live on the owner's stack.
struct SGenerationRowPass {
    std::mutex lock;
    std::condition_variable rowDone;
    void (*call)(const void* work, int row, CGeneratorCache& cache) = nullptr;
    const void* work = nullptr;
    int next = 0;
    int rows = 0;
    int active = 0;
    std::exception_ptr failure;

    void help(CGeneratorCache& cache)
    {
        while (helpOne(cache)) {
        }
    }
    // Takes and runs one row; false when none was left.
    bool helpOne(CGeneratorCache& cache)
    {
        int row = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (next >= rows || failure)
                return false;
            row = next++;
            ++active;
        }
        std::exception_ptr failed;
        try {
            call(work, row, cache);
        } catch (...) {
            failed = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            --active;
            if (failed && !failure)
                failure = failed;
        }
        rowDone.notify_all();
        return true;
    }
};

namespace {

// A helper on another queue's idle worker. It keeps itself until it has left
// that queue; nobody else holds it, since reference counts are not atomic.
class CRowHelperJob : public CBaseJob {
public:
    CRowHelperJob(std::shared_ptr<SGenerationRowPass> pass, std::shared_ptr<CGenerationHelpers> helpers)
        : m_pass(std::move(pass)), m_helpers(std::move(helpers))
    {
        incRef();
    }
    void executeJob(int, int) override
    {
        CGeneratorCache cache;
        m_pass->help(cache);
        m_pass = nullptr;
    }
    void leaveQueue() override
    {
        const std::shared_ptr<CGenerationHelpers> helpers = std::move(m_helpers);
        CBaseJob::leaveQueue();
        decRef(); // the constructor's reference: the job goes here
        helpers->helperLeft();
    }

private:
    std::shared_ptr<SGenerationRowPass> m_pass;
    std::shared_ptr<CGenerationHelpers> m_helpers;
};

// Block types the surface pass makes beside the surface rule's.
constexpr uint32_t kIce = 8;
constexpr uint32_t kSandstone = 34;

int roundHalfAway(float v) { return int(v < 0.0f ? v - 0.5f : v + 0.5f); }

// The ground near climate 0.9 on land of generators 2 and 3.
bool nearHotGround(const TClimateValues& cv)
{
    return std::fabs(cv.climate - 0.9f) < 0.1f && std::fabs(cv.landFactor - 1.0f) < 0.7f;
}

TOstrelData cellOf(int type) { return TOstrelData(uint32_t(type) & 0xFFFFu, 0, 0); }

CIntBox grown(const CIntBox& b, int n)
{
    return CIntBox(b.m_min.x - n, b.m_min.y - n, b.m_min.z - n, b.m_max.x + n, b.m_max.y + n, b.m_max.z + n);
}

// The generator samples of one block: the column outputs and the coarse
// 4-voxel grid with its uniform cells.
struct SCoarseGrid {
    int nx = 0, ny = 0, nz = 0; // samples per axis
    int x0 = 0, y0 = 0, z0 = 0; // first sample
    std::vector<int32_t> types;
    std::vector<uint8_t> mixed; // per cell: the eight corners differ

    int32_t& type(int i, int j, int k) { return types[(size_t(k) * size_t(nx) + size_t(i)) * size_t(ny) + size_t(j)]; }
    uint8_t& cellMixed(int i, int j, int k)
    {
        return mixed[(size_t(k) * size_t(nx - 1) + size_t(i)) * size_t(ny - 1) + size_t(j)];
    }
    // The cell holding voxel (x, y, z), clamped to the grid.
    void cellOf(int x, int y, int z, int& i, int& j, int& k) const
    {
        i = std::clamp((x - x0) / kStep, 0, nx - 2);
        j = std::clamp(floorDiv(y - y0, kStep), 0, ny - 2);
        k = std::clamp((z - z0) / kStep, 0, nz - 2);
    }
};

} // namespace

CIntBox generationBlockBox(const CIVector3& block, int worldVoxelHeight)
{
    const int s = worldVoxelHeight / kSlices;
    return CIntBox(block.x * kEdge, block.y * s, block.z * kEdge, (block.x + 1) * kEdge, (block.y + 1) * s,
                   (block.z + 1) * kEdge);
}

CIntBox growTowardsNeighbours(COstrelController* controller, const CIVector3& block, const CIntBox& blockBox,
                              bool (*grows)(const COstrelHeightSegment&))
{
    CIntBox box = blockBox;
    if (!controller)
        return box;
    auto towards = [&](const CIVector3& d) {
        const COstrelHeightSegment* s = controller->getHeightSegment(block.add(d));
        return s && grows(*s);
    };
    const int g = CGenerateDataJob::kGrowth;
    if (towards(CIVector3(-1, 0, 0)))
        box.m_min.x -= g;
    if (towards(CIVector3(1, 0, 0)))
        box.m_max.x += g;
    if (towards(CIVector3(0, 0, -1)))
        box.m_min.z -= g;
    if (towards(CIVector3(0, 0, 1)))
        box.m_max.z += g;
    if (block.y > 0 && towards(CIVector3(0, -1, 0)))
        box.m_min.y -= g;
    if (block.y < kSlices - 1 && towards(CIVector3(0, 1, 0)))
        box.m_max.y += g;
    return box;
}

// ---------------------------------------------------------------------------
// CSimpleGenerator

CSimpleGenerator::CSimpleGenerator(const std::vector<TGenerationInfo>* grids, const CIVector2& firstRecord, int meter,
                                   int worldVoxelHeight)
    : m_grids(grids), m_firstRecord(firstRecord), m_meter(std::max(1, meter)),
      m_defaultHeight(worldVoxelHeight & 0xFFF)
{
}

int CSimpleGenerator::getVoxelHeight(int x, int, int z)
{
    const int rx = columnRecordOf(x) - m_firstRecord.x, rz = columnRecordOf(z) - m_firstRecord.y;
    if (!m_grids || rx < 0 || rx > 2 || rz < 0 || rz > 2)
        return m_defaultHeight;
    const std::vector<TGenerationInfo>& grid = m_grids[rz * 3 + rx];
    if (grid.size() != size_t(kEdge) * kEdge)
        return m_defaultHeight;
    return int(grid[size_t(columnOffsetOf(x)) * kEdge + size_t(columnOffsetOf(z))].surfaceHeight());
}

float CSimpleGenerator::getHeight(const CVector3& position)
{
    const float meter = float(m_meter);
    return float(getVoxelHeight(floorToInt(meter * position.x), 0, floorToInt(meter * position.z))) / meter;
}

// ---------------------------------------------------------------------------
// CGenerateDataJob

CGenerateDataJob::CGenerateDataJob(COstrelController* controller, const CIVector3& block, int32_t slot,
                                   Array3DYContainer<TOstrelData>* container)
    : CBaseOstrelJob(controller, block, slot), m_container(container)
{
    // The slot's cells are this job's from now on: a summary of the last
    // block's cubes no longer holds.
    m_summarised = dynamic_cast<CSummarisedVoxelBox*>(container);
    if (m_summarised)
        m_summarised->dropSummary();
    if (!controller)
        return;
    m_generator = controller->getTerrainGenerator();
    m_world = SGeneratorWorld::fromSettings(controller->getWorldSettings());
    m_worldVoxelHeight = controller->getWorldVoxelHeight();
    if (COstrelTables* tables = controller->getTables())
        for (int32_t type = 0; type < int32_t(m_cubeTypes.size()); ++type)
            if (const COstrelInfo* info = tables->getBlockInfo(type); info && info->blockKind == 0)
                m_cubeTypes.set(size_t(type));

    // 1, 2: the boxes.
    m_blockBox = generationBlockBox(block, m_worldVoxelHeight);
    m_innerBox = m_blockBox;
    m_innerBox.m_max.y -= kGrowth;
    m_box = growTowardsNeighbours(controller, block, m_blockBox,
                                  [](const COstrelHeightSegment& s) { return !s.getGenerated(); });
    m_applyBox = m_box;

    // 3: the slot's buffer holds the block and its margin.
    m_origin = m_blockBox.m_min.sub(CIVector3(kMargin, kMargin, kMargin));
    const CIVector3 needed = m_blockBox.size().add(CIVector3(2 * kMargin, 2 * kMargin, 2 * kMargin));
    if (!m_container || m_container->isCompressed() || m_container->m_array.width() < needed.x ||
        m_container->m_array.height() < needed.y || m_container->m_array.depth() < needed.z) {
        const CIVector3 has = m_container ? m_container->m_array.size() : CIVector3(0, 0, 0);
        qelLogLine("Block " + blockText(block) + " not generated: the work slot holds " + std::to_string(has.x) +
                   " x " + std::to_string(has.y) + " x " + std::to_string(has.z) + " voxels, the block needs " +
                   std::to_string(needed.x) + " x " + std::to_string(needed.y) + " x " + std::to_string(needed.z));
        return;
    }
    m_container->m_origin = m_origin;
    if (!m_generator) {
        qelLogLine("Block " + blockText(block) + " not generated: the world has no terrain generator");
        return;
    }
    m_usable = true;

    // 4, 5, 7: copies of the records' surface records and object lists, and
    // the objects of those lists.
    int unknown = 0, firstUnknown = -1, damagedLists = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            SFarColumnCopy& copy = m_records[(dz + 1) * 3 + (dx + 1)];
            copy.place = CIVector2(block.x + dx, block.z + dz);
            COstrelSegmentData128* record = controller->getColumnRecord(copy.place);
            if (!record)
                continue;
            copy.copyCells(record->generationInfo());
            copy.copyObjects(record->objectInfo());
            std::vector<TObjectGenInfo> list;
            if (!copy.unpackObjects(list)) {
                ++damagedLists;
                continue;
            }
            for (const TObjectGenInfo& info : list) {
                const int id = int(info.word >> 16);
                COstrelEntity* object = controller->findEntityById(id);
                if (!object) {
                    if (unknown++ == 0)
                        firstUnknown = id;
                    continue;
                }
                if (m_objectRefs.empty() || m_objectRefs.back().get() != object)
                    m_objectRefs.emplace_back(object);
                m_objects.push_back(SPlacedObject{object, info, record->columnOrigin()});
            }
        }
    if (damagedLists)
        qelLogLine("Block " + blockText(block) + ": the object lists of " + std::to_string(damagedLists) +
                   " column records are damaged; their objects are left out");
    if (unknown)
        qelLogLine("Block " + blockText(block) + ": " + std::to_string(unknown) +
                   " placed objects without a registered object are left out (first id " +
                   std::to_string(firstUnknown) + ")");
}

CGenerateDataJob::~CGenerateDataJob() = default;

void CGenerateDataJob::executeJob(int, int)
{
    if (!m_usable)
        return;
    try {
        generate();
        m_generated = true;
    } catch (const std::exception& e) {
        m_failure = e.what();
    } catch (...) {
        m_failure = "unknown failure";
    }
}

void CGenerateDataJob::gatherColumns(std::vector<TGenerationInfo>* grids)
{
    // The copies are read once: their bytes go as soon as they are unpacked.
    for (int i = 0; i < 9; ++i) {
        if (m_records[i].present && !m_records[i].unpack(grids[i])) {
            ++m_damagedGrids;
            grids[i].clear();
        } else if (!m_records[i].present) {
            grids[i].clear();
        }
        m_records[i].releaseBytes();
    }
    const int w = m_box.width() + 2, d = m_box.depth() + 2;
    m_columnInfo.assign(size_t(w) * size_t(d), TGenerationInfo{});
    const CIVector2 first(m_block.x - 1, m_block.z - 1);
    for (int j = 0; j < d; ++j)
        for (int i = 0; i < w; ++i) {
            const int x = m_box.m_min.x - 1 + i, z = m_box.m_min.z - 1 + j;
            const int rx = columnRecordOf(x) - first.x, rz = columnRecordOf(z) - first.y;
            if (rx < 0 || rx > 2 || rz < 0 || rz > 2)
                continue;
            const std::vector<TGenerationInfo>& grid = grids[rz * 3 + rx];
            if (!grid.empty())
                m_columnInfo[size_t(j) * size_t(w) + size_t(i)] =
                    grid[size_t(columnOffsetOf(x)) * kEdge + size_t(columnOffsetOf(z))];
        }
}

int CGenerationHelpers::post(const std::shared_ptr<SGenerationRowPass>& pass, CThreadNormalJobQueue* except)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed)
        return 0;
    int posted = 0;
    for (CThreadNormalJobQueue* queue : m_queues)
        if (queue && queue != except && queue->getIdleWorkerCount() > 0 && queue->getQueuedCount() == 0) {
            ++m_outstanding;
            ++posted;
            queue->addJob(new CRowHelperJob(pass, shared_from_this())); // it holds itself (counts are not atomic)
        }
    return posted;
}

void CGenerationHelpers::close()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_closed = true;
    m_left.wait(guard, [&] { return m_outstanding == 0; });
}

void CGenerationHelpers::helperLeft()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        --m_outstanding;
    }
    m_left.notify_all();
}

template <class Work>
void CGenerateDataJob::forEachRow(int rows, CGeneratorCache& cache, const Work& work)
{
    if (!m_helpers || rows < 2) {
        for (int row = 0; row < rows; ++row)
            work(row, cache);
        return;
    }
    auto pass = std::make_shared<SGenerationRowPass>();
    pass->call = [](const void* w, int row, CGeneratorCache& rowCache) {
        (*static_cast<const Work*>(w))(row, rowCache);
    };
    pass->work = &work;
    pass->rows = rows;
    // A worker busy at the start may wait later in the pass: asked again
    // every few rows until one helps.
    constexpr int kAskEvery = 8;
    bool helped = m_helpers->post(pass, m_ownQueue) > 0;
    for (int done = 1; pass->helpOne(cache); ++done)
        if (!helped && done % kAskEvery == 0)
            helped = m_helpers->post(pass, m_ownQueue) > 0;
    std::unique_lock<std::mutex> guard(pass->lock);
    pass->rowDone.wait(guard, [&] { return pass->active == 0; });
    if (pass->failure)
        std::rethrow_exception(pass->failure);
}

void CGenerateDataJob::generate()
{
    // 1. Set-up.
    const CBaseGenerator* generator = m_generator.get();
    CGeneratorCache cache;
    const float v = m_world.voxelSize;
    const TGeneratorInput base = TGeneratorInput::make(m_world, CIVector3(0, 0, 0), true);
    std::vector<TGenerationInfo> grids[9];
    gatherColumns(grids);
    const CIntBox& box = m_box;
    const int infoWidth = box.width() + 2;
    auto info = [&](int x, int z) -> TGenerationInfo& {
        return m_columnInfo[size_t(z - box.m_min.z + 1) * size_t(infoWidth) + size_t(x - box.m_min.x + 1)];
    };

    // 2. Column pass over x = minX .. maxX and z = minZ .. maxZ.
    Array2D<TGeneratorSliceOutput> slices(box.width() + 1, box.depth() + 1);
    for (int j = 0; j < slices.height(); ++j)
        for (int i = 0; i < slices.width(); ++i) {
            TGeneratorSliceOutput out{};
            out.climateValues.landFactor = 0.0f;
            out.climateValues.valid = false;
            slices.set(i, j, out);
        }
    forEachRow(box.depth() + 1, cache, [&](int row, CGeneratorCache& rowCache) {
        const int z = box.m_min.z + row;
        for (int x = box.m_min.x; x <= box.m_max.x; ++x) {
            TGeneratorInput in = base;
            in.setVoxel(CIVector3(x, 0, z), v);
            generator->generateColumn(&in, &slices.get(x - box.m_min.x, z - box.m_min.z), &info(x, z), &rowCache);
        }
    });
    auto slice = [&](int x, int z) -> const TGeneratorSliceOutput& {
        return slices.get(x - box.m_min.x, z - box.m_min.z);
    };
    auto typeAt = [&](CGeneratorCache& rowCache, int x, float y, int z, int voxelY) {
        TGeneratorInput in = base;
        in.voxel = CIVector3(x, voxelY, z);
        in.position = CVector3(float(x) * v, y * v, float(z) * v);
        int type = 0;
        generator->calcHeight(&in, &slice(x, z), &type, &rowCache);
        return type;
    };

    // 3. Coarse pass.
    SCoarseGrid coarse;
    coarse.x0 = box.m_min.x;
    coarse.y0 = box.m_min.y - kStep;
    coarse.z0 = box.m_min.z;
    coarse.nx = box.width() / kStep + 1;
    coarse.ny = box.height() / kStep + 3;
    coarse.nz = box.depth() / kStep + 1;
    coarse.types.assign(size_t(coarse.nx) * size_t(coarse.ny) * size_t(coarse.nz), 0);
    forEachRow(coarse.nz, cache, [&](int k, CGeneratorCache& rowCache) {
        for (int i = 0; i < coarse.nx; ++i)
            for (int j = 0; j < coarse.ny; ++j) {
                const int x = coarse.x0 + kStep * i, y = coarse.y0 + kStep * j, z = coarse.z0 + kStep * k;
                coarse.type(i, j, k) = typeAt(rowCache, x, float(y), z, y);
            }
    });

    // 4. Uniform cells.
    coarse.mixed.assign(size_t(coarse.nx - 1) * size_t(coarse.ny - 1) * size_t(coarse.nz - 1), 0);
    for (int k = 0; k + 1 < coarse.nz; ++k)
        for (int i = 0; i + 1 < coarse.nx; ++i)
            for (int j = 0; j + 1 < coarse.ny; ++j) {
                const int32_t t = coarse.type(i, j, k);
                bool mixed = false;
                for (int c = 1; c < 8 && !mixed; ++c)
                    mixed = coarse.type(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1)) != t;
                coarse.cellMixed(i, j, k) = mixed ? 1 : 0;
            }

    // 5. Fill, column by column so that the generator's noise caches walk
    // along y: the cells whose corners agree take the corner type, the
    // others ask for every voxel.
    Array3DYContainer<TOstrelData>& out = *m_container;
    forEachRow(box.depth(), cache, [&](int row, CGeneratorCache& rowCache) {
        const int z = box.m_min.z + row;
        for (int x = box.m_min.x; x < box.m_max.x; ++x) {
            const int i = (x - coarse.x0) / kStep, k = (z - coarse.z0) / kStep;
            TOstrelData* column = out.m_array.column(x - m_origin.x, z - m_origin.z) - m_origin.y;
            for (int y = box.m_min.y; y < box.m_max.y; y += kStep) {
                const int j = (y - coarse.y0) / kStep;
                if (coarse.cellMixed(i, j, k)) {
                    for (int dy = 0; dy < kStep; ++dy)
                        column[y + dy] = cellOf(typeAt(rowCache, x, float(y + dy), z, y + dy));
                } else {
                    const TOstrelData corner = cellOf(coarse.type(i, j, k));
                    for (int dy = 0; dy < kStep; ++dy)
                        column[y + dy] = corner;
                }
            }
        }
    });

    // 6. Surface pass.
    const int h = box.height();
    forEachRow(box.depth(), cache, [&](int row, CGeneratorCache& rowCache) {
        const int z = box.m_min.z + row;
        std::vector<uint8_t> solid(size_t(h) + 2); // y = minY - 1 .. maxY; 2: unknown
        for (int x = box.m_min.x; x < box.m_max.x; ++x) {
            const TGenerationInfo& g = info(x, z);
            const TClimateValues& cv = slice(x, z).climateValues;
            const int surface = int(g.surfaceHeight()), water = int(g.waterTop()), soil = int(g.soilDepth());
            const int iceLevel =
                cv.climate < 0.1f ? int(float(surface) - cv.climate * 10.0f * 80.0f) : m_worldVoxelHeight;
            int maxWater = 0, minSurface = 1 << 30;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    const TGenerationInfo& n = info(x + dx, z + dz);
                    maxWater = std::max(maxWater, int(n.waterTop()));
                    minSurface = std::min(minSurface, int(n.surfaceHeight()));
                }
            TOstrelData* column = out.m_array.column(x - m_origin.x, z - m_origin.z) - m_origin.y;
            // The solidity the fill left, with the coarse grid's answer above
            // and below the box where its cells there are uniform.
            for (int y = box.m_min.y; y < box.m_max.y; ++y)
                solid[size_t(y - box.m_min.y + 1)] = column[y].getType() != 0 ? 1 : 0;
            for (const int y : {box.m_min.y - 1, box.m_max.y}) {
                int i = 0, j = 0, k = 0;
                coarse.cellOf(x, y, z, i, j, k);
                solid[size_t(y - box.m_min.y + 1)] =
                    coarse.cellMixed(i, j, k) ? 2 : (coarse.type(i, j, k) != 0 ? 1 : 0);
            }
            const int c = roundHalfAway(cv.scaledValue9);
            for (int y = box.m_max.y - 1; y >= box.m_min.y; --y) {
                TOstrelData& cell = column[y];
                // a. Density refinement.
                const uint8_t here = solid[size_t(y - box.m_min.y + 1)];
                if (here != solid[size_t(y - box.m_min.y)] || here != solid[size_t(y - box.m_min.y + 2)]) {
                    int inside = 0, first = 0;
                    for (int k = 0; k < 8; ++k) {
                        const int t = typeAt(rowCache, x, float(y) + float(k) / 8.0f - 0.5f, z, y);
                        if (t != 0) {
                            ++inside;
                            if (first == 0)
                                first = t;
                        }
                    }
                    if (cell.getType() == 0 && first != 0)
                        cell = cellOf(first);
                    if (cell.getType() != 0)
                        cell.setVoxelDensity(roundHalfAway(float(inside) / 8.0f * 64.0f));
                }
                // b. Water and ice.
                const bool iceBand = c > 2 && std::max(surface, water - c + 2) <= y && y <= water + 2;
                const bool underWater = !(y > water || y < surface);
                if (!underWater) {
                    if (iceBand && cell.getType() == 0)
                        cell.setType(kIce);
                } else if (iceBand) {
                    if (cell.getType() == 0) {
                        cell.setType(kIce);
                        cell.setWaterAmount(15);
                    }
                } else if (cell.getType() == 0) {
                    cell.setWaterAmount(15);
                } else {
                    const uint32_t densityByte = cell.getData3() >> 24;
                    if (densityByte >= 1 && densityByte <= 64 && cv.scaledValue9 <= float(water - y))
                        cell.setWaterAmount(15);
                }
                // c. Soil.
                const uint32_t type = cell.getType();
                if (soil > 0 && y >= surface - soil && type != 0 && type != uint32_t(btSnow) && type != kIce)
                    applySurfaceRule(surface, cv, &cell, underWater, y >= surface);
                // d. Stone dressing.
                if (cell.getType() == uint32_t(btStone)) {
                    if (y >= surface - std::max(8, 4 * soil) && nearHotGround(cv))
                        cell.setType(kSandstone);
                    else if (y >= iceLevel)
                        cell.setType(kIce);
                }
                // e. Water walls.
                if (minSurface <= y && y <= maxWater && cell.getType() == 0 && cell.getWaterAmount() == 0) {
                    bool wall = false;
                    for (int dz = -1; dz <= 1 && !wall; ++dz)
                        for (int dx = -1; dx <= 1 && !wall; ++dx) {
                            const TGenerationInfo& n = info(x + dx, z + dz);
                            wall = int(n.surfaceHeight()) <= y && y <= int(n.waterTop());
                        }
                    if (wall)
                        cell.setType(uint32_t(btStone));
                }
            }
        }
    });

    // 7. Objects.
    CSimpleGenerator creator(grids, CIVector2(m_block.x - 1, m_block.z - 1), m_world.meter, m_worldVoxelHeight);
    const float meter = float(std::max(1, m_world.meter));
    for (const SPlacedObject& placed : m_objects) {
        SObjectGenerateInfo context;
        context.voxel = placed.recordOrigin.add(CIVector3(placed.info.x, 0, placed.info.z));
        context.voxel.y = placed.info.y;
        context.position =
            CVector3(float(context.voxel.x) / meter, float(context.voxel.y) / meter, float(context.voxel.z) / meter);
        context.variant = int(placed.info.word & 0xFFFu);
        context.elements = &m_postElements;
        context.world = &m_world;
        placed.object->generate(&context, &creator);
    }

    // 8. Post elements in priority order; equal priorities keep the order
    // they were made in.
    std::stable_sort(m_postElements.begin(), m_postElements.end(),
                     [](const qel_refptr<CGeneratePostElement>& a, const qel_refptr<CGeneratePostElement>& b) {
                         return a->getPriority() < b->getPriority();
                     });
    CArraySliceContainer slicesView(&slices, box.m_min.x, box.m_min.z);
    const CIntBox containerBox = out.getBox();
    for (const qel_refptr<CGeneratePostElement>& element : m_postElements)
        if (element && element->getBox().intersect(containerBox))
            element->apply(&out, &slicesView);
    clearCubeDensities();
    m_columnInfo.clear();
    m_columnInfo.shrink_to_fit();
}

static_assert(COstrelTables::kBlockTypeCount == 1024, "one cube flag per block type");

void CGenerateDataJob::clearCubeDensities()
{
    Array3DYContainer<TOstrelData>& out = *m_container;
    // The last sweep over the box's final cells also tells which of its
    // cubes hold one value, while the cells are at hand: the write into the
    // storage reads that in place of the cells (the main thread's share of
    // a block).
    std::optional<CCubeSummaryBuilder> summary;
    if (m_summarised)
        summary.emplace(m_summarised, m_box);
    for (int z = m_box.m_min.z; z < m_box.m_max.z; ++z)
        for (int x = m_box.m_min.x; x < m_box.m_max.x; ++x) {
            TOstrelData* column = out.m_array.column(x - m_origin.x, z - m_origin.z) - m_origin.y;
            for (int y = m_box.m_min.y; y < m_box.m_max.y; ++y) {
                TOstrelData& cell = column[y];
                const uint32_t type = cell.getType();
                if (type < m_cubeTypes.size() && m_cubeTypes.test(type) && cell.getShapeMode() != 0)
                    cell.setShapeMode(0);
            }
            if (summary)
                summary->column(x, z, column);
        }
    if (summary)
        summary->finish();
}

namespace {

// The fast recalculation of a generated box (the box grown by 1). Its
// surface search marks nothing (mark 0), as the storage's own
// recalculation of the write does: the write marks nothing for the
// mesher's deletion pass.
qel_refptr<COzeSuperSpeedRecalc> recalcGeneratedBox(const CVoxelBlockTypeTable* table,
                                                     Array3DYContainer<TOstrelData>* container, const CIntBox& box)
{
    return runSuperSpeedRecalc(table, container, CGenerateDataJob::kRecalcLevels, grown(box, 1), 0);
}

// The same on a worker's thread: reads only the container (which the job
// holds) and the block type table, which nothing changes while a world is
// open.
class CFastRecalcJob : public CBaseJob {
public:
    CFastRecalcJob(const CVoxelBlockTypeTable* table, Array3DYContainer<TOstrelData>* container, const CIntBox& box)
        : m_table(table), m_container(container), m_box(box)
    {
    }
    CQelString getClassName() override { return CQelString(u"CFastRecalcJob"); }
    void executeJob(int, int) override { m_result = recalcGeneratedBox(m_table, m_container.get(), m_box); }
    qel_refptr<COzeSuperSpeedRecalc> takeResult() { return std::move(m_result); }

private:
    const CVoxelBlockTypeTable* m_table;
    qel_refptr<Array3DYContainer<TOstrelData>> m_container;
    CIntBox m_box;
    qel_refptr<COzeSuperSpeedRecalc> m_result;
};

// The stored cells of the boxes into the container at their places.
void readMargins(CVoxelStorage* storage, const std::vector<CIntBox>& boxes, Array3DYContainer<TOstrelData>* into,
                 const CIVector3& origin)
{
    for (const CIntBox& m : boxes)
        storage->getVoxelArray(m, m.m_min.sub(origin), into, true, nullptr);
}

// The container's cells of the boxes, box by box in the container's order.
void copyMargins(const std::vector<CIntBox>& boxes, const Array3DYContainer<TOstrelData>& from, const CIVector3& origin,
                 std::vector<TOstrelData>& cells)
{
    cells.clear();
    for (const CIntBox& m : boxes)
        for (int z = m.m_min.z; z < m.m_max.z; ++z)
            for (int x = m.m_min.x; x < m.m_max.x; ++x) {
                const TOstrelData* column = from.m_array.column(x - origin.x, z - origin.z);
                cells.insert(cells.end(), column + (m.m_min.y - origin.y), column + (m.m_max.y - origin.y));
            }
}

} // namespace

bool CGenerateDataJob::isRecalcRunning() const
{
    return m_recalcJob && !m_recalcJob->isFinished() && !m_recalcJob->isCancelled();
}

bool CGenerateDataJob::writeVoxels()
{
    if (!m_written) {
        if (!m_recalcJob) {
            if (m_damagedGrids)
                qelLogLine("Block " + blockText(m_block) + ": the surface records of " +
                           std::to_string(m_damagedGrids) +
                           " column records are damaged; their columns were generated without them");
            if (!m_failure.empty())
                qelLogLine("Block " + blockText(m_block) + " not generated: " + m_failure);
        }
        CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
        if (!m_generated || !storage) {
            m_written = true;
            return true;
        }
        if (m_fastRecalc) {
            const CVoxelBlockTypeTable* table = m_controller->getBlockTypeTable();
            auto handOff = [&] {
                m_recalcJob = new CFastRecalcJob(table, m_container.get(), m_box);
                m_ownQueue->addJob(m_recalcJob.get());
            };
            if (!m_recalcJob) {
                // The fast recalculation changes the cells: the summary goes.
                if (m_summarised)
                    m_summarised->dropSummary();
                // It reads the box's neighbours: the stored cells around it
                // come first.
                m_marginBoxes.clear();
                subtractBox(grown(m_box, 2), m_box, m_marginBoxes);
                readMargins(storage, m_marginBoxes, m_container.get(), m_origin);
                if (m_ownQueue) {
                    copyMargins(m_marginBoxes, *m_container, m_origin, m_marginCells);
                    handOff();
                    return false;
                }
                m_recalcPlace = 3;
                m_speedUp = recalcGeneratedBox(table, m_container.get(), m_box);
            } else {
                if (isRecalcRunning())
                    return false;
                const bool ran = m_recalcJob->isFinished();
                if (ran)
                    m_speedUp = static_cast<CFastRecalcJob*>(m_recalcJob.get())->takeResult();
                // The cells around the box as they are now: after a write or
                // an edit since the copy the data is computed again with
                // them, on the worker's thread a few times, then here (as
                // when the queue went without running the job).
                readMargins(storage, m_marginBoxes, m_container.get(), m_origin);
                std::vector<TOstrelData> now;
                copyMargins(m_marginBoxes, *m_container, m_origin, now);
                m_recalcPlace = 1;
                if (!m_speedUp || now != m_marginCells) {
                    m_speedUp = nullptr;
                    if (ran && ++m_recalcTries < kRecalcTries) {
                        m_marginCells = std::move(now);
                        handOff();
                        return false;
                    }
                    m_recalcPlace = 2;
                    m_speedUp = recalcGeneratedBox(table, m_container.get(), m_box);
                }
                m_marginCells.clear();
                m_marginCells.shrink_to_fit();
            }
        }
        m_written = true;
        // The block's voxels come from its column's records: they are not an
        // edit, and a save keeps the block's stored form. A block whose
        // stored form holds edited cubes keeps them: only the cells that
        // wait for generation (type 7) are written there too.
        const CDerivedVoxelWrites derived(storage);
        const CVoxelHeightSegment* segment = storage->getHeightSegment(m_block);
        const CIntBox direct = segment && segment->holdsEdits() ? CIntBox() : m_blockBox;
        m_writeHolder = storage->setVoxelArray(m_box, m_box.m_min.sub(m_origin), m_container.get(), true, false,
                                               false, direct, 5, false, m_speedUp.get());
        if (!m_writeHolder)
            return true;
        m_writeStorage = storage;
    }
    return !m_writeHolder || m_writeHolder->m_finished;
}

bool CGenerateDataJob::isWriteReading() const
{
    if (isRecalcRunning())
        return true;
    return m_writeHolder && !m_writeHolder->m_finished && m_controller &&
           m_controller->getStorage() == m_writeStorage;
}

// ---------------------------------------------------------------------------
// CRecalcBoxData

CRecalcBoxData::CRecalcBoxData(COstrelController* controller, const CIVector3& block)
{
    const int height = controller ? controller->getWorldVoxelHeight() : 1024;
    box = innerBox = generationBlockBox(block, height);
    innerBox.m_max.y -= CGenerateDataJob::kGrowth;
    box = growTowardsNeighbours(controller, block, box,
                                [](const COstrelHeightSegment& s) { return !s.getRecalculated(); });
}
