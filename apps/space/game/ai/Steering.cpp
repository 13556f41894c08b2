#include "ai/Steering.h"

#include <algorithm>
#include <cmath>

#include "ai/AIAccess.h"

namespace QelAI {

namespace {

// The heading's degrees per radian, with pi as the heading rule takes it.
constexpr float kHeadingDegreesPerRadian = 180.0f / 3.1415927f;
// Below this distance face has no direction to turn to.
constexpr float kFaceMinimum = 0.0001f;
// Below this horizontal speed the entity has no direction of travel.
constexpr float kTravelMinimum = 0.01f;

enum class ClampRule { atLeast, above };

// difference / time, clamped to the limit (replaced by its direction times
// the limit when its length is at least, respectively above, the limit; a
// vector too short to have a direction is only scaled). Worked out in
// double, so a tiny time cannot overflow before the clamp. A time of 0 or
// less makes the difference up at once: any difference is clamped.
CVector3 reachWithin(const CVector3& difference, float time, float limit, ClampRule clamp)
{
    double x = difference.x, y = difference.y, z = difference.z;
    if (time > 0.0f) {
        x /= time;
        y /= time;
        z /= time;
    }
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(time > 0.0f)) {
        // The quotient would be endless along the difference.
        const double scale = length > 0.0 ? limit / length : 0.0;
        return CVector3(static_cast<float>(x * scale), static_cast<float>(y * scale), static_cast<float>(z * scale));
    }
    if (clamp == ClampRule::atLeast ? length >= limit : length > limit) {
        const double scale = length >= QEL_NORMALIZE_EPSILON ? limit / length : limit;
        x *= scale;
        y *= scale;
        z *= scale;
    }
    return CVector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// The speed the target asks for at distance d: none inside the stop radius
// (arrived), full beyond the slow-down radius, in proportion inside it.
float speedFor(float d, const SteeringSettings& settings, bool& arrived)
{
    arrived = settings.StopRadius > d;
    if (arrived)
        return 0.0f;
    if (d > settings.SlowDownRadius)
        return settings.Speed;
    // d <= a radius of 0 or less: the entity stands on the target.
    if (!(settings.SlowDownRadius > 0.0f))
        return 0.0f;
    return static_cast<float>(static_cast<double>(settings.Speed) * d / settings.SlowDownRadius);
}

CVector3 targetDifference(FullAccess& access, const CVector3& target, const SteeringSettings& settings)
{
    CVector3 d = target - access.getPosition();
    if (settings.SetYToZero)
        d.y = 0.0f;
    return d;
}

CVector3 steeringUnit(CVector3 v)
{
    v.normalize();
    return v;
}

} // namespace

float wrapAngleDifference(float degrees)
{
    // Inside one turn the remainder is the value itself (zeros keep their
    // sign); only larger values, infinities and NaN go to the library.
    float r = std::fabs(degrees) < 360.0f ? degrees : std::fmod(degrees, 360.0f);
    if (r < -180.0f)
        r += 360.0f;
    if (r > 180.0f)
        r -= 360.0f;
    return r;
}

float headingAngle(const CVector3& direction)
{
    float h = std::acos(std::clamp(direction.x, -1.0f, 1.0f)) * kHeadingDegreesPerRadian;
    if (direction.z > 0.0f)
        h = 360.0f - h;
    h += 90.0f;
    // Ahead on +x and +z the rule lands beyond a full turn.
    if (direction.z > 0.0f && direction.x > 0.0f)
        h -= 360.0f;
    if (h <= 0.0f)
        h += 360.0f;
    return h;
}

void seek(FullAccess& access, const CVector3& target, const SteeringSettings& settings, SteeringOutput& output)
{
    output.linear = steeringUnit(target - access.getPosition()) * settings.Acceleration;
}

void flee(FullAccess& access, const CVector3& target, const SteeringSettings& settings, SteeringOutput& output)
{
    output.linear = steeringUnit(access.getPosition() - target) * settings.Acceleration;
}

bool arrive(FullAccess& access, const CVector3& target, const SteeringSettings& settings, SteeringOutput& output)
{
    const CVector3 d = targetDifference(access, target, settings);
    bool arrived = false;
    const float speed = speedFor(d.length(), settings, arrived);
    const CVector3 wanted = steeringUnit(d) * speed;
    output.linear = reachWithin(wanted - access.getVelocity(), settings.TimeToTarget, settings.Acceleration,
                                ClampRule::atLeast);
    return arrived;
}

bool arriveOnHeading(FullAccess& access, const CVector3& target, const SteeringSettings& settings)
{
    bool arrived = false;
    const float speed = speedFor(targetDifference(access, target, settings).length(), settings, arrived);
    access.setMoveVector(steeringUnit(access.getForwardDirection()) * speed);
    return arrived;
}

void matchVelocity(FullAccess& access, const CVector3& targetVelocity, const SteeringSettings& settings,
                   SteeringOutput& output)
{
    output.linear = reachWithin(targetVelocity - access.getVelocity(), settings.TimeToTarget,
                                settings.Acceleration, ClampRule::atLeast);
}

CVector3 predictPosition(FullAccess& access, const CVector3& target, const CVector3& targetVelocity,
                         float maxPredictionTime)
{
    // No time to look ahead: the target where it is.
    if (!(maxPredictionTime > 0.0f))
        return target;
    const float distance = (target - access.getPosition()).length();
    const float speed = access.getVelocity().length();
    const float prediction = speed <= distance / maxPredictionTime ? maxPredictionTime : distance / speed;
    return target + targetVelocity * prediction;
}

void align(FullAccess& access, float a, float b, const SteeringSettings& settings, SteeringOutput& output)
{
    const CVector3 rotation = access.getRotation();
    // The rotation's angles are pitch, yaw, roll; the look speed's are
    // pitch and yaw speeds.
    const float A = wrapAngleDifference(a - rotation.x);
    const float B = wrapAngleDifference(b - rotation.y);
    const float distance = std::sqrt(A * A + B * B);
    float rate = 0.0f;
    if (!(settings.Rotate_StopRange > distance)) {
        if (distance > settings.Rotate_SlowDownRange)
            rate = settings.AngularSpeed;
        else if (settings.Rotate_SlowDownRange > 0.0f)
            rate = static_cast<float>(static_cast<double>(settings.AngularSpeed) * distance /
                                      settings.Rotate_SlowDownRange);
    }
    const CVector3 wanted = steeringUnit(CVector3(A, B, 0.0f)) * rate;
    output.angular = reachWithin(wanted - access.getLookSpeed(), settings.Rotate_TimeToTarget,
                                 settings.AngularMaxAcceleration, ClampRule::above);
}

void face(FullAccess& access, const CVector3& target, const SteeringSettings& settings, SteeringOutput& output)
{
    const CVector3 d = target - access.getPosition();
    if (d.length() < kFaceMinimum)
        return;
    align(access, 0.0f, headingAngle(steeringUnit(d)), settings, output);
}

void faceForward(FullAccess& access, const SteeringSettings& settings, SteeringOutput& output)
{
    CVector3 travel = access.getVelocity();
    travel.y = 0.0f;
    if (travel.length() < kTravelMinimum) {
        output.angular = reachWithin(-access.getLookSpeed(), settings.Rotate_TimeToTarget,
                                     settings.AngularMaxAcceleration, ClampRule::above);
        return;
    }
    align(access, 0.0f, headingAngle(steeringUnit(travel)), settings, output);
}

float avoidObstacle(FullAccess& access, float lookAhead, float margin, CVector3& point)
{
    // Nothing ahead to look at.
    if (!(lookAhead > 0.0f))
        return 0.0f;
    const CVector3 direction = steeringUnit(access.getVelocity());
    const CVector3 position = access.getPosition();
    float distance = lookAhead;
    CVector3 normal;
    if (!access.reservedQueryA(position, direction, distance, normal))
        return 0.0f;
    point = position + direction * distance + normal * margin;
    return 1.0f - distance / lookAhead;
}

} // namespace QelAI
