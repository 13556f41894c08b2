/*
 * A countdown leads to single spawn attempts, each a chain of checks that ends at the first
 * refusal and leaves the world without a new monster. A random voxel moves the rule's search box
 * into the world, the analysis of that area yields a spot, and the spot is described for the
 * rule's distribution conditions. The rule's world box is then placed there and must be free
 * before the entity factory makes the monster. Nothing is kept between attempts except the
 * countdown and the rules.
 */
#include "server/AutomaticMonsterSpawn.h"

#include <cmath>
#include <cstdint>

#include "entity/EntityClass.h"
#include "math/Numeric.h"
#include "server/EntityFactory.h"
#include "server/OstrelAnalyse.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "voxel/generate/population/Distribution.h"
#include "voxel/world/OstrelController.h"

namespace QelGame {

CAutomaticMonsterSpawn::CAutomaticMonsterSpawn() = default;
CAutomaticMonsterSpawn::~CAutomaticMonsterSpawn() = default;

void CAutomaticMonsterSpawn::setSpareObject(ReferenceQelOB* object)
{
    if (object != m_spareObject.get())
        m_spareObject = object;
}

void CAutomaticMonsterSpawn::setDistributionType(CDistributionType* type)
{
    if (type != m_distributionType.get())
        m_distributionType = type;
}

CAutomaticMonsterSpawnSystem::~CAutomaticMonsterSpawnSystem() = default;

// Dry ground and under ceiling share one kind because the place mode itself is passed on to
// findPlace, which gets to tell them apart. The setter takes any integer, so unlisted modes land
// on 0.
int CAutomaticMonsterSpawnSystem::randomPositionKind(int32_t placeMode)
{
    switch (placeMode) {
    case CAutomaticMonsterSpawn::placeDryGround:
    case CAutomaticMonsterSpawn::placeUnderCeiling:
        return 2;
    case CAutomaticMonsterSpawn::placeUnderWater:
        return 4;
    case CAutomaticMonsterSpawn::placeOnWater:
        return 3;
    default:
        return 0;
    }
}

void CAutomaticMonsterSpawnSystem::think(double dt)
{
    if (m_rules.getCount() == 0)
        return;
    m_nextSpawnTime -= dt;
    if (!(m_nextSpawnTime < 0))
        return;
    // The countdown is set before the attempt, so a failed one waits just as long. It restarts in
    // full instead of carrying the overshoot: with 0.1 left, a dt of 1.0 makes one attempt, not
    // several.
    m_nextSpawnTime = kAttemptInterval;
    attempt();
}

namespace {
bool isFinite(const CBox& box)
{
    return std::isfinite(box.m_min.x) && std::isfinite(box.m_min.y) && std::isfinite(box.m_min.z) &&
           std::isfinite(box.m_max.x) && std::isfinite(box.m_max.y) && std::isfinite(box.m_max.z);
}

// The box moved by the voxel, when every corner stays an int.
bool movedBox(const CIntBox& box, const CIVector3& by, CIntBox& out)
{
    // The sums are made in 64 bits because a 32-bit overflow would be undefined. A corner of -3
    // moved by -2147483647 gives -2147483650, which is below the int range, so the box is refused
    // and out stays untouched.
    const int64_t v[6] = {int64_t(box.m_min.x) + by.x, int64_t(box.m_min.y) + by.y, int64_t(box.m_min.z) + by.z,
                          int64_t(box.m_max.x) + by.x, int64_t(box.m_max.y) + by.y, int64_t(box.m_max.z) + by.z};
    for (int64_t c : v)
        if (c < INT32_MIN || c > INT32_MAX)
            return false;
    out = CIntBox(int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]), int32_t(v[4]), int32_t(v[5]));
    return true;
}

// A box a mod may have set: not empty and within the analysis caps.
bool isSearchable(const CIntBox& box)
{
    // Widened before subtracting, as extreme corners could overflow an int. The default box from
    // -3 to 3 and 0 to 8 measures 6 by 8 by 6; an inverted box comes out negative and is refused.
    const int64_t w = int64_t(box.m_max.x) - box.m_min.x, h = int64_t(box.m_max.y) - box.m_min.y,
                  d = int64_t(box.m_max.z) - box.m_min.z;
    return w > 0 && h > 0 && d > 0 && w <= CAutomaticMonsterSpawnSystem::kMaxSearchWidth &&
           d <= CAutomaticMonsterSpawnSystem::kMaxSearchWidth && h <= CAutomaticMonsterSpawnSystem::kMaxSearchHeight;
}

CVector3 centreOf(const CBox& box)
{
    return CVector3((box.m_min.x + box.m_max.x) * 0.5f, (box.m_min.y + box.m_max.y) * 0.5f,
                    (box.m_min.z + box.m_max.z) * 0.5f);
}

CBox voxelBox(NetSystem* net, const CIVector3& voxel)
{
    return net->voxelIntRectToPosition(CIntBox(voxel, CIVector3(voxel.x + 1, voxel.y + 1, voxel.z + 1)));
}
} // namespace

