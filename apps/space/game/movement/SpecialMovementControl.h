// The control of an entity that takes a user over and moves it (a ladder, a
// boat): the game entity class files it into its special movement slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class SpecialMovementControl : public EntityModulContainer {
public:
    explicit SpecialMovementControl(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"SpecialMovementControl"); }
};

} // namespace QelGame
