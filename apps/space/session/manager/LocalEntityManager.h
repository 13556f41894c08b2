// LocalEntityManager: the client-side world of a session and the one
// implementation of the world interface NetSystem. Everything the server
// side wants to exist on the engine side it makes through this manager, and
// every call takes effect at once. The session makes one manager for its
// life.
//
// The manager owns the physics world with the terrain and plane bodies, the
// mirrored entities and joints (one reference each in its arrays), the
// debug figures and the seventeen environment records; it lists the
// effects, effect instances, lights and dynamic materials that register
// themselves; it holds, without owning, the scene world and its root group,
// the voxel world controller (one reference), the server and the client.
//
// Index-keeping arrays: every object in one of them stores its position
// there (-1 once out); removal moves the last element into the gap.
//
// Parts of the world that are absent (no voxel world in a map session, no
// sky, no physics world, no sound engine) give the neutral answers of the
// world interface. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "containers/GrowList.h"
#include "containers/NodeList.h"
#include "core/RefPtr.h"
#include "manager/LocalAudio.h"
#include "manager/LocalDebug.h"
#include "manager/LocalReceivers.h"
#include "math/Box.h"
#include "math/DebugDraw.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalJoint.h"
#include "server/Environment.h"
#include "server/Markers.h"
#include "server/NetInterfaces.h"

class CEngineSound;
class CGlobalVoxelElectronic;
class CWireNode;
class CGroup;
class CSoundEngine;
class COstrelPlayer;
class CSkyClass;
class COzeBuildHelper;
class CHtmlRenderer;
class CHtmlTag;
class CMaterial;
class CQelCanvas;
class CQelOzeTriCallback;
class CQelPHBody;
class CQelPHShape;
class CQelPHTriMesh;
class CQelPHWorld;
class CWorld;

namespace QelGame {

class LocalClientServer;
class LocalEntity;
class LocalWorldDataCallback;
class MeshManager;
class NetClient;
class NetServer;

// What the manager keeps registered but does not own (effects, effect
// instances, lights, dynamic materials): told when the manager goes, so a
// late Destroy only deletes the object.
class LocalManagerRegistrant {
public:
    virtual ~LocalManagerRegistrant() = default;
    virtual void managerGone() = 0;
    // A dynamic material's engine material.
    virtual CMaterial* getEngineMaterial() { return nullptr; }
    // The manager's frame (dynamic materials repaint when marked).
    virtual void frameRefresh() {}
    // Position in the manager's array of its kind (-1 when in none).
    int32_t m_listPosition = -1;
};

// An effect instance the manager steps every frame; update answers whether
// it lives on (an instance that ends takes itself out of the array).
class LocalSteppedInstance : public LocalManagerRegistrant {
public:
    virtual bool update(double dt) = 0;
};

class LocalEntityManager : public NetSystem {
public:
    // The number of environment records (one per environment class).
    static constexpr int kEnvironmentCount = QEL_ENVIRONMENT_COUNT;
    // The growth of the world box around the given box: every side, and
    // the further room upwards.
    static constexpr float kWorldMargin = 0.5f;
    static constexpr float kWorldHeadroom = 64.0f;
    // The plane body's place, group and material.
    static constexpr float kPlaneHeight = 95.0f;
    static constexpr int kPlaneGroup = 13;
    // The HTML label of the current labelled point: width and place.
    static constexpr float kLabelWidth = 600.0f;
    static constexpr float kLabelOffset = 50.0f;

    LocalEntityManager(LocalClientServer* session, CWorld* world, CGroup* root);
    ~LocalEntityManager() override;
    LocalEntityManager(const LocalEntityManager&) = delete;
    LocalEntityManager& operator=(const LocalEntityManager&) = delete;

    CQelString getClassName() override { return CQelString(u"LocalEntityManager"); }

