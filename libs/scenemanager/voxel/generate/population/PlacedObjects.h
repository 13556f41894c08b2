// Placed objects of the world population (generation entities): one kind of
// thing the generator scatters over the terrain. Placement (a placing job on
// a worker) offers an accepted point to place, which registers instances
// through the creator interface; generation (a generation job, or the entity
// post generator when a plant grows) calls generate for every stored
// instance, which appends the post elements that draw it.
//
// place and generate only read the configuration; placedCount is the one
// field several placing jobs write, atomically. Setters are refused once the
// population is frozen (the controller freezes it when the landscape
// creation starts).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "voxel/generate/population/Distribution.h"

class CGeneratePostElement;
class COstrelEntity;
struct SGeneratorWorld;

// A game-entity spawn record, stored with the terrain column holding its
// position.
struct TCreateGameEntity {
    CQelString entityClass;
    CVector3 position{0.0f, 0.0f, 0.0f}; // metres
    float rotation[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // the third is the heading, degrees
    CVector3 boxMin{0.0f, 0.0f, 0.0f};
    CVector3 boxMax{0.0f, 0.0f, 0.0f};
    int32_t entityId = -1;
    int32_t reserved[4] = {0, 0, 0, 0};
};

// The receiver of placements (the placing job over its region).
class COzeCreatorInterface : public ReferenceQelOB {
public:
    static constexpr int kMaxVariant = 4095; // variants are read back from 12 bits

    CQelString getClassName() override { return CQelString(u"COzeCreatorInterface"); }
    // Stores a spawn record with the column holding its position.
    virtual void addEntity(const TCreateGameEntity& record) = 0;
    // Stores a placed-object record (object id, variant, voxel position) for
    // the column holding the position (metres). A variant outside 0..4095
    // is refused with a log line (false).
    bool addObject(COstrelEntity* object, int variant, const CVector3& position);
    // Terrain height in metres of the column holding the position (x, z);
    // 1024 outside the region being placed.
    virtual float getHeight(const CVector3& position) = 0;
    // The same in voxels for a voxel position; 4096 outside.
    virtual int getVoxelHeight(int x, int y, int z) = 0;

protected:
    virtual void storeObject(COstrelEntity* object, int variant, const CVector3& position) = 0;
};

// The context of drawing one placed instance.
struct SObjectGenerateInfo {
    CVector3 position{0.0f, 0.0f, 0.0f}; // metres (voxel / voxels per metre)
    CIVector3 voxel{0, 0, 0};
    int variant = 0;
    std::vector<qel_refptr<CGeneratePostElement>>* elements = nullptr; // generate appends here
    const SGeneratorWorld* world = nullptr; // the scale every post element is made with
};

class COstrelEntity : public ReferenceADR, public CPopulationFrozen {
public:
    static constexpr int kMaxObjectId = 32767; // stored in 16 bits

    CQelString getClassName() override { return CQelString(u"COstrelEntity"); }

    // Registers the instances of one accepted point (on the terrain); info
    // is what the conditions saw. The base registers the point moved by the
    // one-sided noise offset of randomOffset.
    virtual void place(const CVector3* position, const SPlacementInfo* info, COzeCreatorInterface* creator);
    // Appends the post elements of one instance (the base: none).
    virtual void generate(SObjectGenerateInfo* context, COzeCreatorInterface* creator) {}
    // The own conditions in list order; no at the first no.
    virtual bool checkConditions(const SPlacementInfo* info, int* counter);

    CQelString getName() const { return m_name; }
    void setName(const CQelString& name);
    CDistributionType* getDistributionType() const { return m_distributionType.get(); }
    void setDistributionType(CDistributionType* type);
    int32_t getLevel() const { return m_level; }
    void setLevel(int32_t level);
    int32_t getObjectID() const { return m_objectId; }
    void setObjectID(int32_t id);
    int32_t getPlacedCount() const { return m_placedCount.load(std::memory_order_relaxed); }
    // Statistics: allowed while frozen.
    void setPlacedCount(int32_t count) { m_placedCount.store(count, std::memory_order_relaxed); }
    CVector3 getRandomOffset() const { return m_randomOffset; }
    void setRandomOffset(CVector3 offset);

    ORB_DESCRIPTION_LIST_REFUSING(COzeBaseCondition, Conditions, m_conditions, refusesCondition)

    // Freezes the object, its conditions and its distribution type (and
    // their conditions).
    virtual void freezeAll();

protected:
    void countPlacement() { m_placedCount.fetch_add(1, std::memory_order_relaxed); }
    bool refuses(const char* setter) const { return refuseChange("COstrelEntity", setter); }

private:
    bool refusesCondition(COzeBaseCondition* condition) const { return !condition || refuses("addConditions"); }

    CQelString m_name;
    qel_refptr<CDistributionType> m_distributionType;
    CReferenceList<COzeBaseCondition> m_conditions;
    int32_t m_level = 1;
    int32_t m_objectId = 1;
    std::atomic<int32_t> m_placedCount{0};
    CVector3 m_randomOffset{0.0f, 0.0f, 0.0f};
};

class COstrelPlantEntity : public COstrelEntity {
public:
    CQelString getClassName() override { return CQelString(u"COstrelPlantEntity"); }
};

// One voxel of the plant type on top of the ground voxel.
class COstrelSimplePlantEntity : public COstrelPlantEntity {
public:
    CQelString getClassName() override { return CQelString(u"COstrelSimplePlantEntity"); }
    void generate(SObjectGenerateInfo* context, COzeCreatorInterface* creator) override;
    int32_t getPlantType() const { return m_plantType; }
    void setPlantType(int32_t type);

private:
    int32_t m_plantType = 42;
};

// A spawn point of a game entity; with generateSpace it also clears room.
class COstrelGameEntity : public COstrelEntity {
public:
    CQelString getClassName() override { return CQelString(u"COstrelGameEntity"); }
    void place(const CVector3* position, const SPlacementInfo* info, COzeCreatorInterface* creator) override;
    // Empties spaceBox around the instance.
    void generate(SObjectGenerateInfo* context, COzeCreatorInterface* creator) override;

    CQelString getEntityClass() const { return m_entityClass; }
    void setEntityClass(const CQelString& name);
    CBox getBox() const { return m_box; }
    void setBox(CBox box);
    float getYOffset() const { return m_yOffset; }
    void setYOffset(float offset);
    bool getRandomRotation() const { return m_randomRotation; }
    void setRandomRotation(bool on);
    bool getGenerateSpace() const { return m_generateSpace; }
    void setGenerateSpace(bool on);
    CIntBox getSpaceBox() const { return m_spaceBox; }
    void setSpaceBox(CIntBox box);

    // The heading of a spawn at the position (degrees, 0..360): from the
    // project's generator seeded by the world seed and the position, so a
    // world placed again gets the same headings.
    static float headingAt(const CVector3& position);

private:
    CQelString m_entityClass;
    CBox m_box{CVector3(-1.0f, -1.0f, -1.0f), CVector3(1.0f, 1.0f, 1.0f)};
    float m_yOffset = 1.5f;
    bool m_randomRotation = true;
    bool m_generateSpace = false;
    CIntBox m_spaceBox{CIVector3(0, 0, 0), CIVector3(8, 8, 8)};
};
