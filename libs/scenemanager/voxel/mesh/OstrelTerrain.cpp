/*
 * Turns the controller's column and block notifications into render state, and answers rays and
 * debug drawing from the voxel storage. A notification goes through the listener to the terrain,
 * which finds the column record by x and z, takes or makes its segment info there, and picks the
 * block by y. Painters are made when a mesh job is requested, and the job gets them together with
 * the block. The column record, not the terrain, holds the segment info; the terrain only notes
 * which columns it made one for, so that its destructor can undo that. Teardown therefore first
 * cuts the links back to the terrain and then releases the infos.
 */
#include "voxel/mesh/OstrelTerrain.h"

#include <algorithm>
#include <bit>

#include "containers/Array3DYContainer.h"
#include "port/SystemPort.h"
#include "scene/Mesh.h"
#include "scenegraph/World.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/MeshDataJob.h"
#include "voxel/jobs/DebugPaintVoxelArray.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SegmentData.h"

// ---------------------------------------------------------------------------
// COstrelBlockData

COstrelBlockData::COstrelBlockData(COstrelSegmentInfo* segmentInfo, scenemanager::SceneManager* scene,
                                   const CIVector3& blockCoord)
    : m_blockCoord(blockCoord), m_scene(scene), m_segmentInfo(segmentInfo)
{
}

// The instances are raw pointers that no reference count takes out of the scene, so clear() must
// run here. It goes through m_scene, so the scene has to outlive the block.
COstrelBlockData::~COstrelBlockData() { clear(); }

// Takes the member by reference, so the new painter stays in the block and later calls return the
// same one until clear() drops it. The returned pointer is borrowed; a caller that outlives a
// clear() needs its own reference, as the mesh job has.
CStdOstrelPainter* COstrelBlockData::makePainter(qel_refptr<CStdOstrelPainter>& slot)
{
    if (!slot) {
        // The terrain is null once the segment info has been told to forget it; the painter then
        // gets no controller.
        COstrelTerrain* terrain = m_segmentInfo ? m_segmentInfo->getTerrain() : nullptr;
        slot = new CStdOstrelPainter(m_scene, terrain ? terrain->getController() : nullptr, 0, -1, m_blockCoord);
    }
    return slot.get();
}

CStdOstrelPainter* COstrelBlockData::getSolidPainter() { return makePainter(m_solidPainter); }

CStdOstrelPainter* COstrelBlockData::getWaterPainter() { return makePainter(m_waterPainter); }

void COstrelBlockData::setFullDetail(bool fullDetail)
{
    // The flag is put on the current mesh and not kept in the block, so a mesh set later does not
    // get it from here.
    if (m_solidMesh)
        m_solidMesh->setAlwaysFirstLevel(fullDetail);
}

CIntBox COstrelBlockData::getVoxelBox() const
{
    COstrelTerrain* terrain = m_segmentInfo ? m_segmentInfo->getTerrain() : nullptr;
    COstrelController* controller = terrain ? terrain->getController() : nullptr;
    CVoxelStorage* storage = controller ? controller->getStorage() : nullptr;
    return storage ? storage->getBlockBox(m_blockCoord) : CIntBox();
}

// Adds to what out already holds, so the caller sets it to zero first when it wants this block's
// totals alone. A missing painter adds nothing.
void COstrelBlockData::sumMaterialTypeCounts(int32_t out[QEL_MAT_COUNT]) const
{
    if (m_solidPainter)
        m_solidPainter->sumMaterialTypeCounts(out);
    if (m_waterPainter)
        m_waterPainter->sumMaterialTypeCounts(out);
}

// Takes the member pointer by reference so that it ends up null, which makes a second call do
// nothing. The pointer is forgotten even when the scene is not a SystemPort and nothing could be
// removed.
void COstrelBlockData::removeInstance(scenemanager::SceneInstance*& instance)
{
    if (!instance)
        return;
    if (auto* port = dynamic_cast<scenemanager::SystemPort*>(m_scene))
        port->removeInstance(instance);
    instance = nullptr;
}

void COstrelBlockData::setSolidMesh(scenemanager::LODMesh* mesh) { m_solidMesh = mesh; }

