// The lists a Java mod fills from the engine. Unlike the engine's own lists
// of plain pointers, they hold what they list, so an entry stays valid
// however long the mod keeps the list.
#pragma once

#include <cstddef>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"

namespace Orbendal {

class CJavaEntityList {
public:
    int size() const { return static_cast<int>(m_entities.size()); }
    bool isEmpty() const { return m_entities.empty(); }
    void clear() { m_entities.clear(); }
    // Null is not listed.
    void add(QelGame::Entity* entity)
    {
        if (entity)
            m_entities.emplace_back(entity);
    }
    void append(const std::vector<QelGame::Entity*>& entities)
    {
        for (QelGame::Entity* entity : entities)
            add(entity);
    }
    // 0 <= index < size() (the binding checks it).
    QelGame::Entity* get(int index) const { return m_entities[static_cast<size_t>(index)].get(); }

private:
    std::vector<qel_refptr<QelGame::Entity>> m_entities;
};

} // namespace Orbendal
