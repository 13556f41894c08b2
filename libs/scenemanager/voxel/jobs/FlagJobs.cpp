/*
 * Turns a job request into one visitor that reads or changes update flags and cached mesh data
 * inside a box. A walker hands octree nodes to selectChildren, property nodes to processNode and
 * single voxels to processVoxel; the first two answer through info->mask which children come next,
 * and a mask of 0 ends that branch. Most branches are cut by the summary in m_updateFlags0, so a
 * bit missing from a summary hides whatever lies beneath it. Marking for deletion goes by the box
 * instead, because it sets a bit that need not be there yet.
 */
#include "voxel/jobs/FlagJobs.h"

#include <algorithm>

#include "math/Vector.h"
#include "voxel/CompressedNode.h"
#include "voxel/OctreeNode.h"
#include "voxel/PropertyTree.h"
#include "voxel/jobs/UpdateList.h"

namespace {

constexpr int32_t kNeedsUpdate = 0x0001;
constexpr int32_t kKeptOut = 0x0008;
// Any flag from 0x0020 up.
constexpr int32_t kMeshFlags = 0xFFE0;

int edgeOf(const STraverseNodeInfo* info)
{
    return info->box->width();
}

} // namespace

qel_refptr<COzeOctreeTraverse> createFlagJob(const SVoxelJobRequest& request)
{
    switch (request.kind) {
    case EVoxelJob::MarkForDeletion:
        return qel_refptr<COzeOctreeTraverse>(new COzeMarkForDeletionVoxelArray(
            request.root, request.controller, request.updateList.get(), request.box));
    case EVoxelJob::EraseUpdate:
        return qel_refptr<COzeOctreeTraverse>(new COzeEraseUpdateArray(request.box));
    case EVoxelJob::EraseTempData:
        return qel_refptr<COzeOctreeTraverse>(new COzeEraseTempDataVoxelArray(request.box));
    // A null list, or one of another type, becomes null in the cast. The visitor is still
    // returned, but its masks stay 0, so its walk ends at the first node and marks nothing.
    case EVoxelJob::CollectNodes:
        // Only an update list of the job library takes collected voxels.
        return qel_refptr<COzeOctreeTraverse>(new COzeCollectNodesUpdateArray(
            dynamic_cast<COzeUpdateList*>(request.updateList.get()), request.value, request.box));
    case EVoxelJob::CreateUpdateList:
        return qel_refptr<COzeOctreeTraverse>(new COzeCreateUpdateList(request.cellSet.get(), request.value,
                                                                      request.mode, request.cellEdge, request.box));
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// COzeFlagTraverse

void COzeFlagTraverse::visitSingleLeaf(COzeSingleNode*, STraverseNodeInfo* info)
{
    info->descend = true;
}

int COzeFlagTraverse::visitFullLeaf(COzeFullNode*, STraverseNodeInfo* info)
{
    info->descend = true;
    return 0;
}

// ---------------------------------------------------------------------------
// COzeEraseUpdateArray

COzeEraseUpdateArray::COzeEraseUpdateArray(const CIntBox& box) : COzeFlagTraverse(box)
{
    m_name = u"COzeEraseUpdateArray";
    m_modifies = true;
    m_ignoresCells = true;
}

void COzeEraseUpdateArray::selectChildren(COzeInnerNode* node, STraverseNodeInfo* info)
{
    if (!(node->m_summary.m_updateFlags0 & kNeedsUpdate)) {
        info->mask = 0;
        return;
    }
    // Only the node's m_updateFlags1 loses the bit here. m_updateFlags0 also speaks for the
    // children, and those outside the box may still need their update.
    node->m_summary.m_updateFlags1 &= uint16_t(~kNeedsUpdate);
    filterChildMask(m_box, info, kNeedsUpdate);
}

// A flagged node ends in one of three ways. Without children and wholly inside the box, it loses
// the bit in one step. Without children but cut by the box, it asks for a split so that the walk
// can clear part of it: with a node spanning x 0 to 8 and a box ending at x 4, only the children
// from 0 to 4 are visited. A node already split clears its own mark and passes the walk on.
void COzeEraseUpdateArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    info->mask = 0;
    if (!(node->m_record.m_updateFlags0 & kNeedsUpdate))
        return;
    if (!node->isSplit()) {
        // The node's flags are those of all its voxels.
        if (m_box.contains(*info->box)) {
            node->m_record.m_updateFlags0 &= uint16_t(~kNeedsUpdate);
            return;
        }
        // The split is requested only when some child is to be visited; otherwise it would create
        // children for nothing.
        if (filterChildMask(m_box, info, kNeedsUpdate) != 0)
            info->mask |= kTraverseSplitRequest;
        info->propertyOps |= kPropertySimplify;
        return;
    }
    *node->getMarkFlags() &= uint16_t(~kNeedsUpdate);
    filterChildMask(m_box, info, kNeedsUpdate);
    info->propertyOps |= kPropertySimplify;
}

int COzeEraseUpdateArray::processVoxel(SVoxelProperty* entry, const CIVector3&, const TOstrelData*,
                                       STraverseLeafInfo*)
{
    entry->flags &= uint16_t(~kNeedsUpdate);
    return 1;
}

// ---------------------------------------------------------------------------
// COzeMarkForDeletionVoxelArray

namespace {

// A named array is needed because the name is passed as a template argument, which a string
// literal cannot be.
constexpr char16_t kMarkName[] = u"COzeMarkForDeletionVoxelArray";

} // namespace

COzeMarkForDeletionVoxelArray::COzeMarkForDeletionVoxelArray(COzeRootNode* root, CVoxelWorldController* controller,
                                                             CVoxelUpdateList* list, const CIntBox& box)
    : COzeFlagTraverse(box, sharedOperationName<kMarkName>()), m_root(root), m_controller(controller), m_list(list)
{
    m_modifies = true;
    m_plainPath = true;
}

void COzeMarkForDeletionVoxelArray::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    // The flag summaries are not consulted: cached meshes whose nodes lack the needs-update bit
    // are the very ones to be found.
    info->mask = childMaskOf(m_box, *info->box);
}

void COzeMarkForDeletionVoxelArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    info->mask = 0;
    // The mask is already 0 here, so a refusal skips the node's whole sub-tree as well as the
    // node.
    if (m_list && !m_list->wants(*info->box, info->level))
        return;
    const int edge = edgeOf(info);
    // The mark is set before the return below, so that nodes of edge 2 and nodes without children
    // get it too. It applies to the whole node even where the box only cuts it.
    if ((edge == 2 || edge == 4 || edge == 8) && node->m_tempData)
        *node->getMarkFlags() |= kNeedsUpdate;
    if (edge <= 2 || !node->isSplit())
        return;
    info->mask = childMaskOf(m_box, *info->box);
}

int COzeMarkForDeletionVoxelArray::processVoxel(SVoxelProperty* entry, const CIVector3&, const TOstrelData*,
                                                STraverseLeafInfo*)
{
    entry->flags |= kNeedsUpdate;
    return 1;
}

// ---------------------------------------------------------------------------
// COzeCollectNodesUpdateArray

COzeCollectNodesUpdateArray::COzeCollectNodesUpdateArray(COzeUpdateList* list, int32_t mask, const CIntBox& box)
    : COzeFlagTraverse(box), m_list(list), m_mask(mask)
{
    m_name = u"COzeCollectNodesUpdateArray";
    m_modifies = false;
}

void COzeCollectNodesUpdateArray::selectChildren(COzeInnerNode* node, STraverseNodeInfo* info)
{
    info->mask = 0;
    if (m_list && (node->m_summary.m_updateFlags0 & m_mask))
        filterChildMask(m_box, info, m_mask);
}

void COzeCollectNodesUpdateArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    info->mask = 0;
    if (!m_list || !(node->m_record.m_updateFlags0 & m_mask))
        return;
    if (!node->isSplit()) {
        // The node's flags are its voxels' flags.
        CIntBox part = *info->box;
        // Clipping keeps voxels outside the box out of the list: a node spanning x 6 to 8 of a box
        // that starts at x 7 marks only x 7, the maximum being exclusive.
        part.m_min = CIVector3(std::max(part.m_min.x, m_box.m_min.x), std::max(part.m_min.y, m_box.m_min.y),
                               std::max(part.m_min.z, m_box.m_min.z));
        part.m_max = CIVector3(std::min(part.m_max.x, m_box.m_max.x), std::min(part.m_max.y, m_box.m_max.y),
                               std::min(part.m_max.z, m_box.m_max.z));
        m_list->markBox(part);
        return;
    }
    filterChildMask(m_box, info, m_mask);
    info->propertyOps |= kPropertySimplify;
}

int COzeCollectNodesUpdateArray::processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData*,
                                              STraverseLeafInfo*)
{
    if (m_list && (entry->flags & m_mask))
        m_list->mark(position);
    return 1;
}

