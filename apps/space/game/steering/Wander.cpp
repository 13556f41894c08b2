/*
 * Steers entities that roam without a goal by turning a wanted velocity into an acceleration.
 * WanderModul lets a stored point drift ahead of the entity and heads for it, while
 * TargetWanderBehaviour follows one straight line at a time and asks its subclass for the next. A
 * search goes from beginSearch through candidateDirection and the subclass's tests to
 * acceptTarget; one that accepts nothing leaves the entity braking. What must outlive a think is
 * kept per entity in the items that doRegister adds.
 */
#include "steering/Wander.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ai/AIControllerClass.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "io/ValueText.h"
#include "math/Numeric.h"
#include "math/Rotation.h"
#include "property/ItemAccess.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {

constexpr float kDegree = 0.017453292519943295f;

// v scaled to the length, left unscaled when shorter than the epsilon.
CVector3 withLength(CVector3 v, float length)
{
    v.normalize();
    return v * length;
}

} // namespace

// ------------------------------------------------------------ WanderModul

void WanderModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseAIMovementModul::describeProperties(op, flags);
    op->setParent(u"BaseAIMovementModul");
    describeInput(op, u"Speed", &m_Speed, floatToString(4.0f));
    describeInput(op, u"Radius", &m_Radius, floatToString(2.0f));
    describeInput(op, u"Distance", &m_Distance, floatToString(2.0f));
    describeInput(op, u"Jitter", &m_Jitter, floatToString(0.5f));
    op->addProperty(u"MaxXAngle", new CUniversalVarAccessTemplate<float>(&m_maxXAngle), floatToString(30.0f));
    describeInput(op, u"TimeToTarget", &m_TimeToTarget, floatToString(1.0f));
}

void WanderModul::doRegister(CNodeDescription* stateDescription)
{
    BaseAIMovementModul::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_wanderTargetItem, getName() + u"WanderTarget",
                                    CVector3(0, 0, 0));
}

CVector3 WanderModul::getWanderTarget(Entity* entity)
{
    return property_detail::readItem(entity, m_wanderTargetItem, CVector3(0, 0, 0));
}

void WanderModul::setWanderTarget(Entity* entity, const CVector3& point)
{
    // The next think adds its drift to the stored point, so a NaN or infinity would stay in it for
    // good; the centre replaces it and the drift starts afresh.
    property_detail::writeItem(entity, m_wanderTargetItem, isFiniteVector(point) ? point : CVector3(0, 0, 0));
}

void WanderModul::think(EntityInterface* entity, double seconds)
{
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    const float dt = static_cast<float>(seconds);
    const float jitter = getJitterValue(entity);
    CVector3 w = getWanderTarget(entity);
    const float r1 = randomUnit();
    const float r2 = randomUnit();
    const float r3 = randomUnit();
    // A draw from 0 to 1 is spread to -1 to 1: with Jitter 0.5 and a think of 0.1 seconds, 0.75
    // moves z by 0.1 * 0.5 * 0.5 = 0.025.
    w.z += dt * jitter * (2 * r1 - 1);
    w.y = getFlat() ? 0.0f : w.y + dt * jitter * (2 * r2 - 1);
    w.x += dt * jitter * (2 * r3 - 1);
    // Without the rescaling the summed steps would carry the point ever further off. It stays on a
    // sphere of Radius, or on a level circle with Flat.
    w = withLength(w, getRadiusValue(entity));
    setWanderTarget(entity, w);

    const CVector3 point = access->toWorld(CVector3(w.x, w.y, w.z + getDistanceValue(entity)));
    const CVector3 d = point - access->getPosition();
    CVector3 u(d.x, 0, d.z);
    if (!getFlat()) {
        // The pitch limited to MaxXAngle; straight above or below there is
        // no heading to follow and no velocity is asked for.
        const float h = std::sqrt(d.x * d.x + d.z * d.z);
        if (h < QEL_NORMALIZE_EPSILON) {
            u = CVector3(0, 0, 0);
        } else {
            // Dividing by h gives the level part length 1, so y becomes a slope that can be
            // compared with a tangent. For 30 degrees t is about 0.577: d = (3, 4, 4) has h = 5
            // and slope 0.8, which is cut to 0.577. The angle has to lie from 0 to below 90.
            const float t = std::tan(m_maxXAngle * kDegree);
            u = CVector3(d.x / h, std::min(std::max(d.y / h, -t), t), d.z / h);
        }
    }
    const CVector3 desired = withLength(u, getSpeedValue(entity));
    // Closes the gap to the wanted velocity in TimeToTarget seconds: from 1 to 4 units per second
    // in 2 seconds takes 1.5.
    setAcceleration(entity, (desired - access->getSelfMove()) / getTimeToTargetValue(entity));
}

