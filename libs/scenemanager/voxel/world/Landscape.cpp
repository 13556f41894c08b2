// Landscape creation, the surface-record cursor and the controller's
// generation queries and far-view manager steps.
#include "voxel/world/Landscape.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/Log.h"
#include "math/Vector.h"
#include "resource/ResourceManager.h"
#include "system/Thread.h"
#include "voxel/far/FarData.h"
#include "voxel/generate/GenerationJobs.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SegmentData.h"

namespace {

// Voxels along one side of a column. It turns voxel positions into column numbers, and local cells
// run from 0 to 127.
constexpr int kEdge = 128;
// Blocks stacked in one column, numbered as rows 0 to 15 from the bottom.
constexpr int kBlocks = 16;

// The records at cells of a column's grid, whatever state the grid is in (a
// packed grid is opened for reading once for all of them and packed again):
// visit(record) for each cell the grid can tell, in the given order. False
// when the grid cannot tell (damaged or of another size) for some cell.
template <class Visit>
bool readCells(ZipArray2D<TGenerationInfo>& grid, std::initializer_list<std::pair<int, int>> cells, Visit visit)
{
    // Only a packed grid is opened here, so only a packed grid is closed at the end. One that is
    // already open, for instance by a COzeLandscapeAccess, stays open for its holder.
    const bool packed = grid.getState() == ZipArrayStore::StateCompressed;
    if (packed && !grid.beginRead()) {
        grid.end();
        return false;
    }
    bool all = true;
    for (const auto& [x, z] : cells) {
        const bool inside = x >= 0 && z >= 0 && x < grid.width() && z < grid.height() && grid.getData();
        if (inside)
            visit(grid.get(x, z));
        // A cell that cannot be told doesn't stop the loop. The remaining cells are still visited,
        // so visit may have run even when the answer is false.
        all = all && inside;
    }
    if (packed)
        grid.end();
    return all;
}

// The record at the cell of a column's grid (see readCells).
bool readCell(ZipArray2D<TGenerationInfo>& grid, int x, int z, TGenerationInfo& out)
{
    // On false, out keeps what the caller put there, because the lambda never ran.
    return readCells(grid, {{x, z}}, [&](const TGenerationInfo& record) { out = record; });
}

// Stands in wherever no record can be read, so that callers always get a usable value. Only word 0
// is set here.
TGenerationInfo defaultRecord(const COstrelController* controller)
{
    TGenerationInfo record;
    record.word[0] = uint32_t(controller->getWorldVoxelHeight());
    return record;
}

std::string generatorMissing(const COstrelController* controller)
{
    return "The world has no terrain generator for generator version " +
           std::to_string(controller->getGeneratorVersion());
}

} // namespace

// ---------------------------------------------------------------------------
// The controller's side

void COstrelController::createGenerator()
{
    const int32_t version = m_settings.generatorVersion;
    // A version outside 1 to 3 leaves the generator as it was, without a log line. startLevel
    // reports it when level 0 is asked for and there is still none.
    if (version < 1 || version > 3)
        return;
    m_terrainGenerator = createTerrainGenerator(this, SGeneratorWorld::fromSettings(m_settings));
    if (!m_terrainGenerator)
        qelLogLine(generatorMissing(this) + "; no block can be generated");
}

void COstrelController::setTerrainGenerator(CBaseGenerator* generator) { m_terrainGenerator = generator; }

TGenerationInfo COstrelController::getGenerationInfo(float x, float y, float z)
{
    // Positions are scaled to voxels and rounded down, not towards zero, so -0.5 voxels falls in
    // voxel -1 and not in voxel 0.
    const float meter = float(m_settings.meter);
    return getGenerationInfoAtVoxel(floorToInt(meter * x), floorToInt(meter * y), floorToInt(meter * z));
}

