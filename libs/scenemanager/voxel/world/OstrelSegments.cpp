// The controller's column records and height segments: lookups, the idle
// lists, activity of boxes, deactivation, the per-frame steps, block jobs,
// and the players with their registration in the columns around them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "core/Log.h"
#include "system/SystemServices.h"
#include "voxel/far/FarData.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/EntityControl.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"
#include "voxel/world/SegmentData.h"
#include "voxel/world/SegmentListener.h"

namespace {

// A column is 128 voxels square and is cut into 16 height segments, so a block's x and z count
// columns and its y runs from 0 to 15.
constexpr int kColumnEdge = 128;
constexpr int kSegments = 16;

// An intrusive doubly linked list of (first, last, count) over the link
// members of T.
template <class T, T* T::*Next, T* T::*Prev>
void appendLinked(T* item, T*& first, T*& last, int& count)
{
    // New items go to the tail, so the first item is the one linked longest ago. The item must not
    // be in a list already, since its old links are overwritten.
    item->*Prev = last;
    item->*Next = nullptr;
    if (last)
        last->*Next = item;
    else
        first = item;
    last = item;
    ++count;
}

template <class T, T* T::*Next, T* T::*Prev>
void unlinkLinked(T* item, T*& first, T*& last, int& count)
{
    // The item must be in this very list. One with two null links is taken for the sole member,
    // and unlinking it would clear both first and last; the callers' m_linked and m_inList flags
    // prevent that.
    if (item->*Prev)
        (item->*Prev)->*Next = item->*Next;
    else
        first = item->*Next;
    if (item->*Next)
        (item->*Next)->*Prev = item->*Prev;
    else
        last = item->*Prev;
    item->*Next = nullptr;
    item->*Prev = nullptr;
    --count;
}

} // namespace

// ---------------------------------------------------------------------------
// Lookups

COstrelSegmentData128* COstrelController::getColumnRecord(const CIVector2& column) const
{
    CVoxelColumnRecord* record = m_storage ? m_storage->getSegmentData(column) : nullptr;
    if (!record)
        return nullptr;
    // The working set asks this thousands of times per pass: a record of
    // exactly this class (the usual one) is told by its type alone.
    if (typeid(*record) == typeid(COstrelSegmentData128))
        return static_cast<COstrelSegmentData128*>(record);
    // A class derived from COstrelSegmentData128 is still found by the slower cast, while an
    // unrelated record class gives null, the same answer as a missing column.
    return dynamic_cast<COstrelSegmentData128*>(record);
}

COstrelHeightSegment* COstrelController::getHeightSegment(const CIVector3& block) const
{
    // Null means that the column has no record or that the record has no segment at this height;
    // callers have to test for it.
    COstrelSegmentData128* record = getColumnRecord(CIVector2(block.x, block.z));
    return record ? record->getSegment(block.y) : nullptr;
}

CIVector3 COstrelController::voxelToBlock(const CIVector3& voxel) const
{
    // The lower bound of 1 keeps the division valid for a world less than 16 voxels high. With a
    // height of 256, h is 16 and voxel (-1, 40, 130) lies in block (-1, 2, 1): rounding goes down,
    // so negative voxels do not share block 0.
    const int h = std::max(1, getWorldVoxelHeight() / kSegments);
    return CIVector3(floorDiv(voxel.x, kColumnEdge), floorDiv(voxel.y, h), floorDiv(voxel.z, kColumnEdge));
}

