// The steering functions of the AI: for one entity seen through its access
// object, linear steering towards, away from or to a stop at a point,
// velocity matching and target prediction, angular steering towards given
// angles, towards a point or along the entity's own facing, and an obstacle
// probe. They keep no state; the motion-control modules fill the settings
// from their inputs, zero an output, call them and apply the output. All
// values are floats in world units, seconds and degrees.
//
// Settings that would divide by zero or turn the sense of a rule (a time to
// target, slow-down radius or range, maximum prediction time or look-ahead
// of 0 or less) take the limit of the rule instead, so every output stays
// finite for finite settings: a time of 0 or less makes up a difference at
// once (the acceleration limit applies), a slow-down radius or range of 0
// or less gives full speed outside the target and none on it, no
// prediction time predicts nothing, and no look-ahead sees nothing.
#pragma once

#include <cstdint>

#include "math/Vector.h"

namespace QelAI {

class FullAccess;

// A new record holds the motion controls' defaults.
struct SteeringSettings {
    // Below this distance the target counts as reached.
    float StopRadius = 0.1f;
    // Below this distance the speed is scaled down.
    float SlowDownRadius = 0.5f;
    // Seconds over which a velocity difference is made up.
    float TimeToTarget = 0.1f;
    // Below this angle no turning is wanted.
    float Rotate_StopRange = 1.0f;
    // Below this angle the turning speed is scaled down.
    float Rotate_SlowDownRange = 40.0f;
    // Seconds over which an angular-speed difference is made up.
    float Rotate_TimeToTarget = 0.1f;
    // Read by the callers only.
    float JumpImpulse = 10.0f;
    float Speed = 4.0f;
    // Degrees per second.
    float AngularSpeed = 90.0f;
    float Acceleration = 6.0f;
    float AngularMaxAcceleration = 32.0f;
    // The height difference to the target is ignored.
    uint8_t SetYToZero = 0;
};

// The caller zeroes it; each function writes only the part it computes.
struct SteeringOutput {
    CVector3 linear;  // an acceleration
    CVector3 angular; // an angular acceleration
};

// linear: towards the target, respectively away from it, at full
// acceleration (the full three-dimensional difference).
void seek(FullAccess& access, const CVector3& target, const SteeringSettings& settings, SteeringOutput& output);
void flee(FullAccess& access, const CVector3& target, const SteeringSettings& settings, SteeringOutput& output);
// linear: towards the velocity that stops at the target. True when arrived.
bool arrive(FullAccess& access, const CVector3& target, const SteeringSettings& settings, SteeringOutput& output);
// Walks along the entity's facing with the speed arrive would want (the move
// vector through the access object); turning is left to the angular
// functions. True when arrived.
bool arriveOnHeading(FullAccess& access, const CVector3& target, const SteeringSettings& settings);
// linear: towards the target velocity.
void matchVelocity(FullAccess& access, const CVector3& targetVelocity, const SteeringSettings& settings,
                   SteeringOutput& output);
// Where the target will be when the entity, at its current speed, could
// reach it, at most maxPredictionTime seconds ahead.
CVector3 predictPosition(FullAccess& access, const CVector3& target, const CVector3& targetVelocity,
                         float maxPredictionTime);
// angular: turns the pitch (the first rotation angle) towards a and the yaw
// (the second) towards b, by the shorter way round; the output's x and y are
// the pitch and yaw accelerations, as the look speed's are.
void align(FullAccess& access, float a, float b, const SteeringSettings& settings, SteeringOutput& output);
// angular: towards the target point (nothing when the target is where the
// entity is).
void face(FullAccess& access, const CVector3& target, const SteeringSettings& settings, SteeringOutput& output);
// angular: towards the entity's direction of travel (the horizontal part of
// its velocity); below 0.01 units per second, brakes the current look speed.
void faceForward(FullAccess& access, const SteeringSettings& settings, SteeringOutput& output);
// Probes lookAhead along the velocity. On a hit the point becomes the hit
// moved off the surface by the margin and the answer is the urgency
// 1 - distance / lookAhead; otherwise 0 and the point is untouched.
float avoidObstacle(FullAccess& access, float lookAhead, float margin, CVector3& point);

// The heading of a unit direction in degrees, in (0, 360]: (1, 0, 0) 90,
// (0, 0, -1) 180, (-1, 0, 0) 270, (0, 0, 1) 360.
float headingAngle(const CVector3& direction);
// The difference reduced into -180..180 (the remainder by 360 keeps the
// sign, then one turn is added or taken away).
float wrapAngleDifference(float degrees);

} // namespace QelAI