// ------------------------------------------------------------ TargetWanderBehaviour

void TargetWanderBehaviour::describeTargetWander(CEntityModulDescOperator* op, int flags)
{
    BaseAIMovementModul::describeProperties(op, flags);
    op->setParent(u"BaseAIMovementModul");
    describeInput(op, u"Speed", &m_Speed, floatToString(4.0f));
    describeInput(op, u"MinTargetDistance", &m_MinTargetDistance, floatToString(1.0f));
    describeInput(op, u"MaxTargetDistance", &m_MaxTargetDistance, floatToString(4.0f));
    describeInput(op, u"ArriveDistance", &m_ArriveDistance, floatToString(0.5f));
    describeInput(op, u"LineDistance", &m_LineDistance, floatToString(0.5f));
    describeInput(op, u"ChangeXAngle", &m_ChangeXAngle, floatToString(30.0f));
    describeInput(op, u"ChangeYAngle", &m_ChangeYAngle, floatToString(30.0f));
    describeInput(op, u"AddChangeXAngle", &m_AddChangeXAngle, floatToString(0.0f));
    describeInput(op, u"AddChangeYAngle", &m_AddChangeYAngle, floatToString(30.0f));
}

// Kept apart from describeTargetWander so that subclasses can add it after their own properties.
void TargetWanderBehaviour::describeTimeToTarget(CEntityModulDescOperator* op)
{
    describeInput(op, u"TimeToTarget", &m_TimeToTarget, floatToString(1.0f));
}

void TargetWanderBehaviour::doRegister(CNodeDescription* stateDescription)
{
    BaseAIMovementModul::doRegister(stateDescription);
    // Source and Target start out equal, which beginSearch takes as having no heading yet.
    property_detail::addDefaultItem(stateDescription, m_sourceItem, getName() + u"Source", CVector3(0, 0, 0));
    property_detail::addDefaultItem(stateDescription, m_targetItem, getName() + u"Target", CVector3(0, 0, 0));
    property_detail::addDefaultItem(stateDescription, m_timeOutItem, getName() + u"TimeOut", 0.0);
    property_detail::addDefaultItem(stateDescription, m_hasTargetItem, getName() + u"HasTarget", false);
    property_detail::addDefaultItem(stateDescription, m_searchIndexItem, getName() + u"SearchTargetIndex", 0);
}

CVector3 TargetWanderBehaviour::getSource(Entity* entity)
{
    return property_detail::readItem(entity, m_sourceItem, CVector3(0, 0, 0));
}
void TargetWanderBehaviour::setSource(Entity* entity, const CVector3& point)
{
    property_detail::writeItem(entity, m_sourceItem, point);
}
CVector3 TargetWanderBehaviour::getTarget(Entity* entity)
{
    return property_detail::readItem(entity, m_targetItem, CVector3(0, 0, 0));
}
void TargetWanderBehaviour::setTarget(Entity* entity, const CVector3& point)
{
    property_detail::writeItem(entity, m_targetItem, point);
}
double TargetWanderBehaviour::getTimeOut(Entity* entity)
{
    return property_detail::readItem(entity, m_timeOutItem, 0.0);
}
void TargetWanderBehaviour::setTimeOut(Entity* entity, double seconds)
{
    property_detail::writeItem(entity, m_timeOutItem, seconds);
}
bool TargetWanderBehaviour::getHasTarget(Entity* entity)
{
    return property_detail::readItem(entity, m_hasTargetItem, false);
}
void TargetWanderBehaviour::setHasTarget(Entity* entity, bool on)
{
    property_detail::writeItem(entity, m_hasTargetItem, on);
}
int TargetWanderBehaviour::getSearchTargetIndex(Entity* entity)
{
    return property_detail::readItem(entity, m_searchIndexItem, 0);
}
void TargetWanderBehaviour::setSearchTargetIndex(Entity* entity, int index)
{
    property_detail::writeItem(entity, m_searchIndexItem, index);
}

void TargetWanderBehaviour::think(EntityInterface* entity, double seconds)
{
    // Has to come before beginThink: a null from there ends the think, and the old target would
    // survive the pause.
    if (!isActiveFor(entity))
        setHasTarget(entity, false);
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    const CVector3 position = access->getPosition();
    const CVector3 source = getSource(entity);
    const CVector3 target = getTarget(entity);
    setTimeOut(entity, getTimeOut(entity) - seconds);
    if (getHasTarget(entity)) {
        // The middle test catches an entity pushed aside: on a line from (0, 0, 0) to (4, 0, 0),
        // the position (2, 0, 0.6) is 0.6 off and exceeds the default 0.5.
        if ((position - target).length() < getArriveDistanceValue(entity) ||
            pointToSegmentDistance(source, target, position) > getLineDistanceValue(entity) ||
            getTimeOut(entity) < 0)
            setHasTarget(entity, false);
    }
    if (!getHasTarget(entity))
        searchTarget(entity, access, position);
    if (!getHasTarget(entity)) {
        setAcceleration(entity, brake(entity, access->getVelocity()));
        return;
    }
    // Read from the item again, because the local target still holds the value from before the
    // search.
    CVector3 d = getTarget(entity) - position;
    if (getFlat())
        d.y = 0;
    // The wanted speed does not fall near the target; coming within ArriveDistance starts the next
    // search instead.
    const CVector3 desired = withLength(d, getSpeedValue(entity));
    setAcceleration(entity, (desired - access->getVelocity()) / getTimeToTargetValue(entity));
}

