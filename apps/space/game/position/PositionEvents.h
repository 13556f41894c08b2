// The position generator's generate event.
#pragma once

#include "event/EventCompanions.h"
#include "position/PositionModuls.h"

namespace QelGame {

// Hands a generate request over to the position generator: the receiving entity is passed on to
// generate, while the sender is ignored and has no influence on the burst.
class Event_PositionGenerator_generate
    : public ModulEvent<Event_PositionGenerator_generate, 2026, PositionGenerator> {
public:
    void call(PositionGenerator& generator, EntityInterface* entity, Entity* /*sender*/)
    {
        generator.generate(entity);
    }
};
using Event_PositionGenerator_generateCreator = EventCreatorOf<Event_PositionGenerator_generate>;

} // namespace QelGame