TGenerationInfo COstrelController::getGenerationInfoAtVoxel(int x, int, int z)
{
    // Floor division keeps the local cell in 0 to 127 for negative positions too: x = -1 gives
    // column -1 and cell -1 + 128 = 127. The y argument plays no part, as there is one record per
    // vertical line of voxels.
    const CIVector2 column(floorDiv(x, kEdge), floorDiv(z, kEdge));
    TGenerationInfo record;
    COstrelSegmentData128* data = getColumnRecord(column);
    if (!data || !readCell(data->generationInfo(), x - column.x * kEdge, z - column.y * kEdge, record))
        return defaultRecord(this);
    return record;
}

float COstrelController::getLandscapeValue(const CVector3& position) const { return landscapeValueAt(position); }

namespace {

// The managers by place (kinds 0, 2, 3, 1) in the order third, first,
// second, fourth: kinds 3, 0, 2, 1.
constexpr int kStepOrder[4] = {2, 0, 1, 3};

} // namespace

// The elapsed time passed in is ignored; each manager is ticked with 0.
void COstrelController::stepResourceManagers(double) { updateFarViewManagers(); }

void COstrelController::updateFarViewManagers()
{
    // Places may be empty, so each one is tested before its tick.
    for (int place : kStepOrder)
        if (m_farViewManagers[place])
            m_farViewManagers[place]->tick(0.0f);
}

void COstrelController::flushResourceManagers()
{
    // The same order as in updateFarViewManagers, but this blocks until each manager's jobs are
    // done.
    for (int place : kStepOrder)
        if (m_farViewManagers[place])
            m_farViewManagers[place]->waitForJobs();
}

// ---------------------------------------------------------------------------
// COzeCreateLandscape

COzeCreateLandscape::COzeCreateLandscape(COstrelController* controller, int workerCount)
    : m_controller(controller),
      m_queue(new CThreadNormalJobQueue(workerCount > 0 ? workerCount : std::max(1, getProcessorCount())))
{
    if (m_controller)
        m_controller->freezePopulation();
}

COzeCreateLandscape::~COzeCreateLandscape()
{
    // The queue goes before the job list, so no worker still runs a job when the list gives up its
    // references. A job that ends meanwhile calls jobDone, which needs the lock and the condition
    // that are still alive here.
    m_queue = nullptr;
    m_jobs.clear();
}

int COzeCreateLandscape::getWorkerCount() const { return m_queue ? m_queue->getWorkerCount() : 0; }

CIntRect COzeCreateLandscape::worldColumns() const
{
    // Columns lie around the origin with exclusive maxima: a half width of 8 gives x from -8 to 7.
    return CIntRect(-m_controller->getHalfWidth(), -m_controller->getHalfHeight(), m_controller->getHalfWidth(),
                    m_controller->getHalfHeight());
}

void COzeCreateLandscape::createSegments()
{
    if (CVoxelStorage* storage = m_controller->getStorage())
        storage->createAllBigSegments();
}

bool COzeCreateLandscape::hasLevel(int level) const
{
    return level == 0 || (level > 0 && level <= m_controller->getDistributionLevelsCount());
}

void COzeCreateLandscape::addJob(CBaseJob* job, bool)
{
    if (!job)
        return;
    m_jobs.pushBack(job);
    {
        // The count rises before the queue gets the job. In the other order a quick worker could
        // call jobDone first, and the count would fall below the number of jobs really open.
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_pendingJobs;
    }
    m_queue->addJob(job);
}

