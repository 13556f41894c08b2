/*
 * Keeps the registries of the client-side world and makes, finds and removes what they hold.
 * Entities, joints and debug figures are held by reference in their arrays, while lights, effects
 * and dynamic materials are bare pointers that must be taken out before they die. Scene materials
 * arrive through the world data callback and wait until setServer brings a server to assign them
 * to. Removal moves the last element into the gap, so loops that remove run from the end. The
 * destructor first cuts the links of whatever may outlive the manager, then empties the lists and
 * lets the physics go.
 */
#include "manager/LocalEntityManager.h"

#include <cmath>
#include <thread>

#include "collision/CollisionObject.h"
#include "core/Report.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "html/Html.h"
#include "manager/LocalMaterial.h"
#include "manager/LocalWorldDataCallback.h"
#include "manager/MeshManager.h"
#include "mirror/LocalLight.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMove.h"
#include "mirror/Rotations.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "server/NetClient.h"
#include "server/NetServer.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/BuildJob.h"
#include "voxel/world/OstrelController.h"
#include "world/World.h"

namespace QelGame {

// ---------------------------------------------------------------------------
void LocalWorldDataCallback::materialLoaded(CMaterial* material)
{
    // Without a manager the report is dropped.
    if (m_manager)
        m_manager->addMaterial(material);
}

CGroup* LocalWorldDataCallback::loadModel(const CQelString& fileName, std::vector<qel_refptr<CRetainedMesh>>& meshes)
{
    MeshManager* cache = m_manager ? m_manager->getMeshManager() : nullptr;
    if (!cache)
        return nullptr;
    // The caller's mesh list is added to, not replaced, and the meshes are shared by reference
    // with the model.
    CGroup* root = cache->getModel(fileName)->getRootGroup();
    const std::vector<qel_refptr<CRetainedMesh>>& own = root->getMeshes();
    meshes.insert(meshes.end(), own.begin(), own.end());
    return root;
}

CMaterial* LocalWorldDataCallback::findPrecachedMaterial(const CQelString& precacheName)
{
    return m_manager ? m_manager->findMaterial(precacheName) : nullptr;
}

// ---------------------------------------------------------------------------
LocalEntityManager::LocalEntityManager(LocalClientServer* session, CWorld* world, CGroup* root)
    : m_session(session), m_root(root), m_triggerReceiver(this), m_contactReceiver(this), m_bodyMovedReceiver(this),
      m_world(world), m_debugOutput(this)
{
    m_dataCallback = new LocalWorldDataCallback(this);
    // Made before the world gets the callback, because loadModel reaches the mesh cache through
    // this manager and gives null without one.
    if (m_world)
        m_meshManager = std::make_unique<MeshManager>(m_world, m_root);
    if (m_world) {
        m_world->setWorldDataCallback(m_dataCallback.get());
        m_world->setModelData(m_dataCallback.get());
    }
    // setServer and getEnvironment index these records without a test, so all of them must exist
    // from the start.
    m_environments.reserve(kEnvironmentCount);
    for (int i = 0; i < kEnvironmentCount; ++i)
        m_environments.push_back(std::make_unique<EnvironmentDescription>());
    if (CHtmlServices* html = CHtmlServices::installed())
        m_labelRenderer = html->createRenderer();
    // From here on the process-wide debug calls come to this manager, replacing any output set
    // before.
    setDebugOutputInterface(&m_debugOutput);
    createAudioChannels();
}

LocalEntityManager::~LocalEntityManager()
{
    // A controller that outlives the manager keeps no helper pointing here.
    releaseBuildHelper();
    // The channels let their voices and owned sounds go while the entities
    // they follow still exist; reservations held elsewhere forget the manager.
    releaseAudio();
    // Entities and joints that outlive the manager (held elsewhere) let their
    // models, bodies and attachments go now and forget it.
    for (LocalEntity* entity : m_entities)
        if (entity)
            entity->managerGone();
    // Dropping the references may delete the entities, so this must come after the loop that tells
    // them the manager goes.
    m_entities.clear();
    // The update list lets its joints go before they may be deleted.
    m_jointUpdates.clear();
    for (LocalJoint* joint : m_joints)
        if (joint)
            joint->managerGone();
    m_joints.clear();
    // These lists own nothing. Each object is told before the lists are emptied, so that a later
    // end of its own does not reach back into a manager that is gone.
    for (auto* list : {&m_effects, &m_lights, &m_dynamicMaterials})
        for (LocalManagerRegistrant* object : *list)
            if (object)
                object->managerGone();
    for (LocalSteppedInstance* instance : m_effectInstances)
        if (instance)
            instance->managerGone();
    m_effectInstances.clear();
    m_effects.clear();
    m_lights.clear();
    m_dynamicMaterials.clear();
    m_dynamicMaterialsByName.clear();
    // Comes after the entities and joints have let go of their bodies.
    destroyPhysics();
    // Another output may have been set since; only this manager's own is taken away.
    if (getDebugOutputInterface() == &m_debugOutput)
        setDebugOutputInterface(nullptr);
    m_debugObjects.clear();
    // The callback is reference counted and may live on elsewhere, so its way back here is cut
    // first.
    m_dataCallback->managerGone();
    if (m_world) {
        // The world may have been given other callbacks in the meantime, and those stay.
        if (m_world->getModelData() == m_dataCallback.get())
            m_world->setModelData(nullptr);
        if (m_world->getWorldDataCallback() == m_dataCallback.get())
            m_world->setWorldDataCallback(nullptr);
    }
}

// ---------------------------------------------------------------------------
void LocalEntityManager::setServer(NetServer* server)
{
    if (server == m_server)
        return;
    // Set before the waiting materials are handed over, so a material reported during that work
    // goes straight to the server.
    m_server = server;
    if (!server)
        return;
    std::vector<qel_refptr<CMaterial>> pending;
    // The swap empties the member, so a later server does not get these materials again, and the
    // loop runs over a list that nobody else can change.
    pending.swap(m_pendingMaterials);
    for (const qel_refptr<CMaterial>& material : pending) {
        // The wrapper lives for this one call, so the server must not keep its address.
        LocalMaterial wrapper(material.get());
        server->assignPhysicsMaterial(&wrapper);
    }
    for (int i = 0; i < kEnvironmentCount; ++i) {
        EnvironmentDescription& record = *m_environments[static_cast<size_t>(i)];
        // The server fills the record, including its sounds, so precaching can only follow.
        server->createEnvironmentEffects(i, &record);
        for (const EnvironmentDescription::Sound& sound : record.sounds)
            precacheSound(sound.file);
    }
}

void LocalEntityManager::addMaterial(CMaterial* material)
{
    if (!material)
        return;
    if (m_server) {
        LocalMaterial wrapper(material);
        m_server->assignPhysicsMaterial(&wrapper);
        return;
    }
    // The reference keeps the material alive until a server comes.
    m_pendingMaterials.emplace_back(material);
}

void LocalEntityManager::setVoxelController(COstrelController* controller)
{
    // The controller's building jobs reach the world through this manager.
    releaseBuildHelper();
    // The old helper is released while the old controller is still held; the new one is installed
    // only once the new controller is in place.
    m_controller = controller;
    installBuildHelper();
}

void LocalEntityManager::destroy()
{
    // The channels let go of their entities first, while those still exist.
    for (const auto& channel : m_audioChannels)
        channel->entityDestroyed(channel->getAttached());
    // The count is read anew on each pass, as an entity that goes may change the array.
    while (m_entities.getCount() > 0)
        m_entities.removeAtSwapLast(m_entities.getCount() - 1);
    m_entities.clear();
    while (m_joints.getCount() > 0)
        m_joints.removeAtSwapLast(m_joints.getCount() - 1);
    m_joints.clear();
}

CMaterial* LocalEntityManager::findMaterial(const CQelString& name)
{
    // A hit here ends the search even if its engine material is null. Where several dynamic
    // materials share the name, any one of them may be found.
    auto dynamic = m_dynamicMaterialsByName.find(name);
    if (dynamic != m_dynamicMaterialsByName.end())
        return dynamic->second->getEngineMaterial();
    auto cached = m_materialCache.find(name);
    return cached != m_materialCache.end() ? cached->second.get() : nullptr;
}

void LocalEntityManager::precacheMaterial(const CQelString& file)
{
    if (m_materialCache.count(file))
        return;
    // Without an engine nothing is cached, so a later call for the same name tries again.
    C3DEngine* engine = m_world ? m_world->get3DEngine() : nullptr;
    if (!engine)
        return;
    qel_refptr<CMaterial> material(engine->createMaterial());
    if (!material)
        return;
    material->loadFromFile(file);
    // The entry is made whatever the load gave, so each name is loaded once.
    m_materialCache[file] = material;
}

// ---------------------------------------------------------------------------
// The registries.
namespace {

// Takes the object out of its index-keeping array. An object the array
// does not hold at its stored index is searched for, so the array never
// keeps a pointer to an object that goes. The removal may release the last
// reference: the object is not touched afterwards.
template <class List, class T>
void removeFrom(List& list, T* object)
{
    // The stored index makes the usual removal quick; the linear search runs only when that index
    // does not lead back to the object.
    int index = object->m_listPosition;
    if (index < 0 || index >= list.getCount() || list.get(index) != object)
        index = list.indexOf(object);
    if (index < 0) {
        object->m_listPosition = -1;
        return;
    }
    // In [A, B, C, D], removing B at 1 gives [A, D, C], and D now stores 1.
    list.removeAtSwapLast(index);
}

} // namespace

void LocalEntityManager::registerDynamicMaterial(LocalManagerRegistrant* material, const CQelString& name)
{
    m_dynamicMaterials.pushBackPositioned(material);
    // A multimap, so a second material of the same name does not push out the first.
    m_dynamicMaterialsByName.insert({name, material});
}

void LocalEntityManager::unregisterDynamicMaterial(LocalManagerRegistrant* material)
{
    // The name is not passed in, so the whole map is walked. Erasing gives the next iterator, as
    // the erased one must not be advanced.
    for (auto it = m_dynamicMaterialsByName.begin(); it != m_dynamicMaterialsByName.end();)
        it = it->second == material ? m_dynamicMaterialsByName.erase(it) : std::next(it);
    removeFrom(m_dynamicMaterials, material);
}

void LocalEntityManager::registerLight(LocalManagerRegistrant* light) { m_lights.pushBackPositioned(light); }
void LocalEntityManager::unregisterLight(LocalManagerRegistrant* light) { removeFrom(m_lights, light); }
void LocalEntityManager::registerEffect(LocalManagerRegistrant* effect) { m_effects.pushBackPositioned(effect); }
void LocalEntityManager::unregisterEffect(LocalManagerRegistrant* effect) { removeFrom(m_effects, effect); }

void LocalEntityManager::registerEffectInstance(LocalSteppedInstance* instance)
{
    m_effectInstances.pushBackPositioned(instance);
}

void LocalEntityManager::unregisterEffectInstance(LocalSteppedInstance* instance)
{
    removeFrom(m_effectInstances, instance);
}

void LocalEntityManager::removeEntity(LocalEntity* entity)
{
    // Must come before the removal, which may release the last reference and delete the entity.
    audioEntityGone(entity);
    removeFrom(m_entities, entity);
}

void LocalEntityManager::removeJoint(LocalJoint* joint) { removeFrom(m_joints, joint); }

void LocalEntityManager::registerNode(CGroup* node, LocalEntity* entity)
{
    // Registering a node again replaces its owner.
    if (node && entity)
        m_nodeOwners[node] = entity;
}

void LocalEntityManager::unregisterNode(CGroup* node, LocalEntity* entity)
{
    auto it = m_nodeOwners.find(node);
    // A node that has since passed to another entity keeps its new owner.
    if (it != m_nodeOwners.end() && it->second == entity)
        m_nodeOwners.erase(it);
}

LocalEntity* LocalEntityManager::entityOfNode(CGroup* node) const
{
    auto it = m_nodeOwners.find(node);
    return it != m_nodeOwners.end() ? it->second : nullptr;
}

void LocalEntityManager::releaseBodyAfterStep(CQelPHBody* body)
{
    // The extra reference keeps the body alive while the physics step may still use it. Outside a
    // step nothing is kept, and the body goes with the caller's own reference.
    if (body && m_stepping)
        m_parkedBodies.emplace_back(body);
}

void LocalEntityManager::listJointUpdate(LocalJoint* joint)
{
    // The links lie inside the joint itself, so entering it twice would break the list.
    if (!joint->m_updateHook.inList)
        m_jointUpdates.pushBack(joint);
}

void LocalEntityManager::unlistJointUpdate(LocalJoint* joint)
{
    if (joint->m_updateHook.inList)
        m_jointUpdates.remove(joint);
    // Off the list a joint has no countdown.
    joint->setCountdown(0);
}

// ---------------------------------------------------------------------------
NetEntity* LocalEntityManager::createEntity(const CVector3& position)
{
    auto* entity = new LocalEntity(this);
    // The array takes its reference before the position is set. The caller gets a plain pointer,
    // good only while the array or someone else holds the entity.
    m_entities.pushBackPositioned(entity);
    entity->setPosition(position);
    return entity;
}

NetJoint* LocalEntityManager::createJoint()
{
    auto* joint = new LocalJoint(this);
    m_joints.pushBackPositioned(joint);
    return joint;
}

CCollisionSystem* LocalEntityManager::createCollisionSystem(CCollisionDesc* description)
{
    // The manager keeps no pointer to the new system; it goes to the caller alone.
    auto* system = new CCollisionSystem(m_physicsWorld.get());
    system->build(description);
    return system;
}

NetWaterLevel LocalEntityManager::getWaterLevel(NetEntity* net)
{
    return net ? net->getWaterLevel() : NetWaterLevel();
}

CEngineData* LocalEntityManager::getEngineSettings() { return m_world ? m_world->getEngineSettings() : nullptr; }

void LocalEntityManager::setGravity(const CVector3& gravity)
{
    // One component that is NaN or infinite refuses the whole vector, and the former gravity
    // stays.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
        return;
    m_gravity = gravity;
    // Without a physics world the value is only stored, and getGravity still answers it.
    if (m_physicsWorld)
        m_physicsWorld->setGravity(gravity);
}

// ---------------------------------------------------------------------------
// Map groups.
CVector3 LocalEntityManager::getNetGroupPosition(CQelOB* group)
{
    // A null pointer and an object that is no group both fail the cast and give the origin.
    auto* g = dynamic_cast<CGroup*>(group);
    return g ? g->getPosition() : CVector3(0, 0, 0);
}

NetRotation LocalEntityManager::getNetGroupRotation(CQelOB* group)
{
    auto* g = dynamic_cast<CGroup*>(group);
    CCSystem* system = g ? g->getCoordinateSystem() : nullptr;
    if (!system)
        return NetRotation();
    NetRotationInfo rotation;
    // Euler angles are taken over as they are, with 0 as the fourth value; in other modes the
    // rotation comes from the quaternion.
    if (system->getRotationMode() == CCSystem::kModeEuler) {
        const CVector3 angles = system->getRotation();
        rotation.setValues(CVector4(angles.x, angles.y, angles.z, 0));
    } else {
        rotation = quaternionRotation(system->getQuaternion());
    }
    return netRotationOf(rotation);
}

CQelString LocalEntityManager::getNetGroupName(CQelOB* group)
{
    auto* g = dynamic_cast<CGroup*>(group);
    return g ? g->getName() : CQelString();
}

SCode LocalEntityManager::getNetGroupCode(CQelOB* group)
{
    auto* g = dynamic_cast<CGroup*>(group);
    return g ? g->getCode() : SCode();
}

CQelOB* LocalEntityManager::getNetGroupByCode(const SCode& code)
{
    CGroup* main = m_world ? m_world->getMainGroup() : nullptr;
    C3DObject* found = main ? main->findChildByCode(code, true) : nullptr;
    // The code may belong to a 3D object that is no group, which gives null.
    return dynamic_cast<CGroup*>(found);
}

// ---------------------------------------------------------------------------
// Debug figures.
// The debug list belongs to the thread that made the manager (the main
// thread); a figure from any other thread is reported and dropped, so the
// list is never changed from two threads at once. A lifetime that is no
// number counts as 0, so that the figure still expires.
void LocalEntityManager::addDebugObject(LocalDebugObject* object)
{
    // Holds the new figure for the length of the call, so a refused one is deleted on return
    // instead of leaking.
    qel_refptr<LocalDebugObject> hold(object);
    if (!QEL_ASSERT(std::this_thread::get_id() == m_ownerThread, u"debug figures are made on the main thread only"))
        return;
    if (!std::isfinite(object->remaining))
        object->remaining = 0;
    m_debugObjects.pushBackPositioned(object);
}

void LocalEntityManager::debug_Line(const CVector3& from, const CVector3& to, const CVector3& colour, float seconds)
{
    addDebugObject(new LocalDebugObject(LocalDebugObject::kLine, from, to, colour, seconds));
}

void LocalEntityManager::debug_Ray(const CVector3& origin, const CVector3& direction, const CVector3& colour,
                                   float seconds)
{
    addDebugObject(new LocalDebugObject(LocalDebugObject::kRay, origin, direction, colour, seconds));
}

void LocalEntityManager::debug_Box(const CBox& box, const CVector3& colour, float seconds)
{
    addDebugObject(new LocalDebugObject(LocalDebugObject::kBox, box.m_min, box.m_max, colour, seconds));
}

void LocalEntityManager::debug_Point(const CVector3& point, const CVector3& colour, float seconds)
{
    // A point has no second position; the zero vector only fills the place.
    addDebugObject(new LocalDebugObject(LocalDebugObject::kPoint, point, CVector3(0, 0, 0), colour, seconds));
}

void LocalEntityManager::debug_Text(const CVector3& point, const CVector3& colour, float seconds,
                                    const CQelString& label)
{
    addDebugObject(
        new LocalDebugObject(LocalDebugObject::kLabel, point, CVector3(0, 0, 0), colour, seconds, label));
}

void LocalEntityManager::expireDebugObjects(double dt)
{
    // Runs from the end because a removal moves the last figure into the gap. That figure has
    // already been aged in this pass; a forward loop would skip it.
    for (int i = m_debugObjects.getCount() - 1; i >= 0; --i) {
        LocalDebugObject* object = m_debugObjects.get(i);
        object->remaining -= dt;
        // A figure of 0 seconds that is never painted, with steps of 0.25, stays at -1.0 and
        // leaves at -1.25 on the fifth call; once painted, it leaves at the next call that finds
        // it below 0.
        if ((object->remaining < 0 && object->drawCount > 0) || object->remaining < -1)
            m_debugObjects.removeAtSwapLast(i);
    }
}

// ---------------------------------------------------------------------------
CVector3 entityPointToWorld(NetEntity* net, const CVector3& point)
{
    auto* entity = dynamic_cast<LocalEntity*>(net);
    // A null or foreign entity, or one without a scene node, leaves the point as it was.
    if (!entity || !entity->getNode())
        return point;
    CMatrix m;
    m.Translation(entity->getPosition());
    m.Rotation(rotationInfoOf(entity->getRotation()));
    return m.TransformP(point);
}

CVector3 entityVectorToLocal(NetEntity* net, const CVector3& vector)
{
    auto* entity = dynamic_cast<LocalEntity*>(net);
    if (!entity || !entity->getNode())
        return vector;
    CMatrix m;
    m.Rotation(rotationInfoOf(entity->getRotation()));
    // The rotation's transpose is its inverse.
    const float* r = m.m;
    // Only the nine rotation elements are read. If r[0] and r[8] are 0 and r[4] is 1, the vector
    // (3, 5, 7) gets 5 as its local x.
    return CVector3(r[0] * vector.x + r[4] * vector.y + r[8] * vector.z,
                    r[1] * vector.x + r[5] * vector.y + r[9] * vector.z,
                    r[2] * vector.x + r[6] * vector.y + r[10] * vector.z);
}

// The light gets the manager so that it can enter itself through registerLight; the list there
// holds no reference.
NetLight* LocalEntityManager::createLight(const CVector3& position) { return new LocalLight(this, position); }

} // namespace QelGame
