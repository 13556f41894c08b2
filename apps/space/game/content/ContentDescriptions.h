// The small content description kinds: a voxel tool (made by mods) and a
// block shape. Plain records like their base: no checks, no behaviour.
#pragma once

#include <cstdint>

#include "item/DescriptionField.h"
#include "item/EntityDescription.h"
#include "voxeltool/ShapeGenerators.h"

namespace QelGame {

class CVoxelToolDescription : public CBaseEntityDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelToolDescription"); }

    // The tool kind (the slot of a block's tool values it uses).
    ORB_DESCRIPTION_FIELD(int32_t, OstrelTool, 0)
    ORB_DESCRIPTION_FIELD(float, Strength, 1.0f)
};

class CVoxelShapeDescription : public CBaseEntityDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelShapeDescription"); }

    // Fills a box with the shape's voxels; none at first.
    ORB_DESCRIPTION_OBJECT(CBlockShapeGenerator, ShapeGenerator)
};

} // namespace QelGame
