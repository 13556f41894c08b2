// The client side as the entity framework sees it: the world interface of a
// server, the network entity behind a game entity, its callback and the
// network player. The client implements them; only what entities call is
// declared here, every operation with a neutral default.
#pragma once

#include <cstdint>
#include <vector>

#include "body/Body.h"
#include "core/QelOB.h"
#include "description/ClientManagers.h"
#include "engine/MeshDescription.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "server/NetHandles.h"
#include "text/QelString.h"

class CAdvancedMeshController;
class CAdvMeshControl;
class CQelPHMaterial;
class CEngineData;
class COstrelController;
template <class T>
class Array3DYContainer;
struct TOstrelData;
struct NetParticleEffectData;

namespace QelGraph {
class Trigger;
}

namespace QelGame {

class Entity;

// The collision classes of world bodies: a body of class c is in the
// physics collision group with bit c set.
inline constexpr int COLLIDE_CLASS_WORLD = 0;
inline constexpr int COLLIDE_CLASS_ITEM = 1;
inline constexpr int COLLIDE_CLASS_MONSTER = 2;
inline constexpr int COLLIDE_CLASS_PLAYER = 3;
inline constexpr int COLLIDE_CLASS_SOLID = 4;
inline constexpr int COLLIDE_CLASS_WATER = 5;
inline constexpr int COLLIDE_CLASS_TRIGGER = 6;
inline constexpr int COLLIDE_CLASS_CLIPMONSTER = 7;
inline constexpr int COLLIDE_CLASS_CLIPLAYER = 8;
inline constexpr int COLLIDE_CLASS_NONE = 9;
inline constexpr int COLLIDE_CLASS_PUSHABLE = 10;
inline constexpr int COLLIDE_CLASS_ALLSOLID = 11;

// The class sets of the world's box tests and wake-ups: what the world checks
// against (monsters, players, solids and pushables: 1052), and what keeps a
// voxel object from being placed (the same without solids: 1036).
inline constexpr int VOXEL_WORLDCHECK = (1 << COLLIDE_CLASS_MONSTER) | (1 << COLLIDE_CLASS_PLAYER) |
                                        (1 << COLLIDE_CLASS_SOLID) | (1 << COLLIDE_CLASS_PUSHABLE);
inline constexpr int VOXEL_PLACECHECK = VOXEL_WORLDCHECK & ~(1 << COLLIDE_CLASS_SOLID);
static_assert(VOXEL_WORLDCHECK == 1052 && VOXEL_PLACECHECK == 1036, "the masks are part of the mods' interface");

// A rotation: the flag, the angles and a number.
struct NetRotation {
    bool flag = false;
    CVector3 angles;
    float number = 0;
};

// The movement state of a world object.
struct NetPositionData {
    CVector3 position;
    NetRotation rotation;
    CVector3 velocity;
    CVector3 angularVelocity;
    CVector3 selfMove;
};

// The voxel world's figures as the session reports them: the number of
// loaded height segments and of loaded big segments, the loaded voxel box
// and the world box it covers.
struct NetVoxelStatistics {
    int32_t loadedHeightSegments = 0;
    int32_t loadedBigSegments = 0;
    CBox worldBox{0, 0, 0, 0, 0, 0};
    CIntBox voxelBox;
};

class NetEntity;

// How a child world object hangs at its parent: whether it follows the
// parent's position and its rotation, and its offset and turn relative to
// the parent.
struct NetChildType {
    bool applyPosition = true;
    bool applyRotation = true;
    CVector3 subPosition;
    NetRotation subRotation;
};

// A motor command of a world object that drives itself (a boat): type 1
// runs the motor, 0 stops it; the self-move (turn, pass-through, forward
// speed) and where the motor sits.
struct TSelfMoveInfo {
    int type = 0;
    CVector3 selfMove;
    CVector3 motorPosition;
};

// Where a world object is in water: the state (0 out, 1 wading, 2 swimming,
// 3 under water), the height of its centre above the surface and the harm
// the fluid does (0 for water).
struct NetWaterLevel {
    int state = 0;
    float height = 0;
    float damage = 0;
};

// What a ray ignores and tests.
struct NetRayControl {
    NetEntity* ignored[8] = {};
    int ignoredCount = 0;
    bool simpleTest = false;
    bool noJoints = false;
    int objectMask = -1;
    bool voxelMode = false;
};

// What a ray hit.
struct NetRayResult {
    float distance = 1e10f;
    NetEntity* entity = nullptr;
    int materialId = 0;
    CVector3 position;
    CVector3 normal;
    int voxelOrientation = 0;
    CIVector3 voxelPosition;
};

// The parameters of the client's monster walking (move type 3): whether it
// aligns to the ground and the steepest ground it stands on, in degrees.
class NetMonsterData : public CQelOB {
public:
    NetMonsterData(bool alignToGround, float maxGroundAngle)
        : alignToGround(alignToGround), maxGroundAngle(maxGroundAngle)
    {
    }
    bool alignToGround;
    float maxGroundAngle;
};

// The playback parameters of a sound: gains, distances and falloff, pitch and
// volume.
struct NetSoundDescription {
    float min_gain = 0;
    float max_gain = 1;
    float reference_distance = 1;
    float rolloff_factor = 1;
    float maxdistance = 1000000;
    float pitch = 1;
    float volume = 1;
};

// A sound the client reserves for as long as it plays it and updates it
// every frame (a screen effect's sound); made and released by the NetSystem
// (the session's reservations are its CReservedDynamicSound).
class NetReservedSound {
public:
    virtual ~NetReservedSound() = default;
    // The file with the channel's label, looped, dynamic, the placement
    // mode, the world object and position, the start offset, the priority,
    // the modulation and the parameters.
    virtual void play(const CQelString& name, const CQelString& label, bool loop, bool dynamic, int32_t mode,
                      NetEntity* entity, const CVector3& position, float offset, float priority, int32_t modulation,
                      const NetSoundDescription& description) = 0;
    // The modulation and parameters of every frame.
    virtual void setParameter(int32_t modulation, const NetSoundDescription& description) = 0;
};

// A landscape marker as the server announces it: its code, the code of a
// marker whose position it takes (all zero: none), the name of its marker
// class, how the position is meant (0 a world position, 1 relative to the
// world object it is attached to, 2 a map position drawn at the viewer's
// height), its text and its position.
struct NetMarkerInfo {
    SCode code;
    SCode sourceCode;
    CQelString className;
    int type = 0;
    CQelString text;
    CVector3 position;
};

class NetEntityCallback : public ReferenceADR {
public:
    ~NetEntityCallback() override = default;
    // A message of the world object.
    virtual void receiveMessage(Entity* /*sender*/, const CQelString& /*text*/, int /*classModulIndex*/,
                                int /*value*/)
    {
    }
};

// Handed each group of a world object's model that a search by name finds;
// answering false ends the search.
class NetGroupEnumerator {
public:
    virtual ~NetGroupEnumerator() = default;
    virtual bool onGroup(CQelOB* group) = 0;
};

// The callback of a sensor volume (NetEntity::setSensorMoveType): the client
// asks wantEntity for every world object that starts or stops touching the
// volume and reports the enter or exit only when the answer is true. Each
// operation gets the client's world object, whose user data is the server
// entity it stands for. The world object does not hold the callback.
class NetSensorModul : public CQelOB {
public:
    virtual bool wantEntity(NetEntity* object) = 0;
    virtual void enterObject(NetEntity* object) = 0;
    virtual void exitObject(NetEntity* object) = 0;
    // Not called by the client.
    virtual void objectInEntity(NetEntity* object) = 0;
};

// How an entity answers the contacts of its physics body: the client calls
// onBodyContact when the body touches another (other is null when that
// body stands for no entity) with the contact point, the number of contact
// points and the physics step, and onContactPoint with the impact velocity
// when the body hits something. The world object does not hold it.
class NetCollisionResponse : public CQelOB {
public:
    virtual void onBodyContact(NetEntity* self, NetEntity* other, const CVector3* point, int32_t count,
                               double step) = 0;
    virtual void onContactPoint(NetEntity* self, const CVector3* velocity) = 0;
};

// Rails are not part of the client; the world object's rail operations
// answer that there is none.
class NetRail;
struct SRailSnap;

class NetEntity : public ReferenceADR {
public:
    ~NetEntity() override = default;
    virtual void setUserData(Entity* entity) { m_userData = entity; }
    virtual Entity* getUserData() { return m_userData; }
    virtual void setMessageCallback(NetEntityCallback* callback) { m_callback = callback; }
    virtual NetEntityCallback* getMessageCallback() { return m_callback; }
    // Not held; null clears it.
    virtual void setCollisionResponse(NetCollisionResponse* response) { m_collisionResponse = response; }
    virtual NetCollisionResponse* getCollisionResponse() { return m_collisionResponse; }
    virtual CVector3 getPosition() = 0;
    virtual void setPosition(const CVector3& position) = 0;
    virtual NetRotation getRotation() { return NetRotation(); }
    virtual void setRotation(const NetRotation& /*rotation*/) {}
    virtual CBox getBoundingBox() { return CBox(-16, -16, -16, 16, 16, 16); }
    // How the world object moves (7: as a rigid body), the movement's flag
    // and data of the move type (may be null).
    virtual void setMoveType(int /*type*/, bool /*flag*/, CQelOB* /*data*/) {}
    // The water movement (move type 13) with the value for its force field;
    // nothing when the world object moves so already.
    virtual void setWaterMoveType(float /*value*/) {}
    // Makes the world object a sensor volume reporting to the callback (not
    // held) until the next move type.
    virtual void setSensorMoveType(NetSensorModul* /*sensor*/) {}
    // A point in the entity's own frame in world coordinates.
    virtual CVector3 toWorld(const CVector3& local) = 0;
    // A direction in the entity's own frame in world coordinates.
    virtual CVector3 toWorldNormal(const CVector3& local) { return local; }
    virtual NetPositionData getPositionData() { return NetPositionData(); }
    virtual void setPositionData(const NetPositionData& /*data*/) {}
    // The world object goes; the entity no longer uses it.
    virtual void Destroy() {}
    // The velocity the world object drives itself with.
    virtual void setSelfMove(const CVector3& /*velocity*/) {}
    virtual void addLinearImpulse(const CVector3& /*impulse*/) {}
    // An impulse applied at a point in world space.
    virtual void addImpulseAtPos(const CVector3& /*position*/, const CVector3& /*impulse*/) {}
    // One of the visible models (index) from the model file.
    virtual void setModel(int /*index*/, const CQelString& /*file*/) {}
    virtual void setBoundingBox(const CVector3& /*minimum*/, const CVector3& /*maximum*/) {}
    virtual CVector3 getVelocity() { return CVector3(0, 0, 0); }
    virtual float getMass() { return 0; }
    virtual NetWaterLevel getWaterLevel() { return NetWaterLevel(); }
    // The ground record of the body (no contact by default).
    virtual SQelPHGroundInfo getGround() { return SQelPHGroundInfo(); }
    // A point, respectively a direction, of the view's frame in world
    // coordinates.
    virtual CVector3 toWorldFromView(const CVector3& local) { return toWorld(local); }
    virtual CVector3 toWorldFromViewNormal(const CVector3& local) { return toWorldNormal(local); }
    // Whether the body fits at its place in the stance (0 standing, 1
    // crouching, 2 lying), and changing its shape to it.
    virtual bool isCrouchFree(int /*stance*/, int /*flag*/) { return true; }
    virtual void setCrouchIndex(int /*stance*/) {}
    virtual CVector3 getSelfMove() { return CVector3(0, 0, 0); }
    virtual void setSelfMoveInfo(const TSelfMoveInfo& /*info*/) {}
    // The walker's physics moves it through the air as well.
    virtual void setFlyMode(bool /*fly*/) {}
    // Replaces the move type by a physical joint turning about the axis
    // through the pivot between the two angles (degrees), driven with the
    // force; the second kind drives back by itself. The self-move's second
    // component is then the angular speed.
    virtual void setSolidOneAxis(const CVector3& /*position*/, const NetRotation& /*rotation*/,
                                 const CVector3& /*pivot*/, const CVector3& /*axis*/, float /*minimum*/,
                                 float /*maximum*/, float /*force*/, bool /*flag*/)
    {
    }
    virtual void setSolidOneAxisReturn(const CVector3& /*position*/, const NetRotation& /*rotation*/,
                                       const CVector3& /*pivot*/, const CVector3& /*axis*/, float /*minimum*/,
                                       float /*maximum*/, float /*force*/, bool /*flag*/)
    {
    }
    // Turning about two axes through the pivot (towards the two axis
    // points); the stops are the first axis's low, the second's low, the
    // first's high and the second's high. The self-move's second and third
    // components drive the axes.
    virtual void setSolidTwoAxis(const CVector3& /*position*/, const NetRotation& /*rotation*/,
                                 const CVector3& /*pivot*/, const CVector3& /*axis1*/, const CVector3& /*axis2*/,
                                 float /*low1*/, float /*low2*/, float /*high1*/, float /*high2*/, float /*force*/,
                                 bool /*flag*/)
    {
    }
    // Turning about one, respectively two axes while riding a path from the
    // source to the destination (the self-move's first component).
    virtual void setSolidPathOneAxis(const CVector3& /*position*/, const NetRotation& /*rotation*/,
                                     const CVector3& /*source*/, const CVector3& /*destination*/,
                                     float /*pathForce*/, const CVector3& /*pivot*/, const CVector3& /*axis*/,
                                     float /*minimum*/, float /*maximum*/, float /*force*/, bool /*flag*/)
    {
    }
    virtual void setSolidPathTwoAxis(const CVector3& /*position*/, const NetRotation& /*rotation*/,
                                     const CVector3& /*source*/, const CVector3& /*destination*/,
                                     float /*pathForce*/, const CVector3& /*pivot*/, const CVector3& /*axis1*/,
                                     const CVector3& /*axis2*/, float /*low1*/, float /*low2*/, float /*high1*/,
                                     float /*high2*/, float /*force*/, bool /*flag*/)
    {
    }
    // The joint's state; x is its current angle in degrees.
    virtual CVector3 getAngularPosition() { return CVector3(0, 0, 0); }
    // The placement the world object was made with (the rotation's angles.y
    // is its Y angle).
    virtual CVector3 getOriginalPosition() { return CVector3(0, 0, 0); }
    virtual NetRotation getOriginalRotation() { return NetRotation(); }
    // A point, respectively a direction, of the entity's frame in the space
    // of the map group it belongs to.
    virtual CVector3 toGroup(const CVector3& local) { return toWorld(local); }
    virtual CVector3 toGroupNormal(const CVector3& local) { return toWorldNormal(local); }
    // Hands every group of the model with the name to the enumerator, in
    // model order, while it answers true.
    virtual void enumGroupsByName(const CQelString& /*name*/, NetGroupEnumerator* /*enumerator*/) {}
    // Replaces the move type by a solid path from the source to the
    // destination: the self-move's first component is then the speed along
    // it (negative towards the source), driven with the force.
    virtual void setSolidPathMoveType(const CVector3& /*source*/, const CVector3& /*destination*/, float /*force*/,
                                      const NetRotation& /*rotation*/, bool /*flag*/)
    {
    }
    // How the visible model is drawn: 1 hidden, 0 shown.
    virtual void setViewMode(int /*mode*/) {}
    // 0 no collision, 1 normal collision.
    virtual void setCollisionType(int /*type*/) {}
    // A static visible model built from the map group.
    virtual void setStaticModel(CQelOB* /*group*/) {}
    // The skeletal model's animations (nothing, respectively 0, without
    // one): start the animation on the trace, blending with the trace's
    // blending time; set the blending time of the trace's next change; set
    // and read an animation variable (a change below 0.001 is ignored; an
    // index outside the model's variables does nothing and reads 0); the
    // current value of a curve of the running animations.
    virtual void animation_play(int /*trace*/, int /*animation*/) {}
    virtual void animation_setNewBlendingTime(int /*trace*/, float /*seconds*/) {}
    virtual void animation_setData(int /*index*/, float /*value*/) {}
    virtual float animation_getData(int /*index*/) { return 0; }
    virtual float animation_getCurve(const CQelString& /*name*/) { return 0; }
    // The child joins this world object's children (a set) and is kept at
    // the offset from now on; removeChild lets it go again.
    virtual void addChild(NetEntity* /*child*/, const NetChildType& /*type*/) {}
    virtual void removeChild(NetEntity* /*child*/) {}
    // The world velocity of a point given in the entity's own frame.
    virtual CVector3 getPointVelocity(const CVector3& /*local*/) { return getVelocity(); }

