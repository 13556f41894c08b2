// The event of the sign module.
#pragma once

#include "event/EventCompanions.h"
#include "model/DynamicMaterialModul.h"

namespace QelGame {

class Event_SignModul_updateText : public ModulEvent<Event_SignModul_updateText, 2822, SignModul> {
public:
    void call(SignModul& m, EntityInterface* entity, Entity* /*sender*/) { m.updateText(entity); }
};
using Event_SignModul_updateTextCreator = EventCreatorOf<Event_SignModul_updateText>;

} // namespace QelGame
