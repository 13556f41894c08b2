// The module of an entity that offers a command terminal. The game entity
// class files it into its command terminal slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class CommandTerminalModul : public EntityModulContainer {
public:
    explicit CommandTerminalModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"CommandTerminalModul"); }
};

} // namespace QelGame