void COstrelBlockData::setWaterMesh(scenemanager::LODMesh* mesh) { m_waterMesh = mesh; }

void COstrelBlockData::removeSolidInstance() { removeInstance(m_solidInstance); }

void COstrelBlockData::removeWaterInstance() { removeInstance(m_waterInstance); }

void COstrelBlockData::dropFurtherMeshes()
{
    for (qel_refptr<ReferenceQelOB>& m : m_furtherMeshes)
        m = nullptr;
}

void COstrelBlockData::clear()
{
    // Both instances leave the scene before the references to the meshes they show are dropped.
    removeSolidInstance();
    removeWaterInstance();
    m_solidMesh = nullptr;
    m_waterMesh = nullptr;
    dropFurtherMeshes();
    m_waterMeshes.clear();
    for (MeshList& list : m_meshLists)
        list.clear();
    m_solidPainter = nullptr;
    m_waterPainter = nullptr;
    m_meshed = false;
}

// ---------------------------------------------------------------------------
// COstrelLOD, COstrelSegmentInfo

COstrelLOD::COstrelLOD(COstrelSegmentInfo* segmentInfo) : m_segmentInfo(segmentInfo)
{
    // The column coordinate is two-dimensional: its y is the z of the block. Column (2, -3) gives
    // its sixth block the coordinate (2, 5, -3). Without a column record the blocks are placed at
    // column (0, 0).
    const CIVector2 c = segmentInfo->getColumn() ? segmentInfo->getColumn()->getColumn() : CIVector2(0, 0);
    for (int y = 0; y < kBlockCount; ++y)
        m_blocks[y] = new COstrelBlockData(segmentInfo, segmentInfo->getScene(), CIVector3(c.x, y, c.y));
}

COstrelBlockData* COstrelLOD::getBlock(int y) const
{
    // Heights come straight from block coordinates, so both ends are checked: 15 is the last
    // block, while -1 and 16 give null.
    return y >= 0 && y < kBlockCount ? m_blocks[y].get() : nullptr;
}

COstrelSegmentInfo::COstrelSegmentInfo(COstrelSegmentData128* column, scenemanager::SceneManager* scene,
                                       COstrelTerrain* terrain)
    : m_column(column), m_scene(scene), m_terrain(terrain)
{
    // The LOD's constructor reads the column and the scene back from this object, so it can only
    // run once the initializer list has set them.
    m_lod = new COstrelLOD(this);
    if (m_column)
        m_column->setSegmentInfo(this);
}

COstrelSegmentInfo::~COstrelSegmentInfo() { m_lod = nullptr; }

// ---------------------------------------------------------------------------
// CTerrainCreatorListener

void CTerrainCreatorListener::columnCreated(int32_t x, int32_t z)
{
    if (m_terrain)
        m_terrain->ensureSegmentInfo(x, z);
}

void CTerrainCreatorListener::columnRemoved(int32_t x, int32_t z)
{
    if (m_terrain)
        m_terrain->releaseSegmentInfo(x, z);
}

void CTerrainCreatorListener::setBlockVisible(const CIVector3& block, bool visible)
{
    // Visibility is passed on as full detail: a block reported as not visible is not hidden, its
    // solid mesh goes back to choosing its level by distance.
    if (m_terrain)
        m_terrain->setBlockFullDetail(block, visible);
}

qel_refptr<CBaseOstrelJob> CTerrainCreatorListener::createBlockJob(COstrelController* controller,
                                                                   const CIVector3& block, int32_t workingSlot,
                                                                   int32_t buildLevels, bool synchronous,
                                                                   int32_t mesherOption, int32_t hashColumn)
{
    if (!m_terrain)
        return nullptr;
    return m_terrain->createBlockJob(controller, block, workingSlot, buildLevels, synchronous, mesherOption,
                                     hashColumn);
}

void CTerrainCreatorListener::blockDeactivated(const CIVector3& block)
{
    if (m_terrain)
        m_terrain->clearBlock(block);
}

void CTerrainCreatorListener::setBlockFullDetail(const CIVector3& block, bool fullDetail)
{
    if (m_terrain)
        m_terrain->setBlockFullDetail(block, fullDetail);
}

// ---------------------------------------------------------------------------
// COstrelTerrain

