/*
 * Carries voxel changes from the node types' rules to storage, one small sub-cube at a time. A
 * frame goes either to the oldest building job or to the fast and then the slow pass. A running
 * pass has its walker load a sub-cube into the work array, applyRules copies that into the
 * snapshot and runs the rules, changedBox compares the two arrays and writeBack stores the
 * difference. Both passes share these two arrays, so a sub-cube must be compared and written
 * before the next one is loaded. The delayed single-voxel writes take a separate path through
 * applySlowStep.
 */
#include "voxel/update/SlowFastUpdate.h"

#include <algorithm>

#include "containers/Array3DYContainer.h"
#include "containers/Hash.h"
#include "voxel/storage/RootNode.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/types/NodeInfo.h"
#include "voxel/update/UpdateControl.h"
#include "voxel/world/BuildJob.h"
#include "voxel/world/OstrelController.h"

namespace {

// Both bits are tested in the first data word of a cell. The slow pass also takes types whose
// record has typeFlagB, so a clear slow bit alone does not exclude a cell.
constexpr uint32_t kFastBit = 0x20000u;
constexpr uint32_t kSlowBit = 0x10000u;

qel_refptr<Array3DYContainer<TOstrelData>> makeWorkArray(int edge)
{
    qel_refptr<Array3DYContainer<TOstrelData>> a(new Array3DYContainer<TOstrelData>());
    a->m_array.setSize(edge, edge, edge);
    a->m_array.fill(TOstrelData());
    return a;
}

void include(CIntBox& box, int x0, int y0, int z0, int x1, int y1, int z1)
{
    box.expand(CIntBox(x0, y0, z0, x1, y1, z1));
}

// The maximum is exclusive, so a box from 3 to 4 holds one cell and a box from 3 to 3 holds none.
bool isEmpty(const CIntBox& b) { return b.m_min.x >= b.m_max.x || b.m_min.y >= b.m_max.y || b.m_min.z >= b.m_max.z; }

} // namespace

COstrelSlow_FastUpdate::COstrelSlow_FastUpdate(COstrelController* controller)
    : m_controller(controller),
      m_work(makeWorkArray(kWorkEdge)),
      m_snapshot(makeWorkArray(kWorkEdge)),
      m_fastUpdateSet(new COstrelFastUpdateSet(kFastUpdateSetSize))
{
    m_updateInfo = new COstrelUpdateInfo(controller);
    m_pendingWrites = new COstrelVoxelWriteList(controller);
    m_fastPass.interval = double(0.2f);
    m_fastPass.fast = true;
    m_fastPass.cellsPerCall = 4;
    // Both walkers get the same work array that changedBox and writeBack read.
    m_fastPass.control = new CUpdateControl(controller, 256, m_work.get());
    m_slowPass.interval = 5.0;
    m_slowPass.fast = false;
    m_slowPass.cellsPerCall = 8;
    m_slowPass.control = new CUpdateControl(controller, 1024, m_work.get());
}

COstrelSlow_FastUpdate::~COstrelSlow_FastUpdate() = default;

void COstrelSlow_FastUpdate::setBuildHelper(COzeBuildHelper* helper) { m_buildHelper = helper; }

bool COstrelSlow_FastUpdate::addBuildJob(COzeBuildJob* job)
{
    if (!job || !m_buildHelper)
        return false;
    m_jobs.emplace_back(job);
    return true;
}

void COstrelSlow_FastUpdate::step(double dt)
{
    // The counters are reset here and not in stepPass, so direct calls of stepPass add up.
    m_rulesRun = 0;
    m_cellsVisited = 0;
    if (!m_jobs.empty()) {
        // Queued jobs wait while their helper is taken away (the session
        // that gave it has ended).
        if (!m_buildHelper)
            return;
        // The local reference keeps the job alive through its step and the erase. New jobs are
        // appended, so the first entry is still this job afterwards.
        qel_refptr<COzeBuildJob> job = m_jobs.front();
        if (!job->step(m_buildHelper.get()))
            m_jobs.erase(m_jobs.begin());
        return;
    }
    stepPass(m_fastPass, dt);
    stepPass(m_slowPass, dt);
}

void COstrelSlow_FastUpdate::stepPass(COstrelTimedPass& pass, double dt)
{
    // The countdown also falls while the pass runs, so a pass that outlasts its interval starts
    // again on the next call. Exactly 0 still waits: from 5.0 with dt 1.0, the fifth call reaches
    // 0 and the sixth starts the pass.
    pass.countdown -= dt;
    if (!pass.running) {
        if (pass.countdown >= 0.0)
            return;
        pass.running = true;
        pass.countdown = pass.interval;
    }
    // A stop ends only the current call: the pass stays running and goes on with its next sub-cube
    // on the next call.
    pass.stopRequested = false;
    pass.control->advance();
    for (int i = 0; i < pass.cellsPerCall; ++i) {
        if (!pass.control->loadNextSubCube()) {
            if (pass.fast)
                clearFastUpdateSet();
            pass.running = false;
            // Counted only at the end, so that every sub-cube of a pass hands the rules the same
            // number; rules that tell even from odd passes rely on this.
            ++pass.passCount;
            break;
        }
        ++m_cellsVisited;
        CIntBox box = pass.control->getCurrentBox();
        int level = 1;
        if (applyRules(m_work.get(), box, level, pass.fast, pass.stopRequested, pass.passCount)) {
            // The box from applyRules is not used for the write; the region comes from comparing
            // the arrays, which also catches cells a rule changed without reporting them.
            const CIntBox changed = changedBox();
            if (!isEmpty(changed))
                writeBack(changed, level);
        }
        if (pass.stopRequested)
            break;
    }
    pass.control->clearKeys();
}

