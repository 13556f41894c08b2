// Visitors over the voxel octree and the time-sliced walker that drives them.
//
// Every operation over a box of voxels is a visitor (COzeOctreeTraverse): the
// walker calls its operations node by node, and the visitor answers through
// the node record (STraverseNodeInfo) which children to enter and what to
// change on the way back up. CTraverseOctree keeps its position on an
// explicit stack, so a walk can stop after a step or time budget and resume
// on the next call; it never stops inside a cube of edge 8 or less. Between
// slices the nodes named on the stack are held, and a node that was detached
// from the tree meanwhile is skipped.
//
//   qel_refptr<CTraverseOctree> walker(new CTraverseOctree(root, false));
//   walker->add(visitor);
//   while (walker->walk(100000, 0.005)) { ... one slice per frame ... }
//
// Main thread only, like the nodes it walks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "containers/Array.h"
#include "containers/GrowList.h"
#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/OctreeNode.h"
#include "voxel/PropertyTree.h"

class CTraverseOctree;
class COzeOctreeCompressed;

// The walker's record of the leaf whose property tree is walked.
struct STraverseLeafInfo {
    int32_t isSingle = 0; // 1 single leaf, 0 full leaf
    COzeLeafNode* leaf = nullptr;
    CIntBox leafBox;
    TOstrelData value; // the single leaf's value; not written for full leaves
    COzeRootNodeBase* root = nullptr;
};

// Mask bit that lets the walker split a property node without children so
// that its children can be visited.
constexpr int32_t kTraverseSplitRequest = 0x8000;
// propertyOps bits, applied to a property node after its children.
constexpr int32_t kPropertySimplify = 1;
constexpr int32_t kPropertyCollapse = 2;

// What the walker tells a visitor about one node, and what the visitor asks
// back (mask, simplify, descend, propertyOps, expand).
struct STraverseNodeInfo {
    // The node's summary: an octree node's, or a property node's own record.
    SPropertyRecord* summary = nullptr;
    // The combined flags of each child's summary; for a property node without
    // children its own flags eight times. Not filled for leaves.
    int32_t childFlags[8] = {};
    CIntBox* box = nullptr;
    // Bits 0 to 7: children (or voxels) to enter; kTraverseSplitRequest.
    int32_t mask = 0;
    // Inner node: merge eight equal single leaves after the walk below it.
    // Full leaf: become a single leaf if all cells are equal, after the walk.
    bool simplify = false;
    // Leaf: walk its property tree.
    bool descend = false;
    // Property node, after its children: kPropertyCollapse, kPropertySimplify.
    int32_t propertyOps = 0;
    // Single leaf: replace it by a finer node and visit that.
    bool expand = false;
    int32_t level = 0;
    STraverseLeafInfo* leafInfo = nullptr;
    // The reference that holds the property node (single leaves only).
    PropertySlot* slot = nullptr;
};

// The name string an operation class shares among its objects, made at its
// first use and never released (operations may go during exit):
//   constexpr char16_t kName[] = u"COzeRecalcVoxelArray";
//   ... : COzeOctreeTraverse(sharedOperationName<kName>())
template <const char16_t* Name>
const CQelString& sharedOperationName()
{
    static const CQelString& name = *new CQelString(Name);
    return name;
}

// The base of every voxel operation. The defaults select nothing and change
// nothing; getBox and getTargetBox belong to each operation.
class COzeOctreeTraverse : public ReferenceQelOB {
public:
    COzeOctreeTraverse() = default;
    // Shares the name string of the operation's class: a name made empty
    // first would take a fresh string at every operation.
    explicit COzeOctreeTraverse(const CQelString& name) : m_name(name) {}
    ~COzeOctreeTraverse() override = default;

