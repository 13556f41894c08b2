/*
 * Casts the rays of one activation and sorts each result into a hit or a miss. activateIndex reads
 * the inputs once, lets frameOf turn the reference entity, space mode and origin into one Frame,
 * and then runs the rays in a loop. Each ray gets a direction, either toward the target entity or
 * from spreadDirection, then goes through the physics query and, with a target, a box test. The
 * activator's targets receive the result first; onHitWorld or onHitEntity follows. A RayCount of 0
 * skips the query and the targets and goes straight to the hit report.
 */
#include "logic/LineAktivatorModul.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "class/ModulTable.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "math/Box.h"
#include "math/Numeric.h"
#include "property/EntityInstanceProperty.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(LineAktivatorModul, SCode(LineAktivatorModul::classNumber), rowLineAktivatorModul);

namespace {

constexpr double degreesToRadians = 0.017453292519943295;

// A vector shorter than 0.00001 comes back unchanged, which keeps a zero vector from being divided
// by its length. Callers can therefore get a result that is not of unit length.
CVector3 normalisedIfLong(const CVector3& v)
{
    const float length = v.length();
    return length >= 0.00001f ? CVector3(v.x / length, v.y / length, v.z / length) : v;
}

bool isFinite(const CVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The faces count as inside, so an origin lying exactly on the box is treated as contained.
bool boxContains(const CBox& box, const CVector3& p)
{
    return p.x >= box.m_min.x && p.x <= box.m_max.x && p.y >= box.m_min.y && p.y <= box.m_max.y &&
           p.z >= box.m_min.z && p.z <= box.m_max.z;
}

// The entity inputs take a per-entity entity reference (not held).
void writeEntityValue(IValue<Entity*>* input, Entity* entity, Entity* value)
{
    // The cast gives null for an unset input and for an input of another kind, so the write is
    // then dropped silently.
    if (auto* property = dynamic_cast<EntityInstanceEntityNoOwnProperty*>(input))
        property->setValue(entity, value);
}

} // namespace

// The reference of one activation: the world object the rays leave from
// (null: world coordinates), the space mode, and the user the sources are
// read for.
struct LineAktivatorModul::Frame {
    EntityInterface* user;
    NetEntity* net;
    int mode;
    // Already in world coordinates when a world object is present, so it must not be transformed
    // again. Directions are transformed separately, in rayDirection.
    CVector3 origin;
    float length;
};

// The inputs and ray sources start out null, so until something is connected an activation falls
// back to one unspread ray of length 3 in space mode 1.
LineAktivatorModul::LineAktivatorModul(EntityClass* owner)
    : AktuatorModul(owner), m_hitSource(new HitSource(owner, this))
{
}

void LineAktivatorModul::setRayCountValue(Entity* entity, int value)
{
    writeInstanceValue(m_RayCount, entity, value);
}

void LineAktivatorModul::setRayStopOnHitValue(Entity* entity, bool value)
{
    writeInstanceValue(m_RayStopOnHit, entity, value);
}

void LineAktivatorModul::setRayVarianceValue(Entity* entity, float value)
{
    writeInstanceValue(m_RayVariance, entity, value);
}

void LineAktivatorModul::setRayExponentValue(Entity* entity, float value)
{
    writeInstanceValue(m_RayExponent, entity, value);
}

void LineAktivatorModul::setEntityTargetValue(Entity* entity, Entity* value)
{
    writeEntityValue(m_EntityTarget, entity, value);
}

void LineAktivatorModul::setRayAngleValue(Entity* entity, float value)
{
    writeInstanceValue(m_RayAngle, entity, value);
}

void LineAktivatorModul::setSourceEntityValue(Entity* entity, Entity* value)
{
    writeEntityValue(m_SourceEntity, entity, value);
}

void LineAktivatorModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    AktuatorModul::describeProperties(op, flags);
    op->setParent(u"AktuatorModul");
    EntityClass* owner = op->getEntity();
    // T is deduced from the member, so one lambda serves the int, bool, float and Entity* inputs.
    // It hands over the member's address, not its present value, because the pointer may still be
    // null here.
    auto input = [&]<class T>(const char16_t* key, IValue<T>** member, const char16_t* text) {
        op->addInput(key, new CUniversalIVarAccessTemplate<T>(member, owner), CQelString(text));
    };
    // The default texts mirror the unset values given to ORB_LINE_INPUT in the header; a change to
    // one needs the same change in the other.
    input(u"RayCount", &m_RayCount, u"1");
    input(u"RayStopOnHit", &m_RayStopOnHit, u"1");
    input(u"RayVariance", &m_RayVariance, u"0");
    input(u"RayExponent", &m_RayExponent, u"1");
    input(u"EntityTarget", &m_EntityTarget, u"0");
    input(u"RayAngle", &m_RayAngle, u"70");
    input(u"SourceEntity", &m_SourceEntity, u"0");
}

