// The voxel world as the server side reads and writes it through the
// manager: single voxels, voxel arrays, the lock state of an area, loading
// an area, statistics and random positions. Everything forwards to the voxel
// world controller and its voxel store; without a controller (a map session)
// the answers are the world interface's neutral ones.
#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <string>

#include "containers/Array3DYContainer.h"
#include "core/Log.h"
#include "io/ValueText.h"
#include "manager/LocalEntityManager.h"
#include "manager/LocalOzeHelper.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/storage/VoxelJobs.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/update/SlowFastUpdate.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"
#include "voxel/world/SegmentData.h"

namespace QelGame {

namespace {

// The box grown by the margin on every side, saturating at the int range,
// so a box near the limits cannot wrap around.
CIntBox grownVoxelBox(const CIntBox& box, int margin)
{
    const auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return CIntBox(clamp(int64_t(box.m_min.x) - margin), clamp(int64_t(box.m_min.y) - margin),
                   clamp(int64_t(box.m_min.z) - margin), clamp(int64_t(box.m_max.x) + margin),
                   clamp(int64_t(box.m_max.y) + margin), clamp(int64_t(box.m_max.z) + margin));
}

// The box of the one voxel (its maximum saturating at the int range).
CIntBox unitVoxelBox(const CIVector3& voxel)
{
    const auto next = [](int32_t v) { return v == INT32_MAX ? v : v + 1; };
    return CIntBox(voxel, CIVector3(next(voxel.x), next(voxel.y), next(voxel.z)));
}

constexpr int kVoxelBlocksPerColumn = 16;

bool finiteVoxelPoint(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A point whose voxel has int coordinates (a quarter unit a voxel and more:
// well inside the int range).
bool voxelPointInRange(const CVector3& v)
{
    constexpr float kLimit = 1.0e8f;
    return finiteVoxelPoint(v) && std::fabs(v.x) < kLimit && std::fabs(v.y) < kLimit && std::fabs(v.z) < kLimit;
}

// The box is not empty and lies wholly inside the container.
bool fitsVoxelContainer(const CIntBox& box, const Array3DYContainer<TOstrelData>& container)
{
    const CIntBox own = container.getBox();
    return box.m_min.x < box.m_max.x && box.m_min.y < box.m_max.y && box.m_min.z < box.m_max.z &&
           own.contains(box.m_min) && box.m_max.x <= own.m_max.x && box.m_max.y <= own.m_max.y &&
           box.m_max.z <= own.m_max.z;
}

// The box moved by the offset, or false when that leaves the int range.
bool shiftedVoxelBox(const CIntBox& box, const CIVector3& by, CIntBox& out)
{
    const int64_t v[6] = {int64_t(box.m_min.x) + by.x, int64_t(box.m_min.y) + by.y, int64_t(box.m_min.z) + by.z,
                          int64_t(box.m_max.x) + by.x, int64_t(box.m_max.y) + by.y, int64_t(box.m_max.z) + by.z};
    for (int64_t c : v)
        if (c < INT32_MIN || c > INT32_MAX)
            return false;
    out = CIntBox(int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]), int32_t(v[4]), int32_t(v[5]));
    return true;
}

} // namespace

bool LocalEntityManager::isVoxelAreaReady(const CIntBox& box) const
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!storage || box.m_max.x <= box.m_min.x || box.m_max.y <= box.m_min.y || box.m_max.z <= box.m_min.z)
        return false;
    // The blocks of the box's first and last voxels (16 blocks a column).
    const CIVector3 first = m_controller->voxelToBlock(box.m_min);
    const CIVector3 last = m_controller->voxelToBlock(
        CIVector3(box.m_max.x - 1, box.m_max.y - 1, box.m_max.z - 1));
    const int x0 = first.x, x1 = last.x, y0 = first.y, y1 = last.y, z0 = first.z, z1 = last.z;
    // Outside the world there are no blocks to be ready.
    const CIntBox world = storage->getWorldColumnBox();
    if (x0 < world.m_min.x || x1 > world.m_max.x || z0 < world.m_min.z || z1 > world.m_max.z || y0 < 0 ||
        y1 >= kVoxelBlocksPerColumn)
        return false;
    // Stops at the first block that is not ready, so the walk never passes
    // more blocks than are loaded.
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y) {
                const CIVector3 block(x, y, z);
                const COstrelHeightSegment* segment = m_controller->getHeightSegment(block);
                if (!segment || !segment->isActive() || m_controller->isBlockBusy(block) ||
                    m_controller->isBlockWorkedOn(block))
                    return false;
            }
    return true;
}

bool LocalEntityManager::isLocked(const CIntBox& box)
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!storage)
        return true;
    const CIntBox grown = grownVoxelBox(box, kLockMargin);
    if (grown.m_min.y <= 1)
        return true;
    if (grown.m_max.y >= m_controller->getWorldVoxelHeight() - 1)
        return true;
    if (!isVoxelAreaReady(grown))
        return true;
    return storage->isLocked(grown);
}