// Call it once per search, not per try, since it raises the index that widens the angles.
// acceptTarget sets the index back to 0, so it counts the failed searches in a row.
TargetWanderBehaviour::SearchFrame TargetWanderBehaviour::beginSearch(Entity* entity)
{
    CVector3 heading = getTarget(entity) - getSource(entity);
    const float length = heading.length();
    heading = length < 0.01f ? CVector3(1, 0, 0) : heading / length;
    const int k = getSearchTargetIndex(entity);
    setSearchTargetIndex(entity, k + 1);
    const float widening = static_cast<float>(k);
    // With the defaults of 30 and 30 for the heading change, the first search uses a width of 30
    // and the third in a row one of 90.
    return {heading, getChangeXAngleValue(entity) + getAddChangeXAngleValue(entity) * widening,
            getChangeYAngleValue(entity) + getAddChangeYAngleValue(entity) * widening};
}

CVector3 TargetWanderBehaviour::candidateDirection(const SearchFrame& frame)
{
    const float r1 = randomUnit();
    const float r2 = randomUnit();
    // The widths are full spans around zero, so 30 turns by -15 to 15. The turn is applied to +z
    // before the heading's yaw, which makes the pitch count from the level and not from the last
    // line's slope.
    const CVector3 local =
        rotateByEulerAngles(CVector3((r2 - 0.5f) * frame.xWidth, (r1 - 0.5f) * frame.yWidth, 0), CVector3(0, 0, 1));
    // The heading's yaw turns +z into the heading, so a candidate continues
    // it; its pitch is not used.
    const float yaw = directionToEulerAngles(frame.heading).y;
    return rotateByEulerAngles(CVector3(0, yaw, 0), local);
}

void TargetWanderBehaviour::acceptTarget(Entity* entity, const CVector3& source, const CVector3& target)
{
    setTarget(entity, target);
    setSource(entity, source);
    setHasTarget(entity, true);
    // Without a speed the target is never reached in time: it is given up
    // after a second like any other.
    double timeOut = (source - target).length() / getSpeedValue(entity) + 1.0;
    if (!std::isfinite(timeOut))
        timeOut = 1.0;
    // A line of 4 units at Speed 4 gets 4 / 4 + 1 = 2 seconds. The check above also catches the
    // NaN of 0 / 0.
    setTimeOut(entity, timeOut);
    setSearchTargetIndex(entity, 0);
}

// A count of 0 or less passes through, and the caller's loop then makes no try at all. The logged
// flag belongs to the module, so its other entities do not log the cap again.
int TargetWanderBehaviour::cappedTries(int count, const char* what)
{
    if (count <= maxTries)
        return count;
    if (!m_loggedCap) {
        m_loggedCap = true;
        qelLogLine(toUtf8(getClassName()) + " " + toUtf8(getName()) + ": " + what + " " + std::to_string(count) +
                   " is above " + std::to_string(maxTries) + "; " + std::to_string(maxTries) + " are tried");
    }
    return maxTries;
}

// ------------------------------------------------------------ WanderWaterModul

void WanderWaterModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeTargetWander(op, flags);
    op->addProperty(u"CheckConstraintsOnTarget", new CUniversalVarAccessTemplate<bool>(&m_checkConstraintsOnTarget),
                    boolToString(false));
    op->addProperty(u"NewDirSteps", new CUniversalVarAccessTemplate<int>(&m_newDirSteps), intToString(1));
    describeInput(op, u"WallDistance", &m_WallDistance, floatToString(0.5f));
    describeInput(op, u"MaxGroundDistance", &m_MaxGroundDistance, floatToString(-1.0f));
    describeInput(op, u"MinGroundDistance", &m_MinGroundDistance, floatToString(-1.0f));
    describeInput(op, u"MaxWaterPlaneDistance", &m_MaxWaterPlaneDistance, floatToString(-1.0f));
    describeInput(op, u"MinWaterPlaneDistance", &m_MinWaterPlaneDistance, floatToString(-1.0f));
    describeTimeToTarget(op);
}

