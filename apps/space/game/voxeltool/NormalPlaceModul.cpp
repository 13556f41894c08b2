/*
 * Keeps one paint box per entity in a state item and hides its markers when a ray hits an entity;
 * a hit on the world changes nothing. doRegister adds the item through which the other methods
 * reach the box.
 */
#include "voxeltool/NormalPlaceModul.h"

#include "io/NodeItem.h"
#include "io/ReferenceItem.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "voxeltool/PaintBox.h"

namespace QelGame {

void NormalPlaceModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // Added once: a second call keeps the first item, and without a state description the pointer
    // stays null.
    if (!m_paintBoxItem && stateDescription)
        m_paintBoxItem = static_cast<CReferenceItemNoSave<CPaintBox>*>(
            stateDescription->addItem(new CReferenceItemNoSave<CPaintBox>(getName() + u"paintboxobject", 0)));
    property_detail::addDefaultItem(stateDescription, m_modeItem, getName() + u"mode", 0);
}

void NormalPlaceModul::onHitWorld(EntityInterface* /*user*/, const CVector3& /*origin*/,
                                  const CVector3& /*direction*/)
{
}

void NormalPlaceModul::onHitEntity(EntityInterface* user, Entity* /*hit*/, const CVector3& /*origin*/,
                                   const CVector3& /*direction*/, const CVector3& /*position*/,
                                   const CVector3& /*normal*/, const CIVector3& /*voxel*/, int /*voxelOrientation*/,
                                   float /*distance*/, const NetRayResult* /*result*/)
{
    CPaintBox* box = getPaintBox(user);
    if (!box)
        return;
    // resetMarkers only hides the pooled markers, so the main one is hidden separately. It is null
    // when the box has no net player.
    box->resetMarkers();
    if (NetGraphicObject* main = box->getMainMarker())
        main->setVisible(false);
}

CPaintBox* NormalPlaceModul::getPaintBox(Entity* entity)
{
    return obtainPaintBox(entity, m_paintBoxItem);
}

void NormalPlaceModul::disablePaintBox(Entity* entity)
{
    releasePaintBox(entity, m_paintBoxItem);
}

} // namespace QelGame
