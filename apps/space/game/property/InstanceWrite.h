// The per-entity write of a module's input: the value goes into the entity's
// instance data only when the input is the per-entity property of the
// expected kind; any other input (a fixed value, a link) is left alone.
#pragma once

#include "modul/Value.h"
#include "property/EntityInstanceProperty.h"

namespace QelGame {

template <class Property, class T, class V>
void writeInstanceValue(IValue<T>* input, Entity* entity, const V& value)
{
    if (auto* property = dynamic_cast<Property*>(input))
        property->setValue(entity, value);
}

} // namespace QelGame
