// The nodes of the voxel octree: inner nodes with eight children, single
// leaves (one value for a whole power-of-two cube of edge 8 or more) and full
// leaves (8 x 8 x 8 cells kept run-length coded). Every leaf owns the root of
// a per-voxel property tree; inner nodes keep a summary of the flags below.
// Parents hold children by count, children point back without one; a node's
// kind changes only by replacing it in its parent.
#pragma once

#include <cstdint>
#include <deque>

#include "containers/Array3DY.h"
#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/NodeMemory.h"
#include "voxel/PropertyTree.h"
#include "voxel/RunLengthCode.h"

class CStream;
class COzeInnerNode;
class COzeOctreeCompressed;
template <class T>
class CDataManager;

// Result of the node readers for bytes that break the node rules.
constexpr int kNodeMalformed = -1;

// Handed to readNode and writeNode by the stream layer.
struct SOctreeStreamContext {
    CStream* stream = nullptr;
    int mode = 0;
    int version = 21;
    // Inner nodes whose children are still to be read or written.
    std::deque<COzeInnerNode*> queue;
};

// 64 child masks indexed by the box-against-centre bits (bit 0 box.minX < c.x,
// bit 1 c.x < box.maxX, then y and z likewise).
extern const uint8_t childSelectionTable[64];
// The index into childSelectionTable for a box and a node centre.
int childSelectionIndex(const CIntBox& box, const CIVector3& centre);
// The children of the node whose cube is cube that the box meets.
inline int32_t childMaskOf(const CIntBox& box, const CIntBox& cube)
{
    return childSelectionTable[childSelectionIndex(box, cube.center())];
}
// The box's children of the node in info (childSelectionTable at the node's
// centre) without those whose child flags share no bit with required; stored
// in info->mask and returned.
struct STraverseNodeInfo;
int32_t filterChildMask(const CIntBox& box, STraverseNodeInfo* info, int32_t required);
// One entry of the world controller's update lists: four words, ordered by
// the second.
struct TOstrelUpdateEntry {
    int32_t word[4] = {0, 0, 0, 0};
};
static_assert(sizeof(TOstrelUpdateEntry) == 16, "an update entry is four words");
// The sort order of update entries: a strict less-than of the second words
// (a difference of them is no ordering for a sort and overflows).
inline bool compareUpdateEntry(const TOstrelUpdateEntry& a, const TOstrelUpdateEntry& b)
{
    return a.word[1] < b.word[1];
}
// The child of a node with centre c that holds position p.
inline int childIndexOf(const CIVector3& p, const CIVector3& c)
{
    return (p.x >= c.x ? 1 : 0) + (p.y >= c.y ? 2 : 0) + (p.z >= c.z ? 4 : 0);
}

class COzeOctreeNode : public ReferenceQelOB {
public:
    enum Kind { KindInner = 0, KindSingle = 2, KindFull = 3, KindCompressed = 4, KindConstructing = 5 };

    COzeOctreeNode() = default;
    ~COzeOctreeNode() override = default;
    ORB_VOXEL_NODE_MEMORY

    virtual const SPropertyRecord* getSummary() const { return nullptr; }
    virtual bool updateFlags();
    virtual int readNode(SOctreeStreamContext& /*context*/) { return 0; }
    virtual int writeNode(SOctreeStreamContext& /*context*/) { return 0; }

    // Reads the type byte (and the edge of a leaf) and builds the node; null
    // for a type outside 0 to 2 (3, a compressed sub-tree, is read by the
    // segment stream) or for bytes the node refuses.
    static qel_refptr<COzeOctreeNode> createFromStream(SOctreeStreamContext& context, int* result);

    COzeInnerNode* m_parent = nullptr;
    int32_t m_indexInParent = -1;
    int32_t m_kind = KindConstructing;
};

class COzeInnerNode : public COzeOctreeNode {
public:
    COzeInnerNode() { m_kind = KindInner; }
    ~COzeInnerNode() override;

