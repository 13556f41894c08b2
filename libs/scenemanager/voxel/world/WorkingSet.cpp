// The controller's per-frame tick and its working set: the two block workers
// read big segments from disk, generate, recalculate and mesh the blocks
// around the players within a time budget; the slow step unloads big
// segments nobody uses.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <tuple>

#include "core/Log.h"
#include "engine/DeferredVertexBlaster.h"
#include "io/MemoryStream.h"
#include "io/ValueText.h"
#include "io/ZipMemoryStream.h"
#include "math/Numeric.h"
#include "system/JobQueue.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "voxel/BlockText.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/generate/GenerationJobs.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/MeshDataJob.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/SummarisedVoxelBox.h"
#include "voxel/storage/VoxelJobs.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"
#include "voxel/world/SegmentData.h"
#include "voxel/world/SegmentListener.h"

namespace {

constexpr int kColumnEdge = 128;
constexpr int kBlocks = 16;
constexpr int kApplyCells = 100000;
// Slow steps an idle big segment waits before it is unloaded.
constexpr int kUnloadTries = 40;
// The free top of the heap a teleport's load keeps when it hands back what
// the old place's blocks held (as the game's heap trim keeps).
constexpr uint64_t kLoadHeapKeepTop = uint64_t(4) << 20;
// A pass whose workers only wait for their threads sleeps in slices of
// this length, at most kIdleWaitSeconds in all (then the caller's loop
// shows its progress and comes back).
constexpr double kIdleSliceSeconds = 0.00025;
constexpr double kIdleWaitSeconds = 0.01;
// The frame step that gets the whole work budget in a tick, and the least
// budget of a tick's pass.
constexpr double kBudgetFrameSeconds = 0.05;
constexpr double kBudgetFloorSeconds = 0.002;
// The least time between two pages of an area's load.
constexpr double kLoadPageSeconds = 0.1;

// A job a queue still holds (waiting or running); the queue keeps no
// reference of it.
bool stillQueued(CBaseJob* job) { return job->getPendingCount() > 0 && !job->isCancelled(); }

// A generated block whose fast recalculation runs on its worker's thread.
bool recalcRunning(const CBaseJob* job)
{
    const auto* gen = dynamic_cast<const CGenerateDataJob*>(job);
    return gen && gen->isRecalcRunning();
}

// Queued or running on a worker's thread, the block's fast recalculation
// included.
bool inFlight(CBaseJob* job) { return stillQueued(job) || recalcRunning(job); }

// Whether the job still uses its worker's buffer: queued or running on the
// worker, or a generated block whose write into the storage (slices on the
// main thread) still reads the buffer.
bool usesWorkerBuffer(CBaseJob* job)
{
    if (stillQueued(job))
        return true;
    auto* gen = dynamic_cast<CGenerateDataJob*>(job);
    return gen && gen->isWriteReading();
}

bool sameColumn(const CIVector3& a, const CIVector3& b) { return a.x == b.x && a.z == b.z; }

int chebyshev(const CIVector3& a, const CIVector3& b)
{
    return std::max({std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)});
}

// Candidates ordered by key, the first inserted winning a tie.
struct SChoice {
    bool found = false;
    float key = 0.0f;
    CIVector3 block{-1, -1, -1};
    void offer(const CIVector3& b, float k)
    {
        if (found && !(k < key))
            return;
        found = true;
        key = k;
        block = b;
    }
};

// Whether the ray from p along the unit direction d meets the box within
// the distance limit.
bool rayMeetsBox(const CVector3& p, const CVector3& d, const CBox& box, float limit)
{
    float t0 = 0.0f, t1 = limit;
    const float o[3] = {p.x, p.y, p.z}, v[3] = {d.x, d.y, d.z};
    const float lo[3] = {box.m_min.x, box.m_min.y, box.m_min.z}, hi[3] = {box.m_max.x, box.m_max.y, box.m_max.z};
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(v[a]) < 1e-12f) {
            if (o[a] < lo[a] || o[a] > hi[a])
                return false;
            continue;
        }
        float ta = (lo[a] - o[a]) / v[a], tb = (hi[a] - o[a]) / v[a];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

// Whether a generated box and the cells around it that its fast
// recalculation reads lie in one big segment. (Beside a big segment that
// is not loaded yet, the block is left to the storage's own recalculation:
// the fast one left the walk standing at that border.)
bool COstrelController::boxInOneBigSegment(const CIntBox& box) const
{
    if (!m_storage)
        return false;
    auto bigSegmentOf = [&](int x, int z) {
        return m_storage->columnToBigSegment(
            CIVector2(int(std::floor(double(x) / kColumnEdge)), int(std::floor(double(z) / kColumnEdge))));
    };
    const CIVector2 a = bigSegmentOf(box.m_min.x - 2, box.m_min.z - 2);
    const CIVector2 b = bigSegmentOf(box.m_max.x + 1, box.m_max.z + 1);
    return a.x == b.x && a.y == b.y;
}

// ---------------------------------------------------------------------------
// Clock and small queries

void COstrelController::setClock(std::function<double()> clock) { m_clock = std::move(clock); }

double COstrelController::now() const { return m_clock ? m_clock() : sysGetTime(); }

bool COstrelController::insideWorldColumns(const CIVector3& block) const
{
    if (!m_storage)
        return false;
    const CIntBox w = m_storage->getWorldColumnBox();
    return block.x >= w.m_min.x && block.x < w.m_max.x && block.z >= w.m_min.z && block.z < w.m_max.z &&
           block.y >= 0 && block.y < kBlocks;
}

bool COstrelController::neighbourhoodIdle(const CIVector2& column) const
{
    // Columns beyond the world's edge never load; they do not hold the
    // border blocks back.
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            const CIVector2 c(column.x + dx, column.y + dz);
            if (!insideWorldColumns(CIVector3(c.x, 0, c.y)))
                continue;
            const TBigSegmentState* state = m_storage->getBigSegmentDataAtColumn(c);
            if (!state || !state->isIdle())
                return false;
        }
    return true;
}