// ---------------------------------------------------------------------------
// COzeEraseTempDataVoxelArray

COzeEraseTempDataVoxelArray::COzeEraseTempDataVoxelArray(const CIntBox& box) : COzeFlagTraverse(box)
{
    m_name = u"COzeEraseTempDataVoxelArray";
    m_modifies = true;
    // This holds only while the methods below touch nothing but mesh data; a step that changed
    // flags or densities would break it.
    m_changesOnlyMeshRecords = true;
}

bool COzeEraseTempDataVoxelArray::visitPacked(COzeOctreeCompressed* companion, const CIntBox& cube)
{
    // eraseMeshRecords takes no box and so cannot spare a part of the cube. A cube that the box
    // merely cuts returns false and is left to the normal walk.
    if (!m_box.contains(cube))
        return false;
    companion->eraseMeshRecords();
    return true;
}

void COzeEraseTempDataVoxelArray::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    filterChildMask(m_box, info, kMeshFlags);
}

void COzeEraseTempDataVoxelArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    info->mask = 0;
    const int edge = edgeOf(info);
    if (edge < 2)
        return;
    // Node meshes sit at edges 2, 4 (water) and 8, and on uniform nodes
    // above them.
    node->m_tempData = nullptr;
    // The children of an edge 2 node are single voxels, for which this visitor has no step of its
    // own.
    if (edge == 2)
        return;
    filterChildMask(m_box, info, kMeshFlags);
}

// ---------------------------------------------------------------------------
// COzeCreateUpdateList

COzeCreateUpdateList::COzeCreateUpdateList(CVoxelCellSet* result, int32_t mask, int mode, int collectSize,
                                           const CIntBox& box)
    : COzeFlagTraverse(box), m_result(result), m_mask(mask), m_mode(mode), m_collectSize(collectSize)
{
    m_name = u"COzeCreateUpdateList";
    m_modifies = false;
}

// Returning true ends the descent, also for an excluded node or a null result set. A node of the
// right edge that the box only cuts returns false and adds no key, as the nodes below it are
// smaller than m_collectSize.
bool COzeCreateUpdateList::collectNode(const CIntBox& node, bool, bool excluded)
{
    if (node.width() != m_collectSize || !m_box.contains(node))
        return false;
    // With m_collectSize 8, mode 0 turns the minimum (-8, 16, 130) into (-1, 2, 1); plain division
    // would give x 0 and mix the blocks on both sides of the origin. In mode 1 a box minimum of
    // (8, 8, 8) and a node minimum of (24, 8, 40) give (2, 0, 4).
    CIVector3 key(0, 0, 0);
    if (m_mode == 0)
        key = CIVector3(floorDiv(node.m_min.x, 128), floorDiv(node.m_min.y, m_collectSize),
                        floorDiv(node.m_min.z, 128));
    else if (m_mode == 1)
        key = CIVector3((node.m_min.x - m_box.m_min.x) >> 3, (node.m_min.y - m_box.m_min.y) >> 3,
                        (node.m_min.z - m_box.m_min.z) >> 3);
    const CVoxelCellSet::Key k = CVoxelCellSet::keyOf(key);
    // Many nodes can share a key: in mode 0 with edge 8, 16 by 16 of them do. One excluded node
    // must therefore win in whatever order they come: the erase undoes earlier inserts, and
    // m_excluded blocks later ones.
    if (excluded) {
        m_excluded.insert(k);
        if (m_result)
            m_result->m_keys.erase(k);
    } else if (m_result && !m_excluded.count(k)) {
        m_result->m_keys.insert(k);
    }
    return true;
}

void COzeCreateUpdateList::select(const CIntBox& node, bool inner, int32_t summary, STraverseNodeInfo* info)
{
    info->mask = 0;
    // This test comes before the exclusion, so a node with 0x0008 but no bit of the mask does not
    // take its key out.
    if (!(summary & m_mask))
        return;
    if (collectNode(node, inner, (summary & kKeptOut) != 0))
        return;
    filterChildMask(m_box, info, m_mask);
}

void COzeCreateUpdateList::selectChildren(COzeInnerNode* node, STraverseNodeInfo* info)
{
    select(*info->box, true, node->m_summary.m_updateFlags0, info);
}

void COzeCreateUpdateList::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    select(*info->box, false, node->m_record.m_updateFlags0, info);
    // A node without children has nothing to descend into; the collecting step has already run on
    // it.
    if (!node->isSplit())
        info->mask = 0;
}
