// Access to one item of an entity's instance data through the item a module
// kept when its class was compiled. Blocks laid out before the item was
// added have no room for it: reads there give the item's default and writes
// change nothing.
#pragma once

#include "entity/Entity.h"
#include "io/NodeItem.h"

namespace QelGame {

inline bool nodeHolds(CNode* node, CNodeItem* item)
{
    return node && item && item->getPosition() + item->getSize() <= node->getSize();
}

template <class T>
T readEntitySlot(Entity* entity, CDefaultItem<T>* item)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    if (nodeHolds(node, item))
        return item->get(node);
    return item ? item->getDefault() : T{};
}

// False when the entity's block has no room for the item.
template <class T>
bool writeEntitySlot(Entity* entity, CDefaultItem<T>* item, const T& value)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    if (!nodeHolds(node, item))
        return false;
    item->set(node, value);
    return true;
}

} // namespace QelGame
