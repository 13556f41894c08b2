// The effect overlay's events: start, stop or stop all of the named screen
// effects of the entity they are delivered to.
#pragma once

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "hud/HUDEffectOverlay.h"

namespace QelGame {

// Carries the effect's name to the overlay and starts that effect for the target entity. The
// sender is ignored, so the outcome depends on the target and the name alone.
class Event_HUDEffectOverlay_activateEffect
    : public ModulEvent<Event_HUDEffectOverlay_activateEffect, 5764, HUDEffectOverlay> {
public:
    CQelString name;
    // Ties the member to the parameter key "name"; the deactivating event uses the same key.
    static auto params() { return std::make_tuple(eventParam(u"name", &Event_HUDEffectOverlay_activateEffect::name)); }
    void call(HUDEffectOverlay& m, EntityInterface* target, Entity* /*sender*/) { m.activateEffect(target, name); }
};
using Event_HUDEffectOverlay_activateEffectCreator = EventCreatorOf<Event_HUDEffectOverlay_activateEffect>;

// The counterpart of the activating event: it has to carry the same name to stop the effect that
// one started.
class Event_HUDEffectOverlay_deactivateEffect
    : public ModulEvent<Event_HUDEffectOverlay_deactivateEffect, 5765, HUDEffectOverlay> {
public:
    CQelString name;
    static auto params()
    {
        return std::make_tuple(eventParam(u"name", &Event_HUDEffectOverlay_deactivateEffect::name));
    }
    void call(HUDEffectOverlay& m, EntityInterface* target, Entity* /*sender*/) { m.deactivateEffect(target, name); }
};
using Event_HUDEffectOverlay_deactivateEffectCreator = EventCreatorOf<Event_HUDEffectOverlay_deactivateEffect>;

// Has no parameters, because the target entity alone decides what is stopped.
class Event_HUDEffectOverlay_clearAllEffects
    : public ModulEvent<Event_HUDEffectOverlay_clearAllEffects, 5766, HUDEffectOverlay> {
public:
    void call(HUDEffectOverlay& m, EntityInterface* target, Entity* /*sender*/) { m.clearAllEffects(target); }
};
using Event_HUDEffectOverlay_clearAllEffectsCreator = EventCreatorOf<Event_HUDEffectOverlay_clearAllEffects>;

} // namespace QelGame
