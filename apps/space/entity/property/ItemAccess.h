// Whether an entity's block has room for a property module's item: a block
// laid out before the item was added has none.
#pragma once

#include "entity/Entity.h"
#include "io/NodeItem.h"

namespace QelGame::property_detail {

inline bool holds(Entity* entity, CNodeItem* item)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    return node && item && item->getPosition() + item->getSize() <= node->getSize();
}

} // namespace QelGame::property_detail
