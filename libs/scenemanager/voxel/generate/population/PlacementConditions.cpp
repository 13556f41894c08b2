/*
 * Decides whether a point accepts an object, by comparing noise draws with configured chances. The
 * conditions of a point share one counter that each draw moves on, so their order and the number
 * of draws before them affect the outcome. The same point, counter and noise seed give the same
 * answer again.
 */
#include "voxel/generate/population/PlacementConditions.h"

#include <cmath>
#include <string>

#include "core/Log.h"
#include "math/Noise.h"

bool CPopulationFrozen::refuseChange(const char* className, const char* setter) const
{
    if (!isFrozen())
        return false;
    qelLogLine(std::string(className) + "::" + setter + " refused: the world population is in use");
    return true;
}

float SPlacementInfo::random(int* counter) const
{
    *counter = *counter + 1;
    // The counter acts as a shift in y, giving each draw at a point another sample. Count 3 at y =
    // 10 therefore samples the same height as count 4 at y = 9.
    const float y = (static_cast<float>(*counter) + position.y) * 4.0f;
    return interpolatedNoise3D(CVector3(7.0f * position.x, y, 5.0f * position.z));
}

bool COzeProbabilityCondition::check(const SPlacementInfo* info, int* counter) const
{
    return m_probability > info->random(counter);
}

ORB_FROZEN_SETTER(COzeProbabilityCondition, setProbability, float, m_probability)

bool COzeVegetationLevelPropability::check(const SPlacementInfo* info, int* counter) const
{
    const float r = info->random(counter);
    // A scale of 2, an add of -0.5 and a level of 0.5 give a chance of 0.5.
    return m_scal * info->vegetationLevel + m_add > r;
}

ORB_FROZEN_SETTER(COzeVegetationLevelPropability, setAdd, float, m_add)
ORB_FROZEN_SETTER(COzeVegetationLevelPropability, setScal, float, m_scal)

bool COzeRangeCondition::evaluate(float value, int* counter, const SPlacementInfo* info) const
{
    // The full range first: start = startFull = value is accepted.
    if (m_startFull <= value && value <= m_endFull)
        return true;
    if (value <= m_start || value >= m_end)
        return false;
    // Stays 0 on a ramp no wider than 0.01, which also keeps the divisions below away from a zero
    // width.
    float e = 0.0f;
    // Rising ramp: from 10 to 20, a value of 15 gives 0.5. On a falling ramp from 40 to 50, a
    // value of 48 gives 0.2.
    if (value <= m_startFull && std::fabs(m_start - m_startFull) > 0.01f)
        e = (value - m_start) / (m_startFull - m_start);
    if (value >= m_endFull && std::fabs(m_end - m_endFull) > 0.01f)
        e = 1.0f - (value - m_endFull) / (m_end - m_endFull);
    // Only values on a ramp reach this draw; the returns above leave the counter alone, so later
    // conditions see different draws depending on the path taken.
    return e > info->random(counter);
}

void COzeRangeCondition::setData(float start, float startFull, float endFull, float end)
{
    if (refuseChange("COzeRangeCondition", "setData"))
        return;
    m_start = start;
    m_startFull = startFull;
    m_endFull = endFull;
    m_end = end;
}

ORB_FROZEN_SETTER(COzeRangeCondition, setStart, float, m_start)
ORB_FROZEN_SETTER(COzeRangeCondition, setEnd, float, m_end)
ORB_FROZEN_SETTER(COzeRangeCondition, setStartFull, float, m_startFull)
ORB_FROZEN_SETTER(COzeRangeCondition, setEndFull, float, m_endFull)