namespace {

// The world's debug view over the controller's storage.
class CTerrainVoxelDebug : public CWorldVoxelDebug {
public:
    // The controller is a plain pointer here. The terrain owns this view and holds a counted
    // reference to the controller, which is declared before the view and so released after it.
    explicit CTerrainVoxelDebug(COstrelController* controller) : m_controller(controller) {}
    ReferenceQelOB* createVoxelCache() override { return new Array3DYContainer<TOstrelData>(); }
    void collectDebugNodes(const CBox& box, CQelCanvas* canvas, ReferenceQelOB* cache, int32_t waterLayer) override
    {
        CVoxelStorage* storage = m_controller->getStorage();
        if (!storage || !canvas)
            return;
        CVoxelDebugCanvas target(canvas);
        // A null cache, or one of another type than createVoxelCache makes, reaches the storage as
        // null.
        storage->debugPaint(box, &target, dynamic_cast<Array3DYContainer<TOstrelData>*>(cache), waterLayer);
    }
    // Everything was drawn while collecting.
    void paintDebugNodes(CQelCanvas*, ReferenceQelOB*) override {}

private:
    COstrelController* m_controller;
};

} // namespace

COstrelTerrain::COstrelTerrain(CGroup* group, CWorld* world, CVertices* vertices, COstrelController* controller)
    : C3DPersistent(group, world, vertices), m_controller(controller)
{
    if (world)
        world->setVoxelTerrain(this);
    if (controller) {
        m_debug = std::make_unique<CTerrainVoxelDebug>(controller);
        if (world)
            world->setVoxelController(m_debug.get());
        controller->setTerrain(this);
        // The octree root is looked up once, here. With another kind of storage it stays null and
        // intersectRay finds nothing.
        if (auto* storage = dynamic_cast<COzeVoxelStorage*>(controller->getStorage()))
            m_voxelRoot = storage->getRoot();
        m_listener = new CTerrainCreatorListener(this);
        controller->setTerrainListener(m_listener.get());
    }
}

COstrelTerrain::~COstrelTerrain()
{
    // Others may still hold the listener after the terrain is gone; with its terrain forgotten,
    // its notifications do nothing and createBlockJob returns null.
    if (m_listener)
        m_listener->forgetTerrain();
    if (m_controller) {
        // The listener and the terrain are only taken back while they are still this terrain's
        // own, so a terrain installed later keeps its registration.
        if (m_controller->getTerrainListener() == m_listener.get())
            m_controller->setTerrainListener(nullptr);
        if (m_controller->getTerrain() == this)
            m_controller->setTerrain(nullptr);
        // The records are changed directly and not through releaseSegmentInfo, which erases from
        // m_columns and would invalidate this loop's iterator. Columns no longer loaded have no
        // record and are skipped.
        for (const auto& [x, z] : m_columns)
            if (COstrelSegmentData128* column = m_controller->getColumnRecord(CIVector2(x, z))) {
                COstrelSegmentInfo* info = column->getSegmentInfo();
                if (info && info->getTerrain() == this) {
                    // Done before the release because someone else may still hold the info; its
                    // blocks then see a null terrain.
                    info->forgetTerrain();
                    column->setSegmentInfo(nullptr);
                }
            }
    }
    if (CWorld* world = getWorld(); world && world->getVoxelTerrain() == this)
        world->setVoxelTerrain(nullptr);
    // The view is destroyed with the members after this body, so the world must let go of it
    // first.
    if (CWorld* world = getWorld(); world && m_debug && world->getVoxelController() == m_debug.get())
        world->setVoxelController(nullptr);
}

void COstrelTerrain::intersectRay(SRayRecord* ray, CGroup* parent)
{
    if (!ray || !m_voxelRoot)
        return;
    SVoxelRayRecord r;
    r.origin = ray->origin;
    r.direction = ray->direction;
    // The second vector's floats are carried over as bit patterns, not converted to integers: 1.0f
    // arrives as 0x3F800000.
    r.further[0] = std::bit_cast<int32_t>(ray->second.x);
    r.further[1] = std::bit_cast<int32_t>(ray->second.y);
    r.further[2] = std::bit_cast<int32_t>(ray->second.z);
    r.further[3] = ray->state0;
    r.further[4] = ray->state1;
    r.copyToSecond();
    r.bestDistance = ray->bestDistance;
    const float before = r.bestDistance;
    voxelIntersectRay(m_voxelRoot, r,
                      SVoxelRayContext{m_controller ? m_controller->getBlockTypeTable() : nullptr, this});
    // Only a strictly nearer hit is recorded. With a best distance of 10, a voxel at 7 replaces
    // the hit, while a search that finds nothing leaves 10 and the record untouched.
    if (r.bestDistance < before)
        ray->recordHit(r.bestDistance, r.hitPoint, r.hitNormal, this, parent);
}

