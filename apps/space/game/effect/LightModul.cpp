/*
 * Keeps one client light for an entity in step with the module's value sources. The functions
 * share the light pointer kept in the entity's item, where null means no light. updateLight, which
 * the event calls, compares that pointer with the active value and then creates, refreshes or
 * destroys. doRegister has to run first, because it sets up the m_handle through which the pointer
 * is read and written.
 */
#include "effect/LightModul.h"

#include "effect/LightEvents.h"
#include "entity/Entity.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_LightModul_updateLight);

void LightModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // The module's name is part of the item name, so modules named A and B in one class keep
    // separate lights, in ALightEntity and BLightEntity.
    property_detail::addDefaultItem<void*>(stateDescription, m_handle, getName() + u"LightEntity", nullptr);
}

NetLight* LightModul::getLightHandle(Entity* entity)
{
    return static_cast<NetLight*>(property_detail::readItem<void*>(entity, m_handle, nullptr));
}

void LightModul::setLightHandle(Entity* entity, NetLight* light)
{
    property_detail::writeItem<void*>(entity, m_handle, light);
}

bool LightModul::hasLight(Entity* entity)
{
    return getLightHandle(entity) != nullptr;
}

void LightModul::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    // An entity that starts inactive gets no light here; a later updateLight makes it once the
    // source answers true.
    if (getActiveValue(entity))
        createLight(entity);
}

void LightModul::destroyEntity(EntityInterface* entity)
{
    destroyLight(entity);
    EntityModulContainer::destroyEntity(entity);
}

void LightModul::destroy(EntityInterface* entity)
{
    // After a destroyEntity the handle is already null, so this call does nothing and the light is
    // not destroyed twice.
    destroyLight(entity);
    EntityModulContainer::destroy(entity);
}

void LightModul::updateLight(EntityInterface* entity)
{
    // With no light and an inactive source nothing happens; the other three combinations each lead
    // to one call.
    const bool active = getActiveValue(entity);
    if (!hasLight(entity)) {
        if (active)
            createLight(entity);
    } else if (active) {
        updateLightParameters(entity);
    } else {
        destroyLight(entity);
    }
}

void LightModul::createLight(EntityInterface* entity)
{
    if (!entity)
        return;
    // Making a second light here would overwrite the handle, and the first could no longer be
    // found to destroy it.
    if (hasLight(entity)) {
        updateLightParameters(entity);
        return;
    }
    ServerCore* server = entity->getServer();
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    NetLight* light = net ? net->createLight(getPositionValue(entity)) : nullptr;
    // An entity laid out without the item could not give the light back.
    if (!light || !property_detail::holds(entity, m_handle)) {
        if (light)
            light->Destroy();
        return;
    }
    // The handle must be stored before the parameters are pushed, because updateLightParameters
    // fetches the light from the item and returns at once when it finds null.
    setLightHandle(entity, light);
    updateLightParameters(entity);
    if (NetEntity* world = entity->getEntity()) {
        if (getFollowTransformValue(entity))
            light->setParentFollow(world);
        else
            light->setParent(world);
    }
    // Group, shadow and parent are set only at creation; updateLightParameters does not touch
    // them.
    light->setLightGroup(getLightGroupValue(entity));
    light->setShadow(getShadowValue(entity));
}

void LightModul::updateLightParameters(EntityInterface* entity)
{
    NetLight* light = getLightHandle(entity);
    if (!light)
        return;
    // Read once and used twice: the specular colour has no source of its own and takes the diffuse
    // value.
    const CVector4 diffuse = getDiffuseValue(entity);
    light->setPosition(getPositionValue(entity));
    light->setAmbient(getAmbientValue(entity));
    light->setAppearance(getAppearanceValue(entity));
    light->setAppearanceStep(getAppearanceStepValue(entity));
    light->setDiffuse(diffuse);
    light->setMaxDistance(getMaxDistanceValue(entity));
    light->setFactor(getFactorValue(entity));
    light->setAttenuation(getAttenuationValue(entity));
    light->setSpotDirection(getSpotDirectionValue(entity));
    light->setSpotExponent(getSpotExponentValue(entity));
    light->setSpotCutoff(getSpotCutoffValue(entity));
    light->setSpecular(diffuse);
    light->setRandomAppearanceStart(getRandomAppearanceStartValue(entity));
}

void LightModul::destroyLight(EntityInterface* entity)
{
    NetLight* light = getLightHandle(entity);
    if (!light)
        return;
    // The item is cleared first, so hasLight already answers false while the light is being
    // destroyed.
    setLightHandle(entity, nullptr);
    light->Destroy();
}

} // namespace QelGame
