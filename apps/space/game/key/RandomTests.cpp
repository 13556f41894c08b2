/*
 * Drives a running game with random input and random changes to its world. RandomWalkTest works
 * through the test interface: its think presses keys or moves the mouse for the current mode,
 * draws a new mode when the time is up and, if set to, turns the player when StandWatch finds it
 * stuck. RandomTeleportTest presses no keys; its think reaches the server through the interface's
 * player and moves that player, edits voxels and places or removes objects. Its steps return
 * without a change when the player or server is absent.
 */
#include "key/RandomTests.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/Log.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "key/KeyToEventModul.h"
#include "math/Box.h"
#include "math/Numeric.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

// Adds up the time spent within kStandMetres of an anchor point and answers true once that reaches
// kStandSeconds. The distance is taken from the anchor, not from the last frame, so slow but
// steady walking still counts as moving; height is left out, so jumping on the spot counts as
// standing. The call that sets a new anchor adds no time.
bool StandWatch::stood(const CVector3& at, double seconds)
{
    if (!m_watching || std::hypot(at.x - m_from.x, at.z - m_from.z) >= kStandMetres) {
        m_from = at;
        m_stood = 0;
        m_watching = true;
        return false;
    }
    m_stood += seconds;
    if (m_stood < kStandSeconds)
        return false;
    // Makes the next call set a new anchor, so a player who stays stuck is reported again only
    // after another full kStandSeconds.
    m_watching = false;
    return true;
}

void RandomWalkTest::start()
{
    if (m_interface)
        m_interface->setActive(2);
    // The turning walk is there to cover ground: it walks from the first
    // frame on.
    if (m_turnWhenStanding) {
        m_mode = FORWARD;
        // With randomUnit() at 0.5 this gives 45 seconds.
        m_modeTime = randomUnit() * 30.0 + 30.0;
        logMode();
    }
}

void RandomWalkTest::logMode()
{
    char line[64];
    std::snprintf(line, sizeof line, "RandomWalkTest: mode %d for %.1f s", m_mode, m_modeTime);
    qelLogLine(line);
}

// Pays out the turn under way a step per frame, then checks whether a new one is due. It uses
// m_interface unchecked, so it may be called only where that is known to be set, as think does.
void RandomWalkTest::turnWhenStanding(double seconds)
{
    if (m_turnLeft != 0) {
        const double step = kTurnDegreesPerSecond * seconds;
        // The step is cut to what is left, so the last one brings m_turnLeft to exactly 0, which
        // the tests against 0 rely on. With a step of 3, a rest of -100 gives -3 and a rest of 2
        // gives 2.
        const double now = m_turnLeft > 0 ? std::min(step, m_turnLeft) : std::max(-step, m_turnLeft);
        m_interface->addMouseDelta(static_cast<float>(now), 0);
        m_turnLeft -= now;
    }
    EntityInstance* player = m_interface->getPlayer();
    // Only the forward modes are expected to move the player; without the reset, time spent
    // looking around would count as being stuck. A turn already begun goes on in the other modes,
    // as it was paid out above.
    if (!player || (m_mode != FORWARD && m_mode != FORWARD_DUCK)) {
        m_watch.reset();
        return;
    }
    const CVector3 at = player->ei_getPosition();
    const double stood = m_watch.getStoodSeconds() + seconds;
    // A turn under way is finished before the next one is begun.
    if (!m_watch.stood(at, seconds) || m_turnLeft != 0)
        return;
    // Between a quarter and three quarters of a full turn, to either side: randomUnit() at 0.5
    // gives 180 degrees.
    const double degrees = 90.0 + randomUnit() * 180.0;
    m_turnLeft = randomInt(2) ? degrees : -degrees;
    ++m_turns;
    char line[128];
    std::snprintf(line, sizeof line, "RandomWalkTest: turn %d of %.0f degrees after %.1f s at (%.2f, %.2f, %.2f)",
                  m_turns, m_turnLeft, stood, at.x, at.y, at.z);
    qelLogLine(line);
}

