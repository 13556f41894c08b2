#include "mirror/LocalEntityModel.h"

#include "core/Log.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMove.h"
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
    switch (owner->getViewMode()) {
    case 0:
        instance->setVisible(owner->isThirdPerson());
        break;
    case 1:
        instance->setVisible(false);
        break;
    default:
        break;
    }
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

} // namespace QelGame