bool COstrelSlow_FastUpdate::applyRules(Array3DYContainer<TOstrelData>* A, CIntBox& box, int& level, bool fast,
                                        bool& stop, int passValue)
{
    const CIntBox input = box;
    box = CIntBox::MAXINIT();
    level = 1;
    if (!A || !m_controller)
        return false;
    if (A != m_snapshot.get()) {
        const CIVector3 size = A->getBox().size();
        if (m_snapshot->m_array.width() != size.x || m_snapshot->m_array.height() != size.y ||
            m_snapshot->m_array.depth() != size.z)
            m_snapshot->m_array.setSize(size.x, size.y, size.z);
        // The origin must match too, because the same position p is looked up in both arrays.
        m_snapshot->m_origin = A->m_origin;
        m_snapshot->copyFrom(*A);
    }
    const CIntBox cover = A->getBox();
    const int worldHeight = m_controller->getWorldVoxelHeight();
    const float waterLine = float(m_controller->getWaterVoxelLevel());
    const float voxelSize = m_controller->getVoxelSize();
    COstrelNodeInfo* defaultFast = m_controller->getDefaultFastNodeInfo();
    COstrelNodeInfo* defaultSlow = m_controller->getDefaultSlowNodeInfo();
    bool selectedAny = false;
    // The sun position is a field over x and z: one evaluation per column
    // of the box, made when a cell of the column is first selected.
    const int columns = input.width() > 0 && input.depth() > 0 ? input.width() * input.depth() : 0;
    // A negative value marks a column whose climate has not been computed yet.
    m_climates.assign(size_t(columns), -1.0f);

    TOstrelUpdateContext ctx;
    ctx.pass = passValue;
    ctx.box = input;
    ctx.updateServer = m_controller->getUpdateServer();
    ctx.burnListener = m_controller->getBurnListener();
    ctx.controller = m_controller;
    ctx.liveArray = A;
    ctx.fastUpdateSet = m_fastUpdateSet.get();

    for (int y = input.m_min.y; y < input.m_max.y; ++y)
        for (int z = input.m_min.z; z < input.m_max.z; ++z)
            for (int x = input.m_min.x; x < input.m_max.x; ++x) {
                const CIVector3 p(x, y, z);
                // The rules read one cell around; cells the array does not
                // cover that far are left for a pass whose array does.
                if (p.x <= cover.m_min.x || p.y <= cover.m_min.y || p.z <= cover.m_min.z ||
                    p.x >= cover.m_max.x - 1 || p.y >= cover.m_max.y - 1 || p.z >= cover.m_max.z - 1)
                    continue;
                // Selection reads the live array, so a bit or type changed by an earlier cell's
                // rule counts for cells visited later in this sweep.
                TOstrelData& cell = A->getData(p);
                const COstrelInfo* record = m_controller->getBlockInfo(int32_t(cell.getType()));
                const uint32_t w0 = cell.m_data[0];
                const bool selected = fast ? (w0 & kFastBit) != 0 : ((w0 & kSlowBit) != 0 || record->typeFlagB);
                if (!selected)
                    continue;
                selectedAny = true;

                COstrelNodeInfo* rule = nullptr;
                bool withSnapshot = false;
                if (fast) {
                    rule = record->fastNodeInfo ? record->fastNodeInfo.get() : defaultFast;
                    // The default fast rule always gets the snapshot; a type's own fast rule gets
                    // it only if its record asks for it.
                    withSnapshot = record->fastNodeInfo ? record->fastSnapshot : true;
                } else {
                    rule = record->nodeInfo ? record->nodeInfo.get() : defaultSlow;
                    withSnapshot = record->typeFlagA || record->burnable;
                }
                if (!rule)
                    continue;

                // For a box starting at x 10, z 20 with width 8, the cell at x 12, z 21 uses entry
                // 1 * 8 + 2 = 10.
                float& climate = m_climates[size_t((z - input.m_min.z) * input.width() + (x - input.m_min.x))];
                if (climate < 0.0f)
                    climate = m_controller->getSunPosition(
                        CVector3(float(x) * voxelSize, float(y) * voxelSize, float(z) * voxelSize));
                ctx.climate = climate;
                ctx.temperature = ctx.climate * 100.0f - 50.0f;
                ctx.relativeHeight =
                    float(worldHeight) > waterLine ? (float(y) - waterLine) / (float(worldHeight) - waterLine) : 0.0f;
                ctx.position = p;
                ctx.cell = &cell;
                ctx.snapshot = withSnapshot ? m_snapshot.get() : nullptr;

                ++m_rulesRun;
                TOstrelUpdateResult r = rule->updateVoxel(ctx);
                // A reported change that left the cell equal to its snapshot is dropped, together
                // with its level and stop requests. Without a snapshot the rule's report is taken
                // as it is.
                if (withSnapshot && !r.neighboursChanged && cell == m_snapshot->getData(p))
                    r = TOstrelUpdateResult();

                if (!r.neighboursChanged && !r.cellChanged)
                    continue;
                // The highest level any cell asks for holds for the whole sub-cube: requests of 2
                // and 4 give 4.
                level = std::max(level, r.requestFullUpdate    ? 5
                                        : r.requestRecalc      ? 4
                                        : r.requestWaterUpdate ? 2
                                                               : 1);
                if (r.neighboursChanged) {
                    include(box, x - 1, y - 1, z - 1, x + 2, y + 2, z + 2);
                } else if (r.stopPass) {
                    // The remaining cells of the sub-cube are skipped, but the caller still writes
                    // what has changed so far before it leaves its loop.
                    include(box, x, y, z, x + 1, y + 1, z + 1);
                    stop = true;
                    return true;
                } else {
                    include(box, x, y, z, x + 1, y + 1, z + 1);
                }
            }
    // No rule ran, so the arrays are still equal and stepPass finds nothing to write despite the
    // full box.
    if (!selectedAny) {
        box = input;
        level = 5;
    }
    return !isEmpty(box);
}