    // ---- what the session calls
    // Nothing for the current server. A new server gets the materials
    // reported before it existed (once), fills the 17 environment records
    // and the manager precaches their sounds.
    void setServer(NetServer* server);
    NetServer* getServer() const { return m_server; }
    void setClient(NetClient* client) { m_client = client; }
    NetClient* getClient() const { return m_client; }
    LocalClientServer* getSession() const { return m_session; }
    // The physics world for the box of the world (a world held before goes
    // first, with its terrain bodies).
    void createPhysicsWorld(const CBox& box);
    void destroyPhysics();
    // Every entity and then every joint leaves its array (the last reference
    // deletes it).
    void destroy();
    // The manager's clock, the effect instances, the audio channels, the
    // voxel world controller and the debug figures' expiry.
    void think(double dt);
    // The physics world's fixed steps; after a performed step the listed
    // joints update and count down.
    void thinkPhysicEngine(double dt);
    // The material's name in the dynamic materials first, then the material
    // cache; null when neither has it.
    CMaterial* findMaterial(const CQelString& name);
    // A material of the scene world: to the server's physics-material
    // assignment, or kept until there is a server.
    void addMaterial(CMaterial* material);
    // The voxel world controller (one reference; null in a map session).
    void setVoxelController(COstrelController* controller);

    // ---- the registries of what registers itself
    void registerDynamicMaterial(LocalManagerRegistrant* material, const CQelString& name);
    void unregisterDynamicMaterial(LocalManagerRegistrant* material);
    void registerLight(LocalManagerRegistrant* light);
    void unregisterLight(LocalManagerRegistrant* light);
    void registerEffect(LocalManagerRegistrant* effect);
    void unregisterEffect(LocalManagerRegistrant* effect);
    void registerEffectInstance(LocalSteppedInstance* instance);
    void unregisterEffectInstance(LocalSteppedInstance* instance);
    // The entity's place in the entity array goes (the entity's Destroy);
    // an entity the array does not hold at its index is searched for.
    void removeEntity(LocalEntity* entity);
    void removeJoint(LocalJoint* joint);
    // The scene nodes that show mirrored entities (rays find the entity of
    // a hit through them).
    void registerNode(CGroup* node, LocalEntity* entity);
    void unregisterNode(CGroup* node, LocalEntity* entity);
    LocalEntity* entityOfNode(CGroup* node) const;
    // A body that leaves its entity: dropped at once outside the physics
    // step, after the step inside it (a receiver's server code may destroy
    // entities while the step delivers its reports).
    void releaseBodyAfterStep(CQelPHBody* body);
    int getParkedBodyCount() const { return static_cast<int>(m_parkedBodies.size()); }
    // Lists the joint for its updates (once).
    void listJointUpdate(LocalJoint* joint);
    void unlistJointUpdate(LocalJoint* joint);

    // ---- what the session's player and tests read
    double getTime() const { return m_time; }
    CWorld* getWorld() const { return m_world; }
    // The model and skeleton cache (null without a scene world).
    MeshManager* getMeshManager() const { return m_meshManager.get(); }
    CGroup* getRootGroup() const { return m_root; }
    CQelPHWorld* getPhysicsWorld() const { return m_physicsWorld.get(); }
    CQelPHBody* getTerrainBody() const { return m_terrainBody.get(); }
    CQelPHBody* getPlaneBody() const { return m_planeBody.get(); }
    int getEntityCount() const { return m_entities.getCount(); }
    LocalEntity* getEntity(int index) const { return m_entities.get(index); }
    int getJointCount() const { return m_joints.getCount(); }
    LocalJoint* getJoint(int index) const { return m_joints.get(index); }
    const CNodeList<LocalJoint, &LocalJoint::m_updateHook>& getJointUpdates() const { return m_jointUpdates; }
    int getDebugObjectCount() const { return m_debugObjects.getCount(); }
    LocalDebugObject* getDebugObject(int index) const { return m_debugObjects.get(index); }
    int getCurrentLabel() const { return m_currentLabel; }
    const CQelString& getShownLabel() const { return m_labelShown; }
    EnvironmentDescription& getEnvironment(int index) { return *m_environments[static_cast<size_t>(index)]; }
    int getPendingMaterialCount() const { return static_cast<int>(m_pendingMaterials.size()); }
    int getLightCount() const { return m_lights.getCount(); }
    int getEffectCount() const { return m_effects.getCount(); }
    int getEffectInstanceCount() const { return m_effectInstances.getCount(); }
    int getDynamicMaterialCount() const { return m_dynamicMaterials.getCount(); }
    CLineDrawingDebugOutputInterface* getDebugOutput() { return &m_debugOutput; }
    LocalTriggerReceiver* getTriggerReceiver() { return &m_triggerReceiver; }
    LocalContactReceiver* getContactReceiver() { return &m_contactReceiver; }
    LocalBodyMovedReceiver* getBodyMovedReceiver() { return &m_bodyMovedReceiver; }