void RandomWalkTest::think(double seconds)
{
    if (m_interface) {
        // Scaled by the frame time, so the view turns equally fast at any frame rate: 0.1 for a
        // frame of 0.02 seconds.
        const float look = static_cast<float>(5.0 * seconds);
        switch (m_mode) {
        // The forward modes hold the move-forward key (the look-up key,
        // which the walk once held, only turned the view: the player never
        // walked).
        case FORWARD:
            m_interface->addKeys(NetKey::FORWARD);
            break;
        case FORWARD_DUCK:
            m_interface->addKeys(NetKey::FORWARD | NetKey::DUCK);
            break;
        case LOOK_UP:
            m_interface->addMouseDelta(0, look);
            break;
        case LOOK_DOWN:
            m_interface->addMouseDelta(0, -look);
            break;
        default:
            break;
        }
        if (m_turnWhenStanding)
            turnWhenStanding(seconds);
    }
    m_modeTime -= seconds;
    if (m_modeTime <= 0) {
        // The new mode acts from the next frame on, since the switch above has already run. A draw
        // that matches none of the four cases leaves the player idle. Modes up to FORWARD_DUCK
        // last from 30 seconds upwards, the others from 5, each with a random share of the same
        // length added.
        m_mode = randomInt(5);
        const double span = m_mode <= FORWARD_DUCK ? 30.0 : 5.0;
        m_modeTime = randomUnit() * span + span;
        logMode();
    }
    // Where the player stands, so a run shows how far it walked.
    m_reportTime -= seconds;
    if (m_reportTime <= 0) {
        m_reportTime = 2.0;
        if (EntityInstance* player = m_interface ? m_interface->getPlayer() : nullptr) {
            const CVector3 at = player->ei_getPosition();
            // The view's second angle turns about the vertical axis.
            const float yaw = player->ei_getRotation().angles.y;
            char line[128];
            std::snprintf(line, sizeof line, "RandomWalkTest: at (%.2f, %.2f, %.2f) yaw %.1f", at.x, at.y, at.z, yaw);
            qelLogLine(line);
        }
    }
}

// The three edits run every frame in which their flag is set, except the frame of a teleport,
// which returns early. The next teleport is set 60 seconds ahead plus a random part of up to 30.
void RandomTeleportTest::think(double seconds)
{
    m_teleportTime -= seconds;
    if (m_teleportTime < 0) {
        teleport();
        m_teleportTime = randomUnit() * 30.0 + 60.0;
        return;
    }
    if (m_editVoxels)
        editVoxels();
    if (m_placeObjects)
        placeObject();
    if (m_removeObjects)
        removeObject();
}

namespace {

constexpr int kEditAttempts = 10;

// The box cut to the world's voxels, one voxel inside on every side so that
// the box grown by one stays in the world too; false when nothing is left.
bool cutToWorld(NetSystem& net, COstrelController& controller, CIntBox& box)
{
    // The box's upper corner is exclusive, as the loops in editVoxels show. With world voxels from
    // 0 to 100 on an axis, a box from 95 to 105 becomes 95 to 99, and one from 120 to 125 becomes
    // 120 to 99, which is empty and answers false. The caller's box is changed in either case.
    const CBox world = net.getWorldBox();
    const CIVector3 low = controller.positionToVoxel(world.m_min);
    const CIVector3 high = controller.positionToVoxel(world.m_max);
    box.m_min.x = std::max(box.m_min.x, low.x + 1);
    box.m_min.y = std::max(box.m_min.y, low.y + 1);
    box.m_min.z = std::max(box.m_min.z, low.z + 1);
    box.m_max.x = std::min(box.m_max.x, high.x - 1);
    box.m_max.y = std::min(box.m_max.y, high.y - 1);
    box.m_max.z = std::min(box.m_max.z, high.z - 1);
    return box.m_min.x < box.m_max.x && box.m_min.y < box.m_max.y && box.m_min.z < box.m_max.z;
}

// Whether the box lies inside the world's voxels.
bool insideWorld(NetSystem& net, COstrelController& controller, const CIntBox& box)
{
    // Cuts a copy and compares: a box that loses nothing was inside. The one-voxel margin applies
    // here too, so a box touching the world's edge is refused.
    CIntBox cut = box;
    return cutToWorld(net, controller, cut) && cut.m_min.x == box.m_min.x && cut.m_min.y == box.m_min.y &&
           cut.m_min.z == box.m_min.z && cut.m_max.x == box.m_max.x && cut.m_max.y == box.m_max.y &&
           cut.m_max.z == box.m_max.z;
}

} // namespace

