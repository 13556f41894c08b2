/*
 * Turns one voxel hit into a lit cell. The handler copies the cell and its neighbours into a local
 * block, lets canIgniteVoxel judge that copy, changes the middle cell in it and sends the whole
 * block back before the players' area is updated.
 */
#include "voxeltool/LighterModul.h"

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "math/Box.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "text/Translation.h"
#include "voxel/types/UpdateRules.h"

namespace QelGame {

void LighterModul::onHitEntity(EntityInterface* user, Entity* /*hit*/, const CVector3& /*origin*/,
                               const CVector3& /*direction*/, const CVector3& /*position*/,
                               const CVector3& /*normal*/, const CIVector3& voxel, int voxelOrientation,
                               float /*distance*/, const NetRayResult* /*result*/)
{
    if (voxelOrientation == -1 || !user)
        return;
    ServerCore* server = user->getServer();
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    if (!net)
        return;
    // Only the hit cell is tested for a lock, before any voxel is read.
    if (net->isLocked(CIntBox(voxel, voxel.add(CIVector3(1, 1, 1))))) {
        user->sendMessageString(0, 0,
                                CLanguageSystem::getInstance()->translate(CQelString(u"The engine has locked this area")));
        return;
    }
    // The upper corner is exclusive: a hit at 5 gives 4 to 7, the cells 4, 5 and 6.
    const CIntBox box(voxel.sub(CIVector3(1, 1, 1)), voxel.add(CIVector3(2, 2, 2)));
    qel_refptr<Array3DYContainer<TOstrelData>> block(new Array3DYContainer<TOstrelData>());
    block->m_origin = box.m_min;
    block->m_array.setSize(box.size());
    net->getVoxelArray(box, CIVector3(0, 0, 0), *block);
    if (!canIgniteVoxel(net->getVoxelController(), block.get(), voxel))
        return;
    TOstrelData& cell = block->getData(voxel);
    // A burning cell keeps its level and marks, yet the block is still written back.
    if (cell.getFireValue() == 0) {
        cell.setFireValue(1);
        cell.setUpdateMark(true);
        cell.setRuleLevelFlag(false);
    }
    net->setVoxelArray(box.m_min, CIVector3(0, 0, 0), *block, voxelWriteMode);
    net->updatePlayerVoxelArea(voxel);
}

} // namespace QelGame
