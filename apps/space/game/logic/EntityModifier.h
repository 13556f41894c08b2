// The base of the modules through which a user entity acts on another one
// (pick up, drag, push, use, ...). As a modifier it forwards to
// modify_entity, which by default applies only to game entity instances and
// then asks modifyGameEntity; the concrete modifiers replace it.
#pragma once

#include "logic/IModifier.h"
#include "modul/EntityModulContainer.h"

namespace QelGame {

class EntityModifier : public EntityModulContainer, public IModifier {
public:
    explicit EntityModifier(EntityClass* owner) : EntityModulContainer(owner) {}

    bool modify(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override
    {
        return modify_entity(user, target, testOnly, hit);
    }
    virtual bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit);
    // A target that is a game entity instance; nothing applies by default.
    virtual bool modifyGameEntity(EntityInterface* /*user*/, Entity* /*target*/, bool /*testOnly*/, NetRayResult* /*hit*/)
    {
        return false;
    }
};

} // namespace QelGame
