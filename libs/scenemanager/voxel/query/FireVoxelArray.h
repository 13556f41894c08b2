// The burning-voxel collector: walks a box read-only and appends one entry
// per burning voxel (flag 0x0004, rule level active, and a rule level other
// than 0) to the caller's list until the list holds its capacity. Entries
// are (centre x, y, z, edge) in world units. Only children whose flags hold
// 0x0004 are entered; a property node without children is not entered, so
// the voxels of a uniform burning node are not listed. Main thread only,
// like the walk (COzeRootNode::spreadFire).
#pragma once

#include <vector>

#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/jobs/FlagJobs.h"

class COzeFireVoxelArray : public COzeFlagTraverse {
public:
    // The list is not owned; entries are appended while it holds fewer than
    // capacity. voxelSize: world units per voxel.
    COzeFireVoxelArray(const CIntBox& box, std::vector<CVector4>* output, int capacity, float voxelSize);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;

    bool isFull() const;

    std::vector<CVector4>* m_output = nullptr;

private:
    size_t m_capacity = 0;
    float m_voxelSize = 0.25f;
};