int COzeCreateLandscape::startLevel(int level)
{
    CVoxelStorage* storage = m_controller->getStorage();
    if (!storage || !hasLevel(level))
        return 0;
    // The list is emptied only by a waitLevel that answers true, so a level whose jobs have all
    // run still blocks the next one until its results are stored.
    if (m_jobs.getCount() != 0) {
        qelLogLine("Landscape level " + std::to_string(level) + " not started: level " + std::to_string(m_level) +
                   " is not done");
        return 0;
    }
    if (level == 0 && !m_controller->getTerrainGenerator()) {
        qelLogLine(generatorMissing(m_controller) + ": the landscape is not generated");
        return 0;
    }
    m_level = level;
    m_failedJobs = 0;
    const CIntRect world = worldColumns();
    const SBigSegmentRange range = storage->getBigSegmentRange();
    // Columns along one side of a big segment. An edge of 512 voxels gives k = 4, and segment -1
    // then covers columns -4 to -1.
    const int k = std::max(1, storage->getBigSegmentEdge() / kEdge);
    int count = 0;
    for (int sz = range.z0; sz < range.z1; ++sz)
        for (int sx = range.x0; sx < range.x1; ++sx) {
            // Big segments can reach past the world's border, so the rectangle is cut to the
            // world; one left empty gets no job.
            const CIntRect r(std::max(sx * k, world.m_min.x), std::max(sz * k, world.m_min.y),
                             std::min((sx + 1) * k, world.m_max.x), std::min((sz + 1) * k, world.m_max.y));
            if (r.m_min.x >= r.m_max.x || r.m_min.y >= r.m_max.y)
                continue;
            if (level == 0) {
                for (int z = r.m_min.y; z < r.m_max.y; ++z)
                    for (int x = r.m_min.x; x < r.m_max.x; ++x) {
                        qel_refptr<CCalculatedHeightJob> job(
                            new CCalculatedHeightJob(this, m_controller, CIVector2(x, z)));
                        addJob(job.get());
                        ++count;
                    }
            } else {
                // Distribution levels are counted from 0 but level 0 is the height pass, so level
                // 1 takes distribution level 0.
                qel_refptr<CPlaceObjects> job(
                    new CPlaceObjects(this, m_controller, r, m_controller->getDistributionLevels(level - 1)));
                addJob(job.get());
                ++count;
            }
        }
    return count;
}

int COzeCreateLandscape::pendingJobCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pendingJobs;
}

void COzeCreateLandscape::jobDone()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        --m_pendingJobs;
    }
    m_jobDone.notify_all();
}

bool COzeCreateLandscape::waitLevel(int level, int timeoutMs)
{
    // A level that isn't the current one counts as done when no jobs are held. While jobs are
    // held, the call waits for those, whatever number was passed.
    if (level != m_level && m_jobs.getCount() == 0)
        return true;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The condition is tested before sleeping and after each wake-up, so jobs that ended
        // earlier or a stray wake-up do no harm. A timeout of 0 only looks at the count.
        if (m_pendingJobs > 0 && timeoutMs > 0)
            m_jobDone.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_pendingJobs <= 0; });
        if (m_pendingJobs > 0)
            return false;
    }
    // Every job said it is done; each leaves its queue right after.
    for (CBaseJob* job : m_jobs)
        if (!job->waitFinished())
            ++m_failedJobs;
    // Results are stored in a second pass, after every job has been waited for, so no job is still
    // running while finishJob changes the world. Jobs that did not finish are skipped.
    for (CBaseJob* job : m_jobs)
        if (job->isFinished())
            job->finishJob();
    if (m_failedJobs)
        qelLogLine("Landscape level " + std::to_string(level) + ": " + std::to_string(m_failedJobs) +
                   " jobs did not run");
    // Emptying the list lets the next startLevel through. The failure count stays readable until
    // then.
    m_jobs.clear();
    m_level = -1;
    return true;
}

