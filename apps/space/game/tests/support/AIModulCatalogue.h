// The identity table of the AI, animation-state and steering classes: the
// event classes with their ids, then every registered class in the order of
// registration with its type code, its editor category (modules only) and
// what it registers as. A row is switched on by the change that builds its
// class; the catalogue test checks every row that is on.
#pragma once

namespace gametest {

struct AICatalogueEvent {
    bool on;
    const char* name;
    int id;
};

enum AICatalogueKind : int {
    kRecord, // a class creator alone
    kModule  // a registrar with the module store, then a class creator
};

struct AICatalogueRow {
    bool on;
    const char* name;
    int code;
    const char* category; // null for record classes
    AICatalogueKind kind;
};

inline constexpr AICatalogueEvent kAICatalogueEvents[] = {
    {false, "Event_SwordController_swingAnimation", 4685},
    {false, "Event_SwordController_loadAnimation", 4686},
    {false, "Event_SwordController_unloadAnimation", 4687},
    {false, "Event_IfModul_trigger", 16542},
    {true, "Event_RelaySensor_triggerNotifyEvent", 13000},
    {true, "Event_BaseStateMachine_changeToNewParentState", 13001},
    {true, "Event_BaseStateMachine_trigger_notifyEvent", 13002},
};

inline constexpr AICatalogueRow kAICatalogueRows[] = {
    {false, "BaseAIMovementModul", 3289574, "none", kModule},
    {true, "EnemyReceiver", 5757443, "AI", kModule},
    {true, "ActionCondition", 568743, nullptr, kRecord},
    {true, "ActionBoolCondition", 854436, nullptr, kRecord},
    {true, "ActionTriggerCondition", 7453543, nullptr, kRecord},
    {true, "ActionFloatCondition", 6463434, nullptr, kRecord},
    {true, "ActionIntCondition", 6854643, nullptr, kRecord},
    {true, "ConditionsChangeAction", 65356332, nullptr, kRecord},
    {false, "BaseCollisionModul", 6654563, "none", kModule},
    {false, "BoxCollisionModul", 23862364, "Physic/Collision", kModule},
    {false, "SphereCollisionModul", 43565434, "Physic/Collision", kModule},
    {false, "CapsuleZCollisionModul", 35867445, "Physic/Collision", kModule},
    {false, "CylinderZCollisionModul", 855745, "Physic/Collision", kModule},
    {false, "ConvexCollisionModul", 634755, "Physic/Collision", kModule},
    {false, "TriMeshCollisionModul", 3563654, "Physic/Collision", kModule},
    {true, "BaseStateMachine", 768594, "none", kModule},
    {true, "StateMachineModul", 7567844, "none", kModule},
    {true, "ParallelStateModul", 589544, "Logic", kModule},
    {false, "AnimationCurveSource", 54445295, "Animation/Curve", kModule},
    {false, "HangInModul", 2957404, "Animation", kModule},
    {false, "MainAnimationStateModul", 354846, "Animation/State Machine", kModule},
    {false, "AnimationTraceModul", 688562, "child", kModule},
    {false, "AnimationJointEntry", 845066, nullptr, kRecord},
    {false, "AnimationMaskModul", 685744, "Animation/Utility", kModule},
    {false, "AnimationRenameEntry", 28344, nullptr, kRecord},
    {false, "AnimationRenameMapModul", 586874, "Animation/Utility", kModule},
    {false, "AnimationCommandModul", 564456, "Animation/Utility", kModule},
    {false, "AnimationModul", 68456, "Animation/Data", kModule},
    {false, "AnimationPoint", 866443, nullptr, kRecord},
    {false, "AnimationCurveModul", 576943, "Animation/Utility", kModule},
    {false, "AnimationState", 654455, "child", kModule},
    {false, "MotionBlendingChildModul", 684837, "child", kModule},
    {false, "MotionBlendingModul", 76443, "Animation/Data", kModule},
    {false, "MotionBlendingState", 56434, "child", kModule},
    {true, "LowLevelMotionControl", 565447, "AI/Movement", kModule},
    {false, "BaseMainAIInstance", 53590, nullptr, kRecord},
    {false, "ApplySteeringMovementModul", 2684462, "AI/Steering", kModule},
    {false, "ApplySteeringRotationModul", 3446367, "AI/Steering", kModule},
    {false, "InputCombineMovement", 57356334, nullptr, kRecord},
    {false, "CombineMovementModul", 3579012, "AI/Steering", kModule},
    {false, "SeekModul", 1296471, "AI/Steering", kModule},
    {false, "StopModul", 486431, "AI/Steering", kModule},
    {false, "WanderWaterModul", 345345654, "AI/Steering", kModule},
    {false, "WanderConstraint", 7543634, "child", kModule},
    {false, "Wander_WorldCollisionConstraint", 3455634, "child", kModule},
    {false, "Wander_StayInWater", 9545385, "child", kModule},
    {false, "Wander_NoWater", 8456032, "child", kModule},
    {false, "Wander_DistanceConstraint", 8247429, "child", kModule},
    {false, "WanderWithContraints", 45236432, "AI/Steering", kModule},
    {false, "WanderModul", 9468125, "AI/Steering", kModule},
    {false, "ObstacleAvoidanceModul", 105730, "AI/Steering", kModule},
    {false, "SeperationModul", 2463803, "AI/Steering/Flocking", kModule},
    {false, "AlignmentModul", 38573523, "AI/Steering/Flocking", kModule},
    {false, "CohesionModul", 4692241, "AI/Steering/Flocking", kModule},
    {false, "FleeModul", 62947523, "AI/Steering", kModule},
    {false, "ArriveModul", 4293743, "AI/Steering", kModule},
    {false, "PursuitFilterModul", 2467334, "AI/Steering", kModule},
    {false, "AddVector4Modul", 74568204, "Math/Vector", kModule},
    {false, "BlendVector4Modul", 3568944, "Math/Vector", kModule},
    {false, "ComposeVector4Modul", 4803256, "Math/Vector", kModule},
    {false, "ScalVector4Modul", 4574540, "Math/Vector", kModule},
    {false, "AddVector3Modul", 4067463, "Math/Vector", kModule},
    {false, "DotVector3Modul", 375053, "Math/Vector", kModule},
    {false, "AngleVector3Modul", 25583843, "Math/Vector", kModule},
    {false, "IfModul", 8493822, "Logic/Bool", kModule},
    {false, "ClockModul", 6458924, "Logic", kModule},
    {false, "NormalizeVector3Modul", 78457434, "Math/Vector", kModule},
    {false, "ComposeVector3Modul", 5369324, "Math/Vector", kModule},
    {false, "BlendVector3Modul", 240335678, "Math/Vector", kModule},
    {false, "ScalVector3Modul", 469850436, "Math/Vector", kModule},
    {false, "LengthVector3Modul", 7844644, "Math/Vector", kModule},
    {false, "LengthVector4Modul", 57429863, "Math/Vector", kModule},
    {false, "EntityYRotationModul", 3569304, "Math/Float", kModule},
    {false, "AddFloatModul", 5345923, "Math/Float", kModule},
    {false, "BlendFloatModul", 43909744, "Math/Float", kModule},
    {false, "MulFloatModul", 23948974, "Math/Float", kModule},
    {false, "AddIntModul", 5379543, "Math/Int", kModule},
    {false, "MulIntModul", 45324533, "Math/Int", kModule},
    {false, "TimeModul", 34686441, "Math/Time", kModule},
    {false, "DayTimeModul", 456644, "Math/Time", kModule},
    {false, "BoolToFloatModul", 85574451, "Math/Bool", kModule},
    {false, "BoolToIntModul", 5983756, "Math/Bool", kModule},
    {false, "BoolToVector3Modul", 459375604, "Math/Bool", kModule},
    {false, "EntityDataVector3Modul", 57594533, "Math/Entity", kModule},
    {false, "EntityStoreModul", 59456441, "AI", kModule},
    {false, "PlaceInSubModul", 5757836, "Entity", kModule},
    {false, "PlaceInParentModul", 6844556, "Entity", kModule},};

} // namespace gametest
