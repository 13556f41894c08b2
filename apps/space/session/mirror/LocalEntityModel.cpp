#include "mirror/LocalEntityModel.h"

#include "core/Log.h"
#include "manager/LocalEntityManager.h"
#include "manager/MeshManager.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMove.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/Group.h"

namespace QelGame {

void LocalEntityModel::animation_play(int layer, int animation)
{
    qelLogLine("LocalEntityModel::animation_play: a model without skeleton plays no animation (layer " +
               std::to_string(layer) + ", animation " + std::to_string(animation) + ")");
}

void refreshModelInstance(CGroup* instance, LocalEntity* owner, int ownerlessGroup)
{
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
    instance->setVisible(owner->isThirdPerson() && mode == 0);
}

LocalEntityModel* LocalEntityModel_Static::init(LocalEntity* owner, LocalEntityManager* manager, CGroup* group)
{
    setOwner(owner, manager);
    m_group = group;
    if (m_group) {
        m_group->setVisible(true);
        m_group->setPickable(true);
    }
    refresh();
    return this;
}

void LocalEntityModel_Static::release()
{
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
    if (NetEntityCallback* callback = m_owner->getMessageCallback())
        callback->receiveMessage(m_owner->getUserData(), name, a, b);
}

// ---------------------------------------------------------------------------
LocalEntityModel* LocalEntityModel_Clone::init(LocalEntity* owner, const TMeshDescription& mesh,
                                               LocalEntityManager* manager, const CQelString& model)
{
    setOwner(owner, manager);
    m_mesh = mesh;
    m_modelName = model;
    MeshManager* cache = manager ? manager->getMeshManager() : nullptr;
    if (cache) {
        m_instance = cache->createModelInstance(model);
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
    m_description = description;
    MeshManager* cache = manager ? manager->getMeshManager() : nullptr;
    if (cache && description) {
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

} // namespace QelGame
