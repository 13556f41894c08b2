// The visitors that clear, set and search the update flags of the voxel
// octree: erasing the needs-update mark after meshing, marking cached mesh
// data for rebuilding, collecting flagged voxels into an update list,
// dropping cached mesh data, and collecting the render blocks (or cells)
// with wanted flags. Each walks only the children its box reaches whose
// flag summary holds a bit of interest (filterChildMask).
//
// Flag bits: 0x0001 needs update (mesh to be rebuilt), 0x0002 lock mark,
// 0x0008 kept out of update lists, 0x0020 surface, 0x0040 face; bits from
// 0x0020 up mark voxels that carry mesh data.
//
//   qel_refptr<COzeOctreeTraverse> v = createFlagJob(request);
//   if (v) root->runVisitor(v.get(), true);
//
// Main thread only, like the walker that steps them.
#pragma once

#include <cstdint>
#include <set>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/storage/VoxelJobs.h"

class COzeUpdateList;

// The visitor of a request of the five flag kinds (MarkForDeletion,
// EraseUpdate, EraseTempData, CollectNodes, CreateUpdateList); null for
// every other kind.
qel_refptr<COzeOctreeTraverse> createFlagJob(const SVoxelJobRequest& request);

// Shared by the flag visitors and the read-only query visitors (water, fire,
// debug paint): the box, and leaves that always let their property trees be
// walked.
class COzeFlagTraverse : public COzeOctreeTraverse {
public:
    explicit COzeFlagTraverse(const CIntBox& box) : m_box(box) {}
    COzeFlagTraverse(const CIntBox& box, const CQelString& name) : COzeOctreeTraverse(name), m_box(box) {}
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    CIntBox m_box;
};

// Clears the needs-update bit (0x0001) in the box. A property node without
// children that the box cuts is split, so that only the part inside loses
// the bit; nodes whose voxels agree afterwards are merged again.
class COzeEraseUpdateArray : public COzeFlagTraverse {
public:
    explicit COzeEraseUpdateArray(const CIntBox& box);
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;
};

// Sets the needs-update bit on the property nodes of edge 2, 4 and 8 in the
// box that hold mesh data (their temporary data), so that their meshes are
// rebuilt. With an update list, nodes it refuses are skipped.
class COzeMarkForDeletionVoxelArray : public COzeFlagTraverse {
public:
    COzeMarkForDeletionVoxelArray(COzeRootNode* root, CVoxelWorldController* controller, CVoxelUpdateList* list,
                                  const CIntBox& box);
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;

    COzeRootNode* m_root = nullptr;
    CVoxelWorldController* m_controller = nullptr;
    qel_refptr<CVoxelUpdateList> m_list;
};

// Marks every voxel of the box whose flags have a bit of the mask in the
// update list (each voxel counted once). A property node without children
// stands for all its voxels: the part of its cube in the box is marked
// without splitting it. Read-only for the octree.
class COzeCollectNodesUpdateArray : public COzeFlagTraverse {
public:
    COzeCollectNodesUpdateArray(COzeUpdateList* list, int32_t mask, const CIntBox& box);
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;

    qel_refptr<COzeUpdateList> m_list;
    int32_t m_mask = 0;
};

// Releases the mesh data of the property nodes in the box (edges 8, 4 and 2,
// and uniform nodes above), walking only where flags from 0x0020 up show
// mesh data. Sub-trees of edge 32 inside the box are not unpacked for it,
// and the expanded ones keep their packed bytes.
class COzeEraseTempDataVoxelArray : public COzeFlagTraverse {
public:
    explicit COzeEraseTempDataVoxelArray(const CIntBox& box);
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    // A packed or parked sub-tree inside the box loses its mesh records as it
    // is (unpacking one costs an inflate and pushes others out to be packed).
    bool visitPacked(COzeOctreeCompressed* companion, const CIntBox& cube) override;
};

// Collects into the caller's set the keys of the nodes of edge collectSize
// inside the box whose summary has a bit of the mask: mode 0 render-block
// keys (x / 128, y / collectSize, z / 128, rounded down), mode 1 cell keys
// ((p - box minimum) >> 3), other modes (0, 0, 0). A node whose summary has
// 0x0008 takes its key out of the set for the rest of the walk.
class COzeCreateUpdateList : public COzeFlagTraverse {
public:
    COzeCreateUpdateList(CVoxelCellSet* result, int32_t mask, int mode, int collectSize, const CIntBox& box);
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    // The collecting step: false unless the node has edge collectSize and
    // lies inside the box.
    virtual bool collectNode(const CIntBox& node, bool inner, bool excluded);

    qel_refptr<CVoxelCellSet> m_result;
    std::set<CVoxelCellSet::Key> m_excluded;
    int32_t m_mask = 0;
    int m_mode = 0;
    int m_collectSize = 8;

private:
    void select(const CIntBox& node, bool inner, int32_t summary, STraverseNodeInfo* info);
};
