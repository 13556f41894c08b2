// The events of the static model.
#pragma once

#include "event/EventCompanions.h"
#include "model/StaticModel.h"

namespace QelGame {

// Carries no parameters, since the new state follows from the one the model has. It is typed to
// StaticModel and has its own id, apart from the visibility events of the general model module.
class Event_StaticModel_swapVisible : public ModulEvent<Event_StaticModel_swapVisible, 2022, StaticModel> {
public:
    void call(StaticModel& m, EntityInterface* entity, Entity* /*sender*/) { m.swapVisible(entity); }
};
using Event_StaticModel_swapVisibleCreator = EventCreatorOf<Event_StaticModel_swapVisible>;

class Event_StaticModel_setVisible : public ModulEvent<Event_StaticModel_setVisible, 2023, StaticModel> {
public:
    // An event sent without a value shows the model.
    bool vis = true;
    static auto params() { return std::make_tuple(eventParam(u"vis", &Event_StaticModel_setVisible::vis)); }
    void call(StaticModel& m, EntityInterface* entity, Entity* /*sender*/) { m.setVisible(entity, vis); }
};
using Event_StaticModel_setVisibleCreator = EventCreatorOf<Event_StaticModel_setVisible>;

} // namespace QelGame
