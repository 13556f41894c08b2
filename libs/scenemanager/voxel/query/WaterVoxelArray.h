// The water query's visitor: walks the voxels of a box read-only and sums
// the water the physics layer asks for (COzeRootNode::queryWater makes it
// through the job factory, runs it at once and normalises the flow).
//
// Flag bits read: 0x1000 water, 0x2000 other content beside it, 0x0004
// rule level active. Only children whose flags hold water or activity are
// entered. A node that is water through and through (water without other
// content, nothing active) is not entered: it lowers the surface distance to
// its top and adds the volume of its voxels that meet the query box.
//
// The record it fills (SVoxelWaterInfo) is read as: depth = height of the
// reference point above the highest water surface met (65536 when none),
// drag = 1, value = volume of the active voxels, extra1 = water volume,
// extra2 = volume of flowing water (type 1), flow = sum of the flowing
// cells' output directions. Volumes are in cubic world units of the root's
// voxel size. Main thread only, like the walk.
#pragma once

#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/jobs/FlagJobs.h"
#include "voxel/storage/VoxelJobs.h"

class COzeWaterVoxelArray : public COzeFlagTraverse {
public:
    // box: the voxels walked; worldBox: the query box in world units; point:
    // the reference point (its y is used); voxelSize: world units per voxel.
    // The sums start from the record's fields and go back into it in finish.
    COzeWaterVoxelArray(const CIntBox& box, const CBox& worldBox, const CVector3& point, float voxelSize,
                        SVoxelWaterInfo* result);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;
    void finish() override;

    // The flow vector of an output direction code: 0-7 in 45 degree steps
    // from +x towards +z (unit length), 8 straight down, 9-15 none.
    static CVector3 flowOfCode(uint32_t code);

    CVector3 m_point;
    float m_heightAboveSurface = 65536.0f;
    float m_damping = 1.0f;
    float m_activeVolume = 0.0f;
    CVector3 m_flow;
    CBox m_worldBox;
    float m_waterVolume = 0.0f;
    float m_flowingVolume = 0.0f;

private:
    // Whether the region (world units) meets the query box.
    bool overlaps(const CBox& region) const;
    // The node step shared by octree and property nodes.
    void selectWater(uint16_t flags, bool hasChildren, STraverseNodeInfo* info);

    float m_voxelSize = 0.25f;
    SVoxelWaterInfo* m_result = nullptr;
};
