// The one registration unit of the AI, animation-state and steering modules.
// Static objects of one source file are made in the order they are defined,
// so this file fixes the order of registration: the event classes first
// (each its factory and its class creator), then the classes in catalogue
// order (a module class its registrar, then its creator; a record class its
// creator alone). The class registry keeps the first creator of a code, so
// this order is what makes the code 768594 answer BaseStateMachine, never a
// state class derived from it. A class is entered here by the change that
// builds it, at its place in the catalogue.
#include "action/SwordController.h"
#include "ai/AIEventSenderEvents.h"
#include "ai/BaseMainAI.h"
#include "ai/ChangeActions.h"
#include "ai/EnemyReceiver.h"
#include "ai/LowLevelMotionControl.h"
#include "ai/StateMachine.h"
#include "ai/StateMachineEvents.h"
#include "animation/AnimationModuls.h"
#include "animation/AnimationStates.h"
#include "animation/AnimationTrace.h"
#include "animation/MainAnimationStateModul.h"
#include "class/ModulTable.h"
#include "collision/CollisionModuls.h"
#include "event/EventRegistration.h"
#include "io/ClassRegistry.h"
#include "steering/ApplySteering.h"
#include "steering/CombineMovementModul.h"
#include "steering/Flocking.h"
#include "steering/ObstacleAvoidance.h"
#include "steering/SeekBehaviours.h"
#include "steering/Wander.h"
#include "steering/WanderConstraints.h"
#include "store/GeneralStore.h"
#include "value/EntityValues.h"
#include "value/IfModulEvents.h"
#include "value/ScalarValues.h"
#include "value/TimeValues.h"
#include "value/VectorValues.h"

// The creator of a module class, entered after its registrar.
#define QEL_REGISTER_AI_MODUL(Class, row) \
    QEL_REGISTER_MODUL(Class, row);       \
    QEL_REGISTER_MODUL_CREATOR(Class, SCode(Class::classNumber))

