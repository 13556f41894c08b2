// Distribution types: how candidate points of the world population are
// spread, and the conditions a point must meet before any object of the
// group is offered it. CPoisonDiskDistribution spreads a jittered grid and
// places one object or a small group at each accepted point; the helpers
// below give its candidate of a cell, the first object offered there and
// the group members' draws, for the placing job.
#pragma once

#include "description/DescriptionList.h"
#include "voxel/generate/population/PlacementConditions.h"

class CDistributionType : public ReferenceADR, public CPopulationFrozen {
public:
    CQelString getClassName() override { return CQelString(u"CDistributionType"); }

    // The condition list; add and insert are refused while frozen.
    ORB_DESCRIPTION_LIST_REFUSING(COzeBaseCondition, Conditions, m_conditions, refusesCondition)
    // The conditions in list order; no at the first no (the rest are not
    // asked), yes for an empty list.
    bool checkConditions(const SPlacementInfo* info, int* counter) const;
    // Freezes the type and its conditions.
    void freezeAll();

private:
    bool refusesCondition(COzeBaseCondition* condition) const;
    CReferenceList<COzeBaseCondition> m_conditions;
};

class CPoisonDiskDistribution : public CDistributionType {
public:
    CQelString getClassName() override { return CQelString(u"CPoisonDiskDistribution"); }

    CVector2 getGridSize() const { return m_gridSize; }
    void setGridSize(CVector2 v);
    CVector2 getRandomness() const { return m_randomness; }
    void setRandomness(CVector2 v);
    bool getSinglePlacement() const { return m_singlePlacement; }
    void setSinglePlacement(bool v);
    int getMinGroupSize() const { return m_minGroupSize; }
    void setMinGroupSize(int v);
    int getMaxGroupSize() const { return m_maxGroupSize; }
    void setMaxGroupSize(int v);
    float getGroupRadius() const { return m_groupRadius; }
    void setGroupRadius(float v);

    // The candidate of cell (l, k) for the group with index groupIndex of
    // level `level` (metres, y 0), and the index of the first of objectCount
    // objects offered there (0 when there are none).
    CVector2 candidate(int l, int k, int level, int groupIndex, int* firstObject, int objectCount) const;
    // The group size at a point (its own draw counter, starting at 100 and
    // left after the size draw for the members), 0..100.
    int groupSize(const SPlacementInfo& info, int* groupCounter) const;
    // A member's offset along (x, z) from the next two draws; false when it
    // falls outside the disc (nothing is placed, the member still counts).
    bool groupOffset(const SPlacementInfo& info, int* groupCounter, CVector2* offset) const;

private:
    CVector2 m_gridSize{32.0f, 32.0f};
    CVector2 m_randomness{32.0f, 32.0f};
    bool m_singlePlacement = true;
    int m_minGroupSize = 1;
    int m_maxGroupSize = 5;
    float m_groupRadius = 10.0f;
};

// The distributions of the game's own objects, handed to the mods so their
// objects can share them. Holds no references.
struct SOstrelDistributionInfo {
    CPoisonDiskDistribution* m_trees = nullptr;
    CPoisonDiskDistribution* m_cactus = nullptr;
    CPoisonDiskDistribution* m_fern = nullptr;
    CPoisonDiskDistribution* m_smallplants = nullptr;
    CPoisonDiskDistribution* m_stonering = nullptr;
    CPoisonDiskDistribution* m_groupofstones = nullptr;
    CPoisonDiskDistribution* m_stones = nullptr;
    CPoisonDiskDistribution* m_reserved = nullptr;
};