TOstrelData LocalEntityManager::getVoxel(const CIVector3& voxel)
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!storage)
        return TOstrelData();
    if (isLocked(unitVoxelBox(voxel)))
        return TOstrelData(kLockedVoxelType, 0, 0);
    return storage->getData(voxel);
}

TOstrelData LocalEntityManager::getVoxelMaterialInfo(const CVector3& position)
{
    if (!m_controller || !m_controller->getStorage())
        return TOstrelData();
    // A point that is no number, or beyond the voxel range, lies in no
    // loaded area.
    if (!voxelPointInRange(position))
        return TOstrelData(kLockedVoxelType, 0, 0);
    return getVoxel(m_controller->positionToVoxel(position));
}

bool LocalEntityManager::isInWater(const CVector3& point)
{
    const TOstrelData voxel = getVoxelMaterialInfo(point);
    return voxel.getType() == 0 && voxel.getWaterAmount() != 0;
}

bool LocalEntityManager::writeVoxelBox(const CIntBox& box, Array3DYContainer<TOstrelData>& container, int mode)
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!storage)
        return false;
    if (!fitsVoxelContainer(box, container)) {
        qelLogLine("Warning: setVoxelArray: the box " + intBoxText(box) + " does not lie in its voxel array " +
                   intBoxText(container.getBox()) + "; refused");
        return false;
    }
    // Run at once; the job reference is not kept.
    storage->setVoxelArray(box, box.m_min.sub(container.m_origin), &container, false, true, true, CIntBox(), mode,
                           true, nullptr);
    return true;
}

bool LocalEntityManager::readVoxelBox(const CIntBox& box, Array3DYContainer<TOstrelData>& container)
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!storage)
        return false;
    if (!fitsVoxelContainer(box, container)) {
        qelLogLine("Warning: getVoxelArray: the box " + intBoxText(box) + " does not lie in its voxel array " +
                   intBoxText(container.getBox()) + "; refused");
        return false;
    }
    storage->getVoxelArray(box, box.m_min.sub(container.m_origin), &container, true, nullptr);
    return true;
}

void LocalEntityManager::setVoxelArray(const CIVector3& position, const CIVector3& offset,
                                       const Array3DYContainer<TOstrelData>& container, int mode)
{
    // The container's box moved so that its minimum cell lands at
    // position - offset; the cells are read at their own voxels.
    const CIntBox own = container.getBox();
    CIntBox target;
    const int64_t shift[3] = {int64_t(position.x) - offset.x - own.m_min.x, int64_t(position.y) - offset.y - own.m_min.y,
                              int64_t(position.z) - offset.z - own.m_min.z};
    const bool inRange = std::all_of(std::begin(shift), std::end(shift),
                                     [](int64_t c) { return c >= INT32_MIN && c <= INT32_MAX; });
    if (!inRange || !shiftedVoxelBox(own, CIVector3(int32_t(shift[0]), int32_t(shift[1]), int32_t(shift[2])), target)) {
        qelLogLine("Warning: setVoxelArray: the place leaves the voxel range; refused");
        return;
    }
    if (!m_controller || !m_controller->getStorage())
        return;
    if (!fitsVoxelContainer(own, container)) { // an empty container writes nothing
        qelLogLine("Warning: setVoxelArray: an empty voxel array; refused");
        return;
    }
    // The storage takes the cell index of the box's minimum.
    m_controller->getStorage()->setVoxelArray(target, CIVector3(0, 0, 0),
                                              const_cast<Array3DYContainer<TOstrelData>*>(&container), false, true,
                                              true, CIntBox(), mode, true, nullptr);
}

void LocalEntityManager::getVoxelArray(const CIntBox& box, const CIVector3& offset,
                                       Array3DYContainer<TOstrelData>& container)
{
    if (!m_controller || !m_controller->getStorage())
        return;
    CIntBox cells;
    if (!shiftedVoxelBox(box, offset, cells) || !fitsVoxelContainer(cells, container)) {
        qelLogLine("Warning: getVoxelArray: the box " + intBoxText(box) + " moved by the offset does not lie in its "
                   "voxel array " + intBoxText(container.getBox()) + "; refused");
        return;
    }
    m_controller->getStorage()->getVoxelArray(box, cells.m_min.sub(container.m_origin), &container, true, nullptr);
}

void LocalEntityManager::getVoxelTerrainSize(CIntBox& box)
{
    if (CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr)
        box = storage->getLoadedVoxelBox();
}

