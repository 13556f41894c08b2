/*
 * Offers the far data of a root node's grid as resources, where the kind given at construction
 * selects the product each method deals with. A key is simply the far data's pointer, from keyAt.
 * canLoad tells whether the inputs are ready, createLoadJob hands out the job or null, and
 * getResource serves the finished product. Each product has a present flag and a current flag: one
 * that is present but no longer current can still be served until it is replaced. createLoadJob
 * and createFreeJob do not repeat the busy checks, so canLoad and canFree have to be asked first.
 */
#include "voxel/far/Root2DInterface.h"

#include <algorithm>

#include "resource/BitmapReference.h"

#include "voxel/far/FarImageJobs.h"
#include "voxel/far/FarMeshJob.h"
#include "scene/Mesh.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"

COzeRoot2DInterface::COzeRoot2DInterface(int kind, COzeRootNode* root, scenemanager::SystemPort* port)
    : m_kind(kind), m_root(root), m_port(port)
{
}

COzeFarData* COzeRoot2DInterface::entry(TResourceKey key) const
{
    return static_cast<COzeFarData*>(key);
}

// True also guarantees that the root and the segment exist, which canLoad relies on when it uses
// both without a check.
bool COzeRoot2DInterface::bigSegmentLoaded(COzeFarData* far) const
{
    COzeBigSegment* segment = m_root ? m_root->getBigSegment(far->m_index) : nullptr;
    return segment && segment->m_state.isIdle();
}

bool COzeRoot2DInterface::waitsForBusyColumns(COzeFarData* far) const
{
    // A mesh texture made while some of its columns were busy (they are
    // left out) is made again once they are free. Made again while they are
    // still busy, it would leave the same columns out: while the landscape
    // is created that remade every big segment's texture over a thousand
    // times for a 16 x 16-column world, a fifth of the creation's processor
    // time, for the same image it makes once its columns are free.
    if (!far->m_meshTexture || !far->m_meshTexturePresent || far->m_meshTextureCurrent)
        return false;
    COzeBigSegment* segment = m_root ? m_root->getBigSegment(far->m_index) : nullptr;
    if (!segment)
        return false;
    for (const auto& column : segment->m_columns)
        if (column && column->isBusy())
            return true;
    return false;
}

bool COzeRoot2DInterface::canLoad(TResourceKey key)
{
    COzeFarData* e = entry(key);
    if (!e)
        return false;
    switch (m_kind) {
    case KindMap: {
        if (e->isBusy() || !bigSegmentLoaded(e))
            return false;
        COzeBigSegment* segment = m_root->getBigSegment(e->m_index);
        // One column with a negative state word holds the whole map back; empty column slots do
        // not.
        for (const auto& column : segment->m_columns)
            if (column && column->getStateWord(0) < 0)
                return false;
        return e->m_infoLoaded;
    }
    case KindMeshTexture:
        return !e->isBusy() && bigSegmentLoaded(e) && e->m_infoLoaded && !waitsForBusyColumns(e);
    // The mesh is built from far data alone, so no loaded big segment is asked for. The texture
    // has to be present but need not be current.
    case KindFarMesh:
        return !e->isBusy() && e->m_infoLoaded && e->isFullSize() && e->m_meshTexturePresent;
    default:
        return !e->isBusy();
    }
}

bool COzeRoot2DInterface::canFree(TResourceKey key)
{
    COzeFarData* e = entry(key);
    return e && !e->isBusy();
}

CBaseJob* COzeRoot2DInterface::createLoadJob(TResourceKey key)
{
    COzeFarData* e = entry(key);
    if (!e)
        return nullptr;
    switch (m_kind) {
    case KindMap:
        if (e->m_mapImage && e->m_mapPresent && e->m_mapCurrent)
            return nullptr;
        return e->createMapJob();
    case KindMeshTexture:
        if (e->m_meshTexture && e->m_meshTexturePresent && e->m_meshTextureCurrent)
            return nullptr;
        return e->createMeshTextureJob();
    case KindFarMesh: {
        if (e->m_farMesh && e->m_farMeshPresent && e->m_farMeshCurrent)
            return nullptr;
        COzeVoxelStorage* storage = m_root ? m_root->getStorage() : nullptr;
        // A segment that reaches past the world gets no far mesh. In a world of columns 0 to 10, a
        // segment covering 8 to 12 is refused because 12 is greater than 10. The null answer looks
        // the same to the caller as a mesh that is already current.
        if (storage) {
            const CIntBox columns = storage->getBigSegmentColumnBox(e->m_index);
            const CIntBox world = storage->getWorldColumnBox();
            if (columns.m_min.x < world.m_min.x || columns.m_min.z < world.m_min.z ||
                columns.m_max.x > world.m_max.x || columns.m_max.z > world.m_max.z)
                return nullptr;
        }
        return e->createMeshJob(this);
    }
    default:
        if (!e->m_infoLoaded) {
            const int result = e->load();
            // Far data without information counts as loaded too. After another result the flag
            // stays false, so the next call tries the load again.
            e->m_infoLoaded = result == kVoxelStreamOk || result == COzeFarData::LoadNoInfo;
        }
        return nullptr;
    }
}

