// The module through which an entity uses, picks up and puts away items. The
// game entity class files it into its use-item slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class UseItemModul : public EntityModulContainer {
public:
    explicit UseItemModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"UseItemModul"); }
    // Takes the found entity up for the entity; false when it does not.
    // Nothing is taken here: the use-item behaviour fills it in.
    virtual bool pickUpEntity(EntityInterface* /*entity*/, Entity* /*found*/) { return false; }
    // Takes an item of the class from the entity's inventory into use;
    // false when it does not (nothing is taken here either).
    virtual bool equipItemOfClass(Entity* /*entity*/, EntityClass* /*itemClass*/) { return false; }

    // Un-use: the item goes back into the holder's hand (esEquiped). The
    // use slots come with the rest of the module.
    virtual void takeFromHand(Entity* holder, Entity* item);
    // Un-equip: an item out for use (esUseAble or above) goes back into the
    // holder's inventory; any other is left alone.
    virtual void returnToInventory(Entity* holder, Entity* item);
};

} // namespace QelGame