    // ---- NetSystem. What is not here keeps the world interface's neutral
    // answer: the voxel world, sounds, the sky, lights, effects, meshes and
    // dynamic materials come with their own parts of the client.
    void debug_Line(const CVector3& from, const CVector3& to, const CVector3& colour, float seconds) override;
    void debug_Ray(const CVector3& origin, const CVector3& direction, const CVector3& colour,
                   float seconds) override;
    void debug_Box(const CBox& box, const CVector3& colour, float seconds) override;
    void debug_Point(const CVector3& point, const CVector3& colour, float seconds) override;
    COstrelController* getVoxelController() override { return m_controller.get(); }
    // A new mirrored entity at the position (one reference in the array).
    NetEntity* createEntity(const CVector3& position) override;
    NetJoint* createJoint() override;
    // A new scene light in the root group at the position (the caller ends
    // it with Destroy; the manager lists it).
    NetLight* createLight(const CVector3& position) override;
    CCollisionSystem* createCollisionSystem(CCollisionDesc* description) override;
    // Both forms: from may be null. The caller's control is not changed; the
    // entity is ignored besides the control's entities.
    void throwRay(NetEntity* from, const CVector3& origin, const CVector3& direction, float length,
                  const NetRayControl& control, NetRayResult& result) override;
    // The ray without a control: nothing ignored, every kind of object.
    void throwRay(const CVector3& origin, const CVector3& direction, float length, NetRayResult& result);
    // The free-space tests and the wake-up are the physics world's (its
    // probe is in group 4 for the sphere, capsule and cylinder, in group 11
    // for the boxes and the wake-up). A box test takes the box's centre and
    // size, and the rotation's angles as the Euler angles in radians.
    bool isFreeSphere(const CVector3& centre, float radius, int groupMask) override;
    void wakeUp(const CVector3& centre, const CVector3& angles, const CVector3& size, int mask) override;
    bool isFreeBox(const CBox& box, const NetRotation& rotation, int groupMask) override;
    bool isFreeBoxExcept(const CBox& box, const NetRotation& rotation, int groupMask, NetEntity* except) override;
    bool isFreeCapsule(const CVector3& centre, const CVector3& angles, float radius, float height,
                       int groupMask) override;
    bool isFreeCylinder(const CVector3& centre, const CVector3& angles, float radius, float height,
                        int groupMask) override;
    NetWaterLevel getWaterLevel(NetEntity* net) override;
    // A new material of the scene world's engine loads the material file of
    // the name, once per name.
    void precacheMaterial(const CQelString& file) override;
    CBox getWorldBox() override { return m_worldBox; }
    CEngineData* getEngineSettings() override;
    // Stored and given to the physics world.
    void setGravity(const CVector3& gravity) override;
    CVector3 getGravity() override { return m_gravity; }
    CVector3 getNetGroupPosition(CQelOB* group) override;
    NetRotation getNetGroupRotation(CQelOB* group) override;
    CQelString getNetGroupName(CQelOB* group) override;
    // A map group names its entity class (as the session's start finds it).
    CQelString getNetGroupClassName(CQelOB* group) override { return getNetGroupName(group); }
    SCode getNetGroupCode(CQelOB* group) override;
    // Depth first through the scene world's main group.
    CQelOB* getNetGroupByCode(const SCode& code) override;

