// What the terminals and the property windows share: finding the module of
// a foreign entity, the per-entity foreign entity item, the log line of an
// index outside a list, and the guard against foreign modules that show each
// other.
#pragma once

#include "text/QelString.h"

class CNodeDescription;

namespace QelGame {

class CEntityItem;
class Entity;
class GameEntity;

namespace terminal_detail {

// The entity's class as a game entity class; null for a plain class.
GameEntity* gameClassOf(Entity* entity);

// The per-entity item of a foreign module: "<name>ForeignCommand", the
// entity whose terminal or window the entity is shown (non-owning).
class ForeignEntityItem {
public:
    // Adds the item once (a second registration keeps the first).
    void add(CNodeDescription* description, const CQelString& modulName);
    // Null when there is none, or the entity's block has no room for it.
    Entity* get(Entity* entity) const;
    void set(Entity* entity, Entity* foreign) const;

private:
    CEntityItem* m_item = nullptr; // owned by the state description
};

// "<modul>::<operation>: index <index> outside the <count> entries".
void logIndex(const char* modul, const char* operation, int index, int count);

// A foreign module asks the module of its foreign entity, which may be a
// foreign module itself: a player showing another player who shows the
// first. Each hop holds one ForwardGuard; past maxDepth hops the guard is
// not passable and the caller answers as if there were no foreign entity.
class ForwardGuard {
public:
    static constexpr int maxDepth = 8;
    explicit ForwardGuard(const char* modul);
    ~ForwardGuard();
    ForwardGuard(const ForwardGuard&) = delete;
    ForwardGuard& operator=(const ForwardGuard&) = delete;
    bool passable() const { return m_passable; }

private:
    bool m_passable;
};

} // namespace terminal_detail
} // namespace QelGame
