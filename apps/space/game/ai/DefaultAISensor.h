// The sensor through which an AI entity notices what is around it. The game
// entity class files it into its AI sensor slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class DefaultAISensor : public EntityModulContainer {
public:
    explicit DefaultAISensor(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"DefaultAISensor"); }
};

} // namespace QelGame
