// LocalEntity: the client-side mirror of one server entity, the world object
// (NetEntity) the server's entity and modules call. Every call takes effect
// at once. It holds two replaceable strategies and forwards most operations
// to them: a visual model (LocalEntityModel), which owns the scene node that
// shows the entity, and a movement model (LocalEntityMove), which owns
// position, rotation, velocities and the physics body. Around them it keeps
// what follows it (child entities, joints, lights, markers), what hears of
// its end (the audio channels playing at it), its bounding box and collision
// settings, and the callbacks to the server side.
//
// The entity manager makes it (createEntity) and keeps one reference in its
// entity array; Destroy takes it out of the array, so the entity goes with
// the last reference. A model switch keeps the other model: a new visual
// model rebuilds the movement's body from the new node at the stored pose; a
// new movement model starts at the origin with no rotation.
#pragma once

#include <cstdint>
#include <set>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "server/NetInterfaces.h"

class CCollisionSystem;
class CGroup;

namespace QelGame {

class LocalEntity;
class LocalEntityManager;
class LocalEntityModel;
class LocalEntityMove;
class LocalJoint;

// Hears that an entity goes (the audio channels that play at it).
class LocalEntityDestroyListener {
public:
    virtual ~LocalEntityDestroyListener() = default;
    virtual void entityDestroyed(LocalEntity* entity) = 0;
};

// What hangs at an entity and follows it (its lights and markers).
class LocalEntityAttachment {
public:
    virtual ~LocalEntityAttachment() = default;
    // The entity moved or turned.
    virtual void entityMoved(LocalEntity* entity) = 0;
    // The entity goes: a light that lights only it forgets it, a marker
    // detaches and keeps its last world position.
    virtual void entityGone(LocalEntity* entity) = 0;
    // The entity's body was made anew, or went (lights bind and unbind).
    virtual void bodyCreated(LocalEntity* /*entity*/) {}
    virtual void bodyRemoved(LocalEntity* /*entity*/) {}
    // The entity's visual model is about to go, or a new one is in place.
    virtual void modelReleasing(LocalEntity* /*entity*/) {}
    virtual void modelInstalled(LocalEntity* /*entity*/) {}
};

// The player that looks through an entity: its eye above the entity.
class LocalEntityViewer {
public:
    virtual ~LocalEntityViewer() = default;
    virtual CVector3 getEyePos() = 0;
};

class LocalEntity : public NetEntity {
public:
    explicit LocalEntity(LocalEntityManager* manager);
    // The seven steps of the end: destroy listeners, joints, children,
    // attachments, the visual model, the callbacks, the movement model.
    ~LocalEntity() override;

    CQelString getClassName() override { return CQelString(u"LocalEntity"); }

