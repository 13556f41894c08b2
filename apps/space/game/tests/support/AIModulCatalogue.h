// The identity table of the AI, animation-state and steering classes: the
// event classes with their ids, then every registered class in the order of
// registration with its type code, its editor category (modules only) and
// what it registers as. A row is switched on by the change that builds its
// class; the catalogue test checks every row that is on.
#pragma once

namespace gametest {

// A plain aggregate without constructors: the table fills it by position, so a change in the order
// of the fields has to be made in each row as well.
struct AICatalogueEvent {
    // False keeps the row in the table, in its place, without it being checked.
    bool on;
    const char* name;
    // Written out in each row rather than counted up, because the ids have gaps: 4685 to 4687 are
    // followed by 16542 and then 13000.
    int id;
};

// Unscoped, so that the rows can write kModule without a prefix. The kind goes together with the
// category: each kRecord row has a null category and each kModule row a text.
enum AICatalogueKind : int {
    kRecord, // a class creator alone
    kModule  // a registrar with the module store, then a class creator
};

// Filled by position like the event entries. The pointers refer to string literals, which last for
// the whole program, so nothing here has to be copied or freed.
struct AICatalogueRow {
    bool on;
    const char* name;
    // A signed int is wide enough for the codes in the table, the largest being 469850436.
    int code;
    // Test for null before using it as a string. "none" and "child" are ordinary texts and not the
    // same as null: the rows for BaseCollisionModul and AnimationState are modules. Other
    // categories are paths with a slash between the levels, such as "AI/Steering/Flocking", or a
    // single level such as "Logic".
    const char* category; // null for record classes
    AICatalogueKind kind;
};

// As inline constexpr the table is one object shared by all sources that include the header, and
// its length is taken from the rows. A new event needs only a new line.
inline constexpr AICatalogueEvent kAICatalogueEvents[] = {
    {true, "Event_SwordController_swingAnimation", 4685},
    {true, "Event_SwordController_loadAnimation", 4686},
    {true, "Event_SwordController_unloadAnimation", 4687},
    {true, "Event_IfModul_trigger", 16542},
    {true, "Event_RelaySensor_triggerNotifyEvent", 13000},
    {true, "Event_BaseStateMachine_changeToNewParentState", 13001},
    {true, "Event_BaseStateMachine_trigger_notifyEvent", 13002},
};

// The position of a row carries meaning, since the table follows the order of registration: a new
// class belongs where it is registered, not at the end or in alphabetical order.
// BaseCollisionModul, for example, stands before BoxCollisionModul and the other collision shapes.
// The names are identities, so they have to match the registered spelling letter for letter, even
// where it looks unusual. Sorting the rows or tidying a name changes what the table says.
inline constexpr AICatalogueRow kAICatalogueRows[] = {
    {true, "BaseAIMovementModul", 3289574, "none", kModule},
    {true, "EnemyReceiver", 5757443, "AI", kModule},
    {true, "ActionCondition", 568743, nullptr, kRecord},
    {true, "ActionBoolCondition", 854436, nullptr, kRecord},
    {true, "ActionTriggerCondition", 7453543, nullptr, kRecord},
    {true, "ActionFloatCondition", 6463434, nullptr, kRecord},
    {true, "ActionIntCondition", 6854643, nullptr, kRecord},
    {true, "ConditionsChangeAction", 65356332, nullptr, kRecord},
    {true, "BaseCollisionModul", 6654563, "none", kModule},
    {true, "BoxCollisionModul", 23862364, "Physic/Collision", kModule},
    {true, "SphereCollisionModul", 43565434, "Physic/Collision", kModule},
    {true, "CapsuleZCollisionModul", 35867445, "Physic/Collision", kModule},
    {true, "CylinderZCollisionModul", 855745, "Physic/Collision", kModule},
    {true, "ConvexCollisionModul", 634755, "Physic/Collision", kModule},
    {true, "TriMeshCollisionModul", 3563654, "Physic/Collision", kModule},
    {true, "BaseStateMachine", 768594, "none", kModule},
    {true, "StateMachineModul", 7567844, "none", kModule},
    {true, "ParallelStateModul", 589544, "Logic", kModule},
    {true, "AnimationCurveSource", 54445295, "Animation/Curve", kModule},
    {true, "HangInModul", 2957404, "Animation", kModule},
    {true, "MainAnimationStateModul", 354846, "Animation/State Machine", kModule},
    {true, "AnimationTraceModul", 688562, "child", kModule},
    {true, "AnimationJointEntry", 845066, nullptr, kRecord},
    {true, "AnimationMaskModul", 685744, "Animation/Utility", kModule},
    {true, "AnimationRenameEntry", 28344, nullptr, kRecord},
    {true, "AnimationRenameMapModul", 586874, "Animation/Utility", kModule},
    {true, "AnimationCommandModul", 564456, "Animation/Utility", kModule},
    {true, "AnimationModul", 68456, "Animation/Data", kModule},
    {true, "AnimationPoint", 866443, nullptr, kRecord},
    {true, "AnimationCurveModul", 576943, "Animation/Utility", kModule},
    {true, "AnimationState", 654455, "child", kModule},
    {true, "MotionBlendingChildModul", 684837, "child", kModule},
    {true, "MotionBlendingModul", 76443, "Animation/Data", kModule},
    {true, "MotionBlendingState", 56434, "child", kModule},
    {true, "LowLevelMotionControl", 565447, "AI/Movement", kModule},
    {true, "BaseMainAIInstance", 53590, nullptr, kRecord},
    {true, "ApplySteeringMovementModul", 2684462, "AI/Steering", kModule},
    {true, "ApplySteeringRotationModul", 3446367, "AI/Steering", kModule},
    {true, "InputCombineMovement", 57356334, nullptr, kRecord},
    {true, "CombineMovementModul", 3579012, "AI/Steering", kModule},
    {true, "SeekModul", 1296471, "AI/Steering", kModule},
    {true, "StopModul", 486431, "AI/Steering", kModule},
    {true, "WanderWaterModul", 345345654, "AI/Steering", kModule},
    {true, "WanderConstraint", 7543634, "child", kModule},
    {true, "Wander_WorldCollisionConstraint", 3455634, "child", kModule},
    {true, "Wander_StayInWater", 9545385, "child", kModule},
    {true, "Wander_NoWater", 8456032, "child", kModule},
    {true, "Wander_DistanceConstraint", 8247429, "child", kModule},
    {true, "WanderWithContraints", 45236432, "AI/Steering", kModule},
    {true, "WanderModul", 9468125, "AI/Steering", kModule},
    {true, "ObstacleAvoidanceModul", 105730, "AI/Steering", kModule},
    {true, "SeperationModul", 2463803, "AI/Steering/Flocking", kModule},
    {true, "AlignmentModul", 38573523, "AI/Steering/Flocking", kModule},
    {true, "CohesionModul", 4692241, "AI/Steering/Flocking", kModule},
    {true, "FleeModul", 62947523, "AI/Steering", kModule},
    {true, "ArriveModul", 4293743, "AI/Steering", kModule},
    {true, "PursuitFilterModul", 2467334, "AI/Steering", kModule},
    {true, "AddVector4Modul", 74568204, "Math/Vector", kModule},
    {true, "BlendVector4Modul", 3568944, "Math/Vector", kModule},
    {true, "ComposeVector4Modul", 4803256, "Math/Vector", kModule},
    {true, "ScalVector4Modul", 4574540, "Math/Vector", kModule},
    {true, "AddVector3Modul", 4067463, "Math/Vector", kModule},
    {true, "DotVector3Modul", 375053, "Math/Vector", kModule},
    {true, "AngleVector3Modul", 25583843, "Math/Vector", kModule},
    {true, "IfModul", 8493822, "Logic/Bool", kModule},
    {true, "ClockModul", 6458924, "Logic", kModule},
    {true, "NormalizeVector3Modul", 78457434, "Math/Vector", kModule},
    {true, "ComposeVector3Modul", 5369324, "Math/Vector", kModule},
    {true, "BlendVector3Modul", 240335678, "Math/Vector", kModule},
    {true, "ScalVector3Modul", 469850436, "Math/Vector", kModule},
    {true, "LengthVector3Modul", 7844644, "Math/Vector", kModule},
    {true, "LengthVector4Modul", 57429863, "Math/Vector", kModule},
    {true, "EntityYRotationModul", 3569304, "Math/Float", kModule},
    {true, "AddFloatModul", 5345923, "Math/Float", kModule},
    {true, "BlendFloatModul", 43909744, "Math/Float", kModule},
    {true, "MulFloatModul", 23948974, "Math/Float", kModule},
    {true, "AddIntModul", 5379543, "Math/Int", kModule},
    {true, "MulIntModul", 45324533, "Math/Int", kModule},
    {true, "TimeModul", 34686441, "Math/Time", kModule},
    {true, "DayTimeModul", 456644, "Math/Time", kModule},
    {true, "BoolToFloatModul", 85574451, "Math/Bool", kModule},
    {true, "BoolToIntModul", 5983756, "Math/Bool", kModule},
    {true, "BoolToVector3Modul", 459375604, "Math/Bool", kModule},
    {true, "EntityDataVector3Modul", 57594533, "Math/Entity", kModule},
    {true, "EntityStoreModul", 59456441, "AI", kModule},
    {true, "PlaceInSubModul", 5757836, "Entity", kModule},
    {true, "PlaceInParentModul", 6844556, "Entity", kModule},};

} // namespace gametest