bool COstrelController::isBlockBusy(const CIVector3& block) const
{
    for (const SBlockWorker& w : m_workers) {
        if (!w.busy || !sameColumn(w.block, block))
            continue;
        if (w.block.y == block.y)
            return true;
        const TBigSegmentState* d =
            m_storage ? m_storage->getBigSegmentDataAtColumn(CIVector2(block.x, block.z)) : nullptr;
        if (d && (d->pendingLoad || d->loading))
            return true;
    }
    return false;
}

CBox COstrelController::blockWorldBox(const CIVector3& block) const
{
    const float edge = float(kColumnEdge) * m_voxelSize;
    const float height = float(m_settings.worldHeight) / float(kBlocks);
    return CBox(float(block.x) * edge, float(block.y) * height, float(block.z) * edge, float(block.x + 1) * edge,
                float(block.y + 1) * height, float(block.z + 1) * edge);
}

float COstrelController::getBlockDistance(const CIVector3& block, const CVector3& p) const
{
    const CBox box = blockWorldBox(block);
    const float dx = std::max({box.m_min.x - p.x, 0.0f, p.x - box.m_max.x});
    const float dy = std::max({box.m_min.y - p.y, 0.0f, p.y - box.m_max.y});
    const float dz = std::max({box.m_min.z - p.z, 0.0f, p.z - box.m_max.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float COstrelController::getBlockWeight(const CIVector3& block, const COstrelPlayer& player) const
{
    const CBox box = blockWorldBox(block);
    const CVector3& p = player.getPosition();
    if (p.x >= box.m_min.x && p.x <= box.m_max.x && p.z >= box.m_min.z && p.z <= box.m_max.z &&
        p.y >= box.m_max.y && p.y <= box.m_max.y + 3.0f)
        return 0.5f;
    CVector3 direction = player.getVelocity();
    if (direction.length() >= 0.001f) {
        direction.normalize();
        CBox down = box;
        down.m_min.y = 0.0f;
        if (rayMeetsBox(p, direction, down, 1000.0f))
            return 0.2f;
    }
    CVector2 v(player.getVelocity().x, player.getVelocity().z);
    if (v.length() < 0.001f)
        v = CVector2(1.0f, 0.0f);
    else
        v.normalize();
    CVector2 u((box.m_min.x + box.m_max.x) * 0.5f - p.x, (box.m_min.z + box.m_max.z) * 0.5f - p.z);
    u.normalize();
    return (1.0f - (v.dotProduct(u) + 1.0f) * 0.5f) * 0.8f + 0.2f;
}

// ---------------------------------------------------------------------------
// The tick

void COstrelController::addDebugBox(const CIntBox& voxelBox, bool show, bool add)
{
    if (!show || !add || !m_storage)
        return;
    m_debugBoxes.push_back(m_storage->voxelBoxToWorldBox(voxelBox));
}

void COstrelController::tick(double dt)
{
    m_elapsedTime += dt;
    stepResourceManagers(dt);
    if (m_storage)
        m_storage->update(dt);
    deactivateOneIdleSegment();
    remeshEditedBlocks();

    if (m_debugTarget && !m_debugBoxes.empty()) {
        for (const CBox& box : m_debugBoxes)
            m_debugTarget->drawBox(box);
        m_debugTarget->endBatch();
    }
    m_debugBoxes.clear();

    int nearest = 1000;
    for (const SBlockWorker& w : m_workers)
        if (w.busy)
            for (COstrelPlayer* p = m_playerFirst; p; p = p->getNext())
                nearest = std::min(nearest, chebyshev(w.block, p->getBlock()));
    const float budget = nearest < 2 ? 0.025f : 0.01f;
    if (std::fabs(budget - m_workBudget) > 0.0001f)
        m_workBudget = budget;
    m_traversalSteps = 10000000.0f;

    // In play the tick's pass keeps to the budget's share of the frame
    // step: the budget is a share of a frame of kBudgetFrameSeconds (25 ms
    // of 50 ms next to a player, 10 ms otherwise); a shorter frame gets as
    // much less (at 60 frames a second 8.3 and 3.3 ms), a longer one the
    // whole budget, so the working set's time per second of game time stays
    // what the budget gives a frame of 50 ms. While an area loads (the
    // start-up, a teleport: nobody walks yet) a tick takes the whole budget,
    // as do the passes of runWorkingSet, loadArea and finishAllWork.
    m_tickBudgetSeconds = m_phase == 1 ? tickBudget(m_workBudget, dt) : double(m_workBudget);
    m_workBudgetSeconds = m_tickBudgetSeconds;
    updateworking();
    m_workBudgetSeconds = m_workBudget;

    const double t = m_slowTickTime + std::min(dt, 0.25);
    if (t >= 1.0)
        m_slowTickTime = double(0.8f);
    else if (t > 0.2)
        m_slowTickTime = t - 0.2;
    else {
        m_slowTickTime = t;
        return;
    }
    ++m_slowSteps;
    slowStepUpdates();
    packFarFinestLevels();
    unloadIdleBigSegments();
    if (m_slowSteps % kSpillSlowSteps == 0)
        spillIdlePackedSubtrees();
}

void COstrelController::packFarFinestLevels()
{
    if (!m_packsFarFinestLevels)
        return;
    std::vector<CVector3> players;
    for (COstrelPlayer* p = m_playerFirst; p; p = p->getNext())
        players.push_back(p->getPosition());
    CGlobalMaterialInstance::packEditablePoolsAway(
        players, CQel3DMeshDataJob::switchDistance(0, m_lodDistanceScale) + kFinestKeepMargin, kFinestIdleSteps);
}

double COstrelController::tickBudget(float budget, double dt)
{
    const double whole = budget;
    const double floor = std::min(whole, kBudgetFloorSeconds);
    const double share = dt > 0.0 ? whole * std::min(1.0, dt / kBudgetFrameSeconds) : floor;
    return std::max(floor, share);
}

// ---------------------------------------------------------------------------
// The working set

bool COstrelController::runWorkingSet(bool wait)
{
    m_phase = 0;
    if (wait) {
        while (m_phase == 0)
            if (!updateworking())
                sysSleep(10);
        return false;
    }
    if (!updateworking())
        sysSleep(10);
    return m_phase == 0;
}

bool COstrelController::updateworking()
{
    const double start = now();
    bool worked = false;
    m_droppedJobs.erase(std::remove_if(m_droppedJobs.begin(), m_droppedJobs.end(),
                                       [](const qel_refptr<CBaseJob>& job) { return !usesWorkerBuffer(job.get()); }),
                        m_droppedJobs.end());
    emptySpareWorkerBuffers(start);
    // A round in which nothing moved only waits for the workers' threads:
    // the main thread then sleeps in short slices instead of spinning on a
    // processor the workers need, and a round that changed nothing while no
    // job is in flight would be repeated unchanged by every later one, so
    // the pass ends there.
    double waited = 0.0;
    for (int round = 0; round < 2000; ++round) {
        const double elapsed = now() - start;
        if (round >= 2 && elapsed > m_workBudgetSeconds)
            break;
        bool moved = false;
        if (m_storage) {
            const int64_t steps = m_storage->getBackgroundStepCount();
            moved = m_storage->runBackgroundTraversal(int32_t(m_traversalSteps), m_workBudgetSeconds - elapsed);
            moved = moved || steps != m_storage->getBackgroundStepCount();
        }
        const int phase = m_phase;
        const int64_t made = m_bigSegmentsMade;
        for (int i = 0; i < kWorkerCount; ++i) {
            const SBlockWorker& w = m_workers[i];
            const bool busy = w.busy;
            const CIVector3 block = w.block;
            const CBaseJob* job = w.job.get();
            const COstrelHeightSegment* s = busy ? getHeightSegment(block) : nullptr;
            const int step = s ? s->getWorkStep() : -1;
            worked = workerStep(i) || worked;
            // Step 3 writes a slice of its result without changing the step
            // (but only waits while the block's fast recalculation runs on
            // the worker's thread).
            moved = moved || busy != w.busy || !(block == w.block) || job != w.job.get() ||
                    (step == 3 && !recalcRunning(w.job.get())) || (s && s->getWorkStep() != step);
        }
        if (moved || phase != m_phase || made != m_bigSegmentsMade)
            continue;
        if (!jobsInFlight()) {
            if (round >= 1)
                break;
            continue;
        }
        const double left = m_workBudgetSeconds - (now() - start);
        if (round >= 1 && (waited >= kIdleWaitSeconds || left <= 0.0))
            break;
        const double slice = std::min(kIdleSliceSeconds, std::max(left, 0.0));
        const double before = now();
        std::this_thread::sleep_for(std::chrono::duration<double>(slice));
        waited += now() - before;
    }
    m_segmentTime += now() - start;
    return worked;
}

bool COstrelController::jobsInFlight() const
{
    for (const SBlockWorker& w : m_workers)
        if (w.job && inFlight(w.job.get()))
            return true;
    for (const qel_refptr<CBaseJob>& job : m_droppedJobs)
        if (inFlight(job.get()))
            return true;
    return false;
}

bool COstrelController::areJobsIdle() { return busyJobs() == nullptr; }

bool COstrelController::isWorkingSetIdle()
{
    for (const SBlockWorker& w : m_workers)
        if (w.busy)
            return false;
    return !(m_storage && m_storage->isBackgroundTraversalBusy()) && areJobsIdle();
}

const char* COstrelController::busyJobs()
{
    for (const SBlockWorker& w : m_workers)
        if (w.job && inFlight(w.job.get()))
            return "a block worker's job";
    for (const qel_refptr<CBaseJob>& job : m_droppedJobs)
        if (inFlight(job.get()))
            return "a dropped job";
    for (int i = 0; i < kFarViewQueueCount; ++i)
        if (CThreadNormalJobQueue* queue = getFarViewQueue(i); queue && queue->getQueuedCount() > 0)
            return "a far-view queue";
    // The mesher is not asked: its traversal runs in steps on the main
    // thread (runBackgroundTraversal), so it never moves while this waits.
    return nullptr;
}

bool COstrelController::waitForIdleJobs(double maxSeconds)
{
    const double start = now();
    while (const char* busy = busyJobs()) {
        if (now() - start > maxSeconds) {
            qelLogLine(std::string("COstrelController::waitForIdleJobs: ") + busy + " is still busy after " +
                       std::to_string(maxSeconds) + " s");
            return false;
        }
        sysSleep(1);
    }
    return true;
}

int64_t COstrelController::dropIdleWorkerBuffers()
{
    int64_t freed = 0;
    for (int index = 0; index < kWorkerCount; ++index) {
        SBlockWorker& w = m_workers[index];
        const bool used = w.usedSinceCheck;
        w.usedSinceCheck = w.busy;
        if (used || w.busy || w.job || w.buffer->m_array.width() == 0 || !workerBufferFree(index))
            continue;
        freed += emptyWorkerBuffer(index);
    }
    return freed;
}

int64_t COstrelController::emptyWorkerBuffer(int index)
{
    const int64_t before = workerBufferBytes();
    Array3DYContainer<TOstrelData>& buffer = *m_workers[index].buffer;
    if (auto* box = dynamic_cast<CSummarisedVoxelBox*>(&buffer))
        box->dropSummary();
    buffer.m_array.setSize(0, 0, 0);
    return before - workerBufferBytes();
}

bool COstrelController::workerBufferFree(int index) const
{
    // A generation job the worker holds fills the buffer, or has filled it
    // and its write has not begun or not ended.
    if (dynamic_cast<CGenerateDataJob*>(m_workers[index].job.get()))
        return false;
    return std::none_of(m_droppedJobs.begin(), m_droppedJobs.end(), [&](const qel_refptr<CBaseJob>& job) {
        auto* gen = dynamic_cast<CGenerateDataJob*>(job.get());
        return gen && gen->getWorkingSlot() == index && usesWorkerBuffer(gen);
    });
}

void COstrelController::takeFreeWorkerBuffer(int index)
{
    SBlockWorker& w = m_workers[index];
    if (w.buffer->m_array.width() != 0)
        return;
    for (int other = 0; other < kWorkerCount; ++other)
        if (other != index && m_workers[other].buffer->m_array.width() != 0 && workerBufferFree(other)) {
            // The empty buffer goes to the other worker, which sizes it
            // again should it generate before this one is free.
            std::swap(w.buffer, m_workers[other].buffer);
            m_workers[other].bufferFreeSince = -1.0;
            return;
        }
}

void COstrelController::emptySpareWorkerBuffers(double t)
{
    for (int index = 0; index < kWorkerCount; ++index) {
        SBlockWorker& w = m_workers[index];
        if (w.bufferFreeSince < 0.0 || t - w.bufferFreeSince < kSpareBufferSeconds)
            continue;
        if (w.buffer->m_array.width() == 0 || !workerBufferFree(index)) {
            w.bufferFreeSince = -1.0;
            continue;
        }
        for (int other = 0; other < kWorkerCount; ++other)
            if (other != index && m_workers[other].buffer->m_array.width() != 0) {
                emptyWorkerBuffer(index);
                w.bufferFreeSince = -1.0;
                break;
            }
    }
}

int64_t COstrelController::oneWorkerBufferBytes() const
{
    return int64_t(kWorkerBufferEdge) * kWorkerBufferEdge * workerBufferHeight(std::max(0, getWorldVoxelHeight())) *
           int64_t(sizeof(TOstrelData));
}

void COstrelController::setStreamingBudget(int64_t bytes)
{
    m_streamingBudget = bytes < 0 ? -1 : bytes;
    if (bytes < 0)
        setUnpackedColumnCacheRoom(-1);
}

COstrelController::SStreamingFigures COstrelController::takeStreamingFigures()
{
    const SStreamingFigures taken = m_streamingStretch;
    m_streamingStretch = SStreamingFigures();
    return taken;
}

int64_t COstrelController::streamingCacheBytes() const
{
    // A slot's tables bound by a running job are counted at what its
    // previous job grew them to, when that is more than they held at
    // binding.
    int64_t tables = 0;
    for (int column = 0; column < CPainterHashGrids::kColumns; ++column) {
        const int64_t bytes = CPainterHashGrids::columnBytes(column);
        const bool slot = column < kWorkerCount && CPainterHashGrids::isColumnBound(column);
        tables += slot ? std::max(bytes, m_workers[column].slotTableBytes) : bytes;
    }
    return workerBufferBytes() + tables + unpackedColumnCacheBytes();
}

int64_t COstrelController::trimStreamingCachesToBudget()
{
    if (m_streamingBudget < 0)
        return 0;
    const int64_t before = streamingCacheBytes();
    int64_t held = before;
    if (held > m_streamingBudget) {
        trimUnpackedColumns(std::max<int64_t>(0, unpackedColumnCacheBytes() - (held - m_streamingBudget)));
        held = streamingCacheBytes();
    }
    if (held > m_streamingBudget) {
        CPainterHashGrids::dropUnboundOutside(-1);
        held = streamingCacheBytes();
    }
    for (int index = 0; index < kWorkerCount && held > m_streamingBudget; ++index)
        if (m_workers[index].buffer->m_array.width() != 0 && workerBufferFree(index)) {
            emptyWorkerBuffer(index);
            m_workers[index].bufferFreeSince = -1.0;
            held = streamingCacheBytes();
        }
    const int64_t freed = before - held;
    if (freed > 0) {
        ++m_streamingStretch.trims;
        m_streamingStretch.trimmedBytes += freed;
    }
    return freed > 0 ? freed : 0;
}

bool COstrelController::streamingRoomFor(int index, int64_t need)
{
    SBlockWorker& w = m_workers[index];
    if (m_streamingBudget < 0) {
        w.waitingSince = 0;
        return true;
    }
    int64_t held = streamingCacheBytes();
    const auto over = [&] { return held + need - m_streamingBudget; };
    // What goes first, oldest first: the unpacked column records used
    // longest ago (cheap to unpack again), the tables of the other slots
    // that no painter holds now, then a buffer no job of its worker uses.
    if (over() > 0) {
        trimUnpackedColumns(unpackedColumnCacheBytes() - over());
        held = streamingCacheBytes();
    }
    if (over() > 0) {
        CPainterHashGrids::dropUnboundOutside(index);
        held = streamingCacheBytes();
    }
    for (int other = 0; other < kWorkerCount && over() > 0; ++other)
        if (other != index && m_workers[other].buffer->m_array.width() != 0 && workerBufferFree(other)) {
            emptyWorkerBuffer(other);
            m_workers[other].bufferFreeSince = -1.0;
            held = streamingCacheBytes();
        }
    bool othersInFlight = false;
    bool earlierWait = false;
    for (int other = 0; other < kWorkerCount; ++other) {
        if (other == index)
            continue;
        // A job queued, running, or ended and not yet completed (a generated
        // block's write, a mesh's completion step) will end on its own; a
        // job that waits to be queued will not.
        const SBlockWorker& o = m_workers[other];
        othersInFlight = othersInFlight || (o.job && o.waitingSince == 0 &&
                                            (o.job->getPendingCount() > 0 || o.job->isFinished() ||
                                             usesWorkerBuffer(o.job.get())));
        earlierWait = earlierWait ||
                      (o.busy && o.waitingSince != 0 && (w.waitingSince == 0 || o.waitingSince < w.waitingSince));
    }
    for (const qel_refptr<CBaseJob>& job : m_droppedJobs)
        othersInFlight = othersInFlight || usesWorkerBuffer(job.get());
    if (earlierWait || (over() > 0 && othersInFlight)) {
        if (w.waitingSince == 0) {
            w.waitingSince = ++m_streamingWaitCount;
            ++m_streamingWaits;
            ++m_streamingStretch.waits;
        }
        return false;
    }
    w.waitingSince = 0;
    m_streamingStartPeak = std::max(m_streamingStartPeak, held + need);
    m_streamingStretch.startPeak = std::max(m_streamingStretch.startPeak, held + need);
    ++m_streamingStretch.starts;
    // The column records the jobs unpack keep to what is left.
    setUnpackedColumnCacheRoom(
        std::max<int64_t>(0, m_streamingBudget - need - (held - unpackedColumnCacheBytes())));
    return true;
}

void COstrelController::releaseWorker(int index)
{
    SBlockWorker& w = m_workers[index];
    w.waitingSince = 0;
    // The queue holds no reference: a job still queued or running is kept
    // until it has finished, and a generated block's write that still reads
    // the buffer until it is done.
    if (w.job && usesWorkerBuffer(w.job.get()))
        m_droppedJobs.push_back(w.job);
    if (w.busy)
        ++m_segmentCount;
    w.job = nullptr;
    w.busy = false;
    w.block = CIVector3(-1, -1, -1);
}

bool COstrelController::workerStep(int index)
{
    SBlockWorker& w = m_workers[index];
    if (!w.busy) {
        w.waitingSince = 0;
        chooseNextBlock(index);
        return true;
    }
    const CIVector3 b = w.block;
    const CIVector2 column(b.x, b.z);
    TBigSegmentState* d = m_storage ? m_storage->getBigSegmentDataAtColumn(column) : nullptr;
    COstrelHeightSegment* s = d ? getHeightSegment(b) : nullptr;
    if (!d || !s) {
        releaseWorker(index);
        return true;
    }
    // A job whose queue went without running it never finishes.
    if (w.job && w.job->isCancelled()) {
        s->setWorkStep(0);
        releaseWorker(index);
        return true;
    }
    // Two workers never mesh one block: the later one gives way.
    if (s->getWorkStep() >= 10 && s->getWorkStep() <= 12)
        for (int i = 0; i < index; ++i)
            if (m_workers[i].busy && m_workers[i].block == b) {
                releaseWorker(index);
                return true;
            }
    auto markBuilt = [s] {
        s->setGenerated(true);
        s->setRecalculated(true);
    };
    switch (s->getWorkStep()) {
    case 0:
        if (d->pendingLoad) {
            d->pendingLoad = 0;
            d->loading = 1;
            s->setWorkStep(5);
        } else if (s->getFullDetail()) {
            s->setWorkStep(10);
        } else if (neighbourhoodIdle(column)) {
            switch (s->getState()) {
            case 1: s->setWorkStep(d->unreadable ? 0 : 1); break;
            case 2: s->setWorkStep(13); break;
            case 3: s->setWorkStep(10); break;
            default: break;
            }
            if (s->getWorkStep() == 0)
                releaseWorker(index);
        } else {
            releaseWorker(index);
        }
        return true;
    case 1:
        if (s->getPrebuilt()) {
            w.job = nullptr;
            s->setWorkStep(10);
            markBuilt();
        } else {
            // The buffer is the worker's: a dropped generation job of this
            // worker that still runs, or whose write still reads the buffer,
            // must end first.
            for (const qel_refptr<CBaseJob>& dropped : m_droppedJobs)
                if (auto* gen = dynamic_cast<CGenerateDataJob*>(dropped.get()))
                    if (gen->getWorkingSlot() == index && usesWorkerBuffer(gen))
                        return false;
            takeFreeWorkerBuffer(index);
            if (!streamingRoomFor(index, w.buffer->m_array.width() == 0 ? oneWorkerBufferBytes() : 0))
                return false;
            sizeWorkerBuffer(index);
            w.usedSinceCheck = true;
            w.bufferFreeSince = -1.0;
            qel_refptr<CGenerateDataJob> job(new CGenerateDataJob(this, b, index, w.buffer.get()));
            // Once the area around the players is loaded, the derived data
            // of a new block is computed on the worker's thread and the main
            // thread only writes it; while the area loads (the loading page)
            // the write's own recalculation on the main thread is quicker
            // for the first blocks, whose boxes are mostly of one value.
            job->setFastRecalc(m_phase == 1 && boxInOneBigSegment(job->getBox()));
            // The other workers' threads take rows of the job while they wait.
            job->setHelpers(m_generationHelpers, w.queue.get());
            w.job = job.get();
            w.queue->addJob(job.get());
            s->setWorkStep(2);
        }
        return false;
    case 2:
        if (!w.job || !w.job->isFinished())
            return false;
        s->setWorkStep(3);
        return true;
    case 3: {
        auto* job = dynamic_cast<CGenerateDataJob*>(w.job.get());
        if (!job || job->writeVoxels()) {
            s->setWorkStep(4);
            markBuilt();
        }
        return true;
    }
    case 4:
        w.job = nullptr;
        w.bufferFreeSince = now();
        s->setWorkStep(10);
        markBuilt();
        return false;
    case 5: {
        d->loading = 1;
        qel_refptr<CReadStreamJob> job(
            new CReadStreamJob(terrainSegmentReadPath(m_storage->columnToBigSegment(column))));
        w.job = job.get();
        w.queue->addJob(job.get());
        s->setWorkStep(6);
        return false;
    }
    case 6:
        if (w.job && w.job->isFinished())
            s->setWorkStep(7);
        return false;
    case 7:
        s->setWorkStep(0);
        applyReadBigSegment(index);
        releaseWorker(index);
        return false;
    case 10: {
        qel_refptr<CBaseOstrelJob> job =
            m_terrainListener ? m_terrainListener->createBlockJob(this, b, index, 1, false, 0, index) : nullptr;
        w.job = job.get();
        // Without a renderer (or a job) the block is complete without a mesh.
        s->setWorkStep(job ? 11 : 12);
        return true;
    }
    case 11: {
        if (!w.job) {
            s->setWorkStep(10);
            return true;
        }
        auto* mesh = dynamic_cast<CMeshDataJob*>(w.job.get());
        if ((!mesh || mesh->canStart(kApplyCells)) && m_storage->isMesherIdle()) {
            // The slot's tables are expected to grow back to what its last
            // block needed.
            if (!streamingRoomFor(index, std::max<int64_t>(0, w.slotTableBytes - CPainterHashGrids::columnBytes(index))))
                return false;
            s->setWorkStep(12);
            w.queue->addJob(w.job.get());
            if (mesh)
                mesh->startMesh();
        }
        return true;
    }
    case 12: {
        if (w.job) {
            auto* mesh = dynamic_cast<CMeshDataJob*>(w.job.get());
            if (!w.job->isFinished() || (mesh && !mesh->isMeshDone()))
                return false;
            if (mesh)
                mesh->finishMesh();
            else
                w.job->finishJob();
            w.slotTableBytes = CPainterHashGrids::columnBytes(index);
        }
        w.job = nullptr;
        s->setWorkStep(0);
        if (s->getFullDetail())
            s->setFullDetail(false);
        const int before = s->getState();
        s->setState(0);
        s->setActive(true);
        touchFarView(b);
        if (m_entityControl) {
            CBox box = s->worldBox();
            box.m_min = box.m_min - CVector3(0.25f, 0.25f, 0.25f);
            box.m_max = box.m_max + CVector3(0.25f, 0.25f, 0.25f);
            m_entityControl->wakeUpEntities(box);
        }
        s->restoreAround();
        if (!m_meshedSegments.insert(s).second && before != 4)
            qelLogLine("Segment is already loaded " + blockText(b));
        m_statusText = fromUtf8("Generated Mesh for " + blockText(b));
        releaseWorker(index);
        return true;
    }
    case 13:
        if (s->getPrebuilt()) {
            s->setWorkStep(10);
            s->setRecalculated(true);
            return true;
        }
        s->setWorkStep(14);
        m_storage->recalcBox(CRecalcBoxData(this, b).box, true, true, nullptr);
        m_statusText = fromUtf8("Recalc " + blockText(b));
        return true;
    case 14:
        s->setWorkStep(10);
        s->setRecalculated(true);
        if (COstrelSegmentData128* record = s->getColumn())
            record->setFarViewOutdated(true);
        return true;
    default:
        s->setWorkStep(0);
        return true;
    }
}

void COstrelController::applyReadBigSegment(int index)
{
    SBlockWorker& w = m_workers[index];
    const CIVector2 bigSegment = m_storage->columnToBigSegment(CIVector2(w.block.x, w.block.z));
    auto* read = dynamic_cast<CReadStreamJob*>(w.job.get());
    int result = -1;
    if (read && read->succeeded() && read->getTarget()) {
        CMemoryStream* bytes = read->getTarget();
        bytes->seek(0, CStream::SeekSet);
        qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createInflateStream(bytes));
        result = m_storage->readSegment(bigSegment, zip.get());
        zip->endInflate();
    }
    w.job = nullptr;
    TBigSegmentState* d = m_storage->getBigSegmentData(bigSegment);
    if (!d)
        return;
    d->loading = 0;
    if (result == 0)
        return;
    // The file is missing or refused: the backups are tried on this thread
    // (and the big segment is kept unwritten when none of them reads).
    d->pendingLoad = 1;
    readTerrainSegment(bigSegment);
}

// ---------------------------------------------------------------------------
// Choosing blocks

void COstrelController::chooseNextBlock(int index)
{
    // New work goes on while idle big segments wait to be unloaded.
    if (m_phase == 3)
        return;
    if (!m_storage) {
        m_phase = 1; // no world: no area to wait for
        return;
    }
    if (m_phase == 1)
        chooseRefine(index);
    else
        choosePhaseArea(index);
}

void COstrelController::chooseRefine(int index)
{
    if (!m_refineEnabled)
        return;
    SChoice choice;
    for (COstrelPlayer* p = m_playerFirst; p; p = p->getNext()) {
        const int r = std::clamp(m_areaOfInterest, 1, 10);
        const CIVector3 pb = p->getBlock();
        for (int dz = -r; dz <= r; ++dz)
            for (int dy = -r; dy <= r - 1; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const CIVector3 b(pb.x + dx, pb.y + dy, pb.z + dz);
                    if (!insideWorldColumns(b) || isBlockBusy(b))
                        continue;
                    const TBigSegmentState* d = m_storage->getBigSegmentDataAtColumn(CIVector2(b.x, b.z));
                    if (!d || d->loading || d->unreadable)
                        continue;
                    COstrelHeightSegment* s = getHeightSegment(b);
                    if (!s)
                        continue;
                    const float w = getBlockWeight(b, *p);
                    const float dist = getBlockDistance(b, p->getPosition());
                    const int cheb = std::max({std::abs(dx), std::abs(dy), std::abs(dz)});
                    if (s->getFullDetail() && cheb > 1) {
                        choice.offer(b, w * dist * 0.05f);
                        continue;
                    }
                    if (s->isActive())
                        continue;
                    if (!d->pendingLoad && !(neighbourhoodIdle(CIVector2(b.x, b.z)) && s->getState() != 0))
                        continue;
                    choice.offer(b, d->pendingLoad ? -10.0f : w * (s->getState() == 3 ? dist * 0.05f : dist));
                }
    }
    if (choice.found) {
        m_workers[index].busy = true;
        m_workers[index].block = choice.block;
    }
}

namespace {

bool overlapsXZ(const CIntBox& a, const CIntBox& b)
{
    return a.m_min.x < b.m_max.x && b.m_min.x < a.m_max.x && a.m_min.z < b.m_max.z && b.m_min.z < a.m_max.z;
}

} // namespace

void COstrelController::choosePhaseArea(int index)
{
    CIVector3 centre;
    CIntBox box;
    int n = 8;
    if (m_phase == 2) {
        centre = m_teleportTarget.block;
        box = CIntBox(m_teleportTarget.voxelMin, m_teleportTarget.voxelMax);
    } else {
        // Without a player there is no area to wait for.
        if (!m_playerFirst) {
            m_phase = 1;
            return;
        }
        centre = m_playerFirst->getBlock();
        const CIVector3 v = m_playerFirst->getVoxel();
        box = CIntBox(v.x - 3, v.y, v.z - 3, v.x + 3, v.y + 1, v.z + 3);
        n = std::max(0, centre.y - 1);
    }

    SChoice choice;
    // Big segments to read first.
    for (int dz = -2; dz <= 2; ++dz)
        for (int dx = -2; dx <= 2; ++dx) {
            const CIVector3 first(centre.x + dx, 0, centre.z + dz);
            if (!insideWorldColumns(first) || isBlockBusy(first))
                continue;
            const CIVector2 column(first.x, first.z);
            if (!m_storage->getBigSegmentDataAtColumn(column))
                createTerrainSegment(m_storage->columnToBigSegment(column));
            const TBigSegmentState* d = m_storage->getBigSegmentDataAtColumn(column);
            if (d && d->pendingLoad)
                choice.offer(first, 0.0f);
        }
    // The blocks of the area, from the top down. The column's record is
    // looked up once per column (again after its big segment was made): the
    // idle workers ask for their next block many times a pass.
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            const CIVector2 column(centre.x + dx, centre.z + dz);
            if (!insideWorldColumns(CIVector3(column.x, 0, column.y)))
                continue;
            COstrelSegmentData128* record = getColumnRecord(column);
            for (int y = kBlocks - 1; y >= 0; --y) {
                const CIVector3 b(column.x, y, column.y);
                if (isBlockBusy(b))
                    continue;
                if (y < kBlocks - 1) {
                    const COstrelHeightSegment* above = record ? record->getSegment(y + 1) : nullptr;
                    if (!above || !isHeightSegmentIdle(above->getState()))
                        continue;
                }
                const TBigSegmentState* d = m_storage->getBigSegmentDataAtColumn(column);
                if (!d) {
                    createTerrainSegment(m_storage->columnToBigSegment(column));
                    d = m_storage->getBigSegmentDataAtColumn(column);
                    record = getColumnRecord(column);
                }
                if (!d || d->loading || d->unreadable)
                    continue;
                if ((dx != 0 || dz != 0) && !overlapsXZ(m_storage->getBlockBox(b), box))
                    continue;
                const COstrelHeightSegment* s = record ? record->getSegment(y) : nullptr;
                if (!s || (s->isBelowSurface() && y < n) || isHeightSegmentIdle(s->getState()))
                    continue;
                choice.offer(b, getBlockDistance(b, CVector3()));
            }
        }
    if (choice.found) {
        m_workers[index].busy = true;
        m_workers[index].block = choice.block;
        return;
    }
    if (phaseAreaDone(centre, box, n))
        m_phase = 1;
}

bool COstrelController::phaseAreaDone(const CIVector3& centre, const CIntBox& box, int n) const
{
    bool done = true;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            const CIVector3 top(centre.x + dx, kBlocks - 1, centre.z + dz);
            if (!insideWorldColumns(top))
                continue;
            if ((dx != 0 || dz != 0) && !overlapsXZ(m_storage->getBlockBox(top), box))
                continue;
            const CIVector2 column(top.x, top.z);
            const TBigSegmentState* d = m_storage->getBigSegmentDataAtColumn(column);
            if (!d || d->unreadable) {
                const CIVector2 bs = m_storage->columnToBigSegment(column);
                qelLogLine("The bigsegment (" + std::to_string(bs.x) + ", " + std::to_string(bs.y) +
                           ") is not loaded!");
                continue;
            }
            if (d->loading || d->pendingLoad) {
                done = false;
                continue;
            }
            const COstrelSegmentData128* record = getColumnRecord(column);
            for (int y = kBlocks - 1; y >= 0; --y) {
                const COstrelHeightSegment* s = record ? record->getSegment(y) : nullptr;
                if (s && (isHeightSegmentIdle(s->getState()) || (s->isBelowSurface() && y < n)))
                    continue;
                done = false;
                break;
            }
        }
    return done;
}

