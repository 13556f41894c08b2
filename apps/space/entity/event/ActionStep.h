// A running action as the delivery queue sees it: a numbered step to run
// later and the entity it works on. The game's action instances implement it.
#pragma once

#include "core/QelOB.h"

namespace QelGame {

class Entity;

class ActionStep : public ReferenceADR {
public:
    ~ActionStep() override = default;
    virtual void runStep(int id) = 0;
    virtual Entity* getEntity() = 0;
};

} // namespace QelGame