CIntBox COstrelSlow_FastUpdate::changedBox() const
{
    CIntBox box = CIntBox::MAXINIT();
    const Array3DY<TOstrelData>& a = m_work->m_array;
    const Array3DY<TOstrelData>& s = m_snapshot->m_array;
    // The sizes differ after applyRules ran on an array of another size; comparing by index could
    // then read past the end, so the whole work box counts as changed.
    if (a.width() != s.width() || a.height() != s.height() || a.depth() != s.depth())
        return m_work->getBox();
    const CIVector3 o = m_work->m_origin;
    for (int z = 0; z < a.depth(); ++z)
        for (int x = 0; x < a.width(); ++x) {
            const TOstrelData* wc = a.column(x, z);
            const TOstrelData* sc = s.column(x, z);
            for (int y = 0; y < a.height(); ++y)
                if (wc[y] != sc[y])
                    include(box, o.x + x, o.y + y, o.z + z, o.x + x + 1, o.y + y + 1, o.z + z + 1);
        }
    return box;
}

bool COstrelSlow_FastUpdate::writeBack(const CIntBox& box, int level)
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    // The box must lie inside the work array, since the offset below indexes into it.
    if (!storage || isEmpty(box) || !m_work->getBox().contains(box))
        return false;
    if (storage->isLocked(box))
        return false;
    const CIVector2 first = storage->voxelToBigSegment(box.m_min);
    // The maximum is exclusive, so a box ending at 64 has its last voxel at 63 and does not
    // involve a segment that begins at 64.
    const CIVector2 last = storage->voxelToBigSegment(CIVector3(box.m_max.x - 1, box.m_max.y - 1, box.m_max.z - 1));
    // The y of these two-part vectors holds the segment index along z. All segments are checked
    // before anything is written, so a refusal leaves no partial write.
    for (int sz = first.y; sz <= last.y; ++sz)
        for (int sx = first.x; sx <= last.x; ++sx) {
            const TBigSegmentState* state = storage->getBigSegmentData(CIVector2(sx, sz));
            if (!state || !state->isIdle())
                return false;
        }
    // Turns the world position into an array index: box minimum 34 with origin 30 gives 4.
    const CIVector3 offset(box.m_min.x - m_work->m_origin.x, box.m_min.y - m_work->m_origin.y,
                           box.m_min.z - m_work->m_origin.z);
    storage->setVoxelArray(box, offset, m_work.get(), false, true, true, CIntBox(0, 0, 0, 0, 0, 0), level, false,
                           nullptr);
    ++m_writeCount;
    return true;
}

bool COstrelSlow_FastUpdate::isInFastUpdateSet(const CIVector3& p) { return m_fastUpdateSet->find(p) != nullptr; }

void COstrelSlow_FastUpdate::clearFastUpdateSet() { m_fastUpdateSet->clear(); }

void COstrelSlow_FastUpdate::applySlowStep()
{
    m_updateInfo->swap();
    // Without a controller the pending writes are discarded by the clear below.
    if (m_controller)
        for (int i = 0; i < m_pendingWrites->getCount(); ++i) {
            const SOstrelUpdateInfo<TOstrelData>& w = m_pendingWrites->getItem(i);
            m_controller->setVoxel(CIVector3(w.x, w.y, w.z), w.value);
        }
    m_pendingWrites->clear();
}