// ---------------------------------------------------------------------------
// Finishing, dropping and teleporting

void COstrelController::finishAllWork()
{
    m_phase = 3;
    for (;;) {
        if (m_storage)
            while (m_storage->runBackgroundTraversal(100000, 1000.0)) {
            }
        if (!updateworking())
            sysSleep(10);
        bool busy = false;
        for (const SBlockWorker& w : m_workers)
            busy = busy || w.busy;
        if (!busy)
            break;
    }
    flushResourceManagers();
    m_phase = 1;
}

void COstrelController::dropBigSegments()
{
    finishSegmentUnload(true);
    finishWorldSave(true);
    finishAllWork();
    m_phase = 3;
    if (!m_storage)
        return;
    std::vector<CIVector2> bigSegments;
    m_storage->listBigSegments(bigSegments);
    std::vector<CIVector2> columns;
    for (const CIVector2& bs : bigSegments) {
        if (m_terrainListener) {
            m_storage->listColumns(bs, columns);
            for (const CIVector2& c : columns)
                m_terrainListener->columnRemoved(c.x, c.y);
        }
        m_storage->removeBigSegment(bs);
    }
}

void COstrelController::setTeleportTarget(const CBox& box)
{
    m_teleportTarget.centre = (box.m_min + box.m_max) * 0.5f;
    m_teleportTarget.voxel = positionToVoxel(m_teleportTarget.centre);
    m_teleportTarget.block = voxelToBlock(m_teleportTarget.voxel);
    m_teleportTarget.voxelMin = positionToVoxel(box.m_min).add(CIVector3(1, 1, 1));
    m_teleportTarget.voxelMax = positionToVoxel(box.m_max).add(CIVector3(1, 1, 1));
}

