// The node types a mod's block type paints and updates its cells with: a
// small plant (CSmallPlantInfo with its tree of parts) or leaf cards
// (CLeaf2NodeInfo), made for the server's voxel world by
// Server.ostrel_createSmallPlantInfo and ostrel_createLeaf2Info, handed to
// the block record (TOstrelBlockInfo.setNodeInfo) and defined with the block
// by Server.ostrel_createBlock. The world's meshing and update workers read
// them without a lock from then on: the builder freezes the node type and
// every part of its plant, and every later change throws
// IllegalStateException "<class> is in use by the voxel world" and changes
// nothing. A change needs permission_generationsystem_voxeltypes_entities;
// reading and making new parts need none.
%{
#include "voxel/types/LeafNodeInfo.h"
#include "voxel/types/NodeContexts.h"
#include "voxel/types/SmallPlant.h"
%}

ORB_COUNTED(COstrelNodeInfo)
ORB_COUNTED(CSmallPlantInfo)
ORB_COUNTED(CLeaf2NodeInfo)
ORB_COUNTED(CSmallPlantItem)
ORB_COUNTED(CSmallPlantRotation)
ORB_COUNTED(CSmallPlantStem)
ORB_COUNTED(CSmallPlantFern)
ORB_COUNTED(CSmallPlantLeafCloud)
ORB_COUNTED(CSmallPlantLayer)
ORB_COUNTED(CSmallPlantRectangle)
ORB_COUNTED(CSmallPlantRhombus)
ORB_COUNTED(CSmallPlantColor)

