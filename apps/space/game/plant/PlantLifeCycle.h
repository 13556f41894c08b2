// Plant life cycles: one kind of plant as an ordered list of phases, each
// phase one block type of the voxel world (seed, young plant, ripe plant,
// palm crown). A phase says how its block looks (the cycle's
// createPlantInfo), whether it grows and into what (a block type, or a tree
// built by a generator), what taking it yields and what the voxel becomes
// afterwards. The server builds the cycles on every world load and
// registers each phase as a plant block type and a block item class.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "description/DescriptionList.h"
#include "text/QelString.h"
#include "voxel/generate/PostElements.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelBlockDescription.h"

class COstrelController;
class CSmallPlantInfo;

namespace QelGame {

enum PlantPhaseKind : int32_t {
    ppGrowthPeriod = 0,    // seed or sapling: the phase that grows
    ppMaturePlant = 1,     // the grown plant
    ppMatureWithSeeds = 2, // the ripe plant carrying seeds
    ppCrown = 3,           // the crown block of a palm
};

// The material a phase without one of its own is registered with (the
// leaves, meLeafs), and the value that marks "none of its own".
constexpr int32_t kPlantNoMaterial = 255;
constexpr int32_t kPlantDefaultMaterial = 86;

class PlantOneLifeCycle : public ReferenceADR {
public:
    PlantOneLifeCycle() = default;
    ~PlantOneLifeCycle() override;
    CQelString getClassName() override { return CQelString(u"PlantOneLifeCycle"); }

    int32_t getKind() const { return m_kind; }
    void setKind(int32_t kind) { m_kind = kind; }
    int32_t getBlockType() const { return m_blockType; }
    void setBlockType(int32_t type) { m_blockType = type; }
    // Held: the old one released, the new one referenced.
    CVoxelBlockDescription* getDescription() const { return m_description.get(); }
    void setDescription(CVoxelBlockDescription* description) { m_description = description; }
    int32_t getMaterial() const { return m_material; }
    void setMaterial(int32_t material) { m_material = material; }
    // The material the voxel type is registered with: 86 for 255.
    int32_t getRegisteredMaterial() const
    {
        return m_material == kPlantNoMaterial ? kPlantDefaultMaterial : m_material;
    }
    int32_t getAfterPickUpType() const { return m_afterPickUpType; }
    void setAfterPickUpType(int32_t type) { m_afterPickUpType = type; }
    bool getGrows() const { return m_grows; }
    void setGrows(bool grows) { m_grows = grows; }
    int32_t getGrowsIntoType() const { return m_growsIntoType; }
    void setGrowsIntoType(int32_t type) { m_growsIntoType = type; }
    bool getDeleteOnPickUp() const { return m_deleteOnPickUp; }
    void setDeleteOnPickUp(bool on) { m_deleteOnPickUp = on; }
    // When set, the end of growth builds what it makes (a tree) in place of
    // switching the block type.
    CPostElementGenerator* getGenerator() const { return m_generator.get(); }
    void setGenerator(CPostElementGenerator* generator) { m_generator = generator; }

    // What taking the block yields besides (or instead of) itself.
    ORB_DESCRIPTION_LIST(VoxelBlock_PickUp, PickUp, m_pickUps)

private:
    int32_t m_kind = ppMaturePlant;
    int32_t m_blockType = 0;
    qel_refptr<CVoxelBlockDescription> m_description;
    int32_t m_material = kPlantNoMaterial;
    CReferenceList<VoxelBlock_PickUp> m_pickUps;
    int32_t m_afterPickUpType = 0;
    bool m_grows = false;
    int32_t m_growsIntoType = 0;
    bool m_deleteOnPickUp = false;
    qel_refptr<CPostElementGenerator> m_generator;
};

class PlantLifeCycle : public ReferenceADR {
public:
    PlantLifeCycle() = default;
    ~PlantLifeCycle() override;
    CQelString getClassName() override { return CQelString(u"PlantLifeCycle"); }

    // A mature plant (type plantType, description plantDescription) that
    // yields minSeeds..maxSeeds seeds and, with dropsItself, itself once,
    // and is removed when taken; then its seed (seedType), which grows into
    // the plant.
    virtual void addPlantPhases(int32_t plantType, int32_t seedType, int32_t minSeeds, int32_t maxSeeds,
                                CVoxelBlockDescription* plantDescription, CVoxelBlockDescription* seedDescription,
                                bool dropsItself);
    // A young plant that yields one seed and ripens; the ripe plant that
    // yields minSeeds..maxSeeds seeds and turns back into the young plant;
    // the seed, which grows into the young plant.
    virtual void addSeedBearingPhases(int32_t youngType, int32_t seedType, int32_t ripeType, int32_t minSeeds,
                                      int32_t maxSeeds, CVoxelBlockDescription* youngDescription,
                                      CVoxelBlockDescription* seedDescription,
                                      CVoxelBlockDescription* ripeDescription);
    // A new node type drawing the phase, built for the controller, with the
    // growth settings of a growing phase (growing, period, chance, maximum
    // level, water, scaling); never the full-grown mode, next type or
    // structure, which the registration sets. Null only for a phase that
    // has no look of its own.
    virtual CSmallPlantInfo* createPlantInfo(COstrelController* controller, PlantOneLifeCycle* phase) = 0;

    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }

    ORB_DESCRIPTION_LIST(PlantOneLifeCycle, Phase, m_phases)

private:
    CQelString m_name;
    CReferenceList<PlantOneLifeCycle> m_phases;
};

// The description turned into its seed's: name + "Seed", item name + " Seed"
// (translated), primary icon + "Seed" (the seed's own picture), weight 0.01,
// not a full cube. Answers the same object.
CVoxelBlockDescription* makeSeedDescription(CVoxelBlockDescription* description);
// The description turned into the seed-bearing plant's: name +
// "FinishWithSeed", item name + " Plant with Seeds" (translated), primary
// icon + "FinishWithSeed".
CVoxelBlockDescription* makeSeedBearingDescription(CVoxelBlockDescription* description);

// A new pick-up rule: count minCount..maxCount blocks of the type.
VoxelBlock_PickUp* newPlantPickUp(int32_t blockType, int32_t minCount, int32_t maxCount);

} // namespace QelGame