    // ---- the visual model. The skin, hang-in and animation operations take
    // effect only while the visual model is a skeleton model.
    // A skeleton model of the file placed by position, rotation and scale,
    // playing what the trace controller (may be null) chooses.
    virtual void setSkelet(const CQelString& /*file*/, const TMeshDescription& /*mesh*/,
                           CTraceController* /*traceController*/, const CVector3& /*position*/,
                           const CVector3& /*rotation*/, const CVector3& /*scal*/)
    {
    }
    // A copy of the model file, respectively the model the description
    // describes (material replacements included). The second answers the
    // shown model's mesh control (held by the client, null when there is
    // none).
    virtual void setModel(const CQelString& /*file*/, const TMeshDescription& /*mesh*/) {}
    virtual CAdvMeshControl* setModel(CAdvancedMeshController* /*description*/) { return nullptr; }
    // Clears the skin model of the slot.
    virtual void resetModel(int /*slot*/) {}
    // A model of the file hung into the named point of the skeleton model,
    // optionally placed relative to the point; reset removes what hangs there.
    virtual void setHangIn(const CQelString& /*name*/, const CQelString& /*file*/, const TMeshDescription& /*mesh*/) {}
    virtual void setHangInCoordinates(const CQelString& /*name*/, const CQelString& /*file*/,
                                      const TMeshDescription& /*mesh*/, const CVector3& /*position*/,
                                      const CVector3& /*rotation*/, const CVector3& /*scal*/)
    {
    }
    virtual void resetHangIn(const CQelString& /*name*/) {}
    // Plays the named animation on the layer at the speed; a and b are not
    // used. Reset plays "ZERO" at speed 1.
    virtual void playAnimation(int /*layer*/, const CQelString& /*animation*/, float /*speed*/, float /*a*/,
                               float /*b*/)
    {
    }
    virtual void resetAnimation(int /*layer*/) {}
    // The collision system (held; null: none) and, with the second form,
    // the bounding box; the physics is rebuilt.
    virtual void setGroupNode(CCollisionSystem* /*collision*/) {}
    virtual void setBoundingBoxAndNode(const CBox& /*box*/, CCollisionSystem* /*collision*/) {}