    const SPropertyRecord* getSummary() const override { return &m_summary; }
    bool updateFlags() override;
    bool recomputeFlags();
    int readNode(SOctreeStreamContext& context) override;
    int writeNode(SOctreeStreamContext& context) override;
    virtual void replaceChild(COzeOctreeNode* oldChild, COzeOctreeNode* newChild);
    virtual void replaceBy(COzeOctreeNode* other);
    void setChild(int index, COzeOctreeNode* child);
    // Replaces this node by one single leaf of double edge when its eight
    // children are single leaves of one value; returns that leaf or null.
    COzeOctreeNode* mergeUniformChildren();

    qel_refptr<COzeOctreeNode> m_children[8];
    SPropertyRecord m_summary;
    qel_refptr<CTemporaryData> m_tempData;
};

class COzeLeafNode : public COzeOctreeNode {
public:
    // Tells the current root that the leaf goes (its lookup cache may name it).
    ~COzeLeafNode() override;
    const SPropertyRecord* getSummary() const override { return m_property ? &m_property->m_record : nullptr; }
    int readNode(SOctreeStreamContext& context) override;
    int writeNode(SOctreeStreamContext& context) override;

    virtual const TOstrelData* getVoxelPtr(const CIVector3& /*local*/) { return nullptr; }
    void getVoxel(const CIVector3& local, TOstrelData* out);
    // box in local coordinates, clipped to the leaf; the clipping gain of a
    // minimum moves dstPos on that axis. A part that does not fit the array
    // there is not copied (writeBox alike).
    virtual void copyToArray(const CIntBox& box, const CIVector3& dstPos, Array3DY<TOstrelData>& dst) = 0;
    virtual int getEdge() const = 0;

    CIVector3 origin() const { return CIVector3(m_originX, m_originY, m_originZ); }
    CIntBox cube() const;
    void getProperty(const CIVector3& pos, int size, SPropertyRecord* out) const;
    void* getPropertyForWrite(const CIVector3& pos, int size, Array<PropertySlot*>* path, int* pathCount);
    void setPropertyFlags(const CIVector3& pos, int size, uint16_t mask, bool set);
    void propagatePropertyFlags(Array<PropertySlot*>& path, int pathCount);

    PropertySlot m_property;
    int32_t m_originX = -1, m_originY = -1, m_originZ = -1;

protected:
    // The box clipped to [0, edge); false when empty. gain: what the minimum
    // gained from clipping.
    bool clip(const CIntBox& box, CIntBox* clipped, CIVector3* gain) const;
};

class COzeFullNode;

class COzeSingleNode : public COzeLeafNode {
public:
    COzeSingleNode(int edge, CSysIProperty* property);

    const TOstrelData* getVoxelPtr(const CIVector3& /*local*/) override { return &m_value; }
    void copyToArray(const CIntBox& box, const CIVector3& dstPos, Array3DY<TOstrelData>& dst) override;
    int getEdge() const override { return m_edge; }
    int readNode(SOctreeStreamContext& context) override;
    int writeNode(SOctreeStreamContext& context) override;

    // Both replace this leaf in its parent and return the new node.
    qel_refptr<COzeFullNode> toFullNode();
    qel_refptr<COzeInnerNode> split();

    TOstrelData m_value;
    uint16_t m_edge = 8;
};

class COzeFullNode : public COzeLeafNode {
public:
    explicit COzeFullNode(int edge);
    ~COzeFullNode() override;

    // Read-only: writers use setVoxel, writeBox or the code's fill.
    const TOstrelData* getVoxelPtr(const CIVector3& local) override
    {
        return m_code.getVoxelPtr(local.x, local.y, local.z);
    }
    TOstrelData getVoxelAt(const CIVector3& local) { return *getVoxelPtr(local); }
    // One cell without taking a decoded array from the cache.
    TOstrelData readCell(const CIVector3& local) const { return m_code.readCell(local.x, local.y, local.z); }
    TOstrelData getVoxelAtWorld(const CIVector3& pos) { return getVoxelAt(pos.sub(origin())); }
    void copyToArray(const CIntBox& box, const CIVector3& dstPos, Array3DY<TOstrelData>& dst) override;
    int getEdge() const override { return m_code.getEdge(); }
    // codeAtOnce: a smaller box into a leaf without a decoded array is coded
    // at once too (a recalculation that decodes the leaf follows).
    void writeBox(const CIntBox& box, const CIVector3& srcPos, const Array3DY<TOstrelData>& src, bool replaceOnlyType7,
                  bool codeAtOnce = false);
    void setVoxel(const CIVector3& local, const TOstrelData& value);
    int readNode(SOctreeStreamContext& context) override;
    int writeNode(SOctreeStreamContext& context) override;

