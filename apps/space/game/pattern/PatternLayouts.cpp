/*
 * Plans and places the children of container patterns in two passes. createCreationNode runs
 * first: it builds one node per child and folds the children's size bounds and the container's
 * borders into its own minSize and maxSize. paint runs later: it turns the given box into the
 * inner one with toParentBox, divides it, and hands children their node and their part. Both
 * passes walk the references through forEachTarget and match nodes by position, so the child list
 * and its targets must stay the same in between. The border and box layouts take their divisions
 * from childBoxes and computeSizes, which read the children's own fields, not the nodes.
 */
#include "pattern/PatternLayouts.h"

#include <algorithm>
#include <cmath>

#include "class/ModulTable.h"
#include "io/ValueText.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

// Each class is registered under the same classNumber that its GetTypeCode answers, so the number
// has to change in one place, the header.
QEL_REGISTER_MODUL_CLASS(CPattern_Group, SCode(CPattern_Group::classNumber), rowCPattern_Group);
QEL_REGISTER_MODUL_CLASS(CPattern_CheckEnvironment, SCode(CPattern_CheckEnvironment::classNumber),
                         rowCPattern_CheckEnvironment);
QEL_REGISTER_MODUL_CLASS(CPattern_Layout, SCode(CPattern_Layout::classNumber), rowCPattern_Layout);
QEL_REGISTER_MODUL_CLASS(CPattern_LayoutXY, SCode(CPattern_LayoutXY::classNumber), rowCPattern_LayoutXY);
QEL_REGISTER_MODUL_CLASS(CPattern_LayoutBox, SCode(CPattern_LayoutBox::classNumber), rowCPattern_LayoutBox);
QEL_REGISTER_MODUL_CLASS(CPattern_LayoutBorder, SCode(CPattern_LayoutBorder::classNumber), rowCPattern_LayoutBorder);
QEL_REGISTER_MODUL_CLASS(CPattern_LayoutLayer, SCode(CPattern_LayoutLayer::classNumber), rowCPattern_LayoutLayer);
QEL_REGISTER_MODUL_CLASS(CPattern_LayoutRandomLayer, SCode(CPattern_LayoutRandomLayer::classNumber),
                         rowCPattern_LayoutRandomLayer);

namespace {

// The targets of the child references, in order.
template <class F>
void forEachTarget(const CPattern_Base::ChildList& children, F f)
{
    // Null references and references without a target are skipped without a call, so a counter
    // kept by the caller numbers targets, not references. Node indices and the entries of
    // childBoxes and computeSizes all follow this numbering.
    for (CPattern_Child* child : children)
        if (CPattern_Base* target = child ? child->getTarget() : nullptr)
            f(target);
}

} // namespace

// ------------------------------------------------------------ descriptions

void CPattern_Group::describeProperties(CEntityModulDescOperator* op, int flags)
{
    // The base description runs before setParent, here and in the classes below, so parents are
    // named from the root down. For CPattern_LayoutXY the order ends with CPattern_Base,
    // CPattern_Group, CPattern_Layout.
    CPattern_Base::describeProperties(op, flags);
    op->setParent(u"CPattern_Base");
}

void CPattern_CheckEnvironment::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Base::describeProperties(op, flags);
    op->setParent(u"CPattern_Base");
}

void CPattern_Layout::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Group::describeProperties(op, flags);
    op->setParent(u"CPattern_Group");
}

void CPattern_LayoutXY::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Layout::describeProperties(op, flags);
    op->setParent(u"CPattern_Layout");
}

void CPattern_LayoutLayer::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Layout::describeProperties(op, flags);
    op->setParent(u"CPattern_Layout");
}

void CPattern_LayoutRandomLayer::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_LayoutLayer::describeProperties(op, flags);
    op->setParent(u"CPattern_LayoutLayer");
}

void CPattern_LayoutBorder::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Layout::describeProperties(op, flags);
    op->setParent(u"CPattern_Layout");
}

void CPattern_LayoutBox::describeProperties(CEntityModulDescOperator* op, int flags)
{
    CPattern_Layout::describeProperties(op, flags);
    op->setParent(u"CPattern_Layout");
    // The defaults given here as text repeat the field initialisers in the header (0.25, 0 and
    // true); keep the two equal.
    op->addProperty(u"RoundTo", new CUniversalVarAccessTemplate<float>(&roundTo), floatToString(0.25f));
    op->addProperty(u"LayoutAxis", new CUniversalVarAccessTemplate<int>(&layoutAxis), intToString(0));
    op->addProperty(u"RoundFixedSize", new CUniversalVarAccessTemplate<bool>(&roundFixedSize), boolToString(true));
}

