/*
 * Finds wander targets that satisfy a set of constraint modules held by WanderWithContraints. Its
 * searchTarget first lets the constraints state which measurements they need, then sends each
 * random line through them: adjustTarget may turn it, a ray measures the free path, adjustPath may
 * shorten it and checkTarget adds cost or rejects it. The constraints share no state but the
 * WanderConstraintInfo and the WanderLine passed along, so the order of these stages matters. The
 * cheapest line becomes the target if its cost stays below CostTolerance.
 */
#include "steering/WanderConstraints.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "ai/AIControllerClass.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "math/Numeric.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "store/Accessors.h"
#include "store/Descriptions.h"
#include "store/DescOperator.h"
#include "voxel/world/OstrelController.h"

namespace QelGame {

namespace {

// The entity's position as the line's access object reads it.
CVector3 linePosition(const WanderLine& line)
{
    return line.entityAccess ? line.entityAccess->getPosition() : line.origin;
}

// The world's water height; none without a voxel world.
std::optional<float> waterHeight(Entity* entity)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    COstrelController* voxels = net ? net->getVoxelController() : nullptr;
    if (!voxels)
        return std::nullopt;
    return static_cast<float>(voxels->getWaterPosition());
}

// max(distance, w), the distance alone without a voxel world.
float withWater(float distance, const std::optional<float>& w)
{
    return w ? std::max(distance, *w) : distance;
}

// True means that p lies deeper than the height; water is only sampled, so no exact depth is
// known.
bool wetAbove(Entity* entity, const CVector3& p, float height)
{
    return steeringPointInWater(entity, p + CVector3(0, height, 0));
}

} // namespace

// ------------------------------------------------------------ WanderConstraint

void WanderConstraint::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    describeInput(op, u"Active", &m_Active, boolToString(true));
}

void WanderConstraint::describeConstraint(CEntityModulDescOperator* op, int flags)
{
    // The qualified name matters: derived kinds call this from their own describeProperties, and a
    // virtual call would lead back there without end. The parent is set afterwards because the
    // called method names its own.
    WanderConstraint::describeProperties(op, flags);
    op->setParent(u"WanderConstraint");
}

// The defaults leave a line as it is, so a kind overrides only the stages it takes part in.
void WanderConstraint::prepareInfo(Entity* /*entity*/, WanderConstraintInfo& /*info*/) {}
bool WanderConstraint::adjustTarget(Entity* /*entity*/, WanderLine& /*line*/) { return false; }
bool WanderConstraint::adjustPath(Entity* /*entity*/, WanderLine& /*line*/) { return false; }
void WanderConstraint::checkTarget(Entity* /*entity*/, WanderLine& /*line*/) {}

// ------------------------------------------------------------ the kinds

void Wander_WorldCollisionConstraint::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeConstraint(op, flags);
    describeInput(op, u"Distance", &m_Distance, floatToString(0.5f));
}

void Wander_WorldCollisionConstraint::prepareInfo(Entity* entity, WanderConstraintInfo& info)
{
    // Asked for before the first try, because searchTarget traces only if some constraint needs
    // it. The extra reach finds walls that stand just behind the target.
    info.needsRay = true;
    info.rayExtraDistance = getDistanceValue(entity);
}

bool Wander_WorldCollisionConstraint::adjustPath(Entity* entity, WanderLine& line)
{
    const float d = getDistanceValue(entity);
    const float free = line.rayDone ? line.freeDistance : 1.0f;
    // With Distance 0.5 and a wall at 3.2, a line of 3 needs 3.5 and is cut to 2.7. If almost
    // nothing is left, the rejection ends the whole try, not just one length.
    if (line.length + d <= free)
        return false;
    line.length = free - d;
    if (line.length < 0.01f)
        line.rejected = true;
    return true;
}

void Wander_StayInWater::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeConstraint(op, flags);
}

void Wander_StayInWater::checkTarget(Entity* entity, WanderLine& line)
{
    // Only the end point is tested; the line may cross dry places on its way.
    if (!steeringPointInWater(entity, line.target()))
        line.rejected = true;
}

void Wander_NoWater::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeConstraint(op, flags);
}

void Wander_NoWater::checkTarget(Entity* entity, WanderLine& line)
{
    // An entity that is already in water may pick wet targets, otherwise it could find none while
    // the shore is out of reach.
    if (steeringPointInWater(entity, line.target()) && !steeringPointInWater(entity, linePosition(line)))
        line.rejected = true;
}