    // ---- further queries and settings of the client's world object.
    // The move type as the movement reports it (2 for both walker kinds, 15
    // for both pushables, 0 for both static kinds; 14 placement only).
    virtual int getMoveType() { return 14; }
    virtual int getCollisionType() { return 1; }
    virtual int getViewMode() { return 0; }
    // The world object this one hangs at as a child (null: none).
    virtual NetEntity* getParent() { return nullptr; }
    // The child's offset and turn relative to its parent (kept until it has
    // one, applied at once while it has one).
    virtual void setChildPosition(const CVector3& /*position*/) {}
    virtual void setChildRotation(const NetRotation& /*rotation*/) {}
    // The world matrix of the world object's model and its inverse.
    virtual CMatrix getMatrix() { return CMatrix(); }
    virtual CMatrix getInverse() { return CMatrix(); }
    virtual CVector3 getForce() { return CVector3(0, 0, 0); }
    virtual CVector3 getAngularVelocity() { return CVector3(0, 0, 0); }
    virtual float getPathPosition() { return 0; }
    virtual float getPathSpeed() { return 0; }
    virtual CVector3 getAngularSpeed() { return CVector3(0, 0, 0); }
    virtual void addAngularImpulse(const CVector3& /*impulse*/) {}
    // Turns the named group of the model.
    virtual void setSubRotation(const NetRotation& /*rotation*/, const CQelString& /*name*/) {}
    // Kept for the server side; the client does not read it.
    virtual void setPriority(int /*priority*/) {}
    virtual int getPriority() { return 100; }
    // The stance of a walker's body (0 standing).
    virtual int getCrouchIndex() { return 0; }
    // The visual model: none, the static group, the model kind (0 none, 1
    // static, 2 copy of a file, 3 described model, 4 skeleton) and names.
    virtual void setNone() {}
    virtual CQelOB* getStaticModel() { return nullptr; }
    virtual int getEntityMeshMode() { return 0; }
    virtual CQelString getModel() { return CQelString(); }
    virtual CQelString getModel(int /*slot*/) { return CQelString(); }
    virtual CQelString getSkelet() { return CQelString(); }
    virtual void playRagDollAnimation(int /*kind*/) {}
    virtual void setAnimationSpeed(int /*layer*/, float /*speed*/) {}
    virtual float getAnimationSpeed(int /*layer*/) { return 1.0f; }
    // The own box goes; the model's box counts again.
    virtual void resetBoundingBox() {}
    // Rails: the client has none.
    virtual NetRail* getCurrentRail() { return nullptr; }
    virtual void addRailSnap(const SRailSnap& /*snap*/) {}
    virtual void attachToRail(NetRail* /*rail*/) {}
    virtual void deattachRail() {}
    virtual void findPossibleRails(std::vector<NetRail*>& /*rails*/) {}
    virtual CVector3 railFrontDir() { return CVector3(0, 0, 0); }
    virtual void* getReferenz() { return nullptr; }

private:
    Entity* m_userData = nullptr;
    NetEntityCallback* m_callback = nullptr;
    NetCollisionResponse* m_collisionResponse = nullptr;
};

class NetJoint;
class NetMesh;
struct NetMarkerClassDescription;
class MarkerStore;
struct NetModelGroupInfo;

// What a joint tells the server side that made it: while it measures
// forces for a break test it asks for think calls of its entity, and gives
// them back.
class NetJointInfo {
public:
    virtual ~NetJointInfo() = default;
    virtual void addThink(NetJoint* joint) = 0;
    virtual void decThink(NetJoint* joint) = 0;
};

// A joint of the client's physics between two world objects, or one and the
// world. Kinds 0-6 are the physics layer's (hinge, slider, ball, universal,
// upright, none, double hinge); 7 is a spring pulling entity 1 towards a
// target position. Per-axis operations take the axis 0, 1 or 2.
class NetJoint : public ReferenceADR {
public:
    // Its handles go stale (NetHandles.h).
    ~NetJoint() override { netObjectEnds(this); }
    virtual void setJointType(int /*type*/) {}
    virtual void setEntity1(NetEntity* /*net*/) {}
    virtual void setEntity1Position(const CVector3& /*position*/) {}
    virtual void setAnchor(const CVector3& /*anchor*/) {}
    virtual void setAxis1(const CVector3& /*axis*/) {}
    virtual void setLowStop(int /*axis*/, float /*value*/) {}
    virtual void setHighStop(int /*axis*/, float /*value*/) {}
    virtual void setForce(int /*axis*/, float /*value*/) {}
    virtual void setVelocity(int /*axis*/, float /*value*/) {}
    // The spring joint's target and spring rate.
    virtual void setPosition_TargetPosition(const CVector3& /*position*/) {}
    virtual void setPosition_SpringRate(float /*rate*/) {}
    // The joint goes.
    virtual void Destroy() {}
    // An object the joint carries for its maker (not held).
    virtual void setData(CQelOB* data) { m_data = data; }
    virtual CQelOB* getData() { return m_data; }
    // Who is told about think requests (not held); the client makes no use
    // of it.
    virtual void setJointInfo(NetJointInfo* /*info*/) {}
    // Whether the joint measures the forces and torques it applies.
    virtual void setForceFeedback(bool /*on*/) {}
    // None: the joint holds the first world object against the world.
    virtual void setEntity2(NetEntity* /*net*/) {}
    virtual void setEntity2Position(const CVector3& /*position*/) {}
    // The placements of the bodies in which anchor and axes are given.
    virtual void setEntity1Rotation(const NetRotationInfo& /*rotation*/) {}
    virtual void setEntity2Rotation(const NetRotationInfo& /*rotation*/) {}
    virtual void setAxis2(const CVector3& /*axis*/) {}
    // A free parameter text of the axis.
    virtual void setParameter(int /*axis*/, const CQelString& /*text*/) {}
    virtual void setEnabled(bool /*enabled*/) {}
    // Measurements (0 without a physics joint).
    virtual float getSliderPosition() { return 0; }
    virtual float getSliderRate() { return 0; }
    virtual float getAngle1Rate() { return 0; }
    virtual float getAngle2Rate() { return 0; }
    virtual float getAngle3Rate() { return 0; }
    // The force, respectively torque, the joint applies to the first or the
    // second body (measured with force feedback on).
    virtual CVector3 getForce1() { return CVector3(0, 0, 0); }
    virtual CVector3 getForce2() { return CVector3(0, 0, 0); }
    virtual CVector3 getTorque1() { return CVector3(0, 0, 0); }
    virtual CVector3 getTorque2() { return CVector3(0, 0, 0); }

private:
    CQelOB* m_data = nullptr;
};

// The material of an effect: a material file, or, when a texture file is
// named, a sprite material the client builds from the two bitmaps and the
// values after them.
struct NetParticleMaterial {
    CQelString material;
    CQelString textureFile;
    CQelString alphaFile;
    int32_t bitmapType = 1;
    bool lighting = false;
    int32_t alphaTest = 0;
    float alphaValue = 0.5f;
    int32_t blendingMode = 0;
    float brightness = 1.0f;
};

// An effect the client keeps once for all entities of a class; instances
// show it.
class NetEffect : public ReferenceADR {
public:
    // Its handles go stale (NetHandles.h).
    ~NetEffect() override { netObjectEnds(this); }
    virtual void setName(const CQelString& /*name*/) {}
    // The effect goes; nothing uses it afterwards.
    virtual void Destroy() {}
};

// One shown instance of an effect.
class NetEffectInstance : public ReferenceADR {
public:
    // Its handles go stale (NetHandles.h).
    ~NetEffectInstance() override { netObjectEnds(this); }
    // The instance follows the world object from now on.
    virtual void setParent(NetEntity* /*net*/) {}
    // The instance goes; nothing uses it afterwards.
    virtual void Destroy() {}
    virtual NetEntity* getParent() { return nullptr; }
    // The position (local to the parent's model when one is set), the
    // sprite's direction and its turn in degrees.
    virtual void setPosition(const CVector3& /*position*/) {}
    virtual void setOrientation(const CVector3& /*direction*/) {}
    virtual void setRotation(float /*rotation*/) {}
};

// A dynamic light of the client world.
class NetLight : public ReferenceADR {
public:
    // Its handles go stale (NetHandles.h).
    ~NetLight() override { netObjectEnds(this); }
    // The light joins the world object's scene group.
    virtual void setParent(NetEntity* /*net*/) {}
    // The light follows the world object's transform: its position and spot
    // direction stay relative to it.
    virtual void setParentFollow(NetEntity* /*net*/) {}
    virtual void setPosition(const CVector3& /*position*/) {}
    virtual void setMaxDistance(float /*distance*/) {}
    virtual void setAttenuation(const CVector3& /*attenuation*/) {}
    virtual void setAmbient(const CVector4& /*colour*/) {}
    virtual void setDiffuse(const CVector4& /*colour*/) {}
    virtual void setSpecular(const CVector4& /*colour*/) {}
    virtual void setFactor(float /*factor*/) {}
    virtual void setSpotDirection(const CVector3& /*direction*/) {}
    // Degrees; 180: no cone.
    virtual void setSpotCutoff(float /*degrees*/) {}
    virtual void setSpotExponent(float /*exponent*/) {}
    // The flicker pattern, its step in seconds, and whether it starts at a
    // random place.
    virtual void setAppearance(const CQelString& /*appearance*/) {}
    virtual void setAppearanceStep(float /*seconds*/) {}
    virtual void setRandomAppearanceStart(bool /*random*/) {}
    virtual void setLightGroup(bool /*grouped*/) {}
    virtual void setShadow(bool /*shadow*/) {}
    // The light goes; nothing uses it afterwards.
    virtual void Destroy() {}
};

// A box marker in world coordinates that the client draws for one player
// only: its colour (red, green, blue, alpha), drawing flags, visibility and
// a grid on its faces every spacing units (none when negative). Destroy
// removes it from the player's screen.
class NetGraphicObject : public ReferenceADR {
public:
    // Its handles go stale (NetHandles.h).
    ~NetGraphicObject() override { netObjectEnds(this); }
    virtual void setVisible(bool /*visible*/) {}
    virtual void setGridSpacing(float /*spacing*/) {}
    virtual void setBox(const CBox& /*box*/) {}
    virtual void setColor(float /*red*/, float /*green*/, float /*blue*/, float /*alpha*/) {}
    virtual void setFlags(int /*flags*/) {}
    virtual int getFlags() { return 0; }
    virtual void Destroy() {}
};

// A drawing object of a dynamic material: kind 0 a layer that holds child
// objects, 1 a text, 2/3 a rectangle (outlined / filled only), 4/5 an
// ellipse, arc or pie (outlined / filled only), 6 a bitmap, 7 a polyline,
// 8 a polygon, 9 a reference to another object. The text is redrawn only
// when it changes. Angles in degrees; colours red, green, blue, alpha.
class NetSimpleGraphicObject : public ReferenceADR {
public:
    ~NetSimpleGraphicObject() override = default;
    virtual int getType() const { return -1; }
    virtual void setPosition(const CVector2& /*position*/) {}
    virtual void setRotation(float /*degrees*/) {}
    virtual void setScale(const CVector2& /*scale*/) {}
    virtual CVector2 getPosition() const { return CVector2(0, 0); }
    virtual float getRotation() const { return 0; }
    virtual CVector2 getScale() const { return CVector2(1, 1); }
    // Where the object is drawn in the material's texture, in pixels.
    virtual void setRect(const CRect& /*rect*/) {}
    virtual CRect getRect() const { return CRect{0, 0, 0, 0}; }
    // Appends the child (held).
    virtual void addChild(NetSimpleGraphicObject* /*child*/) {}
    virtual void removeChild(NetSimpleGraphicObject* /*child*/) {}
    virtual void removeAllChildren() {}
    virtual int getChildCount() const { return 0; }
    // None out of range.
    virtual NetSimpleGraphicObject* getChild(int /*index*/) const { return nullptr; }
    virtual void removeChildAt(int /*index*/) {}
    virtual void setText(const CQelString& /*text*/) {}
    virtual CQelString getText() const { return CQelString(); }
    virtual void setBrushColor(const CVector4& /*colour*/) {}
    virtual CVector4 getBrushColor() const { return CVector4(1, 1, 1, 1); }
    virtual void setPenColor(const CVector4& /*colour*/) {}
    virtual CVector4 getPenColor() const { return CVector4(0, 0, 0, 1); }
    virtual void setPenWidth(float /*width*/) {}
    virtual float getPenWidth() const { return 1; }
    virtual void setBitmap(const CQelString& /*name*/) {}
    virtual CQelString getBitmap() const { return CQelString(); }
    // The object a reference paints (held; none clears it).
    virtual void setReference(NetSimpleGraphicObject* /*object*/) {}
    virtual NetSimpleGraphicObject* getReference() const { return nullptr; }
    virtual void addPoint(const CVector2& /*point*/) {}
    virtual int getPointCount() const { return 0; }
    // Throws std::out_of_range for an index not below the point count.
    virtual void setPoint(int /*index*/, const CVector2& /*point*/) {}
    // (0, 0) out of range.
    virtual CVector2 getPoint(int /*index*/) const { return CVector2(0, 0); }
    virtual void removePoint(int /*index*/) {}
    virtual void clearPoints() {}
    virtual void setCornerRadius(const CVector2& /*radius*/) {}
    virtual CVector2 getCornerRadius() const { return CVector2(0, 0); }
    virtual void setStartAngle(float /*degrees*/) {}
    virtual void setEndAngle(float /*degrees*/) {}
    virtual float getStartAngle() const { return 0; }
    virtual float getEndAngle() const { return 360; }
    virtual void setPie(bool /*pie*/) {}
    virtual bool getPie() const { return false; }
};

// A scene material as the server's physics-material assignment sees it: its
// name, and the physics material the server gives it (held by the
// material). The client's wrapper lives only for the call.
class NetMaterial : public CQelOB {
public:
    virtual CQelString getName() { return CQelString(); }
    virtual void setPhysicsMaterial(CQelPHMaterial* /*material*/) {}
};

// A material of the client whose texture is drawn at run time from a layer
// of graphic objects; registered under its name until Destroy.
class NetDynamicMaterial : public ReferenceADR {
public:
    ~NetDynamicMaterial() override { netObjectEnds(this); }
    // The material goes; nothing uses it afterwards.
    virtual void Destroy() {}
    virtual int getWidth() { return 0; }
    virtual int getHeight() { return 0; }
    // The object the material draws (held).
    virtual void setLayer(NetSimpleGraphicObject* /*layer*/) {}
};

class NetPlayer : public ReferenceADR {
public:
    ~NetPlayer() override = default;
    // A new box marker drawn only for this player (colour red, green, blue,
    // alpha); null when none can be made.
    virtual NetGraphicObject* createBox(const CBox& /*box*/, const CVector4& /*colour*/, int /*flags*/)
    {
        return nullptr;
    }
    // Hands a message to the player's screen (kinds 0 and 1: the message
    // display, 2: the help text with the value).
    virtual void sendMessageString(int value, int kind, const CQelString& text) = 0;
    // The client takes the position of the player's world object anew (after
    // the server placed it).
    virtual void updatePlayerPosition() {}
    // The world object the player's view follows (null: none).
    virtual void setEntity(NetEntity* /*net*/) {}
    // The server entity the player plays (null: none).
    virtual void setPlayerObject(Entity* /*entity*/) {}
    // The eye above the body's centre, and the bobbing offset of the view.
    virtual void setEyePos(const CVector3& /*offset*/) {}
    virtual void setBobbingPosition(const CVector3& /*offset*/) {}
    // One camera shake of the view, keyed by its owner (the sense trigger
    // that brought it, a screen effect; the key is only compared, never
    // followed); a key that is not there is not removed.
    virtual void addShake(const void* /*key*/, float /*strength*/, float /*frequency*/) {}
    virtual void removeShake(const void* /*key*/) {}
    // The offsets the view update adds to the camera: a position and three
    // angles in degrees (the death camera); all 0 by default.
    virtual void setViewOffset(const CVector3& /*position*/, const CVector3& /*angles*/) {}
    // The world position and direction of a point and direction given
    // relative to the named node of the first-person skeleton model,
    // respectively of the model hanging in; without such a node both stay as
    // they are.
    virtual void getSkeletPosition(const CQelString& /*node*/, const CVector3& /*position*/,
                                   const CVector3& /*direction*/, CVector3& /*worldPosition*/,
                                   CVector3& /*worldDirection*/)
    {
    }
    virtual void getHangInPosition(const CQelString& /*node*/, const CVector3& /*position*/,
                                   const CVector3& /*direction*/, CVector3& /*worldPosition*/,
                                   CVector3& /*worldDirection*/)
    {
    }
    // ---- the first-person model: the NetEntity operations of the same
    // names applied to it; setNone leaves no first-person model.
    virtual void setSkelet(const CQelString& /*file*/, const TMeshDescription& /*mesh*/,
                           CTraceController* /*traceController*/, const CVector3& /*position*/,
                           const CVector3& /*rotation*/, const CVector3& /*scal*/)
    {
    }
    virtual void setModel(int /*slot*/, const CQelString& /*skin*/) {}
    virtual void resetModel(int /*slot*/) {}
    virtual void setHangIn(const CQelString& /*name*/, const CQelString& /*file*/, const TMeshDescription& /*mesh*/) {}
    virtual void setHangInCoordinates(const CQelString& /*name*/, const CQelString& /*file*/,
                                      const TMeshDescription& /*mesh*/, const CVector3& /*position*/,
                                      const CVector3& /*rotation*/, const CVector3& /*scal*/)
    {
    }
    virtual void resetHangIn(const CQelString& /*name*/) {}
    virtual void playAnimation(int /*layer*/, const CQelString& /*animation*/, float /*speed*/, float /*a*/,
                               float /*b*/)
    {
    }
    virtual void resetAnimation(int /*layer*/) {}
    virtual void setNone() {}
    // 0 first-person view, 1 third-person view, and the camera distance of
    // the third-person view.
    virtual void setViewMode(int /*mode*/) {}
    virtual void setViewThirdPersonPlayerDistance(float /*distance*/) {}
    // Takes the player back to the game menu.
    virtual void changeToMenu() {}
};

// The answer of NetSystem::electronic_getState read as one record: the
// state in the low 32 bits, the input flag in byte 4, the output flag in
// byte 5.
struct NetElectronicState {
    int32_t state = 0;
    bool hasInputConnection = false;
    bool hasOutputConnection = false;