COstrelSegmentInfo* COstrelTerrain::getSegmentInfo(int32_t x, int32_t z)
{
    COstrelSegmentData128* column = m_controller ? m_controller->getColumnRecord(CIVector2(x, z)) : nullptr;
    if (!column)
        return nullptr;
    if (COstrelSegmentInfo* info = column->getSegmentInfo())
        return info;
    // The column record holds the new segment info.
    new COstrelSegmentInfo(column, m_controller->getSceneManager(), this);
    // Only infos made here are noted; one found in the record returns earlier and is not added.
    m_columns.insert({x, z});
    return column->getSegmentInfo();
}

void COstrelTerrain::ensureSegmentInfo(int32_t x, int32_t z) { getSegmentInfo(x, z); }

void COstrelTerrain::releaseSegmentInfo(int32_t x, int32_t z)
{
    // The note goes even when the column record is already gone. Releasing the info lets its
    // blocks clear themselves, except a block that a mesh job still holds, which lives until the
    // job lets go.
    m_columns.erase({x, z});
    if (COstrelSegmentData128* column = m_controller ? m_controller->getColumnRecord(CIVector2(x, z)) : nullptr)
        column->setSegmentInfo(nullptr);
}

// Looking up a block of a loaded column creates the column's segment info when it has none;
// findBlockData is the lookup without that effect.
COstrelBlockData* COstrelTerrain::getBlockData(const CIVector3& block)
{
    COstrelSegmentInfo* info = getSegmentInfo(block.x, block.z);
    return info ? info->getLOD()->getBlock(block.y) : nullptr;
}

COstrelBlockData* COstrelTerrain::findBlockData(const CIVector3& block) const
{
    COstrelSegmentData128* column = m_controller ? m_controller->getColumnRecord(CIVector2(block.x, block.z)) : nullptr;
    COstrelSegmentInfo* info = column ? column->getSegmentInfo() : nullptr;
    return info ? info->getLOD()->getBlock(block.y) : nullptr;
}

void COstrelTerrain::setBlockFullDetail(const CIVector3& block, bool fullDetail)
{
    if (COstrelBlockData* data = getBlockData(block))
        data->setFullDetail(fullDetail);
}

void COstrelTerrain::clearBlock(const CIVector3& block)
{
    COstrelBlockData* data = getBlockData(block);
    if (!data)
        return;
    // The block object stays in its column, empty, and the next createBlockJob makes new painters
    // for it.
    data->clear();
    // The octree's node meshes name ranges of the painters just dropped.
    if (CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr)
        storage->eraseTempData(storage->getBlockBox(block), true);
}

qel_refptr<CBaseOstrelJob> COstrelTerrain::createBlockJob(COstrelController* controller, const CIVector3& block,
                                                          int32_t workingSlot, int32_t buildLevels,
                                                          bool synchronous, int32_t mesherOption,
                                                          int32_t hashColumn)
{
    COstrelBlockData* data = getBlockData(block);
    if (!data)
        return nullptr;
    // The job takes counted references to the block and both painters but only plain pointers to
    // the terrain and the segment info. Any nonzero buildLevels counts as true, so 1 and 3 ask for
    // the same.
    qel_refptr<CQel3DMeshDataJob> job(new CQel3DMeshDataJob(
        this, data, data->getSegmentInfo(), controller, block, workingSlot, data->getSolidPainter(),
        data->getWaterPainter(), buildLevels != 0, synchronous, mesherOption, hashColumn));
    // The returned pointer takes its own reference before the local one is released, so the job
    // survives the change to the base type.
    return qel_refptr<CBaseOstrelJob>(job.get());
}
