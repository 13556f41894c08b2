// An entity argument of an event, kept by entity code as the sender of a
// queued event is: when the entity is gone before the event is delivered,
// the argument reads null instead of a dangling pointer.
#pragma once

#include "core/QelOB.h"

namespace QelGame {

class Entity;

class EventEntityParam {
public:
    EventEntityParam() = default;
    explicit EventEntityParam(Entity* entity) { set(entity); }
    void set(Entity* entity);
    // The entity registered under the code with the server, null when none.
    Entity* get() const;
    const SCode& getCode() const { return m_code; }
    void setCode(const SCode& code) { m_code = code; }

private:
    SCode m_code;
};

} // namespace QelGame
