// Monsters that appear by themselves. The spawn system holds spawn rules
// (mods and the server define them); every 0.2 seconds of game time it
// draws one rule and, when the rule's dice, the number of living monsters
// of its class, the time of day and the terrain allow it, puts one monster
// of the rule's class at a free place near a random voxel of the loaded
// world. Random draws come from the project generator (randomInt,
// randomUnit) in a fixed order: the rule, the dice, the yaw.
//
// Rules are reachable from mods: a rule without class, with an empty or
// oversized voxel box or a world box that is no number is skipped, and the
// list operations check their index (get answers null, insert and delete
// change nothing outside the list; removing a rule that is not listed
// changes nothing).
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "description/DescriptionList.h"
#include "math/Box.h"
#include "text/QelString.h"

class CDistributionType;

namespace QelGame {

class EntityClass;
class Server;

class CAutomaticMonsterSpawn : public ReferenceADR {
public:
    // The place modes: where the monster may stand.
    enum PlaceMode : int32_t { placeDryGround = 0, placeUnderWater = 1, placeOnWater = 2, placeUnderCeiling = 3 };
    // The day conditions.
    enum DayCondition : int32_t { anyTime = 0, byDay = 1, byNight = 2, byNightOutOfLight = 3 };

    CAutomaticMonsterSpawn();
    ~CAutomaticMonsterSpawn() override;
    CQelString getClassName() override { return CQelString(u"CAutomaticMonsterSpawn"); }

    EntityClass* getEntityClass() const { return m_entityClass; }
    void setEntityClass(EntityClass* entityClass) { m_entityClass = entityClass; }
    float getMonstersPerHeightSegment() const { return m_monstersPerHeightSegment; }
    void setMonstersPerHeightSegment(float count) { m_monstersPerHeightSegment = count; }
    int32_t getDayCondition() const { return m_dayCondition; }
    void setDayCondition(int32_t condition) { m_dayCondition = condition; }
    float getSpawnProbability() const { return m_spawnProbability; }
    void setSpawnProbability(float probability) { m_spawnProbability = probability; }
    // Kept for the rule's users; the spawn tick reads neither.
    double getLastSpawn() const { return m_lastSpawn; }
    void setLastSpawn(double time) { m_lastSpawn = time; }
    double getWaitTillNextSpawn() const { return m_waitTillNextSpawn; }
    void setWaitTillNextSpawn(double time) { m_waitTillNextSpawn = time; }
    int32_t getPlaceMode() const { return m_placeMode; }
    void setPlaceMode(int32_t mode) { m_placeMode = mode; }
    // Held: the old object is released, the new one held.
    ReferenceQelOB* getSpareObject() const { return m_spareObject.get(); }
    void setSpareObject(ReferenceQelOB* object);
    CDistributionType* getDistributionType() const { return m_distributionType.get(); }
    void setDistributionType(CDistributionType* type);
    // The box around the random voxel that is analysed.
    const CIntBox& getVoxelSearchBox() const { return m_voxelSearchBox; }
    void setVoxelSearchBox(const CIntBox& box) { m_voxelSearchBox = box; }
    // The room in voxels the monster needs.
    const CIntBox& getVoxelBoundingBox() const { return m_voxelBoundingBox; }
    void setVoxelBoundingBox(const CIntBox& box) { m_voxelBoundingBox = box; }
    // The monster's box in world units around its spawn point.
    const CBox& getWorldBoundingBox() const { return m_worldBoundingBox; }
    void setWorldBoundingBox(const CBox& box) { m_worldBoundingBox = box; }

private:
    EntityClass* m_entityClass = nullptr; // not held
    float m_monstersPerHeightSegment = 0.2f;
    int32_t m_dayCondition = anyTime;
    float m_spawnProbability = 0.2f;
    double m_lastSpawn = double(0.2f);
    double m_waitTillNextSpawn = double(10.2f);
    int32_t m_placeMode = placeDryGround;
    qel_refptr<ReferenceQelOB> m_spareObject;
    qel_refptr<CDistributionType> m_distributionType;
    CIntBox m_voxelSearchBox{-3, 0, -3, 3, 8, 3};
    CIntBox m_voxelBoundingBox{-1, 0, -1, 1, 2, 1};
    CBox m_worldBoundingBox{-0.25f, 0, -0.25f, 0.25f, 0.5f, 0.25f};
};

class CAutomaticMonsterSpawnSystem : public ReferenceADR {
public:
    // Seconds between two attempts.
    static constexpr double kAttemptInterval = 0.2;
    // The largest search box analysed: columns along x and z, voxels along y.
    static constexpr int kMaxSearchWidth = 128;
    static constexpr int kMaxSearchHeight = 512;

    explicit CAutomaticMonsterSpawnSystem(Server* server) : m_server(server) {}
    ~CAutomaticMonsterSpawnSystem() override;
    CQelString getClassName() override { return CQelString(u"CAutomaticMonsterSpawnSystem"); }

    // The rules, one reference each, in order.
    ORB_DESCRIPTION_LIST(CAutomaticMonsterSpawn, EntityClasses, m_rules)

    double getNextSpawnTime() const { return m_nextSpawnTime; }
    void setNextSpawnTime(double seconds) { m_nextSpawnTime = seconds; }

    // Without rules nothing happens (the countdown stays). Otherwise the
    // countdown runs down by dt; once below 0 it starts again at 0.2 and
    // one attempt is made.
    void think(double dt);

    // The kind of random voxel position a place mode asks the session for.
    static int randomPositionKind(int32_t placeMode);

private:
    // One attempt; false at the step that stopped it.
    bool attempt();
    bool dayAllows(const CAutomaticMonsterSpawn& rule, const CIVector3& voxel) const;

    CReferenceList<CAutomaticMonsterSpawn> m_rules;
    double m_nextSpawnTime = 10.0;
    Server* m_server; // the owner
};

} // namespace QelGame