    qel_refptr<COzeSingleNode> toSingleIfUniform();

    CRunLengthCode m_code;
};

static_assert(alignof(COzeInnerNode) <= voxelnodes::kAlignment && alignof(COzeSingleNode) <= voxelnodes::kAlignment &&
                  alignof(COzeFullNode) <= voxelnodes::kAlignment,
              "the node pool's blocks are aligned to 16 bytes");

// What node->getSummary() gives, read through the node's kind for the kinds
// whose answer is fixed (inner nodes and leaves) without the virtual call:
// the walks read it for every child of every node they pass.
inline const SPropertyRecord* summaryOfNode(const COzeOctreeNode* node)
{
    switch (node->m_kind) {
    case COzeOctreeNode::KindInner:
        return &static_cast<const COzeInnerNode*>(node)->m_summary;
    case COzeOctreeNode::KindSingle:
    case COzeOctreeNode::KindFull: {
        const CSysIProperty* p = static_cast<const COzeLeafNode*>(node)->m_property.get();
        return p ? &p->m_record : nullptr;
    }
    default:
        return node->getSummary();
    }
}

// The part of the voxel world's root node that walks over the big segments
// read: the grid of big segments, the octree depth and the segment edge. The
// root node derives from it; while a root exists, current() names it. Top
// nodes of the big segments have the root as their parent, with the linear
// grid index as their index in it, so the root's replaceChild goes through
// its grid.
class COzeRootNodeBase : public COzeInnerNode {
public:
    COzeRootNodeBase();
    ~COzeRootNodeBase() override;

    // The octree of big segment index (sx, sz); null outside the grid or for
    // an empty cell.
    virtual COzeOctreeNode* getSegmentOctree(const CIVector2& index) const = 0;
    // Halvings from a big segment down to one voxel (10 for edge 1024).
    virtual int getDepth() const = 0;
    // The edge of a big segment along each axis.
    virtual CIVector3 getSegmentEdge() const = 0;
    // The voxel box the grid covers; its minimum y is the bottom of every big
    // segment.
    virtual CIntBox getRootBox() const = 0;

    // The big segments a voxel box meets, half-open: minimum index
    // floorDiv(min, edge), maximum floorDiv(max - 1, edge) + 1, in x and z.
    void boxToSegmentRange(const CIntBox& box, CIVector2* lower, CIVector2* upper) const;

    // The program-wide root; null when none exists.
    static COzeRootNodeBase* current();

    // A leaf is being destroyed; a root that caches leaves forgets it.
    virtual void forgetLeaf(const COzeLeafNode* /*leaf*/) {}
    // Counts changes of the tree's shape (a child replaced or set, a leaf
    // destroyed) under the current root, so that caches of leaves know when
    // what they hold may be gone.
    static void noteStructureChange()
    {
        if (currentRoot)
            ++currentRoot->m_structureStamp;
    }
    uint32_t getStructureStamp() const { return m_structureStamp; }

    // The list of expanded sub-trees of edge 32 (voxel/CompressedNode.h),
    // the root's manager of compressed sub-trees; its entries are unlinked,
    // not packed, when the root goes.
    CDataManager<COzeOctreeCompressed>* getExpandedSubtrees() const { return m_compressedManager; }

private:
    static inline COzeRootNodeBase* currentRoot = nullptr;
    CDataManager<COzeOctreeCompressed>* m_compressedManager = nullptr;
    uint32_t m_structureStamp = 1;
};

