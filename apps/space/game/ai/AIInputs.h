// The inputs of the AI's motion modules: each is an optional value source
// (not held) with the accessor family getXSource / setX (source) / getX
// (entity: the source's value, the fallback without one) /
// setXInstanceValue (entity, value: written only when the source is an
// entity instance property of the type; false otherwise).
#pragma once

#include "modul/Value.h"
#include "property/EntityInstanceProperty.h"

#define ORB_AI_INPUT(Type, Name, fallback)                                                                  \
public:                                                                                                     \
    IValue<Type>* get##Name##Source() const { return m_##Name; }                                            \
    void set##Name(IValue<Type>* source) { m_##Name = source; }                                             \
    Type get##Name(Entity* entity) const { return m_##Name ? m_##Name->getValue(entity) : Type(fallback); } \
    bool set##Name##InstanceValue(Entity* entity, const Type& value)                                        \
    {                                                                                                       \
        return writeInstanceValue(m_##Name, entity, value);                                                 \
    }                                                                                                       \
                                                                                                            \
private:                                                                                                    \
    IValue<Type>* m_##Name = nullptr;

namespace QelGame {

// Whether two reads of the input give the same value and change nothing:
// it is unset (the fallback) or a constant.
template <class T>
bool readsTheSame(const IValue<T>* source)
{
    return !source || source->isFixed();
}

} // namespace QelGame
