/*
 * Plans a tree of patterns into a matching tree of nodes, then paints by walking both in step.
 * Every planned pattern, the root included, goes through planChild, which applies the cycle, depth
 * and node limits kept in the run's context. Painting finds a child's node by its place in the
 * list, so the references must not be reordered or removed between plan and paint. Choices that
 * look random are computed from a position and a salt, so they repeat under the same noise seed.
 */
#include "pattern/Pattern.h"

#include <algorithm>

#include "class/ModulTable.h"
#include "core/Log.h"
#include "io/ClassRegistry.h"
#include "io/ValueText.h"
#include "math/Noise.h"
#include "pattern/VoxelCanvas.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(CPattern_Base, SCode(CPattern_Base::classNumber), rowCPattern_Base);
QEL_REGISTER_CLASS(CPattern_Child, SCode(CPattern_Child::classNumber));

// ---------------------------------------------------------- child records

void CPattern_Child::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ReferenceADR::describeProperties(op, flags);
    op->setParent(u"ReferenceADR");
    op->addPointerProperty(u"Target", new CUniversalPointerSourceAccessTemplate<CPattern_Base>(&m_target),
                           u"CPattern_Base");
}

// ------------------------------------------------------------ run context

bool CPattern_GenerationInfo::enter(CPattern_Base* pattern)
{
    // The path holds only the patterns now being planned, from the root down, so the same pattern
    // may stand under two siblings. In A, B, A the second A is refused because the path is still
    // [A, B].
    if (std::find(m_path.begin(), m_path.end(), pattern) != m_path.end()) {
        if (!m_reportedCycle)
            qelLogLine("Pattern: a pattern contains itself; the repeated branch is left out");
        m_reportedCycle = true;
        return false;
    }
    // The root takes the first place, so with 64 patterns on the path the 65th is refused.
    if (int(m_path.size()) >= kMaxPlanDepth) {
        if (!m_reportedDepth)
            qelLogLine("Pattern: the tree is deeper than 64 patterns; the deeper branches are left out");
        m_reportedDepth = true;
        return false;
    }
    // The node that brings the count to 65536 passes countNode but is refused here, so it is cut
    // too. Nothing is logged, as countNode reports this limit when the next node is asked for.
    if (m_planNodes >= kMaxPlanNodes)
        return false;
    m_path.push_back(pattern);
    return true;
}

void CPattern_GenerationInfo::leave()
{
    // Removes the last entry, whichever pattern it is, so leave must be called once for each
    // successful enter and in reverse order.
    if (!m_path.empty())
        m_path.pop_back();
}

bool CPattern_GenerationInfo::countNode()
{
    if (m_planNodes >= kMaxPlanNodes) {
        if (!m_reportedNodes)
            qelLogLine("Pattern: the plan has more than 65536 nodes; the rest is left out");
        m_reportedNodes = true;
        return false;
    }
    ++m_planNodes;
    return true;
}

void CPattern_GenerationInfo::reportMatrixDepth()
{
    if (!m_reportedMatrix)
        qelLogLine("Pattern: groups are nested deeper than the canvas's transform stack; the deeper ones are "
                   "left out");
    m_reportedMatrix = true;
}

// ---------------------------------------------------------------- the base

CPattern_Base::~CPattern_Base()
{
    m_children.clear();
}

void CPattern_Base::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addProperty(u"Position", new CUniversalVarAccessTemplate<CVector3>(&position), vector3ToString(CVector3()));
    op->addProperty(u"Size", new CUniversalVarAccessTemplate<CVector3>(&size),
                    vector3ToString(CVector3(1.0f, 1.0f, 1.0f)));
    op->addProperty(u"MinSize", new CUniversalVarAccessTemplate<CVector3>(&minSize), vector3ToString(CVector3()));
    op->addProperty(u"MaxSize", new CUniversalVarAccessTemplate<CVector3>(&maxSize),
                    vector3ToString(CVector3(10.0f, 10.0f, 10.0f)));
    op->addProperty(u"Weight", new CUniversalVarAccessTemplate<float>(&weight), floatToString(1.0f));
    op->addProperty(u"BorderAlign", new CUniversalVarAccessTemplate<int>(&borderAlign), intToString(0));
    op->addProperty(u"AlignAxis1", new CUniversalVarAccessTemplate<int>(&alignAxis1), intToString(0));
    op->addProperty(u"AlignAxis2", new CUniversalVarAccessTemplate<int>(&alignAxis2), intToString(0));
    op->addProperty(u"Border1", new CUniversalVarAccessTemplate<CVector3>(&border1), vector3ToString(CVector3()));
    op->addProperty(u"Border2", new CUniversalVarAccessTemplate<CVector3>(&border2), vector3ToString(CVector3()));
    op->addListProperty(u"Child", new CUniversalListReferenceAccess<CPattern_Child>(&m_children),
                        SCode(CPattern_Child::classNumber), {}, op->getEntity());
}

// The record does not hold its target, so the caller must keep the target alive for as long as the
// reference is used.
CPattern_Child* CPattern_Base::addChild(CPattern_Base* target)
{
    auto* child = new CPattern_Child();
    child->setTarget(target);
    m_children.pushBack(child);
    return child;
}

qel_refptr<CPattern_CreationNode> CPattern_Base::createBaseNode()
{
    qel_refptr<CPattern_CreationNode> node(new CPattern_CreationNode(this));
    // The borders widen both ends of the range: with 1 and 3 as the x borders and a content range
    // of 2 to 10, the node gets 6 to 14.
    node->minSize = border1 + minSize + border2;
    node->maxSize = border1 + maxSize + border2;
    return node;
}

