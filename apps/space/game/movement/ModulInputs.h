// The inputs of the movement modules and controls: each is an optional value
// source (not held) with its get/set pair, its value for an entity (the
// fallback without a source) and a write of a value for an entity that
// reaches the source only when it is an instance property of the type.
#pragma once

#include "modul/Value.h"
#include "property/EntityInstanceProperty.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "value/ValueModul.h"

#define ORB_MODUL_INPUT(Type, Name, fallback)                                                               \
public:                                                                                                     \
    IValue<Type>* get##Name() const { return m_##Name; }                                                    \
    void set##Name(IValue<Type>* source) { m_##Name = source; }                                             \
    Type get##Name##Value(Entity* entity) const { return m_##Name ? m_##Name->getValue(entity) : Type(fallback); } \
    /* a value module's read, at its nesting depth */                                                       \
    Type get##Name##Value(Entity* entity, int depth) const                                                  \
    {                                                                                                       \
        return ::QelGame::value_detail::readInput<Type>(m_##Name, entity, depth, Type(fallback));           \
    }                                                                                                       \
    bool write##Name(Entity* entity, const Type& value) { return writeInstanceValue(m_##Name, entity, value); } \
                                                                                                            \
private:                                                                                                    \
    IValue<Type>* m_##Name = nullptr;

namespace QelGame {

// Describes the input under the key with its default text.
template <class T>
void describeInput(CEntityModulDescOperator* op, const char16_t* key, IValue<T>** member, const CQelString& text)
{
    op->addInput(key, new CUniversalIVarAccessTemplate<T>(member, op->getEntity()), text);
}

} // namespace QelGame