void COstrelController::giveWayToTarget()
{
    const CIVector3& target = m_teleportTarget.block;
    for (int i = 0; i < kWorkerCount; ++i) {
        const SBlockWorker& w = m_workers[i];
        if (!w.busy || (std::abs(w.block.x - target.x) <= 1 && std::abs(w.block.z - target.z) <= 1))
            continue;
        COstrelHeightSegment* s = getHeightSegment(w.block);
        const int step = s ? s->getWorkStep() : 0;
        // Steps 0 and 1: chosen, nothing made yet; 10 and 11: the mesh job
        // is not made or not queued yet (it resumes at 10); 13: the
        // recalculation has not begun. The later steps of a block that is
        // drawn already (a re-mesh) stay: the refine pass would not choose
        // it again.
        const bool resumable = s && !s->isActive() && (step == 10 || step == 11 || step == 13);
        if (step != 0 && step != 1 && !resumable)
            continue;
        if (step == 11)
            s->setWorkStep(10);
        else if (step == 1)
            s->setWorkStep(0);
        releaseWorker(i);
    }
}

void COstrelController::loadArea(const CBox& box)
{
    setTeleportTarget(box);
    m_phase = 2;
    giveWayToTarget();
    const double start = now();
    // The old place's blocks that no player holds now would go one a frame
    // after the load, while the frames after it build the new place's
    // buffers: both places' meshes and buffers stood at once. They go first;
    // their voxels stay loaded (the unloading of big segments writes them).
    const int released = deactivateIdleSegmentsAwayFrom(m_teleportTarget.block);
    const double releasedIn = now() - start;
    // What they held goes back to the system before the load allocates:
    // much of the load's memory is taken on the workers' threads, from heaps
    // that do not reuse the pages the main thread just freed.
    if (released > 0)
        sysReleaseFreeHeapPages(kLoadHeapKeepTop);
    const double trimmedIn = now() - start - releasedIn;
    const int32_t tries = m_unloadTries;
    m_unloadTries = 0;
    double working = 0.0, paging = 0.0;
    int passes = 0, pages = 0;
    double pagedAt = 0.0;
    while (m_phase == 2) {
        const double before = now();
        const bool worked = updateworking();
        const double workedAt = now();
        working += workedAt - before;
        // The page shows the load's progress; painted after every pass it
        // took the main thread (the one that writes the generated blocks)
        // and the rasteriser's threads from the load many times a second.
        if (m_entityControl && (pages == 0 || workedAt - pagedAt >= kLoadPageSeconds)) {
            m_entityControl->showProgress(CQelString(), CQelString(u"Teleport: ") + m_statusText, 0.5f, false);
            pagedAt = workedAt;
            ++pages;
        }
        paging += now() - workedAt;
        ++passes;
        if (!worked)
            sysSleep(10);
    }
    m_unloadTries = tries;
    // The next frame draws the new place: over the geometry budget, the
    // buffers of the place left go in it rather than standing beside the
    // new place's until they have been idle for the budget's idle time.
    DeferredVertexBlaster_Controller::instance().keepOnlyNextFrame();
    // Where the load's time went (the notes' figures come from this line).
    const auto seconds = [](double v) { return qel_text::formatFloat(std::round(v * 100.0) / 100.0); };
    qelLogLine("Teleport: the area loaded in " + seconds(now() - start) + " s (" + seconds(working) +
               " s of work, " + seconds(paging) + " s of " + std::to_string(pages) + " pages, " +
               std::to_string(passes) + " passes, " + std::to_string(released) + " blocks let go first in " +
               seconds(releasedIn) + " s, heap trim " + seconds(trimmedIn) + " s)");
}

