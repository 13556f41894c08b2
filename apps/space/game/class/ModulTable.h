// The rows of the creatable module classes in the table of module classes:
// a class's row is its position in that table, and the store describes the
// registered classes in row order, whatever the order in which the linker
// places the static initialisers. The editor's module menu and the
// description files list the classes in this order.
//
// The entity library's own module classes keep their rows in
// store/EntityModulRows.h (marked below where they stand). Rows of classes
// that are not built yet are kept so that their place is fixed. Module
// classes that the table does not list take rows after its last row.
#pragma once

#include "store/EntityModulRows.h"

namespace QelGame {

enum GameModulRow : int {
    // Dungeon and building patterns (apps/space/game/pattern)
    rowCPattern_Base = 1,
    rowCPattern_Group = 2,
    rowCPattern_Box = 3,
    rowCPattern_Instanced = 4,
    rowCPattern_Stairs = 5,
    rowCPattern_CheckEnvironment = 6,
    rowCPattern_Layout = 7,
    rowCPattern_LayoutXY = 8,
    rowCPattern_LayoutBox = 9,
    rowCPattern_LayoutBorder = 10,
    rowCPattern_LayoutLayer = 11,
    rowCPattern_LayoutRandomLayer = 12,
    rowCPattern_SubPattern = 13,
    rowCPattern_Root_Generator = 14,
    rowCPattern_BuildingPattern = 15,
    // Item, model, property and activator modules
    rowItemModel = 16,
    rowItemModul = 17,
    rowBoolInstanceProperty = 18,
    rowLineAktivatorModul = 19,
    rowPermanentLineAktivatorModul = 20,
    rowRigidBodyMovement = 21,
    rowSkeletModelModul = 22,
    // Walk and water movement, landscape markers
    rowWalkMovement = 23,
    rowWaterMovementModul = 24,
    rowLandscapeMarker = 25,
    // Effect modules
    // 26: rowEffectReceiverModul (the entity library)
    // 27: rowEffectOnceRay (the entity library)
    // 28: rowEffectOncePoint (the entity library)
    // 29: rowEffectSenderModul (the entity library)
    rowLineSenderModul = 30,
    // 31: rowPointSenderModul (the entity library)
    // Property and sense modules
    rowReadForeignPropertyInt = 32,
    rowIntInstanceProperty = 33,
    rowSenseReceiverUnit = 34,
    rowDefaultSenseReceiverUnit = 35,
    rowSenseReceiverModul = 36,
    // Property and movement modules
    rowReadForeignPropertyBool = 37,
    rowPushableMovement = 38,
    rowSensorMovementModul = 39,
    rowPlayerMovement = 40,
    rowMonsterMovement = 41,
    // Movement modules and their special controls
    rowMovementModul = 42,
    rowSpecialMovementControl = 43,
    rowNoneMovementControl = 44,
    rowLadderMovementControl = 45,
    rowBoatMovementControl = 46,
    rowNoneMovementModul = 47,
    rowDirProperty = 48,
    // AI, animation-state, collision, steering and value modules (ai/AIModulCatalogue.cpp)
    rowBaseAIMovementModul = 49,
    rowEnemyReceiver = 50,
    rowBaseCollisionModul = 51,
    rowBoxCollisionModul = 52,
    rowSphereCollisionModul = 53,
    rowCapsuleZCollisionModul = 54,
    rowCylinderZCollisionModul = 55,
    rowConvexCollisionModul = 56,
    rowTriMeshCollisionModul = 57,
    rowBaseStateMachine = 58,
    rowStateMachineModul = 59,
    rowParallelStateModul = 60,
    rowAnimationCurveSource = 61,
    rowHangInModul = 62,
    rowMainAnimationStateModul = 63,
    rowAnimationTraceModul = 64,
    rowAnimationMaskModul = 65,
    rowAnimationRenameMapModul = 66,
    rowAnimationCommandModul = 67,
    rowAnimationModul = 68,
    rowAnimationCurveModul = 69,
    rowAnimationState = 70,
    rowMotionBlendingChildModul = 71,
    rowMotionBlendingModul = 72,
    rowMotionBlendingState = 73,
    rowLowLevelMotionControl = 74,
    rowApplySteeringMovementModul = 75,
    rowApplySteeringRotationModul = 76,
    rowCombineMovementModul = 77,
    rowSeekModul = 78,
    rowStopModul = 79,
    rowWanderWaterModul = 80,
    rowWanderConstraint = 81,
    rowWander_WorldCollisionConstraint = 82,
    rowWander_StayInWater = 83,
    rowWander_NoWater = 84,
    rowWander_DistanceConstraint = 85,
    rowWanderWithContraints = 86,
    rowWanderModul = 87,
    rowObstacleAvoidanceModul = 88,
    rowSeperationModul = 89,
    rowAlignmentModul = 90,
    rowCohesionModul = 91,
    rowFleeModul = 92,
    rowArriveModul = 93,
    rowPursuitFilterModul = 94,
    rowAddVector4Modul = 95,
    rowBlendVector4Modul = 96,
    rowComposeVector4Modul = 97,
    rowScalVector4Modul = 98,
    rowAddVector3Modul = 99,
    rowDotVector3Modul = 100,
    rowAngleVector3Modul = 101,
    rowIfModul = 102,
    rowClockModul = 103,
    rowNormalizeVector3Modul = 104,
    rowComposeVector3Modul = 105,
    rowBlendVector3Modul = 106,
    rowScalVector3Modul = 107,
    rowLengthVector3Modul = 108,
    rowLengthVector4Modul = 109,
    rowEntityYRotationModul = 110,
    rowAddFloatModul = 111,
    rowBlendFloatModul = 112,
    rowMulFloatModul = 113,
    rowAddIntModul = 114,
    rowMulIntModul = 115,
    rowTimeModul = 116,
    rowDayTimeModul = 117,
    rowBoolToFloatModul = 118,
    rowBoolToIntModul = 119,
    rowBoolToVector3Modul = 120,
    rowEntityDataVector3Modul = 121,
    rowEntityStoreModul = 122,
    rowPlaceInSubModul = 123,
    rowPlaceInParentModul = 124,
    // First-person game rules
    rowFirstPersonGameRules = 125,
    // Goal AI modules
    rowGoalAIContainerModul = 126,
    rowGoalAIModul = 127,
    rowGoalAI_MovementModul = 128,
    rowGoalAI_SelectorModul = 129,
    rowGoalAI_SequenceModul = 130,
    rowGoalAI_PriorityModul = 131,
    rowGoalAI_AIControllerModul = 132,
    // AI controller
    rowAIController = 133,
    // Basic game modules
    rowGameRulesModul = 134,
    rowDefaultActivator = 135,
    // The last row of the table.
    rowLastTableModul = rowDefaultActivator,
};

} // namespace QelGame
