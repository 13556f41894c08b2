// The rows of the game's creatable module classes in the table of module
// classes: the store describes the registered classes in row order, so the
// editor's module menu and the description files list them in this order.
// The entity library's own module classes take the rows below 16.
#pragma once

namespace QelGame {

enum GameModulRow : int {
    rowItemModel = 16,
    rowItemModul = 17,
    rowBoolInstanceProperty = 18,
    rowLineAktivatorModul = 19,
    rowPermanentLineAktivatorModul = 20,
    rowRigidBodyMovement = 21,
    rowSkeletModelModul = 22,
    rowNoneMovementModul = 23,
    rowMovementModul = 24,
    rowSpecialMovementControl = 25,
    rowWalkMovement = 26,
    rowPlayerMovement = 27,
    rowMonsterMovement = 28,
    rowNoneMovementControl = 29,
    rowLadderMovementControl = 30,
    rowBoatMovementControl = 31,
    rowLineSenderModul = 32,
    rowIntInstanceProperty = 40,
    rowReadForeignPropertyInt = 41,
    rowReadForeignPropertyBool = 42,
    rowDirProperty = 43,
    rowSensorMovementModul = 50,
    rowPushableMovement = 51,
    rowDefaultActivator = 90,
    rowSenseReceiverModul = 91,
    rowSenseReceiverUnit = 92,
    rowDefaultSenseReceiverUnit = 93,
    rowGameRulesModul = 110,
    rowWaterMovementModul = 180,
    rowLandscapeMarker = 181,
    rowAIController = 210,
    rowGoalAIModul = 211,
    rowBaseStateMachine = 240,
    rowStateMachineModul = 241,
    rowParallelStateModul = 242,
    rowEnemyReceiver = 260,
    rowLowLevelMotionControl = 370,
};

} // namespace QelGame
