// The per-entity value of a property module: the default it starts with and
// the item of the entity's block that holds it. A block without room for the
// item (laid out before the class was compiled) reads the default and takes
// no writes.
#pragma once

#include "text/QelString.h"

class CNodeDescription;
template <class T>
class CDefaultItem;

namespace QelGame {

class Entity;

// T = int, float, bool, double, CQelString, CVector3, CVector4.
template <class T>
class PropertySlot {
public:
    // Used by builders before the class is compiled.
    void setDefault(const T& value) { m_default = value; }
    const T& getDefault() const { return m_default; }
    // Null before the module registered.
    CDefaultItem<T>* getItem() const { return m_item; }
    // Adds the item with the default, once: a second registration keeps it.
    void addItem(CNodeDescription* description, const CQelString& name);
    T readSlot(Entity* entity);
    void writeSlot(Entity* entity, const T& value);

private:
    T m_default{};
    CDefaultItem<T>* m_item = nullptr; // owned by the description
};

} // namespace QelGame