// A change of a node type or a part of its plant: the permission, then the
// freeze.
%define ORB_NODE_CHANGE(Class, Member)
%exception Class::Member {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES)
    if (arg1->isFrozen()) {
        throwJavaIllegalState(jenv, #Class " is in use by the voxel world");
        return $null;
    }
    ORB_CALL
}
%enddef
// A value member: its getter and its guarded setter.
%define ORB_NODE_VALUE(Class, Type, Name)
ORB_NODE_CHANGE(Class, set##Name)
%extend Class {
    Type get##Name() const { return $self->get##Name(); }
    void set##Name(Type v) { $self->set##Name(v); }
}
%enddef
%define ORB_NODE_LIST(Class, Item, Name)
ORB_NODE_CHANGE(Class, add##Name)
ORB_NODE_CHANGE(Class, insert##Name)
ORB_NODE_CHANGE(Class, remove##Name)
ORB_NODE_CHANGE(Class, delete##Name)
ORB_NODE_CHANGE(Class, clear##Name)
%extend Class {
    Item* get##Name(int index) const { return $self->get##Name(index); }
    int get##Name##Count() const { return $self->get##Name##Count(); }
    bool remove##Name(Item* element) { return $self->remove##Name(element); }
    bool delete##Name(int index) { return $self->delete##Name(index); }
    void clear##Name() { $self->clear##Name(); }
    int indexOf##Name(Item* element) const { return $self->indexOf##Name(element); }
}
%enddef

// The base of every node type: made by the server, never by a mod.
%nodefaultctor COstrelNodeInfo;
class COstrelNodeInfo : public ReferenceADR {
public:
    bool isFrozen() const;
};

// A climate range of a small plant's growth or survival: zero below
// zeroBelow, full from fullFrom to fullTo, zero above zeroAbove.
struct TOstrelClimateRange {
    float zeroBelow;
    float fullFrom;
    float fullTo;
    float zeroAbove;
    TOstrelClimateRange();
    TOstrelClimateRange(float zb, float ff, float ft, float za);
};

// One part of a small plant: material, colour, placement with its random
// spreads, and its sub-items (only rotations and stems paint them; add and
// insert refuse a part that would contain itself and answer null / false).
%nodefaultctor CSmallPlantItem;
class CSmallPlantItem : public ReferenceADR {
public:
    bool isFrozen() const;
};
ORB_NODE_VALUE(CSmallPlantItem, int32_t, Material)
ORB_NODE_VALUE(CSmallPlantItem, CVector4, BaseColor)
ORB_NODE_VALUE(CSmallPlantItem, CVector4, RandomBaseColor)
ORB_NODE_VALUE(CSmallPlantItem, CVector3, Position)
ORB_NODE_VALUE(CSmallPlantItem, CVector3, RandomPosition)
ORB_NODE_VALUE(CSmallPlantItem, CVector3, Rotation)
ORB_NODE_VALUE(CSmallPlantItem, CVector3, RandomRotation)
ORB_NODE_VALUE(CSmallPlantItem, CVector3, Scal)
ORB_NODE_VALUE(CSmallPlantItem, CVector3, RandomScal)
ORB_NODE_VALUE(CSmallPlantItem, bool, Collision)
ORB_NODE_LIST(CSmallPlantItem, CSmallPlantItem, Children)
%extend CSmallPlantItem {
    CSmallPlantItem* addChildren(CSmallPlantItem* element) { return $self->addChildren(element); }
    bool insertChildren(int index, CSmallPlantItem* element) { return $self->insertChildren(index, element); }
}

// Amount copies of the sub-items, turned about the vertical axis.
class CSmallPlantRotation : public CSmallPlantItem {
public:
    CSmallPlantRotation();
};
ORB_NODE_VALUE(CSmallPlantRotation, int32_t, Amount)
ORB_NODE_VALUE(CSmallPlantRotation, float, Variance)

// A stem that bends and turns as it grows, with its sub-items at the top.
class CSmallPlantStem : public CSmallPlantItem {
public:
    CSmallPlantStem();
};
ORB_NODE_VALUE(CSmallPlantStem, int32_t, StemType)
ORB_NODE_VALUE(CSmallPlantStem, float, Height)
ORB_NODE_VALUE(CSmallPlantStem, float, HeightVariance)
ORB_NODE_VALUE(CSmallPlantStem, float, RoundRadius)
ORB_NODE_VALUE(CSmallPlantStem, CVector3, RotationPerMeter)
ORB_NODE_VALUE(CSmallPlantStem, CVector3, RotationPerMeterVariance)
ORB_NODE_VALUE(CSmallPlantStem, float, RandomSizeVariance)
ORB_NODE_VALUE(CSmallPlantStem, bool, PaintStem)
ORB_NODE_VALUE(CSmallPlantStem, bool, ScalWithGrowLevel)
ORB_NODE_VALUE(CSmallPlantStem, int32_t, Division)
ORB_NODE_VALUE(CSmallPlantStem, CVector2, Size)
ORB_NODE_VALUE(CSmallPlantStem, int32_t, TextureOrientation)

// A fern frond.
class CSmallPlantFern : public CSmallPlantItem {
public:
    CSmallPlantFern();
};
ORB_NODE_VALUE(CSmallPlantFern, CVector2, Size)
ORB_NODE_VALUE(CSmallPlantFern, float, Height)
ORB_NODE_VALUE(CSmallPlantFern, float, FernAngle)
ORB_NODE_VALUE(CSmallPlantFern, float, HeightVariance)
ORB_NODE_VALUE(CSmallPlantFern, bool, ScalWithGrowLevel)
ORB_NODE_VALUE(CSmallPlantFern, bool, DistanceShading)

// A cloud of leaf cards.
class CSmallPlantLeafCloud : public CSmallPlantItem {
public:
    CSmallPlantLeafCloud();
};
ORB_NODE_VALUE(CSmallPlantLeafCloud, int32_t, Amount)
ORB_NODE_VALUE(CSmallPlantLeafCloud, float, Radius)
ORB_NODE_VALUE(CSmallPlantLeafCloud, float, XMin)
ORB_NODE_VALUE(CSmallPlantLeafCloud, float, XSize)
ORB_NODE_VALUE(CSmallPlantLeafCloud, bool, OnlyYRotation)
ORB_NODE_VALUE(CSmallPlantLeafCloud, float, OnlyYRotation_XVariance)
ORB_NODE_VALUE(CSmallPlantLeafCloud, bool, ScalWithGrowLevel)

// A flat layer (the rectangle's and the rhombus's shape).
%nodefaultctor CSmallPlantLayer;
class CSmallPlantLayer : public CSmallPlantItem {
public:
};
ORB_NODE_VALUE(CSmallPlantLayer, float, BorderPosition)
ORB_NODE_VALUE(CSmallPlantLayer, CVector2, Size)
class CSmallPlantRectangle : public CSmallPlantLayer {
public:
    CSmallPlantRectangle();
};
class CSmallPlantRhombus : public CSmallPlantLayer {
public:
    CSmallPlantRhombus();
};

// A colour record for content; nothing paints it, and no node type holds
// it (the mod's own).
class CSmallPlantColor : public ReferenceADR {
public:
    CSmallPlantColor();
    CVector3 getColor() const;
    void setColor(CVector3 v);
};

// The small plant: painting (MaxLod, RandomRotation, Origin, the grow
// scaling), growth (MaxGrowLevel 1..15 and GrowPeriod at least 1, else the
// setter answers false and nothing changes; GrowPhase, GrowChance,
// FullGrownMode 0 turns into NextType and 1 stays; GroundType, CrowdRadius,
// LiquidAbove and the six climate ranges), the shape parameters and the
// top-level parts. Mode 2 builds a structure the binding does not show.
%nodefaultctor CSmallPlantInfo;
class CSmallPlantInfo : public COstrelNodeInfo {
public:
};
ORB_NODE_VALUE(CSmallPlantInfo, int32_t, MaxLod)
ORB_NODE_VALUE(CSmallPlantInfo, bool, RandomRotation)
ORB_NODE_VALUE(CSmallPlantInfo, CVector3, Origin)
ORB_NODE_VALUE(CSmallPlantInfo, bool, ScalWithGrowLevel)
ORB_NODE_VALUE(CSmallPlantInfo, bool, Growing)
ORB_NODE_VALUE(CSmallPlantInfo, int32_t, GrowPhase)
ORB_NODE_VALUE(CSmallPlantInfo, float, GrowChance)
ORB_NODE_VALUE(CSmallPlantInfo, int32_t, FullGrownMode)
ORB_NODE_VALUE(CSmallPlantInfo, int32_t, NextType)
ORB_NODE_VALUE(CSmallPlantInfo, int32_t, GroundType)
ORB_NODE_VALUE(CSmallPlantInfo, int32_t, CrowdRadius)
ORB_NODE_VALUE(CSmallPlantInfo, int32_t, StructureYOffset)
ORB_NODE_VALUE(CSmallPlantInfo, bool, LiquidAbove)
ORB_NODE_VALUE(CSmallPlantInfo, TOstrelClimateRange, GrowTemperature)
ORB_NODE_VALUE(CSmallPlantInfo, TOstrelClimateRange, GrowClimate)
ORB_NODE_VALUE(CSmallPlantInfo, TOstrelClimateRange, GrowHeight)
ORB_NODE_VALUE(CSmallPlantInfo, TOstrelClimateRange, SurviveTemperature)
ORB_NODE_VALUE(CSmallPlantInfo, TOstrelClimateRange, SurviveClimate)
ORB_NODE_VALUE(CSmallPlantInfo, TOstrelClimateRange, SurviveHeight)
ORB_NODE_VALUE(CSmallPlantInfo, float, ParamA)
ORB_NODE_VALUE(CSmallPlantInfo, float, ParamB)
ORB_NODE_VALUE(CSmallPlantInfo, float, ParamC)
ORB_NODE_CHANGE(CSmallPlantInfo, setMaxGrowLevel)
ORB_NODE_CHANGE(CSmallPlantInfo, setGrowPeriod)
ORB_NODE_LIST(CSmallPlantInfo, CSmallPlantItem, Children)
%extend CSmallPlantInfo {
    int32_t getMaxGrowLevel() const { return $self->getMaxGrowLevel(); }
    bool setMaxGrowLevel(int32_t v) { return $self->setMaxGrowLevel(v); }
    int32_t getGrowPeriod() const { return $self->getGrowPeriod(); }
    bool setGrowPeriod(int32_t v) { return $self->setGrowPeriod(v); }
    void addChildren(CSmallPlantItem* element) { $self->addChildren(element); }
    bool insertChildren(int index, CSmallPlantItem* element) { return $self->insertChildren(index, element); }
}

// Leaf cards: type 0-2 a leaf sheet, 3 a leaf cloud from the cell, 4 a
// cloud of CardCount cards (at most 64) of CardSize spread over CardSpread
// and scaled by CardScale; the material they are drawn with.
%nodefaultctor CLeaf2NodeInfo;
class CLeaf2NodeInfo : public COstrelNodeInfo {
public:
};
ORB_NODE_VALUE(CLeaf2NodeInfo, float, CardSize)
ORB_NODE_VALUE(CLeaf2NodeInfo, float, CardSpread)
ORB_NODE_VALUE(CLeaf2NodeInfo, float, CardCount)
ORB_NODE_VALUE(CLeaf2NodeInfo, CVector3, CardScale)
ORB_NODE_VALUE(CLeaf2NodeInfo, int32_t, Type)
ORB_NODE_VALUE(CLeaf2NodeInfo, int32_t, Material)

// The block record's node type (none by default; the builder freezes it).
%extend QelGame::TOstrelBlockInfo {
    COstrelNodeInfo* getNodeInfo() const { return $self->getNodeInfo(); }
    void setNodeInfo(COstrelNodeInfo* info) { $self->setNodeInfo(info); }
}

// The server's makers of node types for its voxel world (null, logged,
// without one); their permission is in Permissions.i's table.
%extend QelGame::Server {
    CSmallPlantInfo* ostrel_createSmallPlantInfo() { return $self->ostrel_createSmallPlantInfo(); }
    CLeaf2NodeInfo* ostrel_createLeaf2Info() { return $self->ostrel_createLeaf2Info(); }
}