    static NetElectronicState decode(uint64_t answer)
    {
        NetElectronicState out;
        out.state = static_cast<int32_t>(static_cast<uint32_t>(answer & 0xFFFFFFFFu));
        out.hasInputConnection = ((answer >> 32) & 0xFFu) != 0;
        out.hasOutputConnection = ((answer >> 40) & 0xFFu) != 0;
        return out;
    }
    uint64_t encode() const
    {
        return uint64_t(static_cast<uint32_t>(state)) | (uint64_t(hasInputConnection ? 1 : 0) << 32) |
               (uint64_t(hasOutputConnection ? 1 : 0) << 40);
    }
};

// The world side also makes the shared runtime objects of entity class
// descriptions (trace controllers, collision systems).
class NetSystem : public ReferenceADR, public CDescriptionObjectFactory {
public:
    ~NetSystem() override = default;
    // Null when none can be made.
    CTraceController* createTraceController(CTraceControllerDesc* /*description*/) override { return nullptr; }
    CCollisionSystem* createCollisionSystem(CCollisionDesc* /*description*/) override { return nullptr; }
    // A new world object at the position; null when none can be made.
    virtual NetEntity* createEntity(const CVector3& /*position*/) { return nullptr; }
    virtual COstrelController* getVoxelController() { return nullptr; }
    // The placement of a map group.
    virtual CVector3 getNetGroupPosition(CQelOB* /*group*/) { return CVector3(0, 0, 0); }
    // The lasting code of a map group (kept in saves); the all-zero code
    // when it has none.
    virtual SCode getNetGroupCode(CQelOB* /*group*/) { return SCode(); }
    // The map group of the code; null when the map has none.
    virtual CQelOB* getNetGroupByCode(const SCode& /*code*/) { return nullptr; }
    virtual NetRotation getNetGroupRotation(CQelOB* /*group*/) { return NetRotation(); }
    // A new joint; null when none can be made.
    virtual NetJoint* createJoint() { return nullptr; }
    // A new material registered under the name with a texture of the size
    // and bitmap format code, and a new graphic object of the kind (0 a
    // layer, 1 a text); null when none can be made.
    virtual NetDynamicMaterial* createDynamicMaterial(const CQelString& /*name*/, int /*width*/, int /*height*/,
                                                      int /*format*/)
    {
        return nullptr;
    }
    virtual NetSimpleGraphicObject* createSimpleGraphicObject(int /*kind*/) { return nullptr; }
    // The world's gravity.
    virtual CVector3 getGravity() { return CVector3(0, 0, 0); }
    // Loads the voxel world around the box now (flag 1: at once, as after a
    // teleport).
    virtual void loadVoxelArea(const CBox& /*box*/, int /*flag*/) {}
    // Copies the world's voxels of the box into the container, voxel p into
    // the container's cell p + offset; cells the world does not give stay
    // as they are.
    virtual void getVoxelArray(const CIntBox& /*box*/, const CIVector3& /*offset*/,
                               Array3DYContainer<TOstrelData>& /*container*/)
    {
    }
    // The engine settings of the client; null when it has none.
    virtual CEngineData* getEngineSettings() { return nullptr; }
    // Loads a skeleton, respectively a model file, ahead of its use.
    virtual void precacheSkelet(const CQelString& /*file*/) {}
    virtual void precacheModelData(const CQelString& /*file*/) {}
    // Loads a sound, respectively a material, ahead of its use.
    virtual void precacheSound(const CQelString& /*file*/) {}
    virtual void precacheMaterial(const CQelString& /*file*/) {}
    // Plays on the client's sound channel (replacing what it played): the
    // file (stream: loaded for this channel alone, else the precached
    // sound), the text the channel holds, looped or once, placed (0 at the
    // world position, 1 attached to the world object at the position as its
    // local offset, 2 relative to the listener), started the seconds into
    // the sound, with the volume, modulation (0 none, 1 to 3 pulsing gains,
    // 4 to 6 wobbling pitch) and description.
    virtual void playSound(const CQelString& /*file*/, const CQelString& /*text*/, int /*channel*/, bool /*loop*/,
                           bool /*stream*/, int /*placement*/, NetEntity* /*net*/, const CVector3& /*position*/,
                           float /*startOffset*/, float /*volume*/, int /*modulation*/,
                           const NetSoundDescription& /*description*/)
    {
    }
    virtual void stopSound(int /*channel*/) {}
    // The text of the first channel that holds one; empty when none does.
    virtual CQelString getFirstSoundName() { return CQelString(); }
    // Whether the world point lies in water (a voxel of type 0 holding
    // water).
    virtual bool isInWater(const CVector3& /*point*/) { return false; }
    // Casts a ray from the entity's world object; the result keeps its
    // initial values when nothing is hit.
    virtual void throwRay(NetEntity* /*from*/, const CVector3& /*origin*/, const CVector3& /*direction*/,
                          float /*length*/, const NetRayControl& /*control*/, NetRayResult& /*result*/)
    {
    }