// Aims to cancel the velocity within one second; TimeToTarget plays no part here.
CVector3 WanderWaterModul::brake(Entity* /*entity*/, const CVector3& velocity)
{
    return CVector3(0, 0, 0) - velocity;
}

// Takes the first candidate that passes instead of comparing them. If all tries fail, HasTarget
// stays false and the raised index widens the next search.
void WanderWaterModul::searchTarget(Entity* entity, CAIControllerClass* /*access*/, const CVector3& pos)
{
    const SearchFrame frame = beginSearch(entity);
    const float wallDistance = getWallDistanceValue(entity);
    const float minDistance = getMinTargetDistanceValue(entity);
    const float maxDistance = getMaxTargetDistanceValue(entity);
    const float maxGround = getMaxGroundDistanceValue(entity);
    const float minGround = getMinGroundDistanceValue(entity);
    const float maxSurface = getMaxWaterPlaneDistanceValue(entity);
    const float minSurface = getMinWaterPlaneDistanceValue(entity);
    auto water = [entity](const CVector3& p) { return steeringPointInWater(entity, p); };

    // Where the entity is now; a limit that is off is kept. Without a
    // ground limit the ground is not probed.
    const bool groundLimits = minGround >= 0 || maxGround >= 0;
    // The probe reaches 0.5 past the larger limit, 3.5 for limits of 1 and 3, so a height slightly
    // over the limit can still be measured.
    const float g = groundLimits ? entity->distanceTo(pos, std::max(minGround, maxGround) + 0.5f) : 0.0f;
    const bool highEnough = minGround < 0 || g > minGround;
    const bool lowEnough = maxGround < 0 || g < maxGround;
    // Depth is tested by sampling above the entity. At 2 units deep, a minimum of 1 holds because
    // the point 1 higher is wet, and a maximum of 3 because the point 3 higher is dry.
    const bool deepEnough = minSurface < 0 || water(pos + CVector3(0, minSurface, 0));
    const bool shallowEnough = maxSurface < 0 || !water(pos + CVector3(0, maxSurface, 0));

    const int tries = cappedTries(m_newDirSteps, "NewDirSteps");
    for (int attempt = 0; attempt < tries; ++attempt) {
        CVector3 dir = candidateDirection(frame);
        // Each broken limit mirrors a direction that would make it worse. The order settles
        // conflicts: too close to both ground and surface, a candidate is turned up first and then
        // down again.
        if (!highEnough && dir.y < 0)
            dir.y = -dir.y;
        if (!lowEnough && dir.y > 0)
            dir.y = -dir.y;
        if (!deepEnough && dir.y > 0)
            dir.y = -dir.y;
        if (!shallowEnough && dir.y < 0)
            dir.y = -dir.y;
        float length = minDistance + randomUnit() * (maxDistance - minDistance);

        float wall = 0;
        // The ray runs WallDistance past the line, so a wall just behind the target counts. A hit
        // at 2 with WallDistance 0.5 shortens the line to 1.5.
        if (entity->traceToEntity(pos, dir, length + wallDistance, 1, &wall, nullptr, nullptr)) {
            length = wall - wallDistance;
            if (length < 0.5f)
                continue;
        }
        // Apart from the minimum depth, only limits the line moves towards are checked: ground
        // minimum and greatest depth going down, ground maximum going up. So c is the one ground
        // limit left, or negative.
        const bool down = dir.y <= 0;
        const float groundMin = down ? minGround : -1.0f;
        const float groundMax = down ? -1.0f : maxGround;
        const float surfaceMax = down ? maxSurface : -1.0f;
        const float c = std::max(groundMin, groundMax);

        // The full length is checked first and then half of it, such as 2.5 and 1.25.
        for (int check = 0; check < 2; ++check) {
            const CVector3 t = pos + dir * length;
            bool fits = water(t);
            if (fits && m_checkConstraintsOnTarget) {
                if (c > 0) {
                    const float h = entity->distanceTo(t, c + 0.5f);
                    // A limit the entity already breaks is not asked of the target, since getting
                    // back inside may take several lines and the first of them would be refused.
                    if ((groundMax > 0 && lowEnough && h > groundMax) ||
                        (groundMin > 0 && highEnough && h < groundMin))
                        fits = false;
                }
                if (fits && surfaceMax > 0 && shallowEnough && water(t + CVector3(0, surfaceMax, 0)))
                    fits = false;
                if (fits && minSurface > 0 && deepEnough && !water(t + CVector3(0, minSurface, 0)))
                    fits = false;
            }
            if (fits) {
                acceptTarget(entity, pos, t);
                return;
            }
            length /= 2;
            if (length < 0.5f)
                break;
        }
    }
}

} // namespace QelGame
