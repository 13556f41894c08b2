/*
 * Computes a fade level on demand from a saved state and an anchor time, with no timer or per-tick
 * step. fadeIn and fadeOut write both through store, and getValue turns the game time passed since
 * the anchor into a level. Only getValue settles a finished fade and fires a done output, so a
 * fade that nobody reads stays in its fading state.
 */
#include "logic/FadeInOutModul.h"

#include <algorithm>

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "logic/FadeInOutEvents.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_FadeInOutModul_fadeIn);
QEL_REGISTER_EVENT(Event_FadeInOutModul_fadeOut);

namespace {
// The share of the time passed, within 0..1; a time of 0 or less (or one
// that is no number) is passed at once.
float share(double passed, float time)
{
    if (!(time > 0.0f))
        return 1.0f;
    const float p = static_cast<float>(passed / time);
    // A game time behind the anchor gives a negative share, which becomes 0; 3 seconds passed of 2
    // give 1.5, cut to 1.
    return p > 0.0f ? std::min(p, 1.0f) : 0.0f;
}
} // namespace

FadeInOutModul::FadeInOutModul(EntityClass* owner)
    : EntityModulContainer(owner), m_fadeInStart(new EventSource(owner, this)),
      m_fadeOutStart(new EventSource(owner, this)), m_fadeInDone(new EventSource(owner, this)),
      m_fadeOutDone(new EventSource(owner, this))
{
}

void FadeInOutModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // The defaults mean off, so an entity that has never faded reads as level 0.
    property_detail::addDefaultItem(stateDescription, m_state, getName() + u"currentstate", 0);
    property_detail::addDefaultItem(stateDescription, m_lastOperation, getName() + u"lastoperation", 0.0);
}

int FadeInOutModul::getState(Entity* entity)
{
    return property_detail::readItem(entity, m_state, 0);
}

double FadeInOutModul::getLastOperation(Entity* entity)
{
    return property_detail::readItem(entity, m_lastOperation, 0.0);
}

void FadeInOutModul::store(Entity* entity, int state, double lastOperation)
{
    property_detail::writeItem(entity, m_state, state);
    property_detail::writeItem(entity, m_lastOperation, lastOperation);
}

double FadeInOutModul::now(Entity* entity)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    return server ? server->getGameTime() : 0.0;
}

float FadeInOutModul::getValue(Entity* entity)
{
    const int state = getState(entity);
    if (state != stateFadingIn && state != stateFadingOut)
        return state == stateOn ? 1.0f : 0.0f;
    const bool in = state == stateFadingIn;
    const double last = getLastOperation(entity);
    const double passed = now(entity) - last;
    const float time = in ? getFadeInTimeValue(entity) : getFadeOutTimeValue(entity);
    // At exactly the fade time the level is at its end but the fade is still open: with a fade-in
    // time of 2, a read after 2.0 seconds returns 1 and leaves the state, and one after 2.1
    // settles it.
    if (passed > time || !(time > 0.0f)) {
        // Stored before the done output fires, so a receiver that reads the level gets the settled
        // value and cannot fire the same output again. The state moves on even when the entity is
        // no EntityInterface and nothing can be sent.
        store(entity, in ? stateOn : stateOff, last);
        if (auto* target = dynamic_cast<EntityInterface*>(entity))
            (in ? m_fadeInDone : m_fadeOutDone)->sendEventsTo(target, entity);
        return in ? 1.0f : 0.0f;
    }
    return in ? share(passed, time) : 1.0f - share(passed, time);
}

void FadeInOutModul::fadeIn(EntityInterface* entity)
{
    const int state = getState(entity);
    const double t = now(entity);
    if (state == stateOff) {
        // Stored before the output fires, so a receiver that calls fadeOut finds the fade running
        // and its change is not overwritten afterwards.
        store(entity, stateFadingIn, t);
        m_fadeInStart->sendEventsTo(entity, entity);
    } else if (state == stateFadingOut) {
        const float fadeOutTime = getFadeOutTimeValue(entity);
        const double passed = t - getLastOperation(entity);
        // The anchor of the level reached, counted in fade-out time.
        if (passed > fadeOutTime || !(fadeOutTime > 0.0f))
            store(entity, stateFadingIn, t);
        else
            store(entity, stateFadingIn, t - fadeOutTime * (1.0 - share(passed, fadeOutTime)));
    }
}

void FadeInOutModul::fadeOut(EntityInterface* entity)
{
    const int state = getState(entity);
    const double t = now(entity);
    if (state == stateOn) {
        store(entity, stateFadingOut, t);
        m_fadeOutStart->sendEventsTo(entity, entity);
    } else if (state == stateFadingIn) {
        const float fadeOutTime = getFadeOutTimeValue(entity);
        const double passed = t - getLastOperation(entity);
        if (passed > fadeOutTime) {
            store(entity, stateFadingOut, t);
            m_fadeOutStart->sendEventsTo(entity, entity);
        } else {
            // The level the fade-in reached, at most 1 when it has completed
            // unread.
            const float reached = share(passed, getFadeInTimeValue(entity));
            // Back-dates the anchor so that getValue continues at the level reached. With a
            // fade-in time of 4, a fade-out time of 2 and 1 second passed, reached is 0.25 and the
            // anchor is t - 1.5; the next read gives 1 - 1.5 / 2 = 0.25.
            store(entity, stateFadingOut, t - fadeOutTime * (1.0 - reached));
        }
    }
}

} // namespace QelGame