// ------------------------------------------------------------------ layers

qel_refptr<CPattern_CreationNode> CPattern_LayoutLayer::createCreationNode(CPattern_GenerationInfo* info)
{
    if (getChildren().getCount() == 0)
        return createBaseNode();
    qel_refptr<CPattern_CreationNode> node = createBaseNode();
    // The layers share one box, so the common range is the largest minimum and the smallest
    // maximum. The start values 0 and 100000 remain when no reference has a target.
    CVector3 lo(0, 0, 0);
    CVector3 hi(100000.0f, 100000.0f, 100000.0f);
    forEachTarget(getChildren(), [&](CPattern_Base* target) {
        qel_refptr<CPattern_CreationNode> child = planChild(target, info);
        node->addChild(child.get());
        lo = maxOf(lo, child->minSize);
        hi = minOf(hi, child->maxSize);
    });
    // Children can contradict each other: with ranges 2 to 4 and 5 to 10, lo is 5 and hi is 4. The
    // minimum then gives way and becomes 4, so the node never reports a minimum above its maximum.
    lo = minOf(lo, hi);
    node->minSize = border1 + lo + border2;
    node->maxSize = border1 + hi + border2;
    return node;
}

CBox CPattern_LayoutLayer::layerBox(const CBox& inner, CPattern_CreationNode* node)
{
    // The child's minimum wins over the available space. In an inner box 3 wide, a child with
    // range 4 to 6 gets 4 and reaches 1 past the inner maximum; with range 1 to 2 it gets 2 and
    // stays at the minimum side.
    const CVector3 size = maxOf(node->minSize, minOf(inner.m_max - inner.m_min, node->maxSize));
    return CBox(inner.m_min, inner.m_min + size);
}

void CPattern_LayoutLayer::paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box)
{
    const CBox inner = toParentBox(box);
    int k = 0;
    forEachTarget(getChildren(), [&](CPattern_Base* target) {
        // The counter advances even when the node is missing, so later children still meet their
        // own nodes.
        CPattern_CreationNode* child = node->getChild(k++);
        if (child)
            paintChild(target, info, child, layerBox(inner, child));
    });
}

void CPattern_LayoutRandomLayer::paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box)
{
    const CBox inner = toParentBox(box);
    const int n = getChildren().getCount();
    if (n == 0)
        return;
    // The draw covers all references, including empty ones. Drawing an empty one paints nothing,
    // so empty references act as a chance of no layer at all.
    const int index = patternRandomIndex(inner, 0, n);
    CPattern_Child* chosen = getChildren().get(index);
    if (!chosen || !chosen->getTarget())
        return;
    // Its node: the number of references with a target before it.
    int k = 0;
    // The inherited createCreationNode planned every target, since the box that decides the choice
    // is known only here. With references A, empty, B and index 2, one target comes before B, so
    // its node is child 1 and not child 2.
    for (int i = 0; i < index; ++i)
        if (getChildren().get(i) && getChildren().get(i)->getTarget())
            ++k;
    if (CPattern_CreationNode* child = node->getChild(k))
        paintChild(chosen->getTarget(), info, child, layerBox(inner, child));
}

// ------------------------------------------------------------------ border