// Needs a non-null user, which is dereferenced when SourceEntity yields nothing. SourceEntity
// changes only the world object: origin, length and direction are still read for the user.
LineAktivatorModul::Frame LineAktivatorModul::frameOf(EntityInterface* user) const
{
    Entity* source = getSourceEntityValue(user);
    Entity* reference = source ? source : user;
    Frame frame{user, reference->ei_getUseEntity(), m_spaceMode, CVector3(0, 0, 0),
                m_length ? m_length->getValue(user) : defaultRayLength};
    CVector3 origin = m_origin ? m_origin->getValue(user) : CVector3(0, 0, 0);
    // The mode is tested the same way in rayDirection; a new mode has to be added in both places,
    // or origin and direction end up in different frames.
    if (frame.net && frame.mode == 1)
        origin = frame.net->toWorldFromView(origin);
    else if (frame.net && frame.mode == 2)
        origin = frame.net->toWorld(origin);
    frame.origin = origin;
    return frame;
}

LineAktivatorModul::StraightRay LineAktivatorModul::straightRay(EntityInterface* user) const
{
    const Frame frame = frameOf(user);
    return {frame.net, frame.origin, rayDirection(frame, CVector3(0, 0, 1)), frame.length};
}

// A connected direction source replaces the proposed vector altogether, so spread has no effect
// then. Normalising comes before the transform into world coordinates.
CVector3 LineAktivatorModul::rayDirection(const Frame& frame, const CVector3& proposed) const
{
    CVector3 direction = normalisedIfLong(m_direction ? m_direction->getValue(frame.user) : proposed);
    if (!frame.net)
        return direction;
    if (frame.mode == 1)
        return frame.net->toWorldFromViewNormal(direction);
    if (frame.mode == 2)
        return frame.net->toWorldNormal(direction);
    return direction;
}

// Draws a point around the straight-ahead axis: r1 sets how far off, r2 the angle around it. With
// variance 0.5, exponent 2, r1 0.5 and r2 0.25 the spread is 0.25 squared, 0.0625, at 90 degrees,
// giving about (0, 0.0625, 1) before normalising. An exponent above 1 crowds the rays toward the
// middle when r1 times variance is below 1.
CVector3 LineAktivatorModul::spreadDirection(const Frame& frame, float variance, float exponent) const
{
    const float r1 = randomUnit();
    const float r2 = randomUnit();
    const double spread = std::pow(static_cast<double>(r1) * variance, static_cast<double>(exponent));
    const double theta = r2 * 360.0 * degreesToRadians;
    const CVector3 proposed(static_cast<float>(spread * std::cos(theta)), static_cast<float>(spread * std::sin(theta)),
                            1.0f);
    return rayDirection(frame, proposed);
}

// Reports the end of the ray as a hit without an entity. From origin (0, 0, 0) along (0, 0, 1)
// with length 3 the position is (0, 0, 3) and the normal (0, 0, -1).
void LineAktivatorModul::reportWithoutRay(EntityInterface* user, const Frame& frame, float variance, float exponent)
{
    const CVector3 direction = spreadDirection(frame, variance, exponent);
    if (!isFinite(direction))
        return;
    const float length = frame.length;
    const CVector3 end(frame.origin.x + length * direction.x, frame.origin.y + length * direction.y,
                       frame.origin.z + length * direction.z);
    // The server slice keeps no physics materials: the report carries none.
    onHitEntity(user, nullptr, frame.origin, direction, end, CVector3(-direction.x, -direction.y, -direction.z),
                CIVector3(0, 0, 0), -1, length, nullptr);
}

