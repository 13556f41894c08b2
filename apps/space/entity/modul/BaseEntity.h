// The common root of entity classes and entity modules: the two operations
// every part of an entity's module graph answers, both empty here.
#pragma once

#include "core/QelOB.h"

namespace QelGame {

class Entity;
class EntityInterface;
class Event;

class BaseEntity : public ReferenceADR {
public:
    using CQelOB::receiveEvent;

    ~BaseEntity() override = default;
    virtual void think(EntityInterface* /*entity*/, double /*seconds*/) {}
    virtual void receiveEvent(EntityInterface* /*target*/, Entity* /*sender*/, Event* /*event*/) {}
};

} // namespace QelGame