// Plans no children even if the pattern has references; createGroupNode is the plan that includes
// them.
qel_refptr<CPattern_CreationNode> CPattern_Base::createCreationNode(CPattern_GenerationInfo* /*info*/)
{
    return createBaseNode();
}

qel_refptr<CPattern_CreationNode> CPattern_Base::planChild(CPattern_Base* child, CPattern_GenerationInfo* info)
{
    // Counting comes first, so cut nodes use up the node limit as well. A refused child still gets
    // a node, because leaving it out would shift the later siblings onto the wrong nodes when
    // painting. No leave is due on this branch, since enter either was not called or returned
    // false.
    if (!info->countNode() || !info->enter(child)) {
        // Planned as the base pattern and marked so that it paints nothing.
        qel_refptr<CPattern_CreationNode> node = child->createBaseNode();
        node->setCut(true);
        return node;
    }
    // This virtual call is where planning goes deeper; the child stays on the path until it
    // returns, which is how enter sees its ancestors.
    qel_refptr<CPattern_CreationNode> node = child->createCreationNode(info);
    info->leave();
    return node;
}

qel_refptr<CPattern_CreationNode> CPattern_Base::createGroupNode(CPattern_GenerationInfo* info)
{
    qel_refptr<CPattern_CreationNode> node = createBaseNode();
    // References without a target get no node, and paintGroup must skip the same ones. The list
    // takes its own reference, so the node outlives the temporary returned by planChild.
    for (CPattern_Child* child : m_children)
        if (child && child->getTarget())
            node->addChild(planChild(child->getTarget(), info).get());
    return node;
}

CBox CPattern_Base::toParentBox(const CBox& box)
{
    return CBox(box.m_min + border1, box.m_max - border1);
}

void CPattern_Base::paint(CPattern_GenerationInfo* /*info*/, CPattern_CreationNode* /*node*/, const CBox& box)
{
    (void)toParentBox(box);
}

void CPattern_Base::paintChild(CPattern_Base* child, CPattern_GenerationInfo* info, CPattern_CreationNode* node,
                               const CBox& box)
{
    // The node is null when the list has no entry at that index, as for a child added at the end
    // after planning; such a child is not painted.
    if (child && node && !node->isCut())
        child->paint(info, node, box);
}

void CPattern_Base::paintGroup(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box,
                               bool relative)
{
    const CBox inner = toParentBox(box);
    CVoxelCanvas* canvas = info->canvas.get();
    if (!canvas || !node)
        return;
    // Both early returns come before a push has succeeded, so each push is matched by the pop at
    // the end.
    if (!canvas->pushMatrix()) {
        info->reportMatrixDepth();
        return;
    }
    canvas->translate(position);
    canvas->rotate(rotation);
    int k = 0;
    for (CPattern_Child* child : m_children) {
        CPattern_Base* target = child ? child->getTarget() : nullptr;
        if (!target)
            continue;
        // The box uses the target's own Size, not the planned range. With inner.m_min.x at 2, a
        // target Position.x of 3 and a Size.x of 1, relative gives 5 to 6 and otherwise 2 to 3.
        const CVector3 at = relative ? inner.m_min + target->position : inner.m_min;
        // The index moves on only for references with a target, and also past cut nodes, which
        // keeps it in line with createGroupNode.
        paintChild(target, info, node->getChild(k++), CBox(at, at + target->size));
    }
    canvas->popMatrix();
}

// ------------------------------------------------------------ the hash

float patternRandomFloat(const CVector3& point, int salt)
{
    // The salt is added before the scaling, so each step of it moves the sample by 8 along y: a y
    // of 0.5 with salt 3 is read at 28.
    return interpolatedNoise3D(CVector3(8.0f * point.x, 8.0f * (point.y + float(salt)), 8.0f * point.z));
}

int patternRandomIndex(const CBox& box, int salt, int n)
{
    if (n < 2)
        return 0;
    // The sample point lies four box sizes from the minimum corner, so boxes that share this
    // corner but differ in size can get different results. An x range of 1 to 3 gives 1 + 4 * 2 =
    // 9.
    const CVector3 p(box.m_min.x + 4.0f * (box.m_max.x - box.m_min.x),
                     box.m_min.y + 4.0f * (box.m_max.y - box.m_min.y),
                     box.m_min.z + 4.0f * (box.m_max.z - box.m_min.z));
    const float value = patternRandomFloat(p, salt);
    // With n at 4, a value of 0.6 gives 2.4 and so index 2. The product is a double because in
    // float a value just below 1 could round up to n.
    const double scaled = double(n) * double(value);
    // NaN or values out of [0, 1) still give an index in range.
    if (!(scaled >= 0.0) || scaled >= double(n))
        return 0;
    return int(scaled) % n;
}

// ------------------------------------------------------------- the driver

CPattern_Painter::CPattern_Painter(CVoxelCanvas* canvas, CPattern_Base* root, CPattern_Collection* collection)
    : m_canvas(canvas), m_root(root), m_info(new CPattern_GenerationInfo())
{
    m_info->canvas = canvas;
    m_info->collection = collection;
}

// Can be called again to replace the nodes, but the node count runs on, as the painter keeps one
// context. Without a root there is no node and the size range stays as it was.
void CPattern_Painter::plan()
{
    m_node = nullptr;
    if (!m_root)
        return;
    m_node = CPattern_Base::planChild(m_root.get(), m_info.get());
    m_min = m_node->minSize;
    m_max = m_node->maxSize;
}

void CPattern_Painter::paint(const CBox& box)
{
    // An existing plan is reused for every later box; after a change to the tree, plan must be
    // called again for the nodes to follow.
    if (!m_node)
        plan();
    if (m_root)
        CPattern_Base::paintChild(m_root.get(), m_info.get(), m_node.get(), box);
}

} // namespace QelGame