void Wander_DistanceConstraint::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeConstraint(op, flags);
    const std::vector<EntityModulEnumValueDesc*> types = {
        new EntityModulEnumValueDesc(wdcMinGroundDistance, u"wdcMinGroundDistance"),
        new EntityModulEnumValueDesc(wdcMaxGroundDistance, u"wdcMaxGroundDistance"),
        new EntityModulEnumValueDesc(wdcMinSubWaterDistance, u"wdcMinSubWaterDistance"),
        new EntityModulEnumValueDesc(wdcMaxSubWaterDistance, u"wdcMaxSubWaterDistance"),
        new EntityModulEnumValueDesc(wdcMinGroundAndWaterDistance, u"wdcMinGroundAndWaterDistance"),
        new EntityModulEnumValueDesc(wdcMaxGroundAndWaterDistance, u"wdcMaxGroundAndWaterDistance"),
    };
    op->addEnumProperty(u"Type", new CUniversalVarAccessTemplate<int>(&m_type), intToString(wdcMinGroundDistance),
                        types);
    describeInput(op, u"Distance", &m_Distance, floatToString(0.5f));
    op->addProperty(u"AllowFail", new CUniversalVarAccessTemplate<bool>(&m_allowFail), boolToString(false));
}

void Wander_DistanceConstraint::prepareInfo(Entity* entity, WanderConstraintInfo& info)
{
    switch (m_type) {
    case wdcMinGroundDistance:
    case wdcMaxGroundDistance:
    case wdcMinGroundAndWaterDistance:
    case wdcMaxGroundAndWaterDistance:
        info.needsGroundProbe = true;
        // The largest distance wins, so one probe serves all constraints: distances of 1 and 3
        // give 3. The sub-water types sample water instead and need no probe.
        info.groundProbeDistance = std::max(info.groundProbeDistance, getDistanceValue(entity));
        break;
    default:
        break;
    }
}

// Mirrors the vertical direction when the start already breaks the limit and the line would make
// it worse. With a ground minimum of 2, a start at 1.2 and y = -0.3, the line goes up with 0.3.
bool Wander_DistanceConstraint::adjustTarget(Entity* entity, WanderLine& line)
{
    const float d = getDistanceValue(entity);
    const float s = line.groundMeasured ? line.startGroundDistance : 1.0f;
    const CVector3 pos = linePosition(line);
    const float y = line.direction.y;
    bool reverse = false;
    switch (m_type) {
    case wdcMinGroundDistance: reverse = d > s && y < 0; break;
    case wdcMaxGroundDistance: reverse = s > d && y > 0; break;
    case wdcMinSubWaterDistance: reverse = y > 0 && !wetAbove(entity, pos, d); break;
    case wdcMaxSubWaterDistance: reverse = y < 0 && wetAbove(entity, pos, d); break;
    case wdcMinGroundAndWaterDistance: reverse = d > withWater(s, waterHeight(entity)) && y < 0; break;
    case wdcMaxGroundAndWaterDistance: reverse = withWater(s, waterHeight(entity)) > d && y > 0; break;
    default: break;
    }
    if (reverse)
        line.direction.y = -y;
    return reverse;
}

