// Reading and writing a property module's item in an entity's block. A block
// laid out before the item was added has no room for it: reads give the
// default, writes change nothing.
#pragma once

#include "entity/Entity.h"
#include "io/NodeItem.h"

namespace QelGame {

// Whether the node's block has room for the item. The item's own type is
// kept, so that a final size is known without a virtual call.
template <class Item>
bool nodeHoldsItem(CNode* node, Item* item)
{
    return node && item && item->getPosition() + item->getSize() <= node->getSize();
}

} // namespace QelGame

namespace QelGame::property_detail {

template <class Item>
bool holds(Entity* entity, Item* item)
{
    return nodeHoldsItem(entity ? entity->getNode() : nullptr, item);
}

template <class T>
T readItem(Entity* entity, CDefaultItem<T>* item, const T& defaultValue)
{
    return holds(entity, item) ? item->get(entity->getNode()) : defaultValue;
}

template <class T>
void writeItem(Entity* entity, CDefaultItem<T>* item, const T& value)
{
    if (holds(entity, item))
        item->set(entity->getNode(), value);
}

// The module's item, added once: a second registration keeps the first.
template <class T>
void addDefaultItem(CNodeDescription* description, CDefaultItem<T>*& item, const CQelString& name,
                    const T& defaultValue)
{
    if (!item && description)
        item = static_cast<CDefaultItem<T>*>(description->addItem(new CDefaultItem<T>(name, 0, defaultValue)));
}

} // namespace QelGame::property_detail
