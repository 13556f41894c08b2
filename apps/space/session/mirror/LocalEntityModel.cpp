/*
 * Ties a mirrored entity to the scene object that shows it, by borrowing a ready group or by
 * getting an instance from the mesh manager. Each init stores owner and manager first, then
 * obtains and sets up its instance, and ends in refresh, where refreshModelInstance turns the
 * owner's view mode into visibility. Release undoes this and clears the owner; the kinds that got
 * their instance from the mesh manager hand it back there. The skeleton kind adds skins, hang-ins
 * and animation, and its calls do nothing or give neutral values while it has no instance.
 */
#include "mirror/LocalEntityModel.h"

#include "core/Log.h"
#include "manager/LocalEntityManager.h"
#include "manager/MeshManager.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMove.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
#include "description/ModelDescription.h"

namespace QelGame {

// The kinds that don't override this end up here. The skeleton kind has its own version and logs
// nothing, even when it ignores a layer.
void LocalEntityModel::animation_play(int layer, int animation)
{
    qelLogLine("LocalEntityModel::animation_play: a model without skeleton plays no animation (layer " +
               std::to_string(layer) + ", animation " + std::to_string(animation) + ")");
}

// Shared by the refresh of each kind that shows something. With an owner only visibility changes
// here; pickability stays as it was set before.
void refreshModelInstance(CGroup* instance, LocalEntity* owner, int ownerlessGroup)
{
    // A model whose init found no mesh manager, or that was released, comes here with null, so the
    // callers need no check of their own.
    if (!instance)
        return;
    if (!owner) {
        instance->setVisible(true);
        instance->setPickable(false);
        (void)ownerlessGroup;
        return;
    }
    // Seen from outside, a view mode other than 0 and 1 keeps what the
    // instance shows; a player looking through the entity never sees it.
    const int mode = owner->getViewMode();
    if (owner->isThirdPerson() && mode != 0 && mode != 1)
        return;
    // Seen from outside, mode 0 gives true and mode 1 gives false. Seen from within, the result is
    // false whatever the mode, so mode 5 hides the instance there although it leaves it alone from
    // outside.
    instance->setVisible(owner->isThirdPerson() && mode == 0);
}

LocalEntityModel* LocalEntityModel_Static::init(LocalEntity* owner, LocalEntityManager* manager, CGroup* group)
{
    setOwner(owner, manager);
    m_group = group;
    if (m_group) {
        // This is the starting state that refresh then adjusts. With an owner in mode 2, seen from
        // outside, refresh changes nothing and the group stays shown because of this line;
        // pickable also lasts for any owned group, while refresh takes it away again without an
        // owner.
        m_group->setVisible(true);
        m_group->setPickable(true);
    }
    refresh();
    return this;
}

void LocalEntityModel_Static::release()
{
    // Hidden directly and not through refresh, because the rule for a model without owner would
    // show the group.
    if (m_group) {
        m_group->setVisible(false);
        m_group->setPickable(false);
    }
    m_owner = nullptr;
}

void LocalEntityModel_Static::refresh() { refreshModelInstance(m_group, m_owner, 0); }

// ---------------------------------------------------------------------------
void CLocalMessageCallback::receiveGroupMessage(CGroup* /*group*/, const CQelString& name, int a, int b)
{
    if (!m_owner)
        return;
    // The callback is looked up for each message and not kept, so one the entity gets or changes
    // after init is the one used.
    if (NetEntityCallback* callback = m_owner->getMessageCallback())
        callback->receiveMessage(m_owner->getUserData(), name, a, b);
}

// ---------------------------------------------------------------------------
LocalEntityModel* LocalEntityModel_Clone::init(LocalEntity* owner, const TMeshDescription& mesh,
                                               LocalEntityManager* manager, const CQelString& model)
{
    // Must come before refresh, which reads m_owner to choose between the owned and the ownerless
    // rule.
    setOwner(owner, manager);
    m_mesh = mesh;
    m_modelName = model;
    MeshManager* cache = manager ? manager->getMeshManager() : nullptr;
    if (cache) {
        m_instance = cache->createModelInstance(model, mesh);
        if (m_instance) {
            m_instance->setGroup(manager->getRootGroup());
            qel_refptr<CGroupMessageCallback> callback(new CLocalMessageCallback(owner));
            m_instance->setMessageCallback(callback.get());
        }
    }
    refresh();
    return this;
}

void LocalEntityModel_Clone::release()
{
    if (m_instance) {
        // The callback holds a plain pointer to the owner, so it comes off before the instance
        // goes back to the mesh manager; otherwise a later message could reach an entity that no
        // longer exists.
        m_instance->setMessageCallback(nullptr);
        if (MeshManager* cache = m_manager ? m_manager->getMeshManager() : nullptr)
            cache->releaseModelInstance(m_modelName, m_instance);
    }
    m_instance = nullptr;
    m_modelName = CQelString();
    m_owner = nullptr;
}

void LocalEntityModel_Clone::refresh()
{
    // Since init ends in refresh, an owned instance loses here the callback init has just set. One
    // without owner keeps it, but that callback drops its messages for lack of an owner.
    if (m_instance && m_owner)
        m_instance->setMessageCallback(nullptr);
    refreshModelInstance(m_instance, m_owner, 1);
}

// ---------------------------------------------------------------------------
LocalEntityModel_AdvClone::~LocalEntityModel_AdvClone() = default;

LocalEntityModel* LocalEntityModel_AdvClone::init(LocalEntity* owner, LocalEntityManager* manager,
                                                  CAdvancedMeshController* description)
{
    setOwner(owner, manager);
    // Holds a reference to the description for as long as the model shows it; release drops it
    // only after the instance has been given up.
    m_description = description;
    MeshManager* cache = manager ? manager->getMeshManager() : nullptr;
    if (cache && description) {
        // The address of m_control goes along so that the call can fill it; getMeshControl hands
        // out what is stored there.
        m_instance = cache->createAdvInstance(description, &m_control);
        m_instance->setGroup(manager->getRootGroup());
        qel_refptr<CGroupMessageCallback> callback(new CLocalMessageCallback(owner));
        m_instance->setMessageCallback(callback.get());
    }
    refresh();
    return this;
}

void LocalEntityModel_AdvClone::release()
{
    if (m_instance) {
        m_instance->setMessageCallback(nullptr);
        if (MeshManager* cache = m_manager ? m_manager->getMeshManager() : nullptr)
            cache->destroyAdvInstance(m_instance);
    }
    m_instance = nullptr;
    m_description = nullptr;
    m_owner = nullptr;
}

void LocalEntityModel_AdvClone::refresh()
{
    if (m_instance && m_owner)
        m_instance->setMessageCallback(nullptr);
    refreshModelInstance(m_instance, m_owner, 1);
}

CGroup* LocalEntityModel_AdvClone::getGroup() { return m_instance; }

// ---------------------------------------------------------------------------
LocalEntityModel* LocalEntityModel_Skelet::init(LocalEntity* owner, LocalEntityManager* manager,
                                                const CQelString& skeleton, const TMeshDescription& mesh,
                                                CTraceController* skin, const CVector3& position,
                                                const CVector3& rotation, const CVector3& scale)
{
    m_speed = 1.0f;
    setOwner(owner, manager);
    m_skeletonName = skeleton;
    m_mesh = mesh;
    MeshManager* cache = manager ? manager->getMeshManager() : nullptr;
    if (cache) {
        m_instance = cache->createSkeletInstance(skeleton, skin);
        // The skins' scene instances take the skeleton's mesh description:
        // a creature's level keeps it out of what leaves creatures out.
        m_instance->setInstanceSettings(mesh);
        m_instance->setGroup(manager->getRootGroup());
        m_instance->setSkinningOffset(position, rotation, scale);
        m_instance->clearHangInSlots();
        qel_refptr<CGroupMessageCallback> callback(new CLocalMessageCallback(owner));
        m_instance->setMessageCallback(callback.get());
    }
    refresh();
    return this;
}

void LocalEntityModel_Skelet::release()
{
    if (m_instance) {
        // Hang-ins and skins are taken off while the instance is still valid, then the callback,
        // and only then is the instance destroyed under its skeleton name. A second release finds
        // m_instance null and skips all of this.
        m_instance->releaseHangInMeshes();
        m_instance->clearHangInSlots();
        m_instance->setMessageCallback(nullptr);
        if (MeshManager* cache = m_manager ? m_manager->getMeshManager() : nullptr)
            cache->destroySkeletInstance(m_skeletonName, m_instance);
    }
    m_instance = nullptr;
    // Drops this model's reference to the control last returned by setHangIn, so callers must not
    // use that pointer after release unless they hold a reference themselves.
    m_lastControl = nullptr;
    m_owner = nullptr;
}

void LocalEntityModel_Skelet::refresh() { refreshModelInstance(m_instance, m_owner, 2); }

CGroup* LocalEntityModel_Skelet::getGroup() { return m_instance; }

void LocalEntityModel_Skelet::setModel(int skin, const CQelString& model)
{
    MeshManager* cache = m_manager ? m_manager->getMeshManager() : nullptr;
    if (!m_instance || !cache || skin < 0 || skin >= kMaxSkins)
        return;
    CGroup* mesh = cache->getModelMesh(model);
    // Setting the mesh a slot already holds ends here, so repeating the same model leaves the
    // instance untouched.
    if (mesh == m_instance->getHangInSlot(skin))
        return;
    // The argument is a count, not an index: skin 3 needs four slots, 0 to 3.
    m_instance->ensureHangInSlots(skin + 1);
    m_instance->setHangInSlot(skin, mesh);
}

CQelString LocalEntityModel_Skelet::getModel(int skin)
{
    MeshManager* cache = m_manager ? m_manager->getMeshManager() : nullptr;
    CGroup* mesh = m_instance && cache && skin >= 0 ? m_instance->getHangInSlot(skin) : nullptr;
    // Using cache here needs no check, as mesh can be non-null only if cache was.
    return mesh ? cache->getGroupModelName(mesh) : CQelString();
}

void LocalEntityModel_Skelet::resetModel(int skin)
{
    if (m_instance && skin >= 0 && m_instance->getHangInSlot(skin))
        m_instance->clearHangInSlot(skin);
}

// Common path of all hang-in calls. A null result doesn't mean failure when control is false,
// since then no control is made even if the mesh was attached.
CAdvMeshControl* LocalEntityModel_Skelet::attach(const CQelString& hangIn, CAdvBaseMesh* description, bool control)
{
    auto* controller = dynamic_cast<CAdvancedMeshController*>(description);
    // Owns a controller made here until the function returns, so the raw pointer in controller
    // stays valid during the attach call.
    qel_refptr<CAdvancedMeshController> wrapped;
    if (!controller && description) {
        wrapped = new CAdvancedMeshController;
        wrapped->setMesh(description);
        controller = wrapped.get();
    }
    if (!m_instance || !controller)
        return nullptr;
    CAdvInstancedMesh* mesh = m_instance->attachHangInMesh(hangIn, controller);
    if (!control || !mesh)
        return nullptr;
    // Replaces the control of the previous setHangIn, whichever point that was for, and so lets go
    // of this model's reference to it. If nothing was attached, the earlier control stays.
    m_lastControl = mesh->createMeshControl();
    return m_lastControl.get();
}

void LocalEntityModel_Skelet::setHangInModel(const CQelString& hangIn, const CQelString& model,
                                             const TMeshDescription& mesh)
{
    // Zero offset, zero rotation and scale 1 leave the model as it is at the hang-in point.
    setHangInCoordinates(hangIn, model, mesh, CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
}

void LocalEntityModel_Skelet::setHangInCoordinates(const CQelString& hangIn, const CQelString& model,
                                                   const TMeshDescription& mesh, const CVector3& position,
                                                   const CVector3& rotation, const CVector3& scale)
{
    qel_refptr<CAdvModel> part(new CAdvModel);
    part->setFileName(model);
    part->setMeshMode(mesh.m_meshmode);
    part->setMeshFlags(mesh.m_meshflags);
    part->setMeshMaxDistance(mesh.m_maxdistance);
    part->setPosition(position);
    part->setRotation(rotation);
    part->setScal(scale);
    attach(hangIn, part.get(), false);
}

CAdvMeshControl* LocalEntityModel_Skelet::setHangIn(const CQelString& hangIn, CAdvBaseMesh* description)
{
    return attach(hangIn, description, true);
}

void LocalEntityModel_Skelet::resetHangIn(const CQelString& hangIn)
{
    // An empty description: the points of that name let their mesh go.
    qel_refptr<CAdvancedMeshController> empty(new CAdvancedMeshController);
    // The empty controller is not null and so gets past the check in attach. A null description
    // would return early there and leave the old mesh hanging.
    attach(hangIn, empty.get(), false);
}

void LocalEntityModel_Skelet::resetAnimation(int layer)
{
    if (m_instance)
        m_instance->CGroup::playAnimation(layer, CQelString(u"ZERO"), 1.0f, 0, 1.0f);
}

void LocalEntityModel_Skelet::playAnimation(int layer, const CQelString& name, float a, float b, float c)
{
    // The qualified call picks the group's version that takes a name, not the numbered one used by
    // animation_play. The cast cuts b towards zero, so 2.9 becomes 2.
    if (m_instance)
        m_instance->CGroup::playAnimation(layer, name, a, static_cast<int32_t>(b), c);
}

void LocalEntityModel_Skelet::animation_setNewBlendingTime(int layer, float seconds)
{
    // Kept per layer and read back by animation_play, so it has to be set before the animation it
    // is meant for. With 4 layers, 0 to 3 are accepted and others ignored.
    if (m_instance && layer >= 0 && layer < m_instance->getLayerCount())
        m_instance->setLayerBlendTime(layer, seconds);
}

float LocalEntityModel_Skelet::animation_getCurve(const CQelString& name)
{
    // A result of 0 can also mean that there is no instance.
    return m_instance ? m_instance->getCurveValue(name) : 0.0f;
}

float LocalEntityModel_Skelet::animation_getData(int index)
{
    return m_instance && index >= 0 ? m_instance->getVariable(index) : 0.0f;
}

void LocalEntityModel_Skelet::animation_setData(int index, float value)
{
    if (m_instance && index >= 0)
        m_instance->setVariable(index, value);
}

void LocalEntityModel_Skelet::animation_play(int layer, int animation)
{
    if (m_instance && layer >= 0 && layer < m_instance->getLayerCount())
        m_instance->playAnimation(layer, animation, m_instance->getLayerBlendTime(layer));
}

void LocalEntityModel_Skelet::getSkeletPosition(const CQelString& bone, const CVector3& position,
                                                const CVector3& direction, CVector3& worldPosition,
                                                CVector3& worldDirection)
{
    // The base version copies position and direction to the outputs, so callers get defined values
    // even before init or after release.
    if (!m_instance)
        return LocalEntityModel::getSkeletPosition(bone, position, direction, worldPosition, worldDirection);
    m_instance->getJointPointAndDirection(bone, position, direction, worldPosition, worldDirection);
}

void LocalEntityModel_Skelet::getHangInPosition(const CQelString& hangIn, const CVector3& position,
                                                const CVector3& direction, CVector3& worldPosition,
                                                CVector3& worldDirection)
{
    if (!m_instance)
        return LocalEntityModel::getHangInPosition(hangIn, position, direction, worldPosition, worldDirection);
    m_instance->getHangInPoint(hangIn, position, direction, worldPosition, worldDirection);
}

} // namespace QelGame
