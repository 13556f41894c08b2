// A uniform grid over the positions of the world list, read once and then
// answering sphere searches from the copies. It is made again when the
// world list changes or when anything may have moved an entity: every path
// that moves world objects (position setters, the physics step, the
// server's tick) calls notePositionsMoved, and while a physics step runs
// (PositionsInMotion) no copy is trusted at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "math/Vector.h"

namespace QelGame {

class Entity;

namespace positioncounts {
inline std::atomic<uint64_t> moved{0};
inline std::atomic<int> inMotion{0};
} // namespace positioncounts

// Something may have moved an entity: position copies taken before are
// stale. Cheap (one counter); call it from every path that moves a world
// object or its body.
inline void notePositionsMoved()
{
    positioncounts::moved.fetch_add(1, std::memory_order_relaxed);
}
// The count of notePositionsMoved calls; a copy taken at one count holds
// while the count stays.
inline uint64_t positionsMovedCount()
{
    return positioncounts::moved.load(std::memory_order_relaxed);
}
// Whether a scope that moves bodies (a physics step whose contacts run game
// code) is open: no position copy holds then.
inline bool positionsInMotion()
{
    return positioncounts::inMotion.load(std::memory_order_relaxed) > 0;
}

// Marks a scope in which world objects move continuously (the physics
// step): copies count as stale inside it and after it.
class PositionsInMotion {
public:
    PositionsInMotion();
    ~PositionsInMotion();
    PositionsInMotion(const PositionsInMotion&) = delete;
    PositionsInMotion& operator=(const PositionsInMotion&) = delete;
};

class EntityPositionIndex {
public:
    // Reads every entity's position (Entity::getPosition) once, in list
    // order, and sorts the copies into cells.
    void rebuild(const std::vector<Entity*>& world);
    // The list indexes, ascending, of the entities whose copied position
    // lies strictly within the radius of the centre (the same float test as
    // a walk over the list: radius > (position - centre).length()).
    void collectSphere(const CVector3& centre, float radius, std::vector<int>& out) const;
    // The copy of the position of the entity at the list index.
    const CVector3& positionAt(int index) const { return m_positions[static_cast<size_t>(index)]; }
    int size() const { return static_cast<int>(m_positions.size()); }

private:
    struct Entry {
        CVector3 position;
        int index;
    };
    bool cellOf(const CVector3& p, int cell[3]) const;
    void scanAll(const CVector3& centre, float radius, std::vector<int>& out) const;

    std::vector<CVector3> m_positions; // by list index
    std::vector<Entry> m_entries;      // by cell
    std::vector<int> m_cellStart;      // cells + 1 starts into m_entries
    std::vector<Entry> m_outside;      // positions that are not finite
    CVector3 m_origin;
    float m_inverseCell = 1.0f;
    float m_cell = 1.0f;
    int m_dims[3] = {0, 0, 0};
};

} // namespace QelGame