    // Called by the walker when a walk has ended. An operation of several
    // passes calls walker->begin(this) here instead and leaves finished false.
    virtual void setFinished(CTraverseOctree* walker, bool finished);
    virtual void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info);
    virtual void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info);
    // Returns extra steps to charge for the leaf.
    virtual int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info);
    virtual void processNode(CSysIProperty* node, STraverseNodeInfo* info);
    // The slice ends with work left.
    virtual void suspend();
    // Property nodes of single leaves; calls processNode by default.
    virtual void processNodeEx(CSysIProperty* node, STraverseNodeInfo* info, COzeLeafNode* leaf,
                               const CIntBox& leafBox, const TOstrelData& leafValue);
    virtual void afterChildren(CSysIProperty* node, STraverseNodeInfo* info, COzeLeafNode* leaf,
                               const CIntBox& leafBox, const TOstrelData& leafValue);
    // One voxel of a final property node; cell is read-only (leaves write
    // through setVoxel and writeBox). Returns the steps to charge.
    virtual int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                             STraverseLeafInfo* leafInfo);
    virtual void endPropertyNode(CSysIProperty* node, STraverseNodeInfo* info);
    virtual void endNode(COzeInnerNode* node, STraverseNodeInfo* info);
    // A packed (or parked) sub-tree the walk would enter, with its cube: true
    // when the visitor did its work on it as it is, so that it is neither
    // unpacked nor entered. By default every one is unpacked.
    virtual bool visitPacked(COzeOctreeCompressed* /*companion*/, const CIntBox& /*cube*/) { return false; }
    // The box the walk covers (used to choose the big segments).
    virtual CIntBox getBox() = 0;
    // The box the operation tests nodes against.
    virtual CIntBox getTargetBox() = 0;
    virtual void finish();
    // startTime = now.
    virtual void start();

    // Seconds of the clock the walker hands over (the system clock when none).
    double now() const;

    bool m_finished = false;
    qel_refptr<COzeOctreeTraverse> m_chainedVisitor;
    CQelString m_name;
    double m_startTime = 0.0;
    // The operation writes voxels.
    bool m_modifies = true;
    // An operation that looks at few cells of each full leaf and writes none
    // (it may change the derived records): the walk hands it the cells read
    // from the leaf's runs instead of decoding the leaf into an array of the
    // cache.
    bool m_readsCellsFromRuns = false;
    // An operation whose processVoxel looks at no cell (it changes only the
    // derived records): the walk hands it a null cell for each voxel of a
    // full leaf and reads nothing of the leaf.
    bool m_ignoresCells = false;
    // Steps of the walk that processNode did in its place (a visitor that
    // walks a property node's children itself); the walker charges them
    // after the call, as if it had walked them.
    int32_t m_stepsInPlace = 0;
    // Children 7 down to 0 in the recursive walks; the walker ignores it.
    bool m_reverseChildOrder = false;
    int32_t m_stepsUsed = 0;
    // The visitor selects the children its box meets and changes nothing
    // above the lowest node that holds its box (the flags there are the
    // walker's own): an immediate walk may start at that node.
    bool m_plainPath = false;
    // The operation changes only the mesh records of the nodes (with
    // m_modifies): an expanded sub-tree inside its target box keeps its
    // packed bytes, which leave their mesh records out from then on.
    bool m_changesOnlyMeshRecords = false;
    // Set by the walker before start.
    std::function<double()> m_clock;
};

// Visits a full leaf's property tree recursively in one call: pre-visit
// (processNode), the selected children or voxels (the leaf's array decoded
// and touched first) when the node is split and the mask selects any, then
// endPropertyNode. Plain properties are never split here.
// What a walk does to the expanded sub-tree it enters (pinned): a visitor
// that writes drops its packed bytes (one that changes only the mesh records
// of a sub-tree inside its box keeps them, without their mesh records); any
// other marks it most recently used.
void enterSubtreeFor(COzeOctreeTraverse* visitor, COzeOctreeCompressed* companion);

void visitFullLeafProperties(COzeFullNode* leaf, COzeOctreeTraverse* visitor, CSysIProperty* node,
                             const CIntBox& cube, STraverseLeafInfo* leafContext, int level);

// The summary and child flags the walker hands a visitor for a property
// node: its children's flags, its voxels' flags, or its own for a plain one.
inline void fillPropertyChildFlags(CSysIProperty* p, STraverseNodeInfo* info)
{
    info->summary = &p->m_record;
    if (p->getKind() == 1) {
        auto* n = static_cast<CSysINode*>(p);
        for (int i = 0; i < 8; ++i)
            info->childFlags[i] = n->m_children[i] ? n->m_children[i]->m_record.m_updateFlags0 : 0;
    } else if (p->getKind() == 2) {
        auto* f = static_cast<CSysIFinalNode*>(p);
        for (int i = 0; i < 8; ++i)
            info->childFlags[i] = f->m_voxels[i].flags;
    } else {
        for (int i = 0; i < 8; ++i)
            info->childFlags[i] = p->m_record.m_updateFlags0;
    }
}