qel_refptr<CPattern_CreationNode> CPattern_LayoutBorder::createCreationNode(CPattern_GenerationInfo* info)
{
    qel_refptr<CPattern_CreationNode> node = createBaseNode();
    // Per side 1..7: the sum along its axis and the bounds of the others.
    float sum[8] = {};
    CVector3 lower[8];
    CVector3 upper[8];
    for (int s = 0; s < 8; ++s)
        upper[s] = CVector3(kOpen, kOpen, kOpen);
    forEachTarget(getChildren(), [&](CPattern_Base* target) {
        qel_refptr<CPattern_CreationNode> child = planChild(target, info);
        // The node is added before the side is checked. Free children and those with an unknown
        // alignment do not affect the bounds, but paint still counts them, so they need their
        // place in the node list.
        node->addChild(child.get());
        const int side = target->borderAlign;
        if (side < 1 || side > 7)
            return;
        // (side - 1) / 2 maps sides 1 and 2 to x, 3 and 4 to y, 5 and 6 to z. Stacked children add
        // up by their Size along that axis; the centre has no stacking axis and adds nothing.
        if (side < 7)
            sum[side] += axisOf(target->size, (side - 1) / 2);
        lower[side] = maxOf(lower[side], child->minSize);
        upper[side] = minOf(upper[side], child->maxSize);
    });
    // A side or the centre without children: 0 below and open above.
    bool used[8] = {};
    forEachTarget(getChildren(), [&](CPattern_Base* target) {
        if (target->borderAlign >= 1 && target->borderAlign <= 7)
            used[target->borderAlign] = true;
    });
    for (int s = 1; s < 8; ++s)
        if (!used[s]) {
            lower[s] = CVector3();
            upper[s] = CVector3(kOpen, kOpen, kOpen);
        }
    const float sx = sum[1] + sum[2], sy = sum[3] + sum[4], sz = sum[5] + sum[6];
    CVector3 lo, hi;
    // Sides 5, 6 and 7 lie between the two x sides, so their widest minimum is added to sx, while
    // sides 3 and 4 span the full width and are compared with that total. With sx 4, a centre
    // minimum of 3 and a side 3 minimum of 10, lo.x is max(7, 10) = 10.
    lo.x = std::max(sx + std::max({lower[5].x, lower[6].x, lower[7].x}), std::max(lower[3].x, lower[4].x));
    hi.x = std::max(sx + std::max({upper[5].x, upper[6].x, upper[7].x}), std::max(upper[3].x, upper[4].x));
    // In y every other side and the centre lie between sides 3 and 4, so no side has to be
    // compared with the whole height.
    lo.y = sy + std::max({lower[1].y, lower[2].y, lower[5].y, lower[6].y, lower[7].y});
    hi.y = sy + std::max({upper[1].y, upper[2].y, upper[5].y, upper[6].y, upper[7].y});
    // In z sides 1 to 4 span the full depth, and only the centre lies between sides 5 and 6.
    lo.z = std::max(sz + lower[7].z, std::max({lower[1].z, lower[2].z, lower[3].z, lower[4].z}));
    hi.z = std::max(sz + upper[7].z, std::max({upper[1].z, upper[2].z, upper[3].z, upper[4].z}));
    node->minSize = minOf(lo, hi) + border1 + border2;
    node->maxSize = hi + border1 + border2;
    return node;
}

// Works in two walks, because a box needs the total thickness of sides whose children may come
// later in the list. The first walk sums the thicknesses into t, the second places the children
// and keeps in o how much of each side is already taken. The y sides span the whole inner box, the
// x sides fit between them, and the z sides and the centre fit inside both.
std::vector<CBox> CPattern_LayoutBorder::childBoxes(const CBox& box)
{
    const CBox inner = toParentBox(box);
    const CVector3 m = inner.m_min, M = inner.m_max;
    float t[8] = {};
    forEachTarget(getChildren(), [&](CPattern_Base* target) {
        const int side = target->borderAlign;
        if (side >= 1 && side <= 6)
            t[side] += axisOf(target->size, (side - 1) / 2);
    });
    float o[8] = {};
    std::vector<CBox> boxes;
    forEachTarget(getChildren(), [&](CPattern_Base* target) {
        const CVector3 s = target->size;
        CBox b;
        switch (target->borderAlign) {
        case 0:
            // Position is used as it stands, without adding the inner minimum.
            b = CBox(target->position, target->position + s);
            break;
        case 1:
            b = CBox(m.x + o[1], m.y + t[3], m.z, m.x + o[1] + s.x, M.y - t[4], M.z);
            o[1] += s.x;
            break;
        case 2:
            // The far sides stack inwards from the maximum. With inner x from 0 to 10 and two
            // children 2 and 3 wide, the first gets 8 to 10 and the second 5 to 8.
            b = CBox(M.x - o[2] - s.x, m.y + t[3], m.z, M.x - o[2], M.y - t[4], M.z);
            o[2] += s.x;
            break;
        case 3:
            b = CBox(m.x, m.y + o[3], m.z, M.x, m.y + o[3] + s.y, M.z);
            o[3] += s.y;
            break;
        case 4:
            b = CBox(m.x, M.y - o[4] - s.y, m.z, M.x, M.y - o[4], M.z);
            o[4] += s.y;
            break;
        case 5:
            b = CBox(m.x + t[1], m.y + t[3], m.z + o[5], M.x - t[2], M.y - t[4], m.z + o[5] + s.z);
            o[5] += s.z;
            break;
        case 6:
            b = CBox(m.x + t[1], m.y + t[3], M.z - o[6] - s.z, M.x - t[2], M.y - t[4], M.z - o[6]);
            o[6] += s.z;
            break;
        case 7:
            // Children in the centre do not stack: each gets the same remaining box.
            b = CBox(m.x + t[1], m.y + t[3], m.z + t[5], M.x - t[2], M.y - t[4], M.z - t[6]);
            break;
        default:
            // An unknown alignment still has to yield an entry, because paint indexes the boxes by
            // target count.
            b = CBox(0, 0, 0, 32, 32, 32);
            break;
        }
        boxes.push_back(b);
    });
    return boxes;
}

