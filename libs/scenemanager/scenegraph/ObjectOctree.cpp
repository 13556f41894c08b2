/*
 * Builds trees of nested boxes and searches them by point or by box. createOctreeNode and
 * splitOctreeNode grow the source tree, and CObjectOctree::mirror copies its shape as it stands at
 * that moment, so a later split shows up only after another mirror call. Nodes of both trees
 * delete their own children, but the mirror merely points at its source nodes.
 */
#include "scenegraph/ObjectOctree.h"

SOctreeSourceNode::~SOctreeSourceNode()
{
    for (SOctreeSourceNode* child : children)
        delete child;
}

SOctreeSourceNode* createOctreeNode(const CBox& box)
{
    auto* node = new SOctreeSourceNode;
    node->box = box;
    return node;
}

void splitOctreeNode(SOctreeSourceNode* node)
{
    if (!node)
        return;
    const CVector3 c = node->box.center();
    // Bits 0, 1 and 2 of the index pick the upper half in x, y and z. For a box from 0 to 8 on
    // each axis, child 5 spans 4..8 in x, 0..4 in y and 4..8 in z.
    for (int i = 0; i < 8; ++i) {
        // Splitting again drops the whole old subtree, so pointers into it end here.
        delete node->children[i];
        CBox b;
        b.m_min.x = (i & 1) ? c.x : node->box.m_min.x;
        b.m_max.x = (i & 1) ? node->box.m_max.x : c.x;
        b.m_min.y = (i & 2) ? c.y : node->box.m_min.y;
        b.m_max.y = (i & 2) ? node->box.m_max.y : c.y;
        b.m_min.z = (i & 4) ? c.z : node->box.m_min.z;
        b.m_max.z = (i & 4) ? node->box.m_max.z : c.z;
        node->children[i] = createOctreeNode(b);
    }
}

SOctreeSourceNode* findOctreeLeaf(const CVector3& point, SOctreeSourceNode* node)
{
    if (!node || !node->box.contains(point))
        return nullptr;
    for (int depth = 0; depth < 64; ++depth) {
        SOctreeSourceNode* next = nullptr;
        for (SOctreeSourceNode* child : node->children)
            if (child && child->box.contains(point)) {
                next = child;
                break;
            }
        // When no child holds the point, the node reached so far is the answer, even if it has
        // children. The loop goes down 64 levels at most.
        if (!next)
            break;
        node = next;
    }
    return node;
}

void collectSourceLeaves(const CBox& box, SOctreeSourceNode* node, SOctreeSourceNode** array, int& count,
                         int capacity)
{
    if (!node || count >= capacity || !boxesOverlap(node->box, box))
        return;
    bool leaf = true;
    for (SOctreeSourceNode* child : node->children)
        if (child) {
            // Set for a child that misses the box too, so an inner node is never added in place of
            // its children.
            leaf = false;
            collectSourceLeaves(box, child, array, count, capacity);
        }
    if (leaf && count < capacity)
        array[count++] = node;
}

// ---------------------------------------------------------------------------
CObjectOctree::~CObjectOctree()
{
    for (CObjectOctree* child : m_children)
        delete child;
}

void CObjectOctree::mirror(SOctreeSourceNode* source)
{
    m_source = source;
    if (!source)
        return;
    for (int i = 0; i < 8; ++i) {
        // The old child goes with its list of registered groups, so groups must register again
        // after a new mirror call.
        delete m_children[i];
        m_children[i] = nullptr;
        if (SOctreeSourceNode* s = source->children[i]) {
            m_children[i] = new CObjectOctree(s->box);
            m_children[i]->mirror(s);
        }
    }
}

void CObjectOctree::collectLeaves(std::vector<CObjectOctree*>& out, const CBox& box)
{
    // The box is not tested here: a leaf asked directly answers itself even when the box lies
    // elsewhere.
    if (isLeaf()) {
        out.push_back(this);
        return;
    }
    for (CObjectOctree* child : m_children)
        if (child && boxesOverlap(child->m_box, box)) {
            if (child->isLeaf())
                out.push_back(child);
            else
                child->collectLeaves(out, box);
        }
}