enum ETraverseElement : int32_t {
    kWalkStart = 1,
    kVisitOctreeNode = 2,
    kEndOctreeNode = 3,
    kVisitSingleProperty = 4,
    kEndSingleProperty = 5,
    kVisitFullProperty = 6,
    kEndFullProperty = 7,
};

struct STraverseStackElement {
    int32_t type = 0;
    // An octree node (types 2, 3) or a property node (types 4 to 7).
    ReferenceQelOB* node = nullptr;
    CIntBox box;
    // The reference that holds a property node; null for octree nodes.
    PropertySlot* slot = nullptr;
    // Post-visit flags: octree nodes bit 0 simplify (inner) or descend
    // (leaves), bit 1 simplify (full leaf); property nodes the propertyOps.
    uint8_t flags = 0;
    uint8_t level = 0;
};

struct STraverseStackSave {
    qel_refptr<ReferenceQelOB> node;
};

class CTraverseOctree : public ReferenceQelOB {
public:
    static constexpr int kInitialStack = 1024;

    // immediate tells the root's immediate walker from the background one;
    // nothing here depends on it.
    CTraverseOctree(COzeRootNodeBase* root, bool immediate);
    ~CTraverseOctree() override;
    CTraverseOctree(const CTraverseOctree&) = delete;
    CTraverseOctree& operator=(const CTraverseOctree&) = delete;

    // Begins the visitor now when idle, else queues it after the others.
    void add(COzeOctreeTraverse* visitor);
    // Makes the visitor current with a fresh stack and calls its start.
    void begin(COzeOctreeTraverse* visitor);
    // begin, with the walk starting at one node of the tree instead of the
    // big segments' tops (the caller pins and recomputes what lies above).
    void beginAt(COzeOctreeTraverse* visitor, COzeOctreeNode* node, const CIntBox& box, int level);
    // One slice of at most about steps elements and seconds of time (it
    // finishes cubes of edge 8 or less beyond both). True while the current
    // or a queued visitor has work left, false when idle.
    bool walk(int steps, double seconds);
    // Holds every node named on the stack until the next slice ends.
    void holdStackNodes();

    void pushNode(COzeOctreeNode* node, const CIntBox& box, int level);
    // Grows the stack when it is full.
    void push(int type, ReferenceQelOB* node, PropertySlot* slot, int flags, const CIntBox& box, int level);

    // The clock of the time budget (the system clock when none is set); the
    // visitors begun here read it too.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

    bool isBusy() const { return m_busy; }
    bool isInLeaf() const { return m_inLeaf; }
    int getDepth() const { return m_depth; }
    int getStackCapacity() const { return m_stack.size(); }
    const STraverseStackElement& getElement(int index) const { return m_stack[index]; }
    int getPendingCount() const { return m_pending.getCount(); }
    COzeOctreeTraverse* getVisitor() const { return m_visitor.get(); }
    int64_t getTotalSteps() const { return m_totalSteps; }

private:
    double now() const;
    void handle(const STraverseStackElement& element);
    void handleWalkStart();
    void visitOctreeNode(const STraverseStackElement& element);
    void endOctreeNode(const STraverseStackElement& element);
    void visitProperty(const STraverseStackElement& element, bool single);
    void endProperty(const STraverseStackElement& element, bool single);
    STraverseNodeInfo makeInfo(const STraverseStackElement& element);
    // Sub-trees of edge 32 are pinned while the walk stands inside them, so
    // that the packing between slices leaves them alone; a visitor that
    // writes drops their packed bytes.
    void pinSubtree(COzeInnerNode* inner);
    void unpinSubtree(COzeInnerNode* inner);
    void releasePins();

    Array<STraverseStackElement> m_stack;
    Array<STraverseStackSave> m_stackSave;
    // Entries of m_stackSave from this one on are empty.
    int32_t m_stackSaveUsed = 0;
    int32_t m_depth = 0;
    qel_refptr<COzeOctreeTraverse> m_visitor;
    CReferenceGrowList<COzeOctreeTraverse> m_pending;
    COzeRootNodeBase* m_root = nullptr;
    STraverseLeafInfo m_leafInfo;
    int64_t m_totalSteps = 0;
    bool m_inLeaf = false;
    bool m_busy = false;
    bool m_immediate = false;
    // Steps left in the running slice; visitor costs are taken from it.
    int m_left = 0;
    std::function<double()> m_clock;
    std::vector<qel_refptr<COzeOctreeCompressed>> m_pins;
};
