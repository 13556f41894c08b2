// The visitors the root's box operations build themselves: reading a box out,
// writing a box in, writing one value over a box, and the lock bracket of
// background work. The voxel-job visitors extend this set through the root's
// job factory (VoxelJobs.h).
#pragma once

#include <cstdint>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/storage/VoxelJobs.h"

class COzeRootNode;

// Copies the part of every leaf inside the box into the destination. With an
// update list a full leaf whose cells are not marked is skipped (the list's
// marks belong to the job library; without it every leaf is copied).
// Read-only.
class COzeGetVoxelArray : public COzeOctreeTraverse {
public:
    COzeGetVoxelArray(Array3DYContainer<TOstrelData>* destination, const CIVector3& destinationOffset,
                      const CIntBox& box, CVoxelUpdateList* updateList);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    qel_refptr<Array3DYContainer<TOstrelData>> m_destination;
    // Container position of the box's minimum corner.
    CIVector3 m_destinationOffset;
    CIntBox m_box;
    qel_refptr<CVoxelUpdateList> m_updateList;

private:
    void copyLeaf(COzeLeafNode* leaf, const CIntBox& leafBox);
};

// Writes the source cells into every leaf inside the box; single leaves that
// the box cuts are split (down to full leaves of edge 8). With
// replaceOnlyType7 only cells of type 7 are replaced; inside the second box
// (when set) full leaves take the source cells directly.
class COzeSetVoxelArray : public COzeOctreeTraverse {
public:
    COzeSetVoxelArray(Array3DYContainer<TOstrelData>* source, const CIVector3& sourceOffset, bool replaceOnlyType7,
                      const CIntBox& box);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    void setSecondBox(const CIntBox& box)
    {
        m_secondBox = box;
        m_hasSecondBox = true;
    }

    qel_refptr<Array3DYContainer<TOstrelData>> m_source;
    // Container position of the box's minimum corner.
    CIVector3 m_sourceOffset;
    bool m_replaceOnlyType7 = false;
    CIntBox m_box;
    CIntBox m_secondBox;
    bool m_hasSecondBox = false;
};

// One value over a box: single leaves inside the box take it, single leaves
// the box cuts are split until their parts fit, inner nodes are offered for
// merging afterwards; full leaves stay as they are.
class COzeSetSingleVoxelArray : public COzeOctreeTraverse {
public:
    COzeSetSingleVoxelArray(const TOstrelData& value, const CIntBox& box);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    TOstrelData m_value;
    CIntBox m_box;
};

// Lock: at its start enters {key, box} in the root's lock map. Unlock: at its
// finish removes the key. Its per-node step sets (lock) or clears (unlock)
// own-flags bit value 2 of the property nodes of edge 8 in the box.
class COzeLockUnLockUpdateArray : public COzeOctreeTraverse {
public:
    COzeLockUnLockUpdateArray(COzeRootNode* root, int32_t key, bool lock, const CIntBox& box);

    void start() override;
    void finish() override;
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_targetBox; }

    COzeRootNode* m_root = nullptr;
    int32_t m_key = 0;
    bool m_lock = true;
    CIntBox m_box;
    CIntBox m_targetBox;
    CIntBox m_lockBox;
};
