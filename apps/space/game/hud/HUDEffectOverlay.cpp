#include "hud/HUDEffectOverlay.h"

#include "entity/Entity.h"
#include "hud/HUDEffectEvents.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_HUDEffectOverlay_activateEffect);
QEL_REGISTER_EVENT(Event_HUDEffectOverlay_deactivateEffect);
QEL_REGISTER_EVENT(Event_HUDEffectOverlay_clearAllEffects);

// ---- HUDEffect

void HUDEffect::addOneEffect(HUDOneEffect* effect)
{
    if (effect)
        m_effects.emplace_back(effect);
}

HUDOneEffect* HUDEffect::getOneEffect(int index) const
{
    return index >= 0 && index < getOneEffectCount() ? m_effects[static_cast<size_t>(index)].get() : nullptr;
}

// ---- HUDEffectOverlay

HUDEffectOverlay::~HUDEffectOverlay() = default;

HUDEffect* HUDEffectOverlay::createEffect(const CQelString& name)
{
    auto* effect = new HUDEffect(this, name);
    m_effects.emplace_back(effect);
    m_byName.emplace(name, effect);
    return effect;
}

HUDEffect* HUDEffectOverlay::getEffect(int index) const
{
    return index >= 0 && index < getEffectCount() ? m_effects[static_cast<size_t>(index)].get() : nullptr;
}

HUDEffect* HUDEffectOverlay::findEffect(const CQelString& name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

void HUDEffectOverlay::sendName(Entity* entity, int type, const CQelString& name)
{
    if (!findEffect(name))
        return;
    CQelString payload(name);
    sendToClients(entity, this, type, 0, &payload);
}

void HUDEffectOverlay::activateEffect(Entity* entity, const CQelString& name)
{
    sendName(entity, messageActivate, name);
}

void HUDEffectOverlay::deactivateEffect(Entity* entity, const CQelString& name)
{
    sendName(entity, messageDeactivate, name);
}

void HUDEffectOverlay::clearAllEffects(Entity* entity)
{
    sendToClients(entity, this, messageClearAll, 0, nullptr);
}

void HUDEffectOverlay::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    BaseHUD::notifyAll(entity, code, argument);
    if (code == noticeResurrected)
        clearAllEffects(entity);
}

} // namespace QelGame
