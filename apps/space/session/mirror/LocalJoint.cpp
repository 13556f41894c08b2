#include "mirror/LocalJoint.h"

#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"

namespace QelGame {

LocalJoint::LocalJoint(LocalEntityManager* manager) : m_manager(manager) {}

LocalJoint::~LocalJoint()
{
    if (m_entity1)
        m_entity1->removeJoint(this);
    if (m_entity2 && m_entity2 != m_entity1)
        m_entity2->removeJoint(this);
    m_entity1 = m_entity2 = nullptr;
    if (m_manager)
        m_manager->unlistJointUpdate(this);
}

void LocalJoint::setEntity(LocalEntity*& slot, NetEntity* net)
{
    auto* entity = dynamic_cast<LocalEntity*>(net);
    if (slot == entity)
        return;
    LocalEntity* old = slot;
    slot = entity;
    if (old && old != m_entity1 && old != m_entity2)
        old->removeJoint(this);
    if (entity)
        entity->addJoint(this);
    queueRebuild();
}

void LocalJoint::setEntity1(NetEntity* net) { setEntity(m_entity1, net); }
void LocalJoint::setEntity2(NetEntity* net) { setEntity(m_entity2, net); }

void LocalJoint::Destroy()
{
    qel_refptr<LocalJoint> self(this);
    if (m_manager) {
        m_manager->unlistJointUpdate(this);
        m_manager->removeJoint(this);
    }
    m_listPosition = -1;
}

void LocalJoint::ensurePhysicsJoint() { m_dirty = false; }

void LocalJoint::queueRebuild()
{
    m_dirty = true;
    if (m_manager)
        m_manager->listJointUpdate(this);
}

void LocalJoint::bodyMoved()
{
    if (!m_enabled)
        return;
    if (m_countdown > 0) {
        m_countdown = kUpdateSteps;
        return;
    }
    if (m_manager)
        m_manager->listJointUpdate(this);
    if (m_info && !m_thinkAsked) {
        m_thinkAsked = true;
        m_info->addThink(this);
    }
    m_countdown = kUpdateSteps;
}

bool LocalJoint::stepped()
{
    if (m_dirty)
        ensurePhysicsJoint();
    if (m_countdown > 0)
        --m_countdown;
    return m_countdown > 0;
}

void LocalJoint::entityGone(LocalEntity* entity)
{
    if (m_entity1 == entity)
        m_entity1 = nullptr;
    if (m_entity2 == entity)
        m_entity2 = nullptr;
    queueRebuild();
}

void LocalJoint::managerGone()
{
    m_manager = nullptr;
    m_updateHook = CNodeHook<LocalJoint>();
    m_listPosition = -1;
}

} // namespace QelGame
