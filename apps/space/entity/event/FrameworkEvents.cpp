/*
 * Registers the event classes whose codes, parameters and module calls are all written inline in
 * the header.
 */
#include "event/FrameworkEvents.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_PointSenderModul_activate);
QEL_REGISTER_EVENT(Event_RemoteEventReceiver_triggerEventSimple);
QEL_REGISTER_EVENT(Event_RemoteEventReceiver_triggerEvent);
QEL_REGISTER_EVENT(Event_RemoteEventSender_sendEvent);
QEL_REGISTER_EVENT(Event_EventDistributorModul_activate);

} // namespace QelGame
