// The event of the entity creator's createInstance: where the new entity
// stands ("pos"), its rotation angles ("rot") and the text for its value
// module ("strvalue").
#pragma once

#include "creator/EntityCreatorModul.h"
#include "event/EventCompanions.h"

namespace QelGame {

class Event_EntityCreatorModul_createInstance
    : public ModulEvent<Event_EntityCreatorModul_createInstance, 2027, EntityCreatorModul> {
public:
    CVector3 position = CVector3(0, 0, 0);
    CVector3 rotation = CVector3(1, 1, 1);
    CQelString text;
    static auto params()
    {
        using E = Event_EntityCreatorModul_createInstance;
        return std::make_tuple(eventParam(u"pos", &E::position), eventParam(u"rot", &E::rotation),
                               eventParam(u"strvalue", &E::text));
    }
    void call(EntityCreatorModul& m, EntityInterface* entity, Entity* /*sender*/)
    {
        m.createInstance(entity, position, rotation, text);
    }
};
using Event_EntityCreatorModul_createInstanceCreator = EventCreatorOf<Event_EntityCreatorModul_createInstance>;

} // namespace QelGame
