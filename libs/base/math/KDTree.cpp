#include "math/KDTree.h"

#include <cmath>

#include "core/Endian.h"
#include "io/Stream.h"

CKDNode::~CKDNode()
{
    delete childA;
    delete childB;
}

CKDElement* CKDNode::findLeaf(const CVector3& point)
{
    const float v = (&point.x)[2 - axis];
    return split > v ? childA->findLeaf(point) : childB->findLeaf(point);
}

int CKDNode::read(CKDTree* tree, CStream& stream, int /*flags*/, int version)
{
    uint8_t b[8] = {0};
    stream.read(b, 8);
    split = qel_le::get<float>(b);
    axis = qel_le::get<int32_t>(b + 4);
    delete childA;
    delete childB;
    childA = nullptr;
    childB = nullptr;
    childA = tree->readChild(stream, version);
    childB = tree->readChild(stream, version);
    return 0;
}

int CKDNode::write(CKDTree* tree, CStream& stream, int /*flags*/, int version)
{
    uint8_t b[8];
    qel_le::put<float>(b, split);
    qel_le::put<int32_t>(b + 4, axis);
    stream.write(b, 8);
    tree->writeChild(childA, stream, version);
    tree->writeChild(childB, stream, version);
    return 0;
}

void CKDElementAccess::collectInBox(const CCacheList& in, CCacheList& out, const CBox& box)
{
    for (int i = 0; i < in.getCount(); ++i)
        if (intersectsBox(in[i], box))
            out.add(in[i]);
}

bool CKDElementAccess::intersectsBox(CQelOB* element, const CBox& box)
{
    return boxesOverlap(box, getElementBox(element));
}

CKDTree::CKDTree(CQelOB* container, CKDElementAccess* access) : m_access(access), m_container(container) {}

CKDTree::~CKDTree()
{
    delete m_root;
    delete m_access;
}

CKDElement* CKDTree::createNode(CKDElement* a, CKDElement* b, float split, int axis)
{
    return new CKDNode(a, b, split, axis);
}

CKDElement* CKDTree::createLeaf() { return new CKDLeaf(); }

void CKDTree::setRoot(CKDElement* root)
{
    if (root == m_root)
        return;
    delete m_root;
    m_root = root;
}

void CKDTree::build()
{
    delete m_root;
    m_root = nullptr;
    m_bounds = m_access->getElementBox(m_container);
    // The lists of the build grow in large steps: with the list's default step
    // every append of a large scene copies the whole list again.
    CCacheList all;
    all.m_growStep = 4096;
    m_access->collectElements(m_container, all);
    m_root = buildStep(m_bounds, 0, all, true);
}

CKDElement* CKDTree::buildStep(const CBox& box, int depth, CCacheList& list, bool first)
{
    if (list.getCount() < 20 || (!first && depth > 16)) {
        CKDLeaf* leaf = static_cast<CKDLeaf*>(createLeaf());
        leaf->list.addAll(&list);
        return leaf;
    }
    const float dx = box.m_max.x - box.m_min.x, dy = box.m_max.y - box.m_min.y, dz = box.m_max.z - box.m_min.z;
    int axis;
    if (dz >= dx && dz >= dy)
        axis = 0;
    else if (dz <= dy && dx <= dy)
        axis = 1;
    else if (dz <= dx && dx >= dy)
        axis = 2;
    else
        axis = 0;
    const int c = 2 - axis;
    const float split = ((&box.m_min.x)[c] + (&box.m_max.x)[c]) / 2.0f;
    CBox lower = box, upper = box;
    (&lower.m_max.x)[c] = split;
    (&upper.m_min.x)[c] = split;
    CCacheList lowerList, upperList;
    lowerList.m_growStep = upperList.m_growStep = list.getCount();
    m_access->collectInBox(list, lowerList, lower);
    m_access->collectInBox(list, upperList, upper);
    const int childDepth = first ? 1 : depth + 1;
    CKDElement* upperChild = buildStep(upper, childDepth, upperList, false);
    CKDElement* lowerChild = buildStep(lower, childDepth, lowerList, false);
    return createNode(lowerChild, upperChild, split, axis);
}

CKDElement* CKDTree::findLeaf(const CVector3& point)
{
    if (!m_root || !m_bounds.contains(point))
        return nullptr;
    return m_root->findLeaf(point);
}

void CKDTree::traverse(CCacheList& out, const CBox& box)
{
    ++m_stamp;
    if (m_root)
        traverseFrom(m_root, out, box, m_stack);
}

