// Rocks and stone rings: placed objects whose place builds a shape of
// several instances (a single rock, a cluster, a boulder field, a stack; a
// ring of standing stones around a flat centre stone), each drawn later as
// one stone element sized from noise of its voxel.
#pragma once

#include "voxel/generate/population/PlacedObjects.h"

class COstrelRock : public COstrelEntity {
public:
    // Tries of one boulder field at most; a field of tiny stones would
    // otherwise make millions.
    static constexpr int kMaxFieldTries = 4096;

    CQelString getClassName() override { return CQelString(u"COstrelRock"); }
    // Mode 0 single, 1 cluster, 2 field, 3 stack; other modes place nothing.
    void place(const CVector3* position, const SPlacementInfo* info, COzeCreatorInterface* creator) override;
    void generate(SObjectGenerateInfo* context, COzeCreatorInterface* creator) override;

    // Radii in metres; a component of 0 or less is refused (log line).
    CVector3 getMinSize() const { return m_minSize; }
    void setMinSize(CVector3 size);
    CVector3 getMaxSize() const { return m_maxSize; }
    void setMaxSize(CVector3 size);
    int getRockMode() const { return m_rockMode; }
    void setRockMode(int mode);
    int getBlockType() const { return m_blockType; }
    void setBlockType(int type);

private:
    CVector3 m_minSize{2.0f, 1.0f, 2.0f};
    CVector3 m_maxSize{4.0f, 3.0f, 4.0f};
    int m_rockMode = 0;
    int m_blockType = 2;
};

// Variant 0: a ring stone (narrow and tall); 1: the centre stone.
class COstrelStoneRing : public COstrelEntity {
public:
    CQelString getClassName() override { return CQelString(u"COstrelStoneRing"); }
    void place(const CVector3* position, const SPlacementInfo* info, COzeCreatorInterface* creator) override;
    void generate(SObjectGenerateInfo* context, COzeCreatorInterface* creator) override;
};
