// The module that steers an entity by its goals. The game entity class files
// it into its AI slot; the goals and their rules build on it.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class AIController : public EntityModulContainer {
public:
    explicit AIController(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"AIController"); }
};

} // namespace QelGame
