// The game's plant kinds: one life-cycle class per kind of plant, each
// drawing its phases (ferns, leaf clouds, stems, flowers, saplings and palm
// crowns) and setting the growth of the phases that grow. The tree and palm
// cycles hold the tree a grown sapling becomes (the server's cached tree,
// the one the world population places too).
#pragma once

#include "math/Vector.h"
#include "plant/PlantLifeCycle.h"

class COstrelTreeEntity;

namespace QelGame {

// ---- the fern group: a rotation carrying one fern
struct FernLook {
    int32_t amount;
    float variance;
    int32_t material;
    CVector2 size;
    float height;
    float heightVariance;
    float angle; // below 0: the fern's default
};

class FernGroupCycle : public PlantLifeCycle {
public:
    explicit FernGroupCycle(const FernLook& look) : m_look(look) {}
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;

private:
    FernLook m_look;
};

#define ORB_FERN_CYCLE(Class)                                                                                         \
    class Class : public FernGroupCycle {                                                                             \
    public:                                                                                                           \
        Class();                                                                                                      \
    };
ORB_FERN_CYCLE(FernLifeCycle)
ORB_FERN_CYCLE(Fern2LifeCycle)
ORB_FERN_CYCLE(FernSunLifeCycle)
ORB_FERN_CYCLE(FernSun2LifeCycle)
ORB_FERN_CYCLE(TropicalPlant1Cycle)
ORB_FERN_CYCLE(TropicalPlant2Cycle)
ORB_FERN_CYCLE(TropicalPlant5Cycle)
#undef ORB_FERN_CYCLE

// ---- a rotation carrying a stem with a tilted fern at its top
struct StemFernLook {
    float stemHeight;
    float roundRadius;
    CVector3 rotationPerMeter;
    CVector3 rotationPerMeterVariance;
    int32_t fernMaterial;
    float fernAngle; // below 0: the fern's default
    CVector3 fernPosition;
    CVector3 fernRotation;
};

class StemFernCycle : public PlantLifeCycle {
public:
    explicit StemFernCycle(const StemFernLook& look) : m_look(look) {}
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;

private:
    StemFernLook m_look;
};

class TropicalPlant3Cycle : public StemFernCycle {
public:
    TropicalPlant3Cycle();
};
class TropicalPlant4Cycle : public StemFernCycle {
public:
    TropicalPlant4Cycle();
};

// ---- the leaf-cloud group: one leaf cloud
struct LeafCloudLook {
    float paramA, paramB, paramC;
    CVector3 origin;
    int32_t amount;
    float radius;
    float xMin, xSize;
    bool onlyYRotation;
    int32_t material;
    bool hasRandomBaseColour;
    CVector4 randomBaseColour;
    // Growth: the leaf cloud scales with the grow level; the origin moves
    // to the cell's centre while growing when set.
    bool growingOriginCentre;
    float growChance;
};

class LeafCloudCycle : public PlantLifeCycle {
public:
    explicit LeafCloudCycle(const LeafCloudLook& look) : m_look(look) {}
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;

protected:
    CSmallPlantInfo* buildLeafCloud(COstrelController* controller, int32_t material, int32_t kind) const;
    LeafCloudLook m_look;
};

#define ORB_LEAFCLOUD_CYCLE(Class)                                                                                    \
    class Class : public LeafCloudCycle {                                                                             \
    public:                                                                                                           \
        Class();                                                                                                      \
    };
ORB_LEAFCLOUD_CYCLE(ShrubLifeCycle)
ORB_LEAFCLOUD_CYCLE(ShrubBigLifeCycle)
ORB_LEAFCLOUD_CYCLE(ShrubSmallLifeCycle)
ORB_LEAFCLOUD_CYCLE(ShrubSmallerLifeCycle)
ORB_LEAFCLOUD_CYCLE(BoneCornLifeCycle)
ORB_LEAFCLOUD_CYCLE(FarberwaidLifeCycle)
ORB_LEAFCLOUD_CYCLE(SchlehdornLifeCycle)
#undef ORB_LEAFCLOUD_CYCLE

// The cotton: young plant, ripe plant (yielding seeds and cotton) and seed;
// the young plant grows too, and the ripe plant's leaves are coloured.
class CottonLifeCycle : public LeafCloudCycle {
public:
    CottonLifeCycle();
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;
};

// ---- the stem group: one stem
struct StemLook {
    float paramA, paramB, paramC;
    CVector3 origin;
    CVector3 rotationPerMeter;
    CVector3 rotationPerMeterVariance;
    int32_t material;
    CVector2 size;
    float height;
    bool needsWater;
};

class StemCycle : public PlantLifeCycle {
public:
    explicit StemCycle(const StemLook& look) : m_look(look) {}
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;

private:
    StemLook m_look;
};

class FungusLifeCycle : public StemCycle {
public:
    FungusLifeCycle();
};
class WaterPlantLifeCycle : public StemCycle {
public:
    WaterPlantLifeCycle();
};
class LowWaterPlantLifeCycle : public StemCycle {
public:
    LowWaterPlantLifeCycle();
};

// The vine: a curling stem; young plant, ripe plant (yielding seeds and
// cotton) and seed.
class VinePlantCycle : public PlantLifeCycle {
public:
    VinePlantCycle();
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;
};

// ---- flowers and healing plants
class FlowerLifeCycle : public PlantLifeCycle {
public:
    // 0 standard, 1 red, 2 yellow, 3 healing; 4 only for the empty cycle.
    int32_t getVariant() const { return m_variant; }
    void setVariant(int32_t variant) { m_variant = variant; }
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;

private:
    int32_t m_variant = 0;
};

class HealPlant1LifeCycle : public PlantLifeCycle {
public:
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;
};
class HealPlant2LifeCycle : public PlantLifeCycle {
public:
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;
};
class HealPlant3LifeCycle : public PlantLifeCycle {
public:
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;
};

// ---- trees: a sapling whose growth ends in the tree
class TreeLifeCycle : public PlantLifeCycle {
public:
    // One phase: the sapling (seedType, seedDescription), growing, with a
    // generator building the tree (entry, generatorValue).
    TreeLifeCycle(const CQelString& name, int32_t seedType, COstrelTreeEntity* entry, int32_t material,
                  int32_t generatorValue, CVoxelBlockDescription* seedDescription);
    ~TreeLifeCycle() override;
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;

