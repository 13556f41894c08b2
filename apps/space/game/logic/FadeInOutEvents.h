// The two events of the fade module: no parameters.
#pragma once

#include "event/EventCompanions.h"
#include "logic/FadeInOutModul.h"

namespace QelGame {

class Event_FadeInOutModul_fadeIn : public ModulEvent<Event_FadeInOutModul_fadeIn, 2034, FadeInOutModul> {
public:
    // The sender plays no part. Repeating the event while the module is on or fading in changes
    // nothing, since fadeIn acts only from off or fading out.
    void call(FadeInOutModul& m, EntityInterface* entity, Entity* /*sender*/) { m.fadeIn(entity); }
};
using Event_FadeInOutModul_fadeInCreator = EventCreatorOf<Event_FadeInOutModul_fadeIn>;

class Event_FadeInOutModul_fadeOut : public ModulEvent<Event_FadeInOutModul_fadeOut, 2035, FadeInOutModul> {
public:
    // Likewise has an effect only from on or fading in.
    void call(FadeInOutModul& m, EntityInterface* entity, Entity* /*sender*/) { m.fadeOut(entity); }
};
using Event_FadeInOutModul_fadeOutCreator = EventCreatorOf<Event_FadeInOutModul_fadeOut>;

} // namespace QelGame
