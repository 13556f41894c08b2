// The entity manager's physics world with its terrain and plane bodies, its
// per-frame think and physics step, its drawing, and the free-space tests
// and rays of the world interface.
#include <cmath>
#include "server/EntityPositionIndex.h"

#include "body/Body.h"
#include "canvas/Canvas.h"
#include "canvas/PhysicsDebugCanvas.h"
#include "core/Log.h"
#include "engine/Material.h"
#include "html/Html.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMove.h"
#include "objects/PhysicEngine.h"
#include "resource/ResourceController.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/World.h"
#include "settings/EngineData.h"
#include "shape/Shape.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/query/WaterDepthCalculator.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/OstrelController.h"
#include "world/World.h"

namespace QelGame {

namespace {

// The pair settings of the collision groups, in this order (later settings
// of a pair override earlier ones). The resulting matrix: 0 collides with 1,
// 2, 3, 10, 11, 14; 1 with 0, 1, 4, 5, 10, 12, 14; 2 with 0, 2-7, 10, 11, 12,
// 14; 3 with 0, 2-6, 10, 11, 12, 14; 4 with 1, 2, 3, 10, 11, 14; 5 with 1, 2,
// 3, 10, 14; 6 with 2, 3; 7 with 2; 8 with 8; 10 with 0-5, 10, 11, 12, 14;
// 11 with 0, 2, 3, 4, 10, 11, 12; 12 with 1, 2, 3, 10, 11, 14; 13 with 14;
// 14 with 0-5, 10, 12, 13, 14; 9 and 15 to 31 with nothing.
struct GroupPair {
    int a, b;
    bool collide;
};
// createPhysicsWorld runs through these rows from first to last for each world it makes. A group
// with no row here, such as 9, is left as the new world sets it.
constexpr GroupPair kGroupPairs[] = {
    {11, 11, true}, {11, 0, true},  {11, 2, true},  {11, 3, true},  {11, 4, true},  {11, 12, true},
    {11, 10, true}, {0, 0, false},  {0, 2, true},   {0, 3, true},   {0, 1, true},   {12, 12, false},
    {12, 2, true},  {12, 3, true},  {12, 1, true},  {4, 12, false}, {4, 4, false},  {4, 2, true},
    {4, 3, true},   {4, 1, true},   {5, 0, false},  {5, 5, false},  {5, 2, true},   {5, 3, true},
    {5, 1, true},   {5, 10, true},  {5, 14, true},  {6, 6, false},  {6, 2, true},   {6, 3, true},
    {7, 2, true},   {8, 8, true},   {2, 2, true},   {2, 3, true},   {3, 2, true},   {3, 3, true},
    {10, 10, true}, {10, 0, true},  {10, 12, true}, {10, 4, true},  {10, 2, true},  {10, 3, true},
    {10, 1, true},  {10, 14, true}, {14, 10, true}, {14, 0, true},  {14, 12, true}, {14, 4, true},
    {14, 2, true},  {14, 3, true},  {14, 1, true},  {14, 14, true}, {1, 1, true},   {13, 0, false},
    {13, 5, false}, {13, 13, false}, {13, 2, false}, {13, 3, false}, {13, 1, false}, {13, 10, false},
    {13, 14, true},
};
// The count catches a row lost or added by accident; a deliberate change to the table has to
// change the number and the matrix above with it.
static_assert(sizeof(kGroupPairs) / sizeof(kGroupPairs[0]) == 61, "61 pair settings");

bool finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A box is usable when it is finite and not inverted.
bool finite(const CBox& box)
{
    // The comparisons admit equality, so a flat box passes: min (0,0,0) with max (4,0,4) is
    // usable, while min.x 5 with max.x 4 is not.
    return finite(box.m_min) && finite(box.m_max) && box.m_min.x <= box.m_max.x && box.m_min.y <= box.m_max.y &&
           box.m_min.z <= box.m_max.z;
}

bool finite(const NetRotation& r) { return finite(r.angles) && std::isfinite(r.number); }

// The physics material id of a persistent's material (0 without one).
int materialIdOf(C3DPersistent* persistent)
{
    // Each missing link on the way ends in 0, so throwRay can pass the null it gets when the hit
    // object is no persistent.
    CMaterial* material = persistent ? persistent->getMaterial() : nullptr;
    CQelPHMaterial* physics = material ? material->getPhysicsMaterial() : nullptr;
    return physics ? physics->getMaterial() : 0;
}

} // namespace

// ---------------------------------------------------------------------------
void LocalEntityManager::createPhysicsWorld(const CBox& box)
{
    // A second world replaces the first: the old one goes with its terrain
    // bodies before the new one is made.
    if (m_physicsWorld)
        destroyPhysics();
    // By this point an earlier world is already gone, so a refusal here or below leaves
    // m_physicsWorld null. The manager then runs without physics: thinkPhysicEngine returns at
    // once and the isFree tests answer true.
    if (!finite(box)) {
        qelLogLine("LocalEntityManager::createPhysicsWorld: the world box is not finite; the world has no physics");
        return;
    }
    CQelPHPhysicEngine* engine = getPhysicEngine();
    if (!engine) {
        qelLogLine("LocalEntityManager::createPhysicsWorld: no physics engine; the world has no physics");
        return;
    }
    m_physicsWorld = engine->createWorld();
    // The clock starts again with each new world, and think adds its dt to it from here.
    m_time = 0;
    CQelPHWorld* world = m_physicsWorld.get();
    // The three receivers are members handed over by address, so they have to live for as long as
    // the world can call them.
    world->setTriggerCallback(&m_triggerReceiver);
    world->setContactCallback(&m_contactReceiver);
    world->setBodyMovedCallback(&m_bodyMovedReceiver);
    for (const GroupPair& pair : kGroupPairs)
        world->setGroupsCollide(pair.a, pair.b, pair.collide);
    world->setGravity(m_gravity);
    world->setFlags(QELPH_WORLD_BOUNDED);
    const CVector3 margin(kWorldMargin, kWorldMargin, kWorldMargin);
    // The margin widens the box on all sides, the headroom raises only the top. A box from y 0 to
    // 100 becomes -kWorldMargin to 100 + kWorldMargin + kWorldHeadroom. The plane below is sized
    // from this larger box, the terrain mesh is copied for the box as passed in.
    m_worldBox = CBox(box.m_min - margin, box.m_max + margin + CVector3(0, kWorldHeadroom, 0));
    world->setWorldBounds(m_worldBox);
    world->forceRebuild();
    // The scene world gets a plain pointer to the same physics world; destroyPhysics takes it back
    // before the reference is dropped.
    if (m_world)
        m_world->setPhysicsWorld(world);

    COstrelTerrain* terrain = m_world ? m_world->getVoxelTerrain() : nullptr;
    // Without voxel terrain the setup ends early with a working world that has neither terrain nor
    // plane body. The members for them stay null, which releaseTerrainBodies accepts.
    COzeRootNode* root = terrain ? terrain->getVoxelRoot() : nullptr;
    if (!root)
        return;
    // Players and swimming bodies ask the voxels for water every step.
    world->setWaterDepthCalculator(root->getWaterDepthCalculator());
    // The source is kept in a member beside the mesh built from it, and releaseTerrainBodies lets
    // it go after the mesh.
    m_terrainSource = root->getTriCallback();
    m_terrainMesh = engine->copyTriMesh(box, m_terrainSource.get());
    m_terrainShape = engine->createShape(world);
    // If no mesh came back, the shape stays empty and the body is still made, so the rest of the
    // setup does not depend on the mesh.
    if (m_terrainMesh)
        m_terrainShape->addTriMesh(m_terrainMesh.get());
    m_terrainBody = engine->createBody(world);
    m_terrainBody->setUserData(nullptr);
    m_terrainBody->setFlags(QELPH_BODY_STATIC);
    m_terrainBody->setShape(m_terrainShape.get());
    m_terrainBody->setCollisionMask(COLLIDE_CLASS_WORLD);
    // The rebuild comes last, once flags, shape and mask are in place; a setting added to this
    // body belongs above it.
    m_terrainBody->forceRebuild();

    m_planeShape = engine->createShape(world);
    CQelPHGeomBox* plane = m_planeShape->addBox();
    plane->setPosition(CVector3(0, 0, 0));
    // The plane is really a box one unit high. With world bounds from x -60 to 60 and z -40 to 40
    // its size is (120, 1, 80). Its height in the world comes from the body position, not from the
    // shape.
    plane->setSize(CVector3(m_worldBox.m_max.x - m_worldBox.m_min.x, 1, m_worldBox.m_max.z - m_worldBox.m_min.z));
    qel_refptr<CQelPHMaterial> material(new CQelPHMaterial(0.05f, 0.05f, 0.2f, 1.0f, 0));
    plane->setMaterial(material.get());
    m_planeBody = engine->createBody(world);
    m_planeBody->setUserData(nullptr);
    m_planeBody->setFlags(QELPH_BODY_STATIC);
    m_planeBody->setShape(m_planeShape.get());
    m_planeBody->setCollisionMask(kPlaneGroup);
    m_planeBody->setPosition(CVector3(0, kPlaneHeight, 0));
    m_planeBody->forceRebuild();
}

// Drops the ground but leaves the physics world standing. It may run when some or all of the
// references are null, and a repeated call finds nothing left to release.
void LocalEntityManager::releaseTerrainBodies()
{
    // The local copy holds the object until the member is null and lets go at the end of the call.
    // Code that runs while the object is destroyed therefore finds the member empty, not pointing
    // at something half gone.
    auto release = [](auto& reference) {
        auto held = reference;
        reference = nullptr;
    };
    // Users go before what they use: the body before its shape, the shape before its mesh, and the
    // triangle source at the end.
    release(m_terrainBody);
    release(m_terrainShape);
    release(m_terrainMesh);
    release(m_planeBody);
    release(m_planeShape);
    release(m_terrainSource);
    // The calculator reads the voxel root, which goes with the terrain.
    if (m_physicsWorld)
        m_physicsWorld->setWaterDepthCalculator(nullptr);
}

// Takes the world down from the outside in: parked bodies, ground, the scene world's pointer, then
// the world. releaseTerrainBodies needs m_physicsWorld still set to clear the water calculator, so
// the member is emptied after it.
void LocalEntityManager::destroyPhysics()
{
    m_parkedBodies.clear();
    releaseTerrainBodies();
    // The pointer is cleared only if it still names this manager's world; one set by somebody else
    // stays.
    if (m_world && m_world->getPhysicsWorld() == m_physicsWorld.get())
        m_world->setPhysicsWorld(nullptr);
    // The local reference keeps the world alive until the function ends, so its destruction
    // happens with m_physicsWorld already null.
    qel_refptr<CQelPHWorld> world = m_physicsWorld;
    m_physicsWorld = nullptr;
}

// ---------------------------------------------------------------------------
void LocalEntityManager::think(double dt)
{
    // Moves of the local objects follow the clock.
    notePositionsMoved();
    m_time += dt;
    // The count is read again on each pass and the index moves on only after an instance that
    // stays, because a removal puts another instance in the same place. With A, B, C and B ending
    // at index 1, C moves to index 1 and is updated next.
    for (int i = 0; i < m_effectInstances.getCount();) {
        // Once update has returned false the instance may no longer exist, so the pointer is
        // afterwards compared but not followed.
        LocalSteppedInstance* instance = m_effectInstances.get(i);
        if (instance->update(dt)) {
            ++i;
            continue;
        }
        // An instance that ended and did not take itself out leaves here.
        if (i < m_effectInstances.getCount() && m_effectInstances.get(i) == instance)
            m_effectInstances.removeAtSwapLast(i);
    }
    // The list is walked directly, so frameRefresh must not add or remove entries of
    // m_dynamicMaterials.
    for (LocalManagerRegistrant* material : m_dynamicMaterials)
        if (material)
            material->frameRefresh();
    if (m_controller) {
        m_controller->tick(dt);
        m_controller->stepUpdates(dt);
    }
    updateAudioChannels();
    expireDebugObjects(dt);
}

void LocalEntityManager::thinkPhysicEngine(double dt)
{
    if (!m_physicsWorld)
        return;
    // Bodies that leave their entities while the step reports go after it.
    m_stepping = true;
    bool stepped = false;
    {
        // Bodies move through the step, and its contacts run game code.
        PositionsInMotion moving;
        // The guard's block closes right after the step, so parked bodies are released and joints
        // updated outside it. The result says whether a step took place; if not, the joints are
        // left alone.
        stepped = m_physicsWorld->think(dt);
    }
    // The flag goes down before the parked bodies are released, and the release also happens when
    // no step took place, so none are held over to the next call.
    m_stepping = false;
    m_parkedBodies.clear();
    if (!stepped)
        return;
    for (LocalJoint* joint = m_jointUpdates.first; joint;) {
        // The successor is read first, since the joint may leave the list below and its hook then
        // no longer leads on.
        LocalJoint* next = joint->m_updateHook.next;
        if (!joint->stepped()) {
            m_jointUpdates.remove(joint);
            NetJointInfo* info = joint->getJointInfo();
            // The request is taken before info is looked at, so it is used up even for a joint
            // without info. With info, one taken request is answered by one decThink.
            if (joint->takeThinkRequest() && info)
                info->decThink(joint);
        }
        joint = next;
    }
}

// ---------------------------------------------------------------------------
void LocalEntityManager::findCurrentLabel()
{
    // The result is an index into m_debugObjects, with -1 for no label. It holds only until that
    // list changes, which is why draw checks it again.
    m_currentLabel = -1;
    CCamera* camera = m_world ? m_world->getCamera() : nullptr;
    // Without a camera the distances are measured from the world origin.
    const CVector3 eye = camera ? camera->getPosition() : CVector3(0, 0, 0);
    float nearest = 1e10f;
    for (int i = 0; i < m_debugObjects.getCount(); ++i) {
        LocalDebugObject* object = m_debugObjects.get(i);
        if (object->kind != LocalDebugObject::kLabel)
            continue;
        const float distance = (object->first - eye).length();
        // The strict comparison lets the first of equal labels win: distances 5, 3, 3 at indices
        // 0, 1, 2 select index 1. A label 1e10 or more away is not selected.
        if (distance < nearest) {
            nearest = distance;
            m_currentLabel = i;
        }
    }
}

void LocalEntityManager::draw3D(CQelCanvas* canvas)
{
    // The choice has to come first: the loop tells each object whether it is the current label,
    // and draw later shows the text of the same one. A frame therefore needs draw3D before draw.
    findCurrentLabel();
    for (int i = 0; i < m_debugObjects.getCount(); ++i)
        m_debugObjects.get(i)->paint(canvas, i == m_currentLabel);
    CEngineData* settings = getEngineSettings();
    if (canvas && settings && settings->getShowCollisionBoxes() && m_physicsWorld) {
        CPhysicsDebugCanvas figures(canvas);
        // The painter points at the canvas wrapper on the stack, so it is declared after it and
        // its reference is dropped first.
        qel_refptr<CPaintPhysic> painter(new CPaintPhysic(&figures));
        m_physicsWorld->paint(painter.get());
    }
}

void LocalEntityManager::draw(CQelCanvas* canvas)
{
    // Debug objects can expire between draw3D and this call, so the stored index may be past the
    // end or name an object of another kind. Both cases draw nothing.
    if (m_currentLabel < 0 || m_currentLabel >= m_debugObjects.getCount())
        return;
    LocalDebugObject* object = m_debugObjects.get(m_currentLabel);
    if (object->kind != LocalDebugObject::kLabel)
        return;
    // Parsing is done once per change of text, not per frame. The text is stored before the parse,
    // so one that yields no document is not tried again until the text changes, and nothing is
    // drawn meanwhile.
    if (object->label != m_labelShown) {
        m_labelShown = object->label;
        m_parsedLabel = nullptr;
        CHtmlServices* html = CHtmlServices::installed();
        if (!m_labelShown.isEmpty() && html) {
            qel_refptr<CHtmlDocResolver> resolver(html->createDocResolver(getGLResourceController()->getCreator()));
            qel_refptr<CHtmlParser> parser(html->createParser(resolver.get()));
            if (parser)
                m_parsedLabel = parser->parse(m_labelShown);
        }
    }
    if (!m_parsedLabel || !canvas)
        return;
    // The renderer is made on first use and kept for later labels; while none can be made, each
    // draw tries again.
    if (!m_labelRenderer)
        if (CHtmlServices* html = CHtmlServices::installed())
            m_labelRenderer = html->createRenderer();
    if (!m_labelRenderer)
        return;
    CMatrix place;
    place.Translation(kLabelOffset, kLabelOffset, 0);
    m_labelRenderer->setPaint(true);
    m_labelRenderer->render(canvas, m_parsedLabel.get(), kLabelWidth, place, CVector4(1, 1, 1, 1),
                            CVector4(0, 0, 0, 0));
}

// ---------------------------------------------------------------------------
CQelPHBody* LocalEntityManager::entityBody(NetEntity* net) const
{
    // An entity of another class, or one without a move model, has no body here and gives null.
    auto* entity = dynamic_cast<LocalEntity*>(net);
    LocalEntityMove* move = entity ? entity->getMoveModel() : nullptr;
    return move ? move->getBody() : nullptr;
}

// A probe that is not finite (or a negative size) finds no free space and
// wakes nothing; the physics world never sees it.
bool LocalEntityManager::isFreeSphere(const CVector3& centre, float radius, int groupMask)
{
    // This test comes before the check of the probe, so without a physics world even a probe that
    // is not finite counts as free. The other shapes keep the same order.
    if (!m_physicsWorld)
        return true;
    if (!finite(centre) || !std::isfinite(radius) || radius < 0)
        return false;
    return m_physicsWorld->isFreeSphere(centre, radius, groupMask);
}

void LocalEntityManager::wakeUp(const CVector3& centre, const CVector3& angles, const CVector3& size, int mask)
{
    if (m_physicsWorld && finite(centre) && finite(angles) && finite(size))
        m_physicsWorld->wakeUp(centre, angles, size, mask);
}

bool LocalEntityManager::isFreeBox(const CBox& box, const NetRotation& rotation, int groupMask)
{
    if (!m_physicsWorld)
        return true;
    if (!finite(box) || !finite(rotation))
        return false;
    // The world wants a centre and full edge lengths instead of corners: min (0,0,0) and max
    // (2,4,6) become centre (1,2,3) and size (2,4,6).
    return m_physicsWorld->isFreeBox((box.m_min + box.m_max) * 0.5f, rotation.angles, box.m_max - box.m_min,
                                     groupMask);
}

bool LocalEntityManager::isFreeBoxExcept(const CBox& box, const NetRotation& rotation, int groupMask,
                                         NetEntity* except)
{
    if (!m_physicsWorld)
        return true;
    if (!finite(box) || !finite(rotation))
        return false;
    return m_physicsWorld->isFreeBoxEx(entityBody(except), (box.m_min + box.m_max) * 0.5f, rotation.angles,
                                       box.m_max - box.m_min, groupMask);
}

bool LocalEntityManager::isFreeCapsule(const CVector3& centre, const CVector3& angles, float radius, float height,
                                       int groupMask)
{
    if (!m_physicsWorld)
        return true;
    if (!finite(centre) || !finite(angles) || !std::isfinite(radius) || !std::isfinite(height) || radius < 0 ||
        height < 0)
        return false;
    return m_physicsWorld->isFreeCapsule(centre, angles, radius, height, groupMask);
}

bool LocalEntityManager::isFreeCylinder(const CVector3& centre, const CVector3& angles, float radius, float height,
                                        int groupMask)
{
    if (!m_physicsWorld)
        return true;
    if (!finite(centre) || !finite(angles) || !std::isfinite(radius) || !std::isfinite(height) || radius < 0 ||
        height < 0)
        return false;
    return m_physicsWorld->isFreeCylinder(centre, angles, radius, height, groupMask);
}

// ---------------------------------------------------------------------------
void LocalEntityManager::throwRay(NetEntity* from, const CVector3& origin, const CVector3& direction, float length,
                                  const NetRayControl& control, NetRayResult& result)
{
    if (!from) {
        throwRay(origin, direction, length, &control, result);
        return;
    }
    // The entity joins a copy of the caller's control, once.
    NetRayControl own = control;
    // The caller's count is forced into the array's range before it is used as a bound or an
    // index; a negative count becomes 0.
    own.ignoredCount = std::clamp(own.ignoredCount, 0, static_cast<int>(std::size(own.ignored)));
    bool held = false;
    for (int i = 0; i < own.ignoredCount; ++i)
        held = held || own.ignored[i] == from;
    if (!held) {
        // With 3 entities listed, the thrower goes into slot 3 and the count becomes 4. When the
        // array is full the ray is still thrown, and it can then hit the entity it starts from.
        if (own.ignoredCount < static_cast<int>(std::size(own.ignored)))
            own.ignored[own.ignoredCount++] = from;
        else
            qelLogLine("LocalEntityManager::throwRay: the ray control holds 8 ignored entities; the entity "
                       "thrown from is not ignored");
    }
    throwRay(origin, direction, length, &own, result);
}

void LocalEntityManager::throwRay(const CVector3& origin, const CVector3& direction, float length,
                                  NetRayResult& result)
{
    throwRay(origin, direction, length, nullptr, result);
}

void LocalEntityManager::throwRay(const CVector3& origin, const CVector3& direction, float length,
                                  const NetRayControl* control, NetRayResult& result)
{
    // For unusable input, and for a zero direction below, result is left untouched, so the caller
    // should fill it with defaults beforehand.
    if (!finite(origin) || !finite(direction) || !std::isfinite(length))
        return;
    CVector3 d = direction;
    const float norm = d.length();
    if (norm == 0)
        return;
    // Scaling to unit length makes length and distance world units: (0,0,4) becomes (0,0,1).
    // Directions shorter than the limit are used as they are.
    if (norm >= 0.00001f)
        d = d / norm;

    SRayRecord ray;
    ray.origin = origin;
    ray.direction = d;
    // The search starts from the full length, so a miss reports the end of the ray. From (0,10,0)
    // along (0,-2,0) with length 5, that is position (0,5,0) and distance 5.
    ray.bestDistance = length;
    CGroup* ignored[std::size(NetRayControl().ignored)] = {};
    if (control) {
        ray.mask = control->objectMask;
        ray.skipJointInstances = control->noJoints;
        // The count is limited here as well, because a call without a thrower passes the caller's
        // control straight through.
        const int count = std::clamp(control->ignoredCount, 0, static_cast<int>(std::size(ignored)));
        for (int i = 0; i < count; ++i) {
            auto* entity = dynamic_cast<LocalEntity*>(control->ignored[i]);
            // Slots match those of the control; an entity that is no LocalEntity leaves a null in
            // its slot.
            ignored[i] = entity ? entity->getNode() : nullptr;
        }
        ray.ignore = ignored;
        ray.ignoreCount = count;
    }
    if (m_root)
        m_root->intersectRayLocal(&ray);

    result.position = origin + d * ray.bestDistance;
    result.distance = ray.bestDistance;
    result.normal = ray.hitNormal;
    result.entity = nullptr;
    C3DObject* hit = ray.hitObject;
    // A miss is recognised by a null entity, a zero normal and orientation -1 together. The
    // material id and voxel position are not written on this path.
    if (!hit) {
        result.normal = CVector3(0, 0, 0);
        result.voxelOrientation = -1;
        return;
    }
    COstrelTerrain* terrain = m_world ? m_world->getVoxelTerrain() : nullptr;
    if (terrain && hit == terrain) {
        COstrelController* controller = terrain->getController();
        const float voxel = controller ? controller->getVoxelSize() : 0.25f;
        // The hit point lies on the face between two voxels, so it is moved half a voxel against
        // the normal into the one that was hit. With voxel size 0.25, a top face at y 1.0 gives
        // 0.875, which is voxel 3; unmoved it would give 4, the voxel above.
        const CVector3 inside = ray.hitPoint - ray.hitNormal * (voxel * 0.5f);
        // Without a controller the index is worked out by hand. Floor is needed for negative
        // positions: -0.1 / 0.25 is -0.4 and belongs to voxel -1, where a plain cast would give 0.
        result.voxelPosition = controller ? controller->positionToVoxel(inside)
                                          : CIVector3(static_cast<int>(std::floor(inside.x / voxel)),
                                                      static_cast<int>(std::floor(inside.y / voxel)),
                                                      static_cast<int>(std::floor(inside.z / voxel)));
        // Orientation 0 marks a terrain hit and -1 everything else, so voxelPosition has meaning
        // only with 0.
        result.voxelOrientation = 0;
    } else {
        result.voxelOrientation = -1;
    }

    CGroup* working = nullptr;
    auto* persistent = dynamic_cast<C3DPersistent*>(hit);
    if (auto* polygon = dynamic_cast<CPolygon*>(hit)) {
        // For a polygon its own face normal replaces the one from the ray record. Without a hit
        // group it is returned as it stands, with no entity.
        result.normal = polygon->getFaceNormal();
        if (!ray.hitGroup) {
            result.materialId = materialIdOf(polygon);
            return;
        }
        working = ray.hitGroup;
    } else if (persistent) {
        if (!ray.hitGroup) {
            result.materialId = materialIdOf(persistent);
            return;
        }
        working = ray.hitGroup;
    } else if (auto* group = dynamic_cast<CGroup*>(hit)) {
        working = group;
    } else {
        if (!ray.hitGroup) {
            result.materialId = 0;
            return;
        }
        working = ray.hitGroup;
    }
    // For a hit that is not a persistent the pointer is null here, which gives material 0.
    result.materialId = materialIdOf(persistent);
    CVector3 normal = result.normal;
    working->transformVectorTo(normal, nullptr);
    result.normal = normal;
    // The walk goes from the hit group up through its parents and stops at the nearest one that
    // belongs to an entity. A hit on a part nested two groups below an entity's node thus still
    // reports that entity; if no group belongs to one, entity stays null.
    for (CGroup* group = working; group; group = group->getParentGroup())
        if (LocalEntity* entity = entityOfNode(group)) {
            result.entity = entity;
            break;
        }
}

} // namespace QelGame
