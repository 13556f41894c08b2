// The event of the help module's show.
#pragma once

#include "event/EventCompanions.h"
#include "item/HelpModul.h"

namespace QelGame {

class Event_HelpModul_show : public ModulEvent<Event_HelpModul_show, 22019, HelpModul> {
public:
    void call(HelpModul& m, EntityInterface* entity, Entity* /*sender*/) { m.show(entity); }
};
using Event_HelpModul_showCreator = EventCreatorOf<Event_HelpModul_show>;

} // namespace QelGame
