// Placement conditions: small objects that decide whether a placed object
// may stand at a candidate point of the world population. The placing job
// describes the point once (SPlacementInfo); the conditions of the
// distribution type and then of the object answer yes or no. Soft answers
// draw from lattice noise of the point (SPlacementInfo::random with the
// caller's draw counter), so a seed gives the same world in any job order.
//
// check and evaluate write only the caller's counter: one condition may be
// asked from several worker threads at once. The setters are refused once
// the population is frozen (CPopulationFrozen).
#pragma once

#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/generate/population/PopulationFreeze.h"

struct SPlacementInfo {
    CVector3 position{0.0f, 0.0f, 0.0f}; // metres; y is the terrain height
    float height = 0.0f;                  // metres
    float temperature = 20.0f;            // -50..50
    float baseHeight = 0.0f;
    float light = 1.0f;
    float waterDepth = 0.0f; // metres of water above the ground
    int groundType = 0;      // top block type without snow cover
    float sunPosition = 0.5f;     // climate 0..1
    float vegetationLevel = 0.5f; // moisture 0..1
    float landscapeLevel = 0.5f;
    float slopeAngle = 0.0f; // degrees

    // The placement draw: advances the counter, then the value noise at
    // (7x, 4(y + counter), 5z) of the position, in [0, 1).
    float random(int* counter) const;
};

class COzeBaseCondition : public ReferenceADR, public CPopulationFrozen {
public:
    CQelString getClassName() override { return CQelString(u"COzeBaseCondition"); }
    virtual bool check(const SPlacementInfo* info, int* counter) const { return true; }
};

class COzeProbabilityCondition : public COzeBaseCondition {
public:
    CQelString getClassName() override { return CQelString(u"COzeProbabilityCondition"); }
    bool check(const SPlacementInfo* info, int* counter) const override;
    float getProbability() const { return m_probability; }
    void setProbability(float v);

private:
    float m_probability = 1.0f;
};

class COzeVegetationLevelPropability : public COzeBaseCondition {
public:
    CQelString getClassName() override { return CQelString(u"COzeVegetationLevelPropability"); }
    bool check(const SPlacementInfo* info, int* counter) const override;
    float getAdd() const { return m_add; }
    void setAdd(float v);
    float getScal() const { return m_scal; }
    void setScal(float v);

private:
    float m_add = 0.0f;
    float m_scal = 1.0f;
};

// A trapezoid over one value: refused below start and above end, accepted
// from startFull to endFull, accepted with a linearly rising (falling)
// chance in the margins. The plain class tests no value and refuses.
class COzeRangeCondition : public COzeBaseCondition {
public:
    CQelString getClassName() override { return CQelString(u"COzeRangeCondition"); }
    bool check(const SPlacementInfo* info, int* counter) const override { return false; }
    // Decides inside [startFull, endFull] and outside (start, end) without a
    // draw; a margin of 0.01 or less refuses after its draw.
    virtual bool evaluate(float value, int* counter, const SPlacementInfo* info) const;
    virtual void setData(float start, float startFull, float endFull, float end);

    float getStart() const { return m_start; }
    void setStart(float v);
    float getEnd() const { return m_end; }
    void setEnd(float v);
    float getStartFull() const { return m_startFull; }
    void setStartFull(float v);
    float getEndFull() const { return m_endFull; }
    void setEndFull(float v);

private:
    float m_start = 0.0f;
    float m_end = 4096.0f;
    float m_startFull = 0.0f;
    float m_endFull = 4096.0f;
};

#define ORB_RANGE_CONDITION(Class, field)                                                                             \
    class Class : public COzeRangeCondition {                                                                         \
    public:                                                                                                           \
        CQelString getClassName() override { return CQelString(u## #Class); }                                        \
        bool check(const SPlacementInfo* info, int* counter) const override                                           \
        {                                                                                                             \
            return evaluate(info->field, counter, info);                                                              \
        }                                                                                                             \
    };

ORB_RANGE_CONDITION(COzeHeightCondition, height)
ORB_RANGE_CONDITION(COzeAngleCondition, slopeAngle)
ORB_RANGE_CONDITION(COzeSunPositionCondition, sunPosition)
ORB_RANGE_CONDITION(COzeVegetationLevelCondition, vegetationLevel)
// Tests the moisture, as the game's content expects of it (its landscape
// value is read by no condition).
ORB_RANGE_CONDITION(COzeLandscapeLevelCondition, vegetationLevel)
ORB_RANGE_CONDITION(COzeBaseHeightCondition, baseHeight)
ORB_RANGE_CONDITION(COzeTemperaturCondition, temperature)
ORB_RANGE_CONDITION(COzeWaterDepthCondition, waterDepth)
ORB_RANGE_CONDITION(COzeLightCondition, light)

#undef ORB_RANGE_CONDITION

// The sharp conditions: single comparisons, no draw.
#define ORB_SHARP_CONDITION(Class, test)                                                                              \
    class Class : public COzeBaseCondition {                                                                          \
    public:                                                                                                           \
        CQelString getClassName() override { return CQelString(u## #Class); }                                        \
        bool check(const SPlacementInfo* info, int*) const override { return test; }                                  \
    };

ORB_SHARP_CONDITION(COzeGreenCondition, info->groundType == 1)
ORB_SHARP_CONDITION(COzeSandCondition, info->groundType == 206 || info->groundType == 5)
ORB_SHARP_CONDITION(COzeWaterCondition, info->waterDepth > 2.0f)
ORB_SHARP_CONDITION(COzeLowWaterCondition, info->waterDepth > 0.2 && info->waterDepth < 1.5f)
ORB_SHARP_CONDITION(COzeNoWaterCondition, info->waterDepth < 0.1)
ORB_SHARP_CONDITION(COzeNeverCondition, false)

#undef ORB_SHARP_CONDITION
