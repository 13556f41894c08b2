// The content of a HUD list box: the entries an entity's list shows and the
// notices of the user's choices. The game's terminals implement it; the list
// box keeps a pointer that it does not own and hands on only indices of
// entries the model has.
#pragma once

#include "text/QelString.h"

namespace QelGame {

class Entity;
class EntityInterface;

class IListBoxDataModel {
public:
    // The number of entries of the entity's list.
    virtual int getItemCount(Entity* entity) = 0;
    // The text of entry index (0 <= index < getItemCount).
    virtual CQelString getItemText(Entity* entity, int index) = 0;
    // The user selected the entry.
    virtual void selectItem(EntityInterface* entity, int index) = 0;
    // The user activated the entry.
    virtual void activateItem(EntityInterface* entity, int index) = 0;

protected:
    ~IListBoxDataModel() = default;
};

} // namespace QelGame