void LocalEntityManager::loadVoxelArea(const CBox& box, int /*flag*/)
{
    if (!m_controller || !m_controller->getStorage())
        return;
    if (!finiteVoxelPoint(box.m_min) || !finiteVoxelPoint(box.m_max)) {
        qelLogLine("Warning: loadVoxelArea: a box that is no number; refused");
        return;
    }
    // The place is loaded with the ground around it: the box reaches a
    // quarter of a column's width (8 units) beyond the given one in x and
    // z, so the load (and the loading page) lasts until the place's column
    // and the columns within that reach are meshed down to their surface.
    // With the given box alone only the place's own column came, and a
    // player on a slope saw sky where the ground falls away; with the 3 x 3
    // columns around it the page stayed two to three times as long as the
    // start-up of the world. The rest grows outwards in normal play, nearest
    // first.
    const CBox column = m_controller->blockWorldBox(CIVector3(0, 0, 0));
    const float around = (column.m_max.x - column.m_min.x) / 4;
    const CBox world = m_controller->getWorldBox();
    const auto clamp = [](float v, float lo, float hi) { return std::min(std::max(v, lo), hi); };
    const CBox clamped(clamp(box.m_min.x - around, world.m_min.x, world.m_max.x),
                       clamp(box.m_min.y, world.m_min.y, world.m_max.y),
                       clamp(box.m_min.z - around, world.m_min.z, world.m_max.z),
                       clamp(box.m_max.x + around, world.m_min.x, world.m_max.x),
                       clamp(box.m_max.y, world.m_min.y, world.m_max.y),
                       clamp(box.m_max.z + around, world.m_min.z, world.m_max.z));
    moveVoxelPlayerInto(box);
    m_controller->loadArea(clamped);
}

void LocalEntityManager::moveVoxelPlayerInto(const CBox& box)
{
    // The entity a player looks through was moved into the box (a console
    // teleport, a teleporter that took the player): the world's voxel
    // player goes there now, not with the view update frames after the
    // load, so the load's last pass and the refine pass after it grow the
    // new place instead of the old one. A teleporter that moves another
    // entity leaves it where it is.
    if (!m_voxelPlayer)
        return;
    for (int i = 0; i < m_entities.getCount(); ++i) {
        LocalEntity* entity = m_entities.get(i);
        const CVector3 at = entity->getPosition();
        if (!entity->getViewer() || at.x < box.m_min.x || at.x > box.m_max.x || at.y < box.m_min.y ||
            at.y > box.m_max.y || at.z < box.m_min.z || at.z > box.m_max.z)
            continue;
        m_voxelPlayer->setPosition(at, m_voxelPlayer->getViewDirection());
        qelLogLine("loadVoxelArea: the voxel player moves with its entity to (" + qel_text::formatFloat(at.x) + ", " +
                   qel_text::formatFloat(at.y) + ", " + qel_text::formatFloat(at.z) + ")");
        return;
    }
}

CVector3 LocalEntityManager::voxelToPosition(const CIVector3& voxel)
{
    if (CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr)
        return storage->voxelToPosition(voxel);
    return NetSystem::voxelToPosition(voxel);
}

CBox LocalEntityManager::voxelIntRectToPosition(const CIntBox& box)
{
    if (CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr)
        return storage->voxelBoxToWorldBox(box);
    return NetSystem::voxelIntRectToPosition(box);
}

void LocalEntityManager::voxel_fillStatistics(NetVoxelStatistics& statistics)
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!storage)
        return;
    statistics.voxelBox = storage->getLoadedVoxelBox();
    statistics.worldBox = voxelIntRectToPosition(statistics.voxelBox);
    std::vector<CIVector2> bigSegments;
    storage->listBigSegments(bigSegments);
    statistics.loadedBigSegments = int32_t(bigSegments.size());
    statistics.loadedHeightSegments = m_controller->getMeshedSegmentCount();
}

bool LocalEntityManager::voxel_getRandomPosition(int kind, CIVector3& voxel)
{
    // Without loaded blocks the controller finds nothing and draws no number.
    if (!m_controller || !m_controller->getStorage())
        return false;
    COstrelController::SRandomPositionQuery query;
    query.m_searchmode = kind;
    SRandomPositionResult result;
    if (!m_controller->getRandomPosition(query, result) || !result.found)
        return false;
    voxel = result.position;
    return true;
}

void LocalEntityManager::updatePlayerVoxelArea(const CIVector3& /*unused*/)
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!storage || !m_voxelPlayer)
        return;
    const CIVector3 at = m_voxelPlayer->getVoxel();
    const CIntBox box = grownVoxelBox(unitVoxelBox(at), kFireMargin);
    m_firePoints.clear();
    storage->spreadFire(box, &m_firePoints, kFirePointCapacity);
}

void LocalEntityManager::installBuildHelper()
{
    COstrelSlow_FastUpdate* updates = m_controller ? m_controller->getSlowFastUpdate() : nullptr;
    if (!updates)
        return;
    m_buildHelper = new CLocalOzeHelper(this);
    updates->setBuildHelper(m_buildHelper.get());
}

void LocalEntityManager::releaseBuildHelper()
{
    if (!m_buildHelper)
        return;
    COstrelSlow_FastUpdate* updates = m_controller ? m_controller->getSlowFastUpdate() : nullptr;
    if (updates && updates->getBuildHelper() == m_buildHelper.get())
        updates->setBuildHelper(nullptr);
    m_buildHelper = nullptr;
}

} // namespace QelGame