void COzeCreateLandscape::findPlayerStart()
{
    const CIntRect world = worldColumns();
    const int x0 = world.m_min.x, x1 = world.m_max.x, z0 = world.m_min.y, z1 = world.m_max.y;
    const int W = x1 - x0, D = z1 - z0;
    // Half the depth in columns. The search below stops at i = n - 3, which keeps it off the outer
    // rows: a depth of 16 gives n = 8 and rows -5 to 5.
    const int n = (z1 - z0) / 2;
    const int water = m_controller->getWaterVoxelLevel();
    // One entry per column, row by row along z. The value -1 means not yet computed, which works
    // because real levels are never negative.
    std::vector<float> corners(size_t(std::max(W, 0)) * size_t(std::max(D, 0)), -1.0f);

    // The largest moisture at the column's four corners, as a fraction of 63. Neighbouring
    // candidates share columns, so each result is kept; a column without a record is kept as 0.
    auto cornerLevel = [&](int x, int z) -> float {
        float& cached = corners[size_t(z - z0) * size_t(W) + size_t(x - x0)];
        if (cached >= 0.0f)
            return cached;
        float level = 0.0f;
        // The four corner cells, the column's grid opened once for them.
        if (COstrelSegmentData128* c = m_controller->getColumnRecord(CIVector2(x, z)))
            readCells(c->generationInfo(), {{0, 0}, {kEdge - 1, 0}, {0, kEdge - 1}, {kEdge - 1, kEdge - 1}},
                      [&](const TGenerationInfo& record) {
                          level = std::max(level, float(record.moistureBits()) / 63.0f);
                      });
        cached = level;
        return level;
    };

    double best = 1e10;
    int minLow = 100000, bestX = 0, bestZ = 0;
    // Rows are taken from the middle outwards. As only a strictly lower score replaces the best, a
    // tie goes to the row nearer the middle.
    for (int i = 0; i <= n - 3; ++i)
        for (int z : {i, -i})
            for (int x = x0; x < x1; ++x) {
                if (z < z0 || z >= z1)
                    continue;
                const COstrelSegmentData128* c = m_controller->getColumnRecord(CIVector2(x, z));
                if (!c || !(c->m_heightMin > water))
                    continue;
                // The wettest corner among the column and its up to eight neighbours inside the
                // world. Below 0.8 means at most 50 of 63, since 51 / 63 is about 0.81.
                float A = 0.0f;
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (x + dx >= x0 && x + dx < x1 && z + dz >= z0 && z + dz < z1)
                            A = std::max(A, cornerLevel(x + dx, z + dz));
                if (!(A < 0.8f))
                    continue;
                // The lowest score wins, which favours low, dry columns near the origin. With W =
                // D = 16, x = 2, z = 3, heights 64 to 96 and A = 0.4, it is 6 + 4 + 16 * (0.125 +
                // 0.375) - 8 = 10.
                const float score = float(c->m_heightMax) / 16.0f + float(c->m_heightMin) / 16.0f +
                                    16.0f * (float(std::abs(x)) / float(W) + float(std::abs(2 * z)) / float(D)) -
                                    16.0f * (0.8f - A) / 0.8f;
                minLow = std::min(minLow, int(c->m_heightMin));
                if (score < best) {
                    best = score;
                    bestX = x;
                    bestZ = z;
                }
            }
    qelLogLine("MinElement: " + std::to_string(minLow));
    const float voxel = m_controller->getVoxelSize();
    const float top = float(m_controller->getWorldHeight() - 2);
    const COstrelSegmentData128* chosen = m_controller->getColumnRecord(CIVector2(bestX, bestZ));
    // If no column qualified, bestX and bestZ are still 0, so column (0, 0) is tested here. It
    // serves if it exists and isn't below the water; otherwise a fixed position is used. The 64
    // below is the middle of a column.
    if (!chosen || chosen->m_heightMin < water)
        m_controller->setPlayerStart(CVector3(8.0f * voxel, top, 0.0f));
    else
        m_controller->setPlayerStart(CVector3(float(bestX * kEdge + 64) * voxel, top,
                                              float(bestZ * kEdge + 64) * voxel));
}