// ---------------------------------------------------------------------------
// Unloading

bool COstrelController::isBigSegmentIdle(const CIVector2& bs) const
{
    const int k = std::max(1, m_storage->getBigSegmentEdge() / kColumnEdge);
    for (int z = bs.y * k - 1; z <= bs.y * k + k; ++z)
        for (int x = bs.x * k - 1; x <= bs.x * k + k; ++x) {
            for (const SBlockWorker& w : m_workers)
                if (w.busy && w.block.x == x && w.block.z == z)
                    return false;
            const COstrelSegmentData128* record = getColumnRecord(CIVector2(x, z));
            if (!record)
                continue;
            if (record->getActiveSegmentCount() > 0 || record->getPinCount() > 0 || !record->getUnpinned() ||
                record->getViewerCount() > 0 || !record->getViewers().empty() || !record->getViewerIds().empty())
                return false;
        }
    return true;
}

void COstrelController::unloadIdleBigSegments()
{
    // An unload whose file the save's thread stages ends first; the next
    // one begins after it.
    finishSegmentUnload(false);
    // A save beside the frames holds what it took of the loaded big
    // segments: they stay until it has ended.
    if (!m_storage || m_worldSave || m_unloadSave)
        return;
    std::vector<CIVector2> bigSegments;
    m_storage->listBigSegments(bigSegments);
    bool anyIdle = false, destroyedAfterWork = false;
    for (const CIVector2& bs : bigSegments) {
        // One whose file could not be staged stays until a save is in place.
        if (!isBigSegmentIdle(bs) || m_keptUnstaged.count({bs.x, bs.y}))
            continue;
        anyIdle = true;
        ++m_unloadTries;
        // A segment unloaded here is staged for the next save (saveWorld), not
        // put in place: the files on disk stay one whole save, so a kill
        // afterwards never pairs the new segment with an older player (an item
        // of a block dug out there would be lost, or doubled).

        const TBigSegmentState* d = m_storage->getBigSegmentData(bs);
        if (d && d->pendingLoad) {
            destroyTerrainSegment(bs);
            continue;
        }
        if (m_unloadTries >= kUnloadTries || m_elapsedTime < 10.0) {
            finishAllWork();
            // Its file is staged on the save's thread, not in this frame;
            // the other idle ones follow once it has gone (their tries are
            // kept).
            if (beginSegmentUnload(bs))
                return;
            destroyedAfterWork = true;
        }
    }
    if (!anyIdle || destroyedAfterWork)
        m_unloadTries = 0;
}

