// Outputs that a module offers besides its own value. The module graph of an
// entity class is shared by all its entities, so such an output stores
// nothing: it is a small IValue<T> member of its module, holding only the
// pointer back to the module, and answers for the entity it is asked about by
// calling an operation of the module with that entity (which usually reads
// the entity's instance data). The module's constructor binds each one:
//
//   class Door : public EntityModulContainer {
//   public:
//       bool isMoveAble(Entity* entity);
//       using IsMoveAbleSource = NestedSource<Door, bool, &Door::isMoveAble>;
//       IsMoveAbleSource m_isMoveAbleSource{this};
//   };
//
// Items of the instance data are read through readItem/writeItem, which
// answer the item's default for an entity whose block has no room for the
// item (one laid out before its class was compiled) or that has none.
#pragma once

#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "modul/Value.h"
#include "property/ItemAccess.h"

namespace QelGame {

template <class M, class T, T (M::*Get)(Entity*)>
class NestedSource : public IValue<T> {
public:
    explicit NestedSource(M* modul) : m_modul(modul) {}
    NestedSource(const NestedSource&) = delete;
    NestedSource& operator=(const NestedSource&) = delete;

    T getValue(Entity* context) override { return (m_modul->*Get)(context); }
    M* getModul() const { return m_modul; }

private:
    M* m_modul; // not held: the source is a member of it
};

template <class T>
T readItem(Entity* entity, CDefaultItem<T>* item)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    if (!nodeHoldsItem(node, item))
        return item ? item->getDefault() : T{};
    return item->get(node);
}

// Nothing happens where readItem would answer the default.
template <class T>
void writeItem(Entity* entity, CDefaultItem<T>* item, const T& value)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    if (nodeHoldsItem(node, item))
        item->set(node, value);
}

// The value of an input evaluated with a node entity (a path node, a stored
// entity): an absent node or an unconnected input answers the fallback, and
// the input is not evaluated for a node that is not there.
template <class T>
T valueAtNode(IValue<T>* input, Entity* node, const T& fallback)
{
    return node && input ? input->getValue(node) : fallback;
}

} // namespace QelGame
