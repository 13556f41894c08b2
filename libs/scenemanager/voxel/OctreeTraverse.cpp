#include "voxel/OctreeTraverse.h"

#include <algorithm>

#include "system/SystemServices.h"
#include "voxel/CompressedNode.h"

namespace {

int edgeOf(const CIntBox& box)
{
    return box.m_max.x - box.m_min.x;
}

CIntBox childBox(const CIntBox& box, int index)
{
    const int half = edgeOf(box) / 2;
    const CIVector3 min(box.m_min.x + ((index & 1) ? half : 0), box.m_min.y + ((index & 2) ? half : 0),
                        box.m_min.z + ((index & 4) ? half : 0));
    return CIntBox(min, CIVector3(min.x + half, min.y + half, min.z + half));
}

// Summaries are handed to visitors for writing (recalculations store their
// results there); the nodes only offer them read-only.
SPropertyRecord* summaryOf(const COzeOctreeNode* node)
{
    return const_cast<SPropertyRecord*>(summaryOfNode(node));
}

int32_t flagsOf(const COzeOctreeNode* node)
{
    const SPropertyRecord* s = node ? summaryOfNode(node) : nullptr;
    return s ? s->m_updateFlags0 : 0;
}

bool selectsChildren(int32_t mask)
{
    return (mask & ~kTraverseSplitRequest) != 0;
}

CIVector3 voxelPosition(const CIntBox& box, int i)
{
    return CIVector3(box.m_min.x + (i & 1), box.m_min.y + ((i >> 1) & 1), box.m_min.z + ((i >> 2) & 1));
}

// The decoded cell of a full leaf (decoding and touching its array), or null
// for a position outside the leaf.
bool insideLeaf(COzeFullNode* leaf, const CIVector3& local)
{
    const int n = leaf->getEdge();
    return local.x >= 0 && local.y >= 0 && local.z >= 0 && local.x < n && local.y < n && local.z < n;
}

const TOstrelData* cellOf(COzeFullNode* leaf, const CIVector3& local)
{
    return insideLeaf(leaf, local) ? leaf->getVoxelPtr(local) : nullptr;
}

// The cell of a full leaf read from its runs (no array decoded or touched),
// or false for a position outside the leaf.
bool readCellOf(COzeFullNode* leaf, const CIVector3& local, TOstrelData& cell)
{
    if (!insideLeaf(leaf, local))
        return false;
    cell = leaf->readCell(local);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// COzeOctreeTraverse

void COzeOctreeTraverse::setFinished(CTraverseOctree* /*walker*/, bool finished)
{
    m_finished = finished;
}

void COzeOctreeTraverse::selectChildren(COzeInnerNode* /*node*/, STraverseNodeInfo* /*info*/) {}
void COzeOctreeTraverse::visitSingleLeaf(COzeSingleNode* /*leaf*/, STraverseNodeInfo* /*info*/) {}
int COzeOctreeTraverse::visitFullLeaf(COzeFullNode* /*leaf*/, STraverseNodeInfo* /*info*/)
{
    return 0;
}
void COzeOctreeTraverse::processNode(CSysIProperty* /*node*/, STraverseNodeInfo* /*info*/) {}
void COzeOctreeTraverse::suspend() {}

void COzeOctreeTraverse::processNodeEx(CSysIProperty* node, STraverseNodeInfo* info, COzeLeafNode* /*leaf*/,
                                       const CIntBox& /*leafBox*/, const TOstrelData& /*leafValue*/)
{
    processNode(node, info);
}

void COzeOctreeTraverse::afterChildren(CSysIProperty* /*node*/, STraverseNodeInfo* /*info*/, COzeLeafNode* /*leaf*/,
                                       const CIntBox& /*leafBox*/, const TOstrelData& /*leafValue*/)
{
}

int COzeOctreeTraverse::processVoxel(SVoxelProperty* /*entry*/, const CIVector3& /*position*/,
                                     const TOstrelData* /*cell*/, STraverseLeafInfo* /*leafInfo*/)
{
    return 1;
}

void COzeOctreeTraverse::endPropertyNode(CSysIProperty* /*node*/, STraverseNodeInfo* /*info*/) {}
void COzeOctreeTraverse::endNode(COzeInnerNode* /*node*/, STraverseNodeInfo* /*info*/) {}
void COzeOctreeTraverse::finish() {}

void COzeOctreeTraverse::start()
{
    m_startTime = now();
}

double COzeOctreeTraverse::now() const
{
    return m_clock ? m_clock() : sysGetTime();
}

// ---------------------------------------------------------------------------
// visitFullLeafProperties

void visitFullLeafProperties(COzeFullNode* leaf, COzeOctreeTraverse* visitor, CSysIProperty* node,
                             const CIntBox& cube, STraverseLeafInfo* leafContext, int level)
{
    qel_refptr<CSysIProperty> hold(node);
    CIntBox box = cube;
    STraverseNodeInfo info;
    info.summary = &node->m_record;
    for (int32_t& f : info.childFlags)
        f = node->m_record.m_updateFlags0;
    info.box = &box;
    info.level = level;
    info.leafInfo = leafContext;
    visitor->processNode(node, &info);
    // Nothing charges steps here; none may be left for the next sliced walk.
    visitor->m_stepsInPlace = 0;
    if (node->isSplit() && selectsChildren(info.mask)) {
        const bool reverse = visitor->m_reverseChildOrder;
        for (int k = 0; k < 8; ++k) {
            const int i = reverse ? 7 - k : k;
            if (!(info.mask & (1 << i)))
                continue;
            if (node->getKind() == 2) {
                const CIVector3 pos = voxelPosition(cube, i);
                if (visitor->m_ignoresCells) {
                    if (insideLeaf(leaf, pos.sub(leaf->origin())))
                        visitor->processVoxel(&static_cast<CSysIFinalNode*>(node)->m_voxels[i], pos, nullptr,
                                              leafContext);
                    continue;
                }
                if (visitor->m_readsCellsFromRuns) {
                    TOstrelData cell;
                    if (readCellOf(leaf, pos.sub(leaf->origin()), cell))
                        visitor->processVoxel(&static_cast<CSysIFinalNode*>(node)->m_voxels[i], pos, &cell,
                                              leafContext);
                    continue;
                }
                const TOstrelData* cell = cellOf(leaf, pos.sub(leaf->origin()));
                if (cell)
                    visitor->processVoxel(&static_cast<CSysIFinalNode*>(node)->m_voxels[i], pos, cell, leafContext);
            } else if (CSysIProperty* child = static_cast<CSysINode*>(node)->m_children[i].get()) {
                visitFullLeafProperties(leaf, visitor, child, childBox(cube, i), leafContext, level - 1);
            }
        }
    }
    visitor->endPropertyNode(node, &info);
}

// ---------------------------------------------------------------------------
// CTraverseOctree

CTraverseOctree::CTraverseOctree(COzeRootNodeBase* root, bool immediate)
    : m_stack(kInitialStack), m_stackSave(kInitialStack), m_root(root), m_immediate(immediate)
{
}

CTraverseOctree::~CTraverseOctree()
{
    releasePins();
    m_visitor = nullptr;
    m_pending.clear();
}

double CTraverseOctree::now() const
{
    return m_clock ? m_clock() : sysGetTime();
}

void CTraverseOctree::add(COzeOctreeTraverse* visitor)
{
    if (m_busy)
        m_pending.pushBack(visitor);
    else
        begin(visitor);
}

void CTraverseOctree::begin(COzeOctreeTraverse* visitor)
{
    qel_refptr<COzeOctreeTraverse> hold(visitor);
    // A walk that was let go inside a sub-tree leaves it.
    releasePins();
    m_depth = 0;
    // An empty box: the start element is always taken, whatever the budget.
    push(kWalkStart, nullptr, nullptr, 0, CIntBox(), 0);
    m_visitor = visitor;
    m_busy = true;
    visitor->m_clock = m_clock;
    visitor->start();
}

void CTraverseOctree::beginAt(COzeOctreeTraverse* visitor, COzeOctreeNode* node, const CIntBox& box, int level)
{
    qel_refptr<COzeOctreeTraverse> hold(visitor);
    releasePins();
    m_depth = 0;
    pushNode(node, box, level);
    m_visitor = visitor;
    m_busy = true;
    visitor->m_clock = m_clock;
    visitor->start();
}

void CTraverseOctree::push(int type, ReferenceQelOB* node, PropertySlot* slot, int flags, const CIntBox& box,
                           int level)
{
    if (m_depth == m_stack.size()) {
        const int grown = m_stack.size() * 2 > 0 ? m_stack.size() * 2 : kInitialStack;
        m_stack.setSizeCopyHighSpeed(grown);
        m_stackSave.setSizeCopy(grown);
    }
    STraverseStackElement& e = m_stack[m_depth++];
    e.type = type;
    e.node = node;
    e.slot = slot;
    e.box = box;
    e.flags = static_cast<uint8_t>(flags);
    e.level = static_cast<uint8_t>(level);
}

void CTraverseOctree::pushNode(COzeOctreeNode* node, const CIntBox& box, int level)
{
    push(kVisitOctreeNode, node, nullptr, 0, box, level);
}

void CTraverseOctree::holdStackNodes()
{
    // Nodes on the stack gain a reference before any held node is let go, so
    // a node held at one place and standing at another survives the shuffle.
    for (int i = 0; i < m_depth; ++i)
        if (m_stack[i].node)
            m_stack[i].node->incRef();
    const int used = std::min(std::max(m_depth, m_stackSaveUsed), m_stackSave.size());
    for (int i = 0; i < used; ++i)
        m_stackSave[i].node = i < m_depth ? m_stack[i].node : nullptr;
    m_stackSaveUsed = m_depth;
    for (int i = 0; i < m_depth; ++i)
        if (m_stack[i].node)
            m_stack[i].node->decRef();
}

bool CTraverseOctree::walk(int steps, double seconds)
{
    if (!m_visitor)
        return false;
    // A budget of a second or more (the immediate walks' 20 s) is a guard,
    // never a slice: the clock is then read every 256 steps instead of at
    // every cube of edge 16, which a short write would otherwise pay for
    // several times over. The guard's time runs from its first reading (256
    // steps in) and it is not read when the walk ends, so that a short walk
    // (a single voxel's passes) does not read the clock at all.
    const bool guardOnly = seconds >= 1.0;
    bool started = !guardOnly;
    double start = started ? now() : 0.0;
    int counter = 1;
    double elapsed = 0.0;
    m_left = steps;
    while (m_depth > 0) {
        if (!(m_left > 0 && seconds > elapsed) && edgeOf(m_stack[m_depth - 1].box) > 8)
            break;
        --m_left;
        ++counter;
        // Copied field by field, as push wrote it: the element pushed last
        // is mostly taken at once, and a copy in wider pieces than the
        // writes would wait for them to reach the cache.
        const STraverseStackElement& top = m_stack[--m_depth];
        STraverseStackElement element;
        element.type = top.type;
        element.node = top.node;
        element.box = top.box;
        element.slot = top.slot;
        element.flags = top.flags;
        element.level = top.level;
        handle(element);
        bool measure = !guardOnly;
        if (m_depth > 0) {
            const int e = edgeOf(m_stack[m_depth - 1].box);
            measure = guardOnly ? e > 8 && counter % 256 == 0 : e == 16 || (e > 8 && counter % 32 == 0);
        }
        if (measure) {
            const double t = now();
            if (!started) {
                start = t;
                started = true;
            }
            elapsed = t - start;
        }
    }

    const int used = steps - m_left;
    qel_refptr<COzeOctreeTraverse> visitor = m_visitor;
    visitor->m_stepsUsed += used;
    holdStackNodes();
    // 64 bits: unpacking a packed node charges the rest of the request (ten
    // million steps in the working set's passes), so a 32-bit count reached
    // its end within the first minute of play, and the working set, which
    // tells a pass that moved by this count, then took such a pass for idle.
    m_totalSteps += used;
    if (m_depth > 0) {
        visitor->suspend();
        return true;
    }
    visitor->finish();
    visitor->setFinished(this, true);
    if (!visitor->m_finished && m_depth > 0)
        return true; // the visitor began another pass
    // Ended (or left unfinished without a new pass: it is let go all the
    // same, so that no caller waits on an idle walker for ever).
    m_busy = false;
    m_visitor = nullptr;
    if (m_pending.getCount() > 0) {
        qel_refptr<COzeOctreeTraverse> next = m_pending[0];
        m_pending.removeAt(0);
        begin(next.get());
        return true;
    }
    return false;
}

STraverseNodeInfo CTraverseOctree::makeInfo(const STraverseStackElement& element)
{
    STraverseNodeInfo info;
    info.level = element.level;
    info.leafInfo = &m_leafInfo;
    return info;
}

void CTraverseOctree::handle(const STraverseStackElement& element)
{
    switch (element.type) {
    case kWalkStart:
        handleWalkStart();
        break;
    case kVisitOctreeNode:
        visitOctreeNode(element);
        break;
    case kEndOctreeNode:
        endOctreeNode(element);
        break;
    case kVisitSingleProperty:
        visitProperty(element, true);
        break;
    case kVisitFullProperty:
        visitProperty(element, false);
        break;
    case kEndSingleProperty:
        endProperty(element, true);
        break;
    case kEndFullProperty:
        endProperty(element, false);
        break;
    default:
        break;
    }
}

void CTraverseOctree::handleWalkStart()
{
    if (!m_root)
        return;
    const CIntBox box = m_visitor->getBox();
    CIVector2 lower, upper, gridLower, gridUpper;
    m_root->boxToSegmentRange(box, &lower, &upper);
    // Only the grid can hold big segments: a box of the whole world costs no
    // more than the grid.
    m_root->boxToSegmentRange(m_root->getRootBox(), &gridLower, &gridUpper);
    lower = CIVector2(std::max(lower.x, gridLower.x), std::max(lower.y, gridLower.y));
    upper = CIVector2(std::min(upper.x, gridUpper.x), std::min(upper.y, gridUpper.y));
    const CIVector3 edge = m_root->getSegmentEdge();
    const int minY = m_root->getRootBox().m_min.y;
    for (int x = lower.x; x < upper.x; ++x)
        for (int z = lower.y; z < upper.y; ++z)
            if (COzeOctreeNode* top = m_root->getSegmentOctree(CIVector2(x, z)))
                pushNode(top, CIntBox(x * edge.x, minY, z * edge.z, (x + 1) * edge.x, minY + edge.y, (z + 1) * edge.z),
                         m_root->getDepth());
}

void CTraverseOctree::visitOctreeNode(const STraverseStackElement& element)
{
    auto* node = static_cast<COzeOctreeNode*>(element.node);
    if (!node || !node->m_parent) {
        // Detached since it was pushed: skipped with all below it.
        if (node && node->m_kind == COzeOctreeNode::KindInner && edgeOf(element.box) == kCompressedEdge)
            unpinSubtree(static_cast<COzeInnerNode*>(node));
        return;
    }
    qel_refptr<COzeOctreeNode> hold(node);
    CIntBox box = element.box;
    STraverseNodeInfo info = makeInfo(element);
    info.box = &box;
    info.summary = summaryOf(node);

    switch (node->m_kind) {
    case COzeOctreeNode::KindInner: {
        auto* inner = static_cast<COzeInnerNode*>(node);
        // The children's flags, and from them the node's own (what
        // recomputeFlags gives), in one look at each child.
        uint16_t own = inner->m_summary.m_updateFlags1;
        for (int i = 0; i < 8; ++i) {
            info.childFlags[i] = flagsOf(inner->m_children[i].get());
            own = uint16_t(own | info.childFlags[i]);
        }
        if (inner->m_children[0])
            inner->m_summary.m_updateFlags0 = own;
        m_visitor->selectChildren(inner, &info);
        if (info.mask == 0) {
            inner->recomputeFlags();
            if (edgeOf(element.box) == kCompressedEdge)
                unpinSubtree(inner);
            return;
        }
        push(kEndOctreeNode, inner, nullptr, info.simplify ? 1 : 0, element.box, element.level);
        for (int i = 7; i >= 0; --i) {
            if (!(info.mask & (1 << i)) || !inner->m_children[i])
                continue;
            COzeOctreeNode* child = inner->m_children[i].get();
            if (child->m_kind == COzeOctreeNode::KindCompressed) {
                // Unpacking ends the slice at the next cube above edge 8.
                auto* companion = static_cast<COzeOctreeCompressed*>(child);
                qel_refptr<COzeOctreeCompressed> holdCompanion(companion);
                if (m_visitor->visitPacked(companion, childBox(element.box, i)))
                    continue;
                child = companion->expand();
                m_left = 0;
                if (!child)
                    continue; // damaged packed bytes: the sub-tree is left out
            }
            if (child->m_kind == COzeOctreeNode::KindInner && edgeOf(element.box) == 2 * kCompressedEdge)
                pinSubtree(static_cast<COzeInnerNode*>(child));
            if (child->m_kind == COzeOctreeNode::KindFull) {
                // The leaves are visited next, one after the other: their
                // runs are asked for now, so that they arrive meanwhile.
                const CRunLengthCode& code = static_cast<COzeFullNode*>(child)->m_code;
                const uint8_t* runs = code.codedBytes();
                __builtin_prefetch(runs);
                __builtin_prefetch(runs + 64);
                // The rest of the runs into the outer caches.
                for (int at = 128; at < code.codedLength(); at += 64)
                    __builtin_prefetch(runs + at, 0, 2);
                // A decoded array is what writers and readers meet instead.
                if (const CCacheElement* element = code.getElement()) {
                    const uint8_t* cells = reinterpret_cast<const uint8_t*>(element->m_array.getData());
                    const int bytes = code.getEdge() * code.getEdge() * code.getEdge() * int(sizeof(TOstrelData));
                    for (int at = 0; at < bytes; at += 64)
                        __builtin_prefetch(cells + at, 1, 2);
                }
            }
            pushNode(child, childBox(element.box, i), element.level - 1);
        }
        break;
    }
    case COzeOctreeNode::KindSingle: {
        auto* leaf = static_cast<COzeSingleNode*>(node);
        m_visitor->visitSingleLeaf(leaf, &info);
        if (leaf->m_property)
            leaf->m_property->recomputeFlags();
        if (info.expand) {
            COzeOctreeNode* finer = nullptr;
            qel_refptr<COzeFullNode> full;
            qel_refptr<COzeInnerNode> split;
            if (leaf->getEdge() <= 8) {
                full = leaf->toFullNode();
                finer = full.get();
            } else {
                split = leaf->split();
                finer = split.get();
                if (leaf->getEdge() == kCompressedEdge)
                    pinSubtree(split.get());
            }
            pushNode(finer, element.box, element.level);
        } else if (info.descend && leaf->m_property) {
            push(kEndOctreeNode, leaf, nullptr, 1, element.box, element.level);
            m_leafInfo.isSingle = 1;
            m_leafInfo.leaf = leaf;
            m_leafInfo.leafBox = element.box;
            m_leafInfo.value = leaf->m_value;
            m_leafInfo.root = m_root;
            m_inLeaf = true;
            push(kVisitSingleProperty, leaf->m_property.get(), &leaf->m_property, 0, element.box, element.level);
        }
        break;
    }
    case COzeOctreeNode::KindFull: {
        auto* leaf = static_cast<COzeFullNode*>(node);
        m_left -= m_visitor->visitFullLeaf(leaf, &info);
        if (leaf->m_property)
            leaf->m_property->recomputeFlags();
        // A leaf whose cube is not the one its place in the tree gives has
        // a property tree of another shape: its cells are not entered.
        const bool descend = info.descend && leaf->m_property && leaf->getEdge() == edgeOf(element.box);
        push(kEndOctreeNode, leaf, nullptr, (info.simplify ? 2 : 0) | (descend ? 1 : 0), element.box, element.level);
        if (descend) {
            m_leafInfo.isSingle = 0;
            m_leafInfo.leaf = leaf;
            m_leafInfo.leafBox = element.box;
            m_leafInfo.root = m_root;
            m_inLeaf = true;
            push(kVisitFullProperty, leaf->m_property.get(), &leaf->m_property, 0, element.box, element.level);
        }
        break;
    }
    default:
        break;
    }
}

void CTraverseOctree::endOctreeNode(const STraverseStackElement& element)
{
    auto* node = static_cast<COzeOctreeNode*>(element.node);
    if (!node)
        return;
    qel_refptr<COzeOctreeNode> hold(node);
    switch (node->m_kind) {
    case COzeOctreeNode::KindInner: {
        auto* inner = static_cast<COzeInnerNode*>(node);
        CIntBox box = element.box;
        STraverseNodeInfo info = makeInfo(element);
        info.box = &box;
        info.simplify = (element.flags & 1) != 0;
        info.summary = summaryOf(inner);
        inner->recomputeFlags();
        m_visitor->endNode(inner, &info);
        if (edgeOf(element.box) == kCompressedEdge)
            unpinSubtree(inner);
        if (info.simplify)
            inner->mergeUniformChildren();
        break;
    }
    case COzeOctreeNode::KindFull: {
        auto* leaf = static_cast<COzeFullNode*>(node);
        if (element.flags & 1)
            m_inLeaf = false;
        if (leaf->m_property)
            leaf->m_property->recomputeFlags();
        if (element.flags & 2)
            leaf->toSingleIfUniform();
        break;
    }
    case COzeOctreeNode::KindSingle: {
        auto* leaf = static_cast<COzeSingleNode*>(node);
        if (element.flags & 1)
            m_inLeaf = false;
        if (leaf->m_property)
            leaf->m_property->recomputeFlags();
        break;
    }
    default:
        break;
    }
}

void CTraverseOctree::visitProperty(const STraverseStackElement& element, bool single)
{
    PropertySlot* slot = element.slot;
    qel_refptr<CSysIProperty> p(static_cast<CSysIProperty*>(element.node));
    if (!p || !slot)
        return;
    CIntBox box = element.box;
    STraverseNodeInfo info = makeInfo(element);
    info.box = &box;
    fillPropertyChildFlags(p.get(), &info);
    if (single) {
        info.slot = slot;
        m_visitor->processNodeEx(p.get(), &info, m_leafInfo.leaf, m_leafInfo.leafBox, m_leafInfo.value);
    } else {
        m_visitor->processNode(p.get(), &info);
    }
    m_left -= m_visitor->m_stepsInPlace;
    m_visitor->m_stepsInPlace = 0;
    // The visitor may have replaced the node.
    p = slot->get();
    if (!p)
        return;

    const int edge = edgeOf(element.box);
    const int postType = single ? kEndSingleProperty : kEndFullProperty;
    // The shape the cube allows: children above edge 2, voxels at edge 2.
    const int splitKind = edge > 2 ? 1 : 2;
    const bool enter = selectsChildren(info.mask) && (p->isSplit() || (info.mask & kTraverseSplitRequest));
    if (!enter || (p->isSplit() && p->getKind() != splitKind) || edge < 2) {
        p->recomputeFlags();
        if (edge > 2)
            push(postType, p.get(), slot, info.propertyOps, element.box, element.level);
        else
            m_visitor->endPropertyNode(p.get(), &info);
        return;
    }
    if (!p->isSplit()) {
        p->split(slot, edge);
        p = slot->get();
        fillPropertyChildFlags(p.get(), &info);
    }

    if (edge > 2) {
        auto* n = static_cast<CSysINode*>(p.get());
        push(postType, n, slot, info.propertyOps, element.box, element.level);
        const int type = single ? kVisitSingleProperty : kVisitFullProperty;
        for (int i = 7; i >= 0; --i)
            if ((info.mask & (1 << i)) && n->m_children[i])
                push(type, n->m_children[i].get(), &n->m_children[i], 0, childBox(element.box, i),
                     element.level - 1);
        return;
    }

    auto* f = static_cast<CSysIFinalNode*>(p.get());
    auto* full = single ? nullptr : static_cast<COzeFullNode*>(m_leafInfo.leaf);
    const bool noCells = full && m_visitor->m_ignoresCells;
    const bool fromRuns = full && m_visitor->m_readsCellsFromRuns;
    for (int i = 0; i < 8; ++i) {
        if (!(info.mask & (1 << i)))
            continue;
        const CIVector3 pos = voxelPosition(element.box, i);
        if (noCells) {
            if (insideLeaf(full, pos.sub(m_leafInfo.leafBox.m_min)))
                m_left -= m_visitor->processVoxel(&f->m_voxels[i], pos, nullptr, &m_leafInfo);
            continue;
        }
        if (fromRuns) {
            TOstrelData cell;
            if (readCellOf(full, pos.sub(m_leafInfo.leafBox.m_min), cell))
                m_left -= m_visitor->processVoxel(&f->m_voxels[i], pos, &cell, &m_leafInfo);
            continue;
        }
        const TOstrelData* cell = single ? &m_leafInfo.value : cellOf(full, pos.sub(m_leafInfo.leafBox.m_min));
        if (cell)
            m_left -= m_visitor->processVoxel(&f->m_voxels[i], pos, cell, &m_leafInfo);
    }
    p->recomputeFlags();
    m_visitor->endPropertyNode(p.get(), &info);
    if (!single)
        p->recomputeFlags();
    if ((info.propertyOps & kPropertyCollapse) && slot->get() && slot->get()->isSplit())
        slot->get()->collapse(slot);
    if ((info.propertyOps & kPropertySimplify) && slot->get() && slot->get()->isSplit())
        slot->get()->simplify(slot);
    if (single && slot->get()) {
        m_visitor->afterChildren(slot->get(), &info, m_leafInfo.leaf, m_leafInfo.leafBox, m_leafInfo.value);
        if (slot->get())
            slot->get()->recomputeFlags();
    }
}

void CTraverseOctree::endProperty(const STraverseStackElement& element, bool single)
{
    PropertySlot* slot = element.slot;
    qel_refptr<CSysIProperty> p(static_cast<CSysIProperty*>(element.node));
    if (!p || !slot)
        return;
    CIntBox box = element.box;
    STraverseNodeInfo info = makeInfo(element);
    info.box = &box;
    if (single)
        info.slot = slot;
    fillPropertyChildFlags(p.get(), &info);
    info.propertyOps = element.flags;
    p->recomputeFlags();
    m_visitor->endPropertyNode(p.get(), &info);
    p->recomputeFlags();
    // Collapse and simplify act on what the slot holds now; a node that has
    // left its slot is not written back into it.
    if (slot->get() == p.get()) {
        if ((info.propertyOps & kPropertyCollapse) && p->isSplit())
            p->collapse(slot);
        if ((info.propertyOps & kPropertySimplify) && slot->get()->isSplit())
            slot->get()->simplify(slot);
    }
    if (single && slot->get()) {
        m_visitor->afterChildren(slot->get(), &info, m_leafInfo.leaf, m_leafInfo.leafBox, m_leafInfo.value);
        if (slot->get())
            slot->get()->recomputeFlags();
    }
}

void CTraverseOctree::pinSubtree(COzeInnerNode* inner)
{
    COzeOctreeCompressed* companion = COzeOctreeCompressed::companionOf(inner);
    if (!companion)
        return;
    companion->pin();
    m_pins.emplace_back(companion);
    enterSubtreeFor(m_visitor, companion);
}

void enterSubtreeFor(COzeOctreeTraverse* visitor, COzeOctreeCompressed* companion)
{
    if (!visitor || !visitor->m_modifies) {
        companion->expand(); // marks it most recently used
    } else if (visitor->m_changesOnlyMeshRecords &&
               visitor->getTargetBox().contains(companion->box())) {
        companion->expand();
        companion->leaveOutPackedMeshRecords();
    } else {
        companion->invalidate();
    }
}

void CTraverseOctree::unpinSubtree(COzeInnerNode* inner)
{
    COzeOctreeCompressed* companion = COzeOctreeCompressed::companionOf(inner);
    if (!companion)
        return;
    for (size_t i = m_pins.size(); i-- > 0;)
        if (m_pins[i].get() == companion) {
            companion->unpin();
            m_pins.erase(m_pins.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void CTraverseOctree::releasePins()
{
    for (auto& companion : m_pins)
        companion->unpin();
    m_pins.clear();
}
