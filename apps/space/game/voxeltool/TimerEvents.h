// The event of the timer module: start it in "time" seconds.
#pragma once

#include <tuple>

#include "event/EventCompanions.h"
#include "voxeltool/TimerModul.h"

namespace QelGame {

class Event_TimerModul_triggerIn : public ModulEvent<Event_TimerModul_triggerIn, 12431, TimerModul> {
public:
    float time = 0;
    static auto params() { return std::make_tuple(eventParam(u"time", &Event_TimerModul_triggerIn::time)); }
    void call(TimerModul& m, EntityInterface* entity, Entity* /*sender*/) { m.triggerIn(entity, double(time)); }
};
using Event_TimerModul_triggerInCreator = EventCreatorOf<Event_TimerModul_triggerIn>;

} // namespace QelGame
