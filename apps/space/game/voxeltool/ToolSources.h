// The inputs of the timer, inhibitor and explosion modules: each is an
// optional value source (not held) with the accessor family getXSource /
// setXSource / getX (entity: the source's value, the fallback without one) /
// setXValue (entity, value: written only when the source is the per-entity
// property of the type, an entity reference one for entities; nothing
// otherwise).
#pragma once

#include "entity/Entity.h"
#include "modul/Value.h"
#include "property/EntityInstanceProperty.h"

namespace QelGame::tool_source_detail {

template <class T>
void write(IValue<T>* source, Entity* entity, const T& value)
{
    writeInstanceValue(source, entity, value);
}

inline void write(IValue<Entity*>* source, Entity* entity, Entity* value)
{
    if (auto* property = dynamic_cast<EntityInstanceEntityNoOwnProperty*>(source))
        property->setValue(entity, value);
}

} // namespace QelGame::tool_source_detail

#define ORB_TOOL_SOURCE(Type, Name, fallback)                                                               \
public:                                                                                                     \
    IValue<Type>* get##Name##Source() const { return m_##Name; }                                            \
    void set##Name##Source(IValue<Type>* source) { m_##Name = source; }                                     \
    Type get##Name(Entity* entity) const { return m_##Name ? m_##Name->getValue(entity) : static_cast<Type>(fallback); } \
    void set##Name##Value(Entity* entity, Type value) { tool_source_detail::write(m_##Name, entity, value); } \
                                                                                                            \
private:                                                                                                    \
    IValue<Type>* m_##Name = nullptr;
