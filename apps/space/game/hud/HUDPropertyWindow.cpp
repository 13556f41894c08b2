/*
 * Registers the update event and passes the user's two decisions on to event sources that the
 * constructor makes with this element as parent, so both exist before accept or cancel can run.
 */
#include "hud/HUDPropertyWindow.h"

#include "event/EventSource.h"
#include "hud/HUDPropertyWindowEvents.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_HUDPropertyWindow_updateView);

HUDPropertyWindow::HUDPropertyWindow(EntityClass* owner, BaseHUD* hudParent)
    : BaseHUD(owner, hudParent), m_accept(new EventSource(owner, this)), m_cancel(new EventSource(owner, this))
{
}

void HUDPropertyWindow::accept(EntityInterface* entity)
{
    m_accept->sendEventsTo(entity, entity);
}

void HUDPropertyWindow::cancel(EntityInterface* entity)
{
    m_cancel->sendEventsTo(entity, entity);
}

} // namespace QelGame
