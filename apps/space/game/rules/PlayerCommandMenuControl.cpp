/*
 * Switches an entity between the HUD windows through one stored code. openWindow and hideAll
 * change the code and fire the sources; tab and escape choose what to do from the current code,
 * and notifyAll ends in hideAll. The sources fire before the new code is stored, so whoever asks
 * for the open window while sendEvents runs still gets the old one.
 */
#include "rules/PlayerCommandMenuControl.h"

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "io/NodeItem.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"

namespace QelGame {

namespace {
// True for 1 to 4, the codes that have sources; 0, 5 or a negative code fails and must not index
// m_sources.
bool isWindow(int code)
{
    return code > PlayerCommandMenuControl::windowNone && code < PlayerCommandMenuControl::kWindowCount;
}
} // namespace

PlayerCommandMenuControl::PlayerCommandMenuControl(EntityClass* owner) : EntityModulContainer(owner)
{
    // The children in this order: inventory, trade, command, property, each
    // opened before closed.
    for (int window : {windowInventory, windowTrade, windowCommand, windowProperty}) {
        m_sources[window].opened = new EventSource(owner, this);
        m_sources[window].closed = new EventSource(owner, this);
    }
}

void PlayerCommandMenuControl::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_openedWindowItem, getName() + u"OpenedWindow", 0);
}

void PlayerCommandMenuControl::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    EntityModulContainer::notifyAll(entity, code, argument);
    hideAll(entity);
}

int PlayerCommandMenuControl::getOpenedWindow(Entity* entity) const
{
    const int code = property_detail::readItem(entity, m_openedWindowItem, 0);
    return isWindow(code) ? code : windowNone;
}

void PlayerCommandMenuControl::storeOpenedWindow(Entity* entity, int code)
{
    // The code goes in unchecked; getOpenedWindow applies the range check on reading.
    property_detail::writeItem(entity, m_openedWindowItem, code);
}

void PlayerCommandMenuControl::openWindow(EntityInterface* entity, int window)
{
    const int open = getOpenedWindow(entity);
    if (open == window)
        return;
    // With nothing open there is no closed source to fire, and a setter may have cleared a place
    // to null. Going from trade to inventory fires trade closed, then inventory opened, then
    // stores 1.
    if (EventSource* closed = isWindow(open) ? m_sources[open].closed : nullptr)
        closed->sendEvents(entity);
    if (EventSource* opened = m_sources[window].opened)
        opened->sendEvents(entity);
    storeOpenedWindow(entity, window);
}

void PlayerCommandMenuControl::hideAll(EntityInterface* entity)
{
    // A code outside the windows read from a save is cleared without a
    // source firing.
    if (property_detail::readItem(entity, m_openedWindowItem, 0) == windowNone)
        return;
    // A stored 7 gets past the check above but reads as windowNone here, so just the reset to 0
    // below takes effect.
    const int open = getOpenedWindow(entity);
    if (EventSource* closed = isWindow(open) ? m_sources[open].closed : nullptr)
        closed->sendEvents(entity);
    storeOpenedWindow(entity, windowNone);
}

void PlayerCommandMenuControl::escape(EntityInterface* entity)
{
    if (getOpenedWindow(entity) != windowNone) {
        hideAll(entity);
        return;
    }
    if (NetPlayer* player = entity ? entity->ei_getPlayer() : nullptr)
        player->changeToMenu();
}

void PlayerCommandMenuControl::tab(EntityInterface* entity)
{
    if (getOpenedWindow(entity) == windowNone)
        openInventory(entity);
    else
        hideAll(entity);
}

void PlayerCommandMenuControl::replace(EventSource*& place, EventSource* source)
{
    // A source that is already a child is not registered again, so one source can serve several
    // places. The source that is replaced stays a child; just the place stops pointing at it.
    if (source && getIndexOfModul(source) < 0)
        registerModul(source);
    place = source;
}

} // namespace QelGame