    // A new light at the position; null when none can be made.
    virtual NetLight* createLight(const CVector3& /*position*/) { return nullptr; }
    // A shared particle effect, respectively decal effect (the decal's size,
    // its image grid and a flag); the texture rectangle is (u0, v0, u1, v1),
    // the time the lifetime of its instances in seconds (negative: they last
    // until destroyed). Null when none can be made.
    virtual NetEffect* createParticleEffect(const NetParticleMaterial& /*material*/, const CVector4& /*textureRect*/,
                                            float /*time*/, const NetParticleEffectData& /*data*/)
    {
        return nullptr;
    }
    // A particle controller of its own (not tied to an entity), as the
    // ambient environment uses them; its id, or -1 when none can be made.
    virtual int32_t createFree_ParticleController(const NetParticleMaterial& /*material*/,
                                                  const NetParticleEffectData& /*data*/)
    {
        return -1;
    }
    virtual NetEffect* createDecalEffect(const NetParticleMaterial& /*material*/, const CVector4& /*textureRect*/,
                                         float /*sizeX*/, float /*sizeY*/, int /*columns*/, int /*rows*/,
                                         float /*time*/, int /*flags*/)
    {
        return nullptr;
    }
    // Shows an instance of the effect at the position, facing the direction.
    // An instance of an effect with a lifetime of 0 or more ends by itself
    // when its time has run out (a lifetime of 0: at its next update), and
    // the client frees it then; only one with a lifetime of 0 or less is
    // handed back (null otherwise), and only one with a negative lifetime
    // stays until Destroy.
    virtual NetEffectInstance* createEffectInstance(NetEffect* /*effect*/, const CVector3& /*position*/,
                                                    const CVector3& /*direction*/, float /*sizeX*/, float /*sizeY*/,
                                                    int /*intValue*/, float /*floatValue*/)
    {
        return nullptr;
    }
    // The short forms: facing up, respectively the direction, with the
    // sprite's own size, the first image and no turn.
    NetEffectInstance* createEffectInstance(NetEffect* effect, const CVector3& position)
    {
        return createEffectInstance(effect, position, CVector3(0, 1, 0), -1.0f, -1.0f, 0, 0.0f);
    }
    NetEffectInstance* createEffectInstance(NetEffect* effect, const CVector3& position, const CVector3& direction)
    {
        return createEffectInstance(effect, position, direction, -1.0f, -1.0f, 0, 0.0f);
    }
    // Wakes the physics bodies of the collision mask that touch the box at
    // the centre, turned by the angles (radians, yaw about y, then pitch
    // about x, then roll about z) and of the full size, and pushes each away
    // from the centre.
    virtual void wakeUp(const CVector3& /*centre*/, const CVector3& /*angles*/, const CVector3& /*size*/,
                        int /*mask*/)
    {
    }
    // The editor class name of a map group; empty when it has none.
    virtual CQelString getNetGroupClassName(CQelOB* /*group*/) { return CQelString(); }

