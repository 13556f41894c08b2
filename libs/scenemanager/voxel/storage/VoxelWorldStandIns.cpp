/*
 * Makes real column records and a real wire network over null controllers, and keeps the reported
 * areas in a list.
 */
#include "voxel/storage/VoxelWorldStandIns.h"

#include "voxel/world/SegmentData.h"

qel_refptr<CVoxelColumnRecord> CWorldControllerStandIn::createColumnRecord()
{
    qel_refptr<COstrelSegmentData128> record(new COstrelSegmentData128(nullptr));
    for (int i = 0; i < COstrelSegmentData128::kSegmentCount; ++i)
        record->getSegment(i)->setState(m_segmentState);
    return qel_refptr<CVoxelColumnRecord>(record.get());
}

qel_refptr<CVoxelGlobalElectronics> CWorldControllerStandIn::createGlobalElectronics()
{
    auto* e = new CGlobalVoxelElectronic(nullptr, m_height);
    // A plain pointer beside the returned reference: it is valid only while somebody holds that
    // reference.
    m_electronics = e;
    return qel_refptr<CVoxelGlobalElectronics>(e);
}

void CWorldControllerStandIn::recordChangedArea(const CIntBox& voxelBox, bool immediate, bool flag)
{
    if (immediate && flag)
        m_changedAreas.push_back(voxelBox);
}