    // ---- the operations the manager adds
    virtual void reservedHookE(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
    virtual void reservedHookF(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
    virtual void reservedHookG(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
    virtual void reservedHookH(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
    // The name of the sound last played on the audio channel ("" for none).
    virtual CQelString getNameByIndex(int channel);
    // One of the reserved dynamic sound channels (null: none free, or no
    // sound), and its end.
    CReservedDynamicSound* createReservedDynamicSound() override;
    virtual void releaseReservedDynamicSound(CReservedDynamicSound* reservation);
    // A reservation handed out here, through the client's interface.
    void releaseReservedDynamicSound(NetReservedSound* reservation) override;
    // Whether the audio channel plays.
    virtual bool getAudioChannel(int channel);
    // The debug figures in the 3D view; with the collision-box setting the
    // physics world paints itself.
    virtual void draw3D(CQelCanvas* canvas);
    // The HTML label of the current labelled point.
    virtual void draw(CQelCanvas* canvas);
    void debug_Text(const CVector3& point, const CVector3& colour, float seconds, const CQelString& label) override;

    // ---- the voxel world (LocalVoxelAccess.cpp). Without a voxel world
    // controller every query gives the world interface's neutral answer and
    // leaves its output as it was. Boxes are voxel boxes, maxima exclusive.
    // How far a box is grown for the lock test, and the fire pass around
    // the player; the fire pass lists at most kFirePointCapacity points.
    static constexpr int kLockMargin = 2;
    static constexpr int kFireMargin = 64;
    static constexpr int kFirePointCapacity = 1000;
    // The block type a voxel of a locked or unloaded area reads as.
    static constexpr uint32_t kLockedVoxelType = 7;
    // Locked: the box grown by 2 reaches y 1 or below, or the world's voxel
    // height - 1 or above, meets a block that is not loaded, active and
    // idle, or the voxel store locks it.
    bool isLocked(const CIntBox& box) override;
    // Every block of the box loaded, active and free of block work.
    bool isVoxelAreaReady(const CIntBox& box) const;
    TOstrelData getVoxel(const CIVector3& voxel) override;
    TOstrelData getVoxelMaterialInfo(const CVector3& position) override;
    bool isInWater(const CVector3& point) override;
    // The container's whole box, its minimum cell at position - offset,
    // written in the mode.
    void setVoxelArray(const CIVector3& position, const CIVector3& offset,
                       const Array3DYContainer<TOstrelData>& container, int mode) override;
    // Voxel p of the box into the container's cell p + offset.
    void getVoxelArray(const CIntBox& box, const CIVector3& offset, Array3DYContainer<TOstrelData>& container) override;
    // The box of the world written from the container's cells at the same
    // voxels (the building helper's write), respectively read into them.
    // False, with one log line and nothing touched, when the box does not
    // lie inside the container.
    bool writeVoxelBox(const CIntBox& box, Array3DYContainer<TOstrelData>& container, int mode);
    bool readVoxelBox(const CIntBox& box, Array3DYContainer<TOstrelData>& container);
    void getVoxelTerrainSize(CIntBox& box) override;
    // Blocks until the controller has loaded the box grown by a column's
    // width in x and z (clamped to the world box; a box that is no number is
    // refused): a teleport's place comes with the ground around it.
    void loadVoxelArea(const CBox& box, int flag) override;
    // Before the load: the voxel player goes to the entity a player looks
    // through when that entity stands in the box (nothing otherwise).
    void moveVoxelPlayerInto(const CBox& box);
    CVector3 voxelToPosition(const CIVector3& voxel) override;
    CBox voxelIntRectToPosition(const CIntBox& box) override;
    void voxel_fillStatistics(NetVoxelStatistics& statistics) override;
    bool voxel_getRandomPosition(int kind, CIVector3& voxel) override;
    // The fire pass over the voxel player's box grown by 64: the fire points
    // are listed anew (nothing without a voxel player).
    void updatePlayerVoxelArea(const CIVector3& unused) override;
    // The voxel world's record of the local player (the client player sets
    // it; not held) and the fire points of its surroundings.
    void setVoxelPlayer(COstrelPlayer* player) { m_voxelPlayer = player; }
    COstrelPlayer* getVoxelPlayer() const { return m_voxelPlayer; }
    const std::vector<CVector4>& getFirePoints() const { return m_firePoints; }
    // Replaces the listed fire points (until the next fire pass).
    void setFirePoints(std::vector<CVector4> points) { m_firePoints = std::move(points); }
    // ---- the day and the sun (LocalWorldClock.cpp): the clock of the scene
    // world's sky. Without a sky: the day time stays 12.0 (seconds, as the
    // world interface has always answered), 60 game seconds a real second,
    // day 0, the sun straight up and fully visible.
    // The length of the sun ray, and the distance below which a hit hides
    // the sun; a sun light below kMinSunLight counts as none.
    static constexpr float kSunRayLength = 512.0f;
    static constexpr float kSunHiddenBelow = 511.5f;
    static constexpr float kMinSunLight = 0.01f;
    // The world's sky clock; null without one.
    CSkyClass* getSky() const;
    double getDayTime() override;
    void setDayTime(double seconds) override;
    int getCurrentDay() override;
    void setCurrentDay(int day) override;
    double getDayTimeFactor(double seconds) override;
    CVector3 getSunDirection() override;
    // The sun light when a ray of 512 from position + direction x offset
    // towards the sun (ignoring the entity) runs free, else 0.
    float getSunVisibility(NetEntity* except, const CVector3& position, float offset) override;

    // ---- sounds and audio channels (LocalAudio.cpp). Channel indices
    // outside 0..14 are ignored. The tenth argument of playSound is the
    // voice's priority; the volume is the description's.
    static constexpr int kAudioChannelCount = 15;
    static constexpr int kFirstReservedChannel = 11;
    static constexpr int kReservedChannelCount = 4;
    // The world's sound engine; null with sound off.
    CSoundEngine* getSoundEngine() const;
    LocalAudioChannel* getAudioChannelObject(int channel) const;
    CEngineSound* findPrecachedSound(const CQelString& file) const;
    int getPrecachedSoundCount() const { return int(m_soundPrecache.size()); }
    int getReservationCount() const { return int(m_reservations.size()); }
    // A new engine sound for the content name: an Ogg source for the
    // extension "ogg" in any case, else a wave file.
    CEngineSound* loadSound(const CQelString& file);
    void precacheSound(const CQelString& file) override;
    void playSound(const CQelString& file, const CQelString& text, int channel, bool loop, bool stream,
                   int placement, NetEntity* net, const CVector3& position, float startOffset, float priority,
                   int modulation, const NetSoundDescription& description) override;
    void stopSound(int channel) override;
    CQelString getFirstSoundName() override;
    void setSoundPosition(int channel, const CVector3& position, float priority) override;
    void setSoundParameter(int channel, int modulation, const NetSoundDescription& description) override;
    void setSoundPositionPlayer(int channel, const CVector3& position, float priority) override;
    // The frame's update of the fifteen channels (the think calls it).
    void updateAudioChannels();
    // A channel at the entity keeps its last world position.
    void audioEntityGone(NetEntity* entity);

    // ---- map groups, lights and model resources (LocalWorldResources.cpp)
    // A map group's property set is its entity information text ("EINFO").
    bool findNetGroupProperty(CQelOB* group, const CQelString& name, CQelString& text) override;
    // A property that is there is read as a number from its start; without
    // one in front it reads 0. Only a missing property gives the default.
    int getNetGroupPropertyInt(CQelOB* group, const CQelString& name, int defaultValue) override;
    float getNetGroupPropertyFloat(CQelOB* group, const CQelString& name, float defaultValue) override;
    double getNetGroupPropertyTime(CQelOB* group, const CQelString& name, double defaultValue) override;
    // The smallest distance from the position to the reach of a listed
    // light (0 inside one); 1e10 without lights.
    float getDistanceToLight(const CVector3& position) override;
    float getNearestLightDistance(const CVector3& position) override { return getDistanceToLight(position); }
    // The mesh manager's caches (nothing for an empty name).
    void precacheSkelet(const CQelString& file) override;
    void precacheModelData(const CQelString& file) override;
    // The kind, the read time and the animations or leaf groups of the
    // model file.
    void loadModelGroup(const CQelString& model, NetModelGroupInfo& info) override;
    // The polygons of the model's group as corner lists (an empty mesh for
    // a model that is not there; null without a mesh manager).
    NetMesh* createMeshFromFile(const CQelString& model) override;
    // Built from the description with the mesh manager and registered on
    // its own; null for no description.
    CTraceController* createTraceController(CTraceControllerDesc* description) override;

    // ---- effects and their instances (effect/LocalEffect.cpp). An
    // instance is handed back only for a lifetime of 0 or less; an effect
    // of another manager or kind gives none.
    using NetSystem::createEffectInstance;
    int32_t createFree_ParticleController(const NetParticleMaterial& material,
                                          const NetParticleEffectData& data) override;
    NetEffect* createSpriteEffect(const NetParticleMaterial& material, const CVector4& textureRect, float size,
                                  float time, int unused) override;
    NetEffect* createParticleEffect(const NetParticleMaterial& material, const CVector4& textureRect, float time,
                                    const NetParticleEffectData& data) override;
    NetEffect* createDecalEffect(const NetParticleMaterial& material, const CVector4& textureRect, float sizeX,
                                 float sizeY, int columns, int rows, float time, int flags) override;
    NetEffectInstance* createEffectInstance(NetEffect* effect, const CVector3& position, const CVector3& direction,
                                            float sizeX, float sizeY, int image, float rotation) override;
    LocalSteppedInstance* getEffectInstance(int index) const { return m_effectInstances.get(index); }

    // ---- dynamic materials and their graphic objects
    // (graphic/LocalDynamicMaterial.cpp): a size of 0 or less gives none;
    // kinds 0 (group) and 1 (text).
    NetDynamicMaterial* createDynamicMaterial(const CQelString& name, int width, int height, int format) override;
    NetSimpleGraphicObject* createSimpleGraphicObject(int kind) override;

    // ---- the wire network (LocalElectronics.cpp): the voxel world's
    // electronics; neutral answers without a voxel world controller, and
    // boxes upside down or outside the world's height are refused.
    static constexpr int kElectronicStateCommand = 100;
    CGlobalVoxelElectronic* getWireNetwork() const;
    bool electronic_isLocked(const CIntBox& box) override;
    void electronic_addWire(const CIntBox& box, int value) override;
    void electronic_addWireNode(const CIntBox& box, const CIVector3& attributes, int slot, int kind) override;
    bool electronic_hasWire(const CIVector3& voxel, bool plainOnly) override;
    void electronic_removeWire(const CIntBox& box) override;
    void electronic_removeWireWithCheck(const CIntBox& box, const CIVector3& node, int tag, int flag) override;
    void electronic_addNode(const CIVector3& voxel, int kind) override;
    // The node electronic_addNode makes (null without a network, where its
    // big segment has no wire data, or where a node is already).
    CWireNode* addWireNodeAt(const CIVector3& voxel, int kind);
    void electronic_removeNode(const CIVector3& voxel) override;
    void electronic_sendCommand(const CIVector3& voxel, int command, int value, int flag) override;
    uint64_t electronic_getState(const CIVector3& voxel, int query, int flag) override;
    void electronic_writeWire(const CIntBox& box, const CIVector3& offset,
                              const Array3DYContainer<TOstrelData>& voxels, bool remove) override;

    // The controller's building helper while it is this manager's.
    COzeBuildHelper* getBuildHelper() const { return m_buildHelper.get(); }

    // ---- markers (manager/LocalMarkers.cpp): kept in the manager's store;
    // an entity marker follows its entity's moves and keeps its last place
    // when the entity goes.
    void addMarker(const NetMarkerInfo& info, NetEntity* attachTo) override;
    void removeMarker(const SCode& code) override { m_markers.removeMarker(code); }
    void setMarkerPosition(const SCode& code, const CVector3& position) override
    {
        m_markers.setMarkerPosition(code, position);
    }
    void setMarkerText(const SCode& code, const CQelString& text) override { m_markers.setMarkerText(code, text); }
    bool hasMarker(const SCode& code) override { return m_markers.hasMarker(code); }
    CVector3 getMarkerPosition(const SCode& code) override { return m_markers.getMarkerPosition(code); }
    void createMarkerClass(const NetMarkerClassDescription& description) override
    {
        m_markers.createMarkerClass(description);
    }
    MarkerStore* getMarkers() override { return &m_markers; }

private:
    // Tells the store of the moves and the end of one entity with markers.
    class MarkerFollower : public LocalEntityAttachment {
    public:
        explicit MarkerFollower(LocalEntityManager* manager) : m_manager(manager) {}
        void entityMoved(LocalEntity* entity) override;
        // The store keeps the markers where they were; the follower goes.
        void entityGone(LocalEntity* entity) override;

    private:
        LocalEntityManager* m_manager;
    };
    void addDebugObject(LocalDebugObject* object);
    // The labelled point nearest to the camera becomes the current one.
    void findCurrentLabel();
    void expireDebugObjects(double dt);
    void releaseTerrainBodies();
    CQelPHBody* entityBody(NetEntity* net) const;
    void throwRay(const CVector3& origin, const CVector3& direction, float length, const NetRayControl* control,
                  NetRayResult& result);

    std::vector<qel_refptr<CMaterial>> m_pendingMaterials;
    NetClient* m_client = nullptr;
    NetServer* m_server = nullptr;
    LocalClientServer* m_session;
    CGroup* m_root;
    qel_refptr<CQelPHBody> m_terrainBody;
    qel_refptr<CQelPHShape> m_terrainShape;
    qel_refptr<CQelPHTriMesh> m_terrainMesh;
    qel_refptr<CQelPHBody> m_planeBody;
    qel_refptr<CQelPHShape> m_planeShape;
    qel_refptr<CQelOzeTriCallback> m_terrainSource;
    std::map<CQelString, qel_refptr<CMaterial>> m_materialCache;
    CReferencePositionedGrowList<LocalEntity> m_entities;
    CReferencePositionedGrowList<LocalJoint> m_joints;
    CNodeList<LocalJoint, &LocalJoint::m_updateHook> m_jointUpdates;
    std::vector<std::unique_ptr<EnvironmentDescription>> m_environments;
    qel_refptr<CQelPHWorld> m_physicsWorld;
    LocalTriggerReceiver m_triggerReceiver;
    LocalContactReceiver m_contactReceiver;
    LocalBodyMovedReceiver m_bodyMovedReceiver;
    double m_time = 0;
    CBox m_worldBox{0, 0, 0, 0, 0, 0};
    CVector3 m_gravity{0.0f, -9.81f, 0.0f};
    CWorld* m_world;
    qel_refptr<COstrelController> m_controller;
    CLocalDebugOutputInterface m_debugOutput;
    CPositionedGrowList<LocalManagerRegistrant> m_effects;
    CPositionedGrowList<LocalSteppedInstance> m_effectInstances;
    CPositionedGrowList<LocalManagerRegistrant> m_lights;
    CPositionedGrowList<LocalManagerRegistrant> m_dynamicMaterials;
    std::multimap<CQelString, LocalManagerRegistrant*> m_dynamicMaterialsByName;
    int m_currentLabel = -1;
    qel_refptr<CHtmlTag> m_parsedLabel;
    CQelString m_labelShown;
    qel_refptr<CHtmlRenderer> m_labelRenderer;
    CReferencePositionedGrowList<LocalDebugObject> m_debugObjects;
    std::thread::id m_ownerThread = std::this_thread::get_id();
    qel_refptr<LocalWorldDataCallback> m_dataCallback;
    std::map<CGroup*, LocalEntity*> m_nodeOwners;
    std::vector<qel_refptr<CQelPHBody>> m_parkedBodies;
    bool m_stepping = false;
    std::unique_ptr<MeshManager> m_meshManager;
    COstrelPlayer* m_voxelPlayer = nullptr;
    std::vector<CVector4> m_firePoints;
    qel_refptr<COzeBuildHelper> m_buildHelper;
    std::vector<qel_refptr<LocalAudioChannel>> m_audioChannels;
    std::map<CQelString, CEngineSound*> m_soundPrecache;
    MarkerStore m_markers;
    std::map<LocalEntity*, std::unique_ptr<MarkerFollower>> m_markerFollowers;
    bool m_reservedSlots[kReservedChannelCount] = {};
    std::set<CReservedDynamicSound*> m_reservations;
    void createAudioChannels();
    void releaseAudio();
    void installBuildHelper();
    bool isWireBox(const CIntBox& box) const;
    void releaseBuildHelper();
};

// A local point of the entity in world coordinates: through the entity's
// position and rotation when its visual model has a scene node, else the
// point unchanged.
CVector3 entityPointToWorld(NetEntity* net, const CVector3& point);
// A world direction (a velocity, say) in the entity's own axes: turned back
// through the entity's rotation, never moved by its position; unchanged when
// its visual model has no scene node.
CVector3 entityVectorToLocal(NetEntity* net, const CVector3& vector);

} // namespace QelGame