    // Landscape markers. A marker is made under the record's code in the
    // marker class the record names (an unknown class makes none), attached
    // to the world object when one is given. The others change or remove
    // the marker of the code; an unknown code changes nothing.
    virtual void addMarker(const NetMarkerInfo& /*info*/, NetEntity* /*attachTo*/) {}
    virtual void removeMarker(const SCode& /*code*/) {}
    virtual void setMarkerPosition(const SCode& /*code*/, const CVector3& /*position*/) {}
    virtual void setMarkerText(const SCode& /*code*/, const CQelString& /*text*/) {}

    // The time of day of the world's sky in seconds since midnight; 12 when
    // the world has no sky.
    virtual double getDayTime() { return 12.0; }
    // The sky clock: the time of day and the number of the game day (0
    // without a sky; setting changes nothing then).
    virtual void setDayTime(double /*seconds*/) {}
    virtual int getCurrentDay() { return 0; }
    virtual void setCurrentDay(int /*day*/) {}
    // The game seconds that pass in the real seconds: 60 a second, times
    // the sky's time factor when the world has a sky.
    virtual double getDayTimeFactor(double seconds) { return seconds * 60.0; }
    virtual void setGravity(const CVector3& /*gravity*/) {}
    // isFreeBoxExcept with no world object excepted.
    virtual bool isFreeBox(const CBox& box, const NetRotation& rotation, int groupMask)
    {
        return isFreeBoxExcept(box, rotation, groupMask, nullptr);
    }

