/*
 * Looks after the point lists of the animation sources: index-checked access to base and curve
 * points, refusal of unfit points through acceptsPoint, and repair of the time order once a
 * point's Time has changed. Adding and inserting leave the order to the caller, while valueAt
 * searches the curve by time, so sortPoints or repositionPoint must run before evaluation if the
 * times may be out of order. The time window at the end asks its source for the value kind under
 * the same busy flag that guards its evaluation.
 */
#include "animation/AnimationData.h"

#include <algorithm>
#include <cmath>

CAniPoint* CAnimationDataSource::getBasePoint(int index) const
{
    if (index < 0 || index >= getBasePointCount())
        return nullptr;
    return m_basePoints[static_cast<size_t>(index)].get();
}

void CAnimationDataSource::addBasePoint(CAniPoint* point)
{
    if (point)
        m_basePoints.emplace_back(point);
}

void CAnimationDataSource::clearBasePoints()
{
    // Swapping with an empty temporary releases the storage too, which clear() would keep.
    std::vector<qel_refptr<CAniPoint>>().swap(m_basePoints);
}

CAniPoint* CAnimationDataPoints::getPoint(int index) const
{
    if (index < 0 || index >= getPointCount())
        return nullptr;
    return m_points[static_cast<size_t>(index)].get();
}

CAniPoint* CAnimationDataPoints::addPoint(CAniPoint* point)
{
    if (!acceptsPoint(point))
        return nullptr;
    m_points.emplace_back(point);
    return point;
}

void CAnimationDataPoints::insertPoint(int index, CAniPoint* point)
{
    if (index < 0 || index > getPointCount() || !acceptsPoint(point))
        return;
    m_points.insert(m_points.begin() + index, qel_refptr<CAniPoint>(point));
}

void CAnimationDataPoints::removePointAt(int index)
{
    if (index < 0 || index >= getPointCount())
        return;
    m_points.erase(m_points.begin() + index);
}

// A point not in the list gives index -1, which removePointAt ignores.
void CAnimationDataPoints::removePoint(CAniPoint* point) { removePointAt(indexOfPoint(point)); }

int CAnimationDataPoints::indexOfPoint(CAniPoint* point) const
{
    for (size_t i = 0; i < m_points.size(); ++i)
        if (m_points[i].get() == point)
            return static_cast<int>(i);
    return -1;
}

void CAnimationDataPoints::clearPoints() { std::vector<qel_refptr<CAniPoint>>().swap(m_points); }

void CAnimationDataPoints::sortPoints()
{
    // Points with equal times keep their present order. The comparison needs non-null elements.
    std::stable_sort(m_points.begin(), m_points.end(),
                     [](const qel_refptr<CAniPoint>& a, const qel_refptr<CAniPoint>& b) { return a->Time < b->Time; });
}

void CAnimationDataPoints::repositionPoint(CAniPoint* point)
{
    const int n = getPointCount();
    const int a = indexOfPoint(point);
    if (n <= 1 || a < 0)
        return;
    const double t = point->Time;
    bool inOrder;
    if (a == 0)
        inOrder = t <= m_points[1]->Time;
    else if (a == n - 1)
        inOrder = t >= m_points[static_cast<size_t>(n - 2)]->Time;
    else
        inOrder = m_points[static_cast<size_t>(a - 1)]->Time <= t && t <= m_points[static_cast<size_t>(a + 1)]->Time;
    if (inOrder)
        return;
    // With times 0, 5, 10, setting the last to 0 moves that point to the front, ahead of the equal
    // one; the stable sort would leave it behind.
    if (a != 0 && t <= m_points[0]->Time) {
        std::rotate(m_points.begin(), m_points.begin() + a, m_points.begin() + a + 1);
        return;
    }
    sortPoints();
}

void CAnimationDataPoints::clampPointTime(CAniPoint* point)
{
    const int n = getPointCount();
    const int a = indexOfPoint(point);
    if (a < 0)
        return;
    // With neighbours at 0 and 10, a time of 12 becomes 10 and -3 becomes 0.
    if (a > 0 && m_points[static_cast<size_t>(a - 1)]->Time > point->Time)
        point->Time = m_points[static_cast<size_t>(a - 1)]->Time;
    if (a < n - 1 && point->Time > m_points[static_cast<size_t>(a + 1)]->Time)
        point->Time = m_points[static_cast<size_t>(a + 1)]->Time;
}

CAniPoint* CAnimationDataPoints::findPoint(double time, double tolerance) const
{
    // Gives the first match in list order, not the nearest; a tolerance of 0 matches nothing.
    for (const auto& p : m_points)
        if (std::abs(p->Time - time) < tolerance)
            return p.get();
    return nullptr;
}

int CAnimationSubPart::valueKind()
{
    if (!Data || m_busy)
        return qel_anim::KindNone;
    m_busy = true;
    int k = Data->valueKind();
    m_busy = false;
    return k;
}