    COstrelTreeEntity* getTreeEntry() const { return m_treeEntry.get(); }
    int32_t getSeedType() const { return m_seedType; }
    int32_t getMaterial() const { return m_material; }
    int32_t getGeneratorValue() const { return m_generatorValue; }

private:
    qel_refptr<COstrelTreeEntity> m_treeEntry;
    int32_t m_seedType = 0;
    int32_t m_material = 0;
    int32_t m_generatorValue = 1;
};

// Palms: the sapling and the crown block (the fronds), which yields palm
// seeds.
class PalmLifeCycleBase : public PlantLifeCycle {
public:
    ~PalmLifeCycleBase() override;
    CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) override;

    // The sapling and the crown, each with a description of its own made by
    // the builder.
    void build(const CQelString& name, int32_t seedType, int32_t crownType, int32_t material,
               COstrelTreeEntity* entry, CVoxelBlockDescription* (*describe)());

    COstrelTreeEntity* getTreeEntry() const { return m_treeEntry.get(); }
    int32_t getSeedType() const { return m_seedType; }
    int32_t getCrownType() const { return m_crownType; }
    int32_t getMaterial() const { return m_material; }
    int32_t getGeneratorValue() const { return m_generatorValue; }
    void setGeneratorValue(int32_t value) { m_generatorValue = value; }

protected:
    struct CrownLook {
        float paramA, paramB, paramC;
        CVector2 fernSize;
        float height;
        float heightVariance;
    };
    virtual CrownLook crownLook() const = 0;

private:
    qel_refptr<COstrelTreeEntity> m_treeEntry;
    int32_t m_seedType = 0;
    int32_t m_crownType = 0;
    int32_t m_material = 0;
    // A tree entry treats 1 as its ordinary build; the palms use it.
    int32_t m_generatorValue = 1;
};

class PalmTreeLifeCycle : public PalmLifeCycleBase {
protected:
    CrownLook crownLook() const override;
};
class SmallPalmTreeLifeCycle : public PalmLifeCycleBase {
protected:
    CrownLook crownLook() const override;
};

} // namespace QelGame
