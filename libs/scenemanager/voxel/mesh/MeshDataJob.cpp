/*
 * Turns one block of voxels into scene meshes in two steps, startMesh and finishMesh, with
 * isMeshDone polled between them. The constructor binds the block's painters to one hash column
 * and makes a painter for each reduced level; startMesh hands them to the voxel storage, and
 * finishMesh collects what they hold into the block's mesh lists and places LOD meshes in the
 * scene. The hash tables are a shared resource: finishMesh gives them back, and the destructor
 * does so for a job that never got there.
 */
#include "voxel/mesh/MeshDataJob.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "io/ValueText.h"
#include "port/SystemPort.h"
#include "scene/Mesh.h"
#include "text/TextConvert.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SegmentData.h"

namespace {

// Solid and water painters bind the same hash column, so they take different rows of it.
constexpr int kSolidRow = 0;
constexpr int kWaterRow = 4;

// The returned pointers hold no references, so the list must outlive their use.
std::vector<scenemanager::BaseMesh*> meshesOf(const COstrelBlockData::MeshList& list)
{
    std::vector<scenemanager::BaseMesh*> out;
    out.reserve(list.size());
    for (const qel_refptr<scenemanager::TriMesh>& m : list)
        out.push_back(m.get());
    return out;
}

} // namespace

CQel3DMeshDataJob::CQel3DMeshDataJob(COstrelTerrain* terrain, COstrelBlockData* block,
                                     COstrelSegmentInfo* segmentInfo, COstrelController* controller,
                                     const CIVector3& blockCoord, int32_t workingSlot,
                                     CStdOstrelPainter* solidPainter, CStdOstrelPainter* waterPainter,
                                     bool buildLevels, bool synchronous, int32_t mesherOption, int32_t hashColumn)
    : CMeshDataJob(controller, blockCoord, workingSlot), m_terrain(terrain), m_blockData(block),
      m_segmentInfo(segmentInfo), m_solidPainter(solidPainter), m_waterPainter(waterPainter),
      m_buildLevels(buildLevels), m_synchronous(synchronous), m_mesherOption(mesherOption)
{
    scenemanager::SceneManager* scene = segmentInfo ? segmentInfo->getScene() : nullptr;
    // The number i + 1 follows each reduced painter throughout: here, as its binding number in
    // startMesh and as its mesh list in finishMesh. Number 0 is the solid painter.
    for (int i = 0; i < kReducedLevels; ++i)
        m_levels[i] = new CStdOstrelPainter(scene, controller, hashColumn, i + 1, blockCoord);
    if (m_solidPainter)
        m_solidPainter->bindHashTables(hashColumn, kSolidRow);
    if (m_waterPainter)
        m_waterPainter->bindHashTables(hashColumn, kWaterRow);
    m_holdsBlockTables = true;
}

CQel3DMeshDataJob::~CQel3DMeshDataJob()
{
    // A job dropped before its completion step gives its tables back, so the
    // next job of the hash column can bind them.
    if (m_holdsBlockTables)
        releaseBlockTables();
    // After finishMesh this does nothing, because painters that are no longer bound are skipped.
    releaseLevelTables();
}

// Clearing the flag keeps the destructor from releasing the same painters' tables a second time
// after finishMesh.
void CQel3DMeshDataJob::releaseBlockTables()
{
    m_holdsBlockTables = false;
    if (m_solidPainter)
        m_solidPainter->releaseHashTables();
    if (m_waterPainter)
        m_waterPainter->releaseHashTables();
}

void CQel3DMeshDataJob::releaseLevelTables()
{
    for (qel_refptr<CStdOstrelPainter>& painter : m_levels)
        if (painter && painter->isBound())
            painter->releaseHashTables();
}

// A scale that is not finite counts as 1; the test is needed because std::clamp would pass NaN
// through. Other values are held to 0.1..10 and the level to 0..3: level 5 with scale 25 gives
// kLevelDistances[3] * 10.
float CQel3DMeshDataJob::switchDistance(int level, float lodDistanceScale)
{
    const float f = std::isfinite(lodDistanceScale) ? std::clamp(lodDistanceScale, 0.1f, 10.0f) : 1.0f;
    return kLevelDistances[std::clamp(level, 0, 3)] * f;
}

CQelString CQel3DMeshDataJob::blockSuffix(const CIVector3& b)
{
    return ivector3ToString(b);
}

