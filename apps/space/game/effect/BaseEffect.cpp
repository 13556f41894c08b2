/*
 * Keeps one NetEffect per module and shows it for entities as instances. precache has the subclass
 * create the effect; until then showInstance answers null, and enable and the activate calls show
 * nothing. Whether an entity's attached instance is on is kept in two items of that entity, a
 * pointer and a flag, which are changed together. createEntity, destroyEntity and afterLoad switch
 * that instance along with the entity's own life.
 */
#include "effect/BaseEffect.h"

#include "effect/BaseEffectEvents.h"
#include "entity/Entity.h"
#include "modul/Value.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_BaseEffect_activate);
QEL_REGISTER_EVENT(Event_BaseEffect_activateDirection);
QEL_REGISTER_EVENT(Event_BaseEffect_enable);
QEL_REGISTER_EVENT(Event_BaseEffect_disable);

BaseEffect::~BaseEffect()
{
    if (m_effect)
        m_effect->Destroy();
}

void BaseEffect::setEffect(NetEffect* effect)
{
    // Setting the effect already held must not destroy it, as the pointer stays in use. Null
    // destroys the old effect and leaves none.
    if (m_effect && m_effect != effect)
        m_effect->Destroy();
    m_effect = effect;
}

void BaseEffect::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // The module's name keeps the items of several effects in one entity class apart: a module
    // named Glow gets GlowActiveEffect and GlowEnabledEffect.
    property_detail::addDefaultItem<void*>(stateDescription, m_activeEffect, getName() + u"ActiveEffect", nullptr);
    property_detail::addDefaultItem(stateDescription, m_enabledEffect, getName() + u"EnabledEffect", false);
}

void BaseEffect::afterLoad(EntityInterface* entity)
{
    EntityModulContainer::afterLoad(entity);
    // The instance of before the save is gone with the client that showed it.
    if (isEffectEnabled(entity)) {
        // The old pointer is cleared without Destroy, because it refers to nothing in this run.
        // The flag must be cleared too, or enable would return at once; if no new instance can be
        // made, the effect stays off.
        setActiveEffect(entity, nullptr);
        setEffectEnabled(entity, false);
        enable(entity);
    }
}

void BaseEffect::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    if (m_startEnabled)
        enable(entity);
}

void BaseEffect::destroyEntity(EntityInterface* entity)
{
    if (isEffectEnabled(entity))
        disable(entity);
    EntityModulContainer::destroyEntity(entity);
}

void BaseEffect::precache()
{
    EntityModulContainer::precache();
    NetSystem* net = getNetSystem();
    if (!net)
        return;
    // An effect without material (drawn untextured) has no file to load.
    if (!description.materialName.isEmpty())
        net->precacheMaterial(description.materialName);
    // A repeated precache asks for the material again but keeps the effect, so instances go on
    // using the same one.
    if (m_effect)
        return;
    // createEffect may leave m_effect null, as the base does, so the name is given only after a
    // second check. The next precache then tries again.
    createEffect();
    if (m_effect)
        m_effect->setName(getUniqueName());
}

void BaseEffect::getEffectDescription(BaseEffectDescription& record)
{
    record = description;
}

void BaseEffect::getInstanceParameters(Entity* /*entity*/, BaseEffectInstanceParameters& out)
{
    out = BaseEffectInstanceParameters();
}

void BaseEffect::getMaterial(NetParticleMaterial& out)
{
    BaseEffectDescription record;
    // Read through the virtual call, not from the member, so a subclass that overrides the
    // description also changes the material built from it.
    getEffectDescription(record);
    out.material = record.materialName;
    out.textureFile = record.spriteBitmap;
    out.alphaFile = record.spriteBitmap2;
    out.bitmapType = record.spriteBitmapMode;
    out.lighting = record.spriteBlend;
    out.alphaTest = record.spriteValueA;
    out.alphaValue = record.spriteAlpha;
    out.blendingMode = record.spriteValueB;
    out.brightness = record.spriteBrightness;
}

NetEffectInstance* BaseEffect::showInstance(EntityInterface* entity, const CVector3& position,
                                            const CVector3& direction)
{
    NetSystem* net = getNetSystem();
    if (!net || !m_effect)
        return nullptr;
    BaseEffectInstanceParameters parameters;
    getInstanceParameters(entity, parameters);
    // intValue is passed before floatValue, the reverse of their order in the struct.
    return net->createEffectInstance(m_effect, position, direction, parameters.sizeX, parameters.sizeY,
                                     parameters.intValue, parameters.floatValue);
}

void BaseEffect::enable(EntityInterface* entity)
{
    // Enabling twice would overwrite the stored pointer, and disable could then no longer reach
    // the first instance.
    if (!entity || isEffectEnabled(entity))
        return;
    NetEffectInstance* instance = showInstance(entity, getEffectPosition(entity), getEffectDirection(entity));
    if (!instance)
        return;
    instance->setParent(entity->getEntity());
    // Any other instance ends by itself, and the client frees it then.
    if (lifetime < 0) {
        // With a lifetime of -1 the instance is stored and a second enable does nothing. With the
        // default 5.0 nothing is stored, so each enable shows another instance and disable has
        // none to end.
        setActiveEffect(entity, instance);
        setEffectEnabled(entity, true);
    }
}

void BaseEffect::disable(EntityInterface* entity)
{
    if (!isEffectEnabled(entity))
        return;
    // The flag alone decides whether the effect is on; the pointer may still be null, and both
    // items are reset either way.
    if (NetEffectInstance* instance = getActiveEffect(entity))
        instance->Destroy();
    setActiveEffect(entity, nullptr);
    setEffectEnabled(entity, false);
}

void BaseEffect::activate(EntityInterface* entity, const CVector3& position)
{
    activateDirection(entity, position, CVector3(0, 0, 1));
}

void BaseEffect::activateDirection(EntityInterface* entity, const CVector3& position, const CVector3& direction)
{
    if (!entity)
        return;
    const int state = entity->getEntityState();
    if (state != esWorld && state != esUsed && state != esEquiped)
        return;
    // The instance is not stored, so disable and destroyEntity leave it alone.
    showInstance(entity, position, direction);
}

CVector3 BaseEffect::getEffectPosition(Entity* entity)
{
    return m_position ? m_position->getValue(entity) : CVector3(0, 0, 0);
}

CVector3 BaseEffect::getEffectDirection(Entity* entity)
{
    return m_direction ? m_direction->getValue(entity) : CVector3(1, 0, 0);
}

NetEffectInstance* BaseEffect::getActiveEffect(Entity* entity)
{
    // The item is laid out as void*, so the type is restored here; setActiveEffect must stay the
    // only writer for the cast to hold.
    return static_cast<NetEffectInstance*>(property_detail::readItem<void*>(entity, m_activeEffect, nullptr));
}

void BaseEffect::setActiveEffect(Entity* entity, NetEffectInstance* instance)
{
    property_detail::writeItem<void*>(entity, m_activeEffect, instance);
}

bool BaseEffect::isEffectEnabled(Entity* entity)
{
    return property_detail::readItem(entity, m_enabledEffect, false);
}

void BaseEffect::setEffectEnabled(Entity* entity, bool enabled)
{
    property_detail::writeItem(entity, m_enabledEffect, enabled);
}

} // namespace QelGame