void CPattern_LayoutBorder::paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box)
{
    const std::vector<CBox> boxes = childBoxes(box);
    int k = 0;
    forEachTarget(getChildren(), [&](CPattern_Base* target) {
        const int i = k++;
        paintChild(target, info, node->getChild(i), boxes[size_t(i)]);
    });
}

// --------------------------------------------------------------------- box

CVector3 CPattern_LayoutBox::toLayoutAxes(const CVector3& v)
{
    switch (layoutAxis) {
    case 0: return CVector3(v.x, v.y, v.z);
    case 1: return CVector3(v.y, v.x, v.z);
    case 2: return CVector3(v.z, v.x, v.y);
    default: return CVector3();
    }
}

CVector3 CPattern_LayoutBox::fromLayoutAxes(const CVector3& w)
{
    switch (layoutAxis) {
    case 0: return CVector3(w.x, w.y, w.z);
    case 1: return CVector3(w.y, w.x, w.z);
    case 2: return CVector3(w.y, w.z, w.x);
    default: return CVector3();
    }
}

namespace {

// Guards the divisions below: with a step that is zero, negative, infinite or NaN the rounding
// functions return the value unchanged.
bool usableStep(float r) { return std::isfinite(r) && r > 0.0f; }
float roundUp(float v, float r) { return usableStep(r) ? r * std::ceil(v / r) : v; }
float roundDown(float v, float r) { return usableStep(r) ? r * std::floor(v / r) : v; }
CVector3 roundUp(const CVector3& v, float r) { return CVector3(roundUp(v.x, r), roundUp(v.y, r), roundUp(v.z, r)); }
CVector3 roundDown(const CVector3& v, float r)
{
    return CVector3(roundDown(v.x, r), roundDown(v.y, r), roundDown(v.z, r));
}
// The nearest multiple, halves away from zero.
float roundNearest(float v, float r)
{
    if (!usableStep(r))
        return v;
    // For example -0.375 with step 0.25 gives q = -1.5, then ceil(-2.0), and so -0.5.
    const float q = v / r;
    return r * (q >= 0.0f ? std::floor(q + 0.5f) : std::ceil(q - 0.5f));
}

} // namespace

qel_refptr<CPattern_CreationNode> CPattern_LayoutBox::createCreationNode(CPattern_GenerationInfo* info)
{
    if (getChildren().getCount() == 0)
        return createBaseNode();
    qel_refptr<CPattern_CreationNode> node = createBaseNode();
    float lo0 = 0.0f, hi0 = 100000.0f, lo1 = 0.0f, lo2 = 0.0f, hi1 = 100000.0f, hi2 = 100000.0f;
    forEachTarget(getChildren(), [&](CPattern_Base* target) {
        qel_refptr<CPattern_CreationNode> child = planChild(target, info);
        node->addChild(child.get());
        CVector3 lo, hi;
        if (target->weight == 0.0f || roundFixedSize) {
            // Rounding goes inwards, the minimum up and the maximum down, so the multiples found
            // stay within the child's range: 0.6 to 1.1 with step 0.25 becomes 0.75 to 1.0.
            lo = toLayoutAxes(roundUp(child->minSize, roundTo));
            hi = toLayoutAxes(roundDown(child->maxSize, roundTo));
        } else {
            lo = toLayoutAxes(target->position);
            hi = toLayoutAxes(target->position + target->size);
        }
        lo0 += lo.x;
        hi0 += hi.x;
        // Each child spans the whole cross section, so across the main axis the strictest bounds
        // count, while along it the minima add up. The x, y and z here are layout axes, not world
        // axes.
        lo1 = std::max(lo1, lo.y);
        lo2 = std::max(lo2, lo.z);
        hi1 = std::min(hi1, hi.y);
        hi2 = std::min(hi2, hi.z);
    });
    node->minSize = fromLayoutAxes(CVector3(lo0, lo1, lo2)) + border1 + border2;
    node->maxSize = fromLayoutAxes(CVector3(hi0, hi1, hi2)) + border1 + border2;
    return node;
}