void CQel3DMeshDataJob::startMesh()
{
    std::vector<SOzeCreateInfo> bindings;
    bindings.push_back(SOzeCreateInfo{m_solidPainter.get(), 0});
    if (m_buildLevels)
        for (int i = 0; i < kReducedLevels; ++i)
            bindings.push_back(SOzeCreateInfo{m_levels[i].get(), i + 1});
    const SOzeCreateInfo water{m_waterPainter.get(), 0};

    COstrelController* controller = getController();
    CVoxelStorage* storage = controller ? controller->getStorage() : nullptr;
    COstrelHeightSegment* segment = controller ? controller->getHeightSegment(m_block) : nullptr;
    // A prebuilt segment needs no meshing: the null result makes isMeshDone true at once.
    if (segment && segment->getPrebuilt()) {
        m_result = nullptr;
        return;
    }
    if (!storage)
        return;
    // Meshing at once rebuilds only the changed nodes (with the mesher option,
    // only the water) of the mesh the block's painters hold. A block without
    // a mesh yet (a world just loaded, a block the renderer cleared) has no
    // such mesh to keep: it is meshed whole.
    const bool hasMesh = m_blockData && m_blockData->isMeshed();
    // Both partial modes need an existing mesh, while the last argument passes m_synchronous
    // unchanged. A synchronous job on an unmeshed block thus passes false, false, true: meshed
    // whole, but still at once.
    m_result = storage->createMesh(storage->getBlockBox(m_block), bindings, water, m_synchronous && hasMesh,
                                   m_mesherOption != 0 && hasMesh, m_synchronous);
}

// No result counts as done, so a job with nothing to mesh still moves on to its completion step.
bool CQel3DMeshDataJob::isMeshDone() { return !m_result || m_result->m_finished; }

void CQel3DMeshDataJob::clearSolidMeshes()
{
    if (!m_blockData)
        return;
    m_blockData->setSolidInstance(nullptr);
    m_blockData->setSolidMesh(nullptr);
    m_blockData->dropFurtherMeshes();
    // Starts at 1, the reduced levels' lists. When finishMesh comes here because no list holds a
    // mesh, list 0 is empty already.
    for (int i = 1; i < COstrelBlockData::kMeshListCount; ++i)
        m_blockData->meshList(i).clear();
}

void CQel3DMeshDataJob::finishMesh()
{
    COstrelBlockData* block = m_blockData.get();
    if (!block)
        return;
    const CQelString suffix = blockSuffix(m_block);
    // Set even if the block yields no mesh, so a later synchronous startMesh takes the partial
    // path for it.
    block->setMeshed(true);
    releaseBlockTables();
    block->removeSolidInstance();
    block->removeWaterInstance();
    if (m_solidPainter)
        m_solidPainter->collectMeshes(block->meshList(0), false);
    if (m_waterPainter)
        m_waterPainter->collectMeshes(block->waterMeshes(), false);

    // Null when the scene is not a system port; the water and solid parts then both take their
    // clearing branch.
    auto* port = dynamic_cast<scenemanager::SystemPort*>(block->getScene());
    if (!block->waterMeshes().empty() && port) {
        qel_refptr<scenemanager::LODMesh> mesh(port->createLODMesh(CQelString(u"ostrelwater") + suffix));
        mesh->setBlockCoordinates(m_block.x, m_block.y, m_block.z);
        mesh->setShrinkMargin(kShrinkMargin);
        mesh->setWater(true);
        mesh->addLevel(meshesOf(block->waterMeshes()), kWaterDistance);
        block->setWaterMesh(mesh.get());
        block->setWaterInstance(port->addInstance(mesh.get(), TMeshDescription{}, nullptr, nullptr));
    } else {
        block->setWaterMesh(nullptr);
        block->waterMeshes().clear();
        block->setWaterInstance(nullptr);
    }

    // Without buildLevels this step leaves the reduced lists alone, and whatever they hold still
    // goes into the LOD mesh below.
    if (m_buildLevels)
        for (int i = 0; i < kReducedLevels; ++i)
            m_levels[i]->collectMeshes(block->meshList(i + 1), true);
    releaseLevelTables();
    bool any = false;
    // One filled list is enough for a solid mesh, even when the finest level is empty.
    for (int i = 0; i < 4; ++i)
        any = any || !block->meshList(i).empty();
    if (any && port) {
        const float scale = getController() ? getController()->getLodDistanceScale() : 1.0f;
        qel_refptr<scenemanager::LODMesh> mesh(port->createLODMesh(CQelString(u"ostrelblock") + suffix));
        mesh->setBlockCoordinates(m_block.x, m_block.y, m_block.z);
        mesh->setShrinkMargin(kShrinkMargin);
        mesh->setWater(false);
        // The levels switch by the distance to the block itself: the coarser
        // levels' seam cubes reach up to one of their cubes beyond its faces.
        if (COstrelHeightSegment* segment = getController() ? getController()->getHeightSegment(m_block) : nullptr)
            mesh->setDistanceBounds(segment->worldBox());
        // Empty lists are added too, so that level number, list number and switch distance stay in
        // step. If only list 2 has meshes, it is still level 2 and not level 0.
        for (int i = 0; i < 4; ++i)
            mesh->addLevel(meshesOf(block->meshList(i)), switchDistance(i, scale));
        // The levels the viewer is far from may be packed away from now on
        // (the block's instance stands where its mesh is).
        mesh->wantLevelsAt(mesh->levelDistance(nullptr));
        block->setSolidMesh(mesh.get());
        block->setSolidInstance(port->addInstance(mesh.get(), TMeshDescription{}, nullptr, nullptr));
    } else {
        clearSolidMeshes();
    }
    m_result = nullptr;
}