// True when each block the box touches inside the world has an active segment. Columns outside the
// world and heights above or below it are skipped, so a box lying wholly out there counts as
// active. Without storage the answer is false.
bool COstrelController::isBoxActive(const CBox& box) const
{
    if (!m_storage)
        return false;
    // The box is widened by 0.25 world units before it is turned into blocks, so a neighbour it
    // almost touches must be active too. With a voxel size of 0.5 the edge is 64, and a maximum x
    // of 63.9 becomes 64.15, which brings in column 1.
    const float edge = float(kColumnEdge) * m_voxelSize;
    const float height = float(getWorldVoxelHeight() / kSegments) * m_voxelSize;
    const int x0 = floorToInt((box.m_min.x - 0.25f) / edge), x1 = floorToInt((box.m_max.x + 0.25f) / edge);
    const int y0 = std::max(0, floorToInt((box.m_min.y - 0.25f) / height));
    const int y1 = std::min(kSegments - 1, floorToInt((box.m_max.y + 0.25f) / height));
    const int z0 = floorToInt((box.m_min.z - 0.25f) / edge), z1 = floorToInt((box.m_max.z + 0.25f) / edge);
    const CIntBox world = m_storage->getWorldColumnBox();
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) {
            if (x < world.m_min.x || x > world.m_max.x || z < world.m_min.z || z > world.m_max.z)
                continue;
            for (int y = y0; y <= y1; ++y) {
                const COstrelHeightSegment* segment = getHeightSegment(CIVector3(x, y, z));
                if (!segment || !segment->isActive())
                    return false;
            }
        }
    return true;
}

