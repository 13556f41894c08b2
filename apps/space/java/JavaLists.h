// The lists a Java mod fills from the engine. Unlike the engine's own lists
// of plain pointers, they hold what they list, so an entry stays valid
// however long the mod keeps the list.
#pragma once

#include <cstddef>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"

namespace Orbendal {

// A list of counted objects that holds a reference to each entry.
template <class T>
class CJavaHeldList {
public:
    int size() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    // Null is not listed.
    void add(T* item)
    {
        if (item)
            m_items.emplace_back(item);
    }
    void append(const std::vector<T*>& items)
    {
        for (T* item : items)
            add(item);
    }
    // 0 <= index < size() (the binding checks it).
    T* get(int index) const { return m_items[static_cast<size_t>(index)].get(); }

private:
    std::vector<qel_refptr<T>> m_items;
};

class CJavaEntityList : public CJavaHeldList<QelGame::Entity> {};
class CJavaEntityClassList : public CJavaHeldList<QelGame::EntityClass> {};
class CJavaEntityInstanceList : public CJavaHeldList<QelGame::EntityInstance> {
public:
    // The entity instances among the entities (the game's entities are).
    void appendInstances(const std::vector<QelGame::Entity*>& entities)
    {
        for (QelGame::Entity* entity : entities)
            add(dynamic_cast<QelGame::EntityInstance*>(entity));
    }
};

} // namespace Orbendal
