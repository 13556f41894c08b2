// The description of a placeable voxel-mesh object (chests, lamps, doors,
// gates, boats): what kind of object it is (Mode, 0 .. 26, decides the
// modules the entity builder adds), its game rules, placement rule and
// solid faces, and its orientations, each with the voxel boxes it takes,
// its connector boxes for wire networks, its origin, the shift and
// rotation of its model and its own copy of the object's voxel cells.
// The generators derive the orientations from boxes (see
// server/VoxelOrientations.h): one as given, or four quarter turns about y.
//
// The eight specialised kinds add the values of their modules (doors,
// signs, construction sets, detonators, ladders, boats, chests, lights).
// Every list checks its index (ORB_DESCRIPTION_LIST): these records are
// reachable from mods.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/GrowList.h"
#include "containers/OstrelData.h"
#include "description/DescriptionList.h"
#include "item/DescriptionField.h"
#include "item/EntityDescription.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "voxeltool/PlaceSystem.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

struct SVoxelMeshOrientationSpec;

// One voxel box (minimum inclusive, maximum exclusive) with its kind.
class CVoxelMeshDescription_MeshBox : public ReferenceADR {
public:
    CVoxelMeshDescription_MeshBox() = default;
    explicit CVoxelMeshDescription_MeshBox(const CIntBox& box, int32_t kind = 0) : m_Box(box), m_BoxKind(kind) {}
    // The unit box from the position to position + (1, 1, 1).
    explicit CVoxelMeshDescription_MeshBox(const CIVector3& position, int32_t kind = 0)
        : m_Box(position.x, position.y, position.z, position.x + 1, position.y + 1, position.z + 1), m_BoxKind(kind)
    {
    }
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription_MeshBox"); }

    ORB_DESCRIPTION_FIELD(CIntBox, Box, CIntBox(0, 0, 0, 4, 4, 4))
    ORB_DESCRIPTION_FIELD(int32_t, BoxKind, 0)
};

using MeshBoxList = CReferenceList<CVoxelMeshDescription_MeshBox>;

// One way of placing the object.
class CVoxelMeshDescription_Orientation : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription_Orientation"); }

    // The boxes the object takes, relative to the placement voxel.
    ORB_DESCRIPTION_LIST(CVoxelMeshDescription_MeshBox, Box, m_boxes)
    ORB_DESCRIPTION_FIELD(CIVector3, Origin, CIVector3(0, 0, 0))
    ORB_DESCRIPTION_FIELD(CVector3, ModelShift, CVector3(0, 0, 0))
    // Degrees about x, y and z.
    ORB_DESCRIPTION_FIELD(CVector3, ModelRotation, CVector3(0, 0, 0))
public:
    // The boxes where the object joins wire networks.
    ORB_DESCRIPTION_LIST(CVoxelMeshDescription_MeshBox, ConnectorBox, m_connectorBoxes)
    // The object's cells in this orientation (its own copy); none at first.
    ORB_DESCRIPTION_OBJECT(Array3DYContainer<TOstrelData>, VoxelData)

private:
    MeshBoxList m_boxes;
    MeshBoxList m_connectorBoxes;
};

class CVoxelMeshDescription : public CBaseEntityDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription"); }

    // The kinds of object; 13 has no name, and values outside 0 .. 26 build
    // like vmmNone.
    enum ModeKind : int32_t {
        vmmNone = 0,
        vmmLight = 1,
        vmmElectronicLight = 2,
        vmmLadder = 3,
        vmmConstructionSet = 4,
        vmmBed = 5,
        vmmSwingDoor = 6,
        vmmDoor = 7,
        vmmSlidingDoor = 8,
        vmmChest = 9,
        vmmSwitch = 10,
        vmmSign = 11,
        vmmElectronicOutput = 12,
        vmmStatic = 14,
        vmmOrigin = 15,
        vmmInhibitor = 16,
        vmmDetonator = 17,
        vmmLogicNot = 18,
        vmmLogicAnd = 19,
        vmmLogicOr = 20,
        vmmLogicNand = 21,
        vmmElectronicDoor = 22,
        vmmClock = 23,
        vmmFlipFlop = 24,
        vmmBoat = 25,
        vmmCampFire = 26,
    };

    // The kind of object (0 .. 26).
    ORB_DESCRIPTION_FIELD(int32_t, Mode, 1)
public:
    ORB_DESCRIPTION_LIST(CVoxelMeshDescription_Orientation, Orientations, m_orientations)
    // 0: one orientation, 1: four turned ones.
    ORB_DESCRIPTION_FIELD(int32_t, OrientationType, 0)
    ORB_DESCRIPTION_FIELD(bool, GameRules_HurtAble, false)
    ORB_DESCRIPTION_FIELD(float, GameRules_Health, 100.0f)
    // Only burn and blast damage count.
    ORB_DESCRIPTION_FIELD(bool, GameRules_OnlyFireDamage, true)
    ORB_DESCRIPTION_OBJECT(CPlaceSystem, PlaceMode)
    // How far the object can be used from (handed to its voxel module).
    ORB_DESCRIPTION_FIELD(float, UseDistance, 4.0f)
    ORB_DESCRIPTION_FIELD(float, ExpandBox, 0.0f)
    ORB_DESCRIPTION_OBJECT(CVoxelSolidInfo, VoxelSolidInfo)