// Reads the columns' final heights, so it belongs after the last level has been stored.
void COzeCreateLandscape::finishTerrain()
{
    CVoxelStorage* storage = m_controller->getStorage();
    if (!storage)
        return;
    const CIntRect world = worldColumns();
    const int w2 = m_controller->getWaterVoxelLevel() + 2;
    const int B = std::max(1, m_controller->getWorldVoxelHeight() / kBlocks);
    for (int x = world.m_min.x; x < world.m_max.x; ++x)
        for (int z = world.m_min.y; z < world.m_max.y; ++z) {
            COstrelSegmentData128* c = m_controller->getColumnRecord(CIVector2(x, z));
            if (!c)
                continue;
            const int top = std::max(w2, c->m_heightMax + 32);
            // The block holding top is left alone and emptying starts one above it. With blocks of
            // 128 voxels and a highest surface of 300, top is 332, 332 / 128 is 2, and rows 3 to
            // 15 are emptied.
            const int first = std::min(top / B + 1, kBlocks - 1);
            for (int row = first; row < kBlocks; ++row) {
                storage->setSingleData(storage->getBlockBox(CIVector3(x, row, z)), TOstrelData());
                if (COstrelHeightSegment* s = c->getSegment(row))
                    s->setPrebuilt(true);
            }
        }
    // The far views are built and written with the segments' save.
    std::vector<CIVector2> bigSegments;
    storage->listBigSegments(bigSegments);
    for (const CIVector2& bs : bigSegments)
        if (COzeFarData* far = storage->getFarDataEntry(bs))
            far->markOutdated();
}

// ---------------------------------------------------------------------------
// COzeLandscapeAccess

COzeLandscapeAccess::COzeLandscapeAccess(ReferenceQelOB* owner, COstrelController* controller)
    : m_owner(owner), m_controller(controller),
      m_waterLevel(controller ? controller->getWaterPosition() * controller->getMeter() : 0)
{
}

COzeLandscapeAccess::~COzeLandscapeAccess() { release(); }

bool COzeLandscapeAccess::open(int x, int z, bool write)
{
    const CIVector2 column(floorDiv(x, kEdge), floorDiv(z, kEdge));
    // A column open for writing also serves reads, but one open for reading must be closed and
    // opened again before a write.
    if (m_record && column == m_cached && (!write || m_writing))
        return true;
    release();
    m_record = m_controller ? m_controller->getColumnRecord(column) : nullptr;
    if (!m_record)
        return false;
    m_cached = column;
    m_writing = write;
    // Writing always opens the grid, while reading opens it only if it is packed.
    ZipArray2D<TGenerationInfo>& grid = m_record->generationInfo();
    if (write)
        grid.beginWrite();
    else if (grid.getState() == ZipArrayStore::StateCompressed)
        grid.beginRead();
    return true;
}

TGenerationInfo COzeLandscapeAccess::getRecord(int x, int z)
{
    if (!open(x, z, false))
        return defaultRecord(m_controller);
    ZipArray2D<TGenerationInfo>& grid = m_record->generationInfo();
    const int cx = x - m_cached.x * kEdge, cz = z - m_cached.y * kEdge;
    // Only the upper bounds need a test, because floor division in open never leaves a negative
    // cell.
    if (!grid.getData() || cx >= grid.width() || cz >= grid.height())
        return defaultRecord(m_controller);
    return grid.get(cx, cz);
}

void COzeLandscapeAccess::setRecord(int x, int z, const TGenerationInfo& record)
{
    // Opening for writing keeps the column open, so a run of calls within one column pays for
    // opening it once. The changes are packed when release closes the grid.
    if (!open(x, z, true))
        return;
    ZipArray2D<TGenerationInfo>& grid = m_record->generationInfo();
    const int cx = x - m_cached.x * kEdge, cz = z - m_cached.y * kEdge;
    if (grid.getData() && cx < grid.width() && cz < grid.height())
        grid.get(cx, cz) = record;
}

void COzeLandscapeAccess::release()
{
    // A second call does nothing, as the record is already null. open relies on this when it moves
    // to another column.
    if (m_record)
        m_record->generationInfo().end();
    m_record = nullptr;
    m_writing = false;
    m_cached = CIVector2(-1000000, -1000000);
}