namespace QelGame {

// ---- event classes: 4685, 4686, 4687, 16542, 13000, 13001, 13002
QEL_REGISTER_EVENT(Event_SwordController_swingAnimation);
// Event classes go in by name alone, with no table row and no SCode argument. The order follows
// the list of numbers above and is not numeric: 16542 stands before 13000.
QEL_REGISTER_EVENT(Event_SwordController_loadAnimation);
QEL_REGISTER_EVENT(Event_SwordController_unloadAnimation);
QEL_REGISTER_EVENT(Event_IfModul_trigger);
QEL_REGISTER_EVENT(Event_RelaySensor_triggerNotifyEvent);
// These two events belong to BaseStateMachine, whose own entry comes much further down. That is
// the general pattern here: an event's entry does not wait for the class it is named after, so no
// event may be moved down beside its module.
QEL_REGISTER_EVENT(Event_BaseStateMachine_changeToNewParentState);
QEL_REGISTER_EVENT(Event_BaseStateMachine_trigger_notifyEvent);

// ---- classes, in catalogue order
QEL_REGISTER_AI_MODUL(BaseAIMovementModul, rowBaseAIMovementModul);
// Written out, this entry becomes QEL_REGISTER_MODUL(EnemyReceiver, rowEnemyReceiver); followed by
// QEL_REGISTER_MODUL_CREATOR(EnemyReceiver, SCode(EnemyReceiver::classNumber)). The macro leaves
// its last statement open, so the semicolon typed here is the one that closes the creator.
QEL_REGISTER_AI_MODUL(EnemyReceiver, rowEnemyReceiver);
// A record class has no row to hand over, so it takes the plain class macro and spells out its
// code. That code is read through the class name: a class without a classNumber of its own would
// pass on the one it inherits, and as the first creator of a code is kept, a base has to stand
// above its derived classes.
QEL_REGISTER_CLASS(ActionCondition, SCode(ActionCondition::classNumber));
QEL_REGISTER_CLASS(ActionBoolCondition, SCode(ActionBoolCondition::classNumber));
QEL_REGISTER_CLASS(ActionTriggerCondition, SCode(ActionTriggerCondition::classNumber));
QEL_REGISTER_CLASS(ActionFloatCondition, SCode(ActionFloatCondition::classNumber));
QEL_REGISTER_CLASS(ActionIntCondition, SCode(ActionIntCondition::classNumber));
QEL_REGISTER_CLASS(ConditionsChangeAction, SCode(ConditionsChangeAction::classNumber));
QEL_REGISTER_AI_MODUL(BaseCollisionModul, rowBaseCollisionModul);
QEL_REGISTER_AI_MODUL(BoxCollisionModul, rowBoxCollisionModul);
QEL_REGISTER_AI_MODUL(SphereCollisionModul, rowSphereCollisionModul);
QEL_REGISTER_AI_MODUL(CapsuleZCollisionModul, rowCapsuleZCollisionModul);
QEL_REGISTER_AI_MODUL(CylinderZCollisionModul, rowCylinderZCollisionModul);
QEL_REGISTER_AI_MODUL(ConvexCollisionModul, rowConvexCollisionModul);
QEL_REGISTER_AI_MODUL(TriMeshCollisionModul, rowTriMeshCollisionModul);
// This entry has to stay above every class that derives from BaseStateMachine. The timed states in
// ai/AIStates.h derive from it too, declare no classNumber and are built by code, so they have no
// entry here; entering one would offer the inherited number a second time, and the creator entered
// here would still be the one that answers.
QEL_REGISTER_AI_MODUL(BaseStateMachine, rowBaseStateMachine);
QEL_REGISTER_AI_MODUL(StateMachineModul, rowStateMachineModul);
QEL_REGISTER_AI_MODUL(ParallelStateModul, rowParallelStateModul);
QEL_REGISTER_AI_MODUL(AnimationCurveSource, rowAnimationCurveSource);
QEL_REGISTER_AI_MODUL(HangInModul, rowHangInModul);
QEL_REGISTER_AI_MODUL(MainAnimationStateModul, rowMainAnimationStateModul);
QEL_REGISTER_AI_MODUL(AnimationTraceModul, rowAnimationTraceModul);
// Records stay at their catalogue place among the modules instead of being gathered in a block of
// their own. Changing one of these lines to the module macro would also need a row for the class,
// because that macro names one.
QEL_REGISTER_CLASS(AnimationJointEntry, SCode(AnimationJointEntry::classNumber));
QEL_REGISTER_AI_MODUL(AnimationMaskModul, rowAnimationMaskModul);
QEL_REGISTER_CLASS(AnimationRenameEntry, SCode(AnimationRenameEntry::classNumber));
QEL_REGISTER_AI_MODUL(AnimationRenameMapModul, rowAnimationRenameMapModul);
QEL_REGISTER_AI_MODUL(AnimationCommandModul, rowAnimationCommandModul);
QEL_REGISTER_AI_MODUL(AnimationModul, rowAnimationModul);
QEL_REGISTER_CLASS(AnimationPoint, SCode(AnimationPoint::classNumber));
QEL_REGISTER_AI_MODUL(AnimationCurveModul, rowAnimationCurveModul);
QEL_REGISTER_AI_MODUL(AnimationState, rowAnimationState);
QEL_REGISTER_AI_MODUL(MotionBlendingChildModul, rowMotionBlendingChildModul);
QEL_REGISTER_AI_MODUL(MotionBlendingModul, rowMotionBlendingModul);
QEL_REGISTER_AI_MODUL(MotionBlendingState, rowMotionBlendingState);
QEL_REGISTER_AI_MODUL(LowLevelMotionControl, rowLowLevelMotionControl);
// Although its neighbours are modules, this class is entered as a record, so it gets a creator but
// no registrar.
QEL_REGISTER_CLASS(BaseMainAIInstance, SCode(BaseMainAIInstance::classNumber));
QEL_REGISTER_AI_MODUL(ApplySteeringMovementModul, rowApplySteeringMovementModul);
QEL_REGISTER_AI_MODUL(ApplySteeringRotationModul, rowApplySteeringRotationModul);
QEL_REGISTER_CLASS(InputCombineMovement, SCode(InputCombineMovement::classNumber));
QEL_REGISTER_AI_MODUL(CombineMovementModul, rowCombineMovementModul);
QEL_REGISTER_AI_MODUL(SeekModul, rowSeekModul);
QEL_REGISTER_AI_MODUL(StopModul, rowStopModul);
QEL_REGISTER_AI_MODUL(WanderWaterModul, rowWanderWaterModul);
// The general constraint comes before the Wander_ ones, in the same way as BaseCollisionModul
// comes before the box, sphere and other shapes above.
QEL_REGISTER_AI_MODUL(WanderConstraint, rowWanderConstraint);
QEL_REGISTER_AI_MODUL(Wander_WorldCollisionConstraint, rowWander_WorldCollisionConstraint);
QEL_REGISTER_AI_MODUL(Wander_StayInWater, rowWander_StayInWater);
QEL_REGISTER_AI_MODUL(Wander_NoWater, rowWander_NoWater);
QEL_REGISTER_AI_MODUL(Wander_DistanceConstraint, rowWander_DistanceConstraint);
// Class and row are pasted into the code as identifiers, so both must match their declarations
// letter for letter, including the spelling used here and in SeperationModul below.
QEL_REGISTER_AI_MODUL(WanderWithContraints, rowWanderWithContraints);
QEL_REGISTER_AI_MODUL(WanderModul, rowWanderModul);
QEL_REGISTER_AI_MODUL(ObstacleAvoidanceModul, rowObstacleAvoidanceModul);
QEL_REGISTER_AI_MODUL(SeperationModul, rowSeperationModul);
QEL_REGISTER_AI_MODUL(AlignmentModul, rowAlignmentModul);
QEL_REGISTER_AI_MODUL(CohesionModul, rowCohesionModul);
QEL_REGISTER_AI_MODUL(FleeModul, rowFleeModul);
QEL_REGISTER_AI_MODUL(ArriveModul, rowArriveModul);
QEL_REGISTER_AI_MODUL(PursuitFilterModul, rowPursuitFilterModul);
QEL_REGISTER_AI_MODUL(AddVector4Modul, rowAddVector4Modul);
QEL_REGISTER_AI_MODUL(BlendVector4Modul, rowBlendVector4Modul);
QEL_REGISTER_AI_MODUL(ComposeVector4Modul, rowComposeVector4Modul);
QEL_REGISTER_AI_MODUL(ScalVector4Modul, rowScalVector4Modul);
QEL_REGISTER_AI_MODUL(AddVector3Modul, rowAddVector3Modul);
QEL_REGISTER_AI_MODUL(DotVector3Modul, rowDotVector3Modul);
QEL_REGISTER_AI_MODUL(AngleVector3Modul, rowAngleVector3Modul);
// The trigger event of this module is already registered by the time this line runs, since the
// event block at the top is made first.
QEL_REGISTER_AI_MODUL(IfModul, rowIfModul);
QEL_REGISTER_AI_MODUL(ClockModul, rowClockModul);
QEL_REGISTER_AI_MODUL(NormalizeVector3Modul, rowNormalizeVector3Modul);
QEL_REGISTER_AI_MODUL(ComposeVector3Modul, rowComposeVector3Modul);
QEL_REGISTER_AI_MODUL(BlendVector3Modul, rowBlendVector3Modul);
QEL_REGISTER_AI_MODUL(ScalVector3Modul, rowScalVector3Modul);
QEL_REGISTER_AI_MODUL(LengthVector3Modul, rowLengthVector3Modul);
QEL_REGISTER_AI_MODUL(LengthVector4Modul, rowLengthVector4Modul);
QEL_REGISTER_AI_MODUL(EntityYRotationModul, rowEntityYRotationModul);
QEL_REGISTER_AI_MODUL(AddFloatModul, rowAddFloatModul);
QEL_REGISTER_AI_MODUL(BlendFloatModul, rowBlendFloatModul);
QEL_REGISTER_AI_MODUL(MulFloatModul, rowMulFloatModul);
QEL_REGISTER_AI_MODUL(AddIntModul, rowAddIntModul);
QEL_REGISTER_AI_MODUL(MulIntModul, rowMulIntModul);
QEL_REGISTER_AI_MODUL(TimeModul, rowTimeModul);
QEL_REGISTER_AI_MODUL(DayTimeModul, rowDayTimeModul);
QEL_REGISTER_AI_MODUL(BoolToFloatModul, rowBoolToFloatModul);
QEL_REGISTER_AI_MODUL(BoolToIntModul, rowBoolToIntModul);
QEL_REGISTER_AI_MODUL(BoolToVector3Modul, rowBoolToVector3Modul);
QEL_REGISTER_AI_MODUL(EntityDataVector3Modul, rowEntityDataVector3Modul);
QEL_REGISTER_AI_MODUL(EntityStoreModul, rowEntityStoreModul);
QEL_REGISTER_AI_MODUL(PlaceInSubModul, rowPlaceInSubModul);
// C++ orders the making of static objects only within one source file. An entry moved to another
// file would therefore have no defined place before or after the ones in this list, even if the
// build links the files in a fixed order.
QEL_REGISTER_AI_MODUL(PlaceInParentModul, rowPlaceInParentModul);

} // namespace QelGame