bool CAutomaticMonsterSpawnSystem::dayAllows(const CAutomaticMonsterSpawn& rule, const CIVector3& voxel) const
{
    switch (rule.getDayCondition()) {
    case CAutomaticMonsterSpawn::byDay:
        return m_server->isDay();
    case CAutomaticMonsterSpawn::byNight:
        return m_server->isNight();
    case CAutomaticMonsterSpawn::byNightOutOfLight: {
        if (!m_server->isNight())
            return false;
        NetSystem* net = m_server->getNetSystem();
        // A negative distance rules the voxel out, while 0 and above passes. The light is measured
        // at the random voxel, not at the spot found later.
        return !(net->getNearestLightDistance(centreOf(voxelBox(net, voxel))) < 0);
    }
    default:
        return true;
    }
}

bool CAutomaticMonsterSpawnSystem::attempt()
{
    NetSystem* net = m_server->getNetSystem();
    COstrelController* controller = net ? net->getVoxelController() : nullptr;
    if (!controller)
        return false;
    NetVoxelStatistics statistics;
    net->voxel_fillStatistics(statistics);
    // think() has already returned for an empty list, so the draw has at least one rule to choose
    // from. The rule and the dice are drawn before the class is checked, so a rule without a class
    // uses up the same draws.
    CAutomaticMonsterSpawn* rule = m_rules.get(randomInt(m_rules.getCount()));
    // Written as a negated comparison so that a NaN probability refuses the attempt; the count
    // check below does the same for a NaN allowance.
    if (!(randomUnit() <= rule->getSpawnProbability()))
        return false;
    EntityClass* cls = rule->getEntityClass();
    if (!cls)
        return false;
    // As many living monsters as the loaded segments allow still let one
    // more come (4 segments of 0.5 and 2 living go on).
    const float allowed = float(statistics.loadedHeightSegments) * rule->getMonstersPerHeightSegment();
    if (!(float(cls->getInstancedEntityCount()) <= allowed))
        return false;
    CIVector3 voxel;
    if (!net->voxel_getRandomPosition(randomPositionKind(rule->getPlaceMode()), voxel))
        return false;
    if (!dayAllows(*rule, voxel))
        return false;

    // The size is checked before the move, which bounds the analysis whatever a rule contains.
    // From here on area is in world voxels, and so is the spot.
    CIntBox area;
    if (!isSearchable(rule->getVoxelSearchBox()) || !movedBox(rule->getVoxelSearchBox(), voxel, area) ||
        !isFinite(rule->getWorldBoundingBox()))
        return false;
    qel_refptr<COstrelAnalyseData> analysis(new COstrelAnalyseData(controller));
    if (!m_server->analyseVoxelArea(area, analysis.get()))
        return false;
    CIVector3 spot;
    if (!analysis->findPlace(rule->getVoxelBoundingBox(), rule->getPlaceMode(), &spot, nullptr))
        return false;

    // The spot described for the placement conditions.
    const CVector3 centre = centreOf(voxelBox(net, spot));
    SPlacementInfo info;
    // Base height, light and slope are fixed values here, so conditions on them see the same input
    // at every spot. The other fields come from the analysis or the controller.
    info.position = centre;
    info.height = centre.y;
    info.baseHeight = 0;
    info.light = 1.0f;
    info.waterDepth = analysis->getWaterDepth(spot);
    // Ground columns are counted from the area's corner: with area.m_min.x at 97, a spot at x 99
    // reads column 2. The test uses the area's lowest y so that only x and z decide; a column
    // outside the area would give type 0 instead of a bad index.
    info.groundType =
        area.contains(CIVector3(spot.x, area.m_min.y, spot.z))
            ? int(analysis->getGroundVoxel(spot.x - area.m_min.x, spot.z - area.m_min.z).getType())
            : 0;
    info.sunPosition = controller->getSunPosition(centre);
    info.vegetationLevel = controller->getVegetationLevel(centre);
    info.landscapeLevel = controller->getTerrainFactor(centre);
    // Maps a sun position of 0 to -50 and of 1 to 50.
    info.temperature = 100.0f * info.sunPosition - 50.0f;
    info.slopeAngle = 0;
    int counter = 0;
    if (CDistributionType* distribution = rule->getDistributionType())
        if (!distribution->checkConditions(&info, &counter))
            return false;

    const CBox& room = rule->getWorldBoundingBox();
    // The rule's box is relative to the centre of the spot's voxel. With the default box and a
    // centre at height 10.5, the room reaches from 10.5 to 11.
    const CBox placed(room.m_min.x + info.position.x, room.m_min.y + info.position.y, room.m_min.z + info.position.z,
                      room.m_max.x + info.position.x, room.m_max.y + info.position.y, room.m_max.z + info.position.z);
    // The room is tested unturned. The yaw is drawn only once it is free, so a refused attempt
    // uses no draw for it.
    if (!net->isFreeBox(placed, NetRotation(), VOXEL_WORLDCHECK))
        return false;
    NetRotation rotation;
    rotation.angles = CVector3(0, float(randomInt(360)), 0);
    // The monster is placed at the middle of its room, not of the voxel: 10.75 in the example
    // above. The factory looks the class up by name, so a name it does not know makes nothing and
    // the attempt answers false.
    return m_server->getEntityFactory()->createEntity(cls->getEntityName(), centreOf(placed), rotation) != nullptr;
}

} // namespace QelGame
