// The description of an inventory item or hand tool before it becomes an
// entity class: a plain record the content builders and mods fill and the
// builders read (the item module takes its texts, icons, cost and weight
// from it). The kinds derived from it (blocks, tools, shapes, placeable
// objects) come with the content.
#pragma once

#include "core/QelOB.h"
#include "item/DescriptionField.h"
#include "math/Box.h"
#include "text/QelString.h"

namespace QelGame {

class CBaseEntityDescription : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CBaseEntityDescription"); }

    ORB_DESCRIPTION_FIELD(CQelString, Name, CQelString())
    ORB_DESCRIPTION_FIELD(bool, IsItem, true)
    ORB_DESCRIPTION_FIELD(CQelString, ItemName, CQelString())
    ORB_DESCRIPTION_FIELD(CQelString, ItemDescription, CQelString())
    ORB_DESCRIPTION_FIELD(CQelString, ItemBookText, CQelString())
    ORB_DESCRIPTION_FIELD(bool, ItemIsBook, false)
    ORB_DESCRIPTION_FIELD(bool, UseBBox, false)
    ORB_DESCRIPTION_FIELD(CBox, BoundingBox, CBox(0, 0, 0, 1, 1, 1))
    ORB_DESCRIPTION_FIELD(float, MaxDistance, 64.0f)
    ORB_DESCRIPTION_FIELD(int, ListPosition, 0)
    ORB_DESCRIPTION_FIELD(float, Cost, 0)
    ORB_DESCRIPTION_FIELD(float, Weight, 0)
    ORB_DESCRIPTION_FIELD(CQelString, HelpString, CQelString())
    ORB_DESCRIPTION_FIELD(CQelString, PrimaryIcon, CQelString())
    ORB_DESCRIPTION_FIELD(CQelString, SecondaryIcon, CQelString())
    ORB_DESCRIPTION_FIELD(int, IconMode, 0)
    ORB_DESCRIPTION_FIELD(bool, GroupAble, true)
    ORB_DESCRIPTION_FIELD(bool, UseAble, true)
    ORB_DESCRIPTION_FIELD(int, GravityLevelModify, 1)
    ORB_DESCRIPTION_FIELD(CQelString, WorldMesh, CQelString())
    ORB_DESCRIPTION_FIELD(CQelString, WorldMeshActive, CQelString())
    ORB_DESCRIPTION_FIELD(CQelString, FirstPersonSkin, CQelString())
    ORB_DESCRIPTION_FIELD(CQelString, FirstPersonSkelet, CQelString())
};

} // namespace QelGame