// Settles the fixed children first, then shares the rest by weight, then corrects the rounding
// error in steps of roundTo. The sizes need not add up to length: ranges and the limit of three
// rounds can leave a gap or an excess.
std::vector<CPatternSizeInfo> CPattern_LayoutBox::computeSizes(float length)
{
    std::vector<CPattern_Base*> targets;
    forEachTarget(getChildren(), [&](CPattern_Base* target) { targets.push_back(target); });
    std::vector<CPatternSizeInfo> sizes(targets.size());
    const float r = roundTo;
    const auto mainOf = [this](const CVector3& v) { return toLayoutAxes(v).x; };
    // 1. Fixed children at their Size.
    float fixedSum = 0.0f, weightSum = 0.0f;
    for (size_t i = 0; i < targets.size(); ++i) {
        CPattern_Base* t = targets[i];
        if (t->weight != 0.0f) {
            weightSum += t->weight;
            continue;
        }
        float s = mainOf(t->size);
        if (roundFixedSize && usableStep(r)) {
            float rounded = roundNearest(s, r);
            if (rounded > mainOf(t->maxSize))
                rounded = roundDown(s, r);
            // If no multiple fits the range, the plain Size is kept. Size 1.2 with range 1.1 to
            // 1.2 and step 0.25 rounds to 1.25, then down to 1.0, which is below 1.1, so 1.2
            // stays.
            s = rounded < mainOf(t->minSize) ? mainOf(t->size) : rounded;
        }
        sizes[i] = {s, true};
        fixedSum += s;
    }
    // 2. The rest shared by weight, within each child's range.
    const float space = length - fixedSum;
    for (size_t i = 0; i < targets.size(); ++i) {
        CPattern_Base* t = targets[i];
        if (t->weight == 0.0f)
            continue;
        const float lo = mainOf(t->minSize), hi = mainOf(t->maxSize);
        float s = weightSum != 0.0f ? space * t->weight / weightSum : 0.0f;
        if (!std::isfinite(s))
            s = lo;
        // std::clamp is undefined when its upper bound is below the lower one, hence the max. What
        // a clamped child gives up is not shared again here: with 10 units and weights 1 and 3 the
        // shares are 2.5 and 7.5, and a maximum of 6 on the second leaves 1.5 open.
        s = std::clamp(s, lo, std::max(lo, hi));
        float rounded = roundNearest(s, r);
        if (rounded > hi)
            rounded = roundDown(hi, r);
        if (rounded < lo)
            rounded = roundUp(lo, r);
        // A range may hold no multiple at all. With 1.05 to 1.2 and step 0.25 the value goes from
        // 1.25 to 1.0 and back to 1.25, so the unrounded clamped size is used.
        sizes[i] = {rounded >= lo && rounded <= std::max(lo, hi) ? rounded : s, false};
    }
    // 3. Up to three rounds taking R away while too long, and three adding
    // R while at least R short.
    const auto total = [&] {
        float sum = 0.0f;
        for (const CPatternSizeInfo& s : sizes)
            sum += s.size;
        return sum;
    };
    if (usableStep(r)) {
        // The total is recomputed before each change, so shrinking stops as soon as the children
        // fit, and earlier children give way first.
        for (int round = 0; round < 3 && total() > length; ++round)
            for (size_t i = 0; i < targets.size() && total() > length; ++i)
                if (!sizes[i].fixed && sizes[i].size - r >= mainOf(targets[i]->minSize))
                    sizes[i].size -= r;
        // The 0.01 lets a gap that float sums leave just short of a full step still count. In the
        // example of 2.5 and 6 in 10 units, three rounds of 0.25 bring the first child to 3.25 if
        // its maximum allows, and 0.75 stays empty.
        for (int round = 0; round < 3 && length - total() >= r - 0.01f; ++round)
            for (size_t i = 0; i < targets.size() && length - total() >= r - 0.01f; ++i)
                if (!sizes[i].fixed && sizes[i].size + r <= mainOf(targets[i]->maxSize))
                    sizes[i].size += r;
    }
    return sizes;
}

void CPattern_LayoutBox::paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box)
{
    const CBox inner = toParentBox(box);
    // 4. In layout axes: one after another along the main axis from the
    // inner minimum, spanning the inner box across.
    const CVector3 m = toLayoutAxes(inner.m_min), M = toLayoutAxes(inner.m_max);
    // Sizing uses the inner length, after the borders, not the length of the given box.
    const std::vector<CPatternSizeInfo> sizes = computeSizes(M.x - m.x);
    float at = m.x;
    int k = 0;
    forEachTarget(getChildren(), [&](CPattern_Base* target) {
        const int i = k++;
        const float s = sizes[size_t(i)].size;
        const CBox child(fromLayoutAxes(CVector3(at, m.y, m.z)), fromLayoutAxes(CVector3(at + s, M.y, M.z)));
        at += s;
        paintChild(target, info, node->getChild(i), child);
    });
}

} // namespace QelGame
