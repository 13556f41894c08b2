// The value of an element's optional source for an entity: the source's
// answer, or the element's fixed default while no source is set.
#pragma once

#include "modul/Value.h"

namespace QelGame {

template <class T>
T sourceValueOr(IValue<T>* source, Entity* entity, const T& fallback)
{
    return source ? source->getValue(entity) : fallback;
}

} // namespace QelGame