// Adds to the cost and never rejects, so a slightly missed limit can still win. A ground minimum
// of 2 with the target at 1.5 costs 0.5.
void Wander_DistanceConstraint::checkTarget(Entity* entity, WanderLine& line)
{
    const float d = getDistanceValue(entity);
    const float u = line.groundMeasured ? line.targetGroundDistance : 1.0f;
    const CVector3 t = line.target();
    switch (m_type) {
    case wdcMinGroundDistance:
        if (d > u)
            line.cost += d - u;
        break;
    case wdcMaxGroundDistance:
        if (u > d)
            line.cost += u - d;
        break;
    case wdcMinSubWaterDistance:
        // A second sample half a unit closer grades the miss. For a Distance of 2, a target 1.7
        // deep is wet at 1.5 above it and costs 0.25, while one 1.2 deep costs 0.75.
        if (!wetAbove(entity, t, d))
            line.cost += d - 0.5f > 0 && !wetAbove(entity, t, d - 0.5f) ? 0.75f : 0.25f;
        break;
    case wdcMaxSubWaterDistance:
        if (wetAbove(entity, t, d))
            line.cost += wetAbove(entity, t, d + 0.5f) ? 0.75f : 0.25f;
        break;
    case wdcMinGroundAndWaterDistance: {
        const float m = withWater(u, waterHeight(entity));
        if (d > m)
            line.cost += d - m;
        break;
    }
    case wdcMaxGroundAndWaterDistance: {
        const float m = withWater(u, waterHeight(entity));
        if (m > d)
            line.cost += m - d;
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------ WanderWithContraints

void WanderWithContraints::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeTargetWander(op, flags);
    op->addProperty(u"CostTolerance", new CUniversalVarAccessTemplate<float>(&m_costTolerance), floatToString(0.2f));
    op->addProperty(u"TryCount", new CUniversalVarAccessTemplate<int>(&m_tryCount), intToString(1));
    describeTimeToTarget(op);
}

CVector3 WanderWithContraints::brake(Entity* entity, const CVector3& velocity)
{
    // Spreads the stop over TimeToTarget: a velocity of 3 with 2 seconds gives -1.5.
    return (CVector3(0, 0, 0) - velocity) / getTimeToTargetValue(entity);
}

void WanderWithContraints::searchTarget(Entity* entity, CAIControllerClass* access, const CVector3& pos)
{
    const SearchFrame frame = beginSearch(entity);
    std::vector<WanderConstraint*> constraints;
    // Children of other kinds are skipped. The module order is kept and matters, as each
    // constraint sees the line as the earlier ones left it.
    for (int i = 0; i < getModulCount(); ++i)
        if (auto* constraint = dynamic_cast<WanderConstraint*>(getModul(i)))
            constraints.push_back(constraint);

    WanderConstraintInfo info;
    for (WanderConstraint* constraint : constraints)
        constraint->prepareInfo(entity, info);
    const float probe = info.groundProbeDistance + 0.5f;
    // Measured once, because all tries start from the same position.
    const float g = info.needsGroundProbe ? entity->distanceTo(pos, probe) : -1.0f;
    const float minDistance = getMinTargetDistanceValue(entity);
    const float maxDistance = getMaxTargetDistanceValue(entity);

    std::optional<WanderLine> best;
    float bestCost = 100000.0f;
    const int tries = cappedTries(m_tryCount, "TryCount");
    for (int attempt = 0; attempt < tries; ++attempt) {
        WanderLine line;
        line.origin = pos;
        line.direction = candidateDirection(frame);
        line.entityAccess = access;
        const float drawn = minDistance + randomUnit() * (maxDistance - minDistance);
        line.length = drawn;
        if (info.needsGroundProbe) {
            line.groundMeasured = true;
            line.startGroundDistance = g;
            line.targetGroundDistance = -1.0f;
        }
        // Has to run before the ray, which would otherwise measure the direction from before the
        // turn.
        for (WanderConstraint* constraint : constraints)
            constraint->adjustTarget(entity, line);
        if (info.needsRay) {
            float hit = 0;
            const bool hits =
                entity->traceToEntity(line.origin, line.direction, line.length + info.rayExtraDistance, 1, &hit,
                                      nullptr, nullptr);
            line.rayDone = true;
            // A miss counts as a free path of 1024, so adjustPath leaves lines of ordinary length
            // alone.
            line.freeDistance = hits ? hit : 1024.0f;
        }
        for (WanderConstraint* constraint : constraints)
            constraint->adjustPath(entity, line);
        // A path refused for its walls is not judged at any length.
        if (line.rejected)
            continue;

        // Judges the full length and then half of it. Cost and rejection are reset because a line
        // refused at full length may pass at half.
        for (int pass = 0; pass < 2; ++pass) {
            line.cost = 0;
            line.rejected = false;
            if (info.needsGroundProbe)
                line.targetGroundDistance = entity->distanceTo(line.target(), probe);
            for (WanderConstraint* constraint : constraints) {
                constraint->checkTarget(entity, line);
                if (line.rejected)
                    break;
            }
            // best is a copy, so halving the line afterwards does not change it. On equal cost the
            // earlier line stays.
            if (!line.rejected && line.cost < bestCost) {
                best = line;
                bestCost = line.cost;
            }
            if (best && bestCost <= 0.01f)
                break;
            line.length /= 2;
            if (drawn < 0.5f)
                break;
        }
        if (best && bestCost <= 0.01f)
            break;
    }
    // At the default tolerance of 0.2 a ground miss of 0.15 is accepted and a sub-water miss of
    // 0.25 is not. The comparison is strict, so a tolerance of 0 refuses even a line without cost.
    // Without a target the entity brakes, and its next search is wider.
    if (best && bestCost < m_costTolerance)
        acceptTarget(entity, best->origin, best->target());
}

} // namespace QelGame
