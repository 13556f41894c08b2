/*
 * Passes the building jobs' area test, writes and reads on to the entity manager; without a
 * manager no area is buildable and no voxels move.
 */
#include "manager/LocalOzeHelper.h"

#include "containers/Array3DYContainer.h"
#include "manager/LocalEntityManager.h"

namespace QelGame {

COstrelController* CLocalOzeHelper::getController() { return m_manager ? m_manager->getVoxelController() : nullptr; }

bool CLocalOzeHelper::canBuild(const CIntBox& box)
{
    // isLocked also answers true without a voxel store, so the conversion below always has one.
    if (!m_manager || m_manager->isLocked(box))
        return false;
    CBox world = m_manager->voxelIntRectToPosition(box);
    // A world box from 2 to 3 on an axis is tested from 1.99 to 3.01.
    const CVector3 margin(kFreeMargin, kFreeMargin, kFreeMargin);
    world = CBox(world.m_min - margin, world.m_max + margin);
    return m_manager->isFreeBox(world, NetRotation(), VOXEL_WORLDCHECK);
}

void CLocalOzeHelper::writeVoxelArray(Array3DYContainer<TOstrelData>* container, const CIntBox& box)
{
    if (m_manager && container)
        m_manager->writeVoxelBox(box, *container, kWriteMode);
}

void CLocalOzeHelper::readVoxelArray(Array3DYContainer<TOstrelData>* container, const CIntBox& box)
{
    if (m_manager && container)
        m_manager->readVoxelBox(box, *container);
}

} // namespace QelGame