int COstrelController::spillIdlePackedSubtrees(int limit)
{
    COzeRootNode* root = m_ozeStorage ? m_ozeStorage->getRoot() : nullptr;
    if (!root || m_terrainFolder.isEmpty())
        return 0;
    const auto keep = [this](const CIntBox& cube) {
        const CIVector3 block = voxelToBlock(cube.m_min);
        for (const SBlockWorker& w : m_workers)
            if (w.busy && w.block.x == block.x && w.block.z == block.z)
                return true;
        const COstrelHeightSegment* s = getHeightSegment(block);
        return s && s->isActive();
    };
    return root->spillPackedSubtrees(toUtf8(m_terrainFolder), keep, limit);
}

int64_t COstrelController::getScratchFileBytes() const
{
    const COzeRootNode* root = m_ozeStorage ? m_ozeStorage->getRoot() : nullptr;
    return root ? root->scratchFileBytes() : 0;
}

// ---------------------------------------------------------------------------
// Random positions

bool COstrelController::getRandomPosition(const SRandomPositionQuery& input, SRandomPositionResult& output)
{
    output.found = false;
    if (!m_storage || m_meshedSegments.empty())
        return false;
    // The loaded blocks in block order, so a seed gives the same draw.
    std::vector<CIVector3> blocks;
    blocks.reserve(m_meshedSegments.size());
    for (COstrelHeightSegment* s : m_meshedSegments)
        blocks.push_back(s->getBlock());
    std::sort(blocks.begin(), blocks.end(), [](const CIVector3& a, const CIVector3& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    CIntBox box = m_storage->getBlockBox(blocks[size_t(randomInt(int(blocks.size())))]);
    if (input.m_searchmode != 1) {
        box.m_min.x -= kColumnEdge;
        box.m_max.x += kColumnEdge;
        box.m_min.z -= kColumnEdge;
        box.m_max.z += kColumnEdge;
        box.m_min.y = 0;
        box.m_max.y = getWorldVoxelHeight();
    }
    m_storage->getRandomPositions(box, input.m_searchmode, &output, true);
    return output.found;
}