// The walk of a box query over a fixed stack. A tree deeper than the stack
// (one installed with setRoot) continues the branch that no longer fits in a
// nested walk with a stack of its own, so no branch is ever dropped.
void CKDTree::traverseFrom(CKDElement* start, CCacheList& out, const CBox& box, StackEntry* stack)
{
    int sp = 0;
    stack[sp++] = {start, 0.0f, 0.0f};
    while (sp > 0) {
        CKDElement* e = stack[sp - 1].element;
        if (!e) {
            --sp;
            continue;
        }
        if (!e->isLeaf()) {
            CKDNode* n = static_cast<CKDNode*>(e);
            const int c = 2 - n->axis;
            if (n->split > (&box.m_max.x)[c]) {
                stack[sp - 1].element = n->childA;
            } else if ((&box.m_min.x)[c] > n->split) {
                stack[sp - 1].element = n->childB;
            } else {
                stack[sp - 1].element = n->childA;
                if (sp < kStackSize) {
                    stack[sp++] = {n->childB, 0.0f, 0.0f};
                } else {
                    StackEntry nested[kStackSize];
                    traverseFrom(n->childB, out, box, nested);
                }
            }
            continue;
        }
        CKDLeaf* leaf = static_cast<CKDLeaf*>(e);
        for (int i = 0; i < leaf->list.getCount(); ++i) {
            CQelOB* el = leaf->list[i];
            if (m_access->getStamp(el) == m_stamp)
                continue;
            m_access->setStamp(el, m_stamp);
            if (m_access->intersectsBox(el, box))
                out.add(el);
        }
        --sp;
    }
}

void CKDTree::traceRay(SRayQuery& ray)
{
    ++m_stamp;
    if (!m_root)
        return;
    float tNear, tFar;
    raySlabInterval(ray, m_bounds, tNear, tFar);
    if (tFar > ray.nearest)
        tFar = ray.nearest;
    if (tNear < 0.0f)
        tNear = 0.0f;
    if (!(tNear < tFar))
        return;
    traceFrom(m_root, tNear, tFar, ray, m_stack);
}

// Returns true when a hit ended the query.
bool CKDTree::traceFrom(CKDElement* start, float t0In, float t1In, SRayQuery& ray, StackEntry* stack)
{
    int sp = 0;
    stack[sp++] = {start, t0In, t1In};
    auto push = [&](CKDElement* e, float a, float b) -> bool {
        if (sp < kStackSize) {
            stack[sp++] = {e, a, b};
            return false;
        }
        // Deeper than the stack: finish that branch in a nested walk first.
        StackEntry nested[kStackSize];
        return traceFrom(e, a, b, ray, nested);
    };
    while (sp > 0) {
        StackEntry& top = stack[sp - 1];
        CKDElement* e = top.element;
        const float t0 = top.t0, t1 = top.t1;
        if (!e) {
            --sp;
            continue;
        }
        if (!e->isLeaf()) {
            CKDNode* n = static_cast<CKDNode*>(e);
            const int c = 2 - n->axis;
            const float o = (&ray.origin.x)[c];
            const float d = n->split - o;
            if (std::fabs(d) < 0.01f) {
                top.element = n->childB;
                if (push(n->childA, t0, t1))
                    return true;
                continue;
            }
            CKDElement* nearChild = n->split > o ? n->childA : n->childB;
            CKDElement* farChild = n->split > o ? n->childB : n->childA;
            const float tSplit = d / (&ray.direction.x)[c];
            if (tSplit >= t1 || tSplit < 0.0f) {
                top.element = nearChild;
            } else if (tSplit > t0) {
                top = {farChild, tSplit, t1};
                if (push(nearChild, t0, tSplit))
                    return true;
            } else {
                top.element = farChild;
            }
            continue;
        }
        CKDLeaf* leaf = static_cast<CKDLeaf*>(e);
        for (int i = 0; i < leaf->list.getCount(); ++i)
            m_access->rayTestElement(leaf->list[i], ray, m_container, m_stamp);
        if (ray.nearest < t1)
            return true;
        --sp;
    }
    return false;
}

namespace {
int countSubtree(CKDElement* e)
{
    if (!e)
        return 0;
    if (e->isLeaf())
        return 1;
    CKDNode* n = static_cast<CKDNode*>(e);
    return 1 + countSubtree(n->childA) + countSubtree(n->childB);
}
} // namespace

int CKDTree::countElements() { return countSubtree(m_root); }