CQelOB* COzeRoot2DInterface::getResource(TResourceKey key)
{
    COzeFarData* e = entry(key);
    if (!e)
        return nullptr;
    switch (m_kind) {
    case KindMap:
        // A running mesh-texture job does not withhold the map image; other jobs do.
        if (e->isBusy() && e->m_jobState != COzeFarData::JobMeshTexture)
            return nullptr;
        return e->m_mapPresent ? e->m_mapImage.get() : nullptr;
    case KindMeshTexture:
        return !e->isBusy() && e->m_meshTexturePresent ? e->m_meshTexture.get() : nullptr;
    case KindFarMesh:
        return !e->isBusy() && e->m_farMeshPresent ? static_cast<CQelOB*>(e->m_farMesh.get()) : nullptr;
    default:
        return nullptr;
    }
}

CBaseJob* COzeRoot2DInterface::createFreeJob(TResourceKey key)
{
    COzeFarData* e = entry(key);
    if (!e)
        return nullptr;
    switch (m_kind) {
    case KindMap:
        // Without m_releaseData the image stays cached. The current flag is not reset, but
        // createLoadJob also tests the image and the present flag, so a dropped map is still built
        // again.
        if (m_releaseData) {
            e->m_mapImage = nullptr;
            e->m_mapPresent = false;
        }
        break;
    case KindMeshTexture:
        // The mesh leaves the scene even when its data is kept. When data is dropped the far mesh
        // goes along with the texture, since canLoad allows a mesh only where a texture is
        // present.
        e->removeMeshInstance();
        if (m_releaseData) {
            e->m_farMesh = nullptr;
            e->m_farMeshPresent = false;
            e->m_meshTexture = nullptr;
            e->m_meshTexturePresent = false;
        }
        break;
    case KindFarMesh:
        e->removeMeshInstance();
        if (m_releaseData) {
            e->m_farMesh = nullptr;
            e->m_farMeshPresent = false;
        }
        break;
    default:
        e->unload();
        break;
    }
    return nullptr;
}

// Sets only the current flag; whether the product is present is tracked apart from it. The
// information kind has no such flag.
void COzeRoot2DInterface::markUpToDate(TResourceKey key)
{
    COzeFarData* e = entry(key);
    if (!e)
        return;
    if (m_kind == KindMap)
        e->m_mapCurrent = true;
    else if (m_kind == KindMeshTexture)
        e->m_meshTextureCurrent = true;
    else if (m_kind == KindFarMesh)
        e->m_farMeshCurrent = true;
}

bool COzeRoot2DInterface::isUpToDate(TResourceKey key)
{
    COzeFarData* e = entry(key);
    if (!e)
        return false;
    if (m_kind == KindMap)
        return e->m_mapCurrent;
    if (m_kind == KindMeshTexture)
        return e->m_meshTextureCurrent;
    if (m_kind == KindFarMesh)
        return e->m_farMeshCurrent;
    // Information never goes out of date, so for this kind the answer is true for every key but
    // null.
    return true;
}

CIntRect COzeRoot2DInterface::getArea()
{
    if (!m_root)
        return CIntRect();
    const CIVector2 o = m_root->getGridOrigin();
    CIntRect area(o, CIVector2(o.x + m_root->getGridWidth(), o.y + m_root->getGridDepth()));
    if (m_kind != KindMap)
        return area;
    // The map shows the world: a world that ends on a big segment's edge
    // has the segment past its end in the grid too, which holds no column
    // and would show as a grey band.
    const CIntBox& world = m_root->getLoadedBox();
    // World bounds are divided by the segment's edge and rounded up, so a partly filled last
    // segment still counts: with an edge of 512, a world ending at 1024 gives 2 segments and one
    // ending at 1100 gives 3. The rectangle's y stands for z.
    const int e = m_root->getSegmentEdge().x;
    area.m_max.x = std::min(area.m_max.x, ceilDiv(world.m_max.x, e));
    area.m_max.y = std::min(area.m_max.y, ceilDiv(world.m_max.z, e));
    return area;
}

TResourceKey COzeRoot2DInterface::keyAt(const CIVector2& position)
{
    return m_root ? m_root->getFarDataEntry(position) : nullptr;
}

// Asks the same as canLoad does for a far mesh, so a neighbour lends samples only when it could
// have a mesh built itself.
bool COzeRoot2DInterface::acceptsNeighbour(COzeFarData* far) const
{
    return far && !far->isBusy() && far->m_infoLoaded && far->isFullSize() && far->m_meshTexturePresent;
}