bool COstrelController::isBlockWorkedOn(const CIVector3& block) const
{
    // The block stored in a worker counts only while that worker is busy.
    for (const SBlockWorker& worker : m_workers)
        if (worker.busy && worker.block == block)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Idle lists

void COstrelController::linkIdleColumn(COstrelSegmentData128* column)
{
    // A column that is already listed keeps its place; linking it again does not move it to the
    // tail.
    if (column->m_linked)
        return;
    appendLinked<COstrelSegmentData128, &COstrelSegmentData128::m_next, &COstrelSegmentData128::m_prev>(
        column, m_idleColumnFirst, m_idleColumnLast, m_idleColumnCount);
    column->m_linked = true;
}

void COstrelController::unlinkIdleColumn(COstrelSegmentData128* column)
{
    if (!column->m_linked)
        return;
    unlinkLinked<COstrelSegmentData128, &COstrelSegmentData128::m_next, &COstrelSegmentData128::m_prev>(
        column, m_idleColumnFirst, m_idleColumnLast, m_idleColumnCount);
    column->m_linked = false;
}

void COstrelController::linkIdleSegment(COstrelHeightSegment* segment)
{
    if (segment->m_linked)
        return;
    // The newer link plays the part of next, so walking from m_idleSegmentOldest through getNewer
    // meets the segments in the order in which they became listed.
    appendLinked<COstrelHeightSegment, &COstrelHeightSegment::m_newer, &COstrelHeightSegment::m_older>(
        segment, m_idleSegmentOldest, m_idleSegmentNewest, m_idleSegmentCount);
    segment->m_linked = true;
}

void COstrelController::unlinkIdleSegment(COstrelHeightSegment* segment)
{
    if (!segment->m_linked)
        return;
    unlinkLinked<COstrelHeightSegment, &COstrelHeightSegment::m_newer, &COstrelHeightSegment::m_older>(
        segment, m_idleSegmentOldest, m_idleSegmentNewest, m_idleSegmentCount);
    segment->m_linked = false;
}

void COstrelController::forgetHeightSegment(COstrelHeightSegment* segment)
{
    if (!segment)
        return;
    // The idle list and m_meshedSegments hold the segment by plain pointer, so both have to let go
    // of it before it is destroyed.
    unlinkIdleSegment(segment);
    m_meshedSegments.erase(segment);
}

// ---------------------------------------------------------------------------
// Deactivation and the per-frame steps

void COstrelController::touchFarView(const CIVector3& block)
{
    // Marks the far data of the surrounding big segment as outdated, but only when the block lies
    // near the ground surface or the water level, where a change can show from afar.
    COstrelSegmentData128* record = getColumnRecord(CIVector2(block.x, block.z));
    if (!record || !m_storage)
        return;
    const int h = getWorldVoxelHeight() / kSegments;
    const int y0 = block.y * h, y1 = y0 + h;
    // With h = 16 and m_heightMin2 = 70, low is 62: block y 2 covers 32 to 48 and is passed over,
    // while y 3 covers 48 to 64 and reaches the band. The water level widens the band upwards, so
    // blocks at the surface of deep water count as well.
    const int low = record->m_heightMin2 - 8;
    const int high = std::max(record->m_heightMax2 + 8, getWaterVoxelLevel() + 2);
    if (y1 <= low || y0 > high)
        return;
    if (COzeFarData* far = m_storage->getFarDataEntry(m_storage->columnToBigSegment(CIVector2(block.x, block.z))))
        far->markOutdated();
}

void COstrelController::deactivateHeightSegment(const CIVector3& block)
{
    // The counted reference keeps the segment alive to the end of the function, whatever the calls
    // below release.
    qel_refptr<COstrelHeightSegment> segment(getHeightSegment(block));
    if (!segment)
        return;
    const double start = sysGetTime();
    segment->setState(3);
    // Full detail is given up while the segment is still active; the listener is told once both
    // flags are off and the segment has left m_meshedSegments.
    if (segment->getFullDetail())
        segment->setFullDetail(false);
    segment->setActive(false);
    segment->captureAround();
    m_meshedSegments.erase(segment.get());
    if (m_terrainListener)
        m_terrainListener->blockDeactivated(block);
    if (m_storage) {
        // Block coordinates are turned back into a voxel box: with h = 16, block (2, 3, -1) gives
        // x 256 to 384, y 48 to 64 and z -128 to 0.
        const int h = getWorldVoxelHeight() / kSegments;
        m_storage->eraseTempData(CIntBox(block.x * kColumnEdge, block.y * h, block.z * kColumnEdge,
                                         (block.x + 1) * kColumnEdge, (block.y + 1) * h, (block.z + 1) * kColumnEdge),
                                 true);
    }
    touchFarView(block);
    ++m_deactivations;
    m_deactivationSeconds += sysGetTime() - start;
}

void COstrelController::dropMeshForStoredPart(COstrelHeightSegment* segment)
{
    // Unlike deactivateHeightSegment this neither changes the segment's state nor captures its
    // surroundings nor erases temporary data: what stands in the block is older than the stored
    // part and must not replace it. An inactive segment has nothing to drop.
    if (!segment || !segment->isActive())
        return;
    const CIVector3 block = segment->getBlock();
    // Whatever stands in the block now was made before the read; the
    // stored part's entities take its place once the block is meshed again.
    std::vector<qel_refptr<ReferenceQelOB>> live;
    // The entities are gathered into counted references first, so the loop runs over its own list
    // while the control removes them.
    if (CQelEntityControl* control = segment->liveEntities(live))
        for (const qel_refptr<ReferenceQelOB>& entity : live)
            control->removeEntity(entity.get());
    if (segment->getFullDetail())
        segment->setFullDetail(false);
    segment->setActive(false);
    m_meshedSegments.erase(segment);
    if (m_terrainListener)
        m_terrainListener->blockDeactivated(block);
    touchFarView(block);
}

namespace {

bool bigSegmentBusy(CVoxelStorage* storage, const CIVector3& block)
{
    // A big segment without a state entry counts as busy, so callers leave its blocks alone.
    const TBigSegmentState* state = storage->getBigSegmentDataAtColumn(CIVector2(block.x, block.z));
    return !state || !state->isIdle();
}

} // namespace

void COstrelController::deactivateOneIdleSegment()
{
    if (!m_storage)
        return;
    // Takes the oldest idle segment that no worker holds and whose big segment is at rest. Blocks
    // that fail a test stay listed for a later call.
    for (COstrelHeightSegment* s = m_idleSegmentOldest; s; s = s->getNewer()) {
        const CIVector3 block = s->getBlock();
        if (isBlockWorkedOn(block) || bigSegmentBusy(m_storage.get(), block) || !isHeightSegmentIdle(s->getState()))
            continue;
        deactivateHeightSegment(block);
        // At most one block goes per call, which bounds the cost. The walk could not go on from s
        // in any case, as the deactivation has taken it out of the list.
        return;
    }
}

int COstrelController::deactivateIdleSegmentsAwayFrom(const CIVector3& centre)
{
    if (!m_storage)
        return 0;
    // Listed first: a deactivation takes the segment out of the idle list.
    std::vector<CIVector3> away;
    for (COstrelHeightSegment* s = m_idleSegmentOldest; s; s = s->getNewer()) {
        const CIVector3 block = s->getBlock();
        // The 3 by 3 columns around the centre are spared at every height: with the centre at x =
        // 5, columns 4 to 6 stay if their z is as close, and column 7 goes.
        if (std::abs(block.x - centre.x) <= 1 && std::abs(block.z - centre.z) <= 1)
            continue;
        if (isBlockWorkedOn(block) || bigSegmentBusy(m_storage.get(), block) || !isHeightSegmentIdle(s->getState()))
            continue;
        away.push_back(block);
    }
    for (const CIVector3& block : away)
        deactivateHeightSegment(block);
    return int(away.size());
}

void COstrelController::listFlaggedBlocks(const CIntBox& voxelBox, int flagMask, std::vector<CIVector3>& out)
{
    if (!m_storage)
        return;
    // Matches are appended to out, which is not cleared here; a caller that reuses its vector has
    // to empty it first.
    qel_refptr<CVoxelCellSet> cells(new CVoxelCellSet);
    m_storage->createUpdateList(cells.get(), voxelBox, flagMask, 0);
    for (const auto& [x, y, z] : cells->m_keys)
        out.emplace_back(x, y, z);
}

void COstrelController::remeshEditedBlocks()
{
    if (!m_storage)
        return;
    // Read once before the jobs run, so that all blocks of this pass are meshed with the same
    // option; the flag is reset after the loop.
    const bool edited = m_storage->getVoxelsWritten();
    // Players standing close together find the same blocks; the set makes sure that each is meshed
    // once per pass.
    std::set<std::tuple<int, int, int>> blocks;
    std::vector<CIVector3> found;
    for (COstrelPlayer* p = m_playerFirst; p; p = p->getNext()) {
        const CIVector3& b = p->getBlock();
        found.clear();
        // The box spans the player's column and one more on each side, over the full world height:
        // for b.x = 2 it runs from 128 to 512, which is columns 1 to 3.
        listFlaggedBlocks(CIntBox(kColumnEdge * b.x - kColumnEdge, 0, kColumnEdge * b.z - kColumnEdge,
                                  kColumnEdge * b.x + 2 * kColumnEdge, getWorldVoxelHeight(),
                                  kColumnEdge * b.z + 2 * kColumnEdge),
                          1, found);
        for (const CIVector3& f : found)
            blocks.insert({f.x, f.y, f.z});
    }
    for (const auto& [x, y, z] : blocks) {
        const CIVector3 block(x, y, z);
        COstrelHeightSegment* segment = getHeightSegment(block);
        // Only active blocks at rest are meshed here, because the job below runs at once and must
        // not meet a worker on the same block.
        if (!segment || isBlockWorkedOn(block) || bigSegmentBusy(m_storage.get(), block) ||
            !isHeightSegmentIdle(segment->getState()) || !segment->isActive())
            continue;
        segment->getColumn()->setFarViewOutdated(true);
        runBlockJobNow(block, edited ? 0 : 1);
        segment->setState(4);
        // Full detail is switched off first where it was on, so the call that follows is a change
        // from off to on in either case.
        if (segment->getFullDetail())
            segment->setFullDetail(false);
        segment->setFullDetail(true);
    }
    m_storage->clearVoxelsWritten();
}

// ---------------------------------------------------------------------------
// The terrain renderer and block jobs

void COstrelController::setTerrainListener(CSegmentCreatorListener* listener) { m_terrainListener = listener; }

// Creates a job for the block and runs it to its end on the calling thread. False means that no
// job could be had, for want of a listener or because the listener made none; true says that a job
// ran, not that a mesh came out of it.
bool COstrelController::runBlockJobNow(const CIVector3& block, int mesherOption)
{
    if (!m_terrainListener)
        return false;
    qel_refptr<CBaseOstrelJob> job = m_terrainListener->createBlockJob(this, block, -1, 0, true, mesherOption, 4);
    if (!job)
        return false;
    job->executeJob(0, 0);
    // A mesh job has a second stage of its own after executeJob, and its result is taken over only
    // if that stage has finished and the mesh is done. Other jobs are marked finished here by
    // hand, since no worker does it for them.
    if (auto* mesh = dynamic_cast<CMeshDataJob*>(job.get())) {
        mesh->startMesh();
        if (mesh->isFinished() && mesh->isMeshDone())
            mesh->finishMesh();
        return true;
    }
    job->setFinished();
    if (job->isFinished())
        job->finishJob();
    return true;
}

// ---------------------------------------------------------------------------
// Players and viewers

qel_refptr<COstrelPlayer> COstrelController::createPlayer()
{
    // The list keeps a plain pointer and does not own the player. The returned reference does, and
    // when the last one goes the destructor takes the player out of the list.
    qel_refptr<COstrelPlayer> player(new COstrelPlayer(this));
    appendLinked<COstrelPlayer, &COstrelPlayer::m_next, &COstrelPlayer::m_previous>(player.get(), m_playerFirst,
                                                                                     m_playerLast, m_playerCount);
    player->m_inList = true;
    return player;
}

void COstrelController::unlinkPlayer(COstrelPlayer* player)
{
    // The flag makes a repeated call harmless, which matters because an unlinked player has two
    // null links and would pass for the only one in the list.
    if (!player->m_inList)
        return;
    unlinkLinked<COstrelPlayer, &COstrelPlayer::m_next, &COstrelPlayer::m_previous>(player, m_playerFirst,
                                                                                     m_playerLast, m_playerCount);
    player->m_inList = false;
}

COstrelSegmentData128* COstrelController::viewerColumn(const CIVector2& column)
{
    COstrelSegmentData128* record = getColumnRecord(column);
    if (!record && m_storage) {
        // Terrain is created for the whole big segment around the column, after which the lookup
        // is repeated. The result can still be null, and callers must allow for that.
        createTerrainSegment(m_storage->columnToBigSegment(column));
        record = getColumnRecord(column);
    }
    return record;
}

// Visits the columns within halfWidth of the block in x and z, clipped to the world with both ends
// included: block x 1 with half width 4 in a world starting at column 0 gives 0 to 5. A square
// wholly outside the world visits nothing. Missing columns are created on the way, so a visit can
// be costly.
template <class Visit>
void COstrelController::forViewerSquare(const CIVector3& block, int halfWidth, Visit visit)
{
    if (!m_storage)
        return;
    const CIntBox world = m_storage->getWorldColumnBox();
    const int x0 = std::max(block.x - halfWidth, world.m_min.x), x1 = std::min(block.x + halfWidth, world.m_max.x);
    const int z0 = std::max(block.z - halfWidth, world.m_min.z), z1 = std::min(block.z + halfWidth, world.m_max.z);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (COstrelSegmentData128* record = viewerColumn(CIVector2(x, z)))
                visit(record);
}

void COstrelController::addViewer(const CIVector3& block, int radius, COstrelPlayer* viewer)
{
    // The viewer is made known one column further out than the pins reach. With radius 4, away
    // from the world's edge, 11 by 11 columns know the viewer and the inner 9 by 9 are pinned.
    forViewerSquare(block, radius + 1, [&](COstrelSegmentData128* r) { r->addViewer(viewer, 0); });
    forViewerSquare(block, radius, [](COstrelSegmentData128* r) { r->pinByViewer(); });
}

void COstrelController::removeViewer(const CIVector3& block, int radius, COstrelPlayer* viewer)
{
    // Block and radius must be those given to addViewer; any others would unpin columns this
    // viewer never pinned and leave some of its own pinned.
    forViewerSquare(block, radius + 1, [&](COstrelSegmentData128* r) { r->removeViewer(viewer, 0); });
    forViewerSquare(block, radius, [](COstrelSegmentData128* r) { r->unpinByViewer(); });
}

void COstrelController::addViewerById(const CIVector3& block, int radius, bool add, int32_t id)
{
    // Does the work of addViewer and removeViewer for a viewer known by a number alone, so the
    // columns get a null player with the id. The pins carry no id, so each adding call needs a
    // removing one with the same block and radius.
    forViewerSquare(block, radius + 1, [&](COstrelSegmentData128* r) {
        if (add)
            r->addViewer(nullptr, id);
        else
            r->removeViewer(nullptr, id);
    });
    forViewerSquare(block, radius, [&](COstrelSegmentData128* r) {
        if (add)
            r->pinByViewer();
        else
            r->unpinByViewer();
    });
}
