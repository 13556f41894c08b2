// The module through which an entity uses, picks up and puts away items. The
// game entity class files it into its use-item slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class UseItemModul : public EntityModulContainer {
public:
    explicit UseItemModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"UseItemModul"); }
};

} // namespace QelGame