    // ---- NetEntity
    void setPositionData(const NetPositionData& data) override;
    NetPositionData getPositionData() override;
    void setCollisionResponse(NetCollisionResponse* response) override;
    CVector3 getForce() override;
    CVector3 getPointVelocity(const CVector3& point) override;
    void enumGroupsByName(const CQelString& name, NetGroupEnumerator* enumerator) override;
    // Held: the entity takes a reference and drops the old one's.
    void setMessageCallback(NetEntityCallback* callback) override;
    NetEntityCallback* getMessageCallback() override { return m_messageCallback.get(); }
    void setPriority(int priority) override { m_priority = priority; }
    int getPriority() override { return m_priority; }
    void setPosition(const CVector3& position) override;
    void setRotation(const NetRotation& rotation) override;
    void setSubRotation(const NetRotation& rotation, const CQelString& name) override;
    CMatrix getMatrix() override;
    CMatrix getInverse() override;
    CVector3 getPosition() override;
    void setChildPosition(const CVector3& position) override;
    void setChildRotation(const NetRotation& rotation) override;
    NetRotation getRotation() override;
    int getMoveType() override;
    // data: the NetMonsterData of move type 3 (may be null); flag: the net
    // flags' contact report.
    void setMoveType(int type, bool flag, CQelOB* data) override;
    void setSensorMoveType(NetSensorModul* sensor) override;
    void setWaterMoveType(float value) override;
    void setSolidPathMoveType(const CVector3& source, const CVector3& destination, float force,
                              const NetRotation& rotation, bool flag) override;
    void setSolidOneAxis(const CVector3& position, const NetRotation& rotation, const CVector3& pivot,
                         const CVector3& axis, float minimum, float maximum, float force, bool flag) override;
    void setSolidOneAxisReturn(const CVector3& position, const NetRotation& rotation, const CVector3& pivot,
                               const CVector3& axis, float minimum, float maximum, float force,
                               bool flag) override;
    void setSolidTwoAxis(const CVector3& position, const NetRotation& rotation, const CVector3& pivot,
                         const CVector3& axis1, const CVector3& axis2, float low1, float low2, float high1,
                         float high2, float force, bool flag) override;
    void setSolidPathOneAxis(const CVector3& position, const NetRotation& rotation, const CVector3& source,
                             const CVector3& destination, float pathForce, const CVector3& pivot,
                             const CVector3& axis, float minimum, float maximum, float force, bool flag) override;
    void setSolidPathTwoAxis(const CVector3& position, const NetRotation& rotation, const CVector3& source,
                             const CVector3& destination, float pathForce, const CVector3& pivot,
                             const CVector3& axis1, const CVector3& axis2, float low1, float low2, float high1,
                             float high2, float force, bool flag) override;
    CVector3 getVelocity() override;
    CVector3 getAngularVelocity() override;
    float getPathPosition() override;
    float getPathSpeed() override;
    CVector3 getAngularPosition() override;
    CVector3 getAngularSpeed() override;
    CVector3 getOriginalPosition() override;
    NetRotation getOriginalRotation() override;
    void setCollisionType(int type) override;
    int getCollisionType() override { return m_collisionType; }
    void setCrouchIndex(int stance) override;
    int getCrouchIndex() override;
    bool isCrouchFree(int stance, int flag) override;
    void setViewMode(int mode) override;
    int getViewMode() override { return m_viewMode; }
    void setStaticModel(CQelOB* group) override;
    CQelOB* getStaticModel() override;
    void setNone() override;
    // A copy of the model file, respectively the described model: models
    // that come with the mesh manager; until then the entity shows nothing.
    void setModel(const CQelString& file, const TMeshDescription& mesh) override;
    // The shown model's mesh control (held by its model; null without a
    // mesh manager or description).
    CAdvMeshControl* setModel(CAdvancedMeshController* description) override;
    CQelString getModel() override;
    void setSkelet(const CQelString& file, const TMeshDescription& mesh, CTraceController* traceController,
                   const CVector3& position, const CVector3& rotation, const CVector3& scal) override;
    CQelString getSkelet() override;
    void setModel(int skin, const CQelString& file) override;
    CQelString getModel(int skin) override;
    void resetModel(int skin) override;
    void setHangIn(const CQelString& name, const CQelString& file, const TMeshDescription& mesh) override;
    void setHangInCoordinates(const CQelString& name, const CQelString& file, const TMeshDescription& mesh,
                              const CVector3& position, const CVector3& rotation, const CVector3& scal) override;
    void resetHangIn(const CQelString& name) override;
    void playRagDollAnimation(int /*kind*/) override {}
    void resetAnimation(int layer) override;
    void playAnimation(int layer, const CQelString& animation, float speed, float a, float b) override;
    void animation_setNewBlendingTime(int trace, float seconds) override;
    float animation_getCurve(const CQelString& name) override;
    float animation_getData(int index) override;
    void animation_setData(int index, float value) override;
    void animation_play(int trace, int animation) override;
    void setAnimationSpeed(int layer, float speed) override;
    float getAnimationSpeed(int layer) override;
    int getEntityMeshMode() override;
    CVector3 toWorld(const CVector3& local) override;
    CVector3 toGroup(const CVector3& local) override;
    CVector3 toWorldNormal(const CVector3& local) override;
    CVector3 toGroupNormal(const CVector3& local) override;
    CVector3 toWorldFromViewNormal(const CVector3& local) override;
    CVector3 toWorldFromView(const CVector3& local) override;
    void setSelfMove(const CVector3& velocity) override;
    void setSelfMoveInfo(const TSelfMoveInfo& info) override;
    CVector3 getSelfMove() override;
    void setFlyMode(bool fly) override;
    float getMass() override;
    void addLinearImpulse(const CVector3& impulse) override;
    void addAngularImpulse(const CVector3& impulse) override;
    void addImpulseAtPos(const CVector3& position, const CVector3& impulse) override;
    void setGroupNode(CCollisionSystem* collision) override;
    void setBoundingBox(const CVector3& minimum, const CVector3& maximum) override;
    void setBoundingBoxAndNode(const CBox& box, CCollisionSystem* collision) override;
    void resetBoundingBox() override;
    CBox getBoundingBox() override;
    SQelPHGroundInfo getGround() override;
    NetWaterLevel getWaterLevel() override;
    NetEntity* getParent() override { return m_parent; }
    void addChild(NetEntity* child, const NetChildType& type) override;
    void removeChild(NetEntity* child) override;
    // Takes the entity out of the manager's array; the last reference
    // deletes it.
    void Destroy() override;

