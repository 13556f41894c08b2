// The module whose properties a property window shows. The game entity class
// files it into its property window slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class PropertyWindowModul : public EntityModulContainer {
public:
    explicit PropertyWindowModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"PropertyWindowModul"); }
};

} // namespace QelGame
