/*
 * Reads each label value for one entity through its source and passes along the fixed default for
 * the case without one. No value is kept here, so each call asks the source again.
 */
#include "hud/HUDLabels.h"

#include "hud/HUDSourceValue.h"

namespace QelGame {

// ---- HUDHealthLabel

float HUDHealthLabel::getHealth(Entity* entity)
{
    return sourceValueOr(m_health, entity, 0.0f);
}

float HUDHealthLabel::getAir(Entity* entity)
{
    return sourceValueOr(m_air, entity, 0.0f);
}

// ---- HUDWeaponLabel

int HUDWeaponLabel::getPrimaryValue(Entity* entity)
{
    // The default is -1, so a real amount of 0 stays distinct from having no source.
    return sourceValueOr(m_primary, entity, -1);
}

int HUDWeaponLabel::getSecondaryValue(Entity* entity)
{
    return sourceValueOr(m_secondary, entity, -1);
}

bool HUDWeaponLabel::getShowSlotItem(Entity* entity)
{
    return sourceValueOr(m_showSlotItem, entity, false);
}

CQelString HUDWeaponLabel::getTextValue(Entity* entity)
{
    return sourceValueOr(m_text, entity, CQelString());
}

int HUDWeaponLabel::getSizeIndex(Entity* entity)
{
    return sourceValueOr(m_sizeIndex, entity, -1);
}

int HUDWeaponLabel::getDisplayMode(Entity* entity)
{
    return sourceValueOr(m_displayMode, entity, 0);
}

} // namespace QelGame