public:
    // Kept for the mods' binding: no field, always false.
    bool getNeedFlatGround() const { return false; }
    void setNeedFlatGround(bool) {}

    // ---- the generators: their orientations follow those already listed;
    // the last call decides OrientationType. A given voxel array stays the
    // caller's: its origin moves to the boxes' minimum, and each of the
    // four orientations gets its own turned copy (the single orientation
    // gets none). Connector boxes are turned and keep their kinds.
    void createAutoOrientations(const CIntBox& box, const CIVector3& origin, const CVector3& modelShift,
                                Array3DYContainer<TOstrelData>* voxelData = nullptr);
    void createAuto4Orientations(const CIntBox& box, const CIVector3& origin, const CVector3& modelShift,
                                 Array3DYContainer<TOstrelData>* voxelData = nullptr,
                                 const MeshBoxList* connectorBoxes = nullptr);
    // Origin and model shift zero.
    void createAuto4Corner(const CIntBox& box, Array3DYContainer<TOstrelData>* voxelData = nullptr,
                           const MeshBoxList* connectorBoxes = nullptr);
    // Every box of the sequence in every orientation, in sequence order.
    void createAuto4OrientationsMulti(const std::vector<CIntBox>& boxes, const CIVector3& origin,
                                      const CVector3& modelShift, Array3DYContainer<TOstrelData>* voxelData = nullptr,
                                      const MeshBoxList* connectorBoxes = nullptr);
    void createAuto4CornerMulti(const std::vector<CIntBox>& boxes, Array3DYContainer<TOstrelData>* voxelData = nullptr,
                                const MeshBoxList* connectorBoxes = nullptr);

private:
    void appendOrientation(const SVoxelMeshOrientationSpec& spec);
    void appendFour(const std::vector<CIntBox>& boxes, const CIVector3& origin, const CVector3& modelShift,
                    Array3DYContainer<TOstrelData>* voxelData, const MeshBoxList* connectorBoxes);

    CReferenceList<CVoxelMeshDescription_Orientation> m_orientations;
};

class CVoxelMeshDescription_Door : public CVoxelMeshDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription_Door"); }
    // The door's movement from start to end, relative to the object.
    ORB_DESCRIPTION_FIELD(CVector3, Door_Start, CVector3(0, 0, 0))
    ORB_DESCRIPTION_FIELD(CVector3, Door_End, CVector3(0, 1, 0))
    ORB_DESCRIPTION_FIELD(CQelString, Door_Sound, CQelString())
    ORB_DESCRIPTION_FIELD(double, Door_SoundDuration, 2.0)
    ORB_DESCRIPTION_FIELD(float, Door_Force, 100.0f)
    ORB_DESCRIPTION_FIELD(float, Door_Speed, 1.0f)
};

class CVoxelMeshDescription_Sign : public CVoxelMeshDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription_Sign"); }
    ORB_DESCRIPTION_FIELD(CQelString, Sign_Material, CQelString())
    ORB_DESCRIPTION_FIELD(int32_t, Sign_ValueA, 128)
    ORB_DESCRIPTION_FIELD(int32_t, Sign_ValueB, 128)
};

class CVoxelMeshDescription_ConstructionSet : public CVoxelMeshDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription_ConstructionSet"); }
    ORB_DESCRIPTION_FIELD(CQelString, ConstructionMode_Mode, CQelString())
};

class CVoxelMeshDescription_Detonator : public CVoxelMeshDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription_Detonator"); }
    ORB_DESCRIPTION_FIELD(CVector3, Explosion_Position, CVector3(0, 0, 0))
    ORB_DESCRIPTION_FIELD(CQelString, Explosion_EffectName, CQelString())
};

class CVoxelMeshDescription_Ladder : public CVoxelMeshDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription_Ladder"); }
    ORB_DESCRIPTION_FIELD(CVector3, Ladder_Start, CVector3(0, 0, 0))
    ORB_DESCRIPTION_FIELD(CVector3, Ladder_End, CVector3(0, 1, 0))
};

class CVoxelMeshDescription_Boat : public CVoxelMeshDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription_Boat"); }
    ORB_DESCRIPTION_FIELD(CVector3, Boat_MotorPosition, CVector3(0, 0, 0))
    ORB_DESCRIPTION_FIELD(float, Boat_UserMaxDistance, 1.5f)
    ORB_DESCRIPTION_FIELD(float, Boat_PushImpulse, 25.0f)
};

class CVoxelMeshDescription_Chest : public CVoxelMeshDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription_Chest"); }
    ORB_DESCRIPTION_FIELD(float, Chest_MaxWeight, 250.0f)
};

class CVoxelMeshDescription_Light : public CVoxelMeshDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelMeshDescription_Light"); }
    ORB_DESCRIPTION_FIELD(CVector3, Light_Position, CVector3(0, 0, 0))
    ORB_DESCRIPTION_FIELD(CVector3, Light_Attenuation, CVector3(0, 0, 0.1f))
    ORB_DESCRIPTION_FIELD(bool, Light_Shadow, true)
    ORB_DESCRIPTION_FIELD(float, Light_MaxDistance, 4.0f)
    ORB_DESCRIPTION_FIELD(CVector4, Light_Color, CVector4(1, 1, 1, 1))
    ORB_DESCRIPTION_FIELD(float, Light_ColorFactor, 1.0f)
};

} // namespace QelGame