    // True when no body of the mask's collision groups but the world
    // object's own (none: no exception) overlaps the box turned by the
    // rotation; without a physics world every box is free.
    virtual bool isFreeBoxExcept(const CBox& /*box*/, const NetRotation& /*rotation*/, int /*groupMask*/,
                                 NetEntity* /*except*/)
    {
        return true;
    }

    // ---- the voxel world as placed objects use it. Voxel boxes are
    // integer boxes, maxima exclusive; one voxel is a quarter unit.
    // True when building in the box is not allowed now (no voxel world, the
    // box too near the world's floor or top, outside the loaded area, or
    // the voxel store's own lock).
    virtual bool isLocked(const CIntBox& /*box*/) { return true; }
    // Writes the container's cells into the world, the container's minimum
    // cell at position - offset (mode 5: objects and structures being
    // built, 4: the lighter).
    virtual void setVoxelArray(const CIVector3& /*position*/, const CIVector3& /*offset*/,
                               const Array3DYContainer<TOstrelData>& /*container*/, int /*mode*/)
    {
    }
    // Refreshes the voxel area of 64 voxels around the local player (the
    // voxel is not used).
    virtual void updatePlayerVoxelArea(const CIVector3& /*unused*/) {}
    // The world position of the voxel's minimum corner, and the world box of
    // a voxel box.
    virtual CVector3 voxelToPosition(const CIVector3& voxel)
    {
        return CVector3(float(voxel.x) * 0.25f, float(voxel.y) * 0.25f, float(voxel.z) * 0.25f);
    }
    virtual CBox voxelIntRectToPosition(const CIntBox& box)
    {
        const CVector3 a = voxelToPosition(box.m_min), b = voxelToPosition(box.m_max);
        return CBox(a.x, a.y, a.z, b.x, b.y, b.z);
    }
    // The voxel world's figures (nothing loaded without a voxel world).
    virtual void voxel_fillStatistics(NetVoxelStatistics& /*statistics*/) {}
    // A random voxel of the loaded world of the kind (0 any, 2 on the dry
    // ground, 3 on the water surface, 4 under water); false when none is
    // found.
    virtual bool voxel_getRandomPosition(int /*kind*/, CIVector3& /*voxel*/) { return false; }
    // The distance from the position to the edge of the nearest light's
    // range: 0 inside a range, 1e10 without lights.
    virtual float getNearestLightDistance(const CVector3& /*position*/) { return 1e10f; }

    // ---- the wire network. True when it is not available over the box.
    virtual bool electronic_isLocked(const CIntBox& /*box*/) { return false; }
    // A node of the kind at the voxel, and its removal.
    virtual void electronic_addNode(const CIVector3& /*voxel*/, int /*kind*/) {}
    virtual void electronic_removeNode(const CIVector3& /*voxel*/) {}
    // Connects, respectively disconnects, a wire box to the node at the
    // voxel under the tag.
    virtual void electronic_addWireNode(const CIntBox& /*box*/, const CIVector3& /*node*/, int /*tag*/,
                                        int /*flag*/)
    {
    }
    virtual void electronic_removeWireWithCheck(const CIntBox& /*box*/, const CIVector3& /*node*/, int /*tag*/,
                                                int /*flag*/)
    {
    }
    // A command to the node's logic object (100: its on/off state).
    virtual void electronic_sendCommand(const CIVector3& /*voxel*/, int /*command*/, int /*value*/, int /*flag*/) {}
    // The node's answer to the command; for 100 the low 32 bits are its
    // state, byte 4 is 1 when a signal drives one of its inputs, byte 5 is 1
    // when one of its outputs carries one.
    virtual uint64_t electronic_getState(const CIVector3& /*voxel*/, int /*command*/, int /*flag*/) { return 0; }