void RandomTeleportTest::editVoxels()
{
    EntityInstance* player = m_interface ? m_interface->getPlayer() : nullptr;
    auto* server = player ? dynamic_cast<Server*>(player->getServer()) : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    COstrelController* controller = net ? net->getVoxelController() : nullptr;
    if (!controller)
        return;
    // An attempt that passes all checks is applied and the loop goes on, so one call can make
    // several edits. A box that does not fit only uses up its attempt, while a block type that may
    // not be used ends the call.
    for (int attempt = 0; attempt < kEditAttempts; ++attempt) {
        const bool dig = randomUnit() > 0.5f;
        int type = 0;
        // Edges of 1 to 8 voxels; a block that must stand alone gets a single voxel further down.
        CIVector3 edges(1 + randomInt(8), 1 + randomInt(8), 1 + randomInt(8));
        if (!dig) {
            type = randomInt(235);
            const COstrelInfo* info = controller->getBlockInfo(type);
            if (!info || !info->defined || type == 38 || type == 134 || type == 135)
                return;
            if (const VoxelBlock* block = server->getVoxelBlock(type); block && block->getPlaceSingle())
                edges = CIVector3(1, 1, 1);
        }
        const CIVector3 p = player->getVoxelPosition();
        // Up to 256 voxels away from the player sideways but only 32 in height, so edits stay
        // around the level the player is on.
        const CIVector3 corner(p.x - 256 + randomInt(512), p.y - 32 + randomInt(64), p.z - 256 + randomInt(512));
        CIntBox box(corner, CIVector3(corner.x + edges.x, corner.y + edges.y, corner.z + edges.z));
        if (!cutToWorld(*net, *controller, box))
            continue;
        // Only building has to ask for free space, as digging adds nothing that could overlap an
        // object. The space is grown by 0.01 on every side before it is tested.
        if (!dig) {
            CBox space = net->voxelIntRectToPosition(box);
            space.m_min = space.m_min - CVector3(0.01f, 0.01f, 0.01f);
            space.m_max = space.m_max + CVector3(0.01f, 0.01f, 0.01f);
            if (!net->isFreeBox(space, NetRotation(), 1052))
                continue;
        }
        if (net->isLocked(box))
            continue;
        // The old voxels are read with a ring of one around the box: a box of 3 x 1 x 2 reads 5 x
        // 3 x 4. cutToWorld left that ring inside the world.
        const CIntBox outer(CIVector3(box.m_min.x - 1, box.m_min.y - 1, box.m_min.z - 1),
                            CIVector3(box.m_max.x + 1, box.m_max.y + 1, box.m_max.z + 1));
        qel_refptr<Array3DYContainer<TOstrelData>> before(new Array3DYContainer<TOstrelData>());
        before->m_origin = outer.m_min;
        before->m_array.setSize(outer.size());
        net->getVoxelArray(outer, CIVector3(0, 0, 0), *before);
        qel_refptr<Array3DYContainer<TOstrelData>> after(new Array3DYContainer<TOstrelData>());
        // Each array has its own origin, so both are addressed with world voxel positions although
        // they differ in size.
        after->m_origin = box.m_min;
        after->m_array.setSize(box.size());
        after->copyFrom(*before);
        for (int x = box.m_min.x; x < box.m_max.x; ++x)
            for (int y = box.m_min.y; y < box.m_max.y; ++y)
                for (int z = box.m_min.z; z < box.m_max.z; ++z) {
                    TOstrelData cell;
                    cell.setType(uint32_t(type));
                    after->getData(CIVector3(x, y, z)) = cell;
                }
        server->markVoxelUpdates(box, CIVector3(0, 0, 0), *after, *before);
    }
}

