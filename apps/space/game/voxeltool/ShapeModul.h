// The module that gives a voxel tool the shape it places or digs. The game
// entity class files it into its shape slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class ShapeModul : public EntityModulContainer {
public:
    explicit ShapeModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"ShapeModul"); }
};

} // namespace QelGame
