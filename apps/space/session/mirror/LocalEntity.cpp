/*
 * Forwards calls on an entity to its visual model and its movement model, and carries out the
 * switches between such models. A visual switch runs releaseModel, builds the new model and ends
 * in installModel, which puts the stored box and collision settings on the new node before the
 * movement model hears of it. A movement switch runs releaseMoveModel first and then initialises
 * the new model. Moves handed down from a parent go through updateFromParent and updateAttached,
 * which call each other down the tree of children. The end runs through teardown, guarded by
 * m_tornDown, whether it starts in Destroy, managerGone or the destructor. Calls that come later
 * still find usable members, because the forwarding methods test m_model and m_move for null.
 */
#include "mirror/LocalEntity.h"
#include "server/EntityPositionIndex.h"

#include "collision/CollisionObject.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntityModel.h"
#include "mirror/LocalEntityMove.h"
#include "mirror/LocalEntityMovePhysic.h"
#include "mirror/LocalJoint.h"
#include "mirror/Rotations.h"
#include "scenegraph/Group.h"

namespace QelGame {

// Starts with the empty visual model and the empty movement model, so both pointers are set once
// construction is done. The first model is put in place by hand and not through installModel, so
// its node is not registered with the manager here.
LocalEntity::LocalEntity(LocalEntityManager* manager) : m_manager(manager)
{
    auto* model = new LocalEntityModel_None();
    model->setOwner(this, manager);
    m_model = model;
    // m_move is still null at this point; applyNodeSettings tests it before reporting a changed
    // collision group.
    applyNodeSettings();
    auto* move = new LocalEntityMove_Empty();
    move->init(this, 0);
    m_move = move;
}

LocalEntity::~LocalEntity()
{
    // Does nothing when Destroy or managerGone has already run the teardown.
    teardown();
    // Models made after an earlier end (calls that came after Destroy or
    // after the manager went).
    releaseModel();
    releaseMoveModel();
}

// Cuts the ties to everything that points at this entity before the two models go. The sets of
// listeners, joints, lights and markers are copied and cleared before the callbacks run, so a
// callback that calls removeJoint or removeLight on this entity erases from an empty set and does
// not disturb the loop.
void LocalEntity::teardown()
{
    if (m_tornDown)
        return;
    // Set before the first callback, so that a listener which calls Destroy in turn does not start
    // the steps a second time.
    m_tornDown = true;
    // 1. The audio channels that play here.
    const std::set<LocalEntityDestroyListener*> listeners = m_destroyListeners;
    m_destroyListeners.clear();
    for (LocalEntityDestroyListener* listener : listeners)
        listener->entityDestroyed(this);
    // 2. Joints forget this entity and queue a rebuild.
    const std::set<LocalJoint*> joints = m_joints;
    m_joints.clear();
    for (LocalJoint* joint : joints)
        joint->entityGone(this);
    // 3. Children stay where they are, without a parent; this entity leaves
    // its own parent's child set.
    for (LocalEntity* child : m_children)
        child->m_parent = nullptr;
    // The loop above can walk the set itself, without a copy, since it writes a pointer in each
    // child and calls nothing.
    m_children.clear();
    if (m_parent) {
        m_parent->m_children.erase(this);
        m_parent = nullptr;
    }
    // 4. Lights that light only this entity forget it; markers detach and
    // keep their last world position.
    const std::set<LocalEntityAttachment*> lights = m_lights;
    // With the lights cleared here, releaseModel below has none left to tell; they hear entityGone
    // instead of modelReleasing.
    m_lights.clear();
    for (LocalEntityAttachment* light : lights)
        light->entityGone(this);
    const std::set<LocalEntityAttachment*> markers = m_markers;
    m_markers.clear();
    for (LocalEntityAttachment* marker : markers)
        marker->entityGone(this);
    // 5. The visual model.
    releaseModel();
    // 6. Callbacks and the render object.
    m_messageCallback = nullptr;
    // The visual model has to go before the movement model, because releaseModel calls
    // modelReleasing on m_move. Exchanging the two steps would leave the movement model without
    // that call.
    m_renderObject = nullptr;
    // 7. The movement model.
    releaseMoveModel();
}

// The teardown runs while m_manager is still set, so that releaseModel can unregister the node
// there. Afterwards the null pointer makes later setModel and setSkelet calls fall back to
// setNone.
void LocalEntity::managerGone()
{
    teardown();
    m_manager = nullptr;
    m_listPosition = -1;
}

void LocalEntity::Destroy()
{
    // Holds the entity while it leaves the array (which may drop the last
    // reference elsewhere).
    qel_refptr<LocalEntity> self(this);
    // The entity leaves the array before its teardown. m_manager stays set, so a visual model
    // installed after Destroy is still registered, and the destructor's releaseModel unregisters
    // it.
    if (m_manager)
        m_manager->removeEntity(this);
    m_listPosition = -1;
    teardown();
}

// ---------------------------------------------------------------------------
// The visual model.
void LocalEntity::releaseModel()
{
    // A null model makes a second release harmless; the destructor relies on this after teardown.
    if (!m_model)
        return;
    // The movement model and the lights are told while m_model is still set, so getNode still
    // gives them the old node to let go of.
    if (m_move)
        m_move->modelReleasing();
    const std::set<LocalEntityAttachment*> lights = m_lights;
    for (LocalEntityAttachment* light : lights)
        light->modelReleasing(this);
    // The node is unregistered before the model is released and deleted, since the pointer is
    // fetched from that model.
    if (m_manager)
        if (CGroup* node = m_model->getGroup())
            m_manager->unregisterNode(node, this);
    m_model->release();
    delete m_model;
    m_model = nullptr;
}

// Takes ownership of an initialised model. The caller must have run releaseModel before, because
// m_model is overwritten here without being deleted.
void LocalEntity::installModel(LocalEntityModel* model)
{
    m_model = model;
    if (m_manager)
        if (CGroup* node = model->getGroup())
            m_manager->registerNode(node, this);
    // Box, pickability and collision group belong to the entity and have to be put on every new
    // node. This happens before modelChanged, so the movement model finds the finished node and
    // the current collision group.
    applyNodeSettings();
    if (m_move)
        m_move->modelChanged();
    // Lights come last, after the movement model has reacted to the new node. The copy lets a
    // light add or remove itself during the call.
    const std::set<LocalEntityAttachment*> lights = m_lights;
    for (LocalEntityAttachment* light : lights)
        light->modelInstalled(this);
}

CGroup* LocalEntity::getNode() const { return m_model ? m_model->getGroup() : nullptr; }

void LocalEntity::setStaticModel(CQelOB* object)
{
    releaseModel();
    auto* model = new LocalEntityModel_Static();
    // An object that is not a CGroup reaches init as null, because the cast fails.
    model->init(this, m_manager, dynamic_cast<CGroup*>(object));
    installModel(model);
}

CQelOB* LocalEntity::getStaticModel() { return m_model ? m_model->getStaticModel() : nullptr; }

// Also the fallback of the other setters when there is no mesh manager; the model shown before is
// released in that case too, not kept.
void LocalEntity::setNone()
{
    releaseModel();
    auto* model = new LocalEntityModel_None();
    model->setOwner(this, m_manager);
    installModel(model);
}

void LocalEntity::setModel(const CQelString& file, const TMeshDescription& mesh)
{
    if (!m_manager || !m_manager->getMeshManager()) {
        setNone();
        return;
    }
    releaseModel();
    auto* model = new LocalEntityModel_Clone();
    model->init(this, mesh, m_manager, file);
    installModel(model);
}

CAdvMeshControl* LocalEntity::setModel(CAdvancedMeshController* description)
{
    // A null description takes the shown model away and returns null, just as a missing mesh
    // manager does.
    if (!m_manager || !m_manager->getMeshManager() || !description) {
        setNone();
        return nullptr;
    }
    releaseModel();
    auto* model = new LocalEntityModel_AdvClone();
    model->init(this, m_manager, description);
    installModel(model);
    return model->getMeshControl();
}

void LocalEntity::setSkelet(const CQelString& file, const TMeshDescription& mesh, CTraceController* traceController,
                            const CVector3& position, const CVector3& rotation, const CVector3& scal)
{
    if (!m_manager || !m_manager->getMeshManager()) {
        setNone();
        return;
    }
    releaseModel();
    auto* model = new LocalEntityModel_Skelet();
    model->init(this, m_manager, file, mesh, traceController, position, rotation, scal);
    installModel(model);
}

CQelString LocalEntity::getModel() { return m_model ? m_model->getModel() : CQelString(); }
CQelString LocalEntity::getSkelet() { return m_model ? m_model->getSkelet() : CQelString(); }

// Skins, hang-ins and animation values go straight to the current model, and the entity keeps no
// copy. A switch to another visual model deletes the old one, so callers have to set them again
// afterwards.
void LocalEntity::setModel(int skin, const CQelString& file)
{
    if (m_model)
        m_model->setModel(skin, file);
}

CQelString LocalEntity::getModel(int skin) { return m_model ? m_model->getModel(skin) : CQelString(); }

void LocalEntity::resetModel(int skin)
{
    if (m_model)
        m_model->resetModel(skin);
}

void LocalEntity::setHangIn(const CQelString& name, const CQelString& file, const TMeshDescription& mesh)
{
    if (m_model)
        m_model->setHangInModel(name, file, mesh);
}

void LocalEntity::setHangInCoordinates(const CQelString& name, const CQelString& file, const TMeshDescription& mesh,
                                       const CVector3& position, const CVector3& rotation, const CVector3& scal)
{
    if (m_model)
        m_model->setHangInCoordinates(name, file, mesh, position, rotation, scal);
}

void LocalEntity::resetHangIn(const CQelString& name)
{
    if (m_model)
        m_model->resetHangIn(name);
}

void LocalEntity::resetAnimation(int layer)
{
    if (m_model)
        m_model->resetAnimation(layer);
}

void LocalEntity::playAnimation(int layer, const CQelString& animation, float speed, float a, float b)
{
    if (m_model)
        m_model->playAnimation(layer, animation, speed, a, b);
}

void LocalEntity::animation_setNewBlendingTime(int trace, float seconds)
{
    if (m_model)
        m_model->animation_setNewBlendingTime(trace, seconds);
}

float LocalEntity::animation_getCurve(const CQelString& name) { return m_model ? m_model->animation_getCurve(name) : 0; }
float LocalEntity::animation_getData(int index) { return m_model ? m_model->animation_getData(index) : 0; }

void LocalEntity::animation_setData(int index, float value)
{
    if (m_model)
        m_model->animation_setData(index, value);
}

void LocalEntity::animation_play(int trace, int animation)
{
    if (m_model)
        m_model->animation_play(trace, animation);
}

void LocalEntity::setAnimationSpeed(int layer, float speed)
{
    if (m_model)
        m_model->setAnimationSpeed(layer, speed);
}

// Without a model the answer is 1, the neutral factor, where the other animation getters answer 0.
float LocalEntity::getAnimationSpeed(int layer) { return m_model ? m_model->getAnimationSpeed(layer) : 1.0f; }
int LocalEntity::getEntityMeshMode() { return m_model ? m_model->getEntityMeshMode() : 0; }

void LocalEntity::setViewMode(int mode)
{
    // Stored in the entity and not in the model, so the mode outlives a model switch. The refresh
    // also runs when the mode is the same as before.
    m_viewMode = mode;
    if (m_model)
        m_model->refresh();
}

// ---------------------------------------------------------------------------
// Node settings and boxes.
void LocalEntity::applyNodeSettings()
{
    CGroup* node = getNode();
    if (!node)
        return;
    if (m_hasBox) {
        node->setGroupBox(m_box);
        node->setGroupFlags(node->getGroupFlags() | CGroup::kGroupBoxPicking);
    } else {
        // Clears the flag alone. The box set earlier stays on the node until refreshNodeBounds has
        // it computed again, which is why resetBoundingBox calls both.
        node->setGroupFlags(node->getGroupFlags() & ~CGroup::kGroupBoxPicking);
    }
    node->setPickable(true);
    // The old group is kept to tell the movement model about real changes only. Going from type 1
    // to type 0 turns -1 into COLLIDE_CLASS_NONE and is reported; a second pass with type 0 finds
    // the same value and stays silent. Types other than 0 and 1 leave the group as it was.
    const int before = m_collisionGroup;
    if (m_collisionType == 0) {
        node->setPickable(false);
        m_collisionGroup = COLLIDE_CLASS_NONE;
    } else if (m_collisionType == 1) {
        m_collisionGroup = -1;
    }
    if (m_collisionGroup != before && m_move)
        m_move->collisionGroupChanged();
}

// Lets the node compute its box from its content. With a box set by the entity it does nothing, as
// the computed one would replace it.
void LocalEntity::refreshNodeBounds()
{
    if (CGroup* node = getNode())
        if (!m_hasBox)
            node->updateBoundingBox();
}

void LocalEntity::setCollisionType(int type)
{
    if (type == m_collisionType)
        return;
    m_collisionType = type;
    applyNodeSettings();
}

void LocalEntity::setBoundingBox(const CBox& box)
{
    // m_hasBox has to be part of the test. m_box starts as -16 to 16 and keeps its last value
    // after resetBoundingBox, so an equal box may not be in force at all and must still be
    // applied.
    if (m_hasBox && box == m_box)
        return;
    m_box = box;
    m_hasBox = true;
    applyNodeSettings();
    refreshNodeBounds();
}

void LocalEntity::setBoundingBox(const CVector3& minimum, const CVector3& maximum)
{
    setBoundingBox(CBox(minimum, maximum));
}

void LocalEntity::setGroupNode(CCollisionSystem* collision)
{
    if (collision == m_renderObject.get())
        return;
    m_renderObject = collision;
    applyNodeSettings();
    refreshNodeBounds();
}

// Takes box and render object in one step, so the node settings are applied once and not twice.
void LocalEntity::setBoundingBoxAndNode(const CBox& box, CCollisionSystem* collision)
{
    if (m_hasBox && box == m_box && collision == m_renderObject.get())
        return;
    if (collision != m_renderObject.get())
        m_renderObject = collision;
    m_box = box;
    m_hasBox = true;
    applyNodeSettings();
    refreshNodeBounds();
}

void LocalEntity::resetBoundingBox()
{
    if (!m_hasBox)
        return;
    m_hasBox = false;
    applyNodeSettings();
    refreshNodeBounds();
}

// Gives the box relative to the entity's position. A set box is returned as stored, and without a
// node a small cube of 0.25 stands in.
CBox LocalEntity::getBoundingBox()
{
    if (m_hasBox)
        return m_box;
    CGroup* node = getNode();
    if (!node)
        return CBox(0, 0, 0, 0.25f, 0.25f, 0.25f);
    // Only the position is taken off, not the rotation. A node box from 90 to 110 on x with the
    // entity at 100 gives -10 to 10, still along the world axes.
    const CBox world = node->getBoundingBox();
    const CVector3 position = getPosition();
    return CBox(world.m_min - position, world.m_max - position);
}

// ---------------------------------------------------------------------------
// Movement.
void LocalEntity::releaseMoveModel()
{
    // Every new move model places the object anew.
    notePositionsMoved();
    if (!m_move)
        return;
    LocalEntityMove* move = m_move;
    // Cleared before release, so that calls coming back into the entity meanwhile see no movement
    // model and get the neutral defaults, not a half released object.
    m_move = nullptr;
    move->release();
    delete move;
}

void LocalEntity::replaceMoveModel(LocalEntityMove* model)
{
    releaseMoveModel();
    m_move = model;
}

// True for move types 2 and 4, which share this class, and only while there is a node. The cast of
// a null m_move gives null, so no separate test is needed.
bool LocalEntity::hasPlayerMove() const
{
    return getNode() && dynamic_cast<LocalEntityMove_Player*>(m_move) != nullptr;
}

void LocalEntity::setMoveType(int type, bool flag, CQelOB* data)
{
    // Asking for the type already in use keeps the model with its pose and speed. The other
    // arguments are not read then: a monster given type 3 again with different data keeps its old
    // ground settings.
    if (m_move && m_move->getMoveType() == type)
        return;
    // Used by types 0, 1, 7, 15 and 16; the other types handled below pass 0 and ignore the flag.
    const int32_t netFlags = flag ? NET_FLAGS_CONTACT_REPORT : 0;
    switch (type) {
    case 0:
    case 1: {
        releaseMoveModel();
        auto* model = new LocalEntityMove_None(type);
        m_move = model;
        // m_move is set before init here and in the other cases, so code that init calls can reach
        // the new model through the entity.
        model->init(this, netFlags);
        return;
    }
    case 2:
    case 4: {
        releaseMoveModel();
        auto* model = new LocalEntityMove_Player(type == 4);
        m_move = model;
        model->init(this, 0);
        return;
    }
    case 3: {
        // Data that is null or of another class gives a monster that is not aligned to the ground,
        // with a maximum ground angle of 30.
        auto* monster = dynamic_cast<NetMonsterData*>(data);
        releaseMoveModel();
        auto* model = new LocalEntityMove_Monster(monster ? monster->alignToGround : false,
                                                  monster ? monster->maxGroundAngle : 30.0f);
        m_move = model;
        model->init(this, 0);
        return;
    }
    case 7: {
        releaseMoveModel();
        auto* model = new LocalEntityMove_Bounce();
        m_move = model;
        model->init(this, netFlags);
        return;
    }
    case 10: {
        releaseMoveModel();
        auto* model = new LocalEntityMove_FixedItem();
        m_move = model;
        model->init(this, 0);
        return;
    }
    case 14: {
        releaseMoveModel();
        auto* model = new LocalEntityMove_Empty();
        m_move = model;
        model->init(this, 0);
        return;
    }
    case 15:
    case 16: {
        releaseMoveModel();
        auto* model = new LocalEntityMove_Pushable(type == 16);
        m_move = model;
        model->init(this, netFlags);
        return;
    }
    // An unknown type leaves the current movement model untouched, because the release happens
    // inside the cases.
    default:
        return;
    }
}

void LocalEntity::setSensorMoveType(NetSensorModul* sensor)
{
    // An entity that already is a sensor keeps its model, and the sensor passed in is not taken
    // over.
    if (m_move && m_move->getMoveType() == kMoveSensor)
        return;
    releaseMoveModel();
    auto* model = new LocalEntityMove_Sensor();
    m_move = model;
    model->initSensor(this, sensor);
}

void LocalEntity::setWaterMoveType(float value)
{
    // As with sensors, a repeated call changes nothing; a different value is taken up only after
    // another movement model has been in between.
    if (m_move && m_move->getMoveType() == kMoveWater)
        return;
    releaseMoveModel();
    auto* model = new LocalEntityMove_Water();
    m_move = model;
    model->initWater(this, value);
}

void LocalEntity::setSolidPathMoveType(const CVector3& source, const CVector3& destination, float force,
                                       const NetRotation& rotation, bool flag)
{
    // A path model takes a new path in place; the flag is not used then.
    if (auto* path = dynamic_cast<LocalEntityMove_SolidPath*>(m_move))
        if (path->getPathKind() == LocalEntityMove_SolidPath::kPath) {
            // Needed here because this branch skips releaseMoveModel, which otherwise notes the
            // move.
            notePositionsMoved();
            path->updatePath(source, destination, force, rotationInfoOf(rotation));
            return;
        }
    releaseMoveModel();
    auto* model = new LocalEntityMove_SolidPath();
    m_move = model;
    model->setSolidPathMoveType(this, source, destination, force, rotationInfoOf(rotation),
                                flag ? NET_FLAGS_CONTACT_REPORT : 0);
}

void LocalEntity::setSolidOneAxis(const CVector3& position, const NetRotation& rotation, const CVector3& pivot,
                                  const CVector3& axis, float minimum, float maximum, float force, bool flag)
{
    releaseMoveModel();
    auto* model = new LocalEntityMove_SolidPath();
    m_move = model;
    model->setSolidOneAxis(this, position, rotationInfoOf(rotation), pivot, axis, minimum, maximum, force,
                           flag ? NET_FLAGS_CONTACT_REPORT : 0);
}

void LocalEntity::setSolidOneAxisReturn(const CVector3& position, const NetRotation& rotation,
                                        const CVector3& pivot, const CVector3& axis, float minimum, float maximum,
                                        float force, bool flag)
{
    setSolidOneAxis(position, rotation, pivot, axis, minimum, maximum, force, flag);
    // The model was just built as a plain one-axis movement; changing its kind is the sole
    // difference between the two methods.
    if (auto* path = dynamic_cast<LocalEntityMove_SolidPath*>(m_move))
        path->setPathKind(LocalEntityMove_SolidPath::kOneAxisReturn);
}

void LocalEntity::setSolidTwoAxis(const CVector3& position, const NetRotation& rotation, const CVector3& pivot,
                                  const CVector3& axis1, const CVector3& axis2, float low1, float low2, float high1,
                                  float high2, float force, bool flag)
{
    releaseMoveModel();
    auto* model = new LocalEntityMove_SolidPath();
    m_move = model;
    // Both lower stops come first, then both upper ones. Axis 1 from -10 to 10 and axis 2 from -5
    // to 5 give -10, -5, 10, 5.
    const float stops[4] = {low1, low2, high1, high2};
    model->setSolidTwoAxis(this, position, rotationInfoOf(rotation), pivot, axis1, axis2, stops, force,
                           flag ? NET_FLAGS_CONTACT_REPORT : 0);
}

void LocalEntity::setSolidPathOneAxis(const CVector3& position, const NetRotation& rotation,
                                      const CVector3& source, const CVector3& destination, float pathForce,
                                      const CVector3& pivot, const CVector3& axis, float minimum, float maximum,
                                      float force, bool flag)
{
    releaseMoveModel();
    auto* model = new LocalEntityMove_SolidPath();
    m_move = model;
    model->setSolidPathOneAxis(this, position, rotationInfoOf(rotation), source, destination, pathForce, pivot,
                               axis, minimum, maximum, force, flag ? NET_FLAGS_CONTACT_REPORT : 0);
}

void LocalEntity::setSolidPathTwoAxis(const CVector3& position, const NetRotation& rotation,
                                      const CVector3& source, const CVector3& destination, float pathForce,
                                      const CVector3& pivot, const CVector3& axis1, const CVector3& axis2,
                                      float low1, float low2, float high1, float high2, float force, bool flag)
{
    releaseMoveModel();
    auto* model = new LocalEntityMove_SolidPath();
    m_move = model;
    const float stops[4] = {low1, low2, high1, high2};
    model->setSolidPathTwoAxis(this, position, rotationInfoOf(rotation), source, destination, pathForce, pivot,
                               axis1, axis2, stops, force, flag ? NET_FLAGS_CONTACT_REPORT : 0);
}

// No movement model counts as the empty one, so callers need not tell the two apart.
int LocalEntity::getMoveType() { return m_move ? m_move->getMoveType() : kMoveEmpty; }

void LocalEntity::setPositionData(const NetPositionData& data)
{
    notePositionsMoved();
    if (m_move)
        m_move->setPositionData(data);
}

NetPositionData LocalEntity::getPositionData()
{
    return m_move ? m_move->getPositionData() : NetPositionData();
}

void LocalEntity::setCollisionResponse(NetCollisionResponse* response)
{
    NetEntity::setCollisionResponse(response);
    if (m_move)
        m_move->setCollisionResponse(response);
}

CVector3 LocalEntity::getForce() { return m_move ? m_move->getForce() : CVector3(0, 0, 0); }

CVector3 LocalEntity::getPointVelocity(const CVector3& point)
{
    return m_move ? m_move->getPointVelocity(point) : CVector3(0, 0, 0);
}

void LocalEntity::setMessageCallback(NetEntityCallback* callback) { m_messageCallback = callback; }

void LocalEntity::setPosition(const CVector3& position)
{
    notePositionsMoved();
    if (m_move)
        m_move->setPosition(position);
}

void LocalEntity::setRotation(const NetRotation& rotation)
{
    if (m_move)
        m_move->setRotation(rotationInfoOf(rotation));
}

void LocalEntity::setSubRotation(const NetRotation& rotation, const CQelString& name)
{
    if (m_move)
        m_move->setSubRotation(name, rotationInfoOf(rotation));
}

// These getters stay callable after teardown and while a movement model is being released; they
// then answer with default matrices and rotations, zero vectors and zero numbers.
CMatrix LocalEntity::getMatrix() { return m_move ? m_move->getMatrix() : CMatrix(); }
CMatrix LocalEntity::getInverse() { return m_move ? m_move->getInverse() : CMatrix(); }
CVector3 LocalEntity::getPosition() { return m_move ? m_move->getPosition() : CVector3(0, 0, 0); }
NetRotation LocalEntity::getRotation() { return m_move ? netRotationOf(m_move->getRotation()) : NetRotation(); }
CVector3 LocalEntity::getVelocity() { return m_move ? m_move->getVelocity() : CVector3(0, 0, 0); }
CVector3 LocalEntity::getAngularVelocity() { return m_move ? m_move->getAngularVelocity() : CVector3(0, 0, 0); }
float LocalEntity::getPathPosition() { return m_move ? m_move->getPathPosition() : 0; }
float LocalEntity::getPathSpeed() { return m_move ? m_move->getPathSpeed() : 0; }
CVector3 LocalEntity::getAngularPosition() { return m_move ? m_move->getAngularPosition() : CVector3(0, 0, 0); }
CVector3 LocalEntity::getAngularSpeed() { return m_move ? m_move->getAngularSpeed() : CVector3(0, 0, 0); }
CVector3 LocalEntity::getOriginalPosition() { return m_move ? m_move->getOriginalPosition() : CVector3(0, 0, 0); }

NetRotation LocalEntity::getOriginalRotation()
{
    return m_move ? netRotationOf(m_move->getOriginalRotation()) : NetRotation();
}

void LocalEntity::setCrouchIndex(int stance)
{
    // The stances belong to the walker's character controller; other
    // movements ignore them.
    CQelPHBody* controller = hasPlayerMove() ? m_move->getBody() : nullptr;
    if (controller)
        controller->setStance(stance);
}

int LocalEntity::getCrouchIndex()
{
    CQelPHBody* controller = hasPlayerMove() ? m_move->getBody() : nullptr;
    return controller ? controller->getStance() : 0;
}

// Without a character controller nothing can stand in the way of a stance, so the answer is true.
bool LocalEntity::isCrouchFree(int stance, int /*flag*/)
{
    CQelPHBody* controller = hasPlayerMove() ? m_move->getBody() : nullptr;
    return controller ? controller->canChangeStance(stance) : true;
}

// Without a movement model, local and world space count as the same and the point comes back
// unchanged.
CVector3 LocalEntity::toWorld(const CVector3& local) { return m_move ? m_move->toWorld(local) : local; }
CVector3 LocalEntity::toGroup(const CVector3& local) { return m_move ? m_move->toGroup(local) : local; }
CVector3 LocalEntity::toWorldNormal(const CVector3& local) { return m_move ? m_move->toWorldNormal(local) : local; }
CVector3 LocalEntity::toGroupNormal(const CVector3& local) { return m_move ? m_move->toGroupNormal(local) : local; }

CVector3 LocalEntity::toWorldFromView(const CVector3& local)
{
    if (!getNode())
        return local;
    CVector3 position = getPosition();
    // The eye is added to the translation and not to the local point, so the entity's rotation
    // does not turn the eye offset. With the entity at (100, 0, 0) and an eye of (0, 0, 60) the
    // view starts at (100, 0, 60).
    if (m_viewer)
        position = position + m_viewer->getEyePos();
    CMatrix m;
    m.Translation(position);
    m.Rotation(rotationInfoOf(getRotation()));
    return m.TransformP(local);
}

// The eye offset is left out, because a direction has no place that it could shift.
CVector3 LocalEntity::toWorldFromViewNormal(const CVector3& local)
{
    if (!getNode())
        return local;
    CMatrix m;
    m.Translation(getPosition());
    m.Rotation(rotationInfoOf(getRotation()));
    return m.TransformNormal(local);
}

void LocalEntity::setSelfMove(const CVector3& velocity)
{
    if (m_move)
        m_move->setSelfMove(velocity);
}

void LocalEntity::setSelfMoveInfo(const TSelfMoveInfo& info)
{
    if (m_move)
        m_move->setSelfMoveInfo(info);
}

CVector3 LocalEntity::getSelfMove() { return m_move ? m_move->getSelfMove() : CVector3(0, 0, 0); }

void LocalEntity::setFlyMode(bool fly)
{
    if (m_move)
        m_move->setFlyMode(fly);
}

float LocalEntity::getMass() { return m_move ? m_move->getMass() : 0; }

void LocalEntity::addLinearImpulse(const CVector3& impulse)
{
    if (m_move)
        m_move->addLinearImpulse(impulse);
}

void LocalEntity::addAngularImpulse(const CVector3& impulse)
{
    if (m_move)
        m_move->addAngularImpulse(impulse);
}

void LocalEntity::addImpulseAtPos(const CVector3& position, const CVector3& impulse)
{
    if (m_move)
        m_move->addImpulseAtPos(position, impulse);
}

SQelPHGroundInfo LocalEntity::getGround() { return m_move ? m_move->getGround() : SQelPHGroundInfo(); }
NetWaterLevel LocalEntity::getWaterLevel() { return m_move ? m_move->getWaterLevel() : NetWaterLevel(); }

// ---------------------------------------------------------------------------
// Groups of the model.
void LocalEntity::enumGroupsByName(const CQelString& name, NetGroupEnumerator* enumerator)
{
    CGroup* node = getNode();
    if (!node || !enumerator || name.isEmpty())
        return;
    for (int i = 0; i < node->getChildCount(); ++i) {
        auto* group = dynamic_cast<CGroup*>(node->getChild(i));
        if (!group || group->getName().isEmpty() || group->getName() != name)
            continue;
        if (!enumerator->onGroup(group))
            return;
    }
}

// ---------------------------------------------------------------------------
// Children.
void LocalEntity::addChild(NetEntity* net, const NetChildType& type)
{
    auto* child = dynamic_cast<LocalEntity*>(net);
    if (!child || child == this)
        return;
    // A child of another parent leaves it first; an ancestor cannot become
    // a child (moves would run in a circle).
    for (LocalEntity* up = this; up; up = up->m_parent)
        if (up == child)
            return;
    // Adding a child again to the same parent skips this, leaves the set as it is and just
    // replaces the child type. The child does not move here; it takes its place at the next
    // updateAttached of the parent or when its child position or rotation is set.
    if (child->m_parent && child->m_parent != this)
        child->m_parent->m_children.erase(child);
    m_children.insert(child);
    child->m_childType = type;
    child->m_parent = this;
}

void LocalEntity::removeChild(NetEntity* net)
{
    auto* child = dynamic_cast<LocalEntity*>(net);
    if (!child)
        return;
    // For a child of some other parent the erase finds nothing and the test below leaves that
    // parent in place. A removed child keeps its last world pose.
    m_children.erase(child);
    if (child->m_parent == this || !child->m_parent)
        child->m_parent = nullptr;
}

void LocalEntity::setChildPosition(const CVector3& position)
{
    // Stored without a parent too, but a later addChild overwrites the whole child type, so the
    // offset has to come with that call or after it.
    m_childType.subPosition = position;
    if (m_parent)
        updateFromParent();
}

void LocalEntity::setChildRotation(const NetRotation& rotation)
{
    m_childType.subRotation = rotation;
    if (m_parent)
        updateFromParent();
}

void LocalEntity::updateFromParent()
{
    if (!m_parent)
        return;
    // While the pose is set in two steps, propagatesMoves answers false. A movement model that
    // asks it holds back, and the followers are told once at the end, with position and rotation
    // both in place.
    m_propagate = false;
    // The offset is applied on top of the parent's matrix, so it turns with the parent. An
    // unrotated parent at (100, 0, 0) and an offset of (0, 0, 50) put the child at (100, 0, 50).
    CMatrix m = m_parent->getMatrix();
    m.Translation(m_childType.subPosition);
    m.Rotation(rotationInfoOf(m_childType.subRotation));
    // Either half can be switched off in the child type; the child then keeps its own position or
    // rotation while the other follows.
    if (m_childType.applyPosition)
        setPosition(m.getPosition());
    if (m_childType.applyRotation) {
        NetRotation rotation;
        // With the flag set, the rotation carries a quaternion: x, y and z in angles and w in
        // number.
        rotation.flag = true;
        const CVector4 q = m.GetRotationAsQuaternion();
        rotation.angles = CVector3(q.x, q.y, q.z);
        rotation.number = q.w;
        setRotation(rotation);
    }
    m_propagate = true;
    updateAttached();
}

// Each child updates itself and then its own followers before the next child's turn. The recursion
// ends because addChild refuses ancestors, so the tree has no circle. The copies keep the loops
// valid when a callback adds or removes an attachment or child.
void LocalEntity::updateAttached()
{
    const std::set<LocalEntityAttachment*> lights = m_lights;
    for (LocalEntityAttachment* light : lights)
        light->entityMoved(this);
    const std::set<LocalEntity*> children = m_children;
    for (LocalEntity* child : children)
        child->updateFromParent();
    const std::set<LocalEntityAttachment*> markers = m_markers;
    for (LocalEntityAttachment* marker : markers)
        marker->entityMoved(this);
}

// ---------------------------------------------------------------------------
void LocalEntity::bodyRemoved()
{
    for (LocalJoint* joint : m_joints)
        joint->bodyGone();
    for (LocalEntityAttachment* light : m_lights)
        light->bodyRemoved(this);
}

// The counterpart of bodyRemoved, with the same rule for the sets. Joints come before lights, so a
// light hears of the body after the joints have been asked to rebuild.
void LocalEntity::bodyCreated()
{
    for (LocalJoint* joint : m_joints)
        joint->ensurePhysicsJoint();
    for (LocalEntityAttachment* light : m_lights)
        light->bodyCreated(this);
}

} // namespace QelGame
