// The damage of voxels that were hit but not yet dug out: one record per
// voxel with the part of it that is left (1 = untouched). A record that
// nothing touches for kLifetime seconds of game time is forgotten, so a
// half-dug block heals when the player leaves it alone. The server owns
// one memory and lets it expire old records on every tick.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

namespace QelGame {

class ServerCore;
class Voxel_TempMemory;

class Voxel_BaseTemporary : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"Voxel_BaseTemporary"); }
    CIVector3 getPosition() const { return m_position; }
    void setPosition(const CIVector3& position) { m_position = position; }
    float getHealth() const { return m_health; }
    void setHealth(float health) { m_health = health; }
    int32_t getStampId() const { return m_stampId; }
    double getStampTime() const { return m_stampTime; }
    Voxel_TempMemory* getMemory() const { return m_memory; }

private:
    friend class Voxel_TempMemory;
    int32_t m_stampId = 0;
    double m_stampTime = 0.0;
    Voxel_TempMemory* m_memory = nullptr; // not held
    CIVector3 m_position;
    float m_health = 1.0f;
};

class Voxel_TempMemory : public ReferenceQelOB {
public:
    // Seconds a record lives without a touch.
    static constexpr double kLifetime = 60.0;

    // The server gives the game time and, for getHealthOfRect, the voxels
    // (through its net system); it outlives the memory.
    explicit Voxel_TempMemory(ServerCore* server) : m_server(server) {}
    ~Voxel_TempMemory() override;
    CQelString getClassName() override { return CQelString(u"Voxel_TempMemory"); }

    // The voxel's record, touched; a missing one is made with health 1.
    Voxel_BaseTemporary* getOrCreate(const CIVector3& voxel);
    // The record's health (touching it), or 1 without making a record.
    float getHealth(const CIVector3& voxel);
    // Over the box's non-air voxels (each record read is touched): mode 0
    // the average, 1 the smallest, 2 the largest health; 0 for other modes
    // and, in modes 0 and 2, when the box holds no voxel (mode 1: 1).
    float getHealthOfRect(const CIntBox& box, int mode);
    // A new stamp for a record of this memory.
    void touch(Voxel_BaseTemporary* record);
    // Takes the record out (it goes when nothing else holds it).
    void remove(Voxel_BaseTemporary* record);
    // In place of a record made for the voxel and taken out at once (a
    // voxel that breaks at its first hit): only the stamp number that the
    // record would have taken is used up, so later stamps stay the same.
    void passOver() { ++m_nextId; }
    // Drops every record untouched for more than kLifetime seconds; the
    // time step is not used.
    void expire(double timeStep = 0.0);

    int getCount() const { return int(m_byPosition.size()); }
    // The record of the voxel without touching it; null when it has none.
    Voxel_BaseTemporary* find(const CIVector3& voxel) const;

private:
    struct PositionOrder {
        bool operator()(const CIVector3& a, const CIVector3& b) const
        {
            return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
        }
    };
    using Stamp = std::pair<double, int32_t>;
    double now() const;
    void stamp(Voxel_BaseTemporary* record);

    std::map<CIVector3, qel_refptr<Voxel_BaseTemporary>, PositionOrder> m_byPosition;
    std::multimap<Stamp, Voxel_BaseTemporary*> m_byTime;
    int32_t m_nextId = 0;
    ServerCore* m_server; // not held
};

} // namespace QelGame
