/*
 * Mixes the poses, curve values and durations of child animations by weights computed from a joint
 * instance's variables. registerIn has to run first, because it obtains the instance-data index
 * and builds the sorted key list that the 1D mode reads. After that evaluate, getCurveValue and
 * getDuration each call computeWeights, which refills the instance's LocalData when the variable
 * change counter has moved, and then read the cached entries. The tree is shared between
 * instances, so the weights live in LocalData and not in its members.
 */
#include "animation/BlendTree.h"

#include <algorithm>
#include <cmath>

#include "animation/TraceController.h"
#include "core/Log.h"
#include "text/NumberFormat.h"
#include "math/Delaunay.h"
#include "scenegraph/Joint.h"

CBlendTreeChild::CBlendTreeChild() = default;
CBlendTreeChild::~CBlendTreeChild() = default;
void CBlendTreeChild::setAnimation(CBaseAnimation* animation) { m_animation = animation; }

CBlendTree::CBlendTree() = default;
CBlendTree::~CBlendTree() = default;

// Null can mean an index out of range or an empty child slot, so callers test the result in both
// cases.
CBlendTreeChild* CBlendTree::getChild(int index) const
{
    if (index < 0 || index >= getChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

void CBlendTree::insertChild(int index, CBlendTreeChild* child)
{
    // Clamping turns a negative index into an insert at the front and one past the end into an
    // append.
    index = std::clamp(index, 0, getChildCount());
    m_children.insert(m_children.begin() + index, qel_refptr<CBlendTreeChild>(child));
}

void CBlendTree::removeChildAt(int index)
{
    // Ignoring bad indices is what lets removeChild pass on the -1 of indexOfChild for a child
    // that is not in the list.
    if (index >= 0 && index < getChildCount())
        m_children.erase(m_children.begin() + index);
}

int CBlendTree::indexOfChild(CBlendTreeChild* child) const
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

CBlendTreeChild* CBlendTree::getSortedChild(int i) const
{
    if (i < 0 || i >= getSortedCount())
        return nullptr;
    // The sorted list holds positions in m_children, not pointers, so the lookup goes through
    // getChild.
    return getChild(m_sorted[static_cast<size_t>(i)].index);
}

float CBlendTree::getSortedKey(int i) const
{
    if (i < 0 || i >= getSortedCount())
        return 0.0f;
    return m_sorted[static_cast<size_t>(i)].key;
}

CDelaunayTriangulation2D* CBlendTree::getTriangulation() const
{
    // registerIn stores a CDelaunayTriangulation2D in this base-typed pointer, which is what the
    // cast relies on.
    return static_cast<CDelaunayTriangulation2D*>(m_triangulation.get());
}

void CBlendTree::checkVariables() const
{
    // Without a registry the count is 0, so each index checked below is reported.
    const int count = m_registry ? m_registry->getVariableCount() : 0;
    auto check = [&](int index, const char16_t* what) {
        if (index >= 0 && index < count)
            return;
        CQelString line(u"The blend tree '");
        line.append(getName());
        line.append(u"' reads ");
        line.append(what);
        line.append(u" ");
        line.append(fromInt(index));
        line.append(u", which is not one of its ");
        line.append(fromInt(count));
        line.append(u" variables; it reads 0");
        qelLogLine(line);
    };
    switch (m_mode) {
    case btr1D:
        check(m_variableX, u"variable x");
        break;
    case btrDirect:
    case btrDirectNormalize:
        // The direct modes read one variable per child and never x or y, so only the children's
        // indices are checked.
        for (const auto& child : m_children)
            if (child)
                check(child->getVariable(), u"child variable");
        break;
    case btr2DDelaunayTriangulation:
    case btr2DThreshold:
    case btr2DnthBest:
        check(m_variableX, u"variable x");
        check(m_variableY, u"variable y");
        break;
    default: {
        CQelString line(u"The blend tree '");
        line.append(getName());
        line.append(u"' has the unknown mode ");
        line.append(fromInt(m_mode));
        line.append(u"; it gives no weights");
        qelLogLine(line);
        break;
    }
    }
}

void CBlendTree::registerIn(CTraceController* registry)
{
    // This goes first because checkVariables reads m_registry. It also marks this tree as
    // registered before the children are visited, so a child that leads back here is not entered
    // again.
    CBaseAnimation::registerIn(registry);
    // Evaluation reads a variable outside the instance's list as 0 and gives
    // an unknown mode no weights; say so once here.
    checkVariables();
    // Child animations that the controller does not list would otherwise
    // never be registered (no source skeleton, no curve map, no local data).
    for (const auto& child : m_children)
        if (child && child->getAnimation() && !child->getAnimation()->isRegistered())
            child->getAnimation()->registerIn(registry);
    // Keys and indices are a snapshot of the children at this moment. Adding, removing or moving a
    // child later does not update it; registering again does.
    m_sorted.clear();
    for (int i = 0; i < getChildCount(); ++i) {
        CBlendTreeChild* child = getChild(i);
        m_sorted.push_back({child ? child->getX() : 0.0f, i});
    }
    // The stable sort keeps children with equal keys in list order, so the 1D result does not
    // depend on how the sort breaks ties.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const SortedIndexInfo& a, const SortedIndexInfo& b) { return a.key < b.key; });
    m_triangulation.release();
    if (m_mode == btr2DDelaunayTriangulation) {
        // A rectangle that spans the positions and at least -10..10, widened
        // by 2. A child on the position of an earlier one is refused by the
        // triangulation and stays out of it; nothing else changes.
        float minX = -10.0f, minY = -10.0f, maxX = 10.0f, maxY = 10.0f;
        for (const auto& child : m_children)
            if (child) {
                minX = std::min(minX, child->getX());
                maxX = std::max(maxX, child->getX());
                minY = std::min(minY, child->getY());
                maxY = std::max(maxY, child->getY());
            }
        // With all children inside -10..10 the area runs from -12 to 12 on both axes; a child at x
        // = 15 moves the right edge to 17.
        const CRect area(minX - 2.0f, minY - 2.0f, maxX + 2.0f, maxY + 2.0f);
        auto* triangulation = new CDelaunayTriangulation2D(area);
        m_triangulation = triangulation;
        // Each point carries its child index, so null children can be left out without shifting
        // the numbers of the others.
        for (int i = 0; i < getChildCount(); ++i)
            if (CBlendTreeChild* child = getChild(i))
                triangulation->insertPoint(CVector2(child->getX(), child->getY()), i);
    }
}

int CBlendTree::weightCapacity() const
{
    // 1D mixes at most two neighbours and a triangle has three corners; the other modes keep one
    // entry per child.
    switch (m_mode) {
    case btr1D:
        return 2;
    case btr2DDelaunayTriangulation:
        return 3;
    default:
        return getChildCount();
    }
}

CBlendTree::LocalData* CBlendTree::getLocalData(CJointInstance* instance)
{
    if (!instance)
        return nullptr;
    auto* data = dynamic_cast<LocalData*>(instance->getLocalData(m_instanceDataIndex));
    if (!data) {
        // The index is tested before anything is allocated, since setInstanceData would store
        // nothing for an index outside the array.
        if (m_instanceDataIndex < 0 || m_instanceDataIndex >= instance->getLocalDataCount())
            return nullptr;
        data = new LocalData();
        // A plain pointer: the local data does not keep the tree alive.
        data->tree = this;
        setInstanceData(instance, data);
    }
    const size_t capacity = static_cast<size_t>(weightCapacity());
    // The compute functions write entries by index without a bounds check, so the list must have
    // the size for the current mode and child count before they run.
    if (data->weights.size() != capacity) {
        data->weights.assign(capacity, WeightInfo{0.0f, 0});
        data->weightCount = 0;
    }
    return data;
}

bool CBlendTree::isLocalDataCurrent(CJointInstance* instance)
{
    // Goes through getLocalData, so even this query may create the instance's data.
    LocalData* data = getLocalData(instance);
    return data && data->stamp == instance->getVariableChangeCounter();
}

void CBlendTree::computeWeights(CJointInstance* instance)
{
    LocalData* data = getLocalData(instance);
    // Several queries between two variable changes share one computation; the first one pays for
    // it.
    if (!data || data->stamp == instance->getVariableChangeCounter())
        return;
    data->stamp = instance->getVariableChangeCounter();
    switch (m_mode) {
    case btr1D:
        compute1D(instance, *data);
        break;
    case btrDirect:
        computeDirect(instance, *data, false);
        break;
    case btrDirectNormalize:
        computeDirect(instance, *data, true);
        break;
    case btr2DThreshold:
    case btr2DnthBest:
        compute2D(instance, *data);
        break;
    default:
        break;
    }
}

// Finds the two neighbouring keys around variable x and blends linearly between them; outside the
// key range the nearest end child plays alone.
void CBlendTree::compute1D(CJointInstance* instance, LocalData& data)
{
    const int n = getSortedCount();
    if (n == 0) {
        data.weightCount = 0;
        return;
    }
    const float e = instance->getVariable(m_variableX);
    data.weightCount = 1;
    data.weights[0] = {1.0f, m_sorted[0].index};
    // Written as a negated comparison so that a NaN variable also ends here, with the first sorted
    // child at weight 1.
    if (!(e > m_sorted[0].key))
        return;
    // Above the last key no interval in the loop matches, so this single entry stays the result.
    if (e > m_sorted[static_cast<size_t>(n - 1)].key)
        data.weights[0].index = m_sorted[static_cast<size_t>(n - 1)].index;
    for (int i = 0; i + 1 < n; ++i) {
        const SortedIndexInfo& a = m_sorted[static_cast<size_t>(i)];
        const SortedIndexInfo& b = m_sorted[static_cast<size_t>(i + 1)];
        if (a.key <= e && e <= b.key) {
            const float span = b.key - a.key;
            // Two equal keys: the first of them plays alone.
            const float t = span > 0.0f ? (e - a.key) / span : 0.0f;
            // With keys 0 and 10 and a variable of 2.5, t is 0.25 and the weights are 0.75 and
            // 0.25. On an inner key the lower interval matches first, giving 0 and 1.
            data.weightCount = 2;
            data.weights[0] = {1.0f - t, a.index};
            data.weights[1] = {t, b.index};
            return;
        }
    }
}

namespace {
// Divides by the sum; a sum that is 0 or not finite gives equal weights.
void normalizeWeights(std::vector<CBlendTree::WeightInfo>& weights, int count)
{
    if (count <= 0)
        return;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += weights[static_cast<size_t>(i)].weight;
    // The negated test also catches a negative sum. Three weights of 0 become 1/3 each, which
    // avoids a division by zero.
    if (!(sum > 0.0f) || !std::isfinite(sum)) {
        for (int i = 0; i < count; ++i)
            weights[static_cast<size_t>(i)].weight = 1.0f / static_cast<float>(count);
        return;
    }
    for (int i = 0; i < count; ++i)
        weights[static_cast<size_t>(i)].weight /= sum;
}
} // namespace

void CBlendTree::computeDirect(CJointInstance* instance, LocalData& data, bool normalize)
{
    const int n = getChildCount();
    for (int i = 0; i < n; ++i) {
        CBlendTreeChild* child = getChild(i);
        // A null child keeps its entry with weight 0, so entry i still belongs to child i.
        data.weights[static_cast<size_t>(i)] = {child ? instance->getVariable(child->getVariable()) : 0.0f, i};
    }
    data.weightCount = n;
    // Variables 1 and 3 become 0.25 and 0.75. Without normalizing they are used as they are, and
    // their sum may be above or below 1.
    if (normalize)
        normalizeWeights(data.weights, n);
}

void CBlendTree::compute2D(CJointInstance* instance, LocalData& data)
{
    const int n = getChildCount();
    const float x = instance->getVariable(m_variableX);
    const float y = instance->getVariable(m_variableY);
    for (int i = 0; i < n; ++i) {
        CBlendTreeChild* child = getChild(i);
        const float dx = child ? x - child->getX() : 0.0f;
        const float dy = child ? y - child->getY() : 0.0f;
        const float d = std::sqrt(dx * dx + dy * dy);
        data.weights[static_cast<size_t>(i)] = {d * d, i};
    }
    // After sorting, a position in the list no longer equals the child number; the index field
    // carries it from here on.
    std::stable_sort(data.weights.begin(), data.weights.begin() + n,
                     [](const WeightInfo& a, const WeightInfo& b) { return a.weight > b.weight; });
    // The order is descending, so this keeps the largest weights: with a maximum of 6 and eight
    // children, entries 6 and 7 become 0. The max with 0 stops a negative setting from indexing
    // before the start.
    if (m_mode == btr2DnthBest)
        for (int i = std::max(0, m_maxBlend); i < n; ++i)
            data.weights[static_cast<size_t>(i)].weight = 0.0f;
    // Needed before the threshold test, so that m_threshold is compared with a share of the whole.
    // Weights 8, 1.5 and 0.5 become 0.8, 0.15 and 0.05, and a threshold of 0.1 drops only the
    // last.
    normalizeWeights(data.weights, n);
    if (m_mode == btr2DThreshold)
        for (int i = 0; i < n; ++i)
            if (data.weights[static_cast<size_t>(i)].weight < m_threshold)
                data.weights[static_cast<size_t>(i)].weight = 0.0f;
    // Brings the remaining shares back to a sum of 1: 0.8 and 0.15 become about 0.842 and 0.158.
    // If no share reached the threshold, the sum is 0 and all children get equal weights.
    normalizeWeights(data.weights, n);
    data.weightCount = n;
}

void CBlendTree::evaluate(CJointInstance* instance, double phase)
{
    computeWeights(instance);
    LocalData* data = getLocalData(instance);
    if (!data || data->weightCount == 0) {
        // Even without weights one pose must be pushed, because the caller counts on exactly one.
        instance->pushBasePose();
        return;
    }
    // The sum starts from a cleared pose. Each child then pushes one pose, which is scaled and
    // added to this one by popAdd, so the stack ends one pose higher than it began.
    instance->pushClearedPose();
    for (int i = 0; i < data->weightCount; ++i) {
        const WeightInfo& w = data->weights[static_cast<size_t>(i)];
        // The negated form skips NaN weights as well as small ones.
        if (!(w.weight >= kMinWeight))
            continue;
        CBlendTreeChild* child = getChild(w.index);
        CBaseAnimation* animation = child ? child->getAnimation() : nullptr;
        if (!animation)
            continue;
        animation->evaluate(instance, phase);
        instance->scaleTopPose(w.weight);
        instance->popAdd();
    }
}

SCurveValue CBlendTree::getCurveValue(CJointInstance* instance, const CQelString& curveName, double phase)
{
    computeWeights(instance);
    LocalData* data = getLocalData(instance);
    SCurveValue result;
    if (!data || data->weightCount == 0)
        return result;
    for (int i = 0; i < data->weightCount; ++i) {
        const WeightInfo& w = data->weights[static_cast<size_t>(i)];
        if (!(w.weight >= kMinWeight))
            continue;
        CBlendTreeChild* child = getChild(w.index);
        CBaseAnimation* animation = child ? child->getAnimation() : nullptr;
        if (!animation)
            continue;
        const SCurveValue v = animation->getCurveValue(instance, curveName, phase);
        // The value is summed already multiplied by both weights. Tree weights 0.75 and 0.25, with
        // curve pairs (4, 1) and (0, 0), give value 3 and weight 0.75.
        result.value += w.weight * (v.weight * v.value);
        result.weight += w.weight * v.weight;
    }
    return result;
}

double CBlendTree::getDuration(CJointInstance* instance)
{
    computeWeights(instance);
    LocalData* data = getLocalData(instance);
    if (!data)
        return 0.0;
    double total = 0.0;
    for (int i = 0; i < data->weightCount; ++i) {
        const WeightInfo& w = data->weights[static_cast<size_t>(i)];
        CBlendTreeChild* child = getChild(w.index);
        CBaseAnimation* animation = child ? child->getAnimation() : nullptr;
        // A child of speed 0 (or one that is not finite) counts as duration 0.
        if (!animation || child->getSpeed() == 0.0f || !std::isfinite(child->getSpeed()))
            continue;
        // Speed shortens the child's run before weighting: 2 seconds at speed 2 with weight 0.5
        // adds 0.5 seconds. Unlike the pose and curve loops, this one has no kMinWeight cut.
        const double d = animation->getDuration(instance) / child->getSpeed() * w.weight;
        // One child with an infinite or NaN duration is left out instead of spoiling the whole
        // total.
        if (std::isfinite(d))
            total += d;
    }
    return total;
}