void RandomTeleportTest::placeObject()
{
    EntityInstance* player = m_interface ? m_interface->getPlayer() : nullptr;
    auto* server = player ? dynamic_cast<Server*>(player->getServer()) : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    COstrelController* controller = net ? net->getVoxelController() : nullptr;
    const int classes = server ? server->getEntityClassCount() : 0;
    if (!controller || classes <= 0)
        return;
    GameEntity* chosen = nullptr;
    // Classes without a voxel mesh cannot be placed this way. The draws are limited, so a server
    // with few such classes may place nothing in a frame.
    for (int attempt = 0; attempt < kEditAttempts && !chosen; ++attempt) {
        auto* cls = dynamic_cast<GameEntity*>(server->getEntityClass(randomInt(classes)));
        if (cls && cls->getVoxelMeshModul())
            chosen = cls;
    }
    if (!chosen)
        return;
    VoxelMeshModul* mesh = chosen->getVoxelMeshModul();
    // Made before the place is checked, because isPlaceFree needs the object itself. On the early
    // returns below, the reference held here is dropped.
    qel_refptr<EntityInstance> object(new EntityInstance(server, chosen));
    object->create();
    object->setEntityState(esInventory);
    const CIVector3 p = player->getVoxelPosition();
    const CIVector3 voxel(p.x - 512 + randomInt(1024), p.y - 64 + randomInt(128), p.z - 512 + randomInt(1024));
    const int orientation = randomInt(4);
    const VoxelMeshBoxOrientation* o = mesh->getOrientation(orientation);
    if (!o)
        return;
    // The bounding box is moved so that the orientation's origin falls on the chosen voxel: with
    // voxel x 100, origin 2 and a box from 0 to 5, it covers 98 to 103.
    const CIVector3 d = voxel.sub(o->getOrigin());
    const CIntBox& b = o->getBoundingBox();
    const CIntBox box(b.m_min.add(d), b.m_max.add(d));
    if (!insideWorld(*net, *controller, box) || !mesh->isPlaceFree(object.get(), voxel, orientation, nullptr))
        return;
    mesh->placeEntity(object.get(), voxel, orientation);
    // Set up as the entity factory sets up what it places.
    object->aftercreate();
    char line[96];
    std::snprintf(line, sizeof line, "RandomTeleportTest: placed an object at (%d, %d, %d)", voxel.x, voxel.y, voxel.z);
    qelLogLine(line);
}

void RandomTeleportTest::removeObject()
{
    EntityInstance* player = m_interface ? m_interface->getPlayer() : nullptr;
    auto* server = player ? dynamic_cast<Server*>(player->getServer()) : nullptr;
    if (!server)
        return;
    // Collected anew on each call, since objects come and go between frames. Entities whose class
    // has a voxel mesh count, whoever placed them.
    std::vector<Entity*> objects;
    for (int i = 0; i < server->getEntityCount(); ++i) {
        Entity* entity = server->getEntity(i);
        auto* cls = entity ? dynamic_cast<GameEntity*>(entity->getGameEntity()) : nullptr;
        if (cls && cls->getVoxelMeshModul())
            objects.push_back(entity);
    }
    // Leaves at least m_keptObjects in the world, so removal cannot empty it below that number.
    if (int(objects.size()) <= m_keptObjects)
        return;
    Entity* chosen = objects[size_t(randomInt(int(objects.size())))];
    // Held until it is out of the world: leaving the world list may drop
    // the last reference.
    qel_refptr<Entity> hold(chosen);
    // The cast needs no check, as only entities that passed the dynamic_cast above are in the
    // list. The voxels are taken out first, before the entity gives up its state in the world.
    static_cast<GameEntity*>(chosen->getGameEntity())->getVoxelMeshModul()->removeVoxels(chosen);
    Server::setEntityStateNone(chosen);
    qelLogLine("RandomTeleportTest: removed an object of " + std::to_string(objects.size()));
}

void RandomTeleportTest::teleport()
{
    EntityInstance* player = m_interface ? m_interface->getPlayer() : nullptr;
    auto* server = player ? dynamic_cast<Server*>(player->getServer()) : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    if (!net)
        return;
    const CBox box = net->getWorldBox();
    // A world narrower than the two margins gets its centre on that axis.
    auto across = [](float from, float to) {
        // From -500 to 500 the range is -436 to 436, and randomUnit() at 0.5 gives 0. From 0 to
        // 100 the limits cross (64 and 36), so the answer is 50.
        const float low = from + 64, high = to - 64;
        return high > low ? low + randomUnit() * (high - low) : (from + to) * 0.5f;
    };
    const float x = across(box.m_min.x, box.m_max.x);
    const float z = across(box.m_min.z, box.m_max.z);
    const CVector3 target(x, 260, z);
    // Keeps the point that was asked for, not the player's position after findStartPoint; the log
    // line below reports the same point.
    m_lastTarget = target;
    player->ei_setPosition(target);
    server->findStartPoint(player, true, 1.2f, 1.2f, true, target, true);
    char line[96];
    std::snprintf(line, sizeof line, "RandomTeleportTest: teleported to (%.1f, %.1f, %.1f)", double(x), 260.0, double(z));
    qelLogLine(line);
}

} // namespace QelGame