    // Properties of the map groups entities are placed from
    // (Entity::getNetGroup). The one the client implements: the text of the
    // group's property of that name; false when the group has none.
    virtual bool findNetGroupProperty(CQelOB* /*group*/, const CQelString& /*name*/, CQelString& /*text*/)
    {
        return false;
    }
    // The text, or the default when the group has no such property.
    virtual CQelString getNetGroupProperty(CQelOB* group, const CQelString& name, const CQelString& defaultText);
    // The text read as a base-10 int (strtol-like: leading blanks, a sign,
    // trailing text ignored); the default when the group has no such
    // property or its text starts with no number.
    virtual int getNetGroupPropertyInt(CQelOB* group, const CQelString& name, int defaultValue);
    // The same for a float.
    virtual float getNetGroupPropertyFloat(CQelOB* group, const CQelString& name, float defaultValue);

    // ---- the rest of the world interface, each with its answer for a world
    // without that part (no physics world, voxel world, sky, sound or
    // lights).
    // Timed debug figures in the 3D view (seconds: how long they show); the
    // labelled point shows its HTML label while it is the one nearest to
    // the camera.
    virtual void debug_Line(const CVector3& /*from*/, const CVector3& /*to*/, const CVector3& /*colour*/,
                            float /*seconds*/)
    {
    }
    virtual void debug_Ray(const CVector3& /*origin*/, const CVector3& /*direction*/, const CVector3& /*colour*/,
                           float /*seconds*/)
    {
    }
    virtual void debug_Box(const CBox& /*box*/, const CVector3& /*colour*/, float /*seconds*/) {}
    virtual void debug_Point(const CVector3& /*point*/, const CVector3& /*colour*/, float /*seconds*/) {}
    virtual void debug_Text(const CVector3& /*point*/, const CVector3& /*colour*/, float /*seconds*/,
                            const CQelString& /*label*/)
    {
    }
    // The polygons of a model file as a mesh; null when none can be made.
    virtual NetMesh* createMeshFromFile(const CQelString& /*model*/) { return nullptr; }
    // A shared sprite effect: a square of the size whose instances last the
    // time (as createParticleEffect's); the last value is not read. Null
    // when none can be made.
    virtual NetEffect* createSpriteEffect(const NetParticleMaterial& /*material*/, const CVector4& /*textureRect*/,
                                          float /*size*/, float /*time*/, int /*unused*/)
    {
        return nullptr;
    }
    // Free-space tests of a sphere, and of an upright capsule and cylinder
    // turned by the angles (radians), against the bodies of the mask's
    // collision groups; without a physics world everything is free.
    virtual bool isFreeSphere(const CVector3& /*centre*/, float /*radius*/, int /*groupMask*/) { return true; }
    virtual bool isFreeCapsule(const CVector3& /*centre*/, const CVector3& /*angles*/, float /*radius*/,
                               float /*height*/, int /*groupMask*/)
    {
        return true;
    }
    virtual bool isFreeCylinder(const CVector3& /*centre*/, const CVector3& /*angles*/, float /*radius*/,
                                float /*height*/, int /*groupMask*/)
    {
        return true;
    }
    // The voxel at the voxel position, and the voxel at a world position;
    // an empty voxel without a voxel world.
    virtual TOstrelData getVoxel(const CIVector3& voxel);
    virtual TOstrelData getVoxelMaterialInfo(const CVector3& position);
    // The voxel box of the loaded voxel world (unchanged without one).
    virtual void getVoxelTerrainSize(CIntBox& /*box*/) {}
    // The water state of the world object (all zero without one).
    virtual NetWaterLevel getWaterLevel(NetEntity* /*net*/) { return NetWaterLevel(); }
    // The water state of a box: all zero.
    NetWaterLevel getWaterLevel(const CBox& /*box*/) { return NetWaterLevel(); }
    // What a model file holds (kind, load time, groups or animations).
    virtual void loadModelGroup(const CQelString& /*model*/, NetModelGroupInfo& /*info*/) {}
    // The bounds of the physics world (zero without one).
    virtual CBox getWorldBox() { return CBox(0, 0, 0, 0, 0, 0); }
    // A sound channel's place (world or relative to the listener) and
    // playback parameters.
    virtual void setSoundPosition(int /*channel*/, const CVector3& /*position*/, float /*priority*/) {}
    virtual void setSoundParameter(int /*channel*/, int /*modulation*/, const NetSoundDescription& /*description*/)
    {
    }
    virtual void setSoundPositionPlayer(int /*channel*/, const CVector3& /*position*/, float /*priority*/) {}
    // The sun: its direction (straight up without a sky), how much of it
    // reaches the position (1 without a sky), and the distance from the
    // position to the reach of the nearest light.
    virtual CVector3 getSunDirection() { return CVector3(0, 1, 0); }
    virtual float getSunVisibility(NetEntity* /*except*/, const CVector3& /*position*/, float /*offset*/)
    {
        return 1.0f;
    }
    virtual float getDistanceToLight(const CVector3& /*position*/) { return 1e10f; }
    // A map group's name, and a property read as a time in seconds.
    virtual CQelString getNetGroupName(CQelOB* /*group*/) { return CQelString(); }
    virtual double getNetGroupPropertyTime(CQelOB* group, const CQelString& name, double defaultValue);
    // Markers: whether one of the code exists, its position as set, and a
    // new marker class.
    virtual bool hasMarker(const SCode& /*code*/) { return false; }
    virtual CVector3 getMarkerPosition(const SCode& /*code*/) { return CVector3(0, 0, 0); }
    virtual void createMarkerClass(const NetMarkerClassDescription& /*description*/) {}
    // A sound reserved until it is released (null when none can be
    // reserved); the system owns it, and a released one is not used again.
    virtual NetReservedSound* createReservedDynamicSound() { return nullptr; }
    virtual void releaseReservedDynamicSound(NetReservedSound* /*sound*/) {}
    // The marker classes and markers as the map and the marker viewer read
    // them (server/Markers.h); none by default.
    virtual MarkerStore* getMarkers() { return nullptr; }
    // The wire network: a wire box with the value, whether a wire runs at
    // the voxel, the removal of the wire in a box, and the wire data of a
    // voxel region written.
    virtual void electronic_addWire(const CIntBox& /*box*/, int /*value*/) {}
    virtual bool electronic_hasWire(const CIVector3& /*voxel*/, bool /*flag*/) { return false; }
    virtual void electronic_removeWire(const CIntBox& /*box*/) {}
    virtual void electronic_writeWire(const CIntBox& /*box*/, const CIVector3& /*offset*/,
                                      const Array3DYContainer<TOstrelData>& /*voxels*/, bool /*flag*/)
    {
    }
    // Slots without a meaning; they do nothing (those with a result answer
    // 0).
    virtual void reservedHookA(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
    virtual void reservedHookB(int32_t /*a*/, int32_t /*b*/) {}
    virtual int reservedHookC(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) { return 0; }
    virtual int reservedHookD(int32_t /*a*/, int32_t /*b*/) { return 0; }
    // Loads a model with its mesh description ahead of its use; nothing.
    void precacheModel(const CQelString& /*model*/, const TMeshDescription& /*mesh*/) {}
};

} // namespace QelGame
