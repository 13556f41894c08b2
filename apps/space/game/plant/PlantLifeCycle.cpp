/*
 * Fills plant cycles with their phases and turns plain plant descriptions into those of seeds and
 * seed-bearing plants. Both phase builders make a fresh PlantOneLifeCycle per block type and
 * append it to the cycle, linking phases by block type number and not by pointer. The two
 * description helpers change the object they are given and hand it back, so plant, seed and ripe
 * plant need separate description objects.
 */
#include "plant/PlantLifeCycle.h"

#include "text/Translation.h"
#include "voxel/types/SmallPlant.h"

namespace QelGame {

// Spelling the order out keeps it fixed even if the members are later rearranged in the class.
PlantOneLifeCycle::~PlantOneLifeCycle()
{
    // The generator, the pick-ups, then the description.
    m_generator = nullptr;
    m_pickUps.clear();
    m_description = nullptr;
}

PlantLifeCycle::~PlantLifeCycle() { m_phases.clear(); }

VoxelBlock_PickUp* newPlantPickUp(int32_t blockType, int32_t minCount, int32_t maxCount)
{
    VoxelBlock_PickUp* pickUp = new VoxelBlock_PickUp();
    pickUp->setBlockType(blockType);
    pickUp->setMinCount(minCount);
    pickUp->setMaxCount(maxCount);
    return pickUp;
}

void PlantLifeCycle::addPlantPhases(int32_t plantType, int32_t seedType, int32_t minSeeds, int32_t maxSeeds,
                                    CVoxelBlockDescription* plantDescription,
                                    CVoxelBlockDescription* seedDescription, bool dropsItself)
{
    PlantOneLifeCycle* plant = new PlantOneLifeCycle();
    plant->setBlockType(plantType);
    plant->setDescription(plantDescription);
    plant->setKind(ppMaturePlant);
    plant->addPickUp(newPlantPickUp(seedType, minSeeds, maxSeeds));
    // With dropsItself the plant has two pick-up rules: the seeds, then exactly one block of its
    // own type.
    if (dropsItself)
        plant->addPickUp(newPlantPickUp(plantType, 1, 1));
    plant->setDeleteOnPickUp(true);
    addPhase(plant);

    PlantOneLifeCycle* seed = new PlantOneLifeCycle();
    seed->setBlockType(seedType);
    seed->setDescription(seedDescription);
    // The plant above keeps grows at false, so growth ends at plantType.
    seed->setGrows(true);
    seed->setGrowsIntoType(plantType);
    seed->setKind(ppGrowthPeriod);
    addPhase(seed);
}

void PlantLifeCycle::addSeedBearingPhases(int32_t youngType, int32_t seedType, int32_t ripeType, int32_t minSeeds,
                                          int32_t maxSeeds, CVoxelBlockDescription* youngDescription,
                                          CVoxelBlockDescription* seedDescription,
                                          CVoxelBlockDescription* ripeDescription)
{
    PlantOneLifeCycle* young = new PlantOneLifeCycle();
    young->setBlockType(youngType);
    young->setDescription(youngDescription);
    young->setKind(ppMaturePlant);
    young->addPickUp(newPlantPickUp(seedType, 1, 1));
    young->setGrows(true);
    young->setGrowsIntoType(ripeType);
    young->setDeleteOnPickUp(true);
    addPhase(young);

    PlantOneLifeCycle* ripe = new PlantOneLifeCycle();
    ripe->setBlockType(ripeType);
    ripe->setDescription(ripeDescription);
    ripe->setKind(ppMatureWithSeeds);
    ripe->addPickUp(newPlantPickUp(seedType, minSeeds, maxSeeds));
    // This closes a loop: seed to young, young to ripe by growth, ripe back to young when taken. A
    // replanted seed is not needed.
    ripe->setAfterPickUpType(youngType);
    ripe->setDeleteOnPickUp(true);
    addPhase(ripe);

    PlantOneLifeCycle* seed = new PlantOneLifeCycle();
    seed->setBlockType(seedType);
    seed->setDescription(seedDescription);
    seed->setGrows(true);
    seed->setGrowsIntoType(youngType);
    seed->setKind(ppGrowthPeriod);
    addPhase(seed);
}

CVoxelBlockDescription* makeSeedDescription(CVoxelBlockDescription* d)
{
    // Null passes through, so a factory's result can be handed in unchecked.
    if (!d)
        return nullptr;
    // The suffix is appended to whatever is there: "Fern" becomes "FernSeed", and a second call on
    // the same object would give "FernSeedSeed".
    d->setName(d->getName() + CQelString(u"Seed"));
    d->setPrimaryIcon(d->getPrimaryIcon() + CQelString(u"Seed"));
    d->setItemName(d->getItemName() + CLanguageSystem::getInstance()->translate(CQelString(u" Seed")));
    d->setWeight(0.01f);
    d->setTotalFilled(false);
    return d;
}

CVoxelBlockDescription* makeSeedBearingDescription(CVoxelBlockDescription* d)
{
    if (!d)
        return nullptr;
    d->setName(d->getName() + CQelString(u"FinishWithSeed"));
    d->setPrimaryIcon(d->getPrimaryIcon() + CQelString(u"FinishWithSeed"));
    d->setItemName(d->getItemName() + CLanguageSystem::getInstance()->translate(CQelString(u" Plant with Seeds")));
    return d;
}

} // namespace QelGame
