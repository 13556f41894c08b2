// The description of one block type that the content fills and hands to
// the block item builder; the block module copies it (setFromDescription).
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "core/QelOB.h"
#include "text/QelString.h"
#include "voxeltool/OstrelToolInfo.h"

namespace QelGame {

class CVoxelBlockDescription : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelBlockDescription"); }

#define ORB_DESCRIPTION_FIELD(Type, Name, Default)                                                                    \
public:                                                                                                               \
    Type get##Name() const { return m_##Name; }                                                                       \
    void set##Name(const Type& value) { m_##Name = value; }                                                           \
                                                                                                                      \
private:                                                                                                              \
    Type m_##Name = Default;

    ORB_DESCRIPTION_FIELD(CQelString, Name, CQelString())
    ORB_DESCRIPTION_FIELD(float, Health, 100.0f)
    ORB_DESCRIPTION_FIELD(int32_t, BlockMode, 2)
    ORB_DESCRIPTION_FIELD(int32_t, RegisterMode, 1)
    ORB_DESCRIPTION_FIELD(CQelString, MaterialName, CQelString())
    ORB_DESCRIPTION_FIELD(bool, TotalFilled, true)
    ORB_DESCRIPTION_FIELD(bool, BlockOptionA, false)
    ORB_DESCRIPTION_FIELD(bool, BurnAble, false)
    ORB_DESCRIPTION_FIELD(bool, Renewable, false)
    ORB_DESCRIPTION_FIELD(bool, UserPlaceAble, true)
    ORB_DESCRIPTION_FIELD(bool, BlockOptionB, false)
    ORB_DESCRIPTION_FIELD(bool, Collision, true)
    ORB_DESCRIPTION_FIELD(bool, BlockOptionC, true)
    ORB_DESCRIPTION_FIELD(bool, BlockOptionD, false)
    ORB_DESCRIPTION_FIELD(int32_t, PickUpBlockType, 37)
    ORB_DESCRIPTION_FIELD(float, ExperiencePoints, 0.0f)
    ORB_DESCRIPTION_FIELD(float, Hardness, 4.0f)
    ORB_DESCRIPTION_FIELD(bool, ElectronicContact, false)
    ORB_DESCRIPTION_FIELD(int32_t, BlockTypeValueA, 1)
    ORB_DESCRIPTION_FIELD(float, BlockTypeFactorA, 0.5f)
    ORB_DESCRIPTION_FIELD(float, BlockTypeFactorB, 0.0f)
    ORB_DESCRIPTION_FIELD(int32_t, BlockTypeValueB, 1)
    ORB_DESCRIPTION_FIELD(int32_t, HeatSpread, 4)
    ORB_DESCRIPTION_FIELD(int32_t, SmeltResult, 37)
    ORB_DESCRIPTION_FIELD(float, SmeltFactor, 0.25f)
#undef ORB_DESCRIPTION_FIELD

public:
    COstrelToolInfo* getToolInfo() const { return m_toolInfo.get(); }
    void setToolInfo(COstrelToolInfo* info) { m_toolInfo = info; }

private:
    qel_refptr<COstrelToolInfo> m_toolInfo{new COstrelToolInfo()};
};

} // namespace QelGame
