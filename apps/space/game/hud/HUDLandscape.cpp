/*
 * Keeps a map goal per entity in two state items and drives the player's goal marker from them.
 * The marker pulls its position and active state through the map's nested sources, so a new goal
 * is written to the items first and announced afterwards. addPlayerGoalMarker connects marker and
 * map, and getPlayerGoal finds the marker again by name through the player's class.
 */
#include "hud/HUDLandscape.h"

#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "io/NodeItem.h"
#include "marker/LandscapeMarker.h"
#include "property/ItemAccess.h"

namespace QelGame {

void HUDLandscape::doRegister(CNodeDescription* stateDescription)
{
    BaseHUD::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_markerPosition, getName() + u"MarkerPosition",
                                    CVector3(0, 0, 0));
    property_detail::addDefaultItem(stateDescription, m_markerActive, getName() + u"MarkerActive", false);
}

void HUDLandscape::setTargetMarker(Entity* entity, const CVector3& position, const SCode& sourceCode)
{
    if (!m_marker)
        return;
    // The old marker is withdrawn before its inputs change, and updateMarker comes last because
    // the marker reads position and active state from the items written just above it.
    m_marker->removeMarker(entity);
    m_marker->setSourceMarkerID(entity, sourceCode);
    setMarkerPosition(entity, position);
    setMarkerActive(entity, true);
    m_marker->updateMarker(entity);
}

void HUDLandscape::clearTargetMarker(Entity* entity)
{
    if (!m_marker)
        return;
    m_marker->removeMarker(entity);
    setMarkerActive(entity, false);
}

CVector3 HUDLandscape::getMarkerPosition(Entity* entity)
{
    return property_detail::readItem(entity, m_markerPosition, CVector3(0, 0, 0));
}

void HUDLandscape::setMarkerPosition(Entity* entity, const CVector3& position)
{
    property_detail::writeItem(entity, m_markerPosition, position);
}

bool HUDLandscape::getMarkerActive(Entity* entity)
{
    return property_detail::readItem(entity, m_markerActive, false);
}

void HUDLandscape::setMarkerActive(Entity* entity, const bool& active)
{
    property_detail::writeItem(entity, m_markerActive, active);
}

LandscapeMarker* addPlayerGoalMarker(EntityClass* playerClass, HUDLandscape* map)
{
    if (!playerClass || !map)
        return nullptr;
    auto* marker = new LandscapeMarker(playerClass);
    marker->setName(playerGoalMarkerName);
    marker->setClassName(playerGoalMarkerName);
    marker->setMarkerType(LandscapeMarker::mpiGlobal);
    // The marker keeps pointers into the map element, so the map must live as long as the marker
    // uses them.
    marker->setPositionSource(&map->markerPositionSource);
    marker->setActiveSource(&map->markerActiveSource);
    playerClass->registerModul(marker);
    map->setMarker(marker);
    return marker;
}

bool getPlayerGoal(Entity* player, CVector3& goal)
{
    EntityClass* cls = player ? player->getEntityClass() : nullptr;
    // Relies on the name that addPlayerGoalMarker gave the marker. The goal argument stays
    // untouched when the result is false.
    auto* marker = cls ? dynamic_cast<LandscapeMarker*>(cls->getEntityModulByName(playerGoalMarkerName)) : nullptr;
    if (!marker || !marker->isActive(player))
        return false;
    goal = marker->getPosition(player);
    return true;
}

} // namespace QelGame
