// A target modifier that fires its event output towards the target when it
// is applied; it applies to every target.
#pragma once

#include "logic/EntityModifier.h"

namespace QelGame {

class EventSource;

class StaticEventModifier : public EntityModifier {
public:
    // The output is made for the owner as a child.
    explicit StaticEventModifier(EntityClass* owner);

    // No target: false. testOnly: true. Otherwise the output fires with the
    // user as entity and the target as other entity: true.
    bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override;

    EventSource* getEventSource() const { return m_output; }

private:
    EventSource* m_output; // a child: the container holds it
};

} // namespace QelGame
