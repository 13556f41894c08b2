// The player class's view-bobbing switch as a value source: the engine
// setting "Bobbing", read through the server's client at every ask. The
// movement module of the player reads it to decide whether the view bobs.
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

namespace QelGame {

class BobbingEngineAccess : public EntityModulContainer, public IValue<bool> {
public:
    explicit BobbingEngineAccess(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"BobbingEngineAccess"); }

    // The setting reached through the context entity's server (the module's
    // own without a context); false without a server, a client or settings.
    bool getValue(Entity* context) override;
};

} // namespace QelGame
