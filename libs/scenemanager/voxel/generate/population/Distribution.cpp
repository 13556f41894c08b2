/*
 * Turns grid cells and accepted points into repeatable placement numbers, all taken from noise
 * instead of a stateful generator. A cell gives a jittered candidate and the object to try first.
 * At an accepted point the group draws share the caller's counter: groupSize takes one draw and
 * groupOffset two, so the order of calls decides the result.
 */
#include "voxel/generate/population/Distribution.h"

#include <algorithm>
#include <cmath>

#include "math/Noise.h"

bool CDistributionType::refusesCondition(COzeBaseCondition* condition) const
{
    // A null condition is refused without reaching refuseChange, so it logs nothing.
    return !condition || refuseChange("CDistributionType", "addConditions");
}

bool CDistributionType::checkConditions(const SPlacementInfo* info, int* counter) const
{
    for (int i = 0; i < m_conditions.getCount(); ++i)
        if (!m_conditions.get(i)->check(info, counter))
            return false;
    return true;
}

void CDistributionType::freezeAll()
{
    freeze();
    for (int i = 0; i < m_conditions.getCount(); ++i)
        m_conditions.get(i)->freeze();
}

ORB_FROZEN_SETTER(CPoisonDiskDistribution, setGridSize, CVector2, m_gridSize)
ORB_FROZEN_SETTER(CPoisonDiskDistribution, setRandomness, CVector2, m_randomness)
ORB_FROZEN_SETTER(CPoisonDiskDistribution, setSinglePlacement, bool, m_singlePlacement)
ORB_FROZEN_SETTER(CPoisonDiskDistribution, setMinGroupSize, int, m_minGroupSize)
ORB_FROZEN_SETTER(CPoisonDiskDistribution, setMaxGroupSize, int, m_maxGroupSize)
ORB_FROZEN_SETTER(CPoisonDiskDistribution, setGroupRadius, float, m_groupRadius)

CVector2 CPoisonDiskDistribution::candidate(int l, int k, int level, int groupIndex, int* firstObject,
                                            int objectCount) const
{
    const float s1 = noise3D(CIVector3(l + level, groupIndex, k));
    const float s2 = noise3D(CIVector3(l + level, groupIndex + 1, k));
    if (firstObject) {
        int first = 0;
        if (objectCount > 0) {
            // With s2 = 0.5375 and 4 objects, 537 % 4 starts the offer at object 1.
            first = floorToInt(s2 * 1000.0f) % objectCount;
            // In C++ the remainder takes the sign of the dividend, so negative noise would give a
            // negative index: -3 % 4 is -3, moved to 1.
            if (first < 0)
                first += objectCount;
        }
        *firstObject = first;
    }
    // The 0.5 aims at the cell centre. With grid and randomness 32, l = 2 and s1 = 0.75, x is 80 +
    // 8 = 88.
    return CVector2((static_cast<float>(l) + 0.5f) * m_gridSize.x + m_randomness.x * (s1 - 0.5f),
                    (static_cast<float>(k) + 0.5f) * m_gridSize.y + m_randomness.y * (s2 - 0.5f));
}

int CPoisonDiskDistribution::groupSize(const SPlacementInfo& info, int* groupCounter) const
{
    const float r = info.random(groupCounter);
    // A range of 1..5 with r = 0.6 gives 3.4, hence 3 members; the maximum itself needs r to reach
    // 1.
    const float n = static_cast<float>(m_minGroupSize) +
                    r * static_cast<float>(m_maxGroupSize - m_minGroupSize);
    // Integer part first, then held to 0..100.
    const float whole = std::trunc(n);
    return static_cast<int>(std::clamp(whole, 0.0f, 100.0f));
}

bool CPoisonDiskDistribution::groupOffset(const SPlacementInfo& info, int* groupCounter, CVector2* offset) const
{
    // Both draws are taken before the disc test, so a rejected member moves the counter as far as
    // an accepted one. With radius 10, draws of 0.5 and 0.9 give a distance of 8 and pass, while
    // 0.9 twice gives about 11.3 and fails.
    const float d1 = info.random(groupCounter);
    const float d2 = info.random(groupCounter);
    const CVector2 o(m_groupRadius * (2.0f * d2 - 1.0f), m_groupRadius * (2.0f * d1 - 1.0f));
    *offset = o;
    return std::sqrt(o.x * o.x + o.y * o.y) <= m_groupRadius;
}