    // ---- the mirror's own operations
    void setBoundingBox(const CBox& box);
    // Passes a move on to lights, children (depth first) and markers.
    void updateAttached();
    // A child takes its place from its parent.
    void updateFromParent();
    // Box, render object, pickability and collision group onto the node.
    void applyNodeSettings();
    // The body went: joints queue a rebuild, attachments hear it.
    void bodyRemoved();
    // A body was made: joints rebuild, attachments hear it.
    void bodyCreated();
    // The visual model's scene node, or null.
    CGroup* getNode() const;
    LocalEntityModel* getVisualModel() const { return m_model; }
    LocalEntityMove* getMoveModel() const { return m_move; }
    LocalEntityManager* getManager() const { return m_manager; }
    int getCollisionGroup() const { return m_collisionGroup; }
    bool isThirdPerson() const { return m_thirdPerson; }
    void setThirdPerson(bool thirdPerson) { m_thirdPerson = thirdPerson; }
    LocalEntityViewer* getViewer() const { return m_viewer; }
    void setViewer(LocalEntityViewer* viewer) { m_viewer = viewer; }
    bool propagatesMoves() const { return m_propagate; }
    const NetChildType& getChildType() const { return m_childType; }
    const std::set<LocalEntity*>& getChildren() const { return m_children; }
    const std::set<LocalJoint*>& getJoints() const { return m_joints; }
    void addJoint(LocalJoint* joint) { m_joints.insert(joint); }
    void removeJoint(LocalJoint* joint) { m_joints.erase(joint); }
    void addLight(LocalEntityAttachment* light) { m_lights.insert(light); }
    void removeLight(LocalEntityAttachment* light) { m_lights.erase(light); }
    void addMarker(LocalEntityAttachment* marker) { m_markers.insert(marker); }
    void removeMarker(LocalEntityAttachment* marker) { m_markers.erase(marker); }
    void addDestroyListener(LocalEntityDestroyListener* listener) { m_destroyListeners.insert(listener); }
    void removeDestroyListener(LocalEntityDestroyListener* listener) { m_destroyListeners.erase(listener); }
    // The manager goes first: the entity lets its models, joints and
    // attachments go now and forgets the manager.
    void managerGone();

    // Position in the manager's entity array (-1 when in none).
    int32_t m_listPosition = -1;

private:
    void releaseModel();
    void installModel(LocalEntityModel* model);
    void releaseMoveModel();
    // Releases the current movement model and makes the new one current.
    void replaceMoveModel(LocalEntityMove* model);
    void refreshNodeBounds();
    bool hasPlayerMove() const;
    void teardown();

    std::set<LocalEntityDestroyListener*> m_destroyListeners;
    int m_priority = 100;
    LocalEntityViewer* m_viewer = nullptr;
    int m_collisionGroup = -1;
    int m_collisionType = 1;
    CBox m_box{-16, -16, -16, 16, 16, 16};
    qel_refptr<CCollisionSystem> m_renderObject;
    bool m_hasBox = false;
    int m_viewMode = 0;
    bool m_thirdPerson = true;
    LocalEntityModel* m_model = nullptr;
    LocalEntityMove* m_move = nullptr;
    std::set<LocalJoint*> m_joints;
    std::set<LocalEntityAttachment*> m_lights;
    std::set<LocalEntityAttachment*> m_markers;
    std::set<LocalEntity*> m_children;
    NetChildType m_childType;
    LocalEntity* m_parent = nullptr;
    qel_refptr<NetEntityCallback> m_messageCallback;
    LocalEntityManager* m_manager;
    bool m_propagate = true;
    bool m_tornDown = false;
};

} // namespace QelGame
