// The base of the modules that tell which team an entity belongs to. The game
// entity class files it into its team slot; the team kinds build on it.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class TeamModul : public EntityModulContainer {
public:
    explicit TeamModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"TeamModul"); }
};

} // namespace QelGame
