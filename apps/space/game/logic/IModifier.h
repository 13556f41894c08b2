// What an activator offers and applies to the entity it found: a modifier
// answers, with testOnly, whether it applies to the target now, and without
// it applies itself and answers whether it did. The hit record is the one of
// the activator's ray (its distance and hit point), null when the activator
// found the target otherwise.
#pragma once

namespace QelGame {

class Entity;
class EntityInterface;
struct NetRayResult;

class IModifier {
public:
    virtual bool modify(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) = 0;

protected:
    ~IModifier() = default;
};

} // namespace QelGame