void LineAktivatorModul::activateIndex(EntityInterface* user, int index)
{
    if (!user)
        return;
    int count = getRayCountValue(user);
    const bool stopOnHit = getRayStopOnHitValue(user);
    const float variance = getRayVarianceValue(user);
    const float exponent = getRayExponentValue(user);
    const float angle = getRayAngleValue(user);

    const Frame frame = frameOf(user);
    const CVector3 origin = frame.origin;

    // Zero is a case of its own and still makes one report, while a negative count does nothing.
    if (count == 0) {
        reportWithoutRay(user, frame, variance, exponent);
        return;
    }
    if (count < 0)
        return;
    if (count > maxRayCount) {
        qelLogLine("LineAktivatorModul: RayCount " + std::to_string(count) + " cut to " +
                   std::to_string(maxRayCount));
        count = maxRayCount;
    }

    // The target point: the box's centre in x and z, the origin's height
    // kept an eighth of the box's height inside it.
    Entity* target = getEntityTargetValue(user);
    CVector3 targetPoint;
    if (target) {
        const CBox box = target->ei_getTransformedBox();
        const float h = box.m_max.y - box.m_min.y;
        targetPoint.x = (box.m_min.x + box.m_max.x) * 0.5f;
        targetPoint.z = (box.m_min.z + box.m_max.z) * 0.5f;
        // For a box from y 0 to 2 the margin is 0.25: an origin at height 1.6 keeps 1.6, one at 5
        // is lowered to 1.75 and one at -1 is raised to 0.25.
        targetPoint.y = std::min(std::max(origin.y, box.m_min.y + h / 8), box.m_max.y - h / 8);
    }

    ServerCore* server = user->getServer();
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    const float length = frame.length;
    for (int i = 0; i < count; ++i) {
        CVector3 direction;
        if (target) {
            // The spread's draws are made all the same.
            randomUnit();
            randomUnit();
            const CVector3 forward = rayDirection(frame, CVector3(0, 0, 1));
            const CVector3 toTarget = normalisedIfLong(CVector3(
                targetPoint.x - origin.x, targetPoint.y - origin.y, targetPoint.z - origin.z));
            const float dot = forward.x * toTarget.x + forward.y * toTarget.y + forward.z * toTarget.z;
            // Failing the cone test leaves the function, so no further rays are cast and neither
            // the targets nor a report sees this one. With the default angle the cosine is about
            // 0.633: a target 45 degrees off (dot 0.707) passes, one 60 degrees off (0.5) does
            // not.
            if (std::cos(static_cast<double>(angle)) > dot)
                return;
            direction = toTarget;
        } else {
            direction = spreadDirection(frame, variance, exponent);
        }
        // A spread that is not a number (a negative variance under a
        // fractional exponent) casts nothing.
        if (!isFinite(direction))
            continue;

        NetRayResult result;
        NetRayControl control;
        control.voxelMode = wantsAllHits();
        if (target)
            control.objectMask = 0;
        if (net)
            net->throwRay(frame.net, origin, direction, length, control, result);
        bool ownMaterial = true;
        if (target) {
            const CBox box = target->ei_getTransformedBox();
            float distance = 0;
            CVector3 normal(-direction.x, -direction.y, -direction.z);
            // An origin inside the box skips the intersection and hits at distance 0, with the
            // normal facing back along the ray.
            if (!boxContains(box, origin)) {
                CVector3 travel;
                if (!rayBoxIntersection(CRay{origin, direction}, box, distance, travel) || distance < 0)
                    continue;
                // The box test answers the axis of travel; the report points
                // back at the origin, as voxel hits do.
                normal = CVector3(-travel.x, -travel.y, -travel.z);
            }
            // A box that is missed or out of reach skips the ray entirely: no targets are
            // activated and not even a miss is reported.
            if (distance > length)
                continue;
            result.distance = distance;
            result.entity = target->ei_getEntity();
            result.normal = normal;
            result.materialId = 0;
            result.position = CVector3(origin.x + distance * direction.x, origin.y + distance * direction.y,
                                       origin.z + distance * direction.z);
            ownMaterial = false;
        }
        // The query leaves its result untouched when nothing is hit: the
        // targets get the end of the ray at the ray's length.
        if (!(result.distance < length)) {
            // Set to exactly length, because the miss test below compares the two for equality. A
            // hit at precisely the ray's length therefore also counts as a miss.
            result.distance = length;
            result.position = CVector3(origin.x + length * direction.x, origin.y + length * direction.y,
                                       origin.z + length * direction.z);
        }

        qel_refptr<Entity> hit(result.entity ? result.entity->getUserData() : nullptr);
        // Runs before hit and miss are told apart, so the targets are activated for misses too,
        // with a null entity if none was found.
        activateTargets(user, hit.get(), &result, index);

        if ((m_useActivator && !hit) || result.distance == length) {
            onHitWorld(user, origin, direction);
            continue;
        }
        onHitEntity(user, hit.get(), origin, direction, result.position, result.normal, result.voxelPosition,
                    result.voxelOrientation, result.distance, ownMaterial ? &result : nullptr);
        // Only a reported hit gets here; misses have already moved on. With five rays and a hit on
        // the second, the last three are not cast.
        if (stopOnHit)
            return;
    }
}

void LineAktivatorModul::onHitWorld(EntityInterface* /*user*/, const CVector3& /*origin*/,
                                    const CVector3& /*direction*/)
{
}

void LineAktivatorModul::onHitEntity(EntityInterface* user, Entity* hit, const CVector3& /*origin*/,
                                     const CVector3& /*direction*/, const CVector3& position, const CVector3& normal,
                                     const CIVector3& /*voxel*/, int /*voxelOrientation*/, float distance,
                                     const NetRayResult* /*result*/)
{
    // The last four arguments are the output's P1 to P4. The entity may be null, for a voxel hit
    // or the report without a ray.
    if (user)
        m_hitSource->fireFrom(user, hit, hit, position, normal, distance);
}

} // namespace QelGame
