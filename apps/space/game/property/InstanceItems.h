// Reading and writing a module's item in an entity's instance block. A block
// laid out before the item was added has no room for it: reads give the
// fallback, writes change nothing.
#pragma once

#include "entity/Entity.h"
#include "io/NodeItem.h"

namespace QelGame::game_items {

inline bool holds(Entity* entity, CNodeItem* item)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    return node && item && item->getPosition() + item->getSize() <= node->getSize();
}

template <class T>
T read(Entity* entity, CDefaultItem<T>* item, const T& fallback)
{
    return holds(entity, item) ? item->get(entity->getNode()) : fallback;
}

template <class T>
void write(Entity* entity, CDefaultItem<T>* item, const T& value)
{
    if (holds(entity, item))
        item->set(entity->getNode(), value);
}

// The module's item, added once.
template <class T>
void addOnce(CNodeDescription* description, CDefaultItem<T>*& item, const CQelString& name, const T& initial)
{
    if (!item && description)
        item = static_cast<CDefaultItem<T>*>(description->addItem(new CDefaultItem<T>(name, 0, initial)));
}

} // namespace QelGame::game_items
